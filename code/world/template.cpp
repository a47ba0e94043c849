#include "code/world/template.h"

ObjectHeap<Template> Templates;

void TemplateType::Init_Types() {}

const TemplateType* TemplateType::Type_Record(int) { return nullptr; }

int TemplateType::From_Name(const char*) { return 255; }
