// kvdata: writers and readers for every data format the game reads.
#include "tools/kvdata.h"

#include "tools/block_writer.h"
#include "tools/language_writer.h"
#include "tools/picture_writer.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const KvdataCommand Commands[] = {
    {"help", "", nullptr},
    {"compress", "IN OUT", Run_Compress},
    {"xordelta", "FROM TO OUT", Run_Xor_Delta},
    {"cps", "PIXELS OUT [--palette PAL] [--stored]", Run_Cps},
    {"palette", "TEXT OUT", Run_Palette},
    {"language", "OUT [TEXTS]", Run_Language},
};

int Usage()
{
    std::fprintf(stderr, "usage: kvdata COMMAND [ARGUMENTS]\n");
    for (const KvdataCommand& command : Commands) {
        if (command.Run) std::fprintf(stderr, "  kvdata %s %s\n", command.Name, command.Usage);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    for (const KvdataCommand& command : Commands) {
        if (command.Run && std::strcmp(command.Name, argv[1]) == 0) return command.Run(argc - 2, argv + 2);
    }
    return Usage();
}
