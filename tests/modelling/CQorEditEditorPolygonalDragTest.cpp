// Presses and drags of the polygonal editor in a view: the press's result, one undo record per
// gesture, the steps of the tool modes and the extrude press with its drag.

#include "EditedMeshViews.h"
#include "PolyEditorFixture.h"
#include "PolyEditorView.h"
#include "ShiftKeyInput.h"

#include "command/QorKeyState.h"
#include "core/QorMessageIds.h"
#include "scene/QorPolyDragMath.h"
#include "platform/QorParallelFor.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// A wavy n × n quad grid at unit spacing: enough vertices that a tool step and the normal pass span several
// blocks of the worker threads.
void BuildUnitSpacedWavyGrid(QorSurfacePolygonal& surface, int32_t n) {
    const int32_t side = n + 1;
    surface.AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
            surface.GetVertices()[static_cast<size_t>(j * side + i)].Set(
                QorVector(i, j, 2.0 * std::sin(0.3 * i) * std::cos(0.2 * j), 1.0), QorVector(), 0, 0, 0);
    int32_t t = 0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            surface.GetTriangles()[static_cast<size_t>(t)].Set(a, b, c);
            surface.GetTriangles()[static_cast<size_t>(t + 1)].Set(a, c, d);
            surface.GetFaces()[static_cast<size_t>(j * n + i)].SetQuad(a, b, c, d, t, t + 1);
            t += 2;
        }
    surface.BuildEdges();
    surface.ComputeTriangleNormals();
    surface.ComputeVertexNormals();
}

class PolyDrag : public PolyEditor {
protected:
    // Add, so that a press on a selected element keeps the rest of the selection.
    PolyDrag() {
        UseTwoQuads();
        bridge->selectionOperation = PSel::kAdd;
    }

    void Select(int32_t kind, std::initializer_list<int32_t> elements) {
        bridge->elementMode = kind;
        for (int32_t k = 1; k <= 4; ++k)
            PSel::ApplyToAll(*Surface(), k, PSel::kUnselectAll);
        for (int32_t i : elements)
            PSel::ApplyToElement(*Surface(), kind, i, PSel::kAdd, true);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    }
    // A wavy grid of side n in the box, on a moved and turned node.
    void UseWavyGridOnATurnedNode(int32_t n) {
        ASSERT_TRUE(Run("select Box").done);
        ASSERT_TRUE(Run("move <5, -2, 1>").done);
        ASSERT_TRUE(Run("rotate <20, 0, 35> world").done);
        BuildUnitSpacedWavyGrid(*Surface(), n);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
    }
    // Vertex mode with every k-th vertex selected, after the refresh a selection change runs.
    void SelectEveryVertex(int32_t k) {
        bridge->elementMode = PSel::kVertices;
        for (int32_t kind = 1; kind <= 4; ++kind)
            PSel::ApplyToAll(*Surface(), kind, PSel::kUnselectAll);
        for (int32_t v = 0; v < Surface()->GetVertexCount(); v += k)
            PSel::ApplyToElement(*Surface(), PSel::kVertices, v, PSel::kAdd, true);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    }
    // A press at (x, y), the view's drag when the press leaves one, and the steps (dx, dy each),
    // then the release. False when the press kept the drag from starting.
    bool Gesture(int32_t mode, int32_t x, int32_t y, std::initializer_list<std::pair<int32_t, int32_t>> steps,
                 bool middle = false) {
        global.GetEditingState()->SetTool(mode);
        QorViewEvent press;
        press.x = x;
        press.y = y;
        const bool done = middle ? editor->ViewMButtonDown(&view, press) : editor->ViewLButtonDown(&view, press);
        if (done)
            return false;
        editor->BeginDrag(&view, mode);
        view.dragState = QorPolyDragMath::DragStateOf(mode);
        int32_t totalDx = 0;
        int32_t totalDy = 0;
        for (const auto& [dx, dy] : steps) {
            totalDx += dx;
            totalDy += dy;
            editor->ViewMouseMove(&view, press, dx, dy, totalDx, totalDy);
        }
        view.dragState = 0;
        editor->ViewLButtonUp(&view, press);
        return true;
    }
    QorVector At(int32_t v) const { return Surface()->GetVertices()[static_cast<size_t>(v)].position; }
    std::string TopUndo() { return global.GetHistory().GetUndoAt(0)->GetString(0).ToStdString(); }
    void ExpectUndoRedo(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        global.GetHistory().Undo();
        EXPECT_EQ(Saved(), before);
        global.GetHistory().Redo();
        EXPECT_EQ(Saved(), after);
    }
    // Every normal as a fresh full pass gives it.
    void ExpectFreshNormals() {
        std::unique_ptr<QorSurfacePolygonal> fresh(Surface()->Clone());
        fresh->ComputeTriangleNormals();
        fresh->ComputeVertexNormals();
        for (int32_t v = 0; v < fresh->GetVertexCount(); ++v) {
            const QorVector& a = fresh->GetVertices()[static_cast<size_t>(v)].normal;
            const QorVector& b = Surface()->GetVertices()[static_cast<size_t>(v)].normal;
            EXPECT_NEAR(QorVector::Subtract(a, b).Length(), 0.0, 1e-12) << v;
        }
    }

