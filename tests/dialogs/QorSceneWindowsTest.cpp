// The openers the scene windows' folder gives the window registry: each word makes its window
// with the word's caption and of the word's kind, parented as the registry asks.

#include "dialogs/scene/QorSceneWindows.h"

#include "commands/CommandsTestSupport.h"
#include "commands/QorWindowWords.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Keeps the openers as the application's registry does.
struct RecordingRegistry {
    // A second opener for the same word replaces the first, so the map's size counts distinct
    // words.
    void Register(int32_t word, std::function<QWidget*(QWidget*)> opener) { openers[word] = std::move(opener); }
    std::map<int32_t, std::function<QWidget*(QWidget*)>> openers;
};

class QorSceneWindowsTest : public commands_test::CommandsFixture {
protected:
    // The factories are static and would outlast this test, so both are reset to null for whatever
    // runs next in the process.
    ~QorSceneWindowsTest() override {
        QorNodeProperties::SetWindowFactory(nullptr);
        QorSurfaceMapping::SetEditorFactory(nullptr);
    }
};

TEST_F(QorSceneWindowsTest, EachWordOpensItsWindowWithItsCaption) {
    RecordingRegistry registry;
    RegisterSceneWindows(registry, global, engine.GetCommandTable());
    const std::map<int32_t, std::string> expected = {
        {31, "Undo/Redo Commands"},
        {50, "Outliner"},
        {53, "Enviorment Setup"},
    };
    // Together with the count check in the loop, this proves that the registered words are exactly
    // 31, 50 and 53, with no extra one.
    ASSERT_EQ(registry.openers.size(), expected.size());
    // The node properties windows and the mapping panels come from the records themselves.
    ASSERT_TRUE(Run("create nurbsCube Box").done);
    QorWorldNode* box = global.GetWorld()->FindNodeByName(QorString("Box"), false);
    ASSERT_NE(box, nullptr);
    box->GetProperties()->OpenDialog(box);
    EXPECT_NE(box->GetProperties()->GetDialog(), nullptr);
    ASSERT_GT(box->GetSurfaceInfos().GetCount(), 0);
    QorSurfaceInfo* surface = box->GetSurfaceInfos().GetAt(0);
    surface->GetMapping().OpenEditor(surface, QorString("Box"));
    EXPECT_NE(surface->GetMapping().GetEditor(), nullptr);
    for (const auto& [word, caption] : expected) {
        SCOPED_TRACE(word);
        ASSERT_EQ(registry.openers.count(word), 1u);
        const QorWindowWords::Entry* entry = QorWindowWords::Find(word);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->caption, caption);
        // Declared before the window so that it is destroyed after it. In the other order the
        // parent would delete its child first and the unique_ptr would delete it again.
        QWidget parent;
        // Relies on the count check above: operator[] on a missing word would insert an empty
        // function, and calling that throws.
        std::unique_ptr<QWidget> window(registry.openers[word](&parent));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), caption);
        EXPECT_EQ(window->parentWidget(), &parent);
        // Just the words marked modal have to give a QDialog; for the others a widget with the
        // right title and parent is enough.
        if (entry->kind == QorWindowWords::Kind::kModal) {
            EXPECT_NE(dynamic_cast<QDialog*>(window.get()), nullptr);
        }
    }
}

TEST_F(QorSceneWindowsTest, HeadlessTheWordsAnswerOneAndInATestRunChangeNothing) {
    handlers.SetWindow(nullptr);
    // The scene's bytes are taken once before the loop and compared once after it, so a lasting
    // change by any of the three words, run or tested, fails the test.
    const std::vector<uint8_t> before = Scene();
    for (const char* word : {"recentcommands", "windowoutliner", "setupenviorment"}) {
        SCOPED_TRACE(word);
        const commands_test::Outcome outcome = Run(word);
        EXPECT_TRUE(outcome.done) << outcome.text;
        EXPECT_NE(outcome.text, "Command has not been processed.");
        const commands_test::Outcome tested = Test(word);
        EXPECT_TRUE(tested.done) << tested.text;
    }
    EXPECT_EQ(Scene(), before);
}

} // namespace
