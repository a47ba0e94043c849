#include "code/world/overlay.h"

ObjectHeap<Overlay> Overlays;

void OverlayType::Init_Types() {}

const OverlayType* OverlayType::Type_Record(int) { return nullptr; }

int OverlayType::From_Name(const char*) { return 255; }
