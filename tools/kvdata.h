// The subcommands of kvdata. Each takes the words after its own name and
// answers the process exit code.
#pragma once

struct KvdataCommand {
    const char* Name;
    const char* Usage;  // one line: the arguments it takes
    int (*Run)(int argc, char** argv);
};
