#pragma once

#include "core/QorChunk.h"

#include <cstdint>
#include <vector>

// One key frame of a controller's track.
//
// Chunk 0x9200: header | value f64 | in slope f32 | out slope f32 | time f32 | reserved u32 |
// data length i32 | data bytes. Its length is 36 + the data length.
class QorControllerKey {
public:
    QorControllerKey() = default;
    QorControllerKey(float time, double value, float inSlope = 0.0f, float outSlope = 0.0f)
        : value_(value), inSlope_(inSlope), outSlope_(outSlope), time_(time) {}
    QorControllerKey(const QorControllerKey&) = default;
    QorControllerKey(QorControllerKey&&) noexcept = default;
    QorControllerKey& operator=(const QorControllerKey&) = default;
    QorControllerKey& operator=(QorControllerKey&&) noexcept = default;
    virtual ~QorControllerKey();

    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }
    // Value change per frame arriving at the key: the interval that ends here, and the
    // extrapolation before the first key.
    float GetInSlope() const { return inSlope_; }
    void SetInSlope(float slope) { inSlope_ = slope; }
    // Value change per frame leaving the key: the interval that starts here, and the
    // extrapolation after the last key.
    float GetOutSlope() const { return outSlope_; }
    void SetOutSlope(float slope) { outSlope_ = slope; }
    // In frames.
    float GetTime() const { return time_; }
    void SetTime(float time) { time_ = time; }
    // Carried unchanged through copies and files; 0 in every key the program makes.
    uint32_t GetReserved() const { return reserved_; }
    void SetReserved(uint32_t word) { reserved_ = word; }

    // A block of bytes that only travels with the key.
    int32_t GetDataLength() const { return static_cast<int32_t>(data_.size()); }
    const uint8_t* GetData() const { return data_.empty() ? nullptr : data_.data(); }
    // A negative length or a null pointer empties it.
    void SetData(const uint8_t* bytes, int32_t length);

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the key kept. A data length
    // that is negative or runs past the chunk is damage: QOR_LOAD_FAILED, the key unchanged.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

private:
    double value_ = 0.0;
    float inSlope_ = 0.0f;
    float outSlope_ = 0.0f;
    float time_ = 0.0f;
    uint32_t reserved_ = 0;
    std::vector<uint8_t> data_;
};
