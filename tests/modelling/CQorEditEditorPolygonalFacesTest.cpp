// The polygonal editor's Faces, Edges, Display and Tools pages: their operations on the edited
// surface, one undo record each (none when nothing changes), the bus messages that run them, and
// the split-off surfaces of Extract and Loop Cut coming and going with Undo and Redo.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/polygonal/CQorEditEditorPolygonalDisplay.h"
#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"
#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"
#include "modelling/polygonal/CQorEditEditorPolygonalTools.h"
#include "scene/MeshTestSupport.h"
#include "scene/PolySplitMeshes.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "support/TestDisplay.h"
#include "ui/controls/CQorNumericEdit.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// Tests load a mesh or switch the element mode, write selection flags straight into the surface's
// records, then run one operation through a page button, a bus message or a direct editor call.
// The outcome is read back from the undo count, the saved bytes and the messages gathered by the
// listener. Use and Mode end by clearing those messages, so a later count covers only the action
// under test.
class PolyPages : public PolyEditor {
protected:
    // The edited surface takes the mesh's records, its own record and id kept.
    void Use(const QorSurfacePolygonal& mesh) {
        // The record arrays are copied into the surface the editor already holds, so its pointer
        // stays good and no undo record is made.
        QorSurfacePolygonal& surface = *Surface();
        surface.GetVertices() = mesh.GetVertices();
        surface.GetTriangles() = mesh.GetTriangles();
        surface.GetFaces() = mesh.GetFaces();
        surface.GetTriangleEdges() = mesh.GetTriangleEdges();
        surface.GetFaceEdges() = mesh.GetFaceEdges();
        // The arrays were changed without the editor's knowledge, so it has to be told that the
        // topology is new before a page is used.
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
        listener->messages.clear();
    }
    void Mode(int32_t kind) {
        // The mode is written directly to the bridge. The pages enable or disable their controls
        // only in the update that follows.
        bridge->elementMode = kind;
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        listener->messages.clear();
    }
    // A failed assertion here leaves only this helper, not the calling test: the failure is
    // recorded, no click is made and the test goes on.
    void ClickOn(CQorPushButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Returns what follows the last " - " of the newest description, so "Cube - Extract" gives
    // "Extract"; the 3 is the length of that separator. A description without it comes back whole.
    // There must be at least one undo record, which is why callers assert the count first.
    std::string NewestUndo() {
        const std::string description = global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString();
        const size_t dash = description.rfind(" - ");
        return dash == std::string::npos ? description : description.substr(dash + 3);
    }
    // Texts come in the order sent since the last clear, so comparing the whole vector also checks
    // that nothing else was reported.
    std::vector<std::string> StatusTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : listener->messages)
            if (m.id == QOR_MESSAGE_STATUS_INFO)
                texts.push_back(m.text);
        return texts;
    }
    // Finds a split-off surface by the end of its name and returns the first match in surface
    // order, or null when there is none or the match is not polygonal.
    QorSurfacePolygonal* SurfaceNamed(const std::string& suffix) const {
        QorObject* object = Object();
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            const QorSurfaceInfo* info = object->GetSurface(i)->GetSurfaceInfo();
            const std::string name = info != nullptr ? info->GetName().ToStdString() : "";
            // The size test has to come first: with a name shorter than the suffix the unsigned
            // subtraction would wrap round.
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(i));
        }
        return nullptr;
    }
    CQorEditEditorPolygonalFaces& Faces() { return *editor->GetFacesPage(); }
    CQorEditEditorPolygonalEdges& Edges() { return *editor->GetEdgesPage(); }
};

