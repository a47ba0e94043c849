#include "tools/parallel.h"

#include <atomic>
#include <thread>
#include <vector>

void For_Each_Index(size_t count, const std::function<void(size_t)>& work)
{
    const size_t cores = std::thread::hardware_concurrency() > 0 ? std::thread::hardware_concurrency() : 1;
    const size_t helpers = (count < cores ? count : cores) - (count > 0 ? 1 : 0);
    std::atomic<size_t> next{0};
    // Pieces are taken in order as threads come free, so a caller that puts
    // its longest pieces first keeps the threads evenly loaded.
    const auto take = [&] {
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(take);
    take();
    for (std::thread& thread : threads) thread.join();
}
