#pragma once

// The start-up the editor smoke tests share: the whole program in a shown main window, and an
// editor opened the way a user opens one, from a row of the side bar's Editors page.

#include "app/AppTestSupport.h"

#include "support/TestDisplay.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace app_test {

class EditorSmokeFixture : public AppFixture {
protected:
    // The side bar's Editors page, brought to the front by a click on its tab; null without a side bar.
    CQorEditSideToolBarEditors* ShowEditorsPage() {
        auto* bar = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Side ToolBar"));
        auto* side = bar != nullptr ? qobject_cast<CQorEditSideToolBar*>(bar->GetChildWindow()) : nullptr;
        if (side == nullptr)
            return nullptr;
        CQorSideBarTabCtrl* tabs = side->GetTabs();
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                          tabs->tabBar()->tabRect(CQorEditSideToolBarEditors::kPageIndex).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<CQorEditSideToolBarEditors*>(tabs->GetPage(CQorEditSideToolBarEditors::kPageIndex));
    }

    // Clicks the (last) surface of the kind in the page's list, which opens its editor; the row, or
    // -1 when the list holds none of the kind.
    static int OpenEditorOfKind(CQorEditSideToolBarEditors& page, const QString& kind) {
        QTableWidget& list = *page.GetList();
        int row = -1;
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.item(r, 2)->text() == kind)
                row = r;
        if (row >= 0)
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row, 0)).center());
        return row;
    }
};

} // namespace app_test
