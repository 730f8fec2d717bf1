/*
 * Checks a modifier that writes texture coordinates by projecting each vertex through a gizmo of a
 * chosen type, and the helper node that places this gizmo. Projections are first tested at known
 * points without a node, then through a moved, turned and scaled helper. The other half follows
 * ownership: the modifier finds its helper by id, and the helper must go when its modifier is
 * deleted, be it by a stack, by a loaded copy or by an undo record. Bus messages, saving and
 * script words are covered as well.
 */
#include "modifiers/QorModifierMapping.h"

#include "core/ChunkTestSupport.h"
#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "engine/QorClassTable.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "modifiers/SurfaceModifierTestSupport.h"
#include "scene/QorSurfaceNURBS.h"

#include "core/BusRecorder.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using M = QorModifierMapping;

struct UVW {
    float u, v, w;
};

// The outputs start at -9, a value no case expects, so a coordinate that ProjectUVW fails to write
// is noticed.
UVW Project(const QorModifierMapping& mapping, const QorVector& p, const QorVector& n = QorVector(0, 0, 1, 0)) {
    UVW out{-9, -9, -9};
    mapping.ProjectUVW(p, n, out.u, out.v, out.w);
    return out;
}

void ExpectUVW(const UVW& got, const UVW& expected, const std::string& label) {
    EXPECT_NEAR(got.u, expected.u, 1e-6) << label;
    EXPECT_NEAR(got.v, expected.v, 1e-6) << label;
    EXPECT_NEAR(got.w, expected.w, 1e-6) << label;
}

TEST(QorModifierMapping, DefaultsAndTracks) {
    // Built without a stack there is no node to hang a helper on, even though flag 0 asks for one.
    QorModifierMapping mapping(nullptr, nullptr, 0);
    EXPECT_EQ(mapping.GetHelperNodeId(), -1) << "no node, no helper";
    EXPECT_EQ(mapping.GetChannel(), 0);
    EXPECT_EQ(mapping.GetType(), M::kTypePlane);
    const struct {
        const char* name;
        int32_t editId, spinnerId;
    } tracks[] = {{"Length", 1007, 1826}, {"Width", 1468, 1569}, {"Height", 1825, 1568}};
    ASSERT_EQ(mapping.GetAnimatable().GetCount(), 3) << "channel and type are not animatable";
    for (int i = 0; i < 3; ++i) {
        const QorController* track = mapping.GetAnimatable().GetAt(i);
        EXPECT_EQ(track->GetName(), QorString(tracks[i].name));
        EXPECT_EQ(track->GetValueType(), QorController::kTypeDouble);
        // The range includes 0, so the projections have to cope with an extent of zero.
        EXPECT_EQ(track->GetMinimum(), 0.0);
        EXPECT_EQ(track->GetMaximum(), 10000.0);
        EXPECT_EQ(track->GetDefault(), 1.0);
        EXPECT_EQ(track->GetEditControlId(), tracks[i].editId);
        EXPECT_EQ(track->GetSliderControlId(), tracks[i].spinnerId);
    }
}

struct ProjectionCase {
    const char* name;
    int32_t type;
    double length, width, height;
    QorVector position;
    // Picks the face for the cube type; only the cube cases pass one of their own. Its parts are
    // weighed against the extents: (0.9, 0.6, 0) with length 2 becomes 0.45 against 0.6, so y wins
    // and u, v come from x and z. On a tie x wins over y.
    QorVector normal;
    UVW expected;
};

