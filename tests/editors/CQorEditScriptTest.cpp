// The script editor driven offscreen over the real engine: opened by "windowscript", typing and the
// caret status, load and save with their failures, new, test and run with the runner's report and
// the broadcasts, and the keys that close it or do not.

#include "commands/CommandsTestSupport.h"
#include "core/QorStructAnimation.h"

#include "app/QorWindowRegistry.h"
#include "editors/script/CQorEditScript.h"
#include "editors/script/QorScriptWindows.h"
#include "platform/QorFile.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "ui/codeedit/CQorColorEditControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Editor = CQorEditScript;

// The program's frame as the window words reach it: through the registry.
class ScriptRegistryWindow : public commands_test::RecordingWindow {
public:
    // Only a reference to the registry is kept, so the registry must outlive this window. The test
    // declares the registry first, and locals are destroyed in reverse order.
    explicit ScriptRegistryWindow(QorWindowRegistry& registry) : registry_(registry) {}
    // Passes the word's id on and returns the registry's answer unchanged, so the command goes
    // through whatever RegisterScriptWindows has registered.
    QorWindowAnswer OpenWindow(int32_t wordId) override { return registry_.Open(wordId); }

private:
    QorWindowRegistry& registry_;
};

// Fixture with one editor built over the base fixture's engine objects. As a member of the derived
// class the editor is destroyed before them, so it never outlives the `global` it was given.
class ScriptEditor : public commands_test::CommandsFixture {
protected:
    ScriptEditor() {
        editor = std::make_unique<Editor>(global);
        editor->show();
        // Delivers the pending show and layout events, so the buttons have their final geometry
        // before a test clicks at their centres.
        QApplication::processEvents();
    }
    // The cast is unchecked: the id must name a push button, since any other control type would be
    // undefined behaviour.
    void Click(int32_t id) { QTest::mouseClick(static_cast<QPushButton*>(editor->GetControl(id)), Qt::LeftButton); }
    // Sends a press and a release for each character straight to the text control. Line breaks are
    // sent apart from this, as Key_Return.
    void Type(const char* text) { QTest::keyClicks(editor->GetEditor(), text); }
    // Lines come back without their breaks. A cleared editor still gives one empty line, so an
    // empty text compares equal to {""} and not to {}.
    std::vector<std::string> EditorLines() {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < editor->GetEditor()->GetLineCount(); ++i)
            lines.push_back(editor->GetEditor()->GetLine(i).ToStdString());
        return lines;
    }
    std::vector<std::string> Output() {
        const QString text = editor->GetOutput()->toPlainText();
        std::vector<std::string> lines;
        // Splitting an empty string would give one empty entry, and then a cleared report could
        // not be told from a report of one blank line.
        if (text.isEmpty())
            return lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines.push_back(line.toStdString());
        return lines;
    }
    std::string File(const std::string& path) {
        std::vector<uint8_t> bytes;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a string. After a failed read the path is printed and the caller's comparison
        // runs on what was read.
        EXPECT_TRUE(QorReadWholeFile(path, bytes, 1 << 20)) << path;
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<Editor> editor;
};

TEST_F(ScriptEditor, TheWordOpensItModallyThroughTheRegistry) {
    QWidget main;
    QorWindowRegistry windows(&main);
    RegisterScriptWindows(windows, global);
    ScriptRegistryWindow frame(windows);
    // The handlers now point at a local object. The last line of the test puts the fixture's own
    // window back before `frame` goes out of scope.
    handlers.SetWindow(&frame);
    std::vector<std::string> shown;
    // Takes the place of the user at the modal dialog: it looks at the window while it is open and
    // closes it by returning Rejected. The reference cast throws if the word opens another kind of
    // dialog.
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        auto& script = dynamic_cast<Editor&>(dialog);
        shown.push_back(script.windowTitle().toStdString());
        shown.push_back(script.GetStatusText().toStdString());
        EXPECT_EQ(script.parentWidget(), &main);
        return static_cast<int>(QDialog::Rejected);
    });
    // Emptied first, so that the view update looked for below can only come from this run.
    listener->messages.clear();
    EXPECT_TRUE(Run("windowscript").done);
    // The exact list also shows that the window opened once: a second opening would add two more
    // strings.
    EXPECT_EQ(shown, (std::vector<std::string>{"Script Editor", " Line 0 Column 0"}));
    // The word itself tells the views after the window has closed.
    const std::vector<int32_t> ids = listener->Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), QOR_MESSAGE_UI_VIEW_UPDATE), ids.end());
    // A parse-only run opens nothing.
    shown.clear();
    EXPECT_TRUE(Test("windowscript").done);
    EXPECT_TRUE(shown.empty());
    handlers.SetWindow(&window);
}

