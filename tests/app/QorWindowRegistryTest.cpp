// The window registry behind the window words: a missing window is named as not available, a
// single-instance window is focused while open and made anew once closed, a modal one runs through
// the modal runner, parented to the main window.

#include "app/QorWindowRegistry.h"
#include "scenetools/QorSceneTool.h"
#include "ui/QorModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A tool that does nothing: the registry only hands it to the dialog.
class IdleTool : public QorSceneTool {
public:
    IdleTool() : QorSceneTool({}) {}
    bool CanRun() override { return true; }
    void Compute() override {}
    void Revert() override {}
    void Reset() override {}
    const char* GetSenderName() const override { return "IdleTool"; }
};

TEST(QorWindowRegistry, AWordWithoutAnOpenerIsNotAvailable) {
    QWidget main;
    QorWindowRegistry registry(&main);
    EXPECT_EQ(registry.Open(48), QorWindowAnswer::kNotAvailable);
    // An id that names no window word, even with an opener.
    registry.Register(12, [](QWidget* parent) { return new QWidget(parent); });
    EXPECT_EQ(registry.Open(12), QorWindowAnswer::kNotAvailable);
}

TEST(QorWindowRegistry, SingleInstanceOpenedFocusedClosedReopened) {
    QWidget main;
    QorWindowRegistry registry(&main);
    int made = 0;
    registry.Register(48, [&](QWidget* parent) {
        ++made;
        return new QWidget(parent);
    });
    EXPECT_EQ(registry.Open(48), QorWindowAnswer::kOpened);
    QPointer<QWidget> first = registry.GetOpen(48);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), &main);
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(registry.Open(48), QorWindowAnswer::kFocused);
    EXPECT_EQ(made, 1);
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(registry.GetOpen(48), nullptr);
    EXPECT_EQ(registry.Open(48), QorWindowAnswer::kOpened);
    EXPECT_EQ(made, 2);
    delete registry.GetOpen(48);
}

TEST(QorWindowRegistry, ModalWindowsAndToolDialogsRunThroughTheRunner) {
    QWidget main;
    QorWindowRegistry registry(&main);
    std::vector<std::string> ran;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        ran.push_back(dialog.objectName().toStdString());
        EXPECT_EQ(dialog.parentWidget(), &main);
        return static_cast<int>(QDialog::Accepted);
    });
    registry.Register(50, [](QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName("outliner");
        return dialog;
    });
    registry.RegisterTool(36, [](QorSceneTool&, QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName("align");
        return dialog;
    });
    EXPECT_EQ(registry.Open(50), QorWindowAnswer::kOpened);
    EXPECT_EQ(registry.Open(50), QorWindowAnswer::kOpened);
    IdleTool tool;
    EXPECT_EQ(registry.RunTool(36, tool), QorWindowAnswer::kOpened);
    EXPECT_EQ(registry.RunTool(37, tool), QorWindowAnswer::kNotAvailable);
    EXPECT_EQ(ran, (std::vector<std::string>{"outliner", "outliner", "align"}));
    // Modal dialogs are gone after their word.
    EXPECT_TRUE(main.findChildren<QDialog*>().isEmpty());
}

} // namespace
