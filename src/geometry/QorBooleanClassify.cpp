#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

void QorBooleanMesh::Classify(QorBooleanMesh& other, QorRandom& random) {
    const QorBooleanGrid& grid = other.grid_;
    const QorBooleanBoxTree& tree = other.GetRayTree();
    const std::vector<QorBooleanTriangle>& targets = other.triangles_;
    // A ray is counted in the tree where the grid admits it: within reach of the grid's box.
    auto count = [&](const QorVector& origin, const QorVector& direction) {
        double entry = 0.0;
        return grid.Enters(origin, direction, entry) ? tree.CountHits(targets, origin, direction) : 0;
    };
    // Block by block, the jittered directions are drawn first, in triangle order, so the
    // generator's sequence is the same however the casting is spread over threads.
    constexpr size_t kBlock = size_t{1} << 15;
    std::vector<QorVector> jittered(2 * std::min(kBlock, triangles_.size()));
    for (size_t block = 0; block < triangles_.size(); block += kBlock) {
        const size_t blockEnd = std::min(triangles_.size(), block + kBlock);
        for (size_t i = block; i < blockEnd; ++i) {
            const QorBooleanTriangle& t = triangles_[i];
            if (t.removed)
                continue;
            jittered[2 * (i - block)] = QorMath::RandomInCone(random, t.normal, QorBooleanOperation::kJitterAngle);
            jittered[2 * (i - block) + 1] = QorMath::RandomInCone(random, t.normal, QorBooleanOperation::kJitterAngle);
        }
        QorParallel::For(blockEnd - block, 1024, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                QorBooleanTriangle& t = triangles_[block + k];
                if (t.removed)
                    continue;
                QorVector origin = QorVector::Divide(
                    QorVector::Add(QorVector::Add(t.positions[0], t.positions[1]), t.positions[2]), 3.0);
                origin.w = t.positions[0].w;
                const int32_t alongFirst = count(origin, jittered[2 * k]);
                const int32_t alongSecond = count(origin, jittered[2 * k + 1]);
                // The count along the normal decides only when the jittered two disagree.
                const int32_t hits = alongFirst == alongSecond ? alongFirst : count(origin, t.normal);
                t.location = hits % 2 == 1 ? QorBooleanTriangle::kInside : QorBooleanTriangle::kOutside;
            }
        });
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
