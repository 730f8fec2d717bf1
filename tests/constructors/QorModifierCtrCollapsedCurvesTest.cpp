/*
 * Exercises two constructors that hold ready-made geometry as a resource and output a copy of it
 * on evaluation. The tests append modifiers to a node's stack, call Evaluate, then compare the
 * constructor's output, the held resource and the final result through the shared resource
 * manager. Saved bytes carry the held resource as an id, so loading looks it up again instead of
 * storing the geometry. Because a constructor frees what it holds when destroyed, a test that
 * loads a second one onto the same resource must clear it with SetResource(nullptr) before that
 * one goes out of scope.
 */
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrPlane.h"
#include "scene/QorCamera.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "modifiers/ModifierTestSupport.h"

#include "core/QorHistoryRecord.h"
#include "modifiers/QorModifierBend.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/CurveTestSupport.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;

// Flattens the polygonal surfaces into x, y, z triples in surface and vertex order, so whole
// meshes compare with one ==. A null resource or one that is not an object gives an empty vector.
// Two failed lookups would therefore compare equal, so check a size before relying on equality.
std::vector<double> Positions(QorResource* resource) {
    std::vector<double> out;
    auto* object = dynamic_cast<QorObject*>(resource);
    if (object == nullptr)
        return out;
    for (int i = 0; i < object->GetSurfaceCount(); ++i) {
        auto* s = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(i));
        if (s == nullptr)
            continue;
        for (const QorPolyVertex& v : s->GetVertices()) {
            out.push_back(v.position.x);
            out.push_back(v.position.y);
            out.push_back(v.position.z);
        }
    }
    return out;
}

using EditableResource = ConstructorFixture;

// A plane bent by 90 degrees along x, collapsed: the editable constructor outputs the bent geometry.
TEST_F(EditableResource, CollapsingAPlaneAndABendGivesTheSameGeometryAndUndoRestoresTheStack) {
    const QorModifierDescriptor* bendClass = QorModifierStack::GetRegistry().FindByClassId(QorModifierBend::kClassId);
    ASSERT_NE(bendClass, nullptr);
    auto* plane = Build<QorModifierCtrPlane>();
    plane->widthSegments = 3;
    plane->depthSegments = 2;
    auto* deformer = static_cast<QorModifierBend*>(bendClass->Create(&node->GetStack(), 0));
    ASSERT_NE(deformer, nullptr);
    deformer->SetAxis(QorModifierAxial::kAxisX); // the plane lies in x and z
    deformer->SetAngle(90.0);
    node->GetStack().Append(deformer, bendClass, -1);
    node->GetStack().Evaluate();
    const std::vector<double> flat = Positions(node->GetStack().GetConstructorResource());
    const std::vector<double> deformed = Positions(resources.Find(node->GetStack().GetFinalResultId(), false));
    // 3 by 2 segments make 4 x 3 = 12 vertices with three coordinates each, 36 values. The exact
    // size also rules out the empty vector of a failed lookup.
    ASSERT_EQ(deformed.size(), 12u * 3u);
    ASSERT_EQ(flat.size(), deformed.size());
    // The bend must really move vertices; otherwise a collapse that kept the unbent plane would
    // pass the comparisons below.
    EXPECT_NE(flat, deformed);

    // The record the transformation commands make for a collapse.
    auto record = std::make_unique<QorHistoryRecord>(26, "Transformation Collapse to Bend");
    // Filled before Collapse, because afterwards entry 0 is the collapsed constructor and the
    // plane can no longer be read from the stack.
    record->SetModifier(0, node->GetStack().GetEntry(0)->modifier);
    record->SetModifier(1, deformer);
    record->SetFlag(0, 0);
    ASSERT_TRUE(node->GetStack().Collapse(deformer));
    ASSERT_EQ(node->GetStack().GetCount(), 1);
    auto* collapsed = dynamic_cast<QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(collapsed->GetCollapsedCount(), 2);
    // Names are kept in stack order, from the constructor at index 0 up to the modifier that was
    // collapsed to.
    EXPECT_EQ(collapsed->GetCollapsedName(0), QorString("Plane Constructor"));
    EXPECT_EQ(collapsed->GetCollapsedName(1), deformer->GetName());
    node->GetStack().Evaluate();
    EXPECT_EQ(Positions(node->GetStack().GetConstructorResource()), deformed);
    EXPECT_EQ(Positions(collapsed->GetResource()), deformed);
    // Equal positions but different objects: evaluation hands out a copy, so the held geometry is
    // not the one passed up the stack.
    EXPECT_NE(node->GetStack().GetConstructorResource(), collapsed->GetResource());
    EXPECT_GE(CountModifyEvents("QorModifierCtrCollapsed"), 1);
    EXPECT_EQ(Script(*collapsed, "width 3"), 0);

    // The record needs its node before it can be performed. Perform undoes the collapse and
    // returns a new record, which the caller owns.
    record->SetTarget(node);
    std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
    ASSERT_NE(redo, nullptr);
    ASSERT_EQ(node->GetStack().GetCount(), 2);
    // Compares pointers, not contents: undo has to put the original plane and bend back in their
    // old order, not equivalent new ones.
    EXPECT_EQ(node->GetStack().GetEntry(0)->modifier, plane);
    EXPECT_EQ(node->GetStack().GetEntry(1)->modifier, deformer);
    node->GetStack().Evaluate();
    EXPECT_EQ(Positions(resources.Find(node->GetStack().GetFinalResultId(), false)), deformed);
}

