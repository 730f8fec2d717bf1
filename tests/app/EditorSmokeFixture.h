#pragma once

// The start-up the editor smoke tests share: the whole program in a shown main window, and an
// editor opened the way a user opens one, from a row of the side bar's Editors page.

#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"

#include "scene/QorModifierStack.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorldNode.h"
#include "support/TestDisplay.h"
#include "support/UserInput.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace app_test {

class EditorSmokeFixture : public AppFixture {
protected:
    CQorEditSideToolBar* Side() {
        auto* bar = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"));
        return bar != nullptr ? qobject_cast<CQorEditSideToolBar*>(bar->GetChildWindow()) : nullptr;
    }
    // The side bar's page at the index, brought to the front by a click on its tab; null without a
    // side bar.
    QWidget* ShowSidePage(int index) {
        CQorEditSideToolBar* side = Side();
        if (side == nullptr)
            return nullptr;
        CQorSideBarTabCtrl* tabs = side->GetTabs();
        vantor_test::user::Click(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tabs->GetPage(index);
    }
    // The side bar's page at the index once a click on its tab has brought it to the front; null
    // when it did not come.
    CQorEditDialog* ShowTab(int index) {
        QWidget* page = ShowSidePage(index);
        CQorEditSideToolBar* side = Side();
        return page != nullptr && side->GetTabs()->GetShownIndex() == index ? side->GetTabs()->GetPage(index)
                                                                            : nullptr;
    }
    CQorEditSideToolBarEditors* ShowEditorsPage() {
        return static_cast<CQorEditSideToolBarEditors*>(ShowSidePage(CQorEditSideToolBarEditors::kPageIndex));
    }
    CQorEditSideToolBarXForm* ShowNodesPage() { return qobject_cast<CQorEditSideToolBarXForm*>(ShowSidePage(0)); }

    // The main window's Edit menu entry ("Undo", "Redo"), chosen from its menu bar.
    bool ChooseEdit(const QString& entry) {
        if (!vantor_test::user::Activate(&Frame()))
            return false;
        const bool chosen = ChooseFromMenuBar(*Frame().menuBar(), QStringLiteral("Edit"), entry);
        QCoreApplication::processEvents();
        return chosen;
    }
    // The front view's scene, below its caption (whose frame counter changes with every picture).
    QImage FrontView() {
        const QImage shown = vantor_test::user::Grab(Frame().GetViews()[0]->GetPane());
        constexpr int kBelowCaption = 24;
        return shown.copy(0, kBelowCaption, shown.width(), shown.height() - kBelowCaption);
    }
    // Typed over the field's text and entered, as a user does.
    static void Enter(QLineEdit* edit, const QString& text) {
        vantor_test::user::Click(edit);
        vantor_test::user::Key(edit, Qt::Key_A, Qt::ControlModifier);
        vantor_test::user::Type(edit, text);
        vantor_test::user::Key(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Clicks the (last) surface of the kind in the page's list, which opens its editor; the row, or
    // -1 when the list holds none of the kind.
    static int OpenEditorOfKind(CQorEditSideToolBarEditors& page, const QString& kind) {
        QTableWidget& list = *page.GetList();
        int row = -1;
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.item(r, 2)->text() == kind)
                row = r;
        if (row < 0)
            return row;
        // A row below the list's visible part is scrolled to, as a user would, before the click.
        list.scrollToItem(list.item(row, 0));
        vantor_test::user::Click(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row, 0)).center());
        return row;
    }

    // A flat 4 × 4 bicubic NURBS sheet over [-0.75, 0.75]², named "Sheet", added to the editable object of
    // the node and evaluated.
    static QorSurfaceNURBS* AddFlatNurbsSheet(QorWorldNode& node, QorObject& object) {
        auto* sheet = new QorSurfaceNURBS(&node.GetSurfaceInfos());
        const int first = sheet->GetControlPointCount();
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v) {
                QorControlPoint point;
                point.SetPosition(QorVector(-0.75 + 0.5 * u, -0.75 + 0.5 * v, 0.0, 1.0));
                sheet->GetControlPoints().push_back(point);
            }
        auto* patch = new QorNURBSPatch(sheet);
        patch->SetKnotTypeU(QorNURBSPatch::kClampedKnots);
        patch->AllocateControlGrid(4, 4);
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v)
                patch->SetControlIndex(u, v, first + u * 4 + v);
        sheet->AddPatch(patch);
        sheet->SetSurfaceInfoId(node.GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Sheet")));
        object.AddSurface(sheet);
        node.GetStack().Evaluate();
        return sheet;
    }
};

} // namespace app_test
