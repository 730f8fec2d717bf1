/*
 * Fills a grid of up to three dimensions with copies of the selected leaf. Compute runs Place,
 * which derives each copy's transform from the source, its grid indices and a table of random
 * numbers. A finite placement becomes the new fallback; after any other, PlaceAgain restores the
 * last accepted settings and places from them. The destructor commits the copies that are left, so
 * Revert has to come first to drop them.
 */
#include "scenetools/QorToolArrayCubic.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMath.h"
#include "core/QorMessageIds.h"
#include "core/QorPolySolver.h"
#include "scene/QorWorldNode.h"

#include <new>
#include <string>

QorToolArrayCubic::QorToolArrayCubic(const QorSceneToolContext& context)
    : QorSceneTool(context), source_(SelectedLeafSource()), copies_(context.world, source_) {
    // Drawn once and kept through Reset, so that computing again with the same settings gives the
    // same jitter instead of shuffling the copies.
    for (double& entry : randomTable)
        entry = QorMath::Random();
    Reset();
    placed_ = GetValues();
}

QorToolArrayCubic::~QorToolArrayCubic() {
    copies_.Commit(*this, QorHistoryKind::kToolArrayCubic, "Tool Array (Cubic)", createGroup != 0, groupName);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
}

bool QorToolArrayCubic::CanRun() {
    return source_ != nullptr || Refuse(kSingleLeaf);
}

int64_t QorToolArrayCubic::GetCopyCount() const {
    int64_t product = 1;
    // A count of 0 or less makes the product 0 and so no copies. Counts of 3, 2 and 1 give 6
    // elements, of which 5 are copies.
    for (int32_t n : count)
        product *= n > 0 ? n : 0;
    return product > 0 ? product - 1 : 0;
}

double QorToolArrayCubic::Jitter(int64_t copy, int slot, double p) const {
    // Each copy owns 16 neighbouring entries: copy 1, slot 4 reads entry 20. The index wraps, so
    // copy 256 reads the same entries as copy 0. With p = 0.5 an entry of 0.75 gives 0.25.
    return 2.0 * p * (randomTable[static_cast<size_t>((kSlotsPerCopy * copy + slot) % kTableSize)] - p);
}

void QorToolArrayCubic::Compute() {
    try {
        Place();
    } catch (const std::bad_alloc&) {
        PlaceAgain();
        throw;
    }
    if (copies_.IsFinite()) {
        placed_ = GetValues();
        placedCopies_ = true;
        return;
    }
    PlaceAgain();
}

void QorToolArrayCubic::PlaceAgain() {
    SetValues(placed_);
    placedCopies_ = copies_.PlaceAgain(placedCopies_, [this] { Place(); });
}

QorToolArrayCubic::Values QorToolArrayCubic::GetValues() const {
    // The order has to follow the declaration of Values: neighbouring members share a type, so two
    // swapped entries would still compile.
    return {translationMode,   rotationMode,   scaleMode,     count,     translationStep,
            translationTotal,  rotationStep,   rotationTotal, scaleStep, scaleTotal,
            translationJitter, rotationJitter, scaleJitter};
}

void QorToolArrayCubic::SetValues(const Values& v) {
    translationMode = v.translationMode;
    rotationMode = v.rotationMode;
    scaleMode = v.scaleMode;
    count = v.count;
    translationStep = v.translationStep;
    translationTotal = v.translationTotal;
    rotationStep = v.rotationStep;
    rotationTotal = v.rotationTotal;
    scaleStep = v.scaleStep;
    scaleTotal = v.scaleTotal;
    translationJitter = v.translationJitter;
    rotationJitter = v.rotationJitter;
    scaleJitter = v.scaleJitter;
}

