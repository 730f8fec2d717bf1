// The polygonal editor's refresh after a pick rewrites only what the pick changed: a table of
// seeded random selections, picks and drags, each compared with the same gesture refreshed whole on
// one thread (the surface, its world copy, pivot, normal, counts and records), and undone back to
// the bytes before it.

#include "PolyEditorFixture.h"
#include "PolyEditorView.h"

#include "core/QorMessageIds.h"
#include "platform/QorParallelFor.h"
#include "raster/QorPickTests.h"
#include "raster/QorViewMath.h"
#include "scene/QorPolyDragMath.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// A front view of 1000 × 1000 pixels on [-2.5, 2.5]² whose picks go through the view maths and
// the raster's tests, and which offers its tests to the editor's threads as the program's views do.
class MathView : public PolyEditorView {
public:
    MathView() {
        record.viewType = QorViewState::kTypeFront;
        record.centre = QorVector(0.0, 0.0, 0.0, 1.0);
        record.zoom = QorVector(0.005, 0.005, 0.005, 0.0);
        QorViewMath::UpdateViewMatrices(record, eye_, kSize, kSize);
    }
    QorViewMath Math() const { return QorViewMath(record, kSize, kSize, eye_); }
    double GetZoom() const override { return Math().GetZoom(); }
    QorVector ScreenToWorld(int32_t x, int32_t y) const override { return Math().ScreenToWorld(x, y); }
    std::array<int32_t, 2> WorldToScreen(const QorVector& p) const override {
        const std::array<int, 2> s = Math().WorldToScreen(p);
        return {s[0], s[1]};
    }
    QorVector ScreenDeltaToWorld(double dx, double dy) const override { return Math().ScreenDeltaToWorld(dx, dy); }
    bool PickTestPoint(QorPickRequest& request, const QorVector& p) override {
        const QorViewMath math = Math();
        return run_ != nullptr ? run_->tests.PickTestPoint(request, p)
                               : QorPickTests(record, math).PickTestPoint(request, p);
    }
    bool PickTestSegment(QorPickRequest& request, const QorVector& a, const QorVector& b) override {
        const QorViewMath math = Math();
        return run_ != nullptr ? run_->tests.PickTestSegment(request, a, b)
                               : QorPickTests(record, math).PickTestSegment(request, a, b);
    }
    void BeginPickRun() override {
        if (depth_++ == 0)
            run_ = std::make_unique<Run>(record, Math());
    }
    void EndPickRun() override {
        if (depth_ > 0 && --depth_ == 0)
            run_.reset();
    }
    const QorPickTests* GetPickRunTests() const override { return run_ != nullptr ? &run_->tests : nullptr; }

    static constexpr int kSize = 1000;

private:
    struct Run {
        Run(const QorViewState& state, const QorViewMath& viewMath) : math(viewMath), tests(state, math) {}
        const QorViewMath math;
        const QorPickTests tests;
    };
    QorViewEye eye_;
    std::unique_ptr<Run> run_;
    int depth_ = 0;
};

// n × n quads on [-2, 2]² in z = 0.
void BuildGrid(QorSurfacePolygonal& surface, int32_t n) {
    const int32_t row = n + 1;
    surface.AllocateMesh(row * row, 2 * n * n, n * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t y = 0; y <= n; ++y)
        for (int32_t x = 0; x <= n; ++x)
            vertices[static_cast<size_t>(y * row + x)].Set(QorVector(-2.0 + 4.0 * x / n, -2.0 + 4.0 * y / n, 0.0, 1.0),
                                                           QorVector(), 0, 0, 0);
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const int32_t f = y * n + x;
            const int32_t a = y * row + x;
            triangles[static_cast<size_t>(2 * f)].Set(a, a + 1, a + row + 1);
            triangles[static_cast<size_t>(2 * f + 1)].Set(a, a + row + 1, a + row);
            faces[static_cast<size_t>(f)].SetQuad(a, a + 1, a + row + 1, a + row, 2 * f, 2 * f + 1);
        }
}

enum Gesture { kClick, kRectangle, kMoveDrag };

struct RefreshCase {
    const char* name;
    int32_t kind;
    int32_t operation;
    Gesture gesture;
    bool world;
};

