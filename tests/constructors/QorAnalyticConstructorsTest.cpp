// The analytic constructors: uniform sphere, algebraic torus, quadric and height field. Their
// surfaces, preview wireframes, chunks (with seeded fuzz of each loader) and script words.

#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "constructors/QorModifierCtrTorusAlgebraic.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "scene/QorSurfaceHeightField.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceQuadric.h"
#include "scene/QorSurfaceSphere.h"
#include "scene/QorSurfaceTorus.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;

using Analytic = ConstructorFixture;

// Null stands for a missing object, a surface count other than one, or a surface of another type,
// so a single ASSERT_NE at the caller covers all three.
template <typename S> S* Surface(QorObject* object) {
    return object != nullptr && object->GetSurfaceCount() == 1 ? dynamic_cast<S*>(object->GetSurface(0)) : nullptr;
}

// The coordinates are computed and get a tolerance of 1e-12, while w must be exactly 1. The label
// matters because a failure is reported at these lines and not at the caller's.
void ExpectAnalyticPoint(const QorVector& p, double x, double y, double z, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-12) << what;
    EXPECT_NEAR(p.y, y, 1e-12) << what;
    EXPECT_NEAR(p.z, z, 1e-12) << what;
    EXPECT_EQ(p.w, 1.0) << what;
}

// Writing the radius field directly rebuilds nothing, so the stack is evaluated by hand before the
// output is read. The wireframe is then checked by index: circle c occupies points 32c to 32c +
// 31.
TEST_F(Analytic, UniformSphereSurfaceAndFiveCircles) {
    auto* ctor = Build<QorModifierCtrSphereUniform>();
    ctor->radius = 2.0;
    node->GetStack().Evaluate();
    EXPECT_EQ(CountModifyEvents("QorModifierCtrSphereUniform"), 2);
    auto* sphere = Surface<QorSurfaceSphere>(Output());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetRadius(), 2.0);
    const QorSurfaceInfo* record = sphere->GetSurfaceInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetName(), QorString("Sphere"));
    EXPECT_EQ(record->GetKind(), QorSurface::kSphere);
    // Five closed circles of 32 points give 160 points, and a closed circle has as many segments
    // as points. Eight points make a quarter turn, which is why index 8 of a circle lands on an
    // axis.
    ASSERT_EQ(sphere->GetProxyPointCount(), 160);
    ASSERT_EQ(sphere->GetProxySegmentCount(), 160);
    const auto& p = sphere->GetProxyPoints();
    ExpectAnalyticPoint(p[0], 2, 0, 0, "circle 0 starts on +x");
    ExpectAnalyticPoint(p[8], 0, 2, 0, "circle 0 through the pole");
    ExpectAnalyticPoint(p[32 + 8], 0, 0, 2, "circle 1 in the x-z plane");
    ExpectAnalyticPoint(p[64 + 8], 0, 0, 2, "circle 2 in the y-z plane");
    // The expected value uses the four-digit factor 0.7071 on purpose. With radius 2 it gives
    // 1.4142, about 1.4e-5 short of the square root of 2, so an exact diagonal would fail the
    // 1e-12 tolerance.
    ExpectAnalyticPoint(p[96], 0.7071 * 2, 0, 0.7071 * 2, "the diagonal circle reaches 0.7071 r");
    ExpectAnalyticPoint(p[128], -0.7071 * 2, 0, 0.7071 * 2, "the other diagonal");
    // The last segment of a circle returns to that circle's own first point: segment 31 ends at 0,
    // and segment 159 runs from 159 back to 4 x 32 = 128.
    EXPECT_EQ(sphere->GetProxySegments()[31].vertices[1], 0);
    EXPECT_EQ(sphere->GetProxySegments()[159].vertices[0], 159);
    EXPECT_EQ(sphere->GetProxySegments()[159].vertices[1], 128);
    // A result of 0 means the constructor does not know the word, as opposed to 1 for a line
    // accepted and -1 for a line with a bad value.
    EXPECT_EQ(Script(*ctor, "radius 3"), 0);
}