void QorToolArrayCubic::Place() {
    if (source_ == nullptr || !copies_.Resize(GetCopyCount()) || copies_.GetCount() == 0)
        return;
    const std::string name = source_->GetName().ToStdString() + "_";
    const int32_t n1 = count[0], n2 = count[1], n3 = count[2];
    for (int32_t i = 0; i < n1; ++i) {
        for (int32_t j = 0; j < n2; ++j) {
            for (int32_t k = 0; k < n3; ++k) {
                if (i == 0 && j == 0 && k == 0)
                    continue;
                // The last index runs fastest, and the 1 taken off stands for the source at (0, 0,
                // 0). With counts 2, 3 and 4 the element (1, 2, 3) gets 3 + 4 * (2 + 3 * 1) - 1 =
                // 22, the last of 23 copies.
                const int64_t c = k + static_cast<int64_t>(n3) * (j + static_cast<int64_t>(n2) * i) - 1;
                QorWorldNode* copy = copies_.GetAt(static_cast<int>(c));
                copy->SetName(QorString(name + std::to_string(i) + "_" + std::to_string(j) + "_" + std::to_string(k)));
                QorNodeXForm& transform = copy->GetTransform();
                // Starting again from the source's transform keeps repeated computes from adding
                // up.
                transform.CopyFrom(source_->GetTransform());
                QorVector t{0.0, 0.0, 0.0, 0.0};
                QorVector a{0.0, 0.0, 0.0, 0.0};
                double s[3] = {1.0, 1.0, 1.0};
                const int32_t index[3] = {i, j, k};
                for (int d = 0; d < 3; ++d) {
                    const double m = index[d];
                    const double jt = Jitter(c, 3 * d, translationJitter[d]);
                    const double jr = Jitter(c, 3 * d + 1, rotationJitter[d]);
                    const double js = Jitter(c, 3 * d + 2, scaleJitter[d]);
                    const Vector3& ts = translationStep[d];
                    const Vector3& rs = rotationStep[d];
                    // Jitter is a fraction of the step and does not grow with the index: step 2,
                    // index 3 and jt 0.25 give 6 + 0.5 = 6.5. A zero step therefore gets no
                    // jitter, while a copy at index 0 does get it.
                    t.x += ts[0] * m + ts[0] * jt;
                    t.y += ts[1] * m + ts[1] * jt;
                    t.z += ts[2] * m + ts[2] * jt;
                    a.x += rs[0] * m + rs[0] * jr;
                    a.y += rs[1] * m + rs[1] * jr;
                    a.z += rs[2] * m + rs[2] * jr;
                    for (int e = 0; e < 3; ++e) {
                        const double f = scaleStep[d][e] * 0.01;
                        // The percentage compounds per index, and jitter scales its distance from
                        // 1. A step of 90 at index 2 with js 0.5 gives 0.81 * 0.95 = 0.7695; a
                        // step of 100 is not changed by jitter.
                        s[e] *= QorPolySolver::PowInt(f, index[d]) * (1.0 + (f - 1.0) * js);
                    }
                }
                // A zero factor would leave the node without an inverse.
                for (double& factor : s) {
                    if (factor == 0.0)
                        factor = 1e-6;
                }
                transform.ScaleAboutPivot(s[0], s[1], s[2]);
                transform.Rotate(a);
                transform.Translate(t.x, t.y, t.z);
                copy->UpdateTransform();
            }
        }
    }
}

void QorToolArrayCubic::Revert() {
    copies_.Clear();
    placedCopies_ = false;
}

void QorToolArrayCubic::Reset() {
    for (int d = 0; d < 3; ++d) {
        translationMode[d] = rotationMode[d] = scaleMode[d] = 0;
        // Each dimension starts with a unit step along its own axis; with all counts at 1 there
        // are no copies until a count is raised.
        translationStep[d] = {d == 0 ? 1.0 : 0.0, d == 1 ? 1.0 : 0.0, d == 2 ? 1.0 : 0.0};
        translationTotal[d] = {0.0, 0.0, 0.0};
        rotationStep[d] = rotationTotal[d] = {0.0, 0.0, 0.0};
        scaleStep[d] = scaleTotal[d] = {100.0, 100.0, 100.0};
        count[d] = 1;
        translationJitter[d] = rotationJitter[d] = scaleJitter[d] = 0.0;
    }
}
