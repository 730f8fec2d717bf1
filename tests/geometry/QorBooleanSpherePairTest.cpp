// The benchmark's sphere pair pinned: every operation code's kept parts keep their triangle and
// vertex counts, their volume and the exact triangles and positions, so that work on the speed of
// the cutting and the classification cannot change a result unnoticed.

#include "../../bench/support/BooleanSpheres.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sums over both operands' exported parts. The hash depends on order, so part A has to be added
// before part B, as the test does.
struct Summary {
    size_t triangles = 0;
    size_t vertices = 0;
    double volume = 0.0;
    // FNV-1a over the kept triangles' corner indices and their corners' position bits, part by part.
    uint64_t hash = 1469598103934665603ULL;

    // Corner indices count from the start of their own part's vertex list, so they are looked up
    // in that part and hashed without an offset.
    void Add(const QorBooleanSurfaceData& part) {
        triangles += part.triangles.size();
        vertices += part.vertices.size();
        auto mix = [this](const void* bytes, size_t size) {
            const auto* b = static_cast<const unsigned char*>(bytes);
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ b[i]) * 1099511628211ULL;
        };
        for (const auto& t : part.triangles) {
            mix(t.data(), sizeof(int32_t) * 3);
            const QorVector* p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = &part.vertices[static_cast<size_t>(t[static_cast<size_t>(k)])].position;
                // Copying the three coordinates keeps the fourth component out of the hash. The
                // raw bits are hashed, so even 0.0 and -0.0 give different results.
                const double xyz[3] = {p[k]->x, p[k]->y, p[k]->z};
                mix(xyz, sizeof xyz);
            }
            // Signed volume of the tetrahedron from the origin to the triangle. Reversing the
            // corners changes its sign, so a flipped part is subtracted: for 10000 and code 2,
            // 2.79570 (code 6) - 0.76132 (code 5) = 2.03438.
            volume += QorVector::Dot(*p[0], QorVector::Cross(*p[1], *p[2])) / 6.0;
        }
    }
};

struct Case {
    int32_t triangles;
    int32_t code;
    size_t keptTriangles;
    size_t vertices;
    double volume;
    uint64_t hash;
};

} // namespace

TEST(BooleanSpherePairTest, EveryCodeKeepsTodaysTrianglesAndVolume) {
    // Triangles per operand, code, kept triangles, vertices of both parts, volume, hash.
    static const Case kCases[] = {
        {10000, 0, 15956, 11216, 6.216279648378559, 0xded5ca30891a5cedULL},
        {10000, 1, 6468, 11216, 2.1475294390523438, 0x245f52ee4645893bULL},
        {10000, 2, 11172, 11216, 2.0343751046630598, 0x9fb55e2157c29fecULL},
        {10000, 3, 11252, 11216, 2.0343751046631833, 0x44fe0a24299598b2ULL},
        {10000, 4, 3251, 11216, 1.3862071198930979, 0x2acd3034d330f358ULL},
        {10000, 5, 3217, 11216, 0.76132231915924231, 0xf9297dda1c20fd10ULL},
        {10000, 6, 7955, 11216, 2.7956974238223022, 0xa9442880104ef947ULL},
        {10000, 7, 8001, 11216, 3.4205822245562802, 0xc60a71d3b1f930f9ULL},
        {40000, 0, 61369, 42470, 6.223035584227933, 0xcbf73e68d9596d17ULL},
        {40000, 1, 23563, 42470, 2.151100261476881, 0x5955f1ad30d20bdeULL},
        {40000, 2, 42341, 42470, 2.0359676613756088, 0x02c8f4d8a9f0b687ULL},
        {40000, 3, 42591, 42470, 2.0359676613754574, 0xa6e9f8c6b555d3c6ULL},
        {40000, 4, 11841, 42470, 1.3881910014482683, 0x758673ba0ef668a7ULL},
        {40000, 5, 11722, 42470, 0.76290926002860238, 0xad21d6fd8e72cd6aULL},
        {40000, 6, 30619, 42470, 2.7988769214041884, 0x659316195e387992ULL},
        {40000, 7, 30750, 42470, 3.4241586628237188, 0xafa7aa25f7870a8aULL},
    };
    // Matches no row, so the first one builds the operation. Rows of one size stand together so
    // that a single cut serves all eight codes.
    int32_t size = -1;
    std::unique_ptr<QorBooleanOperation> op;
    for (const Case& c : kCases) {
        if (c.triangles != size) {
            size = c.triangles;
            const auto soups = bench_support::MakeOperands(size);
            op = std::make_unique<QorBooleanOperation>();
            // The seed goes in before the operands, because the cut copies exist as soon as both
            // are set and their classification draws random rays.
            op->SetSeed(1);
            op->SetOperandA(bench_support::ToBooleanMesh(soups[0]));
            op->SetOperandB(bench_support::ToBooleanMesh(soups[1]));
            EXPECT_FALSE(op->IsCutBudgetExhausted()) << size;
        }
        op->GetCutA()->SelectByOperation(c.code);
        op->GetCutB()->SelectByOperation(c.code);
        Summary s;
        // A's inside part is turned over for code 3 and B's for code 2, where it becomes the wall
        // of the cavity.
        s.Add(op->GetCutA()->ToSurfaceData(c.code == 3, false, 0.0));
        s.Add(op->GetCutB()->ToSurfaceData(c.code == 2, false, 0.0));
        EXPECT_EQ(s.triangles, c.keptTriangles) << c.triangles << " code " << c.code;
        EXPECT_EQ(s.vertices, c.vertices) << c.triangles << " code " << c.code;
        EXPECT_NEAR(s.volume, c.volume, 1e-12) << c.triangles << " code " << c.code;
        EXPECT_EQ(s.hash, c.hash) << c.triangles << " code " << c.code;
    }
}
