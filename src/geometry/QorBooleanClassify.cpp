#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"

#include <cstring>

namespace {

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

void QorBooleanMesh::Classify(QorBooleanMesh& other, QorRandom& random) {
    for (QorBooleanTriangle& r : other.triangles_)
        r.lastRay = -1;
    int32_t rayBase = 2;
    for (size_t i = 0; i < triangles_.size(); ++i, rayBase += 3) {
        QorBooleanTriangle& t = triangles_[i];
        if (t.removed)
            continue;
        QorVector origin =
            QorVector::Divide(QorVector::Add(QorVector::Add(t.positions[0], t.positions[1]), t.positions[2]), 3.0);
        origin.w = t.positions[0].w;
        const QorVector normal = t.normal;
        const QorVector first = QorMath::RandomInCone(random, normal, QorBooleanOperation::kJitterAngle);
        const QorVector second = QorMath::RandomInCone(random, normal, QorBooleanOperation::kJitterAngle);
        const int32_t alongFirst = other.grid_.CountHits(other.triangles_, origin, first, rayBase - 1);
        const int32_t alongSecond = other.grid_.CountHits(other.triangles_, origin, second, rayBase);
        // The count along the normal decides only when the jittered two disagree; each ray keeps
        // its own id, so casting it only then changes no count.
        const int32_t count = alongFirst == alongSecond
                                  ? alongFirst
                                  : other.grid_.CountHits(other.triangles_, origin, normal, rayBase - 2);
        t.location = count % 2 == 1 ? QorBooleanTriangle::kInside : QorBooleanTriangle::kOutside;
    }
}

uint32_t QorBooleanOperation::MakeSeed(int32_t nodeId, double time) {
    uint64_t bits = 0;
    const double t = time == 0.0 ? 0.0 : time;
    std::memcpy(&bits, &t, sizeof bits);
    const uint64_t h = Mix(Mix(bits) ^ static_cast<uint64_t>(static_cast<uint32_t>(nodeId)));
    return static_cast<uint32_t>(h ^ (h >> 32));
}

void QorBooleanOperation::SetOperandA(std::unique_ptr<QorBooleanMesh> mesh) {
    operandA_ = std::move(mesh);
    Update();
}

void QorBooleanOperation::SetOperandB(std::unique_ptr<QorBooleanMesh> mesh) {
    operandB_ = std::move(mesh);
    Update();
}

void QorBooleanOperation::Update() {
    if (operandA_ == nullptr || operandB_ == nullptr) {
        cutA_.reset();
        cutB_.reset();
        return;
    }
    Intersect();
    QorRandom random(seed_);
    cutA_->Classify(*operandB_, random);
    cutB_->Classify(*operandA_, random);
}

void QorBooleanOperation::Intersect() {
    cutA_.reset();
    cutB_.reset();
    if (operandA_ == nullptr || operandB_ == nullptr)
        return;
    if (!operandA_->IsGridBuilt())
        operandA_->BuildGrid();
    if (!operandB_->IsGridBuilt())
        operandB_->BuildGrid();
    cutA_ = std::make_unique<QorBooleanMesh>(*operandA_);
    cutB_ = std::make_unique<QorBooleanMesh>(*operandB_);
    cutA_->SplitByMesh(*operandB_);
    cutB_->SplitByMesh(*operandA_);
    cutB_->ShareCutVertices(*cutA_);
    cutA_->ShareCutVertices(*cutB_);
    for (QorBooleanTriangle& t : cutA_->GetTriangles())
        t.operand = QorBooleanTriangle::kOperandA;
    for (QorBooleanTriangle& t : cutB_->GetTriangles())
        t.operand = QorBooleanTriangle::kOperandB;
}

bool QorBooleanOperation::IsCutBudgetExhausted() const {
    return (cutA_ != nullptr && cutA_->IsCutBudgetExhausted()) || (cutB_ != nullptr && cutB_->IsCutBudgetExhausted());
}
