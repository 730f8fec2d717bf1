/*
 * Checks a modifier that moves, turns and scales whole objects and curves through one matrix. The
 * first tests use a free-standing modifier: its tracks, the matrix built from its parameters, its
 * script words, and its saved chunk, both intact and damaged. The later ones put it above a
 * constructor in a node's stack, where evaluating the stack passes the constructor's mesh through
 * it, or call its modify methods directly with other input. The same parameters also drive the
 * gizmo, and the last test takes a change back and forth through the engine's history. A recurring
 * rule is that the pivot places the gizmo but never affects the geometry.
 */
#include "modifiers/QorModifierXForm.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "engine/QorEngine.h"
#include "core/QorEventManager.h"
#include "engine/QorGlobal.h"
#include "core/QorHistoryManager.h"
#include "modifiers/ModifierTestSupport.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorBoundingVolume.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "scene/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using modifier_test::StackFixture;

// Runs one script line against the modifier and returns its code: 1 for accepted, 0 for an unknown
// word, -1 for a bad value. If asked for, the context's text is copied out whatever the code was.
int ScriptXForm(QorModifierXForm& xform, const std::string& text, bool test = false, std::string* error = nullptr) {
    script_test::TokenizedLine line(text);
    QorScriptContext context(&line.line, test, "None");
    const int result = xform.SetParameterFromScript(context);
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

// Exact comparison, w included, for values that are only stored and copied, never computed.
bool Same(const QorVector& a, const QorVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// For computed positions: allows rounding and leaves w unchecked.
void ExpectXFormNear(const QorVector& got, const QorVector& expected, const std::string& label) {
    EXPECT_NEAR(got.x, expected.x, 1e-12) << label;
    EXPECT_NEAR(got.y, expected.y, 1e-12) << label;
    EXPECT_NEAR(got.z, expected.z, 1e-12) << label;
}

TEST(QorModifierXForm, RegisteredWithItsTwelveColouredTracks) {
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(0x200);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->GetName(), QorString("XForm"));
    // Created without a stack, so the test has to delete it; the cast below only looks at the same
    // object.
    std::unique_ptr<QorModifier> made(descriptor->Create(nullptr, 0));
    auto* xform = dynamic_cast<QorModifierXForm*>(made.get());
    ASSERT_NE(xform, nullptr);

    // The maximum has no column because it is 1e6 for every track. Scale alone has minimum 0 and
    // default 1.
    struct Track {
        const char* name;
        int32_t editId, spinnerId;
        double minimum, defaultValue;
    };
    const Track tracks[] = {
        {"Translate X", 1005, 1534, -1e6, 0}, {"Translate Y", 1006, 1538, -1e6, 0},
        {"Translate Z", 1007, 1537, -1e6, 0}, {"Rotate X", 1202, 1535, -1e6, 0},
        {"Rotate Y", 1203, 1536, -1e6, 0},    {"Rotate Z", 1204, 1541, -1e6, 0},
        {"Scale X", 1205, 1542, 0, 1},        {"Scale Y", 1206, 1539, 0, 1},
        {"Scale Z", 1207, 1540, 0, 1},        {"Pivot X", 1208, 1545, -1e6, 0},
        {"Pivot Y", 1209, 1544, -1e6, 0},     {"Pivot Z", 1210, 1543, -1e6, 0},
    };
    const QorAnimatable& table = xform->GetAnimatable();
    // Fatal, because the loop below indexes twelve tracks.
    ASSERT_EQ(table.GetCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const QorController* track = table.GetAt(i);
        const Track& expected = tracks[i];
        EXPECT_EQ(track->GetName(), QorString(expected.name)) << i;
        EXPECT_EQ(track->GetEditControlId(), expected.editId) << expected.name;
        EXPECT_EQ(track->GetSliderControlId(), expected.spinnerId) << expected.name;
        EXPECT_EQ(track->GetMinimum(), expected.minimum) << expected.name;
        EXPECT_EQ(track->GetMaximum(), 1e6) << expected.name;
        EXPECT_EQ(track->GetDefault(), expected.defaultValue) << expected.name;
        // The tracks come in x, y, z triples, coloured red, green and blue. Index 7, Scale Y,
        // gives 7 % 3 = 1 and so green.
        const int component = i % 3;
        EXPECT_EQ(track->GetColor().r, component == 0 ? 1.0f : 0.0f) << expected.name;
        EXPECT_EQ(track->GetColor().g, component == 1 ? 1.0f : 0.0f) << expected.name;
        EXPECT_EQ(track->GetColor().b, component == 2 ? 1.0f : 0.0f) << expected.name;
    }
}

TEST(QorModifierXForm, MatrixIsTranslateRotateScaleWithoutThePivot) {
    QorModifierXForm xform(nullptr, nullptr, 0);
    ExpectXFormNear(QorMatrix::Transform(xform.GetMatrix(), QorVector(1, 2, 3, 1)), QorVector(1, 2, 3, 1), "identity");

    xform.SetTranslate(QorVector(1, 0, 0, 1));
    xform.SetRotate(QorVector(0, 0, 90, 1));
    xform.SetScale(QorVector(2, 3, 1, 1));
    // (1, 1, 1) scaled to (2, 3, 1), turned about z to (-3, 2, 1), moved to (-2, 2, 1).
    ExpectXFormNear(QorMatrix::Transform(xform.GetMatrix(), QorVector(1, 1, 1, 1)), QorVector(-2, 2, 1, 1), "TRS");

    const QorMatrix before = xform.GetMatrix();
    xform.SetPivot(QorVector(7, 8, 9, 1));
    const QorMatrix after = xform.GetMatrix();
    // Compared exactly: the same parameters go through the same arithmetic, so even a rounding
    // difference would mean that the pivot took part.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(after.m[r][c], before.m[r][c]) << "the pivot does not enter the matrix";

    xform.SetPreMatrix(MatrixTranslation(QorVector(0, 0, 10)));
    // The turn is about z and the z scale is 1, so the shift of 10 arrives whole: z goes from 1 to
    // 11, while x and y stay as they were.
    ExpectXFormNear(QorMatrix::Transform(xform.GetMatrix(), QorVector(1, 1, 1, 1)), QorVector(-2, 2, 11, 1),
               "pre-matrix in front");
}

TEST(QorModifierXForm, ScriptWords) {
    QorModifierXForm xform(nullptr, nullptr, 0);
    EXPECT_EQ(ScriptXForm(xform, "translation 1 2 3"), 1);
    EXPECT_EQ(ScriptXForm(xform, "rotation 10 20 30"), 1);
    EXPECT_EQ(ScriptXForm(xform, "scale 0 0.5 2"), 1) << "not clamped";
    // A script line gives three numbers; w is always stored as 1.
    EXPECT_TRUE(Same(xform.GetTranslate(), QorVector(1, 2, 3, 1)));
    EXPECT_TRUE(Same(xform.GetRotate(), QorVector(10, 20, 30, 1)));
    EXPECT_TRUE(Same(xform.GetScale(), QorVector(0, 0.5, 2, 1)));
    EXPECT_EQ(ScriptXForm(xform, "pivot 1 1 1"), 0) << "the pivot has no word";
    EXPECT_EQ(ScriptXForm(xform, "translation 9 9 9", true), 1);
    EXPECT_TRUE(Same(xform.GetTranslate(), QorVector(1, 2, 3, 1))) << "test mode stores nothing";

    // The lines fail at different places: a missing third number, a bad first one and a bad last
    // one.
    for (const char* bad : {"translation 1 2", "rotation x 1 1", "scale 1 1 y"}) {
        std::string error;
        EXPECT_EQ(ScriptXForm(xform, bad, false, &error), -1) << bad;
        EXPECT_EQ(error, "Float value expected.") << bad;
    }
    EXPECT_TRUE(Same(xform.GetRotate(), QorVector(10, 20, 30, 1)));
    // "scale 1 1 y" holds two good numbers before the bad one. Storing them as they were read
    // would have left (1, 1, 2), so all three have to parse before anything is stored.
    EXPECT_TRUE(Same(xform.GetScale(), QorVector(0, 0.5, 2, 1)));
}

// Gives the parameters distinct values that are not defaults, so that swapped or lost fields show
// up. It only sets values; keys on the tracks are added by the test that needs them.
void Keyed(QorModifierXForm& xform) {
    xform.SetTranslate(QorVector(1.5, -2, 3, 1));
    xform.SetRotate(QorVector(10, 20, -30, 1));
    xform.SetScale(QorVector(2, 0.5, 1.25, 1));
    xform.SetPivot(QorVector(0.25, 0.5, 0.75, 1));
    QorMatrix pre = MatrixRotationX(33.0);
    // Column 3 holds the translation, so this moves x by 0.125. The value is exact in binary and
    // can be compared without a tolerance after saving.
    pre.m[0][3] = 0.125;
    xform.SetPreMatrix(pre);
}

TEST(QorModifierXForm, ChunkLayoutAndRoundTrip) {
    QorModifierXForm xform(nullptr, nullptr, 0);
    Keyed(xform);
    // The key at time 0 repeats the current value of 20, and the one at time 10 gives the loaded
    // copy something different to move to.
    xform.GetAnimatable().Find("Rotate Y")->InsertKey(QorControllerKey(0.0f, 20.0));
    xform.GetAnimatable().Find("Rotate Y")->InsertKey(QorControllerKey(10.0f, 60.0));
    const std::vector<uint8_t> bytes = SaveBytes(xform);
    // The qualified name switches off virtual dispatch and yields the size of the base class part
    // alone. The offsets below count from there, so they hold whatever the base class saves.
    const int32_t n = static_cast<const QorModifier&>(xform).QorModifier::GetSaveSize(0);
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), n + 800);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x6200u);
    EXPECT_EQ(chunk_test::I32At(bytes, 4), n + 800);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[8 + n + i], 0) << "reserved " << i;
    // Skips the 8-byte chunk header and the base class part. From here come 16 reserved bytes,
    // four vectors of 32 bytes at 16, 48, 80 and 112, the visible byte at 144 and the matrices
    // from 152. The pre-matrix at 664 ends at 664 + 128 = 792, and with the header that makes the
    // 800.
    const size_t at = 8 + static_cast<size_t>(n);
    EXPECT_EQ(chunk_test::F64At(bytes, at + 16), 1.5);
    EXPECT_EQ(chunk_test::F64At(bytes, at + 48 + 16), -30.0) << "rotate z";
    EXPECT_EQ(chunk_test::F64At(bytes, at + 80 + 8), 0.5) << "scale y";
    EXPECT_EQ(chunk_test::F64At(bytes, at + 112 + 16), 0.75) << "pivot z";
    EXPECT_EQ(bytes[at + 144], 1) << "visible";
    const QorMatrix matrix = xform.GetMatrix();
    // Matrices are stored row by row, so element 3 is the x translation. The local matrix holds
    // 1.5 without the pre-matrix's share.
    EXPECT_EQ(chunk_test::F64At(bytes, at + 152 + 3 * 8), 1.5) << "local matrix translation";
    EXPECT_EQ(chunk_test::F64At(bytes, at + 664 + 3 * 8), 0.125) << "pre-matrix";
    // The pre-matrix turns about x, which leaves x alone, so the two x translations simply add up
    // to 1.625.
    EXPECT_NEAR(matrix.m[0][3], 0.125 + 1.5, 1e-12);

    QorModifierXForm loaded(nullptr, nullptr, 1);
    // On success Load returns the offset just past the chunk, here the whole buffer.
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_TRUE(Same(loaded.GetTranslate(), xform.GetTranslate()));
    EXPECT_TRUE(Same(loaded.GetRotate(), xform.GetRotate()));
    EXPECT_TRUE(Same(loaded.GetScale(), xform.GetScale()));
    EXPECT_TRUE(Same(loaded.GetPivot(), xform.GetPivot()));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(loaded.GetPreMatrix().m[r][c], xform.GetPreMatrix().m[r][c]);
    // Saving again also covers the stored fields that have no getter check above.
    EXPECT_EQ(SaveBytes(loaded), bytes);

    // The tracks must drive the members of their own modifier. At time 10 the loaded copy's y
    // rotation becomes 60; the original, whose time was not set, keeps 20.
    loaded.SetTime(10.0);
    EXPECT_DOUBLE_EQ(loaded.GetRotate().y, 60.0) << "the loaded track drives the loaded component";
    EXPECT_EQ(xform.GetRotate().y, 20.0);

    std::unique_ptr<QorModifier> clone(loaded.Clone(nullptr, 0));
    // Compared with a fresh save, not with the earlier bytes, because SetTime has since changed
    // the y rotation from 20 to 60.
    EXPECT_EQ(SaveBytes(*clone), SaveBytes(loaded));
}

