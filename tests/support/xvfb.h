// A private virtual X display for one test process, so that tests of real
// windows never share a screen, a focus or a keyboard with each other.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PrivateDisplay {
public:
    // Starts Xvfb and points DISPLAY at it; Ready() tells whether it came up.
    explicit PrivateDisplay(const char* geometry = "1280x1024x24")
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        Server = fork();
        if (Server == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (Server < 0) {
            close(fds[0]);
            return;
        }
        char number[16] = {};
        ssize_t got = 0;
        while (got < ssize_t(sizeof(number)) - 1) {
            ssize_t n = read(fds[0], number + got, sizeof(number) - 1 - got);
            if (n <= 0) break;
            got += n;
            if (number[got - 1] == '\n') break;
        }
        close(fds[0]);
        if (got <= 0) return;
        Name = ":" + std::string(number, number + got - (number[got - 1] == '\n' ? 1 : 0));
        setenv("DISPLAY", Name.c_str(), 1);
    }

    ~PrivateDisplay()
    {
        if (Server > 0) {
            kill(Server, SIGTERM);
            waitpid(Server, nullptr, 0);
        }
    }

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ready() const { return !Name.empty(); }
    const std::string& Display() const { return Name; }

    // Runs a command (xdotool, import) against this display; answers its exit status.
    int Run(const std::string& command) const
    {
        std::string line = "DISPLAY=" + Name + " " + command;
        return std::system(line.c_str());
    }

private:
    pid_t Server = -1;
    std::string Name;
};

}  // namespace testsupport
