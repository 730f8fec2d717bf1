// The Select page: the modes it shows and tells the tool bar, the counts of the current kind and
// the whole-kind commands.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
using SelectPage = CQorEditEditorPolygonalSelect;
namespace PSel = QorPolyEditSelection;

// Case::enabled holds indexes into this array: 0 to 4 are the vertex operations, 5 and 6 the edge
// ones, 7 to 11 the face ones. The expected messages are also built in this order, so moving or
// inserting an entry changes both.
constexpr int32_t kEnabling[] = {
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE,    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_DELETE_ISOLATED,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_COLOR,     QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_WELD,
    QOR_MESSAGE_MODELING_POLY_ENABLE_VERTEX_SEPARATE,  QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_LOOP_CUT,    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE,
    QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_EXTRACT,    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLATTEN,
    QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLIP_NORMAL, QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_SPLIT,
};

TEST_F(PolyEditor, EachKindTellsTheToolBarAndEnablesItsOperations) {
    struct Case {
        int32_t button;
        int32_t mode;
        const char* caption;
        std::vector<int64_t> kinds;
        std::vector<int32_t> enabled;
    };
    // The rows share one editor and run in order. It opens in vertices mode, so the first three
    // presses each switch the kind; the second Faces press hits the current kind and gives mode 0,
    // and Vertices then turns editing on again. Reordering the rows changes the modes they reach.
    const Case cases[] = {
        {SelectPage::kEdges, 2, "Selected - Edges", {0, 1, 0, 0}, {5, 6}},
        {SelectPage::kTriangles, 3, "Selected - Triangles", {0, 0, 1, 0}, {}},
        {SelectPage::kFaces, 4, "Selected - Faces", {0, 0, 0, 1}, {7, 8, 9, 10, 11}},
        {SelectPage::kFaces, 0, "Selected - None", {0, 0, 0, 0}, {}},
        {SelectPage::kVertices, 1, "Selected - Vertices", {1, 0, 0, 0}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        listener->messages.clear();
        Click(c.button);
        EXPECT_EQ(bridge->elementMode, c.mode);
        EXPECT_EQ(bridge->state.elementModeShown, c.mode != 0 ? 1 : 0);
        EXPECT_EQ(Page().GetSelectedCaption().toStdString(), c.caption);
        std::vector<int64_t> kinds;
        // One message per kind is expected, in the order vertices, edges, triangles, faces, its
        // data telling whether that kind is on. Mode 3 gives 0, 0, 1, 0.
        for (const auto& m : Messages(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_VERTICES,
                                      QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_FACES)) {
            EXPECT_EQ(m[1], 1);
            kinds.push_back(m[2]);
        }
        EXPECT_EQ(kinds, c.kinds) << c.mode;
        // Twelve disabled first, then the kind's own enabled.
        std::vector<std::vector<int64_t>> expected;
        // For edges this makes twelve entries with data 0, then entries 5 and 6 with data 1,
        // fourteen in all. Triangles have no operations here and stop at twelve.
        for (int32_t id : kEnabling)
            expected.push_back({id, 255, 0});
        for (int32_t i : c.enabled)
            expected.push_back({kEnabling[i], 255, 1});
        std::vector<std::vector<int64_t>> enabling;
        // With the recorded messages as the outer loop the list keeps the order of sending, so the
        // comparison checks order as well as content.
        for (const auto& m : listener->messages)
            for (int32_t id : kEnabling)
                if (m.id == id)
                    enabling.push_back({m.id, m.param, static_cast<int64_t>(m.data)});
        EXPECT_EQ(enabling, expected) << c.mode;
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
        // After the second Faces press the clicked button is Faces but the mode is 0, so no button
        // may look pressed.
        for (int32_t id : {SelectPage::kVertices, SelectPage::kEdges, SelectPage::kTriangles, SelectPage::kFaces})
            EXPECT_EQ(Page().GetButton(id)->GetPressedLook(), id == c.button && c.mode != 0);
    }
}

TEST_F(PolyEditor, CountsShowTheSelectedTotalAndTheOnlyItem) {
    UseCube();
    Click(SelectPage::kTriangles);
    auto& faces = Surface()->GetTriangles();
    ASSERT_EQ(faces.size(), 12u);
    listener->messages.clear();
    // The flag is written straight to the triangle, so UpdateAfterEdit has to report the change
    // before the page is read.
    PSel::SetSelected(faces[2], true);
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    EXPECT_EQ(Page().GetSelectedCount(), 1);
    EXPECT_EQ(Page().GetTotalCount(), 12);
    // With one triangle selected the current item is its index, here 2; two selected or none give
    // -1.
    EXPECT_EQ(Page().GetCurrentItem(), 2);
    EXPECT_EQ(Messages(QOR_MESSAGE_MODELING_POLY_SET_SELECT_COUNT, QOR_MESSAGE_MODELING_POLY_SET_SELECT_TOTAL),
              (std::vector<std::vector<int64_t>>{{QOR_MESSAGE_MODELING_POLY_SET_SELECT_COUNT, 255, 1},
                                                 {QOR_MESSAGE_MODELING_POLY_SET_SELECT_TOTAL, 255, 12}}));
    PSel::SetSelected(faces[0], true);
    editor->UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
    EXPECT_EQ(Page().GetSelectedCount(), 2);
    EXPECT_EQ(Page().GetCurrentItem(), -1);
    // A second press turns triangles off, and the page then shows 0 of 0 although the cube still
    // has its 12.
    Click(SelectPage::kTriangles);
    EXPECT_EQ(Page().GetSelectedCount(), 0);
    EXPECT_EQ(Page().GetTotalCount(), 0);
    EXPECT_EQ(Page().GetCurrentItem(), -1);
}

TEST_F(PolyEditor, PressingTheCurrentOperationOrCoordinateModeSendsNoToolBarMessage) {
    Click(SelectPage::kAdd);
    EXPECT_EQ(bridge->selectionOperation, 1);
    EXPECT_TRUE(Page().GetButton(SelectPage::kAdd)->GetPressedLook());
    EXPECT_FALSE(Page().GetButton(SelectPage::kSet)->GetPressedLook());
    listener->messages.clear();
    Click(SelectPage::kAdd);
    EXPECT_TRUE(listener->messages.empty());

    Click(SelectPage::kWorld);
    EXPECT_EQ(bridge->state.localShown, 0);
    listener->messages.clear();
    Click(SelectPage::kWorld);
    // A repeated World press still asks for one view update, unlike a repeated Add press, which
    // sends nothing. So only the tool bar range is checked for silence.
    EXPECT_TRUE(Messages(QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_WORLD, QOR_MESSAGE_STATUS_TOOLBAR_EDITPOLY_SET_TOGGLE)
                    .empty());
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1);
    Click(SelectPage::kLocal);
    EXPECT_EQ(bridge->state.localShown, 1);
    EXPECT_TRUE(Page().GetButton(SelectPage::kLocal)->GetPressedLook());
}

TEST_F(PolyEditor, CommandsWithNoKindDoNothing) {
    // The editor opens in vertices mode, so this press turns the kind off. Without that the three
    // commands would have vertices to act on.
    Click(SelectPage::kVertices);
    ASSERT_EQ(bridge->elementMode, 0);
    const std::vector<uint8_t> before = Saved();
    for (int32_t id : {SelectPage::kAll, SelectPage::kNone, SelectPage::kInvert})
        Click(id);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), 0);
}

} // namespace
