/*
 * Moves a node onto the first curve of another node's displayed result, on those world axes the
 * filter lets through. The position lives in a plain field driven by an animation track, so
 * loading has to bind the track to it again. Evaluating turns that position into a curve
 * parameter, takes the resulting point through the curve node's world matrix and writes it to the
 * constrained node; without a target or a curve the node stays where it was.
 */
#include "scene/QorConstrainCurve.h"

#include "core/QorDependency.h"
#include "core/QorMath.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorChunkValues.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

// The upper limit of 10000 allows about a hundred runs along the curve, since 100 makes one run.
// The name is also the key BindParameters finds the track by.
const QorConstrainTrack kPositionTrack = {
    "Position", QorController::kTypeDouble, 2829, 2830, QorConstrainTrack::kRed, 0.0, 10000.0, 0.0};

const QorConstrainTargeted::Profile kConstrainCurveProfile = {QorDependency::kCurveFollowConstrain,
                                                              QorDependency::kTypeCurveSource,
                                                              QorConstrainCurve::kPickMode, "QorConstrainCurve", true};

// The node's displayed result when it is a Curves resource holding a curve.
const QorCurves* CurvesOf(const QorWorldNode& node) {
    QorResourceManager* resources = node.GetWorld() != nullptr ? node.GetWorld()->GetResourceManager() : nullptr;
    if (resources == nullptr)
        return nullptr;
    const QorResource* result = resources->Find(node.GetStack().GetDisplayedResultId(), false);
    if (result == nullptr || result->GetKind() != QorResource::kCurves)
        return nullptr;
    // The kind check above makes this cast valid, and the count check below lets Evaluate ask for
    // curve 0 without testing again.
    const auto* curves = static_cast<const QorCurves*>(result);
    return curves->GetCurveCount() > 0 ? curves : nullptr;
}

} // namespace

QorConstrainCurve::QorConstrainCurve(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : QorConstrainTargeted(owner, descriptor, kConstrainCurveProfile) {
    AddTrack(kPositionTrack, &position_);
}

QorConstrain* QorConstrainCurve::Create(QorConstrainManager* owner) {
    return new QorConstrainCurve(owner, QorConstrainManager::GetDescriptors().FindByTypeId(kTypeCode));
}

void QorConstrainCurve::BindParameters() {
    GetAnimatable().BindVariable(kPositionTrack.name, &position_);
}

// Whole runs are dropped and the fraction is returned. Position 50 gives 0.4999951 and 100 gives
// 0.9999901, whereas a factor of exactly 0.01 would push 100 past 1 and wrap it to the start.
// Position 150 gives 1.4999851, so 0.4999851.
double QorConstrainCurve::PositionToU(double position) {
    double whole = 0.0;
    return QorMath::SplitFloor(position * kPercentToU + kUOffset, whole);
}

int32_t QorConstrainCurve::GetSaveSize(int flags) const {
    return GetConstrainChunkSize() + kFieldsSize;
}

int QorConstrainCurve::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorConstrainCurve::GetSaveSize(0));
    offset = SaveConstrainChunk(buffer, offset);
    offset = SaveTarget(buffer, offset);
    return QorChunk::WriteDouble(buffer, offset, position_);
}

int QorConstrainCurve::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    // Reads stop at this chunk's end and go into locals, so a failure leaves the link and position
    // as they were, though the base part may already have changed.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    QorConstrainLink link;
    double position = 0.0;
    next = LoadConstrainChunk(chunk, next);
    next = LoadTarget(chunk, next, link);
    next = QorChunk::ReadFiniteDouble(chunk, next, position);
    if (next < 0)
        return QOR_LOAD_FAILED;
    SetLink(link);
    position_ = position;
    BindParameters();
    return header.end;
}

void QorConstrainCurve::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrainTargeted::CopyFrom(other);
    if (const auto* curve = dynamic_cast<const QorConstrainCurve*>(&other))
        position_ = curve->position_;
}

QorConstrain* QorConstrainCurve::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrainCurve(owner, GetDescriptor());
    copy->CopyFrom(*this);
    return copy;
}

void QorConstrainCurve::Evaluate() {
    QorWorldNode* node = GetNode();
    const QorWorldNode* curveNode = GetTargetNode();
    if (node == nullptr || curveNode == nullptr)
        return;
    const QorCurves* curves = CurvesOf(*curveNode);
    if (curves == nullptr)
        return;
    const QorVector local = curves->GetCurve(0)->EvaluatePointNormalized(PositionToU(position_), true);
    const QorVector point = QorMatrix::Transform(curveNode->GetWorldMatrix(), local);
    // Starting from the present world position keeps the axes the filter holds back: a node at (1,
    // 2, 3) with a curve point (5, 6, 7) and only Y let through ends at (1, 6, 3).
    QorVector p = node->GetWorldPosition();
    if (GetAxisFilter(kTranslateX))
        p.x = point.x;
    if (GetAxisFilter(kTranslateY))
        p.y = point.y;
    if (GetAxisFilter(kTranslateZ))
        p.z = point.z;
    node->SetWorldPosition(p);
}
