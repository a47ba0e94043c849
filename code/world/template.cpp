#include "code/world/template.h"

ObjectHeap<Template> Templates;