    PolyEditorView view;
};

TEST_F(PolyDrag, APressStartsNoDragWhenNothingIsSelectedSaveForMovePivot) {
    struct Case {
        int32_t mode;
        int32_t x, y;
        bool done;
    };
    // (50, 50) hits no vertex; (1, 1) hits vertex 0.
    const Case cases[] = {{1, 50, 50, true}, {1, 1, 1, false}, {4, 50, 50, false}, {2, 50, 50, true}, {0, 1, 1, false}};
    for (const Case& c : cases) {
        Select(PSel::kVertices, {});
        global.GetEditingState()->SetTool(c.mode);
        QorViewEvent press;
        press.x = c.x;
        press.y = c.y;
        EXPECT_EQ(editor->ViewLButtonDown(&view, press), c.done) << c.mode << " " << c.x;
    }
    bridge->elementMode = PSel::kNone;
    global.GetEditingState()->SetTool(1);
    QorViewEvent press;
    EXPECT_FALSE(editor->ViewLButtonDown(&view, press));
    EXPECT_FALSE(editor->BeginDrag(&view, 1));
}

TEST_F(PolyDrag, AMoveIsOneUndoStepAndAMoveOfNothingLeavesNone) {
    Select(PSel::kVertices, {0, 1});
    const std::vector<uint8_t> before = Saved();
    const int undos = Undos();
    // Pressed on vertex 0, which is selected already: no Select record.
    ASSERT_TRUE(Gesture(1, 1, 1, {{5, 0}, {5, -2}}));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Move");
    EXPECT_DOUBLE_EQ(At(0).x, 10.0);
    EXPECT_DOUBLE_EQ(At(1).x, 110.0);
    EXPECT_DOUBLE_EQ(At(4).x, 200.0);
    ExpectFreshNormals();
    const std::vector<uint8_t> after = Saved();
    ExpectUndoRedo(before, after);
    EXPECT_GE(Count(QOR_MESSAGE_STATUS_XYZ), 2);

    const int again = Undos();
    ASSERT_TRUE(Gesture(1, 10, 0, {}));
    EXPECT_EQ(Undos(), again);
    EXPECT_EQ(Saved(), after);
}

TEST_F(PolyDrag, AMovePivotDragMovesNoVertex) {
    Select(PSel::kVertices, {0});
    const std::vector<uint8_t> before = Saved();
    const QorVector pivot = global.GetEditingState()->transformCentre;
    const int undos = Undos();
    ASSERT_TRUE(Gesture(4, 60, 60, {{7, 0}}));
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), undos);
    EXPECT_DOUBLE_EQ(global.GetEditingState()->transformCentre.x, pivot.x + 7.0);
}

TEST_F(PolyDrag, RotateAndScaleTurnAboutThePivot) {
    // The right quad's face selected: its rings move once each.
    Select(PSel::kFaces, {1});
    const QorVector pivot = global.GetEditingState()->transformCentre;
    ASSERT_NEAR(pivot.x, 150.0, 1e-9);
    ASSERT_TRUE(Gesture(3, 150, 50, {{100, 0}}));
    EXPECT_EQ(TopUndo(), "Scale");
    // Factor 1.3 along x in the front view about x = 150.
    EXPECT_NEAR(At(1).x, 150.0 - 50.0 * 1.3, 1e-9);
    EXPECT_NEAR(At(4).x, 150.0 + 50.0 * 1.3, 1e-9);
    EXPECT_NEAR(At(2).x, At(6).x, 1e-12) << "a ring moved twice or apart";
    EXPECT_DOUBLE_EQ(At(0).x, 0.0);
    ASSERT_TRUE(Gesture(2, 150, 50, {{0, -180}}));
    EXPECT_EQ(TopUndo(), "Rotate");
    ExpectFreshNormals();
}

