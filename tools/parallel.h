// Independent pieces of a writer's work spread over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// Calls work(0) .. work(count - 1), each once, and returns when all are
// done. Pieces are taken in order as threads come free, so a caller that
// puts its longest pieces first keeps the threads evenly loaded. Each call
// must touch only what belongs to its own index, so that the results do not
// depend on which thread ran which. While a WorkPool lives the pieces go to
// its threads, the caller running pieces too; otherwise each call starts
// threads of its own, one a core.
void For_Each_Index(size_t count, const std::function<void(size_t)>& work);

// One thread a core that For_Each_Index hands its pieces to while this
// lives, so that calls within calls share the cores rather than each
// starting as many threads again. The first of several at once is used.
class WorkPool {
public:
    WorkPool();
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    struct Shared;

private:
    std::shared_ptr<Shared> Pool;
};
