// Critical sections: re-entrant, so the thread that holds one may take it again.
#pragma once

#include <mutex>

namespace platform {

class CriticalSection {
public:
    void Enter() { Mutex.lock(); }
    bool Try_Enter() { return Mutex.try_lock(); }
    void Leave() { Mutex.unlock(); }

    // Holds a section for one scope.
    class Hold {
    public:
        explicit Hold(CriticalSection& section) : Section(section) { Section.Enter(); }
        ~Hold() { Section.Leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CriticalSection& Section;
    };

private:
    std::recursive_mutex Mutex;
};

}  // namespace platform