// Plane: u = x / length + 0.5 and v = 0.5 - y / width, so (1, 1) on a 2 x 2 plane gives (1, 0).
// The cylinder takes v from the height: z = 1 of 2 gives 1. The xyz type adds 0.5 on each axis and
// does not turn v round.
TEST(QorModifierMapping, ProjectionsAtKnownPointsWithoutAHelper) {
    const QorVector up(0, 0, 1, 0);
    // For the sphere u is the angle around z as a part of a full turn, from -0.25 at -y to 0.5 at
    // -x, not wrapped into 0 to 1; v runs from 0 at the upper pole to 0.5 at the equator. An
    // extent of zero makes its axis count as the middle: x = 3 with length 0 still gives 0.5.
    const ProjectionCase cases[] = {
        {"plane corner", M::kTypePlane, 2, 2, 1, QorVector(1, 1, 5, 1), up, {1, 0, 0}},
        {"plane opposite corner", M::kTypePlane, 2, 2, 1, QorVector(-1, -1, 0, 1), up, {0, 1, 0}},
        {"sphere pole", M::kTypeSphere, 1, 1, 1, QorVector(0, 0, 1, 1), up, {0, 0, 0}},
        {"sphere +x", M::kTypeSphere, 1, 1, 1, QorVector(1, 0, 0, 1), up, {0, 0.5f, 0}},
        {"sphere -x seam", M::kTypeSphere, 1, 1, 1, QorVector(-1, 0, 0, 1), up, {0.5f, 0.5f, 0}},
        {"sphere -y", M::kTypeSphere, 1, 1, 1, QorVector(0, -1, 0, 1), up, {-0.25f, 0.5f, 0}},
        {"sphere centre", M::kTypeSphere, 1, 1, 1, QorVector(0, 0, 0, 1), up, {0, 0.5f, 0}},
        {"cylinder", M::kTypeCylinder, 1, 1, 2, QorVector(0, 1, 1, 1), up, {0.25f, 1, 0}},
        {"cube tie to x",
         M::kTypeCube,
         1,
         1,
         1,
         QorVector(0.25, 0.1, -0.2, 1),
         QorVector(0.7, 0.7, 0, 0),
         {0.6f, 0.3f, 0}},
        {"cube -z face",
         M::kTypeCube,
         1,
         1,
         1,
         QorVector(0.25, 0.1, -0.2, 1),
         QorVector(0, 0, -1, 0),
         {0.75f, 0.4f, 0}},
        {"cube scaled normal",
         M::kTypeCube,
         2,
         1,
         1,
         QorVector(0.5, 0.1, 0.2, 1),
         QorVector(0.9, 0.6, 0, 0),
         {0.75f, 0.7f, 0}},
        {"xyz", M::kTypeXYZ, 1, 1, 1, QorVector(0.5, -0.5, 0, 1), up, {1, 0, 0.5f}},
        {"unknown type", 7, 1, 1, 1, QorVector(0.5, -0.5, 0, 1), up, {0, 0, 0}},
        {"zero length", M::kTypeXYZ, 0, 1, 1, QorVector(3, 0.25, 0, 1), up, {0.5f, 0.75f, 0.5f}},
        {"all extents zero", M::kTypeSphere, 0, 0, 0, QorVector(3, 2, 1, 1), up, {0, 0.5f, 0}},
    };
    for (const ProjectionCase& c : cases) {
        // A new modifier for each case, so no type or extent carries over from the one before.
        QorModifierMapping mapping(nullptr, nullptr, 0);
        mapping.SetType(c.type);
        mapping.SetLength(c.length);
        mapping.SetWidth(c.width);
        mapping.SetHeight(c.height);
        const UVW got = Project(mapping, c.position, c.normal);
        ExpectUVW(got, c.expected, c.name);
        // Zero extents must not reach a plain division, which would give infinity or NaN.
        EXPECT_TRUE(std::isfinite(got.u) && std::isfinite(got.v) && std::isfinite(got.w)) << c.name;
    }
}