TEST_F(PolyDrag, ABendOutAndBackGivesTheStartShape) {
    Select(PSel::kVertices, {0, 1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> before = Saved();
    std::vector<QorVector> start;
    for (int32_t v = 0; v < Surface()->GetVertexCount(); ++v)
        start.push_back(At(v));
    ASSERT_TRUE(Gesture(15, 1, 1, {{30, 5}, {-30, -5}}));
    for (int32_t v = 0; v < Surface()->GetVertexCount(); ++v)
        EXPECT_NEAR(QorVector::Subtract(At(v), start[static_cast<size_t>(v)]).Length(), 0.0, 1e-12) << v;
    // A bend that went somewhere is one step.
    const int undos = Undos();
    ASSERT_TRUE(Gesture(15, 1, 1, {{30, 5}}));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Bend Tool");
    EXPECT_GE(Count(QOR_MESSAGE_STATUS_TOOL), 1);
    (void)before;
}

TEST_F(PolyDrag, AMagnetDragUndoesAndRedoes) {
    Select(PSel::kVertices, {0});
    const std::vector<uint8_t> before = Saved();
    const int undos = Undos();
    ASSERT_TRUE(Gesture(7, 1, 1, {{3, 0}, {4, 0}}));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Move Magnet");
    EXPECT_NE(Saved(), before);
    ExpectUndoRedo(before, Saved());
}

TEST_F(PolyDrag, AnExtrudePressAndItsDragAreOneUndoStep) {
    bridge->elementMode = PSel::kFaces;
    Select(PSel::kFaces, {});
    const std::vector<uint8_t> before = Saved();
    const int32_t vertices = Surface()->GetVertexCount();
    const int undos = Undos();
    // The press selects the left face and extrudes it; the drag pushes it along its normal.
    ASSERT_TRUE(Gesture(10, 50, 50, {{4, 0}, {2, 0}}));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Extrude");
    EXPECT_EQ(Surface()->GetVertexCount(), vertices + 4);
    const QorPolyFace& face = Surface()->GetFaces()[0];
    const QorVector normal = Surface()->GetTriangles()[static_cast<size_t>(face.triangles[0])].normal;
    EXPECT_NEAR(std::abs(QorVector::Dot(QorVector::Subtract(At(face.vertices[0]), At(0)), normal)), 6.0, 1e-9);
    ExpectFreshNormals();
    ExpectUndoRedo(before, Saved());
}

TEST_F(PolyDrag, ExtrudeInsetAndBevelPressesOutsideFacesModeDoNothing) {
    Select(PSel::kVertices, {});
    const std::vector<uint8_t> before = Saved();
    for (int32_t mode : {10, 11, 12}) {
        global.GetEditingState()->SetTool(mode);
        QorViewEvent press;
        press.x = 1;
        press.y = 1;
        EXPECT_TRUE(editor->ViewLButtonDown(&view, press)) << mode;
        EXPECT_EQ(Saved(), before) << mode;
    }
    EXPECT_EQ(Undos(), 0);
}

TEST_F(PolyDrag, InsetAndBevelPressesGrowTheFaceAndDragIt) {
    for (int32_t mode : {11, 12}) {
        UseTwoQuads();
        Select(PSel::kFaces, {0});
        const std::vector<uint8_t> before = Saved();
        const int undos = Undos();
        ASSERT_TRUE(Gesture(mode, 50, 50, {{-3, 0}}));
        EXPECT_EQ(Undos(), undos + 1) << mode;
        EXPECT_EQ(TopUndo(), mode == 11 ? "Inset" : "Bevel");
        EXPECT_EQ(Surface()->GetFaceCount(), 2 + 4);
        ExpectUndoRedo(before, Saved());
    }
}

// Every element kind and tool mode once: a press on the selection, two steps and the release make
// one undo record exactly when the surface changed, leave a sound surface, and Undo gives back its
// bytes.
TEST_F(PolyDrag, EveryKindAndModeIsOneUndoStepThatUndoes) {
    const int32_t modes[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (int32_t kind = PSel::kVertices; kind <= PSel::kFaces; ++kind) {
        for (int32_t mode : modes) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " mode " << mode);
            UseTwoQuads();
            bridge->elementMode = kind;
            PSel::ApplyToAll(*Surface(), kind, PSel::kSelectAll);
            editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
            const std::vector<uint8_t> before = Saved();
            const int undos = Undos();
            // The centre of the left face: a face, a triangle, or near no vertex.
            Gesture(mode, 52, 50, {{6, -3}, {4, 2}});
            const QorSurfacePolygonal& s = *Surface();
            for (const QorPolyVertex& vertex : s.GetVertices()) {
                ASSERT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                            std::isfinite(vertex.position.z));
                ASSERT_TRUE(vertex.next == -1 || (vertex.next >= 0 && vertex.next < s.GetVertexCount()));
            }
            for (const QorPolyTriangle& triangle : s.GetTriangles())
                for (int32_t corner : triangle.vertices)
                    ASSERT_TRUE(corner >= 0 && corner < s.GetVertexCount());
            const bool changed = Saved() != before;
            EXPECT_EQ(Undos(), undos + (changed ? 1 : 0));
            if (changed) {
                global.GetHistory().Undo();
                EXPECT_EQ(Saved(), before);
            }
        }
    }
}

