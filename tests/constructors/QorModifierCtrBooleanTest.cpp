// The boolean constructor: its records and chunk, the eight operations and four join modes on
// two cube nodes, following its operands, undo of a pick, and refused cycles of operands.

#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorBooleanSurfaces.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrNURBSCube.h"
#include "geometry/QorBooleanMesh.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/EngineTestSupport.h"
#include "core/QorRandom.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;

// The signed volume and the count of edges not shared by exactly two triangles.
struct Shape {
    // Positive when the triangles wind counter-clockwise seen from outside, negative when the
    // whole surface is turned inside out; tests that only need the size take its absolute value.
    double volume = 0.0;
    // Zero means a closed surface. An edge used once (a hole) counts, and so does one used three
    // or more times.
    int openEdges = 0;
    int32_t triangles = 0;
};

// Edges are keyed by vertex index, not by position, so two parts that touch along a seam but keep
// separate vertices there still report open edges. That is what lets openEdges tell a merged seam
// from one that merely coincides.
Shape Measure(const QorSurfacePolygonal& s) {
    Shape shape;
    std::map<std::pair<int32_t, int32_t>, int> uses;
    for (const QorPolyTriangle& t : s.GetTriangles()) {
        const QorVector& a = s.GetVertices()[static_cast<size_t>(t.vertices[0])].position;
        const QorVector& b = s.GetVertices()[static_cast<size_t>(t.vertices[1])].position;
        const QorVector& c = s.GetVertices()[static_cast<size_t>(t.vertices[2])].position;
        // Adds the signed tetrahedron between the origin and the triangle: corners (1,0,0),
        // (0,1,0), (0,0,1) give 1/6. Over a closed surface the parts outside the solid cancel, so
        // the sum does not depend on where the origin lies.
        shape.volume += QorVector::Dot(a, QorVector::Cross(b, c)) / 6.0;
        for (int k = 0; k < 3; ++k) {
            const int32_t p = t.vertices[k], q = t.vertices[(k + 1) % 3];
            // Neighbouring triangles walk a shared edge in opposite directions; ordering the pair
            // makes 4 to 7 and 7 to 4 both count under {4, 7}.
            ++uses[{std::min(p, q), std::max(p, q)}];
        }
    }
    for (const auto& [edge, count] : uses)
        shape.openEdges += count == 2 ? 0 : 1;
    shape.triangles = s.GetTriangleCount();
    return shape;
}

class BooleanConstructor : public constructor_test::ConstructorFixture {
protected:
    // A cube node (2 x 2 x 2) placed and turned (degrees).
    QorWorldNode* CubeNode(const char* name, double x, double y, double z, double rx = 0, double ry = 0,
                           double rz = 0) {
        QorWorldNode* n = AddNode(name);
        n->GetTransform().SetTranslate(x, y, z, 0.0);
        n->GetTransform().SetRotate(rx, ry, rz, 0.0);
        // The matrices are refreshed after the translation and rotation are set and before the
        // cube is built, so the cube is already in place when a boolean reads it. A test that
        // moves a cube later has to repeat this sequence.
        n->GetTransform().UpdateMatrices();
        n->SetParentMatrix(MatrixIdentity());
        Build<QorModifierCtrCube>(n);
        return n;
    }
    // Puts the constructor on the fixture's own node with optimising turned off, since it is on by
    // default and would alter the triangles the tests inspect. A null operand is simply left
    // unset. The fields are plain members, so the closing evaluation is what brings the output in
    // line with them.
    QorModifierCtrBoolean* Boolean(QorWorldNode* a, QorWorldNode* b, int32_t operation, int32_t join) {
        auto* ctor = Build<QorModifierCtrBoolean>();
        ctor->operation = operation;
        ctor->joinMode = join;
        ctor->optimize = 0;
        if (a != nullptr)
            ctor->SetSourceNode(QorModifierCtrBoolean::kOperandA, a->GetId());
        if (b != nullptr)
            ctor->SetSourceNode(QorModifierCtrBoolean::kOperandB, b->GetId());
        node->GetStack().Evaluate();
        return ctor;
    }
    // Null covers three cases: no output, no such surface, or a surface that is not polygonal. The
    // pointer belongs to the current output, so callers fetch it again after each evaluation.
    const QorSurfacePolygonal* SurfaceAt(int index) {
        QorObject* object = Output();
        return object != nullptr ? dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(index)) : nullptr;
    }
};

