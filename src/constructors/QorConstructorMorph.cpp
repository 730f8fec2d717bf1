/*
 * Supplies what a morph needs to mix its sources: a weight per source index, a matrix per source
 * in the same order, and a report when the build fails.
 */
#include "constructors/QorConstructorMorph.h"

#include "constructors/QorModifierCtrSourceList.h"
#include "core/QorMessageManager.h"
#include "scene/QorModifierContext.h"
#include "scene/QorWorldNode.h"

namespace QorConstructorMorph {

QorKeyBlend::Weights Weights(const QorModifierCtrSourceList& morph, double value, bool smooth) {
    std::vector<double> keys;
    for (int i = 0; i < morph.GetSourceCount(); ++i)
        keys.push_back(morph.GetSource(i)->GetCarriedValue());
    QorKeyBlend::Weights weights;
    // The smooth result is returned unaltered; the fallback to source 0 below serves only the tent
    // weights.
    if (keys.size() >= 3 && smooth)
        return QorKeyBlend::Smooth(keys, value);
    weights = QorKeyBlend::Tent(keys, value);
    if (weights.empty) {
        weights = QorKeyBlend::Weights();
        weights.terms.push_back({0, 1.0});
    }
    return weights;
}

std::vector<QorMatrix> Matrices(const QorModifierCtrSourceList& morph, bool world) {
    std::vector<QorMatrix> matrices;
    const QorWorldNode* node = morph.GetNode();
    for (int i = 0; i < morph.GetSourceCount(); ++i)
        matrices.push_back(world && node != nullptr ? morph.GetSource(i)->GetSourceMatrix(*node) : MatrixIdentity());
    return matrices;
}

// Without a node the name is left empty, giving Morph "" Failed: and the reason. Without a message
// manager the status text is skipped, but the context still gets the report.
void PostFailure(QorModifierContext& context, const QorWorldNode* node, const char* reason) {
    const QorString text = QorString("Morph \"") + (node != nullptr ? node->GetName() : QorString("")) +
                           QorString("\" Failed: ") + QorString(reason);
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->PostStatusText(text, kFailureKind);
    context.ReportCannotBuild(text);
}

} // namespace QorConstructorMorph