// Seeded gestures of every record form on the cube, whose corners are rings of three: the drags
// and the spread face operations record only their elements, a region's operation the whole
// surface; Undo gives back the bytes before the press, Redo those after the release, and Undo
// again the first ones.
TEST_F(PolyDrag, SeededGesturesUndoAndRedoToTheSavedBytesInTheirRecordForm) {
    struct Case {
        const char* name;
        int32_t kind;
        std::vector<int32_t> selected;
        int32_t mode;
        bool shift;
        bool elementForm;
    };
    const Case cases[] = {
        {"move vertices", PSel::kVertices, {0, 5}, 1, false, true},
        {"rotate edges", PSel::kEdges, {0, 3}, 2, false, true},
        {"scale triangles", PSel::kTriangles, {2, 7}, 3, false, true},
        {"move faces along the normal", PSel::kFaces, {1}, 5, false, true},
        {"magnet", PSel::kVertices, {0}, 7, false, true},
        {"bend", PSel::kVertices, {0, 1, 2, 3}, 15, false, true},
        {"twist faces", PSel::kFaces, {0, 4}, 20, false, true},
        {"extrude", PSel::kFaces, {0, 2}, 10, false, true},
        {"inset", PSel::kFaces, {1}, 11, false, true},
        {"bevel", PSel::kFaces, {3, 4}, 12, false, true},
        {"region extrude", PSel::kFaces, {0, 2}, 10, true, false},
        {"region bevel", PSel::kFaces, {0, 2}, 12, true, false},
    };
    ShiftKey shift;
    global.GetKeyState().SetInput(&shift);
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            UseCube();
            Select(c.kind, {});
            for (int32_t i : c.selected)
                PSel::ApplyToElement(*Surface(), c.kind, i, PSel::kAdd, true);
            editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
            std::mt19937 random(seed);
            // Right and up only: dx - dy grows, so no gesture ends where it began.
            std::uniform_int_distribution<int32_t> right(1, 6);
            std::uniform_int_distribution<int32_t> up(-6, 0);
            std::vector<std::pair<int32_t, int32_t>> steps(1 + random() % 3);
            for (auto& step : steps)
                step = {right(random), up(random)};
            const std::vector<uint8_t> before = Saved();
            const int undos = Undos();
            shift.down = c.shift;
            // Far from the cube: the press changes no selection.
            global.GetEditingState()->SetTool(c.mode);
            QorViewEvent press;
            press.x = 500;
            press.y = 500;
            ASSERT_FALSE(editor->ViewLButtonDown(&view, press));
            shift.down = false;
            editor->BeginDrag(&view, c.mode);
            view.dragState = QorPolyDragMath::DragStateOf(c.mode);
            int32_t totalDx = 0;
            int32_t totalDy = 0;
            for (const auto& [dx, dy] : steps) {
                totalDx += dx;
                totalDy += dy;
                editor->ViewMouseMove(&view, press, dx, dy, totalDx, totalDy);
            }
            view.dragState = 0;
            editor->ViewLButtonUp(&view, press);

            ASSERT_EQ(Undos(), undos + 1);
            const QorHistoryRecord& record = *global.GetHistory().GetUndoAt(0);
            EXPECT_EQ(QorPolyElementUndo::GetCopy(record) != nullptr, c.elementForm);
            const std::vector<uint8_t> after = Saved();
            EXPECT_NE(after, before);
            ExpectFreshNormals();
            ExpectUndoRedo(before, after);
            global.GetHistory().Undo();
            EXPECT_EQ(Saved(), before);
        }
    }
    global.GetKeyState().SetInput(nullptr);
}

