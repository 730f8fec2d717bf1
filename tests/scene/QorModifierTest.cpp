/*
 * Tests the base behaviour of a modifier: its chunk, its defaults, its undo record, and how it
 * turns an input resource into an output. Modify takes the input from a context and hands an
 * object on surface by surface, each kind of surface having its own operation, while curves are
 * passed on as a copy. RecordingDeformer notes each operation by name and shifts x, so the tests
 * can check both the path taken and the result. History, event log and display steps are set
 * through static functions, so each test resets them to null.
 */
#include "scene/QorModifier.h"

#include "core/QorControllerKey.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorNodePropertiesObject.h"

#include "scene/CurveTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using modifier_test::RecordingDeformer;
using modifier_test::StackFixture;
using modifier_test::TestConstructor;

// Releases through the reference count, as the stack and undo records do.
struct Released {
    // A new modifier starts with no references, so it is not yet owned by anyone. AddRef raises
    // the count to 1 and Release brings it back to 0, which frees the object by the same route as
    // in a stack. If another holder has a reference, the object outlives the pointer.
    void operator()(QorModifier* modifier) const {
        modifier->AddRef();
        modifier->Release();
    }
};
using ModifierPtr = std::unique_ptr<QorModifier, Released>;

TEST(QorModifier, AFreshModifierAndItsChunk) {
    ModifierPtr modifier(new QorModifier(nullptr, nullptr, 0));
    EXPECT_EQ(modifier->GetName(), QorString("Undefined"));
    EXPECT_EQ(modifier->GetId(), -1);
    EXPECT_TRUE(modifier->IsEnabled());
    EXPECT_TRUE(modifier->IsUndoArmed());
    EXPECT_EQ(modifier->GetAnimatable().GetCount(), 0);
    EXPECT_EQ(modifier->GetBaseKind(), 2);
    EXPECT_EQ(modifier->GetBaseName(), QorString("QorModifier"));

    const std::vector<uint8_t> bytes = SaveBytes(*modifier);
    const QorBaseClass& asBase = *modifier;
    // The qualified name turns virtual dispatch off and gives the size of the base part alone.
    // That part is a chunk of its own at offset 8, so the enabled byte follows it directly and the
    // parameter table's chunk starts one byte later.
    const size_t baseSize = static_cast<size_t>(asBase.QorBaseClass::GetSaveSize(0));
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x60);
    EXPECT_EQ(U32At(bytes, 4), bytes.size());
    EXPECT_EQ(bytes[8], 0x10);
    EXPECT_EQ(bytes[9], 0x10);
    EXPECT_EQ(bytes[8 + baseSize], 1) << "enabled byte";
    EXPECT_EQ(bytes[8 + baseSize + 1], 0x00);
    EXPECT_EQ(bytes[8 + baseSize + 2], 0x90) << "parameter table chunk";

    modifier->SetEnabled(false);
    modifier->SetName("Twisted");
    ModifierPtr loaded(new QorModifier(nullptr, nullptr, 1));
    const std::vector<uint8_t> changed = SaveBytes(*modifier);
    ASSERT_EQ(loaded->Load(View(changed), 0), static_cast<int>(changed.size()));
    EXPECT_FALSE(loaded->IsEnabled());
    EXPECT_EQ(loaded->GetName(), QorString("Twisted"));
    // Cuts the chunk at each length from 0 to one byte short of the whole. Each must fail, since
    // the size in the header or a field behind it is no longer covered by the data.
    for (size_t cut = 0; cut < changed.size(); ++cut) {
        std::vector<uint8_t> bytes2(changed.begin(), changed.begin() + static_cast<long>(cut));
        EXPECT_EQ(loaded->Load(View(bytes2), 0), QOR_LOAD_FAILED) << cut;
    }
}

// Derived modifiers override just what they need, so the defaults must be harmless: nothing is
// drawn, no mouse event is taken, there is no panel and no animation. DeformPoint gives the point
// back with its weight of 0.5, which a curved surface would need unchanged.
TEST(QorModifier, DefaultViewAndTimeOperationsAnswerNothing) {
    ModifierPtr modifier(new QorModifier(nullptr, nullptr, 0));
    const QorViewEvent event;
    EXPECT_FALSE(modifier->DrawGizmo(nullptr));
    EXPECT_FALSE(modifier->DrawInputPolygonal(nullptr, nullptr));
    EXPECT_FALSE(modifier->DrawOutputPolygonal(nullptr, nullptr));
    EXPECT_FALSE(modifier->OnViewLButtonDown(nullptr, event));
    EXPECT_FALSE(modifier->OnViewMouseMove(nullptr, event, 1, 1, 1, 1));
    EXPECT_EQ(modifier->CreateEditPanel(nullptr), nullptr);
    EXPECT_FALSE(modifier->IsAnimated());
    EXPECT_FALSE(modifier->IsKeyAtTime(0.0));
    const QorVector p(1, 2, 3, 0.5);
    const QorVector q = modifier->DeformPoint(p);
    EXPECT_EQ(q.w, 0.5);
    EXPECT_EQ(q.x, 1.0);
}

