// kvdata: writers and readers for every data format the game reads.
#include "tools/kvdata.h"

#include "tools/aircraft_art.h"
#include "tools/aud_writer.h"
#include "tools/block_writer.h"
#include "tools/building_art.h"
#include "tools/campaign_art.h"
#include "tools/combat_shapes.h"
#include "tools/demo_set.h"
#include "tools/font_writer.h"
#include "tools/gadget_art.h"
#include "tools/icon_writer.h"
#include "tools/infantry_art.h"
#include "tools/language_writer.h"
#include "tools/map_writer.h"
#include "tools/mix_writer.h"
#include "tools/panel_art.h"
#include "tools/side_art.h"
#include "tools/picture_writer.h"
#include "tools/shape_writer.h"
#include "tools/sound_set.h"
#include "tools/qsa_writer.h"
#include "tools/radar_art.h"
#include "tools/scenario_writer.h"
#include "tools/score_art.h"
#include "tools/vqa_writer.h"
#include "tools/theater_writer.h"
#include "tools/display_art.h"
#include "tools/unit_art.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every writer's shapes, icons and fonts in one archive, as the game fetches
// them from the one cached archive; a name two writers make is taken once.
int Game_Art_Command(int argc, char** argv)
{
    // Used when no theater is given. argv[0] is the archive, since main has already taken off the
    // program and command names.
    int theater = 2;
    // The test for a zero after the digit turns away longer words: "1" selects theater 1, while
    // "12" and "4" both end in the usage message. Checking argc first keeps argv[1] and argv[2]
    // from being read when they are absent.
    if (argc == 3 && std::strcmp(argv[1], "--theater") == 0 && argv[2][0] >= '0' && argv[2][0] <= '3' && !argv[2][1]) {
        theater = argv[2][0] - '0';
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: kvdata game-art ARCHIVE [--theater 0-3]\n");
        return 2;
    }
    std::vector<MixMember> all;
    std::string error;
    BuildingArtOptions buildings;
    // The remaining building options keep their defaults.
    buildings.Theater = theater;
    using Maker = bool (*)(std::vector<MixMember>&, std::string&);
    // One list per maker, kept apart until all have run. The first two slots are for the makers
    // that need the theater and so do not fit the Maker signature.
    std::vector<std::vector<MixMember>> parts(2);
    // The order of the parts matters later: on a shared name the earlier part wins, so panel art
    // comes before building art and both before the rest.
    bool good = Make_Panel_Art(parts[0], theater, error) && Make_Building_Art(buildings, parts[1], error);
    for (Maker make : {Maker(Make_Radar_Art), Maker(Make_Display_Art), Maker(Make_Gadget_Shapes), Maker(Make_Game_Fonts),
                       Maker(Make_Unit_Art), Maker(Make_Infantry_Art), Maker(Make_Aircraft_Art),
                       Maker(Make_Combat_Shapes)}) {
        // The new list is added before back() is taken, because growing the vector may move its
        // elements and would leave an older reference dangling.
        parts.emplace_back();
        // After a failure the remaining makers are skipped, so the error text still belongs to the
        // one that failed.
        good = good && make(parts.back(), error);
    }
    for (std::vector<MixMember>& part : parts) {
        for (MixMember& member : part) {
            bool seen = false;
            // Names are compared exactly, whereas Mix_Name_Id ignores case. Two names that differ
            // only in case both pass here, and Build_Mix then refuses the archive because they
            // share an id.
            for (const MixMember& kept : all) seen = seen || kept.Name == member.Name;
            // Moving avoids copying the data. The emptied member is not looked at again, since
            // later names are compared with those in the merged list.
            if (!seen) all.push_back(std::move(member));
        }
    }
    // A failed maker stops the write before it starts, so an incomplete set is not saved as an
    // archive.
    if (!good || !Write_Mix(argv[0], all, error)) {
        std::fprintf(stderr, "kvdata game-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Rows are searched from the top and printed in this order. A row with a null Run is neither
// listed nor called, so "help" falls through to the usage text like an unknown word. A new command
// needs its row here to be reachable.
const KvdataCommand Commands[] = {
    {"help", "", nullptr},
    {"compress", "IN OUT", Compress_Command},
    {"xordelta", "FROM TO OUT", Xor_Delta_Command},
    {"cps", "PIXELS OUT [--palette PAL] [--stored]", Cps_Command},
    {"pcx", "PIXELS OUT --size WxH [--palette PAL]", Pcx_Command},
    {"palette", "TEXT OUT", Palette_Command},
    {"shape", "OUT WIDTH HEIGHT FRAME... [--palette PAL] [--stores KDC...]", Shape_Command},
    {"shape-set", "OUT [--mouse] [--cursors] [W H PIXELS [packed] [table]]...", Shape_Set_Command},
    {"combat-shapes", "ARCHIVE", Combat_Shapes_Command},
    {"building-art", "ARCHIVE [--theater 0-3] [--make FRAMES] [--make NAME=FRAMES]...", Building_Art_Command},
    {"aircraft-art", "ARCHIVE", Aircraft_Art_Command},
    {"display-art", "ARCHIVE", Display_Art_Command},
    {"infantry-art", "ARCHIVE", Infantry_Art_Command},
    {"unit-art", "ARCHIVE", Unit_Art_Command},
    {"language", "OUT [TEXTS]", Language_Command},
    {"font", "proportional|fixed|GAME-FONT-NAME OUT", Font_Command},
    {"gadget-art", "ARCHIVE [--fonts]", Gadget_Art_Command},
    {"radar-art", "ARCHIVE", Radar_Art_Command},
    {"score-art", "ARCHIVE [DIR]", Score_Art_Command},
    {"panel-art", "ARCHIVE [--theater 0-3]", Panel_Art_Command},
    {"side-art", "DIR [--choose-frames N] [--palette-bytes N] [--no-movies] [--no-expansion]", Side_Art_Command},
    {"game-art", "ARCHIVE [--theater 0-3]", Game_Art_Command},
    {"campaign-art", "ARCHIVE [--zoom FRAMES]", Campaign_Art_Command},
    {"icons", "OUT TILES MAP [--iff] [--transparent N,N...]", Icons_Command},
    {"vqa", "FRAMES OUT --size WxH [--block 4x2|4x4] [--fps N] [--parts N] [--palette PAL] [--sound PCM ...]",
     Vqa_Command},
    {"qsa", "FRAMES OUT --size WxH [--at X,Y] [--palette PAL] [--no-loop] [--no-first-frame] [--xor-first]",
     Qsa_Command},
    {"mix-pack", "ARCHIVE FILE...", Mix_Pack_Command},
    {"mix-list", "ARCHIVE [NAME...]", Mix_List_Command},
    {"mix-extract", "ARCHIVE DIRECTORY [NAME...]", Mix_Extract_Command},
    {"map", "OUT [--stamp CELL,TYPE,WIDTH,HEIGHT]... [--tile CELL,TYPE,ICON]...", Map_Command},
    {"scenario", "OUT [SECTION.KEY=VALUE]...", Scenario_Command},
    {"scenarios", "DIR", Scenarios_Command},
    {"aud", "OUT (--pcm FILE | --tone HZ MS | --noise MS | --silence MS) [--rate N] [--bits 8|16] [--stereo] [--codec raw|delta|ima] [--chunk BYTES] [--volume N]", Aud_Command},
    {"sounds", "DIR", Sounds_Command},
    {"theater", "THEATER DIR", Theater_Command},
    {"overlays", "OUT", Overlays_Command},
    {"demo", "DIR", Demo_Command},
};

// Returns 2, the same code Game_Art_Command gives for bad arguments; 1 is left for work that
// failed. Asking for "help" therefore ends with 2 as well.
int Usage()
{
    std::fprintf(stderr, "usage: kvdata COMMAND [ARGUMENTS]\n");
    for (const KvdataCommand& command : Commands) {
        if (command.Run) std::fprintf(stderr, "  kvdata %s %s\n", command.Name, command.Usage);
    }
    return 2;
}

}  // namespace

// Passes on the words after the command name. For "kvdata game-art OUT --theater 1" argc is 5, so
// the command gets 3 words with OUT as its argv[0]. Its result becomes the exit code.
int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    for (const KvdataCommand& command : Commands) {
        // Run is tested before the names are compared, which keeps the null pointer of "help" from
        // being called.
        if (command.Run && std::strcmp(command.Name, argv[1]) == 0) return command.Run(argc - 2, argv + 2);
    }
    return Usage();
}
