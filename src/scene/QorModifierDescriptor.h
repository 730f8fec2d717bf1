#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorModifier;
class QorModifierStack;

// What the engine knows of one modifier or constructor class without an instance of it: a static,
// stateless object per class, found by the class number a stack entry saved.
class QorModifierDescriptor {
public:
    // Constructors (entry 0 of a stack only) have numbers below this, deformers from it on.
    static constexpr int32_t kFirstDeformerClass = 0x200;
    // The tag of a modifier's own chunk is this plus its class number.
    static constexpr int32_t kChunkTagBase = 0x6000;

    virtual ~QorModifierDescriptor() = default;

    virtual bool IsAvailable() const { return true; }
    virtual bool IsConstructor() const { return GetClassId() < kFirstDeformerClass; }
    virtual bool Accepts(int32_t argument) const { return true; }
    // A new modifier of the class for the stack; the caller owns it. Null while the class is not
    // part of the program, so a loader skips the entry by its chunk length.
    virtual QorModifier* Create(QorModifierStack* owner, int32_t flag) const = 0;
    virtual QorString GetName() const = 0;
    virtual int32_t GetClassId() const = 0;
    virtual int32_t GetVersion() const { return 1; }

    int32_t GetChunkTag() const { return kChunkTagBase + GetClassId(); }
};