TEST_F(PolyPages, FlipAndFlattenAreOneRecordEachAndNoneWithoutAFace) {
    Use(*mesh_test::MakeCube());
    Mode(PSel::kFaces);
    struct Case {
        int32_t button;
        const char* action;
    };
    for (const Case& c : {Case{CQorEditEditorPolygonalFaces::kFlipNormals, "Flip Normals"},
                          Case{CQorEditEditorPolygonalFaces::kFlatten, "Flatten"}}) {
        SCOPED_TRACE(c.action);
        // The round before selected faces 0 and 2, so the selection is emptied to make the first
        // click one that has nothing to work on.
        PSel::ApplyToAll(*Surface(), PSel::kFaces, PSel::kUnselectAll);
        int undos = Undos();
        std::vector<uint8_t> before = Saved();
        ClickOn(Faces().GetButton(c.button));
        EXPECT_EQ(Undos(), undos);
        EXPECT_EQ(Saved(), before);

        Surface()->GetFaces()[0].flags |= PSel::kSelected;
        Surface()->GetFaces()[2].flags |= PSel::kSelected;
        // Taken again after the flags are set, so that Undo is compared with the state the click
        // started from.
        before = Saved();
        listener->messages.clear();
        ClickOn(Faces().GetButton(c.button));
        // Two faces are changed, yet the count rises by one: the record belongs to the operation,
        // not to the face.
        ASSERT_EQ(Undos(), undos + 1);
        EXPECT_EQ(NewestUndo(), c.action);
        EXPECT_NE(Saved(), before);
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
        global.GetHistory().Undo();
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(PolyPages, FacesDeleteInVertexModeDoesNothingAndRecordsNothing) {
    UseCube();
    // With the faces selected before the switch to vertex mode, the refusal below can only come
    // from the mode, not from an empty selection.
    PSel::ApplyToAll(*Surface(), PSel::kFaces, PSel::kSelectAll);
    Mode(PSel::kVertices);
    EXPECT_FALSE(Faces().GetButton(CQorEditEditorPolygonalFaces::kDelete)->isEnabled());
    const std::vector<uint8_t> before = Saved();
    // The message goes round the disabled button, so the operation has to check the mode itself.
    // It still answers 1 although nothing was done.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_FACE_DELETE, 1, 0), 1);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), 0);
}

TEST_F(PolyPages, SplitFacesAppendsTwoTrianglesAndUndoBringsTheQuadBack) {
    UseCube();
    Mode(PSel::kFaces);
    Surface()->GetFaces()[0].flags |= PSel::kSelected;
    // A group other than 0 on the quad shows below that the new triangles do not inherit it.
    Surface()->GetFaces()[0].group = 4;
    const std::vector<uint8_t> before = Saved();
    ClickOn(Faces().GetButton(CQorEditEditorPolygonalFaces::kSplitFaces));
    ASSERT_EQ(Undos(), 1);
    EXPECT_EQ(NewestUndo(), "Split Faces");
    ASSERT_EQ(Surface()->GetFaceCount(), 7);
    // The quad is taken out and its two triangles go to the end: 6 - 1 + 2 = 7 faces, with the new
    // ones at indices 5 and 6.
    for (size_t f = 5; f < 7; ++f) {
        const QorPolyFace& face = Surface()->GetFaces()[f];
        EXPECT_FALSE(face.IsQuad());
        EXPECT_FALSE(PSel::IsSelected(face));
        EXPECT_EQ(face.group, 0);
    }
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(Surface()->GetFaces()[0].IsQuad());
}

TEST_F(PolyPages, FacesPageShowsTheFirstSelectedGroupAndCommitsATypedOne) {
    UseCube();
    Mode(PSel::kFaces);
    EXPECT_EQ(Faces().GetGroup(), 0);
    // Faces 2 and 4 are both selected but only face 2 has group 7, so the page must show the group
    // of the lower index and not that of the last face.
    Surface()->GetFaces()[2].group = 7;
    Surface()->GetFaces()[2].flags |= PSel::kSelected;
    Surface()->GetFaces()[4].flags |= PSel::kSelected;
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    EXPECT_EQ(Faces().GetGroup(), 7);
    EXPECT_EQ(Faces().GetGroupField()->text().toStdString(), "7");

    // The field can take the focus and real key strokes only while its page is open and its window
    // active.
    editor->GetRollup()->ExpandPage(CQorEditEditorPolygonal::kPageFaces, true);
    ASSERT_TRUE(vantor_test::user::Activate(editor->window()));
    CQorNumericEdit* field = Faces().GetGroupField();
    ASSERT_TRUE(field->isVisible());
    field->setFocus();
    // Selecting the old text makes the typed 12 replace the 7 instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "12");
    QTest::keyClick(field, Qt::Key_Return);
    // The typed group goes to both selected faces, not just to the one whose group was shown,
    // while the unselected face 0 keeps its own.
    EXPECT_EQ(Surface()->GetFaces()[2].group, 12);
    EXPECT_EQ(Surface()->GetFaces()[4].group, 12);
    EXPECT_EQ(Surface()->GetFaces()[0].group, 0);
    ASSERT_EQ(Undos(), 1);
    EXPECT_EQ(NewestUndo(), "Update Group ID");
    EXPECT_FALSE(field->hasFocus());

    // The same group again changes no face: no record.
    EXPECT_FALSE(editor->SetSelectedFacesGroup(12));
    EXPECT_EQ(Undos(), 1);
    PSel::ApplyToAll(*Surface(), PSel::kFaces, PSel::kUnselectAll);
    // The flags were cleared directly on the surface, so the page shows 0 only once it is told of
    // the new selection.
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    EXPECT_EQ(Faces().GetGroup(), 0);
}

TEST_F(PolyPages, EdgesDeleteOnOneEdgeOfAClosedCubeTakesItsEndsAndFourFaces) {
    Use(*mesh_test::MakeCube());
    Mode(PSel::kEdges);
    const int32_t edge = mesh_test::FaceEdge(*Surface(), 0, 1);
    // The lookup result is signed and is cast to an unsigned index next, so a missing edge has to
    // stop the test here.
    ASSERT_GE(edge, 0);
    Surface()->GetFaceEdges()[static_cast<size_t>(edge)].flags |= PSel::kSelected;
    ClickOn(Edges().GetButton(CQorEditEditorPolygonalEdges::kDelete));
    // The edge takes its two end vertices with it, 8 - 2 = 6. Two faces share the edge and each
    // end touches one more, so 4 of the 6 faces go and 2 stay.
    EXPECT_EQ(Surface()->GetVertexCount(), 6);
    EXPECT_EQ(Surface()->GetFaceCount(), 2);
    ASSERT_EQ(Undos(), 1);
    EXPECT_EQ(NewestUndo(), "Delete Edges");
    // Nothing selected any more: no second record.
    ClickOn(Edges().GetButton(CQorEditEditorPolygonalEdges::kDelete));
    EXPECT_EQ(Undos(), 1);
}

TEST_F(PolyPages, TheEdgesPageWorksInEdgesModeOnly) {
    // Modes 0 to 4 are tried in turn: the edge buttons may be enabled only in mode 2, Extract and
    // the group field only in mode 4. The streamed kind names the mode that failed.
    for (int32_t kind : {0, 1, 2, 3, 4}) {
        Mode(kind);
        EXPECT_EQ(Edges().GetButton(CQorEditEditorPolygonalEdges::kDelete)->isEnabled(), kind == 2) << kind;
        EXPECT_EQ(Edges().GetButton(CQorEditEditorPolygonalEdges::kLoopCut)->isEnabled(), kind == 2) << kind;
        EXPECT_EQ(Faces().GetButton(CQorEditEditorPolygonalFaces::kExtract)->isEnabled(), kind == 4) << kind;
        EXPECT_EQ(Faces().GetGroupField()->isEnabled(), kind == 4) << kind;
    }
}

// The tool bar's messages and the Delete key run what the buttons run.
TEST_F(PolyPages, BusMessagesRunThePagesOperations) {
    struct Case {
        const char* name;
        int32_t kind;
        int32_t message;
        const char* action;
    };
    // The delete key's message appears twice with different modes, since it is the mode that
    // decides whether edges or faces are deleted.
    const Case cases[] = {
        {"delete key, edges", PSel::kEdges, QOR_MESSAGE_UI_DELETE_ELEMENT, "Delete Edges"},
        {"delete key, faces", PSel::kFaces, QOR_MESSAGE_UI_DELETE_ELEMENT, "Delete Faces"},
        {"edge delete", PSel::kEdges, QOR_MESSAGE_EDITPOLY_SET_EDGE_DELETE, "Delete Edges"},
        {"face delete", PSel::kFaces, QOR_MESSAGE_EDITPOLY_SET_FACE_DELETE, "Delete Faces"},
        {"flip", PSel::kFaces, QOR_MESSAGE_EDITPOLY_SET_FACE_FLIP_NORMAL, "Flip Normals"},
        {"flatten", PSel::kFaces, QOR_MESSAGE_EDITPOLY_SET_FACE_FLATTEN, "Flatten"},
        {"split", PSel::kFaces, QOR_MESSAGE_EDITPOLY_SET_FACE_SPLIT, "Split Faces"},
        {"extract", PSel::kFaces, QOR_MESSAGE_EDITPOLY_SET_FACE_EXTRACT, "Extract"},
        {"loop cut", PSel::kEdges, QOR_MESSAGE_EDITPOLY_SET_EDGE_LOOP_CUT, "Loop Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mesh is loaded afresh for each case, so flags and topology left by the previous one
        // do not carry over.
        Use(*mesh_test::MakeCube());
        Mode(c.kind);
        Surface()->GetFaces()[0].flags |= PSel::kSelected;
        // The edges 0-1, 1-3, 3-2 and 2-0 form a closed ring, which Loop Cut needs. Face and ring
        // are selected in each case, and the mode decides which of them the operation uses.
        for (auto [a, b] : {std::pair{0, 1}, {1, 3}, {3, 2}, {2, 0}})
            Surface()->GetFaceEdges()[static_cast<size_t>(mesh_test::FaceEdge(*Surface(), a, b))].flags |=
                PSel::kSelected;
        const int undos = Undos();
        EXPECT_EQ(editor->OnMessage(c.message, 1, 0), 1);
        ASSERT_EQ(Undos(), undos + 1);
        EXPECT_EQ(NewestUndo(), c.action);
        // Undo also takes out the surface split off by Extract or Loop Cut, so the next case does
        // not start with an extra one.
        global.GetHistory().Undo();
    }
}

TEST_F(PolyPages, ExtractMakesASelectedSurfaceAndUndoRedoTakeItOutAndBack) {
    Use(*mesh_test::MakeCube());
    Mode(PSel::kFaces);
    // Kept to check that the editor stays on this surface after the extraction and after each Undo
    // and Redo, rather than moving to the new one.
    QorSurfacePolygonal* edited = Surface();
    QorSurfaceInfoList& infos = Node()->GetSurfaceInfos();
    const int surfaces = Object()->GetSurfaceCount();
    const int records = infos.GetCount();
    const std::string name = edited->GetSurfaceInfo()->GetName().ToStdString();

    // No selected face: nothing at all.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_FACE_EXTRACT, 1, 0), 1);
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(Object()->GetSurfaceCount(), surfaces);
    EXPECT_EQ(infos.GetCount(), records);

    edited->GetFaces()[3].flags |= PSel::kSelected;
    const std::vector<uint8_t> before = Saved();
    ClickOn(Faces().GetButton(CQorEditEditorPolygonalFaces::kExtract));
    ASSERT_EQ(Undos(), 1);
    EXPECT_EQ(NewestUndo(), "Extract");
    QorSurfacePolygonal* part = SurfaceNamed(".Extract");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetSurfaceInfo()->GetName().ToStdString(), name + ".Extract");
    // The id is kept because the surface's record leaves the list on Undo and must come back under
    // the same id on Redo.
    const int32_t partId = part->GetSurfaceInfoId();
    EXPECT_EQ(part->GetFaceCount(), 1);
    EXPECT_TRUE(PSel::IsSelected(part->GetFaces()[0]));
    // The face is moved, not copied: the cube's 6 faces become 5 here and 1 in the new surface.
    EXPECT_EQ(edited->GetFaceCount(), 5);
    EXPECT_EQ(Object()->GetSurfaceCount(), surfaces + 1);
    EXPECT_EQ(infos.GetCount(), records + 1);
    EXPECT_EQ(editor->GetSurface(), edited);
    const std::vector<uint8_t> after = Saved();

    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Object()->GetSurfaceCount(), surfaces);
    EXPECT_EQ(infos.GetCount(), records);
    EXPECT_EQ(infos.FindById(partId), nullptr);
    EXPECT_EQ(editor->GetSurface(), edited);

    global.GetHistory().Redo();
    EXPECT_EQ(Saved(), after);
    EXPECT_EQ(Object()->GetSurfaceCount(), surfaces + 1);
    ASSERT_NE(infos.FindById(partId), nullptr);
    EXPECT_EQ(infos.FindById(partId)->GetName().ToStdString(), name + ".Extract");
    // Redo must put back the very same surface object, not build an equal one, so pointers taken
    // before the Undo hold again.
    EXPECT_EQ(SurfaceNamed(".Extract"), part);
    EXPECT_EQ(part->GetFaceCount(), 1);
    EXPECT_EQ(editor->GetSurface(), edited);

    // A second Undo shows that the removal still works on a surface which Redo has put back.
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(SurfaceNamed(".Extract"), nullptr);
}

TEST_F(PolyPages, LoopCutOfACylinderAndItsRefusals) {
    auto tube = mesh_test::MakeCylinder(6, 3, true);
    Use(*tube);
    Mode(PSel::kEdges);

    // No selected edge, then an open chain: refused on the status line, no record.
    const auto refuse = [&](const char* text) {
        // Cleared first so that the status texts compared below come from this click alone.
        listener->messages.clear();
        const std::vector<uint8_t> before = Saved();
        ClickOn(Edges().GetButton(CQorEditEditorPolygonalEdges::kLoopCut));
        EXPECT_EQ(StatusTexts(), std::vector<std::string>{text});
        EXPECT_EQ(Undos(), 0);
        EXPECT_EQ(Saved(), before);
    };
    refuse("No edge loop has been found.");
    // Selects the five edges 7-8 to 11-12, a chain whose ends do not meet.
    for (int32_t c = 0; c < 5; ++c)
        Surface()->GetFaceEdges()[static_cast<size_t>(mesh_test::FaceEdge(*Surface(), 7 + c, 8 + c))].flags |=
            PSel::kSelected;
    refuse("No edge loop has been found.");
    // The sixth edge, 12-13, completes the loop. It counts as closed although its first and last
    // vertex have different indices, 7 and 13.
    Surface()->GetFaceEdges()[static_cast<size_t>(mesh_test::FaceEdge(*Surface(), 12, 13))].flags |= PSel::kSelected;

    const std::vector<uint8_t> before = Saved();
    QorSurfacePolygonal* edited = Surface();
    ClickOn(Edges().GetButton(CQorEditEditorPolygonalEdges::kLoopCut));
    ASSERT_EQ(Undos(), 1);
    EXPECT_EQ(NewestUndo(), "Loop Cut");
    QorSurfacePolygonal* part = SurfaceNamed(".Loop Cut");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetFaceCount(), 6);
    EXPECT_EQ(Surface()->GetFaceCount(), 6);
    // Both sides of the cut have 6 faces, so the counts cannot tell which one was split off; the
    // vertex heights do.
    for (const QorPolyVertex& v : part->GetVertices())
        EXPECT_LE(v.position.z, 1.0);
    const std::vector<uint8_t> after = Saved();
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(SurfaceNamed(".Loop Cut"), nullptr);
    EXPECT_EQ(editor->GetSurface(), edited);
    global.GetHistory().Redo();
    EXPECT_EQ(SurfaceNamed(".Loop Cut"), part);
    EXPECT_EQ(Saved(), after);
    EXPECT_EQ(editor->GetSurface(), edited);

    // A ring round a torus tube divides nothing.
    global.GetHistory().Clear();
    auto torus = mesh_test::MakeTorus(8, 4);
    Use(*torus);
    // The modulo closes the ring: 0-1, 1-2, 2-3, then 3-0. The loop is found this time, but
    // cutting a torus there leaves it in one connected piece, hence the different message.
    for (int32_t j = 0; j < 4; ++j)
        Surface()->GetFaceEdges()[static_cast<size_t>(mesh_test::FaceEdge(*Surface(), j, (j + 1) % 4))].flags |=
            PSel::kSelected;
    refuse("The edge loop does not divide the surface.");
}

