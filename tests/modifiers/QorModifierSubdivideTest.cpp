/*
 * Drives the subdivision modifier and its step counter with small meshes whose refined counts and
 * positions can be worked out by hand. Most tests build a modifier with null owners, set its
 * fields directly or through script lines, run it once and inspect the mesh it returns. The event
 * log, the message bus, the cancel hook and the draw sink are reached through static setters, so a
 * test that installs one takes it out again before the local object behind it goes away. The cage
 * tests put the modifier on a real stack instead, because drawing and logging by surface name need
 * an evaluated input.
 */
#include "modifiers/QorModifierSubdivide.h"

#include "core/QorCancel.h"
#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"
#include "modifiers/QorDrawCommands.h"
#include "modifiers/QorSubdivisionSteps.h"
#include "modifiers/SurfaceModifierTestSupport.h"
#include "scene/QorBoundingVolume.h"

#include "core/BusRecorder.h"
#include "scene/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = QorDrawCommandList::Kind;

// The modifier returns a new surface through a raw base pointer, and wrapping it here makes the
// caller its owner. The downcast is unchecked and relies on a polygonal input giving a polygonal
// result.
std::unique_ptr<QorSurfacePolygonal> Subdivided(QorModifierSubdivide& modifier, const QorSurfacePolygonal& input) {
    return std::unique_ptr<QorSurfacePolygonal>(
        static_cast<QorSurfacePolygonal*>(modifier.ModifySurfacePolygonal(input)));
}

// Counts the faces that report themselves as quads, which lets a test tell a quad mesh from a
// triangle mesh with the same number of faces.
int QuadFaces(const QorSurfacePolygonal& mesh) {
    int quads = 0;
    for (const QorPolyFace& face : mesh.GetFaces())
        quads += face.IsQuad() ? 1 : 0;
    return quads;
}

// Pins the order as well as the content of the track table, since tracks are looked up by index. A
// track inserted in the middle shifts the later ones and fails on their names.
TEST(QorModifierSubdivide, TracksInTableOrder) {
    struct Track {
        const char* name;
        int32_t type;
        double defaultValue;
        // A spinner id of 0 is expected for the three bool tracks; the weight is the one track
        // here with a spinner.
        int32_t editId, spinnerId;
    };
    const Track tracks[] = {
        {"Weight", QorController::kTypeDouble, 0.5, 1487, 1496},
        {"Use Faces Edges", QorController::kTypeBool, 0, 2151, 0},
        {"Freeze Contour", QorController::kTypeBool, 0, 1714, 0},
        {"Recompute Normals", QorController::kTypeBool, 1, 1721, 0},
    };
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    const QorAnimatable& table = subdivide.GetAnimatable();
    // ASSERT ends the test on a wrong count, so the loop does not ask GetAt for tracks that are
    // not there.
    ASSERT_EQ(table.GetCount(), 4) << "iterations and display input are not animatable";
    for (int i = 0; i < 4; ++i) {
        const QorController* track = table.GetAt(i);
        EXPECT_EQ(track->GetName(), QorString(tracks[i].name)) << i;
        EXPECT_EQ(track->GetValueType(), tracks[i].type) << tracks[i].name;
        EXPECT_EQ(track->GetMinimum(), 0.0) << tracks[i].name;
        EXPECT_EQ(track->GetMaximum(), 1.0) << tracks[i].name;
        EXPECT_EQ(track->GetDefault(), tracks[i].defaultValue) << tracks[i].name;
        EXPECT_EQ(track->GetEditControlId(), tracks[i].editId) << tracks[i].name;
        EXPECT_EQ(track->GetSliderControlId(), tracks[i].spinnerId) << tracks[i].name;
    }
    EXPECT_EQ(subdivide.GetIterations(), 1);
    EXPECT_TRUE(subdivide.IsRecomputingNormals());
    EXPECT_FALSE(subdivide.IsDisplayingInput());
}

