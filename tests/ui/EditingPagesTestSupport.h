/*
 * Builds a scene through command lines, opens the editing side bar on it with a fake panel factory
 * installed, and lets tests check what the pages ask for and send. When a page wants an editor,
 * the factory logs the arguments as a request and hands back a fake widget, which in turn logs the
 * flags of each refresh. A client on the same bus collects the messages. Setup order matters: the
 * scene comes first, then the factory, then the bar, and the recorder is emptied last so that a
 * test starts with no messages from the setup.
 */
#pragma once

// The editing pages' scene and fakes: an editable object "Edit" with a polygonal, a NURBS and a
// sphere surface, a primitive "Prim", a curves-constructor node "Crv", a node "CrvColl" collapsed to
// Curves and a node "ObjColl" collapsed to an Object; a side bar with its seven pages; a factory
// that makes fake editors counting their refreshes, and a recording bus client.

#include "SideBarTestSupport.h"

#include "ModelingTestSupport.h"
#include "constructors/QorEditableResource.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorEditorWindow.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfaceSphere.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace editing_test {

// Answers false to every query and view event and acts on none of them, so a test sees only what
// the page itself does. UpdateAfterEdit is the one call that leaves a trace.
class FakeEditor : public QWidget, public QorEditorWindow {
public:
    FakeEditor(QorEditorPanelKind kind_, QWidget* parent) : QWidget(parent), kind(kind_) {}
    bool UpdateWorkingCopies() override { return false; }
    bool DrawOverlay(QorEditorView*) override { return false; }
    bool CollectPicks(QorEditorView*, QorPickList*, QorPickRequest*) override { return false; }
    bool FindSnapPoint(QorEditorView*, const QorVector&, QorVector&, int32_t) override { return false; }
    bool PickRect(QorEditorView*, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool ViewPickClick(QorEditorView*, const QorViewEvent&) override { return false; }
    bool BeginDrag(QorEditorView*, int32_t) override { return false; }
    bool ViewKeyDown(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewKeyUp(QorEditorView*, int32_t, int32_t, int32_t) override { return false; }
    bool ViewMouseMove(QorEditorView*, const QorViewEvent&, int32_t, int32_t, int32_t, int32_t) override {
        return false;
    }
    bool ViewLButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewLButtonDown(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewLButtonUp(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewMButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewMButtonDown(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewMButtonUp(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonDblClk(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonDown(QorEditorView*, const QorViewEvent&) override { return false; }
    bool ViewRButtonUp(QorEditorView*, const QorViewEvent&) override { return false; }
    void UpdateAfterEdit(int32_t flags) override { updates.push_back(flags); }

    QorEditorPanelKind kind;
    // One entry per refresh, in call order: the size gives the number of refreshes and each value
    // the flags passed. After UpdateAfterEdit(1) and UpdateAfterEdit(4) it holds {1, 4}.
    std::vector<int32_t> updates;
};

// The arguments of one CreateEditorPanel call. The pointers are plain copies that own nothing, so
// follow them only while the scene still holds their targets.
struct Request {
    QorEditorPanelKind kind;
    QorEditorBridge* bridge;
    QorWorldNode* node;
    QorObject* object;
    QorSurface* surface;
    QorCurves* curves;
};

class FakeFactory : public QorEditPanelFactory {
public:
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    QorEditorPanel CreateEditorPanel(QorEditorPanelKind kind, QorEditorBridge* bridge, QorWorldNode* node,
                                     QorObject* object, QorSurface* surface, QorCurves* curves, void* parent) override {
        requests.push_back({kind, bridge, node, object, surface, curves});
        // The Qt parent, when there is one, deletes the editor, so last and the returned pointers
        // are good only as long as that parent lives.
        auto* editor = new FakeEditor(kind, static_cast<QWidget*>(parent));
        last = editor;
        // For Collapse the second member is null; for the other kinds both members come from the
        // same FakeEditor.
        return {editor, kind == QorEditorPanelKind::Collapse ? nullptr : editor};
    }
    std::vector<Request> requests;
    FakeEditor* last = nullptr;
};

class EditingFixture : public sidebar_test::SideBarFixture {
protected:
    // The recorder can take the bus here because the base class, which holds global, is built
    // first. Checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor; a
    // failed step is reported and setup goes on.
    EditingFixture() : recorder(global.GetBus()) {
        EXPECT_TRUE(Run("create rawCube Edit").done);
        QorWorldNode* edit = Node("Edit");
        object = QorEditableResource::FindObject(*edit);
        EXPECT_NE(object, nullptr);
        QorSurfaceInfoList& infos = edit->GetSurfaceInfos();
        auto* sheet = new QorSurfaceNURBS(&infos);
        nurbs_test::AddGridPatch(*sheet, 3, 3, nurbs_test::FlatGrid);
        // The surface refers to its record by the id that Add returns, so the record goes into the
        // node's list before the surface joins the object.
        sheet->SetSurfaceInfoId(infos.Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        object->AddSurface(sheet);
        auto* ball = new QorSurfaceSphere(&infos);
        ball->SetSurfaceInfoId(infos.Add(new QorSurfaceInfo(nullptr, QorSurface::kSphere, "Ball")));
        object->AddSurface(ball);
        edit->GetStack().Evaluate();

        EXPECT_TRUE(Run("create polyCube Prim").done);
        EXPECT_TRUE(Run("create curves Crv").done);
        EXPECT_TRUE(Run("create curves CrvColl").done);
        // trCollapseAll names no node and works on the selection, so the node to collapse is
        // selected alone first; Crv and Prim keep their constructors.
        SelectOnly({Id("CrvColl")});
        EXPECT_TRUE(Run("trCollapseAll").done);
        EXPECT_TRUE(Run("create polyCube ObjColl").done);
        SelectOnly({Id("ObjColl")});
        EXPECT_TRUE(Run("trCollapseAll").done);
        // The bar opens with nothing selected, and undo counts in a test start from zero.
        global.GetSelection().Clear();
        global.GetHistory().Clear();

        // Installed before the bar is built, so that panels requested during its construction
        // already come from the fake.
        QorEditPanelFactory::Install(&factory);
        bar = std::make_unique<CQorEditSideToolBar>(global, engine.GetCommandTable());
        bar->resize(260, 700);
        bar->show();
        recorder.messages.clear();
    }
    ~EditingFixture() override {
        // The bar goes first, while the factory is still installed; the global pointer is then
        // cleared before the factory member it refers to is destroyed.
        bar.reset();
        QorEditPanelFactory::Install(nullptr);
    }

    CQorSideBarTabCtrl& Tabs() { return *bar->GetTabs(); }
    void ShowTab(int index) { Tabs().SwitchTo(index); }
    // The modes sent to the tool bars since the recorder was cleared.
    std::vector<intptr_t> Modes() const {
        std::vector<intptr_t> modes;
        for (const modeling_test::Message& m : recorder.Of(QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE))
            modes.push_back(m.data);
        return modes;
    }
    // Gives 0 when no bridge is active.
    int32_t ActiveKind() const {
        const QorEditorBridge* bridge = global.GetActiveBridge();
        return bridge != nullptr ? bridge->kind : 0;
    }
    int32_t EditingLevel() const { return global.GetEditingState()->editingLevel; }
    // Sends the update by hand, for tests that change the selection or scene directly and then
    // need the pages to follow.
    void SideBarUpdate() { global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0); }

    FakeFactory factory;
    modeling_test::RecordingClient recorder;
    QorObject* object = nullptr;
    std::unique_ptr<CQorEditSideToolBar> bar;
};

} // namespace editing_test