TEST_F(ScriptEditor, CaretStatusFollowsTyping) {
    EXPECT_EQ(editor->GetStatusText().toStdString(), " Line 0 Column 0");
    Type("move");
    EXPECT_EQ(editor->GetStatusText().toStdString(), " Line 0 Column 4");
    QTest::keyClick(editor->GetEditor(), Qt::Key_Return);
    Type("x");
    EXPECT_EQ(editor->GetStatusText().toStdString(), " Line 1 Column 1");
}

TEST_F(ScriptEditor, EnterKeepsItOpenAndEscapeClosesIt) {
    // The key goes to the dialog itself and not to the text control, because QDialog is where
    // Enter and Escape get their default meaning.
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(ScriptEditor, SaveRightAfterTypingSavesTheTypedText) {
    Type("timestart 10");
    QTest::keyClick(editor->GetEditor(), Qt::Key_Return);
    Type("timeend 20");
    const std::string path = Path("typed.ysl");
    // The answer has to be queued before the click, since the picker is asked for while the click
    // is being handled.
    prompts.QueuePath(path);
    Click(Editor::kSaveScript);
    // Guards the back() calls below, which are undefined on an empty list.
    ASSERT_FALSE(prompts.FileRequests().empty());
    EXPECT_EQ(prompts.FileRequests().back().filter, "YSL Files (*.ysl)|*.ysl|All Files (*.*)|*.*||");
    EXPECT_EQ(prompts.FileRequests().back().defaultExtension, "ysl");
    // No Return was typed after the second line, yet it ends with a break in the file: a saved
    // line carries its own "\r\n".
    EXPECT_EQ(File(path), "timestart 10\r\ntimeend 20\r\n");

    // The folder does not exist, so the file cannot be written and the failure message is reached.
    prompts.QueuePath(Path("no/such/folder/x.ysl"));
    Click(Editor::kSaveScript);
    ASSERT_FALSE(prompts.MessageTexts().empty());
    EXPECT_EQ(prompts.MessageTexts().back(), "The script file couldn't be save.");
}

TEST_F(ScriptEditor, LoadReplacesTheTextAndAFailedLoadKeepsIt) {
    const std::string path = Path("two.ysl");
    const std::string text = "select Cube\r\nmove -x 1.5 // c\r\n";
    ASSERT_TRUE(QorWriteWholeFile(path, text.data(), static_cast<int64_t>(text.size())));
    prompts.QueuePath(path);
    Click(Editor::kLoadScript);
    // The text ends with a break, but that does not open a third, empty line.
    EXPECT_EQ(EditorLines(), (std::vector<std::string>{"select Cube", "move -x 1.5 // c"}));
    // Loading is not an undo step: the history starts empty, so Undo cannot bring back the text
    // from before the load.
    EXPECT_FALSE(editor->GetEditor()->GetModel().CanUndo());

    Type("typed ");
    // Taken after typing, so the failed load is measured against edited text and not against the
    // file's own content.
    const std::vector<std::string> typed = EditorLines();
    prompts.QueuePath(Path("missing.ysl"));
    Click(Editor::kLoadScript);
    EXPECT_EQ(prompts.MessageTexts().back(), "The script file could not be loaded.");
    EXPECT_EQ(EditorLines(), typed);
    EXPECT_EQ(editor->GetScript().GetLineCount(), 2);
    // Cancelling the picker changes nothing either.
    Click(Editor::kLoadScript);
    // No path was queued for this click, which the picker answers as a cancel.
    EXPECT_EQ(EditorLines(), typed);
}

TEST_F(ScriptEditor, NewScriptAsksAndNoKeepsTextAndOutput) {
    Type("timestart 10");
    // Fills the report pane, so that the No answer has something to keep.
    Click(Editor::kTestScript);
    const std::vector<std::string> output = Output();
    // Without this, comparing two empty reports below would pass and prove nothing.
    ASSERT_FALSE(output.empty());
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    Click(Editor::kNewScript);
    EXPECT_EQ(prompts.MessageTexts().back(), "The script will be reseted. Are you sure ? ");
    EXPECT_EQ(EditorLines(), std::vector<std::string>{"timestart 10"});
    EXPECT_EQ(Output(), output);
    prompts.QueueAnswer(QorPromptAnswer::kYes);
    Click(Editor::kNewScript);
    EXPECT_EQ(EditorLines(), std::vector<std::string>{""});
    EXPECT_TRUE(Output().empty());
    // The control shows one empty line after a reset, while the script document behind it counts
    // none.
    EXPECT_EQ(editor->GetScript().GetLineCount(), 0);
}

TEST_F(ScriptEditor, TestingAnEmptyScriptShowsOnlyTheBannersAndTheResult) {
    Click(Editor::kTestScript);
    // The window shows the runner's report line for line, and an empty script has no failing line.
    QorScript empty;
    std::vector<QorString> report;
    // The expected text is made by the runner itself on a second empty script with the same
    // manager, so the lines between the banners need not be spelled out here.
    ASSERT_TRUE(empty.Test(global.GetScriptManager(), &report));
    std::vector<std::string> expected;
    for (const QorString& line : report)
        expected.push_back(line.ToStdString());
    const std::vector<std::string> output = Output();
    EXPECT_EQ(output, expected);
    // Makes the front() and end() - 3 accesses valid: the opening banner plus the three closing
    // lines.
    ASSERT_GE(output.size(), 4u);
    EXPECT_EQ(output.front(), " --- Testing Script --- ");
    EXPECT_EQ(std::vector<std::string>(output.end() - 3, output.end()),
              (std::vector<std::string>{" --- Finished Testing Script --- ", "", " Result: Succeeded"}));
    // rfind with position 0 is a prefix test: it returns 0 when the line begins with "Line ", the
    // mark of a failing line.
    for (const std::string& line : output)
        EXPECT_NE(line.rfind("Line ", 0), 0u) << line;
}

TEST_F(ScriptEditor, TestParsesOnlyAndRunCarriesOutAndBroadcasts) {
    const double start = global.GetAnimation()->GetStart();
    // A good line followed by an unknown word: the first shows whether the script is carried out,
    // the second makes the result fail.
    Type("timestart 7;");
    QTest::keyClick(editor->GetEditor(), Qt::Key_Return);
    Type("nosuchword 1;");
    Click(Editor::kTestScript);
    EXPECT_EQ(global.GetAnimation()->GetStart(), start);
    std::vector<std::string> output = Output();
    ASSERT_GE(output.size(), 4u);
    EXPECT_EQ(output.back(), " Result: FAILED");
    // One failing line is reported, so the valid first line is not counted among the failures.
    EXPECT_EQ(std::count_if(output.begin(), output.end(),
                            [](const std::string& line) { return line.rfind("Line ", 0) == 0; }),
              1);

    listener->messages.clear();
    Click(Editor::kRunScript);
    // The good line took effect although a later line failed: a failing run does not take back
    // what it has done.
    EXPECT_EQ(global.GetAnimation()->GetStart(), 7.0);
    output = Output();
    EXPECT_EQ(output.front(), " --- Running Script --- ");
    EXPECT_EQ(output.back(), " Result: FAILED");
    std::vector<int32_t> tail;
    // Keeps the three refresh messages sent with parameter 255. The last three are compared, so
    // refreshes sent earlier in the run do not disturb the order check.
    for (const auto& m : listener->messages)
        if ((m.id == QOR_MESSAGE_UI_WORLD_TREE_UPDATE || m.id == QOR_MESSAGE_UI_SIDE_BAR_UPDATE ||
             m.id == QOR_MESSAGE_UI_VIEW_UPDATE) &&
            m.param == 255)
            tail.push_back(m.id);
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(tail.end() - 3, tail.end()),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_SIDE_BAR_UPDATE,
                                    QOR_MESSAGE_UI_VIEW_UPDATE}));
    EXPECT_TRUE(editor->isVisible());
}

} // namespace

namespace {

// A script that replaces the scene leaves the window, its document and its report in place.
TEST_F(ScriptEditor, ReplacingTheSceneKeepsTheWindow) {
    Type("new");
    Click(Editor::kRunScript);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(EditorLines(), std::vector<std::string>{"new"});
    // The script document holds the one typed line, in step with what the control shows.
    EXPECT_EQ(editor->GetScript().GetLineCount(), 1);
    ASSERT_FALSE(Output().empty());
    EXPECT_EQ(Output().back(), " Result: Succeeded");
}

} // namespace
