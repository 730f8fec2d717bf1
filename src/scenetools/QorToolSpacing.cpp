/*
 * Lays copies of a source node along a curve and, if asked, moves the source onto the curve's
 * start. Compute can run repeatedly: it finds the curve anew, brings the copy set to count - 1
 * nodes, and derives the transforms of source and copies from saved_ rather than from their last
 * placement. PrimaryAxis supplies the axis about which the copies turn. Revert puts saved_ back
 * and drops the copies; otherwise the destructor commits what stands as one undo step, so closing
 * the tool accepts the result.
 */
#include "scenetools/QorToolSpacing.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kCurvesResourceKind = 7;
constexpr double kTiny = 1e-9;

QorVector Direction(const QorMatrix& matrix, QorVector v) {
    v.w = 0.0;
    return QorMatrix::Transform(matrix, v);
}

QorVector Point(const QorMatrix& matrix, QorVector v) {
    v.w = 1.0;
    return QorMatrix::Transform(matrix, v);
}

// Rounding can push the dot product of two unit vectors slightly past 1, where acos and asin give
// NaN. The clamp turns 1.0000000000000002 into 1, and acos then yields 0 degrees.
double ClampedDegrees(double (*f)(double), double value) {
    return f(std::clamp(value, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
}

// The part of v across the unit axis k.
QorVector Across(const QorVector& v, const QorVector& k) {
    // k must have unit length. For v = (1, 0, 1) and k = (0, 0, 1), along is 1 and the result is
    // (1, 0, 0).
    const double along = QorVector::Dot(v, k);
    return {v.x - along * k.x, v.y - along * k.y, v.z - along * k.z, 0.0};
}

} // namespace

// The class declares source_ before copies_, so it is already set when the copy set receives it.
// With a null source CanRun refuses and Compute does nothing.
QorToolSpacing::QorToolSpacing(const QorSceneToolContext& context)
    : QorSceneTool(context), source_(SelectedLeafSource()), copies_(context.world, source_) {
    if (source_ != nullptr) {
        saved_.CopyFrom(source_->GetTransform());
    }
    Reset();
}

QorToolSpacing::~QorToolSpacing() {
    // Aligned to the curve, the source's transform moved: the step puts it back too. Its world
    // place alone cannot tell, as a constraint may hold the node where it was.
    bool moved = false;
    if (source_ != nullptr) {
        const QorNodeXForm& now = source_->GetTransform();
        const auto same = [](const QorVector& a, const QorVector& b) {
            return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
        };
        // Exact comparison works because Revert, and Compute without align, copy saved_ back
        // unchanged.
        moved = !same(now.GetTranslate(), saved_.GetTranslate()) || !same(now.GetRotate(), saved_.GetRotate()) ||
                !same(now.GetScale(), saved_.GetScale()) || !same(now.GetPivot(), saved_.GetPivot());
    }
    copies_.Commit(*this, QorHistoryKind::kToolSpacing, "Tool Spacing", createGroup != 0, groupName,
                   moved ? source_ : nullptr, &saved_);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
}

bool QorToolSpacing::CanRun() {
    return source_ != nullptr || Refuse(kSingleLeaf);
}

// The returned curve belongs to the resource, so use it at once rather than keep it; Compute looks
// it up again on each run.
const QorCurve* QorToolSpacing::FindCurve(const QorWorldNode* node) {
    if (node == nullptr || node->GetKind() != QorWorldNode::kKindCurves)
        return nullptr;
    const QorResourceManager* resources = node->GetStack().GetResourceManager();
    const QorResource* resource =
        resources != nullptr ? resources->Find(node->GetStack().GetDisplayedResultId(), false) : nullptr;
    const auto* curves = resource != nullptr && resource->GetKind() == kCurvesResourceKind
                             ? dynamic_cast<const QorCurves*>(resource)
                             : nullptr;
    return curves != nullptr && curves->GetCurveCount() > 0 ? curves->GetCurve(0) : nullptr;
}

QorVector QorToolSpacing::PrimaryAxis(const QorCurve& curve, const QorMatrix& world) const {
    // Values 1 to 3 name a world axis and bypass the curve node's matrix, unlike the automatic
    // axis, which is summed in the curve's own space and transformed at the end.
    if (primaryAxis >= 1 && primaryAxis <= 3)
        return {primaryAxis == 1 ? 1.0 : 0.0, primaryAxis == 2 ? 1.0 : 0.0, primaryAxis == 3 ? 1.0 : 0.0, 0.0};
    // The tiny z part is a fallback: a straight curve adds no turns, and the sum still has a
    // direction to normalize. Against a real turn of length 1 it hardly counts.
    QorVector k{0.0, 0.0, 1e-7, 0.0};
    if (primaryAxis != kAxisAuto)
        return k;
    // The sum of the turns between neighbouring control points: the normal of a planar curve,
    // oriented by its prevailing turn.
    const int n = curve.GetControlPointCount();
    for (int a = 1; a + 1 < n; ++a) {
        const QorVector p0 = curve.GetControlPoint(a - 1).GetPosition();
        const QorVector p1 = curve.GetControlPoint(a).GetPosition();
        const QorVector p2 = curve.GetControlPoint(a + 1).GetPosition();
        const QorVector d1 = QorVector{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0}.Normalized();
        const QorVector d2 = QorVector{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z, 0.0}.Normalized();
        // Nearly parallel or opposite segments are left out, as their cross product is too short
        // to give a dependable direction. Points (0,0), (1,0), (1,1) give directions x and y,
        // whose cross product adds (0, 0, 1).
        if (std::fabs(QorVector::Dot(d1, d2)) < 0.9999999)
            k.AddTo(QorVector::Cross(d1, d2).Normalized());
    }
    return Direction(world, k).Normalized();
}

void QorToolSpacing::Compute() {
    if (source_ == nullptr)
        return;
    const QorWorldNode* curveNode = context_.world != nullptr ? context_.world->FindNode(curveNodeId, false) : nullptr;
    const QorCurve* curve = FindCurve(curveNode);
    if (curve == nullptr) {
        copies_.Clear();
        return;
    }
    // The limits are written back to the public fields, so a reader sees the values really used.
    count = std::max(count, 1);
    startOffset = std::clamp(startOffset, 0.0, 100.0);
    endOffset = std::clamp(endOffset, 0.0, 100.0);
    // The source is the first element, so count 5 needs 4 copies. A No to the prompt ends here
    // with the earlier layout standing.
    if (!copies_.Resize(static_cast<int64_t>(count) - 1))
        return;

    double g = startOffset * 0.01;
    double e = 1.0 - endOffset * 0.01;
    if (g > e) {
        g = (g + e) * 0.5;
        e = (e + g) * 0.5;
    }
    // Sampling stays just inside the curve's ends: offsets of 0 give g = 0.0000001 and e =
    // 0.9999999. With count 5 the step is then 0.24999995, copy 2 sits at u = 0.5 and copy 4 at e.
    g += 1e-7;
    e -= 1e-7;
    const QorMatrix& w = curveNode->GetWorldMatrix();
    QorVector o = Point(w, curve->EvaluatePointNormalized(g, true));
    const QorVector t0 = Direction(w, curve->EvaluateTangentNormalized(g, true));
    const double step = count > 1 ? (e - g) / static_cast<double>(count - 1) : 0.0;

    // Without align the source still starts from its saved place, so that it and its copies agree.
    source_->GetTransform().CopyFrom(saved_);
    // Resetting o to the pivot keeps source and copies in step. With start x = 0, pivot x = 1 and
    // a curve point at x = 3, the source moves by -1 and the copy by 2, so they are 3 apart.
    // Without align the source stays and the copy moves by 3: the same distance.
    if (align != 0) {
        const QorVector& p = saved_.GetPivot();
        source_->GetTransform().Translate(o.x - p.x, o.y - p.y, o.z - p.z);
        o = p;
    }
    source_->UpdateTransform();

    const QorVector k = PrimaryAxis(*curve, w);
    const QorVector unitK = k.Normalized();
    const QorVector startAcross = Across(t0, unitK).Normalized();
    const std::string name = source_->GetName().ToStdString() + "_";
    for (int n = 1; n <= copies_.GetCount(); ++n) {
        QorWorldNode* copy = copies_.GetAt(n - 1);
        copy->SetName(QorString(name + std::to_string(n)));
        QorNodeXForm& transform = copy->GetTransform();
        // Copies are reused between runs, so each starts from saved_ again; otherwise turns and
        // moves would pile up.
        transform.CopyFrom(saved_);
        const double u = g + n * step;
        const QorVector at = Point(w, curve->EvaluatePointNormalized(u, true));
        const QorVector b = Direction(w, curve->EvaluateTangentNormalized(u, true));
        QorVector angles{0.0, 0.0, 0.0, 0.0};
        if (followRotation != 0) {
            QorMatrix m = MatrixIdentity();
            const QorVector across = Across(b, unitK);
            // A tangent along the axis has no direction across it: no turn about the axis.
            if (across.Length() >= kTiny && startAcross.Length() >= kTiny) {
                double theta = -ClampedDegrees(std::acos, QorVector::Dot(startAcross, across.Normalized()));
                // acos gives 0 to 180 degrees without a side, so the sign comes from the cross
                // product. With axis z, t0 = x and b = y, theta starts at -90, the dot product is
                // -1 and theta becomes 90; with b = -y it stays -90.
                if (QorVector::Dot(unitK, QorVector::Cross(b, t0)) < 0.0)
                    theta = -theta;
                m = MatrixRotationAxis(unitK, theta);
            }
            const QorVector tilt = QorVector::Cross(b, unitK);
            // Adds the climb toward the axis unless turning is limited to it. For a unit tangent
            // with dot product 0.5 the angle is 30 degrees. A tangent along the axis leaves no
            // tilt axis, so the step is skipped.
            if (limitToPrimaryAxis == 0 && tilt.Length() >= kTiny)
                m = QorMatrix::Multiply(
                    MatrixRotationAxis(tilt.Normalized(), ClampedDegrees(std::asin, QorVector::Dot(b, unitK))), m);
            angles = MatrixToEulerAngles(m);
        }
        transform.Rotate(angles);
        transform.Translate(at.x - o.x, at.y - o.y, at.z - o.z);
        copy->UpdateTransform();
    }
}

// The tool's values stay as they are. With the source equal to saved_ and no copies left, the
// destructor has nothing to commit.
void QorToolSpacing::Revert() {
    if (source_ != nullptr) {
        source_->GetTransform().CopyFrom(saved_);
        source_->UpdateTransform();
    }
    copies_.Clear();
}

// count 1 means the source alone. The grouping options are not touched here, nor are the nodes.
void QorToolSpacing::Reset() {
    startOffset = 0.0;
    endOffset = 0.0;
    count = 1;
    align = 1;
    followRotation = 1;
    limitToPrimaryAxis = 0;
    primaryAxis = kAxisAuto;
    curveNodeId = -1;
}