TEST(QorModifierXForm, DamagedChunksFailCleanly) {
    QorModifierXForm xform(nullptr, nullptr, 0);
    Keyed(xform);
    const std::vector<uint8_t> good = SaveBytes(xform);
    std::vector<uint8_t> shortened = good;
    // Offset 4 holds the chunk size. Declaring 8 bytes too few leaves no room for the full set of
    // fields, and Load has to refuse the chunk.
    chunk_test::PutU32(shortened, 4, static_cast<uint32_t>(good.size() - 8));
    QorModifierXForm untouched(nullptr, nullptr, 1);
    EXPECT_EQ(untouched.Load(View(shortened), 0), QOR_LOAD_FAILED);
    // None of the saved 1.5, -2, 3 or the w of 1 may show after a refused load.
    EXPECT_TRUE(Same(untouched.GetTranslate(), QorVector(0, 0, 0, 0)));

    // A fixed seed gives the same damage on every run, so the iteration number in a failure
    // message is enough to repeat it.
    std::mt19937 random(0x6200);
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> bytes = good;
        chunk_test::Damage(bytes, random);
        QorModifierXForm loaded(nullptr, nullptr, 1);
        const int end = loaded.Load(View(bytes), 0);
        // Damage may hit a plain value and still load, so success is allowed too, but the returned
        // offset must then lie inside the buffer.
        EXPECT_TRUE(end == QOR_LOAD_FAILED || (end > 0 && end <= static_cast<int>(bytes.size()))) << i;
        (void)loaded.GetMatrix();
    }
}

