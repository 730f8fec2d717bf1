#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>

// How one texture-coordinate channel of a surface is read: each of u, v and w is scaled, then
// offset, then wrapped by its axis's mode, then flipped (c becomes 1 - c). Offsets, scales and
// flips are animatable: nine tracks, "Offset U" ... "Flip W", bound to the fields.
//
// Chunk 0x5410: header | parameter table 0x9000 | name (save form) | wrap U, V, W i32 |
// offset U, V, W f64 | scale U, V, W f64 | flip U, V, W u8. Length: table + name + 75.
class QorMappingChannel {
public:
    enum Axis : int { kU = 0, kV = 1, kW = 2 };
    // Any other stored value acts as none.
    enum WrapMode : int32_t { kWrapNone = 0, kWrapClamp = 1, kWrapRepeat = 2, kWrapMirror = 3 };

    static constexpr const char* kDefaultName = " * Undefined *";

    // Wrap (2), offset 0, scale 1, no flip, and the nine tracks bound to their fields.
    QorMappingChannel();
    QorMappingChannel(const QorMappingChannel&) = delete;
    QorMappingChannel& operator=(const QorMappingChannel&) = delete;
    ~QorMappingChannel();

    // The tracks (keys included), the name, the modes, offsets, scales and flips.
    void CopyFrom(const QorMappingChannel& other);

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length. Damage fails with
    // QOR_LOAD_FAILED and leaves the channel as it was; otherwise every setting and track is
    // replaced and the tracks are bound to the fields again by name.
    int Load(const QorLoadBuffer& buffer, int offset);

    // Steps scale, offset, wrap and flip on one coordinate of an axis (0 to 2).
    double Transform(int axis, double c) const;
    // The wrap step alone, for any mode value.
    static double Wrap(int32_t mode, double c);

    // Axis 0 to 2 (U, V, W); any other axis reads as U and is not written.
    int32_t GetWrap(int axis) const { return wrap_[Index(axis)]; }
    void SetWrap(int axis, int32_t mode);
    double GetOffset(int axis) const { return offset_[Index(axis)]; }
    void SetOffset(int axis, double value);
    double GetScale(int axis) const { return scale_[Index(axis)]; }
    void SetScale(int axis, double value);
    bool GetFlip(int axis) const { return flip_[Index(axis)] != 0; }
    void SetFlip(int axis, bool flip);

    const QorString& GetName() const { return name_; }
    void SetName(const QorString& name) { name_ = name; }

    QorAnimatable& GetParameters() { return parameters_; }
    const QorAnimatable& GetParameters() const { return parameters_; }

private:
    static int Index(int axis) { return axis >= 0 && axis <= 2 ? axis : 0; }
    static bool IsAxis(int axis) { return axis >= 0 && axis <= 2; }
    // Reads the chunk into this channel as it goes; Load runs it on a scratch channel first.
    int Read(const QorLoadBuffer& buffer, int offset);
    void BindTracks();

    QorAnimatable parameters_;
    QorString name_;
    int32_t wrap_[3] = {kWrapRepeat, kWrapRepeat, kWrapRepeat};
    double offset_[3] = {0.0, 0.0, 0.0};
    double scale_[3] = {1.0, 1.0, 1.0};
    uint8_t flip_[3] = {0, 0, 0};
};