class PolyPickRefresh : public PolyEditor, public ::testing::WithParamInterface<RefreshCase> {
protected:
    PolyPickRefresh() {
        // A grid over more elements than a block of the picks' threads, the cube's rings of three
        // beside it.
        QorSurfacePolygonal& surface = *Surface();
        BuildGrid(surface, 130);
        QorSurfacePolygonal cube(nullptr);
        BuildUnitCube(cube);
        surface.Append(cube);
        surface.BuildEdges();
        surface.ComputeTriangleNormals();
        surface.ComputeVertexNormals();
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
        global.GetHistory().Clear();
    }
    ~PolyPickRefresh() override { QorParallel::SetThreadCount(0); }

    // A random selection of about one in share of every kind, refreshed whole.
    void RandomSelection(std::mt19937& random, uint32_t share) {
        QorSurfacePolygonal& surface = *Surface();
        const auto pick = [&](auto& list) {
            for (auto& element : list)
                PSel::SetSelected(element, random() % share == 0);
        };
        pick(surface.GetVertices());
        pick(surface.GetTriangles());
        pick(surface.GetFaces());
        pick(surface.GetTriangleEdges());
        pick(surface.GetFaceEdges());
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    }
    // The display bits made for another kind: the next gesture finds them stale and refreshes whole.
    void StaleDisplay(int32_t kind) {
        bridge->elementMode = kind == PSel::kVertices ? PSel::kFaces : PSel::kVertices;
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        bridge->elementMode = kind;
    }
    void Perform(const RefreshCase& c, const std::array<int32_t, 4>& at) {
        if (c.gesture == kClick) {
            editor->PickPoint(&view, at[0], at[1], true);
        } else if (c.gesture == kRectangle) {
            editor->PickRect(&view, at[0], at[1], at[2], at[3]);
        } else {
            global.GetEditingState()->SetTool(1);
            QorViewEvent press;
            press.x = at[0];
            press.y = at[1];
            if (editor->ViewLButtonDown(&view, press))
                return;
            editor->BeginDrag(&view, 1);
            view.dragState = QorPolyDragMath::DragStateOf(1);
            editor->ViewMouseMove(&view, press, at[2] % 7, at[3] % 5, at[2] % 7, at[3] % 5);
            editor->ViewMouseMove(&view, press, 3, -2, at[2] % 7 + 3, at[3] % 5 - 2);
            view.dragState = 0;
            editor->ViewLButtonUp(&view, press);
        }
    }

    struct Result {
        std::vector<uint8_t> surface;
        std::vector<uint8_t> world;
        QorVector pivot;
        QorVector normal;
        int32_t selected = 0;
        int32_t item = 0;
        int undos = 0;
        int updates = 0;
    };
    Result Capture() {
        Result r;
        r.surface = Saved();
        const QorSurfacePolygonal* world = editor->GetWorldCopy();
        r.world.resize(static_cast<size_t>(world->GetSaveSize(0)));
        world->Save(r.world.data(), 0);
        r.pivot = global.GetEditingState()->transformCentre;
        r.normal = bridge->elementNormal;
        // The Select page's figures, after its own refresh.
        r.selected = PSel::Count(*Surface(), bridge->elementMode).selected;
        EXPECT_EQ(editor->CountSelection().selected, r.selected);
        r.item = Page().GetCurrentItem();
        r.undos = Undos();

        r.updates = Count(QOR_MESSAGE_UI_VIEW_UPDATE);
        listener->messages.clear();
        return r;
    }
    static void ExpectSame(const Result& a, const Result& b, int step) {
        EXPECT_EQ(a.undos, b.undos) << step;
        EXPECT_EQ(a.updates, b.updates) << step;
        // A gesture that changed nothing refreshed nothing: the display the whole run started
        // from was made stale on purpose.
        if (a.undos == 0 && a.updates == 0)
            return;
        EXPECT_EQ(a.surface, b.surface) << step;
        EXPECT_EQ(a.world, b.world) << step;
        EXPECT_EQ(a.pivot.x, b.pivot.x) << step;
        EXPECT_EQ(a.pivot.y, b.pivot.y) << step;
        EXPECT_EQ(a.pivot.z, b.pivot.z) << step;
        EXPECT_EQ(a.normal.x, b.normal.x) << step;
        EXPECT_EQ(a.normal.y, b.normal.y) << step;
        EXPECT_EQ(a.normal.z, b.normal.z) << step;
        EXPECT_EQ(a.selected, b.selected) << step;
        EXPECT_EQ(a.item, b.item) << step;
    }

    MathView view;
};

