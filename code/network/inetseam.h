// Stands for the TCP/IP link's calls until the link lands: while it is not
// connected every transport uses its own medium.
#pragma once

#include <cstdint>

struct InternetLinkSeam {
    bool (*Connected)();
    void (*Write)(const void* data, int32_t length);
    // The length of one packet read into the buffer, 0 when none waits.
    int32_t (*Read)(void* buffer, int32_t size);
};
InternetLinkSeam Default_Internet_Link_Seam();
void Install_Internet_Link_Seam(const InternetLinkSeam& seam);
const InternetLinkSeam& Internet_Link();
