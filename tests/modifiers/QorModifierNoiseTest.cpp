/*
 * Checks a modifier that shifts mesh vertices and control points by a repeatable pseudo-random
 * sequence. Each draw depends only on an integer index, is clamped between two thresholds and
 * advances that index. Normal mode spends one draw per point and moves it along its normal;
 * uniform mode spends three, one per coordinate. Because the order of draws decides every offset,
 * the tests can predict positions from the known start of the sequence or replay it on a second
 * modifier. Seam handling, recomputed normals, NURBS input, animation tracks and script lines are
 * covered too.
 */
#include "modifiers/QorModifierNoise.h"

#include "core/QorController.h"
#include "modifiers/SurfaceModifierTestSupport.h"
#include "scene/QorSurfaceNURBS.h"

#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {


// The sequence at indices 0 to 4 before the thresholds.
constexpr double kSequence[5] = {0.7479171184822917, -0.3626542454585433, -0.8566900389268994, -0.34480129648,
                                 0.7807082338258624};

// Takes ownership of the surface the modifier returns. The cast is unchecked and relies on
// polygonal input giving polygonal output.
std::unique_ptr<QorSurfacePolygonal> Noisy(QorModifierNoise& noise, const QorSurfacePolygonal& input) {
    return std::unique_ptr<QorSurfacePolygonal>(static_cast<QorSurfacePolygonal*>(noise.ModifySurfacePolygonal(input)));
}

// The displacement of one vertex, with w set to 0 because it is a direction and not a point.
QorVector Offset(const QorPolyVertex& after, const QorPolyVertex& before) {
    return QorVector(after.position.x - before.position.x, after.position.y - before.position.y,
                     after.position.z - before.position.z, 0.0);
}

TEST(QorModifierNoise, TheSequenceAndItsThresholds) {
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(QorModifierNoise::RawRandom(i), kSequence[i], 1e-11) << i;
    QorModifierNoise noise(nullptr, nullptr, 0);
    // The three negative values at indices 1 to 3 are raised to the minimum of 0; the other two
    // already lie between 0 and 1 and pass unchanged.
    const double clamped[5] = {kSequence[0], 0.0, 0.0, 0.0, kSequence[4]};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(noise.NextRandom(), clamped[i], 1e-11) << "the default thresholds 0 and 1, draw " << i;
    // Every draw advances the index by one, whether or not its value was clamped.
    EXPECT_EQ(noise.GetRandomIndex(), 5);
    // Indices far out wrap in 32 bits and stay within (-1, 1].
    for (int32_t index : {INT32_MAX, INT32_MIN, -1, 1 << 30}) {
        const double r = QorModifierNoise::RawRandom(index);
        EXPECT_GT(r, -1.0) << index;
        EXPECT_LE(r, 1.0) << index;
    }
    // The counter has to wrap and not stop at the top: one draw at INT32_MAX leaves it at
    // INT32_MIN.
    noise.SetRandomIndex(INT32_MAX);
    noise.NextRandom();
    EXPECT_EQ(noise.GetRandomIndex(), INT32_MIN) << "the index wraps as a 32-bit word";
}

TEST(QorModifierNoise, TracksInTableOrder) {
    QorModifierNoise noise(nullptr, nullptr, 0);
    // The tracks are found by position, so their order is part of what is tested. The maxima are
    // limits of the tracks; the setters and script words accept values beyond them.
    const struct {
        const char* name;
        double maximum, defaultValue;
        int32_t editId, gliderId;
    } tracks[] = {{"Strength", 10000, 0.1, 2341, 2346},
                  {"Center", 1, 0.5, 2342, 2347},
                  {"Minimum Threshold", 1, 0.0, 2343, 2348},
                  {"Maximum Threshold", 1, 1.0, 2344, 2349}};
    ASSERT_EQ(noise.GetAnimatable().GetCount(), 4) << "the type is not animatable";
    for (int i = 0; i < 4; ++i) {
        const QorController* track = noise.GetAnimatable().GetAt(i);
        EXPECT_EQ(track->GetName(), QorString(tracks[i].name));
        EXPECT_EQ(track->GetValueType(), QorController::kTypeDouble);
        EXPECT_EQ(track->GetMinimum(), 0.0);
        EXPECT_EQ(track->GetMaximum(), tracks[i].maximum);
        EXPECT_EQ(track->GetDefault(), tracks[i].defaultValue);
        EXPECT_EQ(track->GetEditControlId(), tracks[i].editId);
        EXPECT_EQ(track->GetSliderControlId(), tracks[i].gliderId);
    }
}