// Each step: a random selection; the gesture as the editor runs it; its undo back to the bytes
// before it; then the same gesture from the same selection with the display made stale and one
// thread, which refreshes whole, giving the same surface, copy, pivot, normal, counts and records.
TEST_P(PolyPickRefresh, MatchesTheWholeRefreshAndUndoesToTheBytesBefore) {
    const RefreshCase& c = GetParam();
    bridge->elementMode = c.kind;
    bridge->selectionOperation = c.operation;
    bridge->coordinateMode = c.world ? 1 : 0;
    // The node off the origin, so that the world copy differs from the surface.
    ASSERT_TRUE(Run("select Box").done);
    ASSERT_TRUE(Run("move <0.25, -0.125, 0.5>").done);
    std::mt19937 random(20261215u + static_cast<uint32_t>(c.kind * 16 + c.operation * 4 + c.gesture));
    int recorded = 0;
    for (int step = 0; step < 4; ++step) {
        QorParallel::SetThreadCount(0);
        RandomSelection(random, step % 3 == 0 ? 2 : 40);
        global.GetHistory().Clear();
        listener->messages.clear();
        const std::vector<uint8_t> before = Saved();
        const auto coordinate = [&] { return 250 + static_cast<int32_t>(random() % 500); };
        const std::array<int32_t, 4> at{coordinate(), coordinate(), coordinate(), coordinate()};

        Perform(c, at);
        const Result quick = Capture();
        // A drag's press may record its click before the drag's own record.
        ASSERT_LE(quick.undos, c.gesture == kMoveDrag ? 2 : 1);
        recorded += quick.undos;
        for (int undo = 0; undo < quick.undos; ++undo)
            global.GetHistory().Undo();
        ASSERT_EQ(Saved(), before) << step;

        // The same selection again, refreshed as the side bar refreshes after an undo, then the
        // whole refresh.
        global.GetHistory().Clear();
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged | CQorEditEditorPolygonal::kSelectionChanged);
        ASSERT_EQ(Saved(), before) << step;
        StaleDisplay(c.kind);
        QorParallel::SetThreadCount(1);
        listener->messages.clear();
        Perform(c, at);
        const Result whole = Capture();
        ExpectSame(quick, whole, step);
        // Back to the surface before, so that the next step starts from normals of the whole pass.
        for (int undo = 0; undo < whole.undos; ++undo)
            global.GetHistory().Undo();
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kGeometryChanged | CQorEditEditorPolygonal::kSelectionChanged);
    }
    EXPECT_GT(recorded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, PolyPickRefresh,
    ::testing::Values(RefreshCase{"VertexClickSet", PSel::kVertices, PSel::kSet, kClick, false},
                      RefreshCase{"VertexClickToggleWorld", PSel::kVertices, PSel::kToggle, kClick, true},
                      RefreshCase{"EdgeClickAdd", PSel::kEdges, PSel::kAdd, kClick, false},
                      RefreshCase{"TriangleClickSet", PSel::kTriangles, PSel::kSet, kClick, true},
                      RefreshCase{"FaceClickRemove", PSel::kFaces, PSel::kRemove, kClick, false},
                      RefreshCase{"VertexRectangleSet", PSel::kVertices, PSel::kSet, kRectangle, true},
                      RefreshCase{"EdgeRectangleToggle", PSel::kEdges, PSel::kToggle, kRectangle, false},
                      RefreshCase{"TriangleRectangleAdd", PSel::kTriangles, PSel::kAdd, kRectangle, false},
                      RefreshCase{"FaceRectangleSet", PSel::kFaces, PSel::kSet, kRectangle, true},
                      RefreshCase{"VertexMoveDrag", PSel::kVertices, PSel::kAdd, kMoveDrag, false},
                      RefreshCase{"FaceMoveDragWorld", PSel::kFaces, PSel::kAdd, kMoveDrag, true}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// A click on a large grid records the elements it changed, not every element's bits.
TEST_F(PolyEditor, AClickOnALargeMeshRecordsOnlyWhatItChanged) {
    BuildGrid(*Surface(), 120);
    Surface()->BuildEdges();
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
    global.GetHistory().Clear();
    MathView view;
    for (int32_t kind : {PSel::kVertices, PSel::kEdges, PSel::kTriangles, PSel::kFaces}) {
        bridge->elementMode = kind;
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        const int undos = Undos();
        editor->PickPoint(&view, 500 + kind, 500 + kind, true);
        ASSERT_EQ(Undos(), undos + 1) << kind;
        // The list counts and a few elements with their bits, against some 30,000 ints for the
        // bits of every element.
        EXPECT_LT(global.GetHistory().GetUndoAt(0)->GetIntCount(), 64) << kind;
    }
}

} // namespace