TEST_F(BooleanConstructor, TheClassTableMakesItWithTwoRecordsAndItsTracks) {
    auto* ctor = Build<QorModifierCtrBoolean>();
    EXPECT_EQ(ctor->GetName().ToStdString(), "Boolean Constructor");
    EXPECT_EQ(Descriptor(0x1E2)->GetName().ToStdString(), "Boolean Constructor");
    // These defaults matter to the other tests: a fresh constructor intersects (operation 1),
    // keeps the parts separate (join 0) and optimises.
    EXPECT_EQ(ctor->operation, 1);
    EXPECT_EQ(ctor->joinMode, 0);
    EXPECT_EQ(ctor->optimize, 1);
    EXPECT_EQ(ctor->optimizeThreshold, 0.01);
    const QorSurfaceInfo* first = node->GetSurfaceInfos().FindById(ctor->recordId1);
    const QorSurfaceInfo* second = node->GetSurfaceInfos().FindById(ctor->recordId2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both records carry the same name, so the ids are the one thing that tells the two parts'
    // surfaces apart.
    EXPECT_NE(ctor->recordId1, ctor->recordId2);
    EXPECT_EQ(first->GetName().ToStdString(), "Boolean Surface");
    EXPECT_EQ(second->GetName().ToStdString(), "Boolean Surface");
    EXPECT_EQ(first->GetKind(), QorSurface::kPolygonal);
    EXPECT_NE(ctor->GetAnimatable().Find("Optimize"), nullptr);
    EXPECT_NE(ctor->GetAnimatable().Find("Optimize Threshold"), nullptr);
    EXPECT_EQ(constructor_test::Script(*ctor, "operation 3"), 0) << "no script words";
}

// An Object with a NURBS surface and a polygonal one gives one mesh holding both, in world space.
TEST_F(BooleanConstructor, AnObjectOfNURBSAndPolygonalSurfacesGivesOneWorldMesh) {
    QorWorldNode* nurbsNode = AddNode("NURBS");
    Build<QorModifierCtrNURBSCube>(nurbsNode);
    QorWorldNode* polyNode = CubeNode("Poly", 0, 0, 0);
    QorObject mixed(nullptr, -1);
    int32_t polyTriangles = 0, nurbsSurfaces = 0;
    for (QorWorldNode* n : {nurbsNode, polyNode}) {
        for (int i = 0; i < Output(n)->GetSurfaceCount(); ++i) {
            // Clones go into the mixed object, so it shares no surface with the outputs of the two
            // nodes.
            QorSurface* copy = Output(n)->GetSurface(i)->Clone();
            if (dynamic_cast<QorSurfaceNURBS*>(copy) != nullptr)
                ++nurbsSurfaces;
            else
                polyTriangles += copy->GetTriangleCount();
            mixed.AddSurface(copy);
        }
    }
    ASSERT_GT(nurbsSurfaces, 0);
    const std::unique_ptr<QorBooleanMesh> mesh =
        QorBooleanSurfaces::CreateMesh(&mixed, MatrixTranslation(QorVector(10.0, 0.0, 0.0, 1.0)));
    ASSERT_NE(mesh, nullptr);
    // Only the polygonal triangles were counted beforehand, so a larger total can come only from
    // the NURBS surfaces.
    EXPECT_GT(mesh->GetTriangleCount(true), polyTriangles) << "the tessellated NURBS surfaces came along";
    EXPECT_TRUE(mesh->IsGridBuilt());
    // The polygonal cube spans -1 to 1 and lands on 9 to 11 after the move by 10; a bound of 5
    // separates moved from unmoved triangles with room for rounding.
    for (int32_t i = 0; i < mesh->GetTriangleCount(); ++i)
        EXPECT_GT(mesh->GetTriangle(i).minimum.x, 5.0) << "moved into world space";
    // Without an object, or with one that has no surfaces, the answer is a null mesh rather than
    // an empty one, so callers must test for it.
    EXPECT_EQ(QorBooleanSurfaces::CreateMesh(nullptr, MatrixIdentity()), nullptr);
    QorObject empty(nullptr, -1);
    EXPECT_EQ(QorBooleanSurfaces::CreateMesh(&empty, MatrixIdentity()), nullptr);
}

// With one operand unset the node still shows an object, just one without surfaces, so users of
// the output need not handle a null here.
TEST_F(BooleanConstructor, WithoutBothOperandsTheResultIsEmpty) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    Boolean(a, nullptr, 0, 0);
    ASSERT_NE(Output(), nullptr);
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    EXPECT_EQ(CountModifyEvents("QorModifierCtrBoolean"), 2);
}

