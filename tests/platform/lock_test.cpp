/*
 * Checks that the owning thread can enter twice while another is refused, and that balanced leaves
 * free the section.
 */
#include "platform/lock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CriticalSection, OwnerMayEnterAgainOthersWait)
{
    platform::CriticalSection section;
    section.Enter();
    {
        platform::CriticalSection::Hold again(section);  // no deadlock on the owning thread
        bool other = true;
        // Try_Enter must run on another thread, since the owner would get in.
        std::thread([&] { other = section.Try_Enter(); }).join();
        EXPECT_FALSE(other);
    }
    section.Leave();
    bool taken = false;
    std::thread([&] {
        taken = section.Try_Enter();
        if (taken) section.Leave();
    }).join();
    EXPECT_TRUE(taken);
}

}  // namespace