// An Object of the test constructor (a row of quads in the x-y plane) below an XForm.
class XFormOnAStack : public StackFixture {
protected:
    // The constructor goes in first, as the XForm works on the result of the entry below it. The
    // log is attached last, so building the stack is not recorded by it.
    XFormOnAStack() {
        node->SetName("Box");
        AddConstructor(6);
        xform = static_cast<QorModifierXForm*>(QorModifierXForm::Create(&Stack(), 0));
        Stack().Append(xform, xform->GetDescriptor(), -1);
        QorModifier::SetEventLog(&log);
    }
    // The log pointer is static and outlasts the fixture, while the log is a member. It has to be
    // detached before the members are destroyed, or later modifiers would write to a dead object.
    ~XFormOnAStack() override { QorModifier::SetEventLog(nullptr); }
    // Evaluates the stack and returns the first surface of the end result, or nullptr if there is
    // no object or no surface. The cast relies on the test constructor making polygon meshes.
    QorSurfacePolygonal* Final() {
        Stack().Evaluate();
        QorObject* object = Result(Stack().GetFinalResultId());
        return object != nullptr && object->GetSurfaceCount() > 0
                   ? static_cast<QorSurfacePolygonal*>(object->GetSurface(0))
                   : nullptr;
    }

    QorEventManager log;
    QorModifierXForm* xform;
};

