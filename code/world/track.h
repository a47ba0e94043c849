// The fixed tracks ground vehicles drive from cell centre to cell centre:
// step lists drawn for a northward or north-eastward move, and the control
// table that picks a track and its transform by the directions a move
// comes from and goes to.
#pragma once

#include <cstdint>

#include "library/types.h"

struct TrackStep {
    int16_t X;
    int16_t Y;
    ::Facing Facing;
};

struct TrackDescriptor {
    const TrackStep* Steps;
    int32_t Count;  // steps, the closing (0, 0) included
    int32_t Jump;   // -1 none
    int32_t Entry;
    int32_t Cell;   // -1 none
};

// Transform flags of a control entry.
enum : uint8_t {
    TRACK_SWAP = 0x01,
    TRACK_NEGATE_X = 0x02,
    TRACK_NEGATE_Y = 0x04,
    TRACK_TWO_CELLS = 0x08,
};

struct TrackControlEntry {
    uint8_t Track;
    uint8_t Alternate;
    Facing Final;
    uint8_t Flags;
};

constexpr int TRACK_COUNT = 14;
constexpr int TRACK_CONTROL_COUNT = 67;
// The special entries: backing onto the refinery dock, leaving the
// refinery, leaving the weapons factory.
constexpr int TRACK_DOCK = 64;
constexpr int TRACK_LEAVE_REFINERY = 65;
constexpr int TRACK_LEAVE_FACTORY = 66;

extern const TrackDescriptor Tracks[TRACK_COUNT];
extern const TrackControlEntry TrackControl[TRACK_CONTROL_COUNT];

// A step offset and facing under an entry's transform flags.
void Transform_Step(uint8_t flags, int& x, int& y, Facing& facing);