// In normal mode the signed distance is (draw - center) x strength, with the draw between the
// thresholds. The second case, strength 2, center 0.2 and thresholds 0.1 and 0.6, therefore stays
// between -0.2 and 0.8. In uniform mode each coordinate moves by (draw - 0.5) x strength, so
// strength 4 allows 2 either way whatever the center is.
TEST(QorModifierNoise, OffsetsStayWithinTheirRanges) {
    const auto cube = mesh_test::MakeCube();
    const struct {
        int32_t type;
        double strength, center, minimum, maximum;
    } cases[] = {{0, 0.1, 0.5, 0.0, 1.0}, {0, 2.0, 0.2, 0.1, 0.6}, {0, 3.0, 0.9, 0.0, 1.0},
                 {1, 0.1, 0.5, 0.0, 1.0}, {1, 4.0, 0.9, 0.0, 1.0}, {1, 1.0, 0.0, 0.3, 0.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.strength) + " " + std::to_string(c.center));
        QorModifierNoise noise(nullptr, nullptr, 0);
        noise.SetType(c.type);
        noise.SetStrength(c.strength);
        noise.SetCenter(c.center);
        noise.SetMinimumThreshold(c.minimum);
        noise.SetMaximumThreshold(c.maximum);
        const auto result = Noisy(noise, *cube);
        for (size_t i = 0; i < cube->GetVertices().size(); ++i) {
            const QorPolyVertex& before = cube->GetVertices()[i];
            const QorVector offset = Offset(result->GetVertices()[i], before);
            EXPECT_EQ(result->GetVertices()[i].position.w, 1.0);
            if (c.type == 0) {
                const QorVector& n = before.normal;
                // Projects the offset onto the normal to recover the signed distance. Multiplying
                // it back by the normal gives the offset again only if the normal has unit length
                // and the offset has no sideways part.
                const double along = offset.x * n.x + offset.y * n.y + offset.z * n.z;
                EXPECT_GE(along, (c.minimum - c.center) * c.strength - 1e-12) << i;
                EXPECT_LE(along, (c.maximum - c.center) * c.strength + 1e-12) << i;
                EXPECT_NEAR(offset.x, along * n.x, 1e-12) << "along the normal";
                EXPECT_NEAR(offset.z, along * n.z, 1e-12);
            } else {
                for (double o : {offset.x, offset.y, offset.z}) {
                    // The bound is that of the full range 0 to 1, so it holds for narrower
                    // thresholds as well.
                    EXPECT_GE(o, -0.5 * c.strength - 1e-12) << i;
                    EXPECT_LE(o, 0.5 * c.strength + 1e-12) << i;
                }
            }
        }
    }
}

TEST(QorModifierNoise, WorkedValues) {
    const auto cube = mesh_test::MakeCube();
    // Both thresholds 0.3 with center 0.5: every vertex moves by -0.2 x strength along its normal.
    QorModifierNoise flat(nullptr, nullptr, 0);
    flat.SetMinimumThreshold(0.3);
    flat.SetMaximumThreshold(0.3);
    flat.SetStrength(2.0);
    // Equal thresholds force every draw to 0.3 and take the randomness out, so the distance is
    // known for each vertex: (0.3 - 0.5) x 2 = -0.4.
    const auto moved = Noisy(flat, *cube);
    for (size_t i = 0; i < cube->GetVertices().size(); ++i) {
        const QorVector offset = Offset(moved->GetVertices()[i], cube->GetVertices()[i]);
        const QorVector& n = cube->GetVertices()[i].normal;
        EXPECT_NEAR(offset.x, -0.4 * n.x, 1e-12);
        EXPECT_NEAR(offset.y, -0.4 * n.y, 1e-12);
        EXPECT_NEAR(offset.z, -0.4 * n.z, 1e-12);
    }
    // Uniform mode draws three values per vertex and ignores the center.
    QorModifierNoise uniform(nullptr, nullptr, 0);
    uniform.SetType(QorModifierNoise::kTypeUniform);
    // A center far from 0.5 shows that it is not used: the first x offset would otherwise be 0.748
    // - 0.9 = -0.152 instead of 0.248.
    uniform.SetCenter(0.9);
    uniform.SetStrength(1.0);
    const auto shaken = Noisy(uniform, *cube);
    const QorVector first = Offset(shaken->GetVertices()[0], cube->GetVertices()[0]);
    // Vertex 0 takes indices 0, 1 and 2 for x, y and z. The first gives 0.748 - 0.5; the other two
    // are negative, clamp to 0 and give -0.5.
    EXPECT_NEAR(first.x, kSequence[0] - 0.5, 1e-11);
    EXPECT_NEAR(first.y, -0.5, 1e-12);
    EXPECT_NEAR(first.z, -0.5, 1e-12);
    // Vertex 1 goes on at index 3. Its z uses index 5, which lies beyond the known values and is
    // not checked.
    const QorVector second = Offset(shaken->GetVertices()[1], cube->GetVertices()[1]);
    EXPECT_NEAR(second.x, -0.5, 1e-12) << "index 3";
    EXPECT_NEAR(second.y, kSequence[4] - 0.5, 1e-11) << "index 4";
}

