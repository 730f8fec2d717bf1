// The surface tool pages: what they show of the selected records and what each control hands to
// its tool, with the undo steps and messages that follow.

#include "SurfaceToolsPanelFixture.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/framework/QorDialogControls.h"
#include "modelling/surfacetools/CQorEditSurfaceToolAttachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDeleteSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDetachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolProperties.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorUVEditorHost.h"
#include "scene/QorWorld.h"
#include "scenetools/QorSurfaceToolAttachSurfaces.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace modelling_test {
namespace {

using surfacetools_test::BusRecorder;
using surfacetools_test::Message;
using Texts = std::vector<std::string>;

// Adds helpers for finding controls by number, reading lists and preparing surface records. The
// tests prepare the records first and then open the panel with the surfaces to select, because the
// pages read the records when they are shown.
class SurfaceToolPages : public SurfaceToolsPanelFixture {
protected:
    // A missing control is reported as a failure and the page is returned in its place, so the
    // calling test can go on without a null reference.
    QWidget& Control(QWidget& page, int32_t id) {
        QWidget* control = dialog_controls::FindControl(page, id);
        EXPECT_NE(control, nullptr) << id;
        return control != nullptr ? *control : page;
    }
    static Texts Items(const QComboBox& list) {
        Texts items;
        for (int i = 0; i < list.count(); ++i)
            items.push_back(list.itemText(i).toStdString());
        return items;
    }
    // Smoothness and material are chosen by the caller; the other three flags get fixed values,
    // double sided on and the rest off. The record is written directly, so no undo step is made.
    void SetFlags(const char* name, bool smooth, int32_t material) {
        QorSurfaceInfo* record = Record(*editable, name);
        record->SetSmooth(smooth);
        record->SetFlipNormals(false);
        record->SetDoubleSided(true);
        record->SetDisplayAsBox(false);
        record->SetMaterialId(material);
    }
};

// --- Surface(s) Properties ---

TEST_F(SurfaceToolPages, PropertiesShowTheOneSelectedSurface) {
    // Zeta is added before Brass, yet Brass is expected first, so the list has to be sorted by
    // name and not by age.
    AddMaterial("Zeta");
    const int32_t brass = AddMaterial("Brass");
    SetFlags("A", true, brass);
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolProperties>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->GetNameEdit()->isEnabled());
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "A");
    EXPECT_EQ(Items(*page->GetMaterialList()), (Texts{" (none) ", "Brass", "Zeta"}));
    EXPECT_EQ(page->GetMaterialList()->currentText().toStdString(), "Brass");
    // SetFlags leaves smooth and double sided on and the other two off, hence two ticked boxes of
    // four.
    const Qt::CheckState expected[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked};
    for (int i = 0; i < CQorEditSurfaceToolProperties::kSwitchCount; ++i) {
        EXPECT_FALSE(page->GetSwitch(i)->isTristate()) << i;
        EXPECT_EQ(page->GetSwitch(i)->checkState(), expected[i]) << i;
    }
    // Filling the controls while the page opens must not count as an edit.
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(SurfaceToolPages, MixedSmoothnessShowsPartlyAndOneClickTurnsItOffOnBoth) {
    SetFlags("A", true, -1);
    SetFlags("B", false, -1);
    Open(*editable, {"A", "B"});
    auto* page = PageOf<CQorEditSurfaceToolProperties>();
    ASSERT_NE(page, nullptr);
    // A name belongs to one surface, so with two selected the field is empty and disabled.
    EXPECT_FALSE(page->GetNameEdit()->isEnabled());
    EXPECT_TRUE(page->GetNameEdit()->text().isEmpty());
    // Both surfaces have material -1, and the list then has no current entry; it does not stand on
    // \" (none) \".
    EXPECT_EQ(page->GetMaterialList()->currentIndex(), -1);
    QCheckBox* smooth = page->GetSwitch(CQorEditSurfaceToolProperties::kSmooth);
    EXPECT_EQ(smooth->checkState(), Qt::PartiallyChecked);

    // A tristate Qt check box goes from partly checked to checked on a click. Here the same click
    // has to end unchecked and clear the flag on both surfaces.
    Tick(*smooth);
    // The third state has to be gone as well, or the next click would lead from unchecked to
    // partly checked instead of checked.
    EXPECT_FALSE(smooth->isTristate());
    EXPECT_EQ(smooth->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Record(*editable, "A")->IsSmooth());
    EXPECT_FALSE(Record(*editable, "B")->IsSmooth());
    EXPECT_EQ(UndoDescriptions(), (Texts{"Surface(s) Properties Change"}));

    Tick(*smooth);
    EXPECT_EQ(smooth->checkState(), Qt::Checked);
    EXPECT_TRUE(Record(*editable, "A")->IsSmooth());
    EXPECT_TRUE(Record(*editable, "B")->IsSmooth());

    // Two undo steps lead back past both clicks to the mixed start, A on and B off, so a record
    // has to keep each surface's own value.
    History().Undo();
    History().Undo();
    EXPECT_TRUE(Record(*editable, "A")->IsSmooth());
    EXPECT_FALSE(Record(*editable, "B")->IsSmooth());
}