TEST_F(BooleanConstructor, AnOperandThatShowsNoObjectGivesTheEmptyObject) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    // Unlike the unset operand above, this link resolves to a real node, but no constructor was
    // built on it and so it has nothing to show.
    QorWorldNode* bare = AddNode("Bare");
    Boolean(a, bare, 0, 0);
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
}

// Every operation and join mode on two cubes in general position: the surface count, and with
// the seam merged (join 3) a closed solid of the analytic volume.
TEST_F(BooleanConstructor, OperationsAndJoinModesOnTwoCubes) {
    // The odd angles and offset keep faces from being coplanar and edges from coinciding, so the
    // volumes below do not hinge on how ties are decided.
    QorWorldNode* a = CubeNode("A", 0, 0, 0, 17, 29, 41);
    QorWorldNode* b = CubeNode("B", 0.37, 0.21, 0.13, 53, 11, 67);
    auto* ctor = Boolean(a, b, 0, 0);
    std::map<int, double> volume;
    for (int32_t operation = 0; operation < 8; ++operation) {
        for (int32_t join = 0; join < 4; ++join) {
            SCOPED_TRACE(testing::Message() << "operation " << operation << " join " << join);
            ctor->operation = operation;
            ctor->joinMode = join;
            node->GetStack().Evaluate();
            // Operations 0 to 3 combine a part from each cube, and join 0 keeps those as two
            // surfaces. Other joins put them into one, and operations 4 to 7 give one surface
            // whatever the join.
            const int expected = operation <= 3 && join == 0 ? 2 : 1;
            ASSERT_EQ(Output()->GetSurfaceCount(), expected);
            const QorSurfacePolygonal* s = SurfaceAt(0);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->GetSurfaceInfoId(), ctor->recordId1);
            if (expected == 2) {
                EXPECT_EQ(SurfaceAt(1)->GetSurfaceInfoId(), ctor->recordId2);
            }
            // Only here is a closed solid expected: the other joins leave the seam unmerged, and
            // operations above 3 are not measured for volume.
            if (join == 3 && operation <= 3) {
                const Shape shape = Measure(*s);
                EXPECT_EQ(shape.openEdges, 0);
                volume[operation] = std::fabs(shape.volume);
            }
        }
    }
    EXPECT_NEAR(volume[0] + volume[1], 16.0, 1e-6);
    EXPECT_NEAR(volume[2] + volume[1], 8.0, 1e-6);
    EXPECT_NEAR(volume[3] + volume[1], 8.0, 1e-6);
    // Cubes treated as disjoint would satisfy the three sums too, with 16, 0, 8 and 8; requiring a
    // real overlap rules that out.
    EXPECT_GT(volume[1], 1.0);
}

TEST_F(BooleanConstructor, SubtractionLeavesTheSecondPartFacingInward) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0, 17, 29, 41);
    QorWorldNode* b = CubeNode("B", 0.9, 0.3, 0.2, 53, 11, 67);
    // Join 0 keeps the parts apart, so surface 1 holds only what came from B and its normals can
    // be tested alone.
    Boolean(a, b, 2, 0);
    ASSERT_EQ(Output()->GetSurfaceCount(), 2);
    const QorSurfacePolygonal* part = SurfaceAt(1);
    // An empty part would let the loop below pass without checking anything.
    ASSERT_GT(part->GetTriangleCount(), 0);
    // B's kept part lies inside A; its normals now point towards B's centre.
    const QorVector centre = QorVector(0.9, 0.3, 0.2, 1.0);
    for (const QorPolyTriangle& t : part->GetTriangles()) {
        const QorVector& p = part->GetVertices()[static_cast<size_t>(t.vertices[0])].position;
        // The centre lies inside a convex cube, one unit from each face plane. An outward normal
        // therefore gives a positive product and a flipped one a negative product, whichever
        // vertex of the face is used.
        EXPECT_LT(QorVector::Dot(t.normal, QorVector::Subtract(p, centre)), 0.0);
    }
    // The same cut unflipped, as operation 5 keeps it, faces outward.
    auto* ctor = static_cast<QorModifierCtrBoolean*>(node->GetStack().GetEntry(0)->modifier);
    // Operations above 3 give a single surface, so B's part is now at index 0 instead of 1.
    ctor->operation = 5;
    node->GetStack().Evaluate();
    const QorSurfacePolygonal* unflipped = SurfaceAt(0);
    for (const QorPolyTriangle& t : unflipped->GetTriangles()) {
        const QorVector& p = unflipped->GetVertices()[static_cast<size_t>(t.vertices[0])].position;
        EXPECT_GT(QorVector::Dot(t.normal, QorVector::Subtract(p, centre)), 0.0);
    }
}