// Two equal surfaces in one object must come out equal, which fails if the index runs on from the
// first surface into the second. The same modifier is then used again, so an index left over from
// the first evaluation would show too.
TEST(QorModifierNoise, EverySurfaceStartsTheSequenceAgain) {
    const auto cube = mesh_test::MakeCube();
    QorObject input(nullptr, -1);
    input.AddSurface(cube->Clone());
    input.AddSurface(cube->Clone());
    QorModifierNoise noise(nullptr, nullptr, 0);
    noise.SetType(QorModifierNoise::kTypeUniform);
    std::unique_ptr<QorObject> once(noise.ModifyObject(input));
    std::unique_ptr<QorObject> twice(noise.ModifyObject(input));
    const auto bytes = [](const QorObject& object, int i) { return mesh_test::SaveBytes(*object.GetSurface(i)); };
    EXPECT_EQ(bytes(*once, 0), bytes(*once, 1));
    EXPECT_EQ(bytes(*once, 0), bytes(*twice, 0)) << "evaluating again gives the same result";
    // Guards the comparisons above, which would also hold if nothing had moved.
    EXPECT_NE(bytes(*once, 0), mesh_test::SaveBytes(*cube));
}

TEST(QorModifierNoise, CoincidentSeamVerticesEndAtTheirMean) {
    auto split = mesh_test::MakeSplitCube();
    // Welding links the vertices that share a position without merging them. The count of 3 at
    // vertex 0 includes the vertex itself, which is why the loop over its partners starts at 1.
    split->WeldVertices(1e-9, false);
    ASSERT_EQ(split->GetLinkedVertexCount(0), 3);
    QorModifierNoise noise(nullptr, nullptr, 0);
    noise.SetType(QorModifierNoise::kTypeUniform);
    const auto result = Noisy(noise, *split);
    for (int32_t v = 0; v < result->GetVertexCount(); ++v) {
        const QorVector& here = result->GetVertices()[static_cast<size_t>(v)].position;
        for (int n = 1; n < result->GetLinkedVertexCount(v); ++n) {
            const QorVector& other = result->GetVertices()[static_cast<size_t>(result->GetLinkedVertex(v, n))].position;
            // Exact equality is intended: a difference of even one rounding step between linked
            // vertices would open the seam.
            EXPECT_EQ(here.x, other.x);
            EXPECT_EQ(here.y, other.y);
            EXPECT_EQ(here.z, other.z);
        }
    }
    // Vertex 0 and its ring partners: the mean of their own three offsets.
    QorModifierNoise replay(nullptr, nullptr, 0);
    replay.SetType(QorModifierNoise::kTypeUniform);
    double sumX = 0.0;
    // Every vertex is displaced, not just the linked ones, because each takes three draws and
    // skipping one would shift the sequence for all that follow. The normal can be left at its
    // default since uniform mode does not use it.
    for (int32_t v = 0; v < split->GetVertexCount(); ++v) {
        const QorVector p = replay.DisplacePoint(split->GetVertices()[static_cast<size_t>(v)].position, QorVector());
        // Vertex 0 is named separately so that it counts whatever AreVerticesLinked answers for a
        // vertex and itself.
        if (split->AreVerticesLinked(0, v) || v == 0)
            sumX += p.x;
    }
    // The three vertices start at the same place, so the mean of their displaced positions is that
    // place plus the mean of their offsets.
    EXPECT_NEAR(result->GetVertices()[0].position.x, sumX / 3.0, 1e-12);
}