// A node with a Mapping modifier on its stack, whose helper node is moved, turned and scaled.
class MappingOnANode : public modifier_test::StackFixture {
protected:
    MappingOnANode() {
        // The class table's row, among the test classes the fixture's loads know.
        QorClassTable::RegisterModifiers(builtIn);
        // Loading a stack finds modifiers by class id, so the row must be registered before
        // SavingAndLoadingTheStackKeepsTheLink reads its bytes.
        registries.registry.Register(builtIn.FindByClassId(M::kClassId));
        AddConstructor(4);
        mapping = static_cast<QorModifierMapping*>(QorModifierMapping::Create(&Stack(), 0));
        Stack().Append(mapping, mapping->GetDescriptor(), -1);
    }
    // Looked up by id at each call, since the modifier keeps an id and not a pointer.
    QorWorldNode* Helper() { return world.FindNode(mapping->GetHelperNodeId(), false); }
    // Moves, turns and scales the helper at once, so a projection that skips one part gives wrong
    // coordinates. The matrices are rebuilt from the three settings first, then the node's
    // transform is brought up to date.
    void PlaceHelper() {
        QorNodeXForm& xform = Helper()->GetTransform();
        xform.SetTranslate(1, 2, 3, 1);
        xform.SetRotate(0, 0, 90, 0);
        xform.SetScale(2, 2, 2, 0);
        xform.UpdateMatrices();
        Helper()->UpdateTransform();
    }
    // The node-space point that lies at q in the gizmo's own frame.
    QorVector AtGizmo(double x, double y, double z) {
        // Uses the helper matrix as it stands at the call, so PlaceHelper has to come first.
        return QorMatrix::Transform(mapping->GetHelperMatrix(), QorVector(x, y, z, 1));
    }

    QorModifierRegistry builtIn;
    QorModifierMapping* mapping;
};

TEST_F(MappingOnANode, ANewModifierMakesItsHelperNode) {
    ASSERT_EQ(node->GetChildCount(), 1);
    const QorWorldNode* helper = node->GetChild(0);
    EXPECT_EQ(helper->GetId(), mapping->GetHelperNodeId());
    EXPECT_EQ(helper->GetName(), QorString("Mapping Helper"));
    EXPECT_EQ(helper->GetKind(), QorWorldNode::kKindHelper);
    EXPECT_EQ(helper->GetRole(), QorWorldNode::kRoleLeaf);
    EXPECT_EQ(helper->GetTypeCode(), 17);
    EXPECT_EQ(helper->GetParent(), node);

    // An undo or loading copy makes none.
    std::unique_ptr<QorModifier> copy(mapping->Clone(&Stack(), 1));
    EXPECT_EQ(static_cast<QorModifierMapping&>(*copy).GetHelperNodeId(), -1);
    EXPECT_EQ(node->GetChildCount(), 1);
    copy.reset();
    EXPECT_EQ(node->GetChildCount(), 1) << "and removes none";

    // A copy for another stack gets its own.
    std::unique_ptr<QorModifier> own(mapping->Clone(&Stack(), 0));
    EXPECT_EQ(node->GetChildCount(), 2);
    EXPECT_NE(static_cast<QorModifierMapping&>(*own).GetHelperNodeId(), mapping->GetHelperNodeId());
    own.reset();
    EXPECT_EQ(node->GetChildCount(), 1) << "deleting a modifier deletes its helper";

    // The removal deletes the modifier and with it the helper, so mapping must not be used after
    // this line. RemoveWithUndo shows the other way, where the modifier is hidden first and lives
    // on.
    Stack().Remove(mapping);
    EXPECT_EQ(node->GetChildCount(), 0);
}

