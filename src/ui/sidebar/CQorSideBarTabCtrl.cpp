/*
 * Holds the side bar's pages as icon tabs and keeps one of them active. CreatePages must run
 * first; after that, clicks, keys and direct calls all end in SwitchTo, which deactivates the old
 * page and activates the new one. shown_ names the active page and is what tells a real switch
 * from an echo of one.
 */
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include "scene/QorUVEditorHost.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QTabBar>

CQorSideBarTabCtrl::CQorSideBarTabCtrl(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("CQorSideBarTabCtrl"));
    setIconSize(kIconSize);
    setUsesScrollButtons(true);
    tabBar()->setExpanding(false);
    tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { min-width: %1px; padding: 3px 0px; }").arg(kMinimumTabWidth));
    // Switches made by other paths than a click (keys on the tab bar) tell the pages all the same.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index != shown_)
            SwitchTo(index);
    });
}

CQorSideBarTabCtrl::~CQorSideBarTabCtrl() = default;

void CQorSideBarTabCtrl::CreatePages(const QorSideBarContext& context) {
    for (int i = 0; i < QorSideBarPages::kPageCount; ++i) {
        const QorSideBarPages::Row& row = QorSideBarPages::Rows()[static_cast<size_t>(i)];
        CQorEditDialog* page = QorSideBarPages::Make(i, context, this);
        pages_.push_back(page);
        const int at = addTab(page, QorSideBarIcons::TabIcon(row.icon), QString());
        setTabToolTip(at, QString::fromLatin1(row.tooltip));
    }
    // Adding the first tab already makes it current, but shown_ is 0 by then, so the signal
    // handler skips it. Page 0 therefore has to be activated here.
    shown_ = 0;
    setCurrentIndex(0);
    if (!pages_.empty())
        pages_.front()->Activate();
}

CQorEditDialog* CQorSideBarTabCtrl::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

void CQorSideBarTabCtrl::SwitchTo(int index) {
    QorUVEditorHost::CloseOpen();
    if (index == shown_ || GetPage(index) == nullptr)
        return;
    if (CQorEditDialog* old = GetPage(shown_))
        old->Deactivate();
    CQorEditDialog* page = GetPage(index);
    // The page is the shown one when it activates: an editing page asks before it opens an editor.
    shown_ = index;
    // With shown_ already set, the signal this call emits is ignored. Going from 0 to 2,
    // currentChanged(2) finds shown_ at 2 and does not switch again.
    setCurrentIndex(index);
    page->Activate();
    page->setFocus(Qt::OtherFocusReason);
}

void CQorSideBarTabCtrl::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    LayOutPages();
}

void CQorSideBarTabCtrl::LayOutPages() {
    const CQorEditDialog* shown = GetPage(shown_);
    if (shown == nullptr || shown->parentWidget() == nullptr)
        return;
    // The shown page's parent is the stack, whose inner area all pages share.
    const QRect place = shown->parentWidget()->contentsRect();
    for (CQorEditDialog* page : pages_)
        if (page->geometry() != place)
            page->setGeometry(place);
}
