// At the window sizes the program starts with, every button of every bar lies inside its bar and is
// what a click at its centre reaches, in each tool bar mode (none, polygonal, NURBS, curves editor).

#include "app/AppTestSupport.h"

#include "core/QorMessageIds.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>

namespace {

using app_test::AppFixture;

class MainFrameBarsFitTest : public AppFixture {
protected:
    // Buttons a user sees on the bar; those inside a scrolled area are reached by scrolling it.
    static std::vector<QAbstractButton*> ShownButtons(CQorSizingControlBar& bar) {
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* button : bar.findChildren<QAbstractButton*>()) {
            if (!button->isVisible())
                continue;
            bool scrolled = false;
            for (QWidget* up = button->parentWidget(); up != &bar && up != nullptr; up = up->parentWidget())
                scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(up) != nullptr;
            if (!scrolled)
                shown.push_back(button);
        }
        return shown;
    }
    QRect InFrame(const QWidget& widget) { return {widget.mapTo(&Frame(), QPoint(0, 0)), widget.size()}; }
};

TEST_F(MainFrameBarsFitTest, EveryBarShowsWholeAtTheStartSizes) {
    ASSERT_TRUE(Start({}, true));
    const QSize sizes[] = {{1280, 800}, {1600, 1000}};
    for (const QSize size : sizes) {
        for (intptr_t mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, mode %3").arg(size.width()).arg(size.height()).arg(mode).toStdString());
            Frame().resize(size);
            Frame().show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
            Global().GetBus().Send(QorString("MainFrameBarsFitTest"), QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE,
                                   QorGlobal::kBroadcastParam, mode);
            ASSERT_TRUE(vantor_test::user::WaitFor([&] { return Frame().size() == size; }));
            // The layouts' requests are posted: handled once the event loop has run them.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            const QRect window = Frame().rect();
            const QList<CQorSizingControlBar*> bars = Frame().findChildren<CQorSizingControlBar*>();
            ASSERT_EQ(bars.size(), 5);
            for (CQorSizingControlBar* bar : bars) {
                ASSERT_TRUE(bar->isVisible()) << bar->objectName().toStdString();
                const QRect shown = InFrame(*bar).intersected(window);
                const std::vector<QAbstractButton*> buttons = ShownButtons(*bar);
                EXPECT_FALSE(buttons.empty()) << bar->objectName().toStdString();
                for (QAbstractButton* button : buttons) {
                    const std::string name =
                        bar->objectName().toStdString() + ": " + button->objectName().toStdString();
                    EXPECT_TRUE(shown.contains(InFrame(*button))) << name;
                    EXPECT_TRUE(vantor_test::user::Reachable(button)) << name;
                }
            }
        }
    }
}

} // namespace