TEST_F(MappingOnANode, ProjectionsPlacedByARotatedAndScaledHelper) {
    PlaceHelper();
    // With w = 0 this is a direction, so the helper's translation does not enter. It is scaled as
    // well, but only its direction matters.
    const QorVector up = QorMatrix::Transform(mapping->GetHelperMatrix(), QorVector(0, 0, 1, 0));
    // Each q is given in the gizmo's frame with extents of 1, so the expected values follow from q
    // alone: for the plane x = 0.5 gives u = 1 and y = 0.25 gives v = 0.25. AtGizmo turns q into
    // the node-space point that is passed in.
    const struct {
        int32_t type;
        QorVector q;
        QorVector normal;
        UVW expected;
    } cases[] = {
        {M::kTypePlane, QorVector(0.5, 0.25, 7, 1), up, {1.0f, 0.25f, 0}},
        {M::kTypeSphere, QorVector(0, 1, 0, 1), up, {0.25f, 0.5f, 0}},
        {M::kTypeCylinder, QorVector(-1, 0, 0.25, 1), up, {0.5f, 0.75f, 0}},
        {M::kTypeCube,
         QorVector(0.1, 0.2, 0.3, 1),
         QorMatrix::Transform(mapping->GetHelperMatrix(), QorVector(0, 1, 0, 0)),
         {0.6f, 0.8f, 0}},
        {M::kTypeXYZ, QorVector(0.25, -0.25, 0.1, 1), up, {0.75f, 0.25f, 0.6f}},
    };
    for (const auto& c : cases) {
        mapping->SetType(c.type);
        const QorVector p = AtGizmo(c.q.x, c.q.y, c.q.z);
        ExpectUVW(Project(*mapping, p, c.normal), c.expected, "type " + std::to_string(c.type));
    }
    // The gizmo's origin sits at the helper's translation.
    mapping->SetType(M::kTypeXYZ);
    // If the helper were ignored, this point would give 1.5, 2.5, 3.5 instead of three times 0.5.
    ExpectUVW(Project(*mapping, QorVector(1, 2, 3, 1)), {0.5f, 0.5f, 0.5f}, "origin");

    // Without its helper the gizmo is the node's own frame.
    node->RemoveChildById(mapping->GetHelperNodeId(), true);
    ExpectUVW(Project(*mapping, QorVector(0.25, -0.25, 0.1, 1)), {0.75f, 0.25f, 0.6f}, "helper deleted");
}

TEST_F(MappingOnANode, TheChannelIsWrittenAndNothingElse) {
    auto quad = mesh_test::MakeQuad();
    // Fills all four channels with odd values and a different u in each, so a write to the wrong
    // channel cannot go unnoticed.
    for (QorPolyVertex& v : quad->GetVertices()) {
        for (int c = 0; c < 4; ++c)
            v.uvw[c] = {0.125f * c, -1.0f, 9.0f, 3.0f};
    }
    mapping->SetType(M::kTypeXYZ);
    mapping->SetChannel(2);
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    std::unique_ptr<QorSurfacePolygonal> result(
        static_cast<QorSurfacePolygonal*>(mapping->ModifySurfacePolygonal(*quad)));
    // Detached before the ASSERT, which may leave the test while the static pointer would still
    // name the local log.
    QorModifier::SetEventLog(nullptr);
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEvent(0).GetSource(), QorString("QorModifierMaping"));
    for (size_t i = 0; i < quad->GetVertices().size(); ++i) {
        const QorPolyVertex& before = quad->GetVertices()[i];
        const QorPolyVertex& after = result->GetVertices()[i];
        for (int c : {0, 1, 3}) {
            EXPECT_EQ(after.uvw[c].u, before.uvw[c].u);
            EXPECT_EQ(after.uvw[c].w, before.uvw[c].w);
        }
        // With extents of 1 and the helper at the node's origin, xyz just adds 0.5 to each
        // coordinate. The quad lies in z = 0, so w is 0.5.
        EXPECT_FLOAT_EQ(after.uvw[2].u, static_cast<float>(before.position.x) + 0.5f);
        EXPECT_FLOAT_EQ(after.uvw[2].v, static_cast<float>(before.position.y) + 0.5f);
        EXPECT_FLOAT_EQ(after.uvw[2].w, 0.5f);
        EXPECT_EQ(after.uvw[2].spare, 3.0f) << "the spare travels untouched";
        EXPECT_EQ(after.position.x, before.position.x) << "geometry does not move";
    }
    // A channel the vertex does not have writes nothing.
    for (int32_t channel : {-1, 4, 1000}) {
        // Channels 0 to 3 exist, so these lie just below, just above and far beyond the range. The
        // comparison of the saved bytes covers the whole mesh, not only the coordinates.
        mapping->SetChannel(channel);
        std::unique_ptr<QorSurface> same(mapping->ModifySurfacePolygonal(*quad));
        EXPECT_EQ(mesh_test::SaveBytes(*same), mesh_test::SaveBytes(*quad)) << channel;
    }
    // NURBS surfaces pass through.
    QorSurfaceNURBS grid(nullptr);
    nurbs_test::AddGridPatch(grid, 4, 4, nurbs_test::FlatGrid);
    std::unique_ptr<QorSurface> passed(mapping->ModifySurfaceNURBS(grid));
    EXPECT_EQ(mesh_test::SaveBytes(*passed), mesh_test::SaveBytes(grid));
}

