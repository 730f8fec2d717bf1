// The openers the debug folder gives the window registry: one per word, each making its window
// with the word's caption on the running engine.

#include "dialogs/debug/QorDebugWindows.h"

#include "commands/CommandsTestSupport.h"
#include "commands/QorWindowWords.h"
#include "ui/QtTestApp.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Keeps the openers as the application's registry does.
struct DebugRecordingRegistry {
    void Register(int32_t word, std::function<QWidget*(QWidget*)> opener) { openers[word] = std::move(opener); }
    std::map<int32_t, std::function<QWidget*(QWidget*)>> openers;
};

class QorDebugWindowsTest : public commands_test::CommandsFixture {};

TEST_F(QorDebugWindowsTest, EachWordOpensAModalWindowWithItsCaption) {
    DebugRecordingRegistry registry;
    RegisterDebugWindows(registry, global);
    const std::map<int32_t, std::string> expected = {
        {56, "About \"Vantor\""},
        {58, "DEBUG - Nodes & Resources Viewer"},
        {59, "DEBUG - Event Viewer"},
        {60, "DEBUG - Script History"},
        {61, "DEBUG - Profiler"},
    };
    ASSERT_EQ(registry.openers.size(), expected.size());
    for (const auto& [word, caption] : expected) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(registry.openers.count(word) == 1);
        const QorWindowWords::Entry* entry = QorWindowWords::Find(word);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, QorWindowWords::Kind::kModal);
        QWidget parent;
        std::unique_ptr<QWidget> window(registry.openers[word](&parent));
        auto* dialog = dynamic_cast<QDialog*>(window.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), caption);
        EXPECT_EQ(dialog->parentWidget(), &parent);
    }
}

} // namespace
