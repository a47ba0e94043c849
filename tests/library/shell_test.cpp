/*
 * Checks that library calls go through the installed hooks, with neutral defaults for those not
 * set, and pins down the fatal exit and the checksum fold.
 */
#include "library/globals.h"
#include "library/shell.h"

#include <gtest/gtest.h>

namespace {

int Ends = 0;
void Count_End() { ++Ends; }
int Refuse_Disc(int) { return 0; }

TEST(Shell, DefaultsAreNeutral)
{
    Install_Shell_Hooks(Default_Shell_Hooks());
    EXPECT_EQ(Switch_Data_Disc_Archives(-1), 1);
    Call_Back();
    Debug_Print(nullptr);
    Prog_End();
}

TEST(Shell, InstalledHooksAreCalledAndMissingOnesStayDefault)
{
    // All hooks start null; Call_Back below still works because the default fills its place.
    ShellHooks hooks{};
    hooks.Prog_End = Count_End;
    hooks.Switch_Data_Disc_Archives = Refuse_Disc;
    Install_Shell_Hooks(hooks);
    Ends = 0;
    Prog_End();
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(Switch_Data_Disc_Archives(2), 0);
    Call_Back();
    Install_Shell_Hooks(Default_Shell_Hooks());
}

TEST(ShellDeathTest, FatalErrorPrintsAndExits255)
{
    EXPECT_EXIT(Fatal_Error("bad %d", 42), testing::ExitedWithCode(255), "bad 42");
}

TEST(Shell, FoldCrcRotatesThenAdds)
{
    // The top bit comes round to bit 0, so 0x80000001 becomes 3, and adding 5 gives 8.
    uint32_t crc = 0x80000001u;
    Fold_CRC(crc, 5);
    EXPECT_EQ(crc, 0x00000003u + 5);
    crc = 0;
    for (uint32_t v : {1u, 2u, 3u}) Fold_CRC(crc, v);
    EXPECT_EQ(crc, ((1u << 1) + 2) * 2 + 3);
}

}  // namespace
