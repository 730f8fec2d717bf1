// The tool words through the application's window registry: each word makes its tool, checks the
// selection (a refusal says why and opens nothing), runs its dialog through the modal runner on the
// tool and deletes the tool after, which keeps the dialog's result as one undo step.

#include "SceneToolDialogTestSupport.h"

#include "app/QorWindowRegistry.h"
#include "commands/QorCommandWindow.h"
#include "dialogs/scenetools/CQorEditToolAlign.h"
#include "dialogs/scenetools/CQorEditToolArrayCircular.h"
#include "dialogs/scenetools/CQorEditToolSpacing.h"
#include "dialogs/scenetools/CQorEditToolXForm.h"
#include "dialogs/scenetools/QorSceneToolDialogs.h"
#include "scenetools/QorToolAlign.h"
#include "scenetools/QorToolXForm.h"
#include "ui/QorModalRunner.h"

#include <QWidget>

#include <functional>
#include <map>

namespace {

using namespace tooldialogs_test;

// The main window as the word handlers see it: its tool dialogs come from the registry.
class RegistryWindow : public QorCommandWindow {
public:
    // Fills the registry with the tool dialogs before any word runs, since RunToolDialog has no
    // other source for them. The widget given here is the one the dialogs must come out parented
    // to.
    explicit RegistryWindow(QWidget* main) : registry(main) { RegisterSceneToolDialogs(registry); }
    void SetTitle(const QorString&) override {}
    void MenuChanged(int32_t) override {}
    QorWindowAnswer RunToolDialog(int32_t wordId, QorSceneTool& tool) override {
        return registry.RunTool(wordId, tool);
    }

    QorWindowRegistry registry;
};

class SceneToolWordsTest : public ToolDialogFixture {
protected:
    SceneToolWordsTest() : window(&main) { handlers.SetWindow(&window); }
    // The handlers belong to the base fixture and outlive the window member, so their pointer is
    // cleared here, before the members are destroyed.
    ~SceneToolWordsTest() override { handlers.SetWindow(nullptr); }

    // Declared before the window, which takes its address: members are built in this order and
    // destroyed in reverse, so the widget outlives the registry that was given it.
    QWidget main;
    RegistryWindow window;
};

TEST_F(SceneToolWordsTest, EachWordRunsItsDialogOnItsTool) {
    const std::map<std::string, std::string> captions = {
        {"toolxform", "XForm Type-In Tool"},
        {"toolarraycircular", "Circular Array Tool"},
        {"toolalign", "Align Tool"},
        {"toolspacing", "Spacing Tool"},
    };
    for (const auto& [word, caption] : captions) {
        SCOPED_TRACE(word);
        // A single box satisfies both kinds of selection check: the tools that need at least one
        // node and those that need exactly one leaf.
        Select({box});
        std::vector<std::string> ran;
        {
            // Stands in for the modal run until the inner block ends. The caption is copied out as
            // text because the dialog must be gone by the time the checks below run.
            QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
                ran.push_back(dialog.windowTitle().toStdString());
                EXPECT_EQ(dialog.parentWidget(), &main);
                EXPECT_NE(dynamic_cast<CQorEditToolDialog*>(&dialog), nullptr);
                Click(dialog, CQorEditToolDialog::kCancelId);
                return dialog.result();
            });
            Run(word);
        }
        // Comparing with a list of one also proves that the dialog ran exactly once: no run or a
        // second run would fail.
        EXPECT_EQ(ran, std::vector<std::string>{caption});
        EXPECT_EQ(Undos(), 0);
        EXPECT_TRUE(main.findChildren<QDialog*>().isEmpty());
    }
}

TEST_F(SceneToolWordsTest, OkThroughTheWordLeavesOneStep) {
    Select({box});
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            Show(dialog);
            Type(dialog, 1005, "2");
            // Apply ends one undo step with x at 2 and OK ends the next with y at 3, hence two
            // entries named Tool XForm and two undos to return to the start.
            Click(dialog, CQorEditToolDialog::kApplyId);
            Type(dialog, 1006, "3");
            Click(dialog, CQorEditToolDialog::kOkId);
            return dialog.result();
        });
        Run("toolxform");
    }
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Tool XForm", "Tool XForm"}));
    EXPECT_VEC_NEAR(Translation(box), 2.0, 3.0, 0.0, 1e-12);
    Run("undo");
    Run("undo");
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 0.0);
}

TEST_F(SceneToolWordsTest, ARefusedSelectionSaysWhyAndOpensNoDialog) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"toolalign", "Selection set is empty. Please select at least one node."},
        {"toolxform", "Selection set is empty. Please select at least one node."},
        {"toolspacing", "Only a single leaf node can be selected."},
        {"toolarraycircular", "Only a single leaf node can be selected."},
        {"toolarraycubic", "Only a single leaf node can be selected."},
    };
    int dialogs = 0;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        ++dialogs;
        return static_cast<int>(QDialog::Accepted);
    });
    for (const auto& [word, text] : cases) {
        SCOPED_TRACE(word);
        // True when the expected text starts with "Only", which picks the selection that provokes
        // it: toolspacing gets box and far, two nodes where one is allowed, while toolalign gets
        // an empty selection.
        const bool single = text.rfind("Only", 0) == 0;
        if (single)
            Select({box, far});
        else
            Select({});
        Run(word);
        ASSERT_FALSE(prompts.Messages().empty());
        EXPECT_EQ(prompts.Messages().back().text, text);
        EXPECT_EQ(prompts.Messages().back().icon, QorPromptIcon::kInformation);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Undos(), 0);
}

TEST_F(SceneToolWordsTest, ADialogIsMadeOnlyForItsOwnToolKind) {
    Select({box});
    QorToolAlign align(Context());
    QWidget parent;
    for (const int32_t word : QorSceneToolDialogs::kWords) {
        // Create checks the tool against the word: given an align tool, word 36 must yield a
        // dialog and the other listed words null. The unique_ptr deletes each dialog before the
        // parent goes, which also takes it off the parent's child list.
        std::unique_ptr<QDialog> dialog(QorSceneToolDialogs::Create(word, align, &parent));
        EXPECT_EQ(dialog != nullptr, word == 36) << word;
    }
    EXPECT_EQ(QorSceneToolDialogs::Create(32, align, &parent), nullptr);
}

} // namespace