TEST_F(MappingOnANode, SavingAndLoadingTheStackKeepsTheLink) {
    mapping->SetType(M::kTypeSphere);
    const int32_t helperId = mapping->GetHelperNodeId();
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(Stack());
    // A second stack on the same node: after loading, two modifiers name the same helper.
    QorModifierStack loaded(node);
    ASSERT_EQ(loaded.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    // Entry 0 is the constructor. The dynamic_cast also proves that the class id was turned back
    // into the right class.
    auto* again = dynamic_cast<QorModifierMapping*>(loaded.GetEntry(1)->modifier);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetHelperNodeId(), helperId);
    EXPECT_EQ(again->GetType(), M::kTypeSphere);
    EXPECT_EQ(node->GetChildCount(), 1) << "loading makes no helper";
    // Moves the helper through the first modifier's id; the loaded one must see the new place, as
    // it shares the node.
    PlaceHelper();
    const QorVector p = AtGizmo(0, 1, 0);
    ExpectUVW(Project(*again, p), {0.25f, 0.5f, 0}, "the loaded modifier finds the helper");
    loaded.Clear();
    EXPECT_EQ(node->GetChildCount(), 0) << "the loaded modifier owns the link as the first did";
}

TEST(QorModifierMapping, ConstructionAnnouncesATreeUpdate) {
    vantor_test::BusRecorder recorder;
    QorMessageManager::SetGlobal(recorder.Bus());
    // One modifier is built and destroyed per pass. Two messages in all mean that either flag
    // announces the construction and that deletion without a node sends nothing.
    for (int32_t flag : {0, 1})
        QorModifierMapping mapping(nullptr, nullptr, flag);
    // The bus is taken away before the recorder that provides it goes out of scope.
    QorMessageManager::SetGlobal(nullptr);
    const auto updates = recorder.Of(QOR_MESSAGE_UI_WORLD_TREE_UPDATE);
    ASSERT_EQ(updates.size(), 2u);
    for (const auto& m : updates) {
        EXPECT_EQ(m.sender, "QorModifierMapping");
        EXPECT_EQ(m.param, 255);
        EXPECT_EQ(m.data, 0);
    }
}

// The modifier taken off the stack by an undoable removal lives on in the record; the helper goes
// when the record does, also when the node has left the tree meanwhile (the record holds it).
class MappingHeldByUndo : public ::testing::Test {
protected:
    MappingHeldByUndo() {
        registries.registry.Register(descriptor);
        node = new QorWorldNode(global.GetWorld(), global.GetWorld()->GetRoot(), QorWorldNode::kKindObject,
                                QorWorldNode::kRoleLeaf, 3, nullptr);
        // The node joins the world before the modifier is created, so the helper becomes part of
        // the world too and FindNode can reach it.
        global.GetWorld()->GetRoot()->AddChild(node);
        node->GetStack().Append(registries.constructor.Create(&node->GetStack(), 0), &registries.constructor, -1);
        mapping = static_cast<QorModifierMapping*>(descriptor->Create(&node->GetStack(), 0));
        node->GetStack().Append(mapping, descriptor, -1);
        node->GetStack().Evaluate();
    }
    void RemoveWithUndo() {
        auto* record = new QorHistoryRecord(21, "Transformation Remove - Mapping");
        record->SetTarget(node);
        record->SetModifier(0, mapping);
        // The 1 is the modifier's place on the stack, behind the constructor at 0; after Undo it
        // is found there again.
        record->SetId(0, 1);
        // Set before Remove, so that the modifier stays alive for the record instead of being
        // deleted with its helper.
        mapping->SetHidden(true);
        node->GetStack().Remove(mapping);
        // The history takes the record over, so it is not deleted here.
        global.GetHistory().PushUndo(record);
    }

    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(M::kClassId);
    QorEngine engine;
    // Refers into engine, which therefore has to be declared first: members are built in this
    // order.
    QorGlobal& global = engine.GetGlobal();
    modifier_test::TestRegistry registries;
    QorWorldNode* node;
    QorModifierMapping* mapping;
};