TEST_F(XFormOnAStack, MovesTurnsAndScalesTheObjectNotTheNode) {
    const QorMatrix placement = node->GetTransform().GetMatrix();
    QorSurfacePolygonal* plain = Final();
    ASSERT_NE(plain, nullptr);
    std::vector<QorVector> input;
    // Copies the positions, because each later call of Final evaluates the stack again and the old
    // surface cannot be relied on.
    for (int i = 0; i < plain->GetVertexCount(); ++i)
        input.push_back(plain->GetVertices()[static_cast<size_t>(i)].position);
    ASSERT_EQ(input.size(), 6u);
    ExpectXFormNear(input[5], QorVector(2, 1, 0, 1), "a new XForm changes nothing");

    xform->SetTranslate(QorVector(1, 0, 0, 1));
    QorSurfacePolygonal* moved = Final();
    ASSERT_NE(moved, nullptr);
    // The added vector has w = 0, so the sum keeps the point's own w.
    for (size_t i = 0; i < input.size(); ++i)
        ExpectXFormNear(moved->GetVertices()[i].position, QorVector::Add(input[i], QorVector(1, 0, 0, 0)), "moved");
    EXPECT_NEAR(moved->GetBoundingBox(MatrixIdentity()).GetMinimum().x, 1.0, 1e-12) << "the volume moves too";
    const QorMatrix still = node->GetTransform().GetMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(still.m[r][c], placement.m[r][c]);

    xform->SetTranslate(QorVector(0, 0, 0, 1));
    xform->SetRotate(QorVector(90, 0, 0, 1));
    xform->SetScale(QorVector(2, 2, 2, 1));
    // Far from the mesh, so using it by mistake could not go unnoticed: (2, 1, 0) would land at
    // (-1, 15, -3) instead of (4, 0, 2).
    xform->SetPivot(QorVector(5, 5, 5, 1));
    QorSurfacePolygonal* turned = Final();
    ASSERT_NE(turned, nullptr);
    // About the modifier's origin, whatever the pivot: (x, y, 0) -> (2x, 0, 2y).
    for (size_t i = 0; i < input.size(); ++i)
        ExpectXFormNear(turned->GetVertices()[i].position, QorVector(2 * input[i].x, 0, 2 * input[i].y, 1), "turned");
    const QorVector normal = turned->GetTriangles()[0].normal;
    // The flat mesh starts in the x-y plane and the quarter turn about x brings its normal onto
    // the y axis. The absolute value leaves the sign, which depends on the winding, open.
    EXPECT_NEAR(std::fabs(normal.y), 1.0, 1e-12) << "triangle normals recomputed";

    ASSERT_GE(log.GetCount(), 1);
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetType(), 3);
    EXPECT_EQ(event.GetSource(), QorString("QorModifierXForm"));
    // rfind with position 0 is a test for the beginning; the rest of the text is left open.
    EXPECT_EQ(event.GetDescription().ToStdString().rfind("ModifyObject : ", 0), 0u);
}

