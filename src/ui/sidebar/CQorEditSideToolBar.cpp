/*
 * Hosts the sidebar's tabbed pages and ties them to the message bus. A click on a tab and a switch
 * message both end in SwitchTo, but only the click goes on to send a view update and return the
 * focus. The bar joins the bus last, once tabs_ exists, and leaves it in the destructor so that
 * the bus keeps no pointer to a dead client.
 */
#include "ui/sidebar/CQorEditSideToolBar.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QTabBar>
#include <QVBoxLayout>

CQorEditSideToolBar::CQorEditSideToolBar(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 2, 8);
    tabs_ = new CQorSideBarTabCtrl(this);
    tabs_->CreatePages(QorSideBarContext{global_, commands, tabs_});
    layout->addWidget(tabs_);
    // Unlike a change of the current page, tabBarClicked also reports a click on the tab already
    // shown.
    connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, &CQorEditSideToolBar::OnTabClicked);
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBar::~CQorEditSideToolBar() {
    global_.GetBus().RemoveClient(this);
}

void CQorEditSideToolBar::Initialize() {
    initialized_ = true;
}

void CQorEditSideToolBar::showEvent(QShowEvent* event) {
    CQorEditDialog::showEvent(event);
    Initialize();
}

void CQorEditSideToolBar::OnTabClicked(int index) {
    // The tab bar reports -1 for a click beside the tabs.
    if (index < 0)
        return;
    tabs_->SwitchTo(index);
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    QorFocusActiveView();
}

// The data is the page index. Until the first show the message is left unhandled with 0; a switch
// that was made answers 1.
int CQorEditSideToolBar::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (id != QOR_MESSAGE_UI_SIDE_BAR_SWITCH || !initialized_)
        return 0;
    tabs_->SwitchTo(static_cast<int>(data));
    return 1;
}
