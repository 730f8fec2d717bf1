#pragma once

#include "core/QorVector.h"
#include "geometry/QorBooleanMesh.h"

#include <cstdint>
#include <memory>

// Combines two world-space triangle meshes: keeps each operand, a copy of each cut by the other and
// classified inside or outside it, from which an operation code selects the triangles to keep.
//
// Operation codes: 0 "Union (ADD)", 1 "Intersection (AND)", 2 "Subtraction (A-B)",
// 3 "Subtraction (B-A)", 4 "Inside Surface A", 5 "Inside Surface B", 6 "Outside Surface A",
// 7 "Outside Surface B".
//
// The classification's jittered rays come from a generator of the operation's own, seeded by
// SetSeed, so a result depends on its inputs and seed alone, never on what was drawn before.
class QorBooleanOperation {
public:
    static constexpr int32_t kOperationCount = 8;
    static constexpr const char* kOperationNames[kOperationCount] = {
        "Union (ADD)",      "Intersection (AND)", "Subtraction (A-B)", "Subtraction (B-A)",
        "Inside Surface A", "Inside Surface B",   "Outside Surface A", "Outside Surface B"};
    static constexpr int32_t kOutputModeCount = 4;
    static constexpr const char* kOutputModeNames[kOutputModeCount] = {
        "Leave Seperated", "Join (Vertices Seperated)", "Join (Weld Vertices)", "Join (Combine Vertices)"};
    // The largest angle of the jittered rays, in radians.
    static constexpr double kJitterAngle = 0.01;

    // A well-mixed seed of a node id and an evaluation time: the same pair, the same rays.
    static uint32_t MakeSeed(int32_t nodeId, double time);

    void SetSeed(uint32_t seed) { seed_ = seed; }
    // Take the mesh (null allowed) in place of the operand's previous one, then Update.
    void SetOperandA(std::unique_ptr<QorBooleanMesh> mesh);
    void SetOperandB(std::unique_ptr<QorBooleanMesh> mesh);
    // With both operands: Intersect, then classify each cut copy against the other operand;
    // otherwise no cut copies.
    void Update();
    void Intersect();

    const QorBooleanMesh* GetOperandA() const { return operandA_.get(); }
    const QorBooleanMesh* GetOperandB() const { return operandB_.get(); }
    // Null until both operands are set.
    QorBooleanMesh* GetCutA() const { return cutA_.get(); }
    QorBooleanMesh* GetCutB() const { return cutB_.get(); }
    // Whether either cut stopped at its budget of pieces.
    bool IsCutBudgetExhausted() const;

    // Whether a and b cross, with the line of their planes (point, unit direction) and the line's
    // interval inside each.
    static bool IntersectTriangles(const QorBooleanTriangle& a, const QorBooleanTriangle& b, QorVector& point,
                                   QorVector& direction, double intervalA[2], double intervalB[2]);

private:
    uint32_t seed_ = 0;
    std::unique_ptr<QorBooleanMesh> operandA_;
    std::unique_ptr<QorBooleanMesh> operandB_;
    std::unique_ptr<QorBooleanMesh> cutA_;
    std::unique_ptr<QorBooleanMesh> cutB_;
};
