// Template and its type, TemplateType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class TemplateType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::TemplateType; }
};

class Template : public GameObject {
public:
    Template() {}
    explicit Template(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Template; }
};

extern ObjectHeap<Template> Templates;