TEST_F(BooleanConstructor, OptimisingKeepsTheSolidWithFewerTriangles) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0, 17, 29, 41);
    QorWorldNode* b = CubeNode("B", 0.37, 0.21, 0.13, 53, 11, 67);
    auto* ctor = Boolean(a, b, 0, 3);
    const Shape plain = Measure(*SurfaceAt(0));
    ctor->optimize = 1;
    node->GetStack().Evaluate();
    const Shape optimised = Measure(*SurfaceAt(0));
    // An equal count is accepted as well: the optimiser must not add triangles, but it need not
    // find some to remove.
    EXPECT_LE(optimised.triangles, plain.triangles);
    // The signed volumes are compared, so a result of the right size but turned inside out would
    // fail too.
    EXPECT_NEAR(optimised.volume, plain.volume, 1e-6);
}

// The classification's jitter comes from the node and the world's time, never from the engine's
// shared generator: what was drawn before does not change the result, and nothing is drawn.
TEST_F(BooleanConstructor, TheResultDependsOnNothingDrawnBefore) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0, 17, 29, 41);
    QorWorldNode* b = CubeNode("B", 0.37, 0.21, 0.13, 53, 11, 67);
    Boolean(a, b, 0, 3);
    // Comparing saved bytes also catches triangles or vertices that come out in another order,
    // which a volume or a count would miss.
    const std::vector<uint8_t> first = SaveBytes(*SurfaceAt(0));
    const uint64_t draws = QorRandom::GetDrawCount();
    for (int i = 0; i < 7; ++i)
        QorRandom::Draw();
    node->GetStack().Evaluate();
    EXPECT_EQ(SaveBytes(*SurfaceAt(0)), first);
    // The seven draws made by this test account for the whole difference, so the evaluation
    // between them and this line drew none.
    EXPECT_EQ(QorRandom::GetDrawCount(), draws + 7);
    world.ApplyAtTime(12.0);
    // Checks only that the world keeps the time it was applied at; no result is compared at the
    // new time.
    EXPECT_EQ(world.GetEvaluationTime(), 12.0);
}

TEST_F(BooleanConstructor, ASourceChangeRebuildsTheResult) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    QorWorldNode* b = CubeNode("B", 5, 0, 0);
    Boolean(a, b, 1, 3);
    // The cubes span -1 to 1 and 4 to 6 in x. Having both operands but no overlap gives one
    // surface without triangles, unlike an unset operand, which gives no surface.
    EXPECT_EQ(SurfaceAt(0)->GetTriangleCount(), 0) << "apart: no intersection";
    b->GetTransform().SetTranslate(1.0, 0.3, 0.2, 0.0);
    b->GetTransform().UpdateMatrices();
    b->SetParentMatrix(MatrixIdentity());
    // Only B's stack is evaluated, not the boolean's, so a changed result proves that the change
    // travelled along the operand link.
    b->GetStack().Evaluate();
    EXPECT_GT(SurfaceAt(0)->GetTriangleCount(), 0);
    // Two unrotated cubes of side 2 overlap by 2 minus the offset on each axis: 2 - 1, 2 - 0.3 and
    // 2 - 0.2, which makes 3.06.
    EXPECT_NEAR(std::fabs(Measure(*SurfaceAt(0)).volume), 1.0 * 1.7 * 1.8, 1e-6);
}

