/*
 * Holds one replaceable set of link calls, which until installed reports no connection, drops what
 * is written and reads nothing.
 */
#include "code/network/inetseam.h"

namespace {

bool Never() { return false; }
void Drop(const void*, int32_t) {}
int32_t Nothing(void*, int32_t) { return 0; }

InternetLinkSeam Seam = Default_Internet_Link_Seam();

}  // namespace

InternetLinkSeam Default_Internet_Link_Seam() { return {Never, Drop, Nothing}; }
void Install_Internet_Link_Seam(const InternetLinkSeam& seam) { Seam = seam; }
const InternetLinkSeam& Internet_Link() { return Seam; }
