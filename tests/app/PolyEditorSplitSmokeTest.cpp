// The polygonal editor hosted by the side bar's Editors page in the real main window: Extract
// lists the new surface at once, Undo and Redo take it out of the list and put it back, and the
// editor stays open on the edited surface throughout.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

using app_test::EditorSmokeFixture;
namespace PSel = QorPolyEditSelection;

class PolyEditorSplitSmoke : public EditorSmokeFixture {};

// Reads column 1 of each row from top to bottom, so comparing two results checks the order of the
// rows as well as their names. Each row must already have an item in that column.
std::vector<std::string> Names(const QTableWidget& list) {
    std::vector<std::string> names;
    for (int r = 0; r < list.rowCount(); ++r)
        names.push_back(list.item(r, 1)->text().toStdString());
    return names;
}

TEST_F(PolyEditorSplitSmoke, ExtractIsListedAtOnceAndUndoRedoFollowTheList) {
    ASSERT_TRUE(ShowMainWindow());
    for (const char* line : {"create polyCube Box", "trcollapseall"})
        ASSERT_TRUE(Global().GetScriptManager().Execute(line)) << line;
    // Clearing first makes Box the whole selection, whatever the create command left selected.
    Global().GetSelection().Clear();
    ASSERT_TRUE(Global().GetScriptManager().Execute("select Box"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);

    CQorEditSideToolBarEditors* page = ShowEditorsPage();
    ASSERT_NE(page, nullptr);
    QTableWidget& list = *page->GetList();
    const int row = OpenEditorOfKind(*page, QStringLiteral("Polygonal"));
    // A negative row means that no editor of that kind was opened; the message then gives the
    // number of rows in the list.
    ASSERT_GE(row, 0) << list.rowCount();
    auto* editor = dynamic_cast<CQorEditEditorPolygonal*>(page->GetEditorWindow());
    ASSERT_NE(editor, nullptr);
    QorSurfacePolygonal* edited = editor->GetSurface();
    ASSERT_NE(edited, nullptr);
    // This copy, taken before the extraction, is the base for both expected lists and for the
    // surface count after the undo.
    const std::vector<std::string> names = Names(list);
    const std::string name = edited->GetSurfaceInfo() != nullptr ? list.item(row, 1)->text().toStdString() : "";

    editor->GetBridge().elementMode = PSel::kFaces;
    // Exactly one face is marked, by setting its flag directly, and the element mode is already
    // set to faces when ExtractFaces runs.
    edited->GetFaces()[0].flags |= PSel::kSelected;
    ASSERT_TRUE(editor->ExtractFaces());
    std::vector<std::string> split = names;
    // The new row is expected last, named after the edited row: a list of A and B with B open
    // becomes A, B, B.Extract.
    split.push_back(name + ".Extract");
    // No events are processed between the extraction and this check, so the list has to be up to
    // date when ExtractFaces returns.
    EXPECT_EQ(Names(list), split);
    EXPECT_EQ(page->GetEditorWindow(), editor);
    EXPECT_EQ(page->GetSurface(), edited);

    QorHistoryManager& history = Global().GetHistory();
    history.Undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(list), names);
    EXPECT_EQ(page->GetEditorWindow(), editor);
    EXPECT_EQ(editor->GetSurface(), edited);
    // The count is read from the object, which shows that the undo removed the surface itself and
    // not just its row.
    EXPECT_EQ(object->GetSurfaceCount(), static_cast<int>(names.size()));

    history.Redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(list), split);
    // Comparing pointers catches an editor that was closed and opened again on the same surface.
    EXPECT_EQ(page->GetEditorWindow(), editor);
    EXPECT_EQ(editor->GetSurface(), edited);
}

} // namespace
