// Serial set-up packets that arrive during a game: any bytes, at start-up
// or in the game, read only as far as the packet goes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code/interface/msglist.h"
#include "code/network/packet.h"
#include "code/shell/globals.h"
#include "code/shell/pending.h"
#include "tests/support/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    MPlayerCount = 2;
    OnScreenMessages.Init(0, 0, 0, 0, 13);
    testsupport::Install_Texts([](int) { return "%s: %s"; });
    // An exact copy, so that reading past the packet shows under the sanitizer.
    std::vector<uint8_t> packet(data + 1, data + size);
    const int result = Check_Serial_Packet(packet.data(), int(packet.size()), (data[0] & 1) != 0);
    if (result != 0 && result != 4 && result != 5 && result != 6) std::abort();
    for (const Gadget* node = OnScreenMessages.MessageHead; node; node = node->Next_Node()) {
        const TextLabel* label = static_cast<const TextLabel*>(node);
        if (!label->Text || label->Colour < 0 || label->Colour > 15) std::abort();
    }
    return 0;
}
