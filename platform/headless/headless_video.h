// The headless video backend's switches, as the core in platform/video.cpp reads them.
#pragma once

#include "platform/video.h"

namespace platform::headless {

// The switches in force: the test's under the headless backend, the
// defaults under sdl.
const HeadlessVideoSwitches& Video_Switches();

}  // namespace platform::headless
