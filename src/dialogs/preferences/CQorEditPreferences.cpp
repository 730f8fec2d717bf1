/*
 * Shows the preference pages as tabs and keeps one of them active at a time. All pages are built
 * at once; a tab change deactivates the page left and activates the one entered, and the
 * destructor detaches and ends every page. Both accept and reject save the configuration, but only
 * reject closes the dialog.
 */
#include "dialogs/preferences/CQorEditPreferences.h"

#include "core/QorMessageIds.h"
#include "dialogs/preferences/CQorEditPreferencesColors.h"
#include "dialogs/preferences/CQorEditPreferencesGeneral.h"
#include "dialogs/preferences/CQorEditPreferencesGrid.h"
#include "dialogs/preferences/CQorEditPreferencesImagePaths.h"
#include "dialogs/preferences/CQorEditPreferencesKeyboard.h"
#include "dialogs/preferences/CQorEditPreferencesMenu.h"
#include "engine/QorGlobal.h"

#include <QKeyEvent>
#include <QVBoxLayout>

CQorPreferencesTabCtrl::CQorPreferencesTabCtrl(const QorPreferencesContext& context, QWidget* parent)
    : QTabWidget(parent) {
    // Made without a parent; addTab below hands each page to the tab widget, which then owns it.
    // The tab texts are read with the same index, so they must follow the order of the page
    // constants.
    pages_[kGeneral] = new CQorEditPreferencesGeneral(context);
    pages_[kColors] = new CQorEditPreferencesColors(context);
    pages_[kGrids] = new CQorEditPreferencesGrid(context);
    pages_[kImagePaths] = new CQorEditPreferencesImagePaths(context, *context.global.GetImagePaths());
    pages_[kKeyboard] = new CQorEditPreferencesKeyboard(context);
    pages_[kMenus] = new CQorEditPreferencesMenu(context);
    static constexpr const char* kTexts[kPageCount] = {"General",          "UI Colors",          "Grids",
                                                       "Image Maps Paths", "Keyboard Shortcuts", "Menus"};
    for (int i = 0; i < kPageCount; ++i)
        addTab(pages_[i], QString::fromUtf8(kTexts[i]));
    setCurrentIndex(kGeneral);
    pages_[kGeneral]->Activate();
    // Connected last, because adding the first tab already emits currentChanged and the first page
    // is activated by hand above.
    connect(this, &QTabWidget::currentChanged, this, &CQorPreferencesTabCtrl::OnCurrentChanged);
}

CQorPreferencesTabCtrl::~CQorPreferencesTabCtrl() {
    // The pages are child widgets and are deleted only after this body, in the base destructors,
    // so they can still be called here.
    for (CQorEditPreferencesPage* page : pages_) {
        page->Detach();
        page->End();
    }
}

CQorEditPreferencesPage* CQorPreferencesTabCtrl::GetPage(int index) const {
    return index >= 0 && index < kPageCount ? pages_[index] : nullptr;
}

void CQorPreferencesTabCtrl::ShowPage(int index) {
    if (index >= 0 && index < kPageCount)
        setCurrentIndex(index);
}

void CQorPreferencesTabCtrl::OnCurrentChanged(int index) {
    // QTabWidget reports -1 when it has no current tab.
    if (index < 0 || index >= kPageCount || index == shown_)
        return;
    // Must run before shown_ changes: going from page 0 to 2 deactivates 0, then activates 2.
    pages_[shown_]->Deactivate();
    shown_ = index;
    pages_[shown_]->Activate();
    pages_[shown_]->setFocus(Qt::TabFocusReason);
}

CQorEditPreferences::CQorEditPreferences(const QorPreferencesContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new CQorPreferencesTabCtrl(context, this);
    layout->addWidget(tabs_);
}

void CQorEditPreferences::accept() {
    // QDialog::accept is not called, so the window stays open. The configuration is saved before
    // the refresh is broadcast.
    context_.global.SaveConfig();
    context_.global.GetBus().Send(QorString(kSenderName), QOR_MESSAGE_UI_REFRESH, QorGlobal::kBroadcastParam, 0);
}

void CQorEditPreferences::reject() {
    // Escape and the window's close button also end up here, so they save as well.
    context_.global.SaveConfig();
    QDialog::reject();
}

void CQorEditPreferences::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad carries KeypadModifier, which is masked out so that it
    // counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A page's default button never stands in for Enter: the key reaches here only from the tab row.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