using ModifierUndo = StackFixture;

// Suppressing works for one call: the first RecordUndo makes no record but arms the modifier
// again, so the second one does. The record keeps a hidden copy with the state at that moment,
// shift 2, along with the node and the modifier's id, so it does not depend on the live modifier.
TEST_F(ModifierUndo, ARecordOnlyWhenArmed) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    AddConstructor();
    RecordingDeformer* deformer = AddDeformer(2.0);
    deformer->SuppressNextUndo();
    deformer->RecordUndo();
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_TRUE(deformer->IsUndoArmed());
    deformer->RecordUndo();
    QorModifier::SetHistoryManager(nullptr);
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord* record = history.GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 23);
    EXPECT_EQ(record->GetDescription(), QorString("Transformation Change - Recording Deformer"));
    EXPECT_EQ(record->GetTarget(), node);
    EXPECT_EQ(record->GetInt(0), deformer->GetId());
    auto* copy = dynamic_cast<RecordingDeformer*>(record->GetModifier(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, deformer);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->resets, 1);
    EXPECT_DOUBLE_EQ(copy->shift, 2.0);
    history.Clear();
}

using ModifierGeometry = StackFixture;

// The input must stay as it was, so the output is a separate object whose six points differ by 3
// in x and in nothing else. A plain shift does not tilt a triangle, so the normal stays equal, and
// the bounding box begins at 0 + 3. The log is attached for one evaluation, which gives the single
// event.
TEST_F(ModifierGeometry, TheDefaultOperationsDeformAnObjectSurfaceBySurface) {
    QorEventManager log;
    QorModifier::SetEventLog(&log);
    AddConstructor(6);
    RecordingDeformer* deformer = AddDeformer(3.0);
    Stack().Evaluate();
    QorModifier::SetEventLog(nullptr);
    EXPECT_EQ(deformer->calls, (std::vector<std::string>{"object", "polygonal"}));
    EXPECT_EQ(deformer->points, 6);

    QorObject* input = Result(CachedId(0));
    QorObject* output = Result(CachedId(1));
    ASSERT_NE(output, input);
    ASSERT_EQ(output->GetSurfaceCount(), 1);
    const auto* before = static_cast<QorSurfacePolygonal*>(input->GetSurface(0));
    const auto* after = static_cast<QorSurfacePolygonal*>(output->GetSurface(0));
    ASSERT_EQ(after->GetVertexCount(), before->GetVertexCount());
    for (int i = 0; i < after->GetVertexCount(); ++i) {
        const QorPolyVertex& a = after->GetVertices()[static_cast<size_t>(i)];
        const QorPolyVertex& b = before->GetVertices()[static_cast<size_t>(i)];
        EXPECT_DOUBLE_EQ(a.position.x, b.position.x + 3.0);
        EXPECT_DOUBLE_EQ(a.position.y, b.position.y);
        EXPECT_DOUBLE_EQ(a.position.w, b.position.w);
    }
    EXPECT_DOUBLE_EQ(after->GetTriangles()[0].normal.z, before->GetTriangles()[0].normal.z);
    EXPECT_DOUBLE_EQ(output->GetBoundingBox(MatrixIdentity()).GetMinimum().x, 3.0);

    ASSERT_EQ(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(0);
    EXPECT_EQ(event.GetType(), 3);
    EXPECT_EQ(event.GetSource(), QorString("RecordingDeformer"));
    EXPECT_EQ(event.GetDescription(), QorString("ModifySurfacePolygonal : Grid"));
}

// A context without an input stands for a stage with nothing below it. Modify then returns before
// the object operation and leaves the output null, which the stack takes as no result.
TEST_F(ModifierGeometry, WithoutInputNothingIsStored) {
    RecordingDeformer* deformer = AddDeformer();
    QorModifierContext context(node, &resources);
    deformer->Modify(context);
    EXPECT_EQ(context.GetOutput(), nullptr);
    EXPECT_TRUE(deformer->calls.empty());
}

using ModifierChunk = StackFixture;

TEST_F(ModifierChunk, AnInnerChunkOfAnotherVersionIsSkippedAndTheFieldsStillRead) {
    RecordingDeformer* deformer = AddDeformer(6.5);
    deformer->SetName("Renamed");
    std::vector<uint8_t> bytes = SaveBytes(*deformer);
    // Offset 8 is where the inner base chunk starts, and its version follows the two byte id. An
    // unfamiliar version makes the loader step over that chunk by its size, so the stored name is
    // lost and the default returns, while the shift behind it is still read as 6.5.
    bytes[8 + 2] = 1;
    ModifierPtr loaded(registries.deformer.Create(&Stack(), 1));
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded->GetName(), QorString("Recording Deformer"));
    EXPECT_DOUBLE_EQ(static_cast<RecordingDeformer*>(loaded.get())->shift, 6.5);

    // Another class's chunk leaves the defaults.
    bytes[0] = 0x01;
    ModifierPtr other(registries.deformer.Create(&Stack(), 1));
    EXPECT_EQ(other->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_DOUBLE_EQ(static_cast<RecordingDeformer*>(other.get())->shift, 1.0);
}

// Each parameter track writes into a field of its modifier. After a load or a clone it has to
// point at the new object's field; a track still bound to the source would move the source's shift
// away from 0. The keys run from 0 to 10 over the times 0 to 10, so time 5 gives 5.
TEST_F(ModifierChunk, LoadedParametersDriveTheirOwnFields) {
    RecordingDeformer* deformer = AddDeformer(0.0);
    QorController* track = deformer->GetAnimatable().Find("Shift");
    track->InsertKey(QorControllerKey(0.0f, 0.0));
    track->InsertKey(QorControllerKey(10.0f, 10.0));
    const std::vector<uint8_t> bytes = SaveBytes(*deformer);
    ModifierPtr loaded(registries.deformer.Create(&Stack(), 1));
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_TRUE(loaded->IsAnimated());
    loaded->SetTime(10.0);
    EXPECT_DOUBLE_EQ(static_cast<RecordingDeformer*>(loaded.get())->shift, 10.0);
    EXPECT_DOUBLE_EQ(deformer->shift, 0.0) << "the source's field is not the one driven";

    // A clone drives its own field too.
    ModifierPtr clone(deformer->Clone(&Stack(), 0));
    clone->SetTime(5.0);
    EXPECT_DOUBLE_EQ(static_cast<RecordingDeformer*>(clone.get())->shift, 5.0);
    EXPECT_DOUBLE_EQ(deformer->shift, 0.0);
}

TEST_F(ModifierGeometry, NURBSSurfacesAreDeformedAndTessellatedAtTheNodesQuality) {
    QorSurfaceNURBS::SetDisplayStepsProvider(&QorNodePropertiesObject::GetNURBSStepsOf);
    auto* properties = new QorNodePropertiesObject();
    properties->nurbsQuality = QorNodePropertiesObject::kQualityHigh;
    node->SetProperties(properties);
    RecordingDeformer* deformer = AddDeformer(2.0);
    QorObject input(&world, node->GetId());
    auto* sheet = new QorSurfaceNURBS(&node->GetSurfaceInfos());
    nurbs_test::AddGridPatch(*sheet, 4, 4, nurbs_test::FlatGrid);
    auto* mesh = new QorSurfacePolygonal(&node->GetSurfaceInfos());
    mesh->AllocateMesh(3, 1, 1, 0, 0);
    input.AddSurface(sheet);
    input.AddSurface(mesh);

    std::unique_ptr<QorObject> output(deformer->ModifyObject(input));
    // The provider is gone before the levels are compared, so the 8 found below was set while
    // ModifyObject ran. The output's surface takes the quality of the node, while the input's
    // stays at level 4.
    QorSurfaceNURBS::SetDisplayStepsProvider(nullptr);
    EXPECT_EQ(deformer->calls, (std::vector<std::string>{"object", "nurbs", "polygonal"}));
    ASSERT_EQ(output->GetSurfaceCount(), 2);
    auto* moved = dynamic_cast<QorSurfaceNURBS*>(output->GetSurface(0));
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved, sheet);
    // Control points are moved like mesh vertices: x grows by 2 and the weight stays, since
    // changing it would bend the surface instead of shifting it.
    for (int i = 0; i < moved->GetControlPointCount(); ++i) {
        EXPECT_DOUBLE_EQ(moved->GetControlPoint(i)->x, sheet->GetControlPoint(i)->x + 2.0);
        EXPECT_DOUBLE_EQ(moved->GetControlPoint(i)->w, sheet->GetControlPoint(i)->w);
    }
    EXPECT_EQ(moved->GetPatch(0)->GetLevel(), 8) << "high display quality";
    EXPECT_EQ(sheet->GetPatch(0)->GetLevel(), 4) << "the input is not touched";
    EXPECT_EQ(output->GetSurface(1)->GetKind(), QorSurface::kPolygonal);
    output->RemoveAllSurfaces();
}

TEST_F(ModifierGeometry, CurvesAndOtherResourcesAreHandedOnAsCopies) {
    RecordingDeformer* deformer = AddDeformer(2.0);
    auto* curves = new QorCurves(&world, node->GetId());
    curves->AddCurve(
        curve_test::MakeCurve({curve_test::P(0, 0), curve_test::P(1, 0), curve_test::P(2, 1)}, 2).release());
    resources.Add(curves);
    QorModifierContext context(node, &resources);
    context.SetInput(curves);
    deformer->Modify(context);
    EXPECT_EQ(deformer->calls, (std::vector<std::string>{"curves"}));
    auto* copy = dynamic_cast<QorCurves*>(context.GetOutput());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, curves);
    EXPECT_EQ(copy->GetCurveCount(), 1);
    EXPECT_FALSE(copy->IsPersistent());
    EXPECT_EQ(resources.Find(copy->GetId(), false), copy);

    // A second run replaces the copy under the same id.
    const int32_t id = copy->GetId();
    deformer->Modify(context);
    EXPECT_EQ(context.GetOutput()->GetId(), id);
    EXPECT_NE(context.GetOutput(), copy);
}

} // namespace
