// The Vertices page: deletion, lock, colour, mapping, weld and separation of the selected
// vertices, each one undo step and none when nothing changed.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
using Vertices = CQorEditEditorPolygonalVertices;
namespace PSel = QorPolyEditSelection;

// Adds helpers for the Vertices page to the editor fixture. They press real buttons and type into
// real fields, so a test goes through the same path as a user; only the selection is set directly
// on the surface.
class PolyVertices : public PolyEditor {
protected:
    Vertices& VPage() { return *editor->GetVerticesPage(); }
    // Pressing the button of the current kind would turn element editing off, so the press is made
    // only when another mode is set.
    void VerticesMode() {
        if (bridge->elementMode != PSel::kVertices)
            Click(CQorEditEditorPolygonalSelect::kVertices);
    }
    // The vertices are added to what is already selected; nothing is cleared first. One update at
    // the end reports them all.
    void SelectVertices(std::initializer_list<int32_t> vertices) {
        for (int32_t v : vertices)
            PSel::SetSelected(Surface()->GetVertices()[static_cast<size_t>(v)], true);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    }
    // The assertions return from this helper, not from the test that calls it. The enabled check
    // matters because Qt ignores clicks on a disabled button, which would look like an operation
    // that did nothing.
    void Press(int32_t id) {
        QPushButton* button = VPage().GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Index 0 is the newest record. With an empty history the result is an empty string, so a
    // comparison fails instead of reading through null.
    std::string TopUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetString(0).ToStdString() : std::string();
    }
    // Types into a number field and leaves it.
    void Type(int32_t id, const char* text) {
        CQorNumericEdit* edit = VPage().GetEdit(id);
        ASSERT_NE(edit, nullptr);
        // Typed keys go to the field itself; the commit is what leaving it runs, without the
        // window having to be active.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->Commit();
        QApplication::processEvents();
    }
    // Two quads of side 1 whose vertex 4 is moved to 0.0005 from vertex 1.
    void UseNearPair() {
        // With side 1 the distance of 0.0005 lies inside the page's weld radius of 0.001, so the
        // pair is close enough to weld but does not coincide yet.
        UseTwoQuads(1.0);
        Surface()->GetVertices()[4].position = QorVector(1.0005, 0, 0, 1);
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kTopologyChanged);
    }
};

TEST_F(PolyVertices, EveryControlIsEnabledOnlyInVerticesMode) {
    // Mode 1 comes last, so the controls are seen to come back on after the other modes have
    // disabled them.
    for (int32_t mode : {0, 2, 3, 4, 1}) {
        bridge->elementMode = mode;
        editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        for (int32_t id : {Vertices::kDelete, Vertices::kDeleteIsolated, Vertices::kChangeColor, Vertices::kSeparate,
                           Vertices::kWeld, Vertices::kLocked, Vertices::kCombine, Vertices::kU, Vertices::kChannel,
                           Vertices::kRadius, Vertices::kColor})
            EXPECT_EQ(VPage().GetControl(id)->isEnabled(), mode == 1) << mode << " " << id;
    }
}

TEST_F(PolyVertices, DeleteWithNoneSelectedLeavesNoRecordAndWithOneIsOneUndoStep) {
    UseCube();
    VerticesMode();
    const int undos = Undos();
    // Nothing is selected yet, so the press has to leave both the history and the 24 vertices
    // alone.
    Press(Vertices::kDelete);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Surface()->GetVertexCount(), 24);
    const auto before = Saved();
    SelectVertices({0});
    Press(Vertices::kDelete);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Delete Vertices");
    // The cube has 24 vertices for 6 faces, four to each face. Deleting one takes its single face
    // along, giving 23 and 5, while the other three corners of that face stay behind unused.
    EXPECT_EQ(Surface()->GetVertexCount(), 23);
    EXPECT_EQ(Surface()->GetFaceCount(), 5);
    global.GetHistory().Undo();
    EXPECT_EQ(Surface()->GetVertexCount(), 24);
    EXPECT_EQ(Surface()->GetFaceCount(), 6);
    (void)before;
}

