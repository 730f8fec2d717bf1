/*
 * Blends matching curves from several source nodes into a new Curves result. Modify collects the
 * sources by list index, lets CheckCurveSources confirm that they have the same structure, then
 * gets one matrix per source and a set of weighted terms from the morph helpers. Each control
 * point of the result is the weighted sum of the same point in the sources named by the terms.
 * Failed checks skip the blend but still set a result, so the context receives one on both paths.
 */
#include "constructors/QorModifierCtrMorphCurves.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorMorph.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorModifierCtrCurves.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kMorphCurvesParameterCount = 3;
// Rows pair by position with MorphCurvesFields, and the last number of each row equals the
// member's initializer.
constexpr QorConstructorParameter kMorphCurvesParameters[kMorphCurvesParameterCount] = {
    {"Morph Value", nullptr, QorController::kTypeDouble, 2358, 2359, 0.0, 10000.0, 0.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 0.0},
    {"Use World Coordinates", nullptr, QorController::kTypeBool, 2357, 0, 0.0, 1.0, 0.0},
};

// All three members are both animated and saved, so one list serves the tracks, copying and the
// chunk. Its order is fixed by the parameter table and by the chunk layout at once.
std::array<QorControllerVariable, kMorphCurvesParameterCount>
MorphCurvesFields(const QorModifierCtrMorphCurves& constant) {
    auto& m = const_cast<QorModifierCtrMorphCurves&>(constant);
    return {&m.morphValue, &m.smooth, &m.useWorldCoordinates};
}

// The sources' curves, or the reason they cannot be blended.
const char* CheckCurveSources(QorModifierContext& context, const std::vector<const QorCurves*>& sources,
                              const QorWorldNode* node) {
    // Returns null when the sources can be blended, a text when one reason stops the build, and an
    // empty string when the messages were already posted here. The order of the tests matters: the
    // list must be non-empty before sources[0] is read, and free of nulls before any source is
    // dereferenced.
    if (sources.empty())
        return "Not enought source curves";
    for (const QorCurves* curves : sources)
        if (curves == nullptr)
            return "Deleted source curves";
    const QorCurves& first = *sources[0];
    if (first.GetCurveCount() < 1)
        return "Empty Curves";
    // Equal curve counts make GetCurve(c) valid for every source in the loop below and in Modify.
    for (const QorCurves* curves : sources)
        if (curves->GetCurveCount() != first.GetCurveCount())
            return "Curve Count Mismatch";
    bool failed = false;
    // Mismatches are posted once per curve, since the break leaves only the loop over sources. If
    // curves 0 and 2 differ in some source, two messages appear, however many sources disagree.
    for (int c = 0; c < first.GetCurveCount(); ++c) {
        for (size_t i = 1; i < sources.size(); ++i) {
            if (sources[i]->GetCurve(c)->GetControlPointCount() != first.GetCurve(c)->GetControlPointCount()) {
                QorConstructorMorph::PostFailure(context, node, "Control Points Mismatch");
                failed = true;
                break;
            }
        }
    }
    return failed ? "" : nullptr;
}

} // namespace

QorModifierCtrMorphCurves::QorModifierCtrMorphCurves(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifierCtrSourceList(owner, descriptor, creationFlag, kClassName, kClassId, 0, QorWorldNode::kKindCurves,
                               {{QorSourcePickModes::kMorphCurvesReplace, kPickReplace},
                                {QorSourcePickModes::kMorphCurvesAppend, kPickAppend}}) {
    SetName(kDisplayName);
    // No surface record is created here, because the result is a set of curves and not an object
    // with surfaces.
    QorConstructorParameters::AddTracks(GetAnimatable(), kMorphCurvesParameters, MorphCurvesFields(*this).data(),
                                        kMorphCurvesParameterCount);
}

QorModifier* QorModifierCtrMorphCurves::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrMorphCurves(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrMorphCurves::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kMorphCurvesParameters, MorphCurvesFields(*this).data(),
                                         kMorphCurvesParameterCount);
}