TEST_F(Analytic, AlgebraicTorusSurfaceAndTubeRings) {
    Build<QorModifierCtrTorusAlgebraic>();
    auto* torus = Surface<QorSurfaceTorus>(Output());
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->GetMajorRadius(), 1.0);
    EXPECT_EQ(torus->GetMinorRadius(), 0.25);
    EXPECT_EQ(torus->GetSurfaceInfo()->GetName(), QorString("Torus"));
    // The points are 24 rings of 12 round the tube, 288 in all. Each point starts two segments,
    // hence 576.
    ASSERT_EQ(torus->GetProxyPointCount(), 288);
    ASSERT_EQ(torus->GetProxySegmentCount(), 576);
    const auto& p = torus->GetProxyPoints();
    ExpectAnalyticPoint(p[0], 1.25, 0, 0, "point 0");
    // Three of twelve steps are a quarter turn of the tube, so the point stands above the tube's
    // centre line: x is the major radius 1.0 and y the minor radius 0.25.
    ExpectAnalyticPoint(p[3], 1.0, 0.25, 0, "point 3, a quarter round the tube");
    // Ring 6 lies a quarter turn round the y axis, the way MatrixRotationY turns.
    const QorVector turned = QorMatrix::Transform(MatrixRotationY(90), QorVector(1.25, 0, 0, 1));
    ExpectAnalyticPoint(p[72], turned.x, turned.y, turned.z, "point 72");
    const auto& e = torus->GetProxySegments();
    // Point i owns segments 2i and 2i + 1: the first goes to the next point of its ring, the
    // second to the same place on the next ring. For the last point, 287 + 12 = 299 wraps by 288
    // to point 11.
    EXPECT_EQ(e[0].vertices[1], 1);
    EXPECT_EQ(e[1].vertices[1], 12);
    EXPECT_EQ(e[575].vertices[0], 287);
    EXPECT_EQ(e[575].vertices[1], 11);
    EXPECT_EQ(Script(*dynamic_cast<QorModifier*>(node->GetStack().GetEntry(0)->modifier), "majorradius 3"), 0);
}

TEST_F(Analytic, QuadricDefaultsAreTheCappedUnitSphereWithSixteenRings) {
    auto* ctor = Build<QorModifierCtrQuadric>();
    auto* quadric = Surface<QorSurfaceQuadric>(Output());
    ASSERT_NE(quadric, nullptr);
    EXPECT_TRUE(quadric->GetTopCap());
    EXPECT_TRUE(quadric->GetBottomCap());
    EXPECT_EQ(quadric->GetTopHeight(), 1.0);
    EXPECT_EQ(quadric->GetBottomHeight(), -1.0);
    // With 1 for x² and -1 in the constant corner, the matrix describes a surface of radius 1 as
    // an equation equal to zero.
    EXPECT_EQ(quadric->GetObjectMatrix().m[0][0], 1.0);
    EXPECT_EQ(quadric->GetObjectMatrix().m[3][3], -1.0);
    // There are 16 rings of 16 points, from the top down. Point 15 of a ring repeats point 0, so a
    // ring has 15 segments and 15 lines lead to the ring below: 16 x 15 + 15 x 15 = 465.
    ASSERT_EQ(quadric->GetProxyPointCount(), 256);
    EXPECT_EQ(quadric->GetProxySegmentCount(), 465);
    const auto& p = quadric->GetProxyPoints();
    EXPECT_NEAR(p[0].y, 1.0, 1e-12);
    EXPECT_NEAR(p[255].y, -1.0, 1e-12);
    // Ring 8 lies on x² + z² = 1 - y².
    const QorVector& q = p[16 * 8 + 5];
    // The check uses the ring's own y, so it holds the point to the sphere without fixing how the
    // rings are spaced in height.
    EXPECT_NEAR(q.x * q.x + q.z * q.z, 1.0 - q.y * q.y, 1e-12);
    // Point 15 of a ring closes it on point 0.
    EXPECT_NEAR(p[16 * 8 + 15].x, p[16 * 8].x, 1e-12);
    EXPECT_EQ(Script(*ctor, "height 3"), 0);

    // The cylinder ignores B; the cone's tip ring is drawn with the smallest radius.
    const struct {
        int32_t type;
        double b, top, bottom;
    } types[] = {{QorModifierCtrQuadric::kCylinder, 5.0, 1.0, -1.0},
                 {QorModifierCtrQuadric::kCone, 1.0, 0.0, -2.0},
                 {QorModifierCtrQuadric::kParaboloid, 1.0, 0.0, -1.0},
                 {QorModifierCtrQuadric::kDoubleHyperboloid, 1.0, 0.0, -3.0}};
    // One constructor serves all the rows, so each row must set type, b and d again; whatever it
    // leaves alone carries over from the row before.
    for (const auto& t : types) {
        ctor->type = t.type;
        ctor->b = t.b;
        // The cone needs d = 0 for its cross-section to shrink to a point at the top, height 0.
        ctor->d = t.type == QorModifierCtrQuadric::kCone ? 0.0 : 1.0;
        node->GetStack().Evaluate();
        auto* s = Surface<QorSurfaceQuadric>(Output());
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->GetTopHeight(), t.top, 1e-12) << QorModifierCtrQuadric::GetTypeName(t.type);
        EXPECT_NEAR(s->GetBottomHeight(), t.bottom, 1e-12) << QorModifierCtrQuadric::GetTypeName(t.type);
        if (t.type == QorModifierCtrQuadric::kCylinder) {
            EXPECT_NEAR(s->GetProxyPoints()[0].x * s->GetProxyPoints()[0].x +
                            s->GetProxyPoints()[0].z * s->GetProxyPoints()[0].z,
                        1.0, 1e-12);
        }
        if (t.type == QorModifierCtrQuadric::kCone) {
            const QorVector& tip = s->GetProxyPoints()[0];
            // The squared radius must be above zero but below 1e-6, which is a radius under 0.001:
            // a ring collapsed onto the axis would fail the first check.
            EXPECT_GT(tip.x * tip.x + tip.z * tip.z, 0.0);
            EXPECT_LT(tip.x * tip.x + tip.z * tip.z, 1e-6);
        }
    }
}

