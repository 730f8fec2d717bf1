#pragma once

// The shading editor window as the interface tests drive it: a page shown by a click on its tab, and
// the event loop run until the window has caught up with what changed.

#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace app_test {

// The page's tab clicked in the active window; false when the page did not come.
inline bool ShowShadingPage(CQorEditShader& shader, int page) {
    namespace user = vantor_test::user;
    QTabWidget& tabs = *shader.GetTabs();
    if (!user::Activate(&shader))
        return false;
    user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(page).center());
    return user::WaitFor([&] { return tabs.currentIndex() == page; });
}

// The event loop runs until the window has caught up.
inline void SettleShadingEditor(CQorEditShader& shader) {
    QApplication::processEvents();
    vantor_test::user::WaitFor([&] { return !shader.GetCatchUpTimer()->isActive(); }, 10000);
    QApplication::processEvents();
}

} // namespace app_test