// A sphere known only by its kind and bounding volume, as the analytic kinds are to the engine.
class AnalyticSphere : public QorSurface {
public:
    explicit AnalyticSphere(QorSurfaceInfoList* list) : QorSurface(list, kSphere), list_(list) {}
    // Returns a new object that belongs to the caller. The constructor needs the info list, which
    // is why the class keeps its own pointer to it.
    QorSurface* Clone() const override {
        auto* copy = new AnalyticSphere(list_);
        copy->CopyFrom(*this);
        return copy;
    }

private:
    QorSurfaceInfoList* list_;
};

TEST_F(XFormOnAStack, AnalyticSurfacesAreTransformedWhole) {
    QorObject input(&world, node->GetId());
    auto* sphere = new AnalyticSphere(&node->GetSurfaceInfos());
    sphere->GetBoundingVolume()->SetBox(0, QorVector(-1, -1, -1, 1), QorVector(1, 1, 1, 1));
    input.AddSurface(sphere);
    xform->SetScale(QorVector(2, 2, 2, 1));
    std::unique_ptr<QorObject> output(xform->ModifyObject(input));
    ASSERT_EQ(output->GetSurfaceCount(), 1);
    EXPECT_EQ(output->GetSurface(0)->GetKind(), QorSurface::kSphere);
    // Read from the input after the call, so the factor of 2 below also fails if the input itself
    // had been scaled in place.
    const double before = sphere->GetBoundingVolume()->GetWorldHalfExtent(0);
    // Without this, an empty volume would pass the checks below as 0 = 2 * 0.
    EXPECT_GT(before, 0.0);
    EXPECT_NEAR(output->GetSurface(0)->GetBoundingVolume()->GetWorldHalfExtent(0), 2 * before, 1e-12);
    EXPECT_NEAR(output->GetSurface(0)->GetBoundingVolume()->GetWorldHalfExtent(2), 2 * before, 1e-12);
}

TEST_F(XFormOnAStack, MovesCurves) {
    auto* curves = new QorCurves(&world, node->GetId());
    curves->SetName("Path");
    // release() hands the curve over to the container, so no unique_ptr deletes it as well.
    curves->AddCurve(
        curve_test::MakeCurve({curve_test::P(0, 0), curve_test::P(1, 0), curve_test::P(2, 1)}, 2).release());
    resources.Add(curves);
    xform->SetTranslate(QorVector(1, 0, 0, 1));
    xform->SetRotate(QorVector(0, 0, 90, 1));
    std::unique_ptr<QorResource> result(xform->ModifyCurves(*curves));
    auto* moved = dynamic_cast<QorCurves*>(result.get());
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(moved->GetCurveCount(), 1);
    // (x, y) turned a quarter about z to (-y, x), then moved by +1 x.
    ExpectXFormNear(moved->GetCurve(0)->GetControlPoint(2).GetPosition(), QorVector(0, 2, 0, 1), "end point");
    ExpectXFormNear(curves->GetCurve(0)->GetControlPoint(2).GetPosition(), QorVector(2, 1, 0, 1), "input untouched");
    const QorEvent event = log.GetEvent(log.GetCount() - 1);
    EXPECT_EQ(event.GetSource(), QorString("QorModifierXForm"));
    // The full text can be compared here because the curves were named "Path" above.
    EXPECT_EQ(event.GetDescription(), QorString("ModifyCurves : Path"));
}

