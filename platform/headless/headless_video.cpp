/*
 * Keeps one set of test switches for the whole process. The core sees them only while the headless
 * backend is configured, and otherwise reads a constant default set.
 */
#include "platform/headless/headless_video.h"

#include "platform/config.h"

namespace platform {

namespace {

HeadlessVideoSwitches& Storage()
{
    static HeadlessVideoSwitches switches;
    return switches;
}

}  // namespace

HeadlessVideoSwitches& Headless_Video_Switches()
{
    return Storage();
}

namespace headless {

const HeadlessVideoSwitches& Video_Switches()
{
    static const HeadlessVideoSwitches defaults;
    return Get_Config().Video == VideoBackend::Headless ? Storage() : defaults;
}

}  // namespace headless
}  // namespace platform
