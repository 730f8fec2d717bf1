#pragma once

#include "constructors/QorKeyBlend.h"
#include "core/QorMatrix.h"
#include "core/QorString.h"

#include <vector>

class QorModifierContext;
class QorModifierCtrSourceList;
class QorWorldNode;

// What the two morphs share: the blend coefficients of their sources at the morph value, the
// sources' matrices and the status text of a failed build.
namespace QorConstructorMorph {

// The status kind of a failed morph.
constexpr int32_t kFailureKind = 3;

// One source: the point of source 0. Smooth with three or more: the clamped polynomial fit, kept
// as it is when singular (all 0: the points go to the origin). Otherwise the tent mean, or source
// 0's point when its weights vanish.
QorKeyBlend::Weights Weights(const QorModifierCtrSourceList& morph, double value, bool smooth);
// Per source: its node's world matrix with world coordinates, else the identity.
std::vector<QorMatrix> Matrices(const QorModifierCtrSourceList& morph, bool world);
// "Morph \"<node>\" Failed: " + reason, posted as status text of kind 3 and told to the
// evaluation as a build that cannot be made (the first such text stays there).
void PostFailure(QorModifierContext& context, const QorWorldNode* node, const char* reason);

} // namespace QorConstructorMorph