TEST_F(Analytic, QuadricRecordIsMadeAtEveryConstructionAndNotSaved) {
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    const int32_t before = records.GetCount();
    // This modifier is a local given the node's stack, through which it reaches the node's record
    // list. The count rises by one on construction alone, before anything is evaluated.
    QorModifierCtrQuadric loading(&node->GetStack(), nullptr, 1);
    EXPECT_EQ(records.GetCount(), before + 1);
    EXPECT_GE(loading.recordId, 0);
    loading.type = 3;
    loading.a = 2.5;
    loading.topCap = 0;
    const std::vector<uint8_t> bytes = SaveBytes(loading);
    // The modifier chunk's length stands at offset 12.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(8 + chunk_test::U32At(bytes, 12) + 62));
    QorModifierCtrQuadric reloaded(&node->GetStack(), nullptr, 1);
    ASSERT_EQ(reloaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(reloaded.type, 3);
    EXPECT_EQ(reloaded.a, 2.5);
    EXPECT_EQ(reloaded.topCap, 0);
    // Load restores the saved fields but leaves the record that the new modifier made for itself.
    // CopyFrom below differs: it takes over the source's record id.
    EXPECT_NE(reloaded.recordId, loading.recordId);
    QorModifierCtrQuadric copy(&node->GetStack(), nullptr, 1);
    copy.CopyFrom(loading);
    EXPECT_EQ(copy.recordId, loading.recordId);
}

TEST_F(Analytic, HeightFieldPreviewFlatAndRaisedByAWhiteTexture) {
    auto* ctor = Build<QorModifierCtrHeightField>();
    auto* field = Surface<QorSurfaceHeightField>(Output());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetSurfaceInfo()->GetName(), QorString("Height Field"));
    // The resolution is two to the power of the levels: 2^6 = 64.
    EXPECT_EQ(field->GetLevels(), 6);
    EXPECT_EQ(field->GetResolution(), 64);
    // The preview is a 16 x 16 grid of 256 points followed by four base corners. The grid has 2 x
    // 16 x 15 = 480 segments, and the last eight are four uprights and four base edges.
    ASSERT_EQ(field->GetProxyPointCount(), 260);
    ASSERT_EQ(field->GetProxySegmentCount(), 488);
    const auto& p = field->GetProxyPoints();
    ExpectAnalyticPoint(p[0], -0.5, 0, 0.5, "grid corner (u 0, v 0)");
    ExpectAnalyticPoint(p[255], 0.5, 0, -0.5, "grid corner (u 1, v 1)");
    // While the field is flat, a base corner coincides with the grid corner above it: 256 with
    // point 255, and 259 with point 0.
    ExpectAnalyticPoint(p[256], 0.5, 0, -0.5, "base 256");
    ExpectAnalyticPoint(p[259], -0.5, 0, 0.5, "base 259");
    const auto& e = field->GetProxySegments();
    // The uprights start at segment 480, pairing grid corner 0 with base corner 259. Corners 256
    // and 259 are diagonally opposite, so the base outline is not simply 256 to 259 in order, and
    // its last edge joins 258 to 256.
    EXPECT_EQ(e[480].vertices[0], 0);
    EXPECT_EQ(e[480].vertices[1], 259);
    EXPECT_EQ(e[487].vertices[0], 258);
    EXPECT_EQ(e[487].vertices[1], 256);

    auto* texture = new QorTexture();
    texture->SetName("White");
    auto* checker = new QorTextureChecker(texture);
    // With every field colour white the sample is the same wherever the texture is read, so the
    // expected height does not depend on the mapping.
    for (QorColor& c : checker->fieldColour)
        c = QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    texture->SetDefinition(checker);
    resources.Add(texture);
    // The keyword looks the texture up by name, so it must already be named and among the
    // resources.
    ASSERT_EQ(Script(*ctor, "texture White"), 1);
    ASSERT_EQ(Script(*ctor, "height 2.5"), 1);
    node->GetStack().Evaluate();
    // The surface is fetched again, since the evaluation may have replaced the one read earlier.
    field = Surface<QorSurfaceHeightField>(Output());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetTextureId(), texture->GetId());
    // Only the 256 grid points rise; the four base points after them stay down. White times height
    // 2.5 gives 2.5, with a looser tolerance because colours are floats.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(field->GetProxyPoints()[static_cast<size_t>(i)].y, 2.5, 1e-6);
    // The uprights reach from the grid's corners down to the base.
    EXPECT_NEAR(QorVector::Subtract(field->GetProxyPoints()[0], field->GetProxyPoints()[259]).Length(), 2.5, 1e-6);
}

