#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorModifierDescriptor;
class QorModifierRegistry;

// The type words of "tradd", each with the deformer class it adds. A word finds the first
// deformer descriptor of its class in the registry; whether that class can be made is the
// registry's own answer, so a deformer works here as soon as its class is registered.
struct QorDeformerWord {
    const char* word;
    // The display name of the class's descriptor.
    const char* displayName;
    int32_t classId;
};

namespace QorDeformerWords {

constexpr int32_t kCount = 14;

const QorDeformerWord& GetAt(int index);
// The row of the word (compared after lowering), or null.
const QorDeformerWord* Find(const QorString& word);
// The first descriptor of the row's class that is not a constructor, in registration order; null
// when none is registered.
const QorModifierDescriptor* FindDescriptor(const QorModifierRegistry& registry, const QorDeformerWord& word);

} // namespace QorDeformerWords