TEST_F(PolyPages, EachDisplaySwitchRebuildsTheWordsWithOneUpdateAndNoNormalPass) {
    CQorEditEditorPolygonalDisplay& page = *editor->GetDisplayPage();
    QorEditorStatePolygonal& state = bridge->state;
    // The order has to match that of kIds, since the entry at index i is taken as the state behind
    // the check box with id kIds[i].
    const std::array<uint8_t*, 13> switches = {
        &state.showSelected[0],   &state.showSelected[1],   &state.showSelected[2],   &state.showSelected[3],
        &state.showSelected[4],   &state.showUnselected[0], &state.showUnselected[1], &state.showUnselected[2],
        &state.showUnselected[3], &state.showUnselected[4], &state.useVertexColors,   &state.transparent,
        &state.doubleSided};
    for (size_t i = 0; i < switches.size(); ++i) {
        const int32_t id = CQorEditEditorPolygonalDisplay::kIds[i];
        SCOPED_TRACE(id);
        QCheckBox* check = page.GetCheck(id);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->isChecked(), *switches[i] != 0);
        const uint8_t was = *switches[i];
        // A stale normal shows whether a normal pass ran.
        Surface()->GetTriangles()[0].normal = QorVector(0.0, 0.0, 7.0, 0.0);
        listener->messages.clear();
        // The click is aimed at the left edge, where the box is drawn; the centre of a wide check
        // box can lie outside the part that reacts.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        EXPECT_EQ(*switches[i], was == 0 ? 1 : 0);
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
        EXPECT_EQ(Surface()->GetTriangles()[0].normal.z, 7.0);
        // Display switches change the view state only and are not undoable.
        EXPECT_EQ(Undos(), 0);
    }
    // Read after each switch has been turned over once. The second test passes when either of the
    // two bits in 0x600 is set.
    EXPECT_NE(Surface()->GetSpareWord(0) & 0x80, 0);
    EXPECT_NE(Surface()->GetSpareWord(0) & 0x600, 0);
}