TEST_F(Analytic, HeightFieldKeywordsAndTheirMessages) {
    auto* ctor = Build<QorModifierCtrHeightField>();
    auto* texture = new QorTexture();
    texture->SetName("Map");
    resources.Add(texture);
    auto* notTexture = new QorObject(&world, -1);
    notTexture->SetName("Thing");
    resources.Add(notTexture);
    struct Case {
        const char* line;
        int result;
        const char* message;
    };
    // The lines run in order on one constructor, so each rejected line also tests that the value
    // set before it survives: "resolution 100" follows "resolution 256", and 256 is still expected
    // at the end.
    const Case cases[] = {
        {"texture Map", 1, ""},
        {"texture", -1, QorModifierCtrHeightField::kTextureExpected},
        {"texture Nothing", -1, QorModifierCtrHeightField::kTextureNotFound},
        {"texture Thing", -1, QorModifierCtrHeightField::kNotATexture},
        {"resolution 256", 1, ""},
        {"resolution 100", -1, QorModifierCtrHeightField::kResolutionExpected},
        {"resolution 4", -1, QorModifierCtrHeightField::kResolutionExpected},
        {"resolution big", -1, QorModifierCtrHeightField::kResolutionExpected},
        {"depth 2", 1, ""},
        {"depth x", -1, "Float value expected."},
        {"height 3", 1, ""},
        {"width 4", 1, ""},
        {"waterlevel 0.5", 1, ""},
        {"smooth false", 1, ""},
        {"smooth 7.5", -1, "Bool value expected."},
        {"radius 2", 0, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Script(*ctor, c.line, false, &error), c.result) << c.line;
        if (c.result < 0) {
            EXPECT_EQ(error, c.message) << c.line;
        }
    }
    EXPECT_EQ(ctor->textureId, texture->GetId());
    EXPECT_EQ(ctor->resolution, 256);
    // The script gives only the resolution; the exponent must follow it, as 256 = 2^8.
    EXPECT_EQ(ctor->exponent, 8);
    EXPECT_EQ(ctor->depth, 2.0);
    EXPECT_EQ(ctor->height, 3.0);
    EXPECT_EQ(ctor->width, 4.0);
    EXPECT_EQ(ctor->waterLevel, 0.5);
    EXPECT_EQ(ctor->smooth, 0);
    // Test mode parses and changes nothing.
    EXPECT_EQ(Script(*ctor, "resolution 8", true), 1);
    EXPECT_EQ(ctor->resolution, 256);
}

