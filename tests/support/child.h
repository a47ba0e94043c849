// Programs a test starts: their first line of output, a bounded wait for
// their end, and a kill when the test is over.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class Child {
public:
    // Starts the program with the arguments, the environment extended by
    // extra ("NAME=VALUE" each); its output comes back through a pipe.
    Child(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& extra = {})
    {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) return;
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
        env_text.insert(env_text.end(), extra.begin(), extra.end());
        std::vector<char*> envp;
        for (std::string& e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        if (posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        Output = ::fdopen(pipe_fds[0], "r");
    }
    ~Child()
    {
        if (Pid > 0 && !Ended) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Output) std::fclose(Output);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return Pid > 0; }

    // False at the end of the output.
    bool Read_Line(std::string* line)
    {
        char buffer[1024];
        if (!Output || !std::fgets(buffer, sizeof buffer, Output)) return false;
        *line = buffer;
        while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
        return true;
    }
    std::string Line()
    {
        std::string line;
        Read_Line(&line);
        return line;
    }

    // The exit status, or -1 when it had not ended within the time (it is then killed).
    int Wait(int seconds)
    {
        if (Pid <= 0) return -1;
        for (int pass = 0; pass < seconds * 100; ++pass) {
            int status = 0;
            if (::waitpid(Pid, &status, WNOHANG) == Pid) {
                Ended = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t Pid = -1;
    bool Ended = false;
    std::FILE* Output = nullptr;
};

}  // namespace testsupport