TEST_F(EditableResource, QuickEditBuilders) {
    const struct {
        const char* record;
        // A pointer to member lets one loop run the three builders, which share a signature. The
        // counts agree with each other: the cube's 6 quads split into 6 x 2 = 12 triangles, while
        // the tetrahedron's 4 faces are triangles already.
        QorObject* (QorModifierCtrCollapsed::*build)();
        int vertices, triangles, faces;
        bool quads;
    } cases[] = {
        {"Quick Edit Plane", &QorModifierCtrCollapsed::BuildQuickEditPlane, 4, 2, 1, true},
        {"Quick Edit Tetrahedron", &QorModifierCtrCollapsed::BuildQuickEditTetrahedron, 4, 4, 4, false},
        {"Quick Edit Cube", &QorModifierCtrCollapsed::BuildQuickEditCube, 8, 12, 6, true},
    };
    for (const auto& c : cases) {
        QorWorldNode* n = AddNode(c.record);
        auto* ctor = static_cast<QorModifierCtrCollapsed*>(
            Descriptor(QorModifierCtrCollapsed::kClassId)->Create(&n->GetStack(), 0));
        n->GetStack().Append(ctor, Descriptor(QorModifierCtrCollapsed::kClassId), -1);
        QorObject* object = (ctor->*c.build)();
        ASSERT_NE(object, nullptr) << c.record;
        // The builder itself makes the new object the held resource, so no SetResource call is
        // needed. Nothing was collapsed, hence no collapsed names.
        EXPECT_EQ(ctor->GetResource(), object);
        EXPECT_TRUE(object->IsPersistent());
        EXPECT_EQ(ctor->GetCollapsedCount(), 0);
        ASSERT_EQ(object->GetSurfaceCount(), 1);
        auto* s = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetVertexCount(), c.vertices) << c.record;
        EXPECT_EQ(s->GetTriangleCount(), c.triangles) << c.record;
        EXPECT_EQ(s->GetFaceCount(), c.faces) << c.record;
        for (const QorPolyFace& f : s->GetFaces())
            EXPECT_EQ(f.IsQuad(), c.quads) << c.record;
        // The surface refers to its info by id, and that id must resolve in the list of the node
        // the constructor sits on.
        const QorSurfaceInfo* info = n->GetSurfaceInfos().FindById(s->GetSurfaceInfoId());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetName(), QorString(c.record));
        for (const QorPolyVertex& v : s->GetVertices()) {
            const double length =
                std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
            EXPECT_NEAR(length, 1.0, 1e-9) << c.record;
            EXPECT_FLOAT_EQ(v.uvw[0].w, 0.5f);
        }
        // Evaluated, the node outputs an equal copy.
        n->GetStack().Evaluate();
        EXPECT_NE(n->GetStack().GetConstructorResource(), object);
        EXPECT_EQ(Positions(n->GetStack().GetConstructorResource()), Positions(object));
    }
}