// Each step splits a face into four, so the cube's 6 quads become 24 and then 96, with two
// triangles per quad. The tetrahedron goes from 4 to 16 to 64 faces and has no quads at any level.
// Counts of 0 and -3 both run no step and leave the cube at 6 faces and 12 triangles, yet the
// modifier still reports the number it was given.
TEST(QorModifierSubdivide, CountsPerLevel) {
    struct Case {
        const char* name;
        std::unique_ptr<QorSurfacePolygonal> (*make)();
        int32_t iterations;
        int faces, quads, triangles;
    };
    const Case cases[] = {
        {"cube, 1", mesh_test::MakeCube, 1, 24, 24, 48},
        {"cube, 2", mesh_test::MakeCube, 2, 96, 96, 192},
        {"plane, 1", mesh_test::MakeQuad, 1, 4, 4, 8},
        {"plane, 2", mesh_test::MakeQuad, 2, 16, 16, 32},
        {"tetrahedron, 2", mesh_test::MakeTetrahedron, 2, 64, 0, 64},
        {"cube, 0", mesh_test::MakeCube, 0, 6, 6, 12},
        {"cube, -3", mesh_test::MakeCube, -3, 6, 6, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = c.make();
        QorModifierSubdivide subdivide(nullptr, nullptr, 0);
        subdivide.SetIterations(c.iterations);
        const auto result = Subdivided(subdivide, *input);
        EXPECT_EQ(result->GetFaceCount(), c.faces);
        EXPECT_EQ(QuadFaces(*result), c.quads);
        EXPECT_EQ(result->GetTriangleCount(), c.triangles);
        // Face and triangle totals could match while the two lists disagree, so the link between
        // them is checked separately.
        EXPECT_TRUE(mesh_test::FacesCoverTriangles(*result));
        EXPECT_EQ(subdivide.GetIterations(), c.iterations) << "the stored count is kept";
    }
}

// Even with zero steps the output is more than a plain copy. The input gets a false normal and an
// oversized box, and both must come back recomputed from the vertices.
TEST(QorModifierSubdivide, NoStepStillRebuildsTriangleNormalsAndTheVolume) {
    auto cube = mesh_test::MakeCube();
    cube->GetTriangles()[0].normal = QorVector(9, 9, 9, 0);
    // The box of -5 to 5 is far larger than the unit cube, so a volume copied from the input would
    // show up as a minimum of -5 instead of 0.
    cube->GetBoundingVolume()->SetBox(1, QorVector(-5, -5, -5, 1), QorVector(5, 5, 5, 1));
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    subdivide.SetIterations(0);
    const auto result = Subdivided(subdivide, *cube);
    EXPECT_EQ(result->GetTriangleCount(), 12);
    for (size_t i = 0; i < cube->GetVertices().size(); ++i)
        EXPECT_EQ(result->GetVertices()[i].position.x, cube->GetVertices()[i].position.x);
    const QorVector n = result->GetTriangles()[0].normal;
    // The planted normal (9, 9, 9) has a length of about 15.6, so a length of 1 proves that it was
    // replaced.
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-12);
    EXPECT_EQ(result->GetBoundingVolume()->GetType(), 1) << "the input's volume type";
    EXPECT_EQ(result->GetBoundingVolume()->GetMinimum().x, 0.0);
    EXPECT_EQ(result->GetBoundingVolume()->GetMaximum().z, 1.0);
}

// Checks two settings that limit how far points move. A frozen border keeps the corners of the
// plane in place, and a weight of 0 adds points without rounding the cube.
TEST(QorModifierSubdivide, FrozenContourKeepsTheBorderAndWeightZeroKeepsTheShape) {
    const auto quad = mesh_test::MakeQuad();
    QorModifierSubdivide frozen(nullptr, nullptr, 0);
    frozen.SetFreezeContour(true);
    frozen.SetIterations(2);
    const auto result = Subdivided(frozen, *quad);
    int cornersKept = 0;
    for (const QorPolyVertex& v : result->GetVertices()) {
        EXPECT_EQ(v.position.z, 0.0) << "the plane stays flat";
        // Exact comparison is meant here: border points have to keep a coordinate of precisely 0
        // or 1, not one close to it.
        const bool onBorder = v.position.x == 0.0 || v.position.x == 1.0 || v.position.y == 0.0 || v.position.y == 1.0;
        const bool corner =
            (v.position.x == 0.0 || v.position.x == 1.0) && (v.position.y == 0.0 || v.position.y == 1.0);
        cornersKept += corner ? 1 : 0;
        // A point passes if it has a border coordinate or lies strictly inside the unit square, so
        // one pulled outside on both axes fails.
        EXPECT_TRUE(onBorder || (v.position.x > 0.0 && v.position.x < 1.0 && v.position.y > 0.0 && v.position.y < 1.0));
    }
    EXPECT_EQ(cornersKept, 4) << "frozen corners stay where they were";

    // Weight 0 refines the cube without moving any point off its faces.
    const auto cube = mesh_test::MakeCube();
    QorModifierSubdivide flat(nullptr, nullptr, 0);
    flat.SetWeight(0.0);
    flat.SetIterations(2);
    const auto refined = Subdivided(flat, *cube);
    for (const QorPolyVertex& v : refined->GetVertices()) {
        const double p[3] = {v.position.x, v.position.y, v.position.z};
        // Counts the coordinates that are exactly 0 or 1. A point inside a face of the unit cube
        // has one, a point on an edge two and a corner three, so at least one is required. A
        // smoothed corner would move inward and have none.
        int onFace = 0;
        for (double c : p)
            onFace += (c == 0.0 || c == 1.0) ? 1 : 0;
        EXPECT_GE(onFace, 1);
    }
    EXPECT_TRUE(mesh_test::IsClosed(*refined));
}