TEST_F(PolyVertices, DeleteIsolatedRemovesTheUnusedVerticesWithTheirEdges) {
    UseCube();
    VerticesMode();
    // Faces deleted through one vertex leave that face's other corners unused.
    SelectVertices({0});
    Press(Vertices::kDelete);
    const int32_t left = Surface()->GetVertexCount();
    Press(Vertices::kDeleteIsolated);
    EXPECT_EQ(TopUndo(), "Delete Isolated Vertices");
    // The three unused corners go: 24, then 23 after the delete, then 20.
    EXPECT_EQ(Surface()->GetVertexCount(), left - 3);
    // Removing vertices renumbers the ones behind them, so the edges must not keep an index at or
    // past the new count.
    for (const QorPolyEdge& edge : Surface()->GetFaceEdges())
        for (int32_t v : edge.vertices)
            EXPECT_LT(v, Surface()->GetVertexCount());
    const int undos = Undos();
    Press(Vertices::kDeleteIsolated);
    EXPECT_EQ(Undos(), undos) << "none left: no record";
}

TEST_F(PolyVertices, TheLockSetsAndClearsTheSubdivisionFlagWithoutANormalPass) {
    UseCube();
    VerticesMode();
    SelectVertices({3, 7});
    // A stale normal shows whether a normal pass ran.
    Surface()->GetVertices()[3].normal = QorVector(9, 9, 9, 0);
    QTest::mouseClick(VPage().GetCheck(Vertices::kLocked), Qt::LeftButton);
    EXPECT_EQ(TopUndo(), "Subdivision Lock Vertices");
    EXPECT_NE(Surface()->GetVertices()[7].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);
    // Vertex 6 was not selected and has to stay unlocked.
    EXPECT_EQ(Surface()->GetVertices()[6].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);
    EXPECT_EQ(Surface()->GetVertices()[3].normal.x, 9.0);
    // The box is ticked after the first click, so the same click now clears the flag.
    QTest::mouseClick(VPage().GetCheck(Vertices::kLocked), Qt::LeftButton);
    EXPECT_EQ(Surface()->GetVertices()[7].flags & QorPolyVertex::kFlagSubdivisionLock, 0u);
}

TEST_F(PolyVertices, ColourOkSetsEverySelectedVertexAndCancelOpensNoRecord) {
    UseCube();
    VerticesMode();
    SelectVertices({1, 2});
    const int undos = Undos();
    {
        // The handler answers the modal dialog in place of a user, so Press returns without
        // waiting. The braces end its life before the second handler is set up.
        QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        Press(Vertices::kChangeColor);
    }
    EXPECT_EQ(Undos(), undos);
    {
        QorModalRunner::ScopedHandler ok([](QDialog& dialog) {
            // EXPECT is used because ASSERT returns without a value, which does not compile in a
            // lambda that returns an int. The null test then guards the call.
            auto* picker = dynamic_cast<CQorEditColorPicker*>(&dialog);
            EXPECT_NE(picker, nullptr);
            if (picker != nullptr)
                picker->SetColor(QorColor(1.0f, 0.5f, 0.25f, 0.75f));
            return static_cast<int>(QDialog::Accepted);
        });
        Press(Vertices::kChangeColor);
    }
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Update Vertices Colors");
    for (size_t v : {1u, 2u}) {
        const QorColor& c = Surface()->GetVertices()[v].color;
        EXPECT_FLOAT_EQ(c.r, 1.0f);
        EXPECT_FLOAT_EQ(c.g, 0.5f);
        EXPECT_FLOAT_EQ(c.b, 0.25f);
        EXPECT_FLOAT_EQ(c.a, 0.75f);
    }
    EXPECT_FLOAT_EQ(VPage().GetColor().g, 0.5f);
    // Vertex 0 was not selected, so the picked red of 1 must not reach it.
    EXPECT_NE(Surface()->GetVertices()[0].color.r, 1.0f);
}

