#include "tools/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every index of every call, nested three deep, runs exactly once.
void Expect_Each_Once()
{
    constexpr size_t OUTER = 9, MIDDLE = 7, INNER = 33;
    std::vector<std::atomic<int>> runs(OUTER * MIDDLE * INNER);
    For_Each_Index(OUTER, [&](size_t a) {
        For_Each_Index(MIDDLE, [&](size_t b) {
            For_Each_Index(INNER, [&](size_t c) { ++runs[(a * MIDDLE + b) * INNER + c]; });
        });
    });
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "piece " << i;
}

TEST(ForEachIndex, RunsEachPieceOnceWithOrWithoutAPool)
{
    Expect_Each_Once();
    {
        const WorkPool pool;
        for (int round = 0; round < 20; ++round) Expect_Each_Once();
        // A second pool while one lives lends nothing of its own.
        const WorkPool inner;
        Expect_Each_Once();
    }
    Expect_Each_Once();
}

TEST(ForEachIndex, NoPiecesCallsNothing)
{
    const WorkPool pool;
    For_Each_Index(0, [](size_t) { FAIL(); });
}

}  // namespace