TEST_F(EditableResource, FuzzedChunksFailCleanlyOrLoad) {
    QorModifierCtrCollapsed ctor(nullptr, nullptr, 0);
    ctor.AddCollapsedName("Plane Constructor");
    ctor.AddCollapsedName("Bend");
    const std::vector<uint8_t> stored = SaveBytes(ctor);
    // The fixed seed makes the generator start from the same state on each run, so a failing round
    // can be repeated.
    std::mt19937 random(6105u);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = stored;
        chunk_test::Damage(bytes, random);
        QorModifierCtrCollapsed loaded(nullptr, nullptr, 1);
        // Only an upper bound: an error result below zero passes too, but reporting more bytes
        // than the buffer has does not.
        EXPECT_LE(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

// The destructor takes out what the stored id names: an id naming another node's camera (a damaged
// or hand-made file) must not be taken, or deleting this node would free that camera.
TEST_F(EditableResource, AStoredIdOfACameraIsNotHeld) {
    auto* camera = Build<QorModifierCtrCamera>(AddNode("Camera"));
    // The camera belongs to a different node, and its id is valid in the same manager, so a lookup
    // by id alone would find it.
    const int32_t cameraId = camera->GetResourceId();
    QorWorldNode* n = AddNode("Editable");
    auto* ctor =
        static_cast<QorModifierCtrCollapsed*>(Descriptor(QorModifierCtrCollapsed::kClassId)->Create(&n->GetStack(), 0));
    n->GetStack().Append(ctor, Descriptor(QorModifierCtrCollapsed::kClassId), -1);
    QorObject* object = ctor->BuildQuickEditPlane();
    ASSERT_NE(object, nullptr);
    std::vector<uint8_t> bytes = SaveBytes(*ctor);
    {
        // Control case: with the bytes unchanged, the id resolves to the very object the live
        // constructor holds. That shows the later null comes from the changed id and not from a
        // load that never resolves ids.
        QorModifierCtrCollapsed loaded(&n->GetStack(), Descriptor(QorModifierCtrCollapsed::kClassId), 1);
        ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(loaded.GetResource(), object);
        EXPECT_EQ(SaveBytes(loaded), bytes);
        loaded.SetResource(nullptr); // the live constructor keeps it
    }
    // The id sits right after the modifier chunk.
    const size_t idAt = 8 + chunk_test::U32At(bytes, 12);
    chunk_test::PutU32(bytes, idAt, static_cast<uint32_t>(cameraId));
    {
        QorModifierCtrCollapsed loaded(&n->GetStack(), Descriptor(QorModifierCtrCollapsed::kClassId), 1);
        // A refused id is no load error: the chunk is still read to its end and the constructor
        // simply holds nothing.
        ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(loaded.GetResource(), nullptr);
    } // destroyed here: the camera must stay
    EXPECT_EQ(resources.Find(cameraId, false), static_cast<QorResource*>(camera->GetCamera()));
}

using CurvesConstructor = ConstructorFixture;

// Puts a curves constructor on the node with an empty, registered set of curves and evaluates
// once, so an output exists on return. Curves added later through GetResource() reach the output
// only at the next Evaluate.
QorModifierCtrCurves* AddCurvesNode(ConstructorFixture& f, QorWorldNode* n, QorResourceManager& resources) {
    const QorModifierDescriptor* d = QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrCurves::kClassId);
    auto* ctor = static_cast<QorModifierCtrCurves*>(d->Create(&n->GetStack(), 0));
    n->GetStack().Append(ctor, d, -1);
    QorCurves* curves = QorModifierCtrCurves::CreateCurves(n);
    resources.Add(curves);
    ctor->SetResource(curves);
    n->GetStack().Evaluate();
    return ctor;
}

TEST_F(CurvesConstructor, OutputsACopyAndCopiesGetTheirOwnCurves) {
    QorModifierCtrCurves* ctor = AddCurvesNode(*this, node, resources);
    auto* output = dynamic_cast<QorCurves*>(node->GetStack().GetConstructorResource());
    ASSERT_NE(output, nullptr);
    EXPECT_NE(output, ctor->GetResource());
    EXPECT_EQ(output->GetCurveCount(), 0);
    EXPECT_FALSE(output->IsPersistent());
    // Exactly one event, matching the single Evaluate in AddCurvesNode; a second evaluation there
    // would break this count.
    EXPECT_EQ(CountModifyEvents("QorModifierCtrCurves"), 1);
    EXPECT_EQ(Script(*ctor, "width 2"), 0);

    QorWorldNode* other = AddNode("Copy");
    QorModifier* copy = ctor->Clone(&other->GetStack(), 0);
    auto* copied = static_cast<QorModifierCtrCurves*>(copy);
    ASSERT_NE(copied->GetResource(), nullptr);
    EXPECT_NE(copied->GetResourceId(), ctor->GetResourceId());
    // The clone's curves belong to the node whose stack was passed to Clone, not to the source's
    // node.
    EXPECT_EQ(copied->GetResource()->GetOwnerNodeId(), other->GetId());
    const int32_t copyId = copied->GetResourceId();
    // The clone was never appended to a stack, so taking and dropping one reference destroys it,
    // and its curves must go with it. The id is read beforehand because the clone is gone
    // afterwards.
    copy->AddRef();
    copy->Release();
    EXPECT_EQ(resources.Find(copyId, false), nullptr);

    // Marking as deleted only hides the curves; they stay held, so restoring can show them again.
    ctor->MarkDeleted();
    EXPECT_TRUE(ctor->GetResource()->IsHidden());
    ctor->MarkRestored();
    EXPECT_FALSE(ctor->GetResource()->IsHidden());
}

TEST_F(CurvesConstructor, TheOutputsLengthTablesFollowTheNodesDisplayQuality) {
    auto* properties = new QorNodePropertiesCurves();
    node->SetProperties(properties);
    QorModifierCtrCurves* ctor = AddCurvesNode(*this, node, resources);
    ctor->GetResource()->AddCurve(
        curve_test::MakeCurve({curve_test::P(0, 0), curve_test::P(1, 2), curve_test::P(3, 1), curve_test::P(4, 4)}, 3)
            .release());
    std::vector<int32_t> sizes;
    for (int32_t quality : {0, 1, 2, 7}) {
        properties->quality = quality;
        // Changing the quality alone does not touch the existing output; the tables are sized
        // during evaluation. The output is fetched anew each round because evaluating may replace
        // it.
        node->GetStack().Evaluate();
        auto* output = dynamic_cast<QorCurves*>(node->GetStack().GetConstructorResource());
        ASSERT_NE(output, nullptr);
        ASSERT_EQ(output->GetCurveCount(), 1);
        sizes.push_back(output->GetCurve(0)->GetLengthTableSize());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
    // Any other quality leaves the tables as cloned; the held curves keep theirs throughout.
    EXPECT_EQ(sizes[3], ctor->GetResource()->GetCurve(0)->GetLengthTableSize());
}

TEST_F(CurvesConstructor, ChunkRoundTripAndAStoredIdOfAnotherKind) {
    QorModifierCtrCurves* ctor = AddCurvesNode(*this, node, resources);
    std::vector<uint8_t> bytes = SaveBytes(*ctor);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x61D0u);
    // Eight bytes of outer header, the modifier chunk, then a four-byte id at the very end. A
    // modifier chunk of 20 bytes would give 8 + 20 + 4 = 32, which is why the id can be
    // overwritten at size - 4 below.
    EXPECT_EQ(bytes.size(), 8 + chunk_test::U32At(bytes, 12) + 4);
    QorModifierCtrCurves loaded(&node->GetStack(), Descriptor(QorModifierCtrCurves::kClassId), 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetResource(), ctor->GetResource());
    EXPECT_EQ(SaveBytes(loaded), bytes);
    loaded.SetResource(nullptr); // the live constructor keeps it

    // An id that names an Object is not taken as the Curves.
    const int32_t objectId =
        node->GetStack().GetConstructorResource() != nullptr ? resources.Add(new QorObject(&world, node->GetId())) : -1;
    chunk_test::PutU32(bytes, bytes.size() - 4, static_cast<uint32_t>(objectId));
    QorModifierCtrCurves other(&node->GetStack(), Descriptor(QorModifierCtrCurves::kClassId), 1);
    ASSERT_EQ(other.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(other.GetResource(), nullptr);
    // The id is reset as well, so the constructor does not go on naming an object it refused.
    EXPECT_EQ(other.GetResourceId(), -1);

    std::mt19937 random(6106u);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = bytes;
        chunk_test::Damage(damaged, random);
        QorModifierCtrCurves fuzzed(&node->GetStack(), Descriptor(QorModifierCtrCurves::kClassId), 1);
        EXPECT_LE(fuzzed.Load(View(damaged), 0), static_cast<int>(damaged.size()));
        // Damage can turn the stored id into that of the live curves. Letting go before the
        // destructor runs keeps them from being freed while the first constructor still holds
        // them.
        fuzzed.SetResource(nullptr);
    }
}

} // namespace