TEST_F(SurfaceToolPages, EachSwitchReachesItsOwnFlag) {
    SetFlags("A", false, -1);
    // SetFlags turns double sided on, so it is cleared here and all four flags start off. Each
    // tick below then turns one on.
    Record(*editable, "A")->SetDoubleSided(false);
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolProperties>();
    ASSERT_NE(page, nullptr);
    const QorSurfaceInfo& a = *Record(*editable, "A");
    for (int i = 0; i < CQorEditSurfaceToolProperties::kSwitchCount; ++i)
        Tick(*page->GetSwitch(i));
    EXPECT_TRUE(a.IsSmooth());
    EXPECT_TRUE(a.IsFlipNormals());
    EXPECT_TRUE(a.IsDoubleSided());
    EXPECT_TRUE(a.IsDisplayAsBox());
    // Each tick is an undo step of its own, four for the four switches.
    EXPECT_EQ(History().GetUndoCount(), 4);
}

TEST_F(SurfaceToolPages, NoneSetsNoMaterialOnEverySelectedSurface) {
    const int32_t brass = AddMaterial("Brass");
    SetFlags("A", true, brass);
    SetFlags("B", true, brass);
    Open(*editable, {"A", "B"});
    // The recorder starts after the panel is open, so it holds just the messages caused by the
    // choice below.
    BusRecorder bus(global);
    QComboBox* list = PageOf<CQorEditSurfaceToolProperties>()->GetMaterialList();
    // Qt gives a widget the keyboard focus only in an active window, so the window is activated
    // before setFocus.
    Activate();
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentText().toStdString(), " (none) ");
    EXPECT_EQ(Record(*editable, "A")->GetMaterialId(), -1);
    EXPECT_EQ(Record(*editable, "B")->GetMaterialId(), -1);
    // The comparison covers order and number: each message is sent once although two surfaces
    // change.
    EXPECT_EQ(
        bus.From("QorSurfaceToolProperties"),
        (std::vector<Message>{{"QorSurfaceToolProperties", QOR_MESSAGE_UI_VIEW_UPDATE, 1},
                              {"QorSurfaceToolProperties", QOR_MESSAGE_SURFACE_CHANGED, 1},
                              {"QorSurfaceToolProperties", QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR, 255}}));
    EXPECT_EQ(UndoDescriptions(), (Texts{"Surface(s) Properties Change"}));
    // One step restores both surfaces, as the two changes share a record.
    History().Undo();
    EXPECT_EQ(Record(*editable, "A")->GetMaterialId(), brass);
    EXPECT_EQ(Record(*editable, "B")->GetMaterialId(), brass);
}