TEST_F(BooleanConstructor, ChunksRoundTripAndDamageFailsCleanly) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    QorWorldNode* b = CubeNode("B", 1, 0, 0);
    auto* ctor = Boolean(a, b, 5, 2);
    ctor->optimizeThreshold = 0.25;
    const std::vector<uint8_t> bytes = SaveBytes(*ctor);
    // The base modifier's chunk is nested at offset 8 and its length, at 8 + 4, counts its own
    // header; the sum is where the boolean's own fields begin.
    const size_t modifierEnd = 8 + chunk_test::U32At(bytes, 12);
    EXPECT_EQ(chunk_test::U32At(bytes, 0) & 0xFFFF, 0x61E2u);
    // The offsets read below are the stored layout: the operand ids sit 40 bytes apart, then come
    // two record ids, operation, join and a one-byte flag at 96. Moving any of them breaks scenes
    // already saved.
    ASSERT_EQ(bytes.size(), modifierEnd + 105);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), ctor->GetSaveSize(0));
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 4), a->GetId());
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 44), b->GetId());
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 80), ctor->recordId1);
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 84), ctor->recordId2);
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 88), 5);
    EXPECT_EQ(chunk_test::I32At(bytes, modifierEnd + 92), 2);
    EXPECT_EQ(bytes[modifierEnd + 96], 0);

    QorModifier* loaded = Descriptor(0x1E2)->Create(&node->GetStack(), 1);
    // Load answers the offset just past what it read, so equality with the size means the whole
    // chunk was consumed.
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(*loaded), bytes);
    auto* back = dynamic_cast<QorModifierCtrBoolean*>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->operation, 5);
    EXPECT_EQ(back->joinMode, 2);
    EXPECT_EQ(back->optimizeThreshold, 0.25);
    EXPECT_EQ(back->GetSourceNodeId(QorModifierCtrBoolean::kOperandB), b->GetId());
    // This copy was never put on the stack but is linked to both cubes, so its links are dropped
    // before it is freed. Create hands it over without a reference; taking one and releasing it
    // destroys it.
    back->ResetSourceLinks();
    loaded->AddRef();
    loaded->Release();

    std::mt19937 random(142u);
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the intact bytes, so damage does not pile up, and the constant
        // seed repeats the same 400 cases on every run.
        std::vector<uint8_t> damaged = bytes;
        chunk_test::Damage(damaged, random);
        QorModifier* m = Descriptor(0x1E2)->Create(nullptr, 1);
        const int end = m->Load(View(damaged), 0);
        EXPECT_LE(end, static_cast<int>(damaged.size()));
        // The accepted range is -1 for a refused chunk up to the buffer's size; anything beyond
        // would mean that Load ran past the data.
        EXPECT_GE(end, -1);
        static_cast<QorModifierCtrBoolean*>(m)->ResetSourceLinks();
        m->AddRef();
        m->Release();
    }
}

TEST_F(BooleanConstructor, UndoOfAPickRestoresTheOperand) {
    QorHistoryManager history(nullptr);
    // The manager and the editing state are static pointers to locals of this test, so both must
    // be cleared before it returns or later tests would follow dangling pointers.
    QorModifier::SetHistoryManager(&history);
    QorStructGlobal editing;
    QorStructGlobal::SetGlobal(&editing);
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    QorWorldNode* b = CubeNode("B", 1, 0, 0);
    QorWorldNode* c = CubeNode("C", 0, 1, 0);
    auto* ctor = Boolean(a, b, 0, 0);
    EXPECT_FALSE(ctor->PickSourceNode(QorSourcePickModes::kBooleanSecond, node->GetId())) << "its own node";
    EXPECT_FALSE(ctor->PickSourceNode(QorSourcePickModes::kPolyLathe, c->GetId())) << "another class's mode";
    // A refused pick must leave no undo step behind, or the user would undo something that did not
    // happen.
    EXPECT_EQ(history.GetUndoCount(), 0);
    ASSERT_TRUE(ctor->PickSourceNode(QorSourcePickModes::kBooleanSecond, c->GetId()));
    EXPECT_EQ(ctor->GetSourceNodeId(QorModifierCtrBoolean::kOperandB), c->GetId());
    ASSERT_EQ(history.GetUndoCount(), 1);
    QorHistoryRecord* record = history.GetUndoAt(0);
    record->SetTarget(node);
    // The record is performed directly, so its target is set by hand first. The call answers the
    // opposite record, which the test then owns.
    std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
    ASSERT_NE(redo, nullptr);
    // The modifier is read from the stack again, so the check holds even if undo put another
    // object into the entry.
    auto* live = static_cast<QorModifierCtrBoolean*>(node->GetStack().GetEntry(0)->modifier);
    EXPECT_EQ(live->GetSourceNodeId(QorModifierCtrBoolean::kOperandB), b->GetId());
    // One link each for A and B: a link to C left over from the undone pick would make three.
    EXPECT_EQ(node->GetDependencies().GetOutgoingCount(), 2);
    redo.reset();
    history.ClearUndo();
    QorStructGlobal::SetGlobal(nullptr);
    QorModifier::SetHistoryManager(nullptr);
}