TEST(QorModifierNoise, NoMoveAtStrengthZeroOrAnUnknownTypeAndNormalsAreRecomputed) {
    auto cube = mesh_test::MakeCube();
    // Plants a wrong normal, so that the check below can tell a recomputed one from one copied
    // from the input.
    cube->GetVertices()[0].normal = QorVector(0, 0, 1, 0);
    // The third case has a large strength, so only the unknown type can be what keeps the vertices
    // still.
    for (const auto& [type, strength] : {std::pair{0, 0.0}, std::pair{1, 0.0}, std::pair{2, 5.0}}) {
        QorModifierNoise noise(nullptr, nullptr, 0);
        noise.SetType(type);
        noise.SetStrength(strength);
        const auto result = Noisy(noise, *cube);
        for (size_t i = 0; i < cube->GetVertices().size(); ++i)
            EXPECT_EQ(result->GetVertices()[i].position.x, cube->GetVertices()[i].position.x) << type;
        // Three perpendicular faces with equal weight give components of about 0.577 in size, well
        // below the planted 1.
        EXPECT_LT(result->GetVertices()[0].normal.z, 0.9) << "the corner's normal is the mean of its faces again";
    }
    QorModifierNoise other(nullptr, nullptr, 0);
    other.SetType(2);
    // Calls the point function directly, so the index afterwards reflects this one point and
    // nothing a surface pass might do.
    other.DisplacePoint(QorVector(0, 0, 0, 1), QorVector(0, 0, 1, 0));
    EXPECT_EQ(other.GetRandomIndex(), 0) << "an unknown type draws nothing";
}

// The 4 x 4 grid has 16 control points, so normal mode ends at index 16 and uniform mode at 16 x 3
// = 48. The draws are spent in normal mode even though no point moves.
TEST(QorModifierNoise, NURBSControlPointsStayInNormalModeAndMoveInUniformMode) {
    QorSurfaceNURBS grid(nullptr);
    nurbs_test::AddGridPatch(grid, 4, 4, nurbs_test::FlatGrid);
    for (int32_t type : {QorModifierNoise::kTypeNormal, QorModifierNoise::kTypeUniform}) {
        QorModifierNoise noise(nullptr, nullptr, 0);
        noise.SetType(type);
        noise.SetStrength(1.0);
        std::unique_ptr<QorSurface> result(noise.ModifySurfaceNURBS(grid));
        const auto& points = static_cast<QorSurfaceNURBS&>(*result).GetControlPoints();
        ASSERT_EQ(points.size(), 16u);
        int moved = 0;
        // The grid is flat at z = 0, so z is compared with zero directly and x with the input's
        // own value. A point counts once even if both changed.
        for (size_t i = 0; i < points.size(); ++i)
            moved += points[i].x != grid.GetControlPoints()[i].x || points[i].z != 0.0 ? 1 : 0;
        if (type == QorModifierNoise::kTypeNormal) {
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(noise.GetRandomIndex(), 16) << "one draw per point all the same";
        } else {
            EXPECT_GT(moved, 0);
            EXPECT_EQ(noise.GetRandomIndex(), 48);
        }
    }
}

TEST(QorModifierNoise, ScriptWords) {
    QorModifierNoise noise(nullptr, nullptr, 0);
    // All lines go to the same modifier, so their values add up and are read back together. The
    // strength of 20000 and the center of -1 lie outside the ranges of their tracks.
    for (const char* line : {"type Uniform", "strength 20000", "center -1", "min 0.75", "max 0.25"})
        EXPECT_EQ(surface_modifier_test::Script(noise, line).result, 1) << line;
    EXPECT_EQ(noise.GetType(), QorModifierNoise::kTypeUniform);
    EXPECT_EQ(noise.GetStrength(), 20000.0) << "not clamped";
    EXPECT_EQ(noise.GetCenter(), -1.0);
    EXPECT_DOUBLE_EQ(noise.GetMinimumThreshold(), 0.75) << "no order check between the thresholds";
    EXPECT_DOUBLE_EQ(noise.GetMaximumThreshold(), 0.25);
    EXPECT_EQ(surface_modifier_test::Script(noise, "type normal", true).result, 1);
    EXPECT_EQ(noise.GetType(), QorModifierNoise::kTypeUniform) << "test mode stores nothing";
    // A word the modifier does not know gives 0 and not the -1 of a failed argument.
    EXPECT_EQ(surface_modifier_test::Script(noise, "weight 1").result, 0);
    // A missing argument and an unreadable one give the same message, so both kinds are listed.
    const struct {
        const char* line;
        const char* message;
    } failures[] = {{"type wavy", "[normal, uniform] type expected."},
                    {"type", "[normal, uniform] type expected."},
                    {"strength x", "Float value expected."},
                    {"max", "Float value expected."}};
    for (const auto& f : failures) {
        const auto answer = surface_modifier_test::Script(noise, f.line);
        EXPECT_EQ(answer.result, -1) << f.line;
        EXPECT_EQ(answer.text, f.message) << f.line;
    }
    // The failed type lines must leave the earlier uniform setting as it was.
    EXPECT_EQ(noise.GetType(), QorModifierNoise::kTypeUniform);
}

} // namespace