void QorModifierCtrMorphCurves::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourceList::CopyFrom(other);
    // The cast keeps a modifier of another class from being read as this one; its base part has
    // already been copied.
    if (const auto* source = dynamic_cast<const QorModifierCtrMorphCurves*>(&other))
        QorConstructorFields::Copy(MorphCurvesFields(*this), MorphCurvesFields(*source));
}

QorModifier* QorModifierCtrMorphCurves::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrMorphCurves(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// The result is created for the context's node, while the sources are resolved relative to the
// modifier's own node.
void QorModifierCtrMorphCurves::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorWorldNode* node = context.GetNode();
    QorCurves* result = QorModifierCtrCurves::CreateCurves(node);
    const QorWorldNode* owner = GetNode();
    std::vector<const QorCurves*> sources;
    // A missing source is stored as null rather than skipped. That keeps positions in step with
    // the source list and lets the check report it.
    for (int i = 0; i < GetSourceCount(); ++i)
        sources.push_back(owner != nullptr ? GetSource(i)->GetSourceCurves(*owner) : nullptr);
    const char* reason = CheckCurveSources(context, sources, owner);
    if (reason != nullptr) {
        // An empty reason means the details were posted per curve, so a second message is held
        // back.
        if (*reason != '\0')
            QorConstructorMorph::PostFailure(context, owner, reason);
    } else {
        // Matrices and weight terms are both addressed by source index, the same index as in
        // sources.
        const std::vector<QorMatrix> matrices = QorConstructorMorph::Matrices(*this, useWorldCoordinates != 0);
        const QorKeyBlend::Weights weights = QorConstructorMorph::Weights(*this, morphValue, smooth != 0);
        for (int c = 0; c < sources[0]->GetCurveCount(); ++c) {
            // Source 0 is the template: its clone is kept except for the position and weight of
            // each control point, which are overwritten below.
            QorCurve* curve = sources[0]->GetCurve(c)->Clone();
            for (int p = 0; p < curve->GetControlPointCount(); ++p) {
                QorVector position(0.0, 0.0, 0.0, 1.0);
                double weight = 0.0;
                // Only sources named by a term contribute. With identity matrices, terms of 0.25
                // and 0.75 on x values 0 and 4 give x = 3.
                for (const QorKeyBlend::Term& term : weights.terms) {
                    const auto index = static_cast<size_t>(term.index);
                    const QorControlPoint point = sources[index]->GetCurve(c)->GetControlPoint(p);
                    // The fourth component is 1 so that the matrix's translation applies. The
                    // control point's own weight stays out of the transform and is blended
                    // separately.
                    const QorVector at = QorMatrix::Transform(matrices[index], QorVector(point.x, point.y, point.z, 1));
                    position.x += term.weight * at.x;
                    position.y += term.weight * at.y;
                    position.z += term.weight * at.z;
                    weight += term.weight * point.weight;
                }
                QorControlPoint* target = curve->GetControlPointPtr(p);
                target->x = position.x;
                target->y = position.y;
                target->z = position.z;
                target->weight = weight;
            }
            result->AddCurve(curve);
        }
        if (const auto* properties =
                node != nullptr ? dynamic_cast<const QorNodePropertiesCurves*>(node->GetProperties()) : nullptr) {
            // Any other quality value leaves the length tables as they are. The rebuild comes
            // after all curves are added because it must measure the blended points.
            if (properties->quality >= 0 && properties->quality <= 2)
                result->RebuildLengthTables(properties->quality);
        }
    }
    // Done last so that the box covers the finished curves; a failed build passes through here
    // too, with no blended curves in the result.
    if (QorSurfaceGeneric* generic = result->GetGenericSurface())
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(0, result->GetBoundingBox(MatrixIdentity()));
    context.SetResult(result);
}

int32_t QorModifierCtrMorphCurves::GetSaveSize(int flags) const {
    return GetChunkSize(MorphCurvesFields(*this));
}

int QorModifierCtrMorphCurves::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, MorphCurvesFields(*this));
}

int QorModifierCtrMorphCurves::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, MorphCurvesFields(*this));
}