// Normals that no whole pass made, away from the drag: the drag's record does not hold them, so
// neither its steps nor its release may rewrite them.
TEST_F(PolyDrag, StaleNormalsAwayFromADragSurviveItsUndo) {
    UseTwoQuads();
    // The right quad's own corners get normals of their own.
    for (int32_t v : {4, 5})
        Surface()->GetVertices()[static_cast<size_t>(v)].normal = QorVector(0.6, 0.0, 0.8, 0.0);
    Select(PSel::kVertices, {3});
    const std::vector<uint8_t> before = Saved();
    ASSERT_TRUE(Gesture(1, 500, 500, {{4, 1}, {2, 0}}));
    EXPECT_DOUBLE_EQ(Surface()->GetVertices()[4].normal.x, 0.6);
    // The moved vertex is held by its place alone.
    const QorPolyElementCopy* copy = QorPolyElementUndo::GetCopy(*global.GetHistory().GetUndoAt(0));
    EXPECT_EQ(copy->GetVertexCount(), 0);
    EXPECT_EQ(copy->vertexPlaceIndices, std::vector<int32_t>{3});
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
}

// The views' mesh of the drawn surface (the edited surface in Local mode, its world copy in World
// mode, on a moved and turned node) through the steps of a Move drag of every fifth vertex of a
// wavy grid: each step rewrites it in place from the normal pass's lists, no frame builds it
// again, and what it holds is what a fresh build of the drawn surface makes.
TEST_F(PolyDrag, AMoveStepRewritesTheViewsMeshAsAFreshBuildWould) {
    UseWavyGridOnATurnedNode(40);
    if (HasFatalFailure())
        return;
    QorDrawingSystem system;
    ASSERT_EQ(QorDrawingSystem::GetInstance(), &system);
    for (const int32_t coordinates : {0, 1}) {
        SCOPED_TRACE(coordinates);
        bridge->coordinateMode = coordinates;
        SelectEveryVertex(5);
        QorSurfacePolygonal* drawn =
            coordinates == 1 ? const_cast<QorSurfacePolygonal*>(editor->GetWorldCopy()) : Surface();
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(DrawEditedSurface(system, drawn), nullptr);
        const int64_t builds = system.GetMeshBuildCount();
        global.GetEditingState()->SetTool(1);
        ASSERT_TRUE(editor->BeginDrag(&view, 1));
        view.dragState = QorPolyDragMath::DragStateOf(1);
        QorViewEvent press;
        int32_t tx = 0;
        for (const int32_t step : {7, -3, 12}) {
            tx += step;
            editor->ViewMouseMove(&view, press, step, 2, tx, 2);
            EXPECT_EQ(drawn->GetEditedDisplayChanges() & QorSurface::kEditedRebuild, 0);
            const QorGLEditedSurfaceMesh* mesh = DrawEditedSurface(system, drawn);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(system.GetMeshBuildCount(), builds);
            ExpectAFreshBuild(*mesh, *drawn);
        }
        view.dragState = 0;
        editor->ViewLButtonUp(&view, press);
    }
}