// A boolean whose operand is a boolean that uses it would never finish re-evaluating: the
// dependency manager refuses the closing link, and both still evaluate.
TEST_F(BooleanConstructor, ACycleOfOperandsIsRefused) {
    QorWorldNode* a = CubeNode("A", 0, 0, 0);
    QorWorldNode* other = AddNode("Other");
    auto* inner = Build<QorModifierCtrBoolean>(other);
    inner->SetSourceNode(QorModifierCtrBoolean::kOperandA, a->GetId());
    // The inner boolean already depends on the fixture's node, so linking that node to Other below
    // would close the loop.
    inner->SetSourceNode(QorModifierCtrBoolean::kOperandB, node->GetId());
    auto* outer = Boolean(a, other, 0, 0);
    EXPECT_EQ(outer->GetSourceNodeId(QorModifierCtrBoolean::kOperandB), -1);
    // The refused operand has no live link, hence the -1 above, yet it still remembers which node
    // was asked for.
    EXPECT_EQ(outer->GetSource(QorModifierCtrBoolean::kOperandB)->GetStoredNodeId(), other->GetId());
    other->GetStack().Evaluate();
    node->GetStack().Evaluate();
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
}

// A scene with a boolean of two cubes reads back to the same bytes, with the boolean's settings,
// both operand links and its rebuilt result.
TEST(BooleanSceneRoundTrip, ASavedBooleanLoadsBackWithItsOperands) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    QorWorld& world = *global.GetWorld();
    auto add = [&world](const char* name, double x) {
        auto* n = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                   QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
        n->SetName(name);
        world.GetRoot()->AddChild(n);
        // The position scales with x: 1.0 puts B at (1, 0.3, 0.2), overlapping A at the origin, so
        // the subtraction cuts a real corner away.
        n->GetTransform().SetTranslate(x, 0.3 * x, 0.2 * x, 0.0);
        n->GetTransform().UpdateMatrices();
        n->SetParentMatrix(MatrixIdentity());
        return n;
    };
    auto append = [](QorWorldNode& n, int32_t classId) {
        const QorModifierDescriptor* d = QorModifierStack::GetRegistry().FindByClassId(classId);
        QorModifier* m = d->Create(&n.GetStack(), 0);
        n.GetStack().Append(m, d, -1);
        return m;
    };
    QorWorldNode* a = add("A", 0.0);
    QorWorldNode* b = add("B", 1.0);
    QorWorldNode* result = add("Result", 0.0);
    append(*a, QorModifierCtrCube::kClassId);
    append(*b, QorModifierCtrCube::kClassId);
    auto* ctor = static_cast<QorModifierCtrBoolean*>(append(*result, QorModifierCtrBoolean::kClassId));
    ctor->operation = 2;
    ctor->joinMode = 3;
    ctor->SetSourceNode(QorModifierCtrBoolean::kOperandA, a->GetId());
    ctor->SetSourceNode(QorModifierCtrBoolean::kOperandB, b->GetId());
    // The result's own stack is not evaluated directly; its operands' evaluation drives it through
    // the links.
    a->GetStack().Evaluate();
    b->GetStack().Evaluate();
    const std::vector<uint8_t> first = engine_test::SaveScene(global);
    // The second round loads into an engine that has already been loaded and reset once, which
    // would expose state left over from the first.
    for (int round = 0; round < 2; ++round) {
        global.Reset();
        ASSERT_EQ(global.Load(View(first), 0), static_cast<int>(first.size()));
        EXPECT_EQ(engine_test::FirstDifference(engine_test::SaveScene(global), first), -1) << round;
    }
    // Reset replaces the scene, so nodes are looked up again by name and the pointers taken before
    // it are not used any more.
    QorWorldNode* loaded = global.GetWorld()->FindNodeByName("Result", false);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<QorModifierCtrBoolean*>(loaded->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->operation, 2);
    EXPECT_EQ(back->joinMode, 3);
    // Compared with the id of the loaded A, which shows that the link leads to a node in the new
    // scene.
    EXPECT_EQ(back->GetSourceNodeId(QorModifierCtrBoolean::kOperandA),
              global.GetWorld()->FindNodeByName("A", false)->GetId());
    EXPECT_EQ(back->GetSourceNodeId(QorModifierCtrBoolean::kOperandB),
              global.GetWorld()->FindNodeByName("B", false)->GetId());
    const auto* object = dynamic_cast<const QorObject*>(loaded->GetStack().GetConstructorResource());
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetSurfaceCount(), 1);
    EXPECT_GT(object->GetSurface(0)->GetTriangleCount(), 0);
}

} // namespace