TEST_F(SurfaceToolPages, ChoosingTheMaterialTheSurfacesHaveRecordsNothing) {
    SetFlags("A", true, -1);
    Open(*editable, {"A"});
    QComboBox* list = PageOf<CQorEditSurfaceToolProperties>()->GetMaterialList();
    Activate();
    list->setFocus(Qt::OtherFocusReason);
    // The material is added after the page has opened, so it appears in the list only once the
    // message has caused a refill.
    const int32_t brass = AddMaterial("Brass");
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_MATERIAL_ADDED, 0, 0);
    ASSERT_EQ(Items(*list), (Texts{" (none) ", "Brass"}));
    EXPECT_EQ(list->currentIndex(), -1);
    // Home moves the list from no entry to \" (none) \", a change in the list but not in the
    // surface, whose material is -1 already. So nothing is recorded.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(History().GetUndoCount(), 0);
    // End picks Brass, which the surface does not have yet, and this makes the first record.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(Record(*editable, "A")->GetMaterialId(), brass);
    EXPECT_EQ(History().GetUndoCount(), 1);
}

TEST_F(SurfaceToolPages, MaterialMessagesRefillTheListAndAreAnswered) {
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolProperties>();
    AddMaterial("Copper");
    for (int32_t id : {QOR_MESSAGE_MATERIAL_ADDED, QOR_MESSAGE_MATERIAL_DELETED, QOR_MESSAGE_MATERIAL_CHANGED}) {
        // The list is emptied by hand for each message, so the entries can only come back through
        // a refill.
        page->GetMaterialList()->clear();
        EXPECT_EQ(page->OnMessage(id, 0, 0), 1) << id;
        EXPECT_EQ(Items(*page->GetMaterialList()), (Texts{" (none) ", "Copper"})) << id;
        EXPECT_EQ(page->GetMaterialList()->currentIndex(), -1) << id;
    }
    // A message the page does not handle returns 0, against 1 for the three material messages.
    EXPECT_EQ(page->OnMessage(QOR_MESSAGE_SURFACE_CHANGED, 1, 0), 0);
    // Refilling changes the list from code and must not pass for a choice made by the user.
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(SurfaceToolPages, ATypedNameRenamesTheSurfaceOnceAndEnterGivesTheViewTheFocus) {
    Open(*editable, {"A"});
    Activate();
    BusRecorder bus(global);
    QLineEdit* name = PageOf<CQorEditSurfaceToolProperties>()->GetNameEdit();
    name->setFocus(Qt::OtherFocusReason);
    // Ctrl+A selects the old name, so the typed text replaces it instead of being added to it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Lid"));
    const int before = viewFocus.focused;
    // Return commits the name and hands the focus to the view. The clearFocus after it is a second
    // chance to commit, and the single undo record shows that the rename is not repeated.
    QTest::keyClick(name, Qt::Key_Return);
    name->clearFocus();
    EXPECT_GT(viewFocus.focused, before);
    ASSERT_NE(Record(*editable, "Lid"), nullptr);
    EXPECT_EQ(UndoDescriptions(), (Texts{"Surface(s) Properties Change"}));
    // A rename sends the surface message alone, without the view update that a material change
    // sends.
    EXPECT_EQ(bus.From("QorSurfaceToolProperties"),
              (std::vector<Message>{{"QorSurfaceToolProperties", QOR_MESSAGE_SURFACE_CHANGED, 1}}));

    // Leaving the field with the name as it is records nothing.
    name->setFocus(Qt::OtherFocusReason);
    name->clearFocus();
    QTest::keyClick(name, Qt::Key_Return);
    // Leaving the field and pressing Return both ran with the name unchanged, so the count is
    // still 1.
    EXPECT_EQ(History().GetUndoCount(), 1);
    History().Undo();
    EXPECT_NE(Record(*editable, "A"), nullptr);
}

// --- UVW Mapping ---

TEST_F(SurfaceToolPages, CopyingAChannelCopiesItsCoordinatesAsOneStep) {
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
    ASSERT_NE(page, nullptr);
    // The source list stays on channel 0, so the button copies channel 0 into channel 2.
    page->GetTargetList()->setCurrentIndex(2);
    const int before = viewFocus.focused;
    Click(Control(*page, 1463));
    EXPECT_EQ(viewFocus.focused, before + 1);
    const auto* surface = static_cast<QorSurfacePolygonal*>(SurfaceOf(*editable, "A"));
    ASSERT_NE(surface, nullptr);
    for (const QorPolyVertex& vertex : surface->GetVertices()) {
        EXPECT_FLOAT_EQ(vertex.uvw[2].u, vertex.uvw[0].u);
        EXPECT_FLOAT_EQ(vertex.uvw[2].v, vertex.uvw[0].v);
    }
    EXPECT_EQ(UndoDescriptions(), (Texts{"Surface Mapping Change"}));

    // "<-" copies the right list's channel into the left one's: 2 into 1.
    page->GetSourceList()->setCurrentIndex(1);
    // The right list still stands on channel 2, which already holds a copy of channel 0. After
    // copying it into channel 1, channels 1 and 0 agree, which is what the next check relies on.
    Click(Control(*page, 1464));
    EXPECT_FLOAT_EQ(surface->GetVertices()[0].uvw[1].u, surface->GetVertices()[0].uvw[0].u);
    EXPECT_EQ(History().GetUndoCount(), 2);
}

TEST_F(SurfaceToolPages, MappingActionsThatChangeNothingRecordNothing) {
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
    ASSERT_NE(page, nullptr);
    // Eight clicks follow: two copies, one step down, three up, one more up at the limit and one
    // down. Each gives the focus back to the view, so adding a click here changes the 8 expected
    // near the end.
    const int focused = viewFocus.focused;
    // Both lists on channel 0.
    Click(Control(*page, 1463));
    Click(Control(*page, 1464));
    // "-" at channel 0.
    Click(Control(*page, 2527));
    // Copying a channel onto itself and stepping below 0 both leave the history empty.
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(page->GetChannelField()->text().toStdString(), "0");

    for (int i = 0; i < 3; ++i)
        Click(Control(*page, 2528));
    EXPECT_EQ(Record(*editable, "A")->GetDisplayChannel(), 3);
    EXPECT_EQ(page->GetChannelField()->text().toStdString(), "3");
    // The channel goes 0, 1, 2, 3, with one record for each step.
    EXPECT_EQ(History().GetUndoCount(), 3);
    // "+" at channel 3.
    Click(Control(*page, 2528));
    EXPECT_EQ(Record(*editable, "A")->GetDisplayChannel(), 3);
    EXPECT_EQ(History().GetUndoCount(), 3);
    Click(Control(*page, 2527));
    EXPECT_EQ(Record(*editable, "A")->GetDisplayChannel(), 2);
    // Every copy and step button, whether it changed anything or not.
    EXPECT_EQ(viewFocus.focused, focused + 8);
    // The newest record is the step from 3 down to 2, as the refused step above 3 left none.
    History().Undo();
    EXPECT_EQ(Record(*editable, "A")->GetDisplayChannel(), 3);
}

TEST_F(SurfaceToolPages, CopyControlsWaitForAnEditableNode) {
    struct Case {
        const char* what;
        // A pointer to member, since the nodes belong to the fixture object; it is resolved
        // against this when the case runs.
        QorWorldNode* SurfaceToolPages::*node;
        bool enabled;
    };
    const Case cases[] = {{"primitive", &SurfaceToolPages::polyPrimitive, false},
                          {"editable", &SurfaceToolPages::editable, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(*(this->*c.node), {c.enabled ? "A" : "#0"});
        auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
        ASSERT_NE(page, nullptr);
        // These controls are disabled for the primitive and enabled for the editable node.
        for (int32_t id : {2530, 1463, 1464, 1460, 2529})
            EXPECT_EQ(Control(*page, id).isEnabled(), c.enabled) << id;
        // The mapping panel button and the channel step work on both kinds of node, so they stay
        // enabled in either case.
        EXPECT_TRUE(Control(*page, 1002).isEnabled());
        EXPECT_TRUE(Control(*page, 2527).isEnabled());
    }
}

// The mapping panel and UV editor as the interface would open them, recording what they were
// opened for.
struct OpenedWindows {
    // The factory is a plain function without access to the test, so it leaves the titles in
    // static storage. They outlive a test and have to be cleared before use.
    static inline std::vector<std::string> mappingTitles;
    class Mapping : public QorMappingEditor {
    public:
        void Activate() override {}
    };
    static QorMappingEditor* MakeMapping(QorSurfaceInfo*, QorSurfaceMapping*, const QorString& title) {
        mappingTitles.push_back(title.ToStdString());
        return new Mapping;
    }
    class UVHost : public QorUVEditorHost {
    public:
        void Open(QorObject& object) override { opened.push_back(&object); }
        bool IsOpen() const override { return false; }
        void Close() override {}
        std::vector<QorObject*> opened;
    };
};

TEST_F(SurfaceToolPages, MappingButtonsOpenTheMappingPanelAndTheUVEditor) {
    OpenedWindows::mappingTitles.clear();
    // The factory and the host are global hooks, so they are set before the panel opens and taken
    // back at the end.
    QorSurfaceMapping::SetEditorFactory(&OpenedWindows::MakeMapping);
    OpenedWindows::UVHost host;
    QorUVEditorHost::Install(&host);
    Open(*editable, {"A"});
    auto* page = PageOf<CQorEditSurfaceToolUVWMapping>();
    ASSERT_NE(page, nullptr);
    BusRecorder bus(global);
    Click(Control(*page, 1002));
    // The title is made of the node name and, in brackets, the surface name.
    EXPECT_EQ(OpenedWindows::mappingTitles, (Texts{"Editable (A)"}));
    EXPECT_EQ(bus.From("QorSurfaceToolUVWMapping"),
              (std::vector<Message>{{"QorSurfaceToolUVWMapping", QOR_MESSAGE_UI_VIEW_UPDATE, 1},
                                    {"QorSurfaceToolUVWMapping", QOR_MESSAGE_SURFACE_CHANGED, 1}}));
    Click(Control(*page, 2530));
    // The UV editor is opened for the object the node holds, not for the single surface.
    EXPECT_EQ(host.opened, (std::vector<QorObject*>{&Held(*editable)}));
    EXPECT_EQ(History().GetUndoCount(), 0);
    // The mapping editor is closed while the hooks are still in place. The host is a local
    // variable, so it must be uninstalled before the test returns or the global pointer would
    // outlive it.
    Record(*editable, "A")->GetMapping().CloseEditor();
    QorUVEditorHost::Install(nullptr);
    QorSurfaceMapping::SetEditorFactory(nullptr);
}

// --- Attach, Delete, Detach ---

TEST_F(SurfaceToolPages, TheJoinRadiusHalvesDoublesAndStaysAtLeastZero) {
    // N and M are the NURBS surfaces of the node, which brings the NURBS page; A, B and C bring
    // the polygonal one.
    Open(*editable, {"N", "M"});
    auto* page = PageOf<CQorEditSurfaceToolAttachSurfacesNURBS>();
    ASSERT_NE(page, nullptr);
    auto& tool = static_cast<QorSurfaceToolAttachSurfacesNURBS&>(page->GetTool());
    EXPECT_DOUBLE_EQ(tool.tolerance, 0.001);
    EXPECT_TRUE(page->GetJoinBox()->isChecked());
    const int before = viewFocus.focused;
    // The radius goes from 0.001 to 0.0005 by halving, then by two doublings over 0.001 to 0.002.
    Click(Control(*page, 2072));
    EXPECT_DOUBLE_EQ(tool.tolerance, 0.0005);
    Click(Control(*page, 2073));
    Click(Control(*page, 2073));
    EXPECT_DOUBLE_EQ(tool.tolerance, 0.002);
    EXPECT_EQ(viewFocus.focused, before + 3);

    Activate();
    // A negative radius is stored as 0, not refused, so the old 0.002 does not come back.
    Type(*page->GetRadiusField(), QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(tool.tolerance, 0.0);
    Type(*page->GetRadiusField(), QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(tool.tolerance, 0.25);
    // The box starts ticked, so this turns joining off.
    Tick(*page->GetJoinBox());
    EXPECT_EQ(tool.mergeControlPoints, 0);
    // The radius and the join box are settings of the tool and leave no undo steps.
    EXPECT_EQ(History().GetUndoCount(), 0);
}

TEST_F(SurfaceToolPages, ThePolygonalMethodButtonsStoreTheirMethod) {
    Open(*editable, {"A", "B"});
    auto* page = PageOf<CQorEditSurfaceToolAttachSurfacesPoly>();
    ASSERT_NE(page, nullptr);
    auto& tool = static_cast<QorSurfaceToolAttachSurfacesPoly&>(page->GetTool());
    EXPECT_TRUE(page->GetMethodButton(0)->isChecked());
    const int before = viewFocus.focused;
    // Method 0 is current at the start, so it is pressed last; pressed first it would show no
    // change.
    for (int method : {2, 1, 0}) {
        Click(*page->GetMethodButton(method));
        EXPECT_EQ(tool.weldMode, method);
    }
    EXPECT_EQ(viewFocus.focused, before + 3);
}

TEST_F(SurfaceToolPages, AttachingThreeSurfacesLeavesOneAsOneStep) {
    Open(*editable, {"A", "B", "C"});
    auto* page = PageOf<CQorEditSurfaceToolAttachSurfacesPoly>();
    ASSERT_NE(page, nullptr);
    Click(Control(*page, 2427));
    // The joined surface stands ahead of the NURBS surfaces N and M, which were not selected and
    // keep their order.
    EXPECT_EQ(RecordNames(*editable), (Texts{"Attached Surfaces", "N", "M"}));
    EXPECT_EQ(UndoDescriptions(), (Texts{"Attach Surfaces"}));
    EXPECT_GE(selection.rebuilds, 1);
    History().Undo();
    // Undo brings back all three surfaces at their old places, not just their number.
    EXPECT_EQ(RecordNames(*editable), (Texts{"A", "B", "C", "N", "M"}));
}

TEST_F(SurfaceToolPages, AttachingNURBSSurfacesJoinsThemIntoTheFirst) {
    Open(*editable, {"N", "M"});
    auto* page = PageOf<CQorEditSurfaceToolAttachSurfacesNURBS>();
    ASSERT_NE(page, nullptr);
    Click(Control(*page, 2427));
    // The result stands behind A, B and C, where N and M were, and both of them are gone.
    EXPECT_EQ(RecordNames(*editable), (Texts{"A", "B", "C", "Attached Surfaces"}));
    EXPECT_EQ(UndoDescriptions(), (Texts{"Attach Surfaces"}));
}

TEST_F(SurfaceToolPages, DeleteRemovesTheSelectedSurfaces) {
    Open(*editable, {"B", "C"});
    auto* page = PageOf<CQorEditSurfaceToolDeleteSurfaces>();
    ASSERT_NE(page, nullptr);
    // The number 1463 is also a copy button on the mapping page. Control looks inside the page it
    // is given, so the two do not clash.
    Click(Control(*page, 1463));
    EXPECT_EQ(RecordNames(*editable), (Texts{"A", "N", "M"}));
    EXPECT_EQ(UndoDescriptions(), (Texts{"Delete Surfaces"}));
    History().Undo();
    EXPECT_EQ(RecordNames(*editable), (Texts{"A", "B", "C", "N", "M"}));
}

TEST_F(SurfaceToolPages, DetachMovesTheSurfacesIntoANodeOfTheTypedName) {
    Open(*editable, {"C"});
    auto* page = PageOf<CQorEditSurfaceToolDetachSurfaces>();
    ASSERT_NE(page, nullptr);
    // The field offers a default name, which the typed one replaces.
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "Detached Surfaces");
    Activate();
    Type(*page->GetNameEdit(), QStringLiteral("Loose Part"));
    Click(Control(*page, 2531));
    // The new node is looked up by the typed name, so a name that did not reach the tool fails
    // here.
    QorWorldNode* detached = Find("Loose Part");
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(RecordNames(*detached), (Texts{"C"}));
    EXPECT_EQ(RecordNames(*editable), (Texts{"A", "B", "N", "M"}));
    // Making the node and moving the surface into it count as one undo step.
    EXPECT_EQ(UndoDescriptions(), (Texts{"Detach Surfaces"}));
}

} // namespace
} // namespace modelling_test
