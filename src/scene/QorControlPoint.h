#pragma once

#include "core/QorChunk.h"
#include "core/QorVector.h"

#include <cstdint>

// The point record of curves and NURBS surfaces, stored as 48 bytes: x, y, z, w, weight (f64) @0,
// 8, 16, 24, 32 | flags u32 @40 | a second word u32 @44.
//
// A curve uses the record for its control points (weight = the rational weight) and for its knot
// records (weight = the knot value, x, y, z = the curve point at that value). Curves keep the
// editor's bits in flags (4 selected, 8 moved during a drag, 0x10 and 0x20 display marks) and never
// interpret the second word; the NURBS editor keeps its bits in the second word. Both words travel
// unchanged through copies and files.
struct QorControlPoint {
    static constexpr int32_t kStoredSize = 48;

    static constexpr uint32_t kFlagSelected = 0x4;
    static constexpr uint32_t kFlagMoved = 0x8;
    static constexpr uint32_t kFlagDisplayMark1 = 0x10;
    static constexpr uint32_t kFlagDisplayMark2 = 0x20;

    // A fresh record is a fresh knot record: all zero except w = 1.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
    double weight = 0.0;
    uint32_t flags = 0;
    uint32_t reserved = 0;

    // x, y, z from the vector, w 1, weight 1, both words 0.
    void SetPosition(const QorVector& position);
    // The same with the given weight.
    void SetPositionWeight(const QorVector& position, double weight_);
    // x, y, z, w.
    QorVector GetPosition() const { return QorVector(x, y, z, w); }

    int Save(uint8_t* buffer, int offset) const;
    // Fails (QOR_LOAD_FAILED) when fewer than 48 bytes remain; the record is then unchanged.
    int Load(const QorLoadBuffer& buffer, int offset);
};

// An editing span of a curve between two control points, stored as 12 bytes: start i32 @0 | end i32
// @4 | flags u32 @8 (bits as for points).
struct QorCurveSpan {
    static constexpr int32_t kStoredSize = 12;

    int32_t start = 0;
    int32_t end = 0;
    uint32_t flags = 0;

    int Save(uint8_t* buffer, int offset) const;
    int Load(const QorLoadBuffer& buffer, int offset);
};
