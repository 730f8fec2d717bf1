/*
 * Displaces points by random amounts, either along the normal or separately in x, y and z. Both
 * entry points add the result of Displacement, which takes its numbers from NextRandom. Each draw
 * advances drawCounter, so a point's offset depends on how many draws came before it, and the
 * order of calls matters.
 */
#include "raster/tools/QorEditorToolNoise.h"

#include "modifiers/QorModifierNoise.h"
#include "scene/QorSurfacePolygonal.h"

#include <cmath>

double QorEditorToolNoise::NextRandom() {
    double v = QorModifierNoise::RawRandom(drawCounter);
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    // Added as unsigned so that the largest value wraps round instead of overflowing a signed
    // integer.
    drawCounter = static_cast<int32_t>(static_cast<uint32_t>(drawCounter) + 1u);
    return v;
}

QorVector QorEditorToolNoise::Displacement(const QorVector& n, double amount) {
    if (std::abs(amount) < kMinAmount)
        return QorVector();
    const double m = amount * rate;
    if (deformationType == kTypeNormal) {
        // One draw per point: a draw of 0.8 with centre 0.5 and m = 0.2 moves it 0.06 along n.
        const double d = (NextRandom() - centre) * m;
        return QorVector(n.x * d, n.y * d, n.z * d, 0.0);
    }
    if (deformationType == kTypeUniform) {
        // Separate statements fix which draw goes to which axis; C++ leaves the evaluation order
        // of constructor arguments in parentheses open.
        const double r1 = NextRandom();
        const double r2 = NextRandom();
        const double r3 = NextRandom();
        return QorVector((r1 - 0.5) * m, (r2 - 0.5) * m, (r3 - 0.5) * m, 0.0);
    }
    return QorVector();
}

QorVector QorEditorToolNoise::TransformPoint(QorEditorView*, const QorVector& p, const QorVector& n, double amount,
                                             int32_t) {
    const QorVector d = Displacement(n, amount);
    return QorVector(p.x + d.x, p.y + d.y, p.z + d.z, p.w);
}

void QorEditorToolNoise::ApplyToVertex(QorEditorView*, QorSurfacePolygonal* output, int32_t index, double amount,
                                       int32_t) {
    if (polygonalCopy_ == nullptr || output == nullptr || index < 0 || index >= polygonalCopy_->GetVertexCount() ||
        index >= output->GetVertexCount())
        return;
    const QorPolyVertex& source = polygonalCopy_->GetVertices()[static_cast<size_t>(index)];
    const QorVector d = Displacement(source.normal, amount);
    const QorVector p(source.position.x + d.x, source.position.y + d.y, source.position.z + d.z, source.position.w);
    QorPolyVertex& target = output->GetVertices()[static_cast<size_t>(index)];
    // A non-finite result puts the vertex back at its start position, not at the previous step's.
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        target.position = p;
    else
        target.position = source.position;
    target.normal = source.normal;
}
