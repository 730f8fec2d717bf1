// The Groups page: a group's material and shading override, its faces selected, and no record for
// a fill of the list.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"
#include "shading/QorMaterial.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
using Groups = CQorEditEditorPolygonalGroups;
namespace PSel = QorPolyEditSelection;

// Tests set up groups and materials directly, then work the page's list, shading box and button as
// a user would and compare the group's stored values with what is shown. Undo counts are compared
// with a starting value, because filling or refreshing the page must add no record while a user's
// change adds one.
class PolyGroups : public PolyEditor {
protected:
    Groups& GPage() { return *editor->GetGroupsPage(); }
    QComboBox& List() { return *GPage().GetMaterialList(); }
    QCheckBox& Shading() { return *GPage().GetCheck(Groups::kShading); }
    int32_t AddMaterial(const char* name) {
        auto* material = new QorMaterial();
        material->SetName(QorString(name));
        const int32_t id = global.GetResourceManager().Add(material);
        // The resource manager hands out the id, and the test announces the material itself so
        // that the page's list takes it in.
        global.GetBus().Send("test", QOR_MESSAGE_MATERIAL_ADDED, 0, id);
        return id;
    }
    void ShowGroup(const char* text) {
        CQorNumericEdit* edit = GPage().GetEdit(Groups::kGroup);
        ASSERT_NE(edit, nullptr);
        // Typed keys go to the field itself; the commit is what leaving it runs, without the
        // window having to be active.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->Commit();
        QApplication::processEvents();
    }
    // Gives an empty text when there is no undo record, so a comparison fails cleanly instead of
    // reading a null record.
    std::string TopUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetString(0).ToStdString() : std::string();
    }
};

TEST_F(PolyGroups, ANewSurfaceShowsGroupZeroTheDefaultAndNoOverride) {
    EXPECT_EQ(GPage().GetGroup(), 0);
    EXPECT_EQ(List().currentText().toStdString(), " * Default * ");
    EXPECT_EQ(List().currentData().toInt(), -1);
    EXPECT_EQ(Shading().checkState(), Qt::PartiallyChecked);
}

TEST_F(PolyGroups, ShadingStatesAndBothBitsShowFlat) {
    struct Case {
        int32_t flags;
        Qt::CheckState shown;
    };
    const Case cases[] = {{0, Qt::PartiallyChecked},
                          {QorPolyGroup::kFlagSmooth, Qt::Checked},
                          {QorPolyGroup::kFlagFlat, Qt::Unchecked},
                          {QorPolyGroup::kFlagSmooth | QorPolyGroup::kFlagFlat, Qt::Unchecked}};
    const int undos = Undos();
    for (const Case& c : cases) {
        // The flags are written behind the page's back, so it shows them only after the explicit
        // refresh.
        Surface()->GetGroup(0)->flags = c.flags;
        GPage().Refresh(true);
        EXPECT_EQ(Shading().checkState(), c.shown) << c.flags;
    }
    EXPECT_EQ(Undos(), undos) << "showing records nothing";
}

TEST_F(PolyGroups, TheShadingBoxCyclesThroughTheOverridesEachOneRecord) {
    // Working on group 7 makes it visible if a click wrote to group 0 instead, which is checked at
    // the end.
    ShowGroup("7");
    ASSERT_EQ(GPage().GetGroup(), 7);
    const int undos = Undos();
    // The box's own cycle: partially checked → checked → unchecked → partially checked.
    const int32_t expected[] = {QorPolyGroup::kFlagSmooth, QorPolyGroup::kFlagFlat, 0};
    for (int32_t flags : expected) {
        QTest::mouseClick(&Shading(), Qt::LeftButton, {}, QPoint(6, Shading().height() / 2));
        EXPECT_EQ(Surface()->GetGroup(7)->flags, flags);
        EXPECT_EQ(TopUndo(), "Group Shading Change");
    }
    EXPECT_EQ(Undos(), undos + 3);
    EXPECT_EQ(Surface()->GetGroup(0)->flags, 0);
}

TEST_F(PolyGroups, ADeletedMaterialKeepsItsIdWhileTheDefaultIsShown) {
    const int32_t brass = AddMaterial("Brass");
    AddMaterial("Adobe");
    // The default entry and the two materials.
    ASSERT_EQ(List().count(), 3);
    EXPECT_EQ(List().itemText(1).toStdString(), "Adobe") << "sorted by name";
    const int undos = Undos();
    // The row is looked up by id because sorting puts Adobe before Brass. Changing the index from
    // code is recorded like a user's choice, so the page must keep its own refills from being
    // taken for one.
    List().setCurrentIndex(List().findData(brass));
    EXPECT_EQ(Surface()->GetGroup(0)->materialId, brass);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Group Material Change");
    ASSERT_TRUE(global.GetResourceManager().Remove(brass));
    global.GetBus().Send("test", QOR_MESSAGE_MATERIAL_DELETED, 0, brass);
    GPage().Refresh(true);
    // The deleted id has no row any more, so the list falls back to the default with -1. That
    // fallback is display only and must not be written into the group, which keeps the id.
    EXPECT_EQ(List().currentData().toInt(), -1);
    EXPECT_EQ(Surface()->GetGroup(0)->materialId, brass);
    EXPECT_EQ(Undos(), undos + 1) << "refills and refreshes record nothing";
}

TEST_F(PolyGroups, SelectGroupFacesWithSetDeselectsTheOthers) {
    UseCube();
    Click(CQorEditEditorPolygonalSelect::kFaces);
    auto& faces = Surface()->GetFaces();
    faces[1].group = 3;
    faces[4].group = 3;
    // Face 0 is outside group 3 and starts selected, so the test can see that the button replaces
    // the selection and does not just add to it.
    PSel::SetSelected(faces[0], true);
    ShowGroup("3");
    const int undos = Undos();
    QTest::mouseClick(GPage().GetButton(Groups::kSelectFaces), Qt::LeftButton);
    EXPECT_EQ(TopUndo(), "Group Select");
    EXPECT_EQ(Undos(), undos + 1);
    for (size_t f = 0; f < faces.size(); ++f)
        EXPECT_EQ(PSel::IsSelected(faces[f]), f == 1 || f == 4) << f;
    // The selection is already exactly faces 1 and 4, so this click has nothing to change.
    QTest::mouseClick(GPage().GetButton(Groups::kSelectFaces), Qt::LeftButton);
    EXPECT_EQ(Undos(), undos + 1) << "nothing changes: no record";
}

} // namespace
