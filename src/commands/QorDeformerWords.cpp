/*
 * Turns a type word of "tradd" into a class id through a fixed table, and the class id into a
 * descriptor through the registry. A caller finds the row first and passes it on with the
 * registry. Both steps can give null: the first for an unknown word, the second for a known class
 * that has nothing registered.
 */
#include "commands/QorDeformerWords.h"

#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"

#include <array>

namespace {

constexpr std::array<QorDeformerWord, QorDeformerWords::kCount> kDeformerWords = {{
    {"bend", "Bend", 0x201},
    {"displacement", "Displacement", 0x20D},
    {"mapping", "Mapping (Projected Textures)", 0x209},
    {"mirror", "Mirror", 0x205},
    {"noise", "Noise", 0x20C},
    {"skew", "Skew", 0x204},
    {"squeeze", "Squeeze", 0x207},
    {"stretch", "Stretch", 0x206},
    {"subdivide", "Subdivide (Smooth)", 0x20A},
    {"taper", "Taper", 0x203},
    {"tessellate", "Tessellate", 0x208},
    {"tessellatenurbs", "Tessellate NURBS", 0x20B},
    {"twist", "Twist", 0x202},
    {"xform", "XForm", 0x200},
}};

} // namespace

// An index outside 0 to 13 throws std::out_of_range; a negative one becomes a huge size_t and is
// caught the same way.
const QorDeformerWord& QorDeformerWords::GetAt(int index) {
    return kDeformerWords.at(static_cast<size_t>(index));
}

const QorDeformerWord* QorDeformerWords::Find(const QorString& word) {
    // The table's words are all lower case and must stay so, or this comparison can't match them.
    QorString lowered = word;
    lowered.MakeLower();
    for (const QorDeformerWord& row : kDeformerWords) {
        if (lowered == QorString(row.word))
            return &row;
    }
    return nullptr;
}

const QorModifierDescriptor* QorDeformerWords::FindDescriptor(const QorModifierRegistry& registry,
                                                              const QorDeformerWord& word) {
    for (int i = 0; i < registry.GetCount(); ++i) {
        const QorModifierDescriptor* descriptor = registry.GetAt(i);
        if (descriptor != nullptr && !descriptor->IsConstructor() && descriptor->GetClassId() == word.classId)
            return descriptor;
    }
    return nullptr;
}