TEST_F(XFormOnAStack, GizmoSitsAtThePivotPlacedByTheNode) {
    node->GetTransform().SetTranslate(0, 0, 4, 1);
    // The node's matrices have to be brought up to date after the change, before the gizmo reads
    // the placement.
    node->GetTransform().UpdateMatrices();
    node->UpdateTransform();
    xform->SetPivot(QorVector(1, 2, 3, 1));
    xform->SetRotate(QorVector(0, 45, 0, 1));
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    EXPECT_TRUE(xform->DrawGizmoTo(list));
    ASSERT_EQ(list.GetCommands().size(), 1u);
    const auto& command = list.GetCommands()[0];
    EXPECT_EQ(command.kind, QorDrawCommandList::Kind::TransformGizmo);
    // The pivot (1, 2, 3) plus the node's shift of 4 along z gives (1, 2, 7). The 45 degrees
    // travel separately in the command's angles and do not move the point.
    ExpectXFormNear(command.points[0], QorVector(1, 2, 7, 1), "at the placed pivot");
    EXPECT_EQ(command.angles.y, 45.0);

    Stack().SetShowEndResult(false);
    // Drawing adds to the list, so without clearing it the first command would still be the one
    // from before.
    list.Clear();
    xform->DrawGizmoTo(list);
    ExpectXFormNear(list.GetCommands()[0].points[0], QorVector(1, 2, 3, 1), "in the modifier's frame");
}

// A parameter change recorded by the modifier is undone and redone through the engine's history.
class XFormUndo : public ::testing::Test {
protected:
    // Builds a world with one node whose stack holds a constructor at entry 0 and the XForm at
    // entry 1, then evaluates it once so that the change under test starts from a finished result.
    XFormUndo() {
        registries.registry.Register(xformDescriptor);
        node = new QorWorldNode(global.GetWorld(), global.GetWorld()->GetRoot(), QorWorldNode::kKindObject,
                                QorWorldNode::kRoleLeaf, 3, nullptr);
        global.GetWorld()->GetRoot()->AddChild(node);
        auto* constructor = registries.constructor.Create(&node->GetStack(), 0);
        node->GetStack().Append(constructor, &registries.constructor, -1);
        xform = static_cast<QorModifierXForm*>(xformDescriptor->Create(&node->GetStack(), 0));
        node->GetStack().Append(xform, xformDescriptor, -1);
        node->GetStack().Evaluate();
    }
    // Looks the modifier up in the stack each time instead of using xform, since undo and redo may
    // put another object in its place. Returns nullptr if the entry is of another type.
    QorModifierXForm* Current() { return dynamic_cast<QorModifierXForm*>(node->GetStack().GetEntry(1)->modifier); }

    const QorModifierDescriptor* xformDescriptor = QorModifierStack::GetRegistry().FindByClassId(0x200);
    QorEngine engine;
    // Refers into engine, so it has to be declared after it.
    QorGlobal& global = engine.GetGlobal();
    modifier_test::TestRegistry registries;
    QorWorldNode* node;
    QorModifierXForm* xform;
};

TEST_F(XFormUndo, AParameterChangeIsUndoneAndRedone) {
    // Has to come before the change: it records the state that Undo brings back, here a
    // translation of 0.
    xform->RecordUndo();
    xform->SetTranslate(QorVector(3, 0, 0, 1));
    node->GetStack().Evaluate();
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    global.GetHistory().Undo();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetTranslate().x, 0.0);
    global.GetHistory().Redo();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetTranslate().x, 3.0);
    // Members are destroyed in reverse order, so registries goes before engine. Clearing here
    // drops the recorded steps while both still exist.
    global.GetHistory().Clear();
}

} // namespace