TEST_F(PolyPages, TheToolsPageHostsTheCurrentToolsSettings) {
    QorQtEditPanelFactory factory(nullptr);
    QorEditPanelFactory::Install(&factory);
    CQorEditEditorPolygonalTools& page = *editor->GetToolsPage();
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_BEND, 1, 0), 1);
    editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 1, 0);
    QApplication::processEvents();
    EXPECT_EQ(page.GetTitle().toStdString(), "Tools Settings - Bend");
    EXPECT_EQ(editor->GetRollup()->GetPage(CQorEditEditorPolygonal::kPageTools)->title.toStdString(),
              "Tools Settings - Bend");
    // A QPointer becomes null when its widget is destroyed, so the check after the change to Twist
    // proves that the old panel was deleted and not just hidden.
    QPointer<QWidget> bend = page.GetSettings();
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->parentWidget(), &page);
    // The panel is inset by 4 pixels on each side of the frame: a frame 200 by 100 gives a panel
    // 192 by 92.
    EXPECT_EQ(bend->geometry(), page.GetFrame()->geometry().adjusted(4, 4, -4, -4));

    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_TWIST, 1, 0);
    editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 1, 0);
    EXPECT_EQ(bend, nullptr);
    EXPECT_EQ(page.GetTitle().toStdString(), "Tools Settings - Twist");
    ASSERT_NE(page.GetSettings(), nullptr);

    // The tool is set here without the editor's own message, so the page learns of it only from
    // the view mode message. It must then drop the panel and go back to the bare title.
    QorStructGlobal::Global()->SetTool(13);
    editor->OnMessage(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 1, 0);
    EXPECT_EQ(page.GetSettings(), nullptr);
    EXPECT_EQ(page.GetTool(), nullptr);
    EXPECT_EQ(editor->GetRollup()->GetPage(CQorEditEditorPolygonal::kPageTools)->title.toStdString(), "Tools Settings");
    // The installed factory is a local of this test, so it has to be uninstalled before it goes
    // out of scope.
    QorEditPanelFactory::Install(nullptr);
}

} // namespace
