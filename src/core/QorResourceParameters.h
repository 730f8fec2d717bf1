#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"

#include <cstdint>

// The polymorphic parameter block that every resource owns beside its own parameter table. The
// texture, shader and material resources have block classes of their own, each with its chunk tag;
// the resource creates the block class from the tag of the block chunk it reads.
//
// Chunk of the base block, tag 0x1400: header (length = table size + 8) | table chunk 0x9000.
class QorResourceParameters {
public:
    QorResourceParameters() = default;
    QorResourceParameters(const QorResourceParameters&) = delete;
    QorResourceParameters& operator=(const QorResourceParameters&) = delete;
    virtual ~QorResourceParameters();

    // Copies the parameter table (see QorAnimatable::CopyFrom).
    virtual void CopyFrom(const QorResourceParameters& other);
    // A new block of the same class filled by CopyFrom; the caller owns it.
    virtual QorResourceParameters* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version (the block of a class not built into this program) is
    // skipped by its length and the block kept.
    virtual int Load(const QorLoadBuffer& buffer, int offset);
    virtual bool HasKeyAt(double time) const;
    virtual void ApplyAtTime(double time);
    virtual void SetKeysAtCurrentTime();

    QorAnimatable& GetParameterTable() { return parameters_; }
    const QorAnimatable& GetParameterTable() const { return parameters_; }

private:
    QorAnimatable parameters_;
};