// A Move drag leaves the surface it does not draw to be brought up when next read or drawn: in
// Local mode the world copy, in World mode the edited surface's views' mesh. Whenever the copy is
// read (a pick or draw in World mode, the editor's accessor, a switch of mode mid-drag, the
// release), it holds the surface through the node's matrix as a fresh copy would, and a views'
// mesh made before the drag, of either, is what a fresh build makes rather than missing steps.
TEST_F(PolyDrag, WhatADragDoesNotDrawIsUpToDateWhenReadOrDrawn) {
    UseWavyGridOnATurnedNode(24);
    if (HasFatalFailure())
        return;
    QorDrawingSystem system;
    ASSERT_EQ(QorDrawingSystem::GetInstance(), &system);
    const auto expectCopyUpToDate = [&] {
        std::unique_ptr<QorSurfacePolygonal> fresh(Surface()->Clone());
        fresh->Transform(editor->GetNode()->GetWorldMatrix());
        fresh->ComputeTriangleNormals();
        const QorSurfacePolygonal& copy = *editor->GetWorldCopy();
        ASSERT_EQ(copy.GetVertexCount(), fresh->GetVertexCount());
        int32_t wrong = 0;
        for (int32_t v = 0; v < fresh->GetVertexCount(); ++v) {
            const QorPolyVertex& a = copy.GetVertices()[static_cast<size_t>(v)];
            const QorPolyVertex& b = fresh->GetVertices()[static_cast<size_t>(v)];
            wrong += QorVector::Subtract(a.position, b.position).Length() > 1e-12 ||
                     QorVector::Subtract(a.normal, b.normal).Length() > 1e-12;
        }
        for (int32_t t = 0; t < fresh->GetTriangleCount(); ++t)
            wrong += QorVector::Subtract(copy.GetTriangles()[static_cast<size_t>(t)].normal,
                                         fresh->GetTriangles()[static_cast<size_t>(t)].normal)
                         .Length() > 1e-12;
        EXPECT_EQ(wrong, 0);
    };
    // s: a step in the current mode; r: the copy read; w, l: World or Local mode chosen as the page
    // does it; W, L: the same set on the bridge with no refresh; d, e: the copy or the edited
    // surface drawn; u: the release. The first string runs before the drag's press.
    struct Case {
        const char* name;
        const char* before;
        const char* during;
    };
    const Case cases[] = {
        {"read after every step", "", "srsrsrur"},
        {"read after the release only", "", "sssur"},
        {"World mode chosen mid-drag", "", "ssrwdsrdur"},
        {"a copy drawn before the drag", "wdld", "sswdsdur"},
        {"a copy drawn before, World mode set with no refresh", "wdld", "ssWsdsdur"},
        {"a surface drawn before, a drag in World mode", "ewe", "sdsLesedur"},
    };
    QorViewEvent press;
    int32_t tx = 0;
    const auto run = [&](const char* actions) {
        for (const char* a = actions; *a != 0; ++a) {
            SCOPED_TRACE(std::string("after ") + std::string(actions, static_cast<size_t>(a - actions)));
            switch (*a) {
            case 's':
                tx += 5;
                editor->ViewMouseMove(&view, press, 5, 3, tx, 3);
                break;
            case 'r':
                expectCopyUpToDate();
                break;
            case 'w':
            case 'l':
                bridge->coordinateMode = *a == 'w' ? 1 : 0;
                editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
                break;
            case 'W':
            case 'L':
                bridge->coordinateMode = *a == 'W' ? 1 : 0;
                break;
            case 'd':
            case 'e': {
                QorSurfacePolygonal* drawn =
                    *a == 'd' ? const_cast<QorSurfacePolygonal*>(editor->GetWorldCopy()) : Surface();
                const QorGLEditedSurfaceMesh* mesh = DrawEditedSurface(system, drawn);
                ASSERT_NE(mesh, nullptr);
                ExpectAFreshBuild(*mesh, *drawn);
                break;
            }
            case 'u':
                view.dragState = 0;
                editor->ViewLButtonUp(&view, press);
                break;
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bridge->coordinateMode = 0;
        SelectEveryVertex(4);
        run(c.before);
        global.GetEditingState()->SetTool(1);
        ASSERT_TRUE(editor->BeginDrag(&view, 1));
        view.dragState = QorPolyDragMath::DragStateOf(1);
        run(c.during);
    }
}

// The magnet's steps place its vertices over the worker threads: a drag on one thread and on
// eight gives the same bytes, the normals of a fresh pass, and its undo the bytes before.
TEST_F(PolyDrag, AMagnetDragOverManyBlocksGivesTheSameBytesOnOneAndEightThreads) {
    struct Guard {
        ~Guard() { QorParallel::SetThreadCount(0); }
    } guard;
    BuildUnitSpacedWavyGrid(*Surface(), 120);
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
    SelectEveryVertex(3);
    global.GetEditingState()->SetTool(7);
    auto* magnet = dynamic_cast<QorEditorToolMagnet*>(editor->GetCurrentTool());
    ASSERT_NE(magnet, nullptr);
    magnet->space = QorEditorToolMagnet::kSpaceStraight;
    magnet->range = 1.5;
    const std::vector<uint8_t> before = Saved();
    std::vector<uint8_t> after[2];
    for (int run = 0; run < 2; ++run) {
        QorParallel::SetThreadCount(run == 0 ? 1 : 8);
        ASSERT_TRUE(Gesture(7, 0, 0, {{3, 1}, {4, -2}, {-1, 5}}));
        EXPECT_EQ(TopUndo(), "Move Magnet");
        after[run] = Saved();
        EXPECT_NE(after[run], before);
        ExpectFreshNormals();
        global.GetHistory().Undo();
        EXPECT_EQ(Saved(), before) << run;
    }
    EXPECT_EQ(after[0], after[1]);
}

} // namespace
