// Independent pieces of a writer's work spread over the machine's cores.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(0) .. work(count - 1), each once, from as many threads as
// there are cores (at most count); returns when all are done. Each call
// must touch only what belongs to its own index, so the results do not
// depend on which thread ran which.
void For_Each_Index(size_t count, const std::function<void(size_t)>& work);