TEST_F(MappingHeldByUndo, TheHelperGoesWithTheRecord) {
    RemoveWithUndo();
    EXPECT_EQ(node->GetChildCount(), 1) << "undo can still bring it back";
    global.GetHistory().Undo();
    EXPECT_EQ(node->GetStack().IndexOf(mapping), 1);
    // After Undo the modifier is back on the stack, so clearing the history must leave it alone;
    // the next line uses it again.
    global.GetHistory().Clear();
    RemoveWithUndo();
    // Now the modifier is off the stack and only the record holds it, so clearing deletes it
    // together with the helper.
    global.GetHistory().Clear();
    EXPECT_EQ(node->GetChildCount(), 0);
}

TEST_F(MappingHeldByUndo, ARecordThatOutlivesTheNodesPlaceInTheTree) {
    RemoveWithUndo();
    // Read beforehand, because clearing the history below deletes the modifier.
    const int32_t helperId = mapping->GetHelperNodeId();
    global.GetWorld()->GetRoot()->RemoveChildById(node->GetId(), true);
    ASSERT_NE(global.GetWorld()->FindNode(helperId, false), nullptr) << "the record keeps the node and its helper";
    global.GetHistory().Clear();
    EXPECT_EQ(global.GetWorld()->FindNode(helperId, false), nullptr);
}

TEST(QorModifierMapping, ScriptWords) {
    QorModifierMapping mapping(nullptr, nullptr, 0);
    // None of these is checked against a track's range: 20000 is stored although the height's
    // maximum is 10000, and length 0 is accepted.
    for (const char* line : {"channel 9", "type Sphere", "length 0", "width 3.5", "height 20000"})
        EXPECT_EQ(surface_modifier_test::Script(mapping, line).result, 1) << line;
    EXPECT_EQ(mapping.GetChannel(), 9) << "stored without a range check";
    EXPECT_EQ(mapping.GetType(), M::kTypeSphere) << "the value is lower-cased";
    EXPECT_EQ(mapping.GetLength(), 0.0);
    EXPECT_EQ(mapping.GetWidth(), 3.5);
    EXPECT_EQ(mapping.GetHeight(), 20000.0);
    // A snapshot of the full saved state. It is compared twice, after the alignment words and at
    // the end, so the test mode line and the failing lines must not have changed anything either.
    const std::vector<uint8_t> before = chunk_test::SaveBytes(mapping);
    for (const char* word : {"alignx", "aligny", "alignz", "alignnormal", "alignview", "bbcenter", "bbfit"})
        EXPECT_EQ(surface_modifier_test::Script(mapping, word).result, 1) << word;
    EXPECT_EQ(chunk_test::SaveBytes(mapping), before) << "the alignment words change nothing";
    EXPECT_EQ(surface_modifier_test::Script(mapping, "type cube", true).result, 1);
    EXPECT_EQ(mapping.GetType(), M::kTypeSphere) << "test mode stores nothing";
    // The answer 0 means that the word is not one of this modifier's, unlike -1 for a known word
    // with a bad value.
    EXPECT_EQ(surface_modifier_test::Script(mapping, "strength 1").result, 0);
    const struct {
        const char* line;
        const char* message;
    } failures[] = {{"type box", "[plane, sphere, cylinder, cube, xyz] type expected."},
                    {"type", "[plane, sphere, cylinder, cube, xyz] type expected."},
                    {"channel x", "Int value expected."},
                    {"length x", "Float value expected."},
                    {"height", "Float value expected."}};
    // A missing value and a wrong one get the same message, as the two type lines show.
    for (const auto& f : failures) {
        const auto answer = surface_modifier_test::Script(mapping, f.line);
        EXPECT_EQ(answer.result, -1) << f.line;
        EXPECT_EQ(answer.text, f.message) << f.line;
    }
    EXPECT_EQ(chunk_test::SaveBytes(mapping), before);
}

} // namespace
