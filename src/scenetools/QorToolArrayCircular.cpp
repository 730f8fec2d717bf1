/*
 * Spreads copies of the selected leaf evenly around a circle. Compute runs Place and accepts the
 * settings only if the copy set reports finite results; otherwise PlaceAgain brings back the last
 * accepted settings and places from those. The destructor commits the copies, so Revert has to
 * come first to drop them.
 */
#include "scenetools/QorToolArrayCircular.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMath.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <new>
#include <string>

QorToolArrayCircular::QorToolArrayCircular(const QorSceneToolContext& context)
    : QorSceneTool(context), source_(SelectedLeafSource()), copies_(context.world, source_) {
    Reset();
    // Taken after Reset, so that a first placement that is refused falls back to the default
    // settings.
    placed_ = Values{count, radius, amplitude, frequency, axis};
}

QorToolArrayCircular::~QorToolArrayCircular() {
    copies_.Commit(*this, QorHistoryKind::kToolArrayCircular, "Tool Array (Circular)", createGroup != 0, groupName);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
}

bool QorToolArrayCircular::CanRun() {
    return source_ != nullptr || Refuse(kSingleLeaf);
}

void QorToolArrayCircular::Compute() {
    try {
        Place();
    } catch (const std::bad_alloc&) {
        PlaceAgain();
        throw;
    }
    if (copies_.IsFinite()) {
        placed_ = Values{count, radius, amplitude, frequency, axis};
        placedCopies_ = true;
        return;
    }
    PlaceAgain();
}

void QorToolArrayCircular::PlaceAgain() {
    // The fields go back first because the callback runs Place, which reads them.
    count = placed_.count;
    radius = placed_.radius;
    amplitude = placed_.amplitude;
    frequency = placed_.frequency;
    axis = placed_.axis;
    placedCopies_ = copies_.PlaceAgain(placedCopies_, [this] { Place(); });
}

void QorToolArrayCircular::Place() {
    if (source_ == nullptr)
        return;
    // A count below 1 makes no copies and has no step angle.
    if (!copies_.Resize(count >= 1 ? static_cast<int64_t>(count) - 1 : 0) || count < 1)
        return;
    // Source and copies share the full turn: a count of 8 makes 7 copies at steps of 45 degrees.
    const double step = 360.0 / static_cast<double>(count);
    QorMatrix m = MatrixIdentity();
    QorVector q{0.0, 0.0, 0.0, 0.0};
    if (axis == 0) {
        m = MatrixRotationX(step);
        q = {0.0, radius, 0.0, 0.0};
    } else if (axis == 1) {
        m = MatrixRotationY(step);
        q = {0.0, 0.0, radius, 0.0};
    } else if (axis == 2) {
        m = MatrixRotationZ(step);
        q = {0.0, radius, 0.0, 0.0};
    }
    const bool known = axis >= 0 && axis <= 2;
    const std::string name = source_->GetName().ToStdString() + "_";
    // The source sits at q from the circle's centre, so a copy moves by p - q. With count 4, axis
    // 1 and radius 1 the second copy has p = (0, 0, -1) and moves by (0, 0, -2).
    QorVector p = q;
    for (int c = 0; c < copies_.GetCount(); ++c) {
        QorWorldNode* copy = copies_.GetAt(c);
        copy->SetName(QorString(name + std::to_string(c)));
        copy->GetTransform().CopyFrom(source_->GetTransform());
        const double theta = step * static_cast<double>(c + 1);
        // Frequency is the number of waves per turn: with 2, the copy at 45 degrees gets the sine
        // of 90 degrees and the whole amplitude.
        const double h = amplitude * std::sin(QorMath::DegToRad(theta) * frequency);
        p = QorMatrix::Transform(m, p);
        QorVector r{0.0, 0.0, 0.0, 0.0};
        QorVector o{0.0, 0.0, 0.0, 0.0};
        // Guards the index into the axis arrays; for an unknown axis r and o stay zero and the
        // copy keeps the source's place.
        if (known) {
            o = {p.x - q.x, p.y - q.y, p.z - q.z, 0.0};
            double* rAxis[] = {&r.x, &r.y, &r.z};
            double* oAxis[] = {&o.x, &o.y, &o.z};
            *rAxis[axis] = theta;
            *oAxis[axis] += h;
        }
        copy->GetTransform().Rotate(r);
        copy->GetTransform().Translate(o.x, o.y, o.z);
        copy->UpdateTransform();
    }
}

void QorToolArrayCircular::Revert() {
    copies_.Clear();
    placedCopies_ = false;
}

void QorToolArrayCircular::Reset() {
    count = 8;
    radius = 1.0;
    amplitude = 0.0;
    frequency = 0.0;
    axis = 1;
}
