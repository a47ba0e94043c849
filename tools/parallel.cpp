#include "tools/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

size_t Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

struct Batch {
    const std::function<void(size_t)>* Work;
    size_t Count;
    std::atomic<size_t> Next{0};
    // Under the pool's lock: pieces ended, and pool threads still inside.
    size_t Done = 0;
    size_t Joined = 0;
    bool Waited = false;  // its caller sleeps until it ends
};

}  // namespace

struct WorkPool::Shared {
    std::mutex Lock;
    // A batch came, a batch ended, or the pool ends.
    std::condition_variable Changed;
    std::deque<Batch*> Open;  // batches with pieces perhaps not yet taken
    std::vector<std::thread> Threads;
    bool Ending = false;

    void Run_Pieces(Batch& batch)
    {
        size_t ran = 0;
        for (size_t i = batch.Next++; i < batch.Count; i = batch.Next++, ++ran) (*batch.Work)(i);
        std::lock_guard<std::mutex> hold(Lock);
        // Every piece is taken: nobody else need join.
        const auto at = std::find(Open.begin(), Open.end(), &batch);
        if (at != Open.end()) Open.erase(at);
        batch.Done += ran;
        --batch.Joined;
        if (batch.Done == batch.Count && batch.Joined == 0 && batch.Waited) Changed.notify_all();
    }

    // Joins a batch, the newest or the oldest, with the lock held.
    Batch* Join(std::unique_lock<std::mutex>& hold, bool newest)
    {
        Batch* batch = newest ? Open.back() : Open.front();
        ++batch->Joined;
        hold.unlock();
        return batch;
    }

    void Serve()
    {
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Changed.wait(hold, [&] { return Ending || !Open.empty(); });
            if (Open.empty()) return;
            Run_Pieces(*Join(hold, false));
            hold.lock();
        }
    }

    void Run(Batch& batch)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Open.push_back(&batch);
        // As many helpers as there are pieces besides the caller's first.
        for (size_t i = 1; i < batch.Count && i <= Threads.size(); ++i) Changed.notify_one();
        Run_Pieces(*Join(hold, true));
        // While others finish its pieces the caller helps with the newest
        // batch, mostly pieces of those pieces, rather than hold a core idle.
        hold.lock();
        while (batch.Done != batch.Count || batch.Joined != 0) {
            if (!Open.empty()) {
                Run_Pieces(*Join(hold, true));
                hold.lock();
                continue;
            }
            batch.Waited = true;
            Changed.wait(hold);
            batch.Waited = false;
        }
    }
};

namespace {

std::mutex ActiveLock;
std::shared_ptr<WorkPool::Shared> Active;

std::shared_ptr<WorkPool::Shared> Active_Pool()
{
    std::lock_guard<std::mutex> hold(ActiveLock);
    return Active;
}

}  // namespace

WorkPool::WorkPool()
{
    std::lock_guard<std::mutex> hold(ActiveLock);
    if (Active) return;
    Pool = std::make_shared<Shared>();
    for (size_t t = 0; t < Cores(); ++t) Pool->Threads.emplace_back([pool = Pool.get()] { pool->Serve(); });
    Active = Pool;
}

WorkPool::~WorkPool()
{
    if (!Pool) return;
    {
        std::lock_guard<std::mutex> hold(ActiveLock);
        Active.reset();
    }
    {
        std::lock_guard<std::mutex> hold(Pool->Lock);
        Pool->Ending = true;
    }
    Pool->Changed.notify_all();
    for (std::thread& thread : Pool->Threads) thread.join();
}

void For_Each_Index(size_t count, const std::function<void(size_t)>& work)
{
    if (count == 1) work(0);
    if (count <= 1) return;
    Batch batch;
    batch.Work = &work;
    batch.Count = count;
    if (const std::shared_ptr<WorkPool::Shared> pool = Active_Pool()) {
        pool->Run(batch);
        return;
    }
    const auto take = [&] {
        for (size_t i = batch.Next++; i < count; i = batch.Next++) work(i);
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < std::min(count, Cores()); ++t) threads.emplace_back(take);
    take();
    for (std::thread& thread : threads) thread.join();
}
