// Template and its type, TemplateType; filled in by their own module.
#pragma once

#include "code/world/object.h"
#include "code/world/type.h"
#include "library/heap.h"

class TemplateType : public ObjectType {
public:
    using ObjectType::ObjectType;
    ClassKind Kind_Of() const override { return ClassKind::TemplateType; }

    // The static table, built once at start-up; empty until its module
    // fills it, so lookups find nothing.
    static void Init_Types();
    static const TemplateType* Type_Record(int id);
    // 255 for a null name or none that matches.
    static int From_Name(const char* name);
};

class Template : public GameObject {
public:
    Template() {}
    explicit Template(NoInitClass x) : GameObject(x) {}

    ClassKind Kind_Of() const override { return ClassKind::Template; }
};

extern ObjectHeap<Template> Templates;
