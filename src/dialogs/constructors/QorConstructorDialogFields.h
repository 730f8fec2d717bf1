#pragma once

#include "constructors/QorModifierCtrSourced.h"
#include "dialogs/framework/QorParameterDialogTemplate.h"

#include <cstdint>

// The plain int fields of a constructor that its dialog shows (degrees, radio choices), and the
// sampling mode of one of its source records, as fields of the parameter dialog framework.
namespace QorConstructorDialogFields {

template <typename Constructor, int32_t Constructor::*Member> double GetInt(const QorModifier& object) {
    return static_cast<const Constructor&>(object).*Member;
}
template <typename Constructor, int32_t Constructor::*Member> void SetInt(QorModifier& object, double value) {
    static_cast<Constructor&>(object).*Member = static_cast<int32_t>(value);
}
template <typename Constructor, int32_t Constructor::*Member>
inline const QorParameterDialogField kInt{&GetInt<Constructor, Member>, &SetInt<Constructor, Member>, true};

template <int Index> double GetSamplingMode(const QorModifier& object) {
    const QorCurveSource* source = static_cast<const QorModifierCtrSourced&>(object).GetSource(Index);
    return source != nullptr ? source->GetMode() : 0;
}
template <int Index> void SetSamplingMode(QorModifier& object, double value) {
    if (QorCurveSource* source = static_cast<QorModifierCtrSourced&>(object).GetSource(Index))
        source->SetMode(static_cast<int32_t>(value));
}
template <int Index>
inline const QorParameterDialogField kSamplingMode{&GetSamplingMode<Index>, &SetSamplingMode<Index>, true};

} // namespace QorConstructorDialogFields