// The test stands in for the key handling: its poll hook presses Escape at the first poll.
int pollsUntilEscape = 0;

// Counts down and sets the cancel flag at the poll where the counter reaches zero. Later polls
// take it below zero and do nothing, so one run gets a single key press.
void EscapeAtPoll() {
    if (--pollsUntilEscape == 0)
        QorCancel::Set();
}

// Two iterations are asked for and the first is interrupted. That step returns its 12 triangles
// unchanged and the next one still runs, giving 12 x 4 = 48. A cancel that ended the whole run
// would leave 12, and one that was ignored would give 192.
TEST(QorModifierSubdivide, EscapeSkipsOnlyTheStepItIsPressedIn) {
    vantor_test::BusRecorder recorder;
    QorMessageManager::SetGlobal(recorder.Bus());
    const auto cube = mesh_test::MakeCube();
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    subdivide.SetIterations(2);
    // The counter has to be set before the run; with 1, the very first poll cancels.
    pollsUntilEscape = 1;
    QorCancel::SetPollHook(&EscapeAtPoll);
    const auto result = Subdivided(subdivide, *cube);
    // The hook, the cancel flag and the global bus outlive this test, so all three are reset
    // before the checks. The recorder keeps its messages after it is detached and can still be
    // read.
    QorCancel::SetPollHook(nullptr);
    QorCancel::Clear();
    QorMessageManager::SetGlobal(nullptr);
    EXPECT_EQ(result->GetTriangleCount(), 48) << "the first step handed back its input, the second ran";
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_STATUS_INFO).size(), 1u) << "Subdividing canceled.";
}