TEST_F(Analytic, ChunksRoundTripAndFuzzedChunksFailCleanly) {
    QorModifierCtrSphereUniform sphere(nullptr, nullptr, 1);
    sphere.radius = 2.5;
    sphere.recordId = 4;
    QorModifierCtrTorusAlgebraic torus(nullptr, nullptr, 1);
    torus.minorRadius = 0.5;
    torus.recordId = 5;
    QorModifierCtrHeightField field(nullptr, nullptr, 1);
    field.textureId = 9;
    field.exponent = 9;
    field.resolution = 512;
    field.recordId = 6;
    QorModifierCtrQuadric quadric(nullptr, nullptr, 1);
    // Each one's fields follow its modifier chunk, whose length stands at offset 12.
    auto fieldsAt = [](const std::vector<uint8_t>& bytes) {
        // The modifier chunk starts at offset 8, after the outer tag and length, and its own
        // length includes its header. Adding 8 to that length therefore gives the first byte after
        // it.
        return 8 + static_cast<int32_t>(chunk_test::U32At(bytes, 12));
    };
    // The last column is the size of each constructor's own fields. The sphere's 12 bytes are an
    // 8-byte radius and a 4-byte record id; the height field's 49 end with its record id at offset
    // 45.
    const struct {
        QorModifier* modifier;
        uint16_t tag;
        int32_t extra;
    } rows[] = {{&sphere, 0x6180, 12}, {&torus, 0x6182, 20}, {&field, 0x6131, 49}, {&quadric, 0x6181, 62}};
    for (const auto& r : rows) {
        const std::vector<uint8_t> bytes = SaveBytes(*r.modifier);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(fieldsAt(bytes) + r.extra)) << r.tag;
        EXPECT_EQ(chunk_test::U32At(bytes, 0), r.tag);
    }
    const std::vector<uint8_t> sphereBytes = SaveBytes(sphere);
    int32_t base = fieldsAt(sphereBytes);
    EXPECT_EQ(chunk_test::F64At(sphereBytes, static_cast<size_t>(base)), 2.5);
    EXPECT_EQ(chunk_test::I32At(sphereBytes, static_cast<size_t>(base + 8)), 4);
    std::vector<uint8_t> fieldBytes = SaveBytes(field);
    base = fieldsAt(fieldBytes);
    EXPECT_EQ(chunk_test::I32At(fieldBytes, static_cast<size_t>(base)), 9);
    EXPECT_EQ(fieldBytes[static_cast<size_t>(base + 12)], 1);
    EXPECT_EQ(chunk_test::I32At(fieldBytes, static_cast<size_t>(base + 45)), 6);
    QorModifierCtrHeightField fieldLoaded(nullptr, nullptr, 1);
    ASSERT_EQ(fieldLoaded.Load(View(fieldBytes), 0), static_cast<int>(fieldBytes.size()));
    // Saving again and comparing bytes covers every stored field at once, including those without
    // a check of their own.
    EXPECT_EQ(SaveBytes(fieldLoaded), fieldBytes);
    // A stored exponent beyond the limit is brought back to it, the resolution with it.
    chunk_test::PutU32(fieldBytes, static_cast<size_t>(base + 4), 31);
    ASSERT_EQ(fieldLoaded.Load(View(fieldBytes), 0), static_cast<int>(fieldBytes.size()));
    // The stored resolution is still 512 here, so 4096 = 2^12 shows that it is derived again from
    // the limited exponent.
    EXPECT_EQ(fieldLoaded.exponent, 12);
    EXPECT_EQ(fieldLoaded.resolution, 4096);

    // The fixed seed makes a failing round repeatable. Each round damages a freshly saved chunk,
    // so damage does not build up, and 800 rounds give each of the four kinds 200.
    std::mt19937 random(6150u);
    for (int round = 0; round < 800; ++round) {
        std::vector<uint8_t> bytes = SaveBytes(*rows[round % 4].modifier);
        chunk_test::Damage(bytes, random);
        QorModifierCtrSphereUniform s(nullptr, nullptr, 1);
        QorModifierCtrTorusAlgebraic t(nullptr, nullptr, 1);
        QorModifierCtrHeightField h(nullptr, nullptr, 1);
        QorModifierCtrQuadric q(nullptr, nullptr, 1);
        // Every damaged chunk goes to all four loaders, so each also meets chunks of the other
        // kinds. None may claim to have read past the end.
        for (QorModifier* m : {static_cast<QorModifier*>(&s), static_cast<QorModifier*>(&t),
                               static_cast<QorModifier*>(&h), static_cast<QorModifier*>(&q)})
            EXPECT_LE(m->Load(View(bytes), 0), static_cast<int>(bytes.size()));
        // The exponent must stay in 1 to 12 whether the load succeeded or was rejected.
        EXPECT_GE(h.exponent, 1);
        EXPECT_LE(h.exponent, 12);
    }
}

} // namespace
