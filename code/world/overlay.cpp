#include "code/world/overlay.h"

ObjectHeap<Overlay> Overlays;