// A step multiplies the triangles by four and is allowed while the product does not exceed
// 4194304. 1048576 reaches that limit exactly and gets its one step, while 1048577 would give
// 4194308 and gets none. 100000 stops at 2 because no more were asked for, and 0 triangles never
// run into the limit.
TEST(QorSubdivisionSteps, StepsStopAtTheTriangleBudget) {
    struct Case {
        int64_t triangles;
        int32_t iterations, steps;
    };
    const Case cases[] = {
        {12, 5, 5},      {12, 1000, 9}, // 12 x 4^9 = 3,145,728; one more passes 4 M
        {1048576, 3, 1},                // exactly the budget after one step
        {1048577, 3, 0}, {0, 4, 4},     {100000, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorSubdivisionSteps::StepsWithinBudget(c.triangles, c.iterations), c.steps) << c.triangles;
}

// Makes a mesh just too large for a single step. The modifier must hand back the same number of
// triangles, log how far it got and leave its own iteration count alone.
TEST(QorSubdivisionSteps, AStageBeyondTheBudgetIsLoggedAndCopied) {
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    QorSurfacePolygonal large(nullptr);
    // A quarter of the budget plus one is 1048577 triangles, the smallest count that is refused a
    // first step.
    large.AllocateMesh(3, static_cast<int32_t>(QorSubdivisionSteps::kTriangleBudget / 4 + 1), 1, 0, 0);
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    subdivide.SetIterations(2);
    const auto result = Subdivided(subdivide, large);
    QorModifier::SetEventLog(nullptr);
    EXPECT_EQ(result->GetTriangleCount(), large.GetTriangleCount());
    bool logged = false;
    // Searches the whole log, so the test does not depend on where the entry stands among other
    // events.
    for (int i = 0; i < log.GetCount(); ++i) {
        const QorEvent event = log.GetEvent(i);
        logged |= event.GetSource() == QorString("QorModifierSubdivide") &&
                  event.GetDescription() ==
                      QorString("Subdivision stopped after 0 of 2 iterations: more than 4194304 triangles.");
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(subdivide.GetIterations(), 2);
}

// A script line gives 1 when it is understood, 0 when the word is unknown to the modifier and -1
// with a message when the value cannot be read. Values are stored as written, without the limits
// of the track table or the dialog.
TEST(QorModifierSubdivide, ScriptWords) {
    QorModifierSubdivide subdivide(nullptr, nullptr, 0);
    const char* lines[] = {"iterations 12",          "weight 1.5",       "usefaces true", "freezecontour true",
                           "recomputenormals false", "displayinput true"};
    for (const char* line : lines)
        EXPECT_EQ(surface_modifier_test::Script(subdivide, line).result, 1) << line;
    EXPECT_EQ(subdivide.GetIterations(), 12) << "beyond the dialog's range";
    EXPECT_EQ(subdivide.GetWeight(), 1.5) << "not clamped";
    EXPECT_TRUE(subdivide.IsUsingFacesEdges());
    EXPECT_TRUE(subdivide.IsFreezingContour());
    EXPECT_FALSE(subdivide.IsRecomputingNormals());
    EXPECT_TRUE(subdivide.IsDisplayingInput());
    EXPECT_EQ(surface_modifier_test::Script(subdivide, "strength 2").result, 0);

    QorModifierSubdivide untouched(nullptr, nullptr, 0);
    // The third argument turns on test mode, where a line is parsed and answered as usual but the
    // modifier keeps its values.
    EXPECT_EQ(surface_modifier_test::Script(untouched, "iterations 4", true).result, 1);
    EXPECT_EQ(surface_modifier_test::Script(untouched, "displayinput true", true).result, 1);
    EXPECT_EQ(untouched.GetIterations(), 1) << "test mode stores nothing";
    EXPECT_FALSE(untouched.IsDisplayingInput());

    // The values include a number with trailing letters and a missing value. Both count as
    // unreadable; neither is cut down to its readable part or replaced by a default.
    const struct {
        const char* line;
        const char* message;
    } failures[] = {{"iterations x", "Int value expected."},      {"weight x", "Float value expected."},
                    {"usefaces 7x", "Bool value expected."},      {"freezecontour x1", "Bool value expected."},
                    {"recomputenormals", "Bool value expected."}, {"displayinput 0.5x", "Bool value expected."}};
    for (const auto& f : failures) {
        const auto answer = surface_modifier_test::Script(untouched, f.line);
        EXPECT_EQ(answer.result, -1) << f.line;
        EXPECT_EQ(answer.text, f.message) << f.line;
    }
    EXPECT_EQ(untouched.GetIterations(), 1);
}

// The input cage drawn while the modifier is edited, through the view's sink.
class SubdivideCage : public modifier_test::StackFixture {
protected:
    // Builds a stack with one constructor and the modifier on top, then evaluates it so that there
    // is an input surface to draw. The fixture keeps a plain pointer to the modifier and does not
    // delete it.
    SubdivideCage() {
        AddConstructor(4);
        subdivide = static_cast<QorModifierSubdivide*>(QorModifierSubdivide::Create(&Stack(), 0));
        Stack().Append(subdivide, subdivide->GetDescriptor(), -1);
        Stack().Evaluate();
        QorDrawSink::SetResolver(&Resolve);
    }
    // The test's draw list is a local of the test body and is already gone when this runs.
    // Clearing the resolver and the pointer keeps a later draw from reaching it.
    ~SubdivideCage() override {
        QorDrawSink::SetResolver(nullptr);
        sink = nullptr;
    }
    // Ignores the view and returns the current list, which is why the tests can pass a null view
    // to DrawModifier.
    static QorDrawSink* Resolve(CQorEditView*) { return sink; }

    // Static because the resolver is a plain function pointer and has no fixture object to read
    // from.
    static inline QorDrawSink* sink = nullptr;
    QorModifierSubdivide* subdivide;
};

// Walks through the cage with a batching list: nothing while the option is off, then one batch of
// lines for the input quad, then the same lines placed with and without the node's matrix.
TEST_F(SubdivideCage, TheUnsubdividedFaceEdgesInCyan) {
    QorDrawCommandList list(true, 50.0, QorVector(0, 0, 1, 0));
    sink = &list;
    EXPECT_FALSE(Stack().DrawModifier(nullptr, subdivide)) << "display input is off";
    EXPECT_TRUE(list.GetCommands().empty());

    subdivide->SetDisplayInput(true);
    EXPECT_TRUE(Stack().DrawModifier(nullptr, subdivide));
    ASSERT_EQ(list.GetCommands().size(), 1u);
    const auto& lines = list.GetCommands()[0];
    EXPECT_EQ(lines.kind, Kind::Lines);
    EXPECT_EQ(lines.color, (QorDrawColor{0, 1, 1, 1}));
    EXPECT_TRUE(lines.transparent);
    // The constructor's one quad: four outline edges, not the diagonal of its triangles.
    ASSERT_EQ(lines.points.size(), 8u);
    // The small lift shows in z alone because the quad lies in the plane z = 0 and x and y must
    // stay exact.
    for (const QorVector& p : lines.points) {
        EXPECT_NEAR(p.z, 1e-7, 1e-15) << "lifted along the normal (0, 0, 1)";
        EXPECT_TRUE(p.x == 0.0 || p.x == 1.0);
        EXPECT_EQ(p.w, 1.0);
    }

    // Placed by the node's matrix with the end result shown, in the view's own space without.
    node->GetTransform().SetTranslate(10, 0, 0, 1);
    node->GetTransform().UpdateMatrices();
    node->UpdateTransform();
    list.Clear();
    Stack().DrawModifier(nullptr, subdivide);
    ASSERT_EQ(list.GetCommands().size(), 1u);
    for (const QorVector& p : list.GetCommands()[0].points)
        EXPECT_TRUE(p.x == 10.0 || p.x == 11.0);
    Stack().SetShowEndResult(false);
    // Emptied before each redraw, so that index 0 is the batch from the latest call.
    list.Clear();
    Stack().DrawModifier(nullptr, subdivide);
    for (const QorVector& p : list.GetCommands()[0].points)
        EXPECT_TRUE(p.x == 0.0 || p.x == 1.0);
}

// With false as the first argument the list receives one command per edge, four in all, instead of
// a single batch with eight points.
TEST_F(SubdivideCage, SoftwareLinesOfWidthOne) {
    QorDrawCommandList list(false, 50.0, QorVector(0, 0, 1, 0));
    sink = &list;
    subdivide->SetDisplayInput(true);
    EXPECT_TRUE(Stack().DrawModifier(nullptr, subdivide));
    ASSERT_EQ(list.GetCommands().size(), 4u);
    for (const auto& c : list.GetCommands()) {
        EXPECT_EQ(c.kind, Kind::Line);
        EXPECT_EQ(c.size, 1);
        EXPECT_EQ(c.color, (QorDrawColor{0, 1, 1, 1}));
    }
}

// Goes through the stack's own evaluation rather than a direct call. Two iterations turn the
// constructor's single quad into 16 faces, and the last log entry names the surface it was made
// from.
TEST_F(SubdivideCage, OnTheStackEveryPolygonalSurfaceIsSmoothedAndLogged) {
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    subdivide->SetIterations(2);
    Stack().Evaluate();
    // Detached as soon as the evaluation is done, because the log is a local object and the
    // modifiers share one pointer to it.
    QorModifier::SetEventLog(nullptr);
    QorObject* object = Result(Stack().GetFinalResultId());
    ASSERT_NE(object, nullptr);
    const auto* surface = static_cast<const QorSurfacePolygonal*>(object->GetSurface(0));
    EXPECT_EQ(surface->GetFaceCount(), 16);
    ASSERT_GE(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString("QorModifierSubdivide"));
    EXPECT_EQ(event.GetDescription(), QorString("ModifySurfacePolygonal : Grid"));
}

} // namespace