TEST_F(PolyVertices, ChannelTwoShowsTheLastSelectedVertexAndTypedValuesRecordOnlyAChange) {
    UseCube();
    VerticesMode();
    // The values are exact in binary, such as 0.125 and 0.375, so the field text and the float
    // comparisons need no tolerance.
    Surface()->GetVertices()[2].uvw[2] = QorPolyTexCoord{0.25f, 0.5f, 0.75f, 0.0f};
    Surface()->GetVertices()[5].uvw[2] = QorPolyTexCoord{0.125f, 0.375f, 0.625f, 0.0f};
    SelectVertices({2, 5});
    Type(Vertices::kChannel, "2");
    EXPECT_EQ(VPage().GetChannel(), 2);
    // Both vertices are selected and differ in U, 0.25 against 0.125; the field shows that of
    // vertex 5.
    EXPECT_EQ(VPage().GetEdit(Vertices::kU)->text().toStdString(), "0.125");
    EXPECT_EQ(VPage().GetEdit(Vertices::kW)->text().toStdString(), "0.625");
    const int undos = Undos();
    // Vertex 5 already has V 0.375, so vertex 2, at 0.5, is the one that changes, and this is
    // enough for a record. The second entry finds both equal and leaves none.
    Type(Vertices::kV, "0.375");
    EXPECT_EQ(Undos(), undos + 1) << "vertex 2 changes";
    EXPECT_EQ(TopUndo(), "Update Vertices V Mapping");
    EXPECT_EQ(Surface()->GetVertices()[2].uvw[2].v, 0.375f);
    Type(Vertices::kV, "0.375");
    EXPECT_EQ(Undos(), undos + 1) << "nothing changes: no record";
    // The edit went to channel 2 and must leave channel 0 of the same vertex alone.
    EXPECT_EQ(Surface()->GetVertices()[2].uvw[0].v, 0.0f);
}

TEST_F(PolyVertices, WeldCombinesOrLinksTheNearPair) {
    for (bool combine : {true, false}) {
        UseNearPair();
        VerticesMode();
        SelectVertices({1, 4});
        // The box may hold the state of the pass before, so it is clicked only when it differs
        // from the wanted one.
        if (VPage().IsCombine() != combine)
            QTest::mouseClick(VPage().GetCheck(Vertices::kCombine), Qt::LeftButton);
        ASSERT_EQ(VPage().IsCombine(), combine);
        EXPECT_DOUBLE_EQ(VPage().GetRadius(), 0.001);
        const int undos = Undos();
        Press(Vertices::kWeld);
        EXPECT_EQ(Undos(), undos + 1);
        EXPECT_EQ(TopUndo(), "Weld Vertices");
        if (combine) {
            EXPECT_EQ(Surface()->GetVertexCount(), 6);
            // Vertex 4 is dropped from the seven and its uses go to vertex 1. The numbers above it
            // fall by one, so 5 and 6 become 4 and 5, and the face names vertex 1 twice.
            const int32_t* corners = Surface()->GetFaces()[1].vertices;
            EXPECT_EQ(std::vector<int32_t>(corners, corners + 4), (std::vector<int32_t>{1, 1, 4, 5}))
                << "re-pointed and renumbered";
        } else {
            // Without combining, all seven vertices stay; the pair is linked and moved to one
            // position.
            EXPECT_EQ(Surface()->GetVertexCount(), 7);
            EXPECT_TRUE(Surface()->AreVerticesLinked(1, 4));
            EXPECT_DOUBLE_EQ(Surface()->GetVertices()[1].position.x, Surface()->GetVertices()[4].position.x);
        }
        global.GetHistory().Undo();
        EXPECT_EQ(Surface()->GetVertexCount(), 7);
        EXPECT_FALSE(Surface()->AreVerticesLinked(1, 4));
    }
}

TEST_F(PolyVertices, SeparateDissolvesTheRingsAndTheBusRunsTheSameOperations) {
    UseCube();
    VerticesMode();
    SelectVertices({0});
    // A next of -1 means the vertex is in no ring. The assertion makes sure there is a ring to
    // dissolve.
    ASSERT_NE(Surface()->GetVertices()[0].next, -1);
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_VERTEX_SEPARATE, 1, 0), 1);
    EXPECT_EQ(TopUndo(), "Separate Welded Vertices");
    EXPECT_EQ(Surface()->GetVertices()[0].next, -1);
    // The general delete message acts on the current kind. Vertex 0 is still selected after the
    // separation, so it is the one deleted.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_DELETE_ELEMENT, 1, 0), 1);
    EXPECT_EQ(TopUndo(), "Delete Vertices");
    EXPECT_EQ(Surface()->GetVertexCount(), 23);
    const int undos = Undos();
    // The selected vertex went with the delete before, so the message is answered but leaves no
    // record.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_VERTEX_DELETE, 1, 0), 1);
    EXPECT_EQ(Undos(), undos) << "nothing selected any more";
}

} // namespace
