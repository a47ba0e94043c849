// The techno layer: TechnoType, the type of everything a house owns, builds
// and arms, and TechnoObject, the objects of those types. Their fields and
// operations grow with the techno Parts; here is what the base classes use.
#pragma once

#include <cstdint>

#include "code/world/radio.h"
#include "code/world/type.h"

class House;

class TechnoType : public ObjectType {
public:
    // TechnoTypeFlags.
    enum : uint32_t {
        SELECTS_AS_LEADER = 0x001,
        SHOWS_TRUE_NAME = 0x004,
        HAS_TURRET = 0x010,
        FIRES_TWICE = 0x020,
        REPAIRABLE = 0x040,
        BUILDABLE = 0x080,
        CREW_ESCAPES = 0x100,
        CARRIES_PASSENGERS = 0x200,
    };

    using ObjectType::ObjectType;

    uint32_t Flags = 0;
    int32_t ThreatValue = 0;
};

class TechnoObject : public RadioObject {
public:
    // Flags.
    enum : uint32_t {
        IS_DELIVERY = 0x008,
        IS_TETHERED = 0x040,
        IS_OWNED_BY_PLAYER = 0x080,
        IS_DISCOVERED_BY_PLAYER = 0x100,
    };

    TechnoObject() : Flags(0), House(nullptr) {}
    explicit TechnoObject(NoInitClass x) : RadioObject(x) {}

    HouseTypeId Owner() const override;
    bool Has_Techno_Layer() const override { return true; }

    virtual int32_t Threat_Weight() const;

    const TechnoType& Techno_Type_Class() const { return static_cast<const TechnoType&>(Type_Of()); }

    uint32_t Flags;
    ::House* House;
};
