#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>
#include <memory>
#include <vector>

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

    // The nine tracks, made here when first asked for.
    QorAnimatable& GetParameters();
    const QorAnimatable& GetParameters() const;
    // Any track has a key within 0.5 of the time; false while the tracks were never made.
    bool HasKeyAt(double time) const;
    // The tracks write their animated values into the fields; nothing while they were never made.
    void ApplyAtTime(double time);

private:
    static int Index(int axis) { return axis >= 0 && axis <= 2 ? axis : 0; }
    static bool IsAxis(int axis) { return axis >= 0 && axis <= 2; }
    // Reads the chunk into this channel as it goes; Load runs it on a scratch channel first, whose
    // settings and tracks it then takes.
    int Read(const QorLoadBuffer& buffer, int offset);
    // The saved bytes of a fresh table, made once: a stored table equal to them is not built.
    static const std::vector<uint8_t>& FreshTableBytes();
    void BindTracks();
    // The name and each axis's wrap, offset, scale and flip, as the other channel has them.
    void CopyFields(const QorMappingChannel& other);
    // The nine tracks as they are, or a shared unbound table of fresh ones (no keys) when this
    // channel never made its own: what a save or a copy reads, without making them.
    const QorAnimatable& TracksOrFresh() const;

    // Made when first needed: a mesh import makes a mapping of four channels for every surface,
    // and nearly none of them is ever animated. Until then the channel acts as one whose tracks
    // hold no keys, and saves the same bytes.
    mutable std::unique_ptr<QorAnimatable> parameters_;
    QorString name_;
    int32_t wrap_[3] = {kWrapRepeat, kWrapRepeat, kWrapRepeat};
    double offset_[3] = {0.0, 0.0, 0.0};
    double scale_[3] = {1.0, 1.0, 1.0};
    uint8_t flip_[3] = {0, 0, 0};
};
