// The tallest dialogs fit a screen 1000 pixels high (with room for a window manager's title bar),
// and every button outside their scrolled bodies lies inside the window and takes a click.

#include "ui/SideBarTestSupport.h"

#include "dialogs/CQorEditExportPOV.h"
#include "dialogs/CQorEditRenderSetup.h"
#include "dialogs/scene/CQorEditProperties.h"
#include "dialogs/scene/QorPropertiesWindowHandle.h"
#include "scene/QorNodeProperties.h"
#include "support/TestDisplay.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>

#include <string>

namespace {

using sidebar_test::SideBarFixture;

constexpr int kScreenHeight = 1000;
// What a window manager's title bar and frame add above and below a window.
constexpr int kWindowFrame = 40;

class TallDialogsFitTheScreenTest : public SideBarFixture {
protected:
    TallDialogsFitTheScreenTest() { QorNodeProperties::SetWindowFactory(&QorPropertiesWindowHandle::Create); }
    ~TallDialogsFitTheScreenTest() override {
        QorNodeProperties::SetWindowFactory(nullptr);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window as the screen holds it: shown, laid out, no taller than the screen allows.
    static void ExpectFits(QWidget& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, vantor_test::kWindowWaitMs));
        // Its layout's requests are posted: handled once the event loop has run them.
        QApplication::processEvents();
        EXPECT_LE(window.frameGeometry().height() + kWindowFrame, kScreenHeight);
        int buttons = 0;
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || InScrolledBody(*button, window))
                continue;
            ++buttons;
            const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
            const std::string name = button->text().toStdString();
            EXPECT_TRUE(window.rect().contains(at)) << name;
            EXPECT_TRUE(vantor_test::user::Reachable(button)) << name;
        }
        EXPECT_GT(buttons, 0);
    }
    static bool InScrolledBody(const QWidget& widget, const QWidget& window) {
        for (const QWidget* up = widget.parentWidget(); up != &window && up != nullptr; up = up->parentWidget())
            if (qobject_cast<const QAbstractScrollArea*>(up) != nullptr)
                return true;
        return false;
    }
};

TEST_F(TallDialogsFitTheScreenTest, RenderSetup) {
    CQorEditRenderSetup dialog(global);
    ExpectFits(dialog);
}

TEST_F(TallDialogsFitTheScreenTest, PovRayExport) {
    CQorEditExportPOV dialog(global);
    ExpectFits(dialog);
}

TEST_F(TallDialogsFitTheScreenTest, ObjectProperties) {
    ASSERT_TRUE(Run("create nurbsCube Nurbs").done);
    SelectOnly({Id("Nurbs")});
    ASSERT_TRUE(Run("parameters").done);
    auto* handle = dynamic_cast<QorPropertiesWindowHandle*>(Node("Nurbs")->GetProperties()->GetDialog());
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->GetWindow(), nullptr);
    ExpectFits(*handle->GetWindow());
}

} // namespace
