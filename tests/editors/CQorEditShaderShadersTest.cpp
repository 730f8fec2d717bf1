// The shader source page driven offscreen over the real engine and compiler: enabling, the status
// light, the caret texts, the keyword pane and the instruction reference, compiling with its
// output and error list, the shader and input operations with their undo steps, and .yvs files.

// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShader.h"

#include "core/QorResourceManager.h"
#include "dialogs/toolkit/CQorEditVariableNameConflict.h"
#include "editors/shader/CQorEditEnterValue.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "platform/QorFile.h"
#include "render/QorMaterialPreviewHost.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "shading/QorShadingFiles.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ShadersPage = CQorEditShaderShaders;

// Takes the renderer's place: it reports itself idle, ignores the material and the scene, and only
// writes down the commands it receives. A test can then check what the page asked of the preview
// without anything being drawn.
class SilentPreview : public QorMaterialPreviewControl {
public:
    void SendPreviewCommand(int32_t command) override { commands.push_back(command); }
    int32_t GetPreviewState() const override { return QorMaterialPreviewJob::kStateIdle; }
    void SetPreviewMaterial(int32_t) override {}
    void BuildPreviewScene(const QorPreviewOptions&) override {}
    // Kept in the order received. The compile test clears it before its click, so that the
    // comparison afterwards covers that one click alone.
    std::vector<int32_t> commands;
};

// Opens the real editor window on its shader page for each test, on top of the command fixture.
// Tests act through the widgets or call the page's slots directly, then read the result back from
// the widgets, the shader data, the undo history and the recorded messages.
class ShaderPage : public commands_test::CommandsFixture {
protected:
    ShaderPage() {
        // The undo agent joins the bus before the editor exists, so it is connected from the first
        // action a test takes. The events are processed last, so that showing the window and
        // switching the page have taken effect before the test body runs.
        engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
        editor = std::make_unique<CQorEditShader>(global, nullptr, &preview);
        editor->show();
        editor->SelectPage(CQorEditShader::kPageShaders);
        QApplication::processEvents();
    }
    ~ShaderPage() override {
        // The editor goes first, while the preview and the global state it was given still exist.
        // Only then does the agent leave the bus, so that it holds no link to it after the test.
        editor.reset();
        engine.GetShaderUndoAgent().JoinBus(nullptr);
    }

    ShadersPage& P() { return *editor->GetShaders(); }
    // The cast is unchecked: T must be the real class of the control behind the id, because a
    // wrong one compiles and then reads the wrong object.
    template <typename T = QWidget> T* Control(int32_t id) { return static_cast<T*>(P().GetControl(id)); }
    // Goes through a real mouse click, so a disabled button counts as a failure, printed with its
    // id. The assertion leaves only this helper; the calling test carries on after it.
    void Click(int32_t id) {
        auto* b = Control<QPushButton>(id);
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    std::string Text(int32_t id) { return Control<QLineEdit>(id)->text().toStdString(); }
    // Index 0 is the newest step. An empty history gives an empty string, so comparing with an
    // expected description fails plainly instead of reading through null.
    std::string TopUndo() {
        QorHistoryRecord* r = global.GetHistory().GetUndoAt(0);
        return r != nullptr ? r->GetDescription().ToStdString() : "";
    }
    // Tests compare this with a count taken beforehand instead of a fixed number, so shaders that
    // exist before the test do not matter.
    int32_t Shaders() { return global.GetResourceManager().GetCount(QorResource::kShader, false); }
    // A shader made through the page, with its source.
    QorShader* NewShader(const std::vector<std::string>& source = {}) {
        // The source lines go straight into the shader's data, past the editor, so the page must
        // be given the shader again to show them. The shader is left current and not compiled.
        Click(ShadersPage::kNewShader);
        QorShader* shader = P().GetCurrentShader();
        for (const std::string& line : source)
            shader->GetData()->AddSourceLine(QorString(line));
        P().SetShader(shader);
        return shader;
    }
    // Empty lines at the end are dropped, while those in between stay. A pane without text
    // therefore gives an empty vector, and two headings with two blank lines between them give
    // four entries.
    std::vector<std::string> Lines(CQorColorEditControl* pane) {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < pane->GetLineCount(); ++i)
            lines.push_back(pane->GetLine(i).ToStdString());
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }
    // Column 1 shows the name behind a letter for its type: a float input named "Undefined" reads
    // "fUndefined", and a texture named "Gloss" reads "tGloss". Comparing these strings checks
    // type, name and order at once.
    std::vector<std::string> InputNames() {
        std::vector<std::string> names;
        QTreeWidget* list = Control<QTreeWidget>(ShadersPage::kInputList);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names.push_back(list->topLevelItem(i)->text(1).toStdString());
        return names;
    }
    // Samples the middle of the light. With no image the result is 0, whose red and green are both
    // 0, so it cannot pass for either of the colours the tests expect.
    QRgb LightPixel() {
        const QImage& image = P().GetStatusLight()->GetBuffer();
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
    }
    // Looks through everything recorded since the listener was last cleared, whatever the order.
    // Id, data and the parameter 255 must all match in the same message.
    bool Sent(int32_t id, intptr_t data) {
        for (const auto& m : listener->messages)
            if (m.id == id && m.data == data && m.param == 255)
                return true;
        return false;
    }

    // Declared before the editor, which keeps a pointer to it: members are destroyed in reverse
    // order, so the preview outlives the editor in any case.
    SilentPreview preview;
    std::unique_ptr<CQorEditShader> editor;
};

TEST_F(ShaderPage, WithoutAShaderOnlyLoadAndNewAreEnabledAndTypingChangesNothing) {
    P().SetShader(nullptr);
    for (int32_t id : {ShadersPage::kSaveShader, ShadersPage::kCompileShader, ShadersPage::kDeleteShader, ShadersPage::kCopyShader,
                       ShadersPage::kShaderName, ShadersPage::kAddInput, ShadersPage::kSetValue, ShadersPage::kDeleteInput})
        EXPECT_FALSE(P().GetControl(id)->isEnabled()) << id;
    EXPECT_TRUE(P().GetControl(ShadersPage::kLoadShader)->isEnabled());
    EXPECT_TRUE(P().GetControl(ShadersPage::kNewShader)->isEnabled());
    EXPECT_TRUE(P().GetEditor()->IsReadOnly());
    // The keys are really sent to the editor, so this checks that read-only mode holds against
    // input and not only that the flag is set.
    QTest::keyClicks(P().GetEditor(), "abc");
    EXPECT_EQ(P().GetEditor()->GetLine(0).ToStdString(), "");
    EXPECT_EQ(Text(ShadersPage::kStatusText), "No Changes");
    // -1 in the shared editing state means that no shader is selected.
    EXPECT_EQ(global.GetEditingState()->selectedShaderId, -1);
}

TEST_F(ShaderPage, ShowingAShaderFillsTheEditorWithoutMarkingItChanged) {
    QorShader* shader = NewShader({"#surfaceAmbient", "return cRED;"});
    // Compiled before it is shown: the lines were just added to the data, and the page can only
    // report "No Changes" for source that has been compiled. A result other than 0 means success.
    ASSERT_NE(shader->Compile(), 0);
    P().SetShader(shader);
    EXPECT_FALSE(shader->GetData()->IsSourceChanged());
    EXPECT_FALSE(P().GetEditor()->IsReadOnly());
    EXPECT_EQ(Lines(P().GetEditor()), (std::vector<std::string>{"#surfaceAmbient", "return cRED;"}));
    // Filling the editor must not count as an edit. Otherwise the first undo in a freshly shown
    // shader would take its source away.
    EXPECT_FALSE(P().GetEditor()->GetModel().CanUndo());
    EXPECT_EQ(Text(ShadersPage::kStatusText), "No Changes");
    // The light is told apart by two channels: red 51 with green 127 while the source matches the
    // last compile, red 153 with green 51 once it has changed.
    EXPECT_EQ(qRed(LightPixel()), 51);
    EXPECT_EQ(qGreen(LightPixel()), 127);
    // Section 1 (surface ambient) is the only light on.
    for (size_t i = 0; i < ShadersPage::kSectionLights.size(); ++i)
        EXPECT_EQ(Control<QCheckBox>(ShadersPage::kSectionLights[i])->isChecked(), i == 1) << i;
    EXPECT_EQ(global.GetEditingState()->selectedShaderId, shader->GetId());
    EXPECT_EQ(Control<QComboBox>(ShadersPage::kShaderList)->currentData().toInt(), shader->GetId());

    // One typed character is enough: the shader is marked as changed at once and its section light
    // goes off, although the text itself is handed over later, on a focus change or a compile.
    QTest::keyClicks(P().GetEditor(), "x");
    EXPECT_TRUE(shader->GetData()->IsSourceChanged());
    EXPECT_EQ(Text(ShadersPage::kStatusText), "Changed, Please recompile...");
    EXPECT_EQ(qRed(LightPixel()), 153);
    EXPECT_EQ(qGreen(LightPixel()), 51);
    EXPECT_FALSE(Control<QCheckBox>(ShadersPage::kSectionLights[1])->isChecked());
}

TEST_F(ShaderPage, CaretTextsCountFromZero) {
    NewShader();
    P().GetEditor()->SetCursorPosition(0, 0);
    QTest::keyClicks(P().GetEditor(), "ab");
    EXPECT_EQ(Text(ShadersPage::kLineText), " Ln 0");
    EXPECT_EQ(Text(ShadersPage::kColumnText), " Col 2");
    QTest::keyClick(P().GetEditor(), Qt::Key_Return);
    EXPECT_EQ(Text(ShadersPage::kLineText), " Ln 1");
    EXPECT_EQ(Text(ShadersPage::kColumnText), " Col 0");
}

TEST_F(ShaderPage, KeywordPaneAndInstructionReferenceFollowTheWordAtTheCaret) {
    NewShader();
    CQorColorEditControl* edit = P().GetEditor();
    // The word at the caret is "fFl", not the whole line. The pane lists that word first, then the
    // keywords that begin with it, here "fFloat" and "fFloor", and a blank line before the
    // constants.
    QTest::keyClicks(edit, "x = fFl");
    EXPECT_EQ(Lines(P().GetKeywordPane()),
              (std::vector<std::string>{"-- Keywords --", "fFl", "fFloat", "fFloor", "", "-- Constants --"}));
    // The reference shows the first match, "fFloat", although the word is not finished yet.
    const std::vector<std::string> help = Lines(P().GetHelpPane());
    ASSERT_GE(help.size(), 2u);
    EXPECT_EQ(help[0], "=> FLOAT = fFloat( fValue ) <=");
    EXPECT_EQ(help[1], "-> The \"fFloat\" instruction returns a float value.");

    // Constants match by their beginning too.
    QTest::keyClick(edit, Qt::Key_Return);
    // No keyword begins with "fZ", so only the word itself stands under the first heading, while
    // "fZERO" appears under the second.
    QTest::keyClicks(edit, "fZ");
    EXPECT_EQ(Lines(P().GetKeywordPane()),
              (std::vector<std::string>{"-- Keywords --", "fZ", "", "-- Constants --", "fZERO"}));

    // After a comment or inside an open argument list: the headings only, the reference kept.
    const std::vector<std::string> headingsOnly = {"-- Keywords --", "", "", "-- Constants --"};
    // Each case is typed on a line of its own, so that the text of the previous case cannot affect
    // it. Both end in "fFl", the word that gave two keywords above, so it is the place of the
    // caret that empties the list.
    for (const char* line : {"// fFl", "fFloat( fFl"}) {
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, line);
        EXPECT_EQ(Lines(P().GetKeywordPane()), headingsOnly) << line;
        EXPECT_EQ(Lines(P().GetHelpPane()).front(), "=> FLOAT = fFloat( fValue ) <=") << line;
    }
    // An empty line reads nothing outside it.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Lines(P().GetKeywordPane()), headingsOnly);
}

TEST_F(ShaderPage, CompileFillsOutputAndErrorsAndTurnsTheLightRed) {
    std::vector<std::string> source = {"#surfaceAmbient"};
    for (int i = 1; i < 12; ++i)
        source.push_back("// padding");
    source.push_back("return cNowhere;");
    QorShader* shader = NewShader(source);
    // Starts on another sub-page, so that ending up on the output shows the compile switched
    // there. The messages and preview commands are cleared for the same reason: what is found
    // afterwards comes from this click.
    P().GetSubPages()->setCurrentIndex(ShadersPage::kPageReference);
    listener->messages.clear();
    preview.commands.clear();
    Click(ShadersPage::kCompileShader);

    // Compiling sends the preview exactly one command, to stop. A restart or a repeated stop would
    // make the lists differ.
    EXPECT_EQ(preview.commands, std::vector<int32_t>{QorMaterialPreviewJob::kCommandStop});
    EXPECT_EQ(P().GetSubPages()->currentIndex(), ShadersPage::kPageOutput);
    const std::vector<std::string> output = Lines(P().GetOutputPane());
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.front(), " --- Starting Compiling --- ");
    EXPECT_EQ(output.back(), " Result: FAILED");
    bool numbered = false;
    // Searching backwards from position 0 can only match at the start of the line, so this asks
    // whether the line begins with the number and not whether it contains it.
    for (const std::string& line : output)
        numbered = numbered || line.rfind(" 12 : ", 0) == 0;
    EXPECT_TRUE(numbered);
    QTableWidget* errors = P().GetErrorList();
    ASSERT_GE(errors->rowCount(), 1);
    // The number a row jumps to is stored as data on its first cell, apart from the text shown
    // there. A negative one would not name a line.
    for (int row = 0; row < errors->rowCount(); ++row)
        EXPECT_GE(errors->item(row, 0)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(errors->item(0, 0)->text().toStdString(), "12");
    EXPECT_EQ(errors->item(0, 1)->text().toStdString(), "Error");
    // A failed compile does not count as having taken in the changes, so the status still asks for
    // another one.
    EXPECT_EQ(Text(ShadersPage::kStatusText), "Changed, Please recompile...");
    EXPECT_TRUE(Sent(QOR_MESSAGE_SHADER_CHANGED, shader->GetId()));

    // The row of line 12 puts the caret at its start; an empty click does nothing.
    P().GetSubPages()->setCurrentIndex(ShadersPage::kPageErrors);
    // The error list has to be visible and laid out before the rectangle of its cell can be used
    // as the place to click.
    QApplication::processEvents();
    P().GetEditor()->SetCursorPosition(3, 0);
    QTest::mouseClick(errors->viewport(), Qt::LeftButton, {}, errors->visualItemRect(errors->item(0, 2)).center());
    EXPECT_EQ(P().GetEditor()->GetModel().GetCaret(), (QorColorEditModel::Position{0, 12}));
    EXPECT_EQ(P().GetEditor()->GetModel().GetAnchor(), (QorColorEditModel::Position{0, 12}));
    errors->clearSelection();
    P().GetEditor()->SetCursorPosition(3, 0);
    // The point lies three pixels above the bottom of the list, under its last row as long as the
    // rows do not fill the view. With no cell hit, the caret must stay where it was just put.
    QTest::mouseClick(errors->viewport(), Qt::LeftButton, {}, QPoint(5, errors->viewport()->height() - 3));
    EXPECT_EQ(P().GetEditor()->GetModel().GetCaret(), (QorColorEditModel::Position{3, 0}));
}

TEST_F(ShaderPage, CompileTakesWhatIsTypedAndAGoodShaderTurnsGreen) {
    QorShader* shader = NewShader({"#surfaceAmbient"});
    CQorColorEditControl* edit = P().GetEditor();
    // The caret alone moves; the anchor stays: place both.
    edit->SetSelection(15, 0, 15, 0);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "return cRED;");
    // Straight to the compile: no focus change carried the text over.
    P().CompileShader();
    // Two lines in the shader show that the compile fetched the editor's text first. With only the
    // stored source it would have compiled a single line.
    EXPECT_EQ(shader->GetData()->GetSourceLineCount(), 2);
    EXPECT_EQ(Text(ShadersPage::kStatusText), "No Changes");
    EXPECT_EQ(Lines(P().GetOutputPane()).back(), " Result: Succeeded");
    EXPECT_TRUE(Control<QCheckBox>(ShadersPage::kSectionLights[1])->isChecked());
    EXPECT_EQ(P().GetErrorList()->rowCount(), 0);
    // Lines without a number carry no " N : " prefix.
    EXPECT_EQ(Lines(P().GetOutputPane()).front(), " --- Starting Compiling --- ");
}

// The shortest source that once ran the compiler without end, typed and compiled as a user does:
// the page lists its errors, and the shader words compile it to the same messages.
TEST_F(ShaderPage, AReturnWithNothingAfterItCompilesToItsErrors) {
    namespace user = vantor_test::user;
    QorShader* shader = NewShader();
    ASSERT_TRUE(user::Activate(editor.get()));
    CQorColorEditControl* edit = P().GetEditor();
    user::Click(edit);
    user::Type(edit, "#surfaceAmbient");
    user::Key(edit, Qt::Key_Return);
    user::Type(edit, "return");
    user::Click(Control<QPushButton>(ShadersPage::kCompileShader));

    ASSERT_EQ(shader->GetData()->GetSourceLineCount(), 2);
    EXPECT_EQ(shader->GetData()->GetSourceLine(1).ToStdString(), "return");
    const std::vector<std::string> output = Lines(P().GetOutputPane());
    const std::vector<std::string> errors = {" 1 : Error P0500: Failed parsing expression",
                                             " 1 : Error P0013: Failed parsing \"return\" statement"};
    // Finds the two messages as an unbroken run in this order, wherever the surrounding output
    // places them.
    EXPECT_NE(std::search(output.begin(), output.end(), errors.begin(), errors.end()), output.end());
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), " Result: FAILED");
    EXPECT_EQ(P().GetErrorList()->rowCount(), 2);
    EXPECT_FALSE(shader->IsPresent(QOR_SHADER_SECTION_SURFACE_AMBIENT));
    // Taken as a copy, because the compile below runs through the same compiler and replaces its
    // messages.
    const std::vector<QorShaderMessage> onThePage = global.GetShaderCompiler()->GetWholeTextMessages();

    // Builds a second shader from the same two lines through the commands, without the page, so
    // that both ways can be compared message by message.
    for (const char* line : {"shaders.create Typed", "shaders.addcode \"#surfaceAmbient\"", "shaders.addcode return"})
        ASSERT_TRUE(Run(line).done) << line;
    const commands_test::Outcome compiled = Run("shaders.compile");
    EXPECT_FALSE(compiled.done);
    EXPECT_EQ(compiled.text, "Shader produced errors during compilation.");
    const std::vector<QorShaderMessage> byTheWords = global.GetShaderCompiler()->GetWholeTextMessages();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(byTheWords.size(), onThePage.size());
    for (size_t i = 0; i < onThePage.size(); ++i) {
        EXPECT_EQ(byTheWords[i].line, onThePage[i].line) << i;
        EXPECT_EQ(byTheWords[i].text, onThePage[i].text) << i;
    }
}

TEST_F(ShaderPage, SubPanesAreReadOnlyAndTheErrorListHasItsColumns) {
    for (CQorColorEditControl* pane : {P().GetHelpPane(), P().GetOutputPane(), P().GetKeywordPane()}) {
        EXPECT_TRUE(pane->IsReadOnly());
        QTest::keyClicks(pane, "typed");
        // At this point a pane holds one line at most. Had the keys been accepted, that line would
        // read "typed".
        EXPECT_EQ(Lines(pane).size() <= 1 && (Lines(pane).empty() || Lines(pane)[0] != "typed"), true);
    }
    QTableWidget* errors = P().GetErrorList();
    const char* titles[3] = {"Line", "Category", "Description"};
    const int widths[3] = {80, 150, 460};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errors->horizontalHeaderItem(i)->text().toStdString(), titles[i]);
        EXPECT_EQ(errors->columnWidth(i), widths[i]);
    }
    QTabWidget* tabs = P().GetSubPages();
    EXPECT_EQ(tabs->tabText(0).toStdString(), "Instruction Reference");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Compiler Output");
    EXPECT_EQ(tabs->tabText(2).toStdString(), "Error/Warning List");
}

TEST_F(ShaderPage, NewCopyRenameDeleteAreUndoStepsTheAgentReverts) {
    const int32_t before = Shaders();
    QorShader* shader = NewShader({"#surfaceAmbient"});
    // A new shader is named "Shader", and the step carries the name as it is at that moment.
    EXPECT_EQ(TopUndo(), "Shader Added - Shader");
    EXPECT_TRUE(Sent(QOR_MESSAGE_SHADER_ADDED, shader->GetId()));
    EXPECT_EQ(Shaders(), before + 1);

    // As typed: a field left untouched renames nothing.
    Control<QLineEdit>(ShadersPage::kShaderName)->setText("Wood");
    // Setting the text from code clears the field's modified flag, so it has to be raised
    // afterwards to look like typing. In the other order the rename would be skipped.
    Control<QLineEdit>(ShadersPage::kShaderName)->setModified(true);
    P().RenameShader();
    EXPECT_EQ(shader->GetName().ToStdString(), "Wood");
    // A rename step is labelled with the old name, while the copy steps below carry the name of
    // the new copy.
    EXPECT_EQ(TopUndo(), "Shader Name Change - Shader");
    EXPECT_EQ(Control<QComboBox>(ShadersPage::kShaderList)->currentText().toStdString(), "Wood");
    // The same name again is no step.
    const int32_t steps = global.GetHistory().GetUndoCount();
    P().RenameShader();
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps);
    // A name a word set while the field shows the older one survives the field left untyped.
    shader->SetName(QorString("Oak"));
    P().RenameShader();
    EXPECT_EQ(shader->GetName().ToStdString(), "Oak");
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps);
    // Puts the name back directly in the data, which adds no step. The copies and the undo steps
    // below count on "Wood" and on an unchanged history.
    shader->SetName(QorString("Wood"));

    Click(ShadersPage::kCopyShader);
    EXPECT_EQ(P().GetCurrentShader()->GetName().ToStdString(), "Wood_Copy");
    EXPECT_EQ(TopUndo(), "Shader Copy - Wood_Copy");
    // The first copy is now the current shader, so this copies the copy and the suffix is added a
    // second time.
    Click(ShadersPage::kCopyShader);
    EXPECT_EQ(P().GetCurrentShader()->GetName().ToStdString(), "Wood_Copy_Copy");
    EXPECT_EQ(Shaders(), before + 3);

    // Read before the delete, which leaves no current shader to ask. The id is all that the
    // message and the list can be checked with afterwards.
    const int32_t copyId = P().GetCurrentShader()->GetId();
    Click(ShadersPage::kDeleteShader);
    EXPECT_EQ(TopUndo(), "Shader Removed - Wood_Copy_Copy");
    EXPECT_EQ(P().GetCurrentShader(), nullptr);
    EXPECT_EQ(Shaders(), before + 2);
    EXPECT_TRUE(Sent(QOR_MESSAGE_SHADER_DELETED, copyId));
    EXPECT_EQ(Control<QComboBox>(ShadersPage::kShaderList)->findData(copyId), -1);

    // Undo puts the deleted copy back and the page lists it again.
    global.GetHistory().Undo();
    // The restored shader has its old id again, which is how the list finds it. Anything that
    // refers to a shader by id depends on this.
    EXPECT_EQ(Shaders(), before + 3);
    EXPECT_NE(Control<QComboBox>(ShadersPage::kShaderList)->findData(copyId), -1);
    // The history now holds, from the newest, the second copy, the first copy, the rename and the
    // creation. Two undos take both copies away, leaving the count at one above the start.
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    EXPECT_EQ(Shaders(), before + 1);
    // Reverts the rename. The data and the text in the list are checked separately, since the list
    // keeps a text of its own that has to be refreshed.
    global.GetHistory().Undo();
    EXPECT_EQ(shader->GetName().ToStdString(), "Shader");
    EXPECT_EQ(Control<QComboBox>(ShadersPage::kShaderList)
                  ->itemText(Control<QComboBox>(ShadersPage::kShaderList)->findData(shader->GetId()))
                  .toStdString(),
              "Shader");
    global.GetHistory().Redo();
    EXPECT_EQ(shader->GetName().ToStdString(), "Wood");
}

TEST_F(ShaderPage, DeletingAShaderMaterialsUseAsksFirst) {
    QorShader* shader = NewShader();
    ASSERT_TRUE(Run("materials.create Brick").done);
    auto* material = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Brick"), false));
    ASSERT_NE(material, nullptr);
    // The material refers to the shader by its id alone, and one such reference is enough to bring
    // up the question.
    material->GetData()->SetShaderId(1, shader->GetId());
    const int32_t before = Shaders();
    // The answer is queued before the click, because the prompt is opened and answered while the
    // click is still being handled. "No" must leave both the shader and the selection alone.
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    Click(ShadersPage::kDeleteShader);
    ASSERT_FALSE(prompts.MessageTexts().empty());
    EXPECT_EQ(prompts.MessageTexts().back(), "There are active materials using this shader. Do you want to continue?");
    EXPECT_EQ(Shaders(), before);
    EXPECT_EQ(P().GetCurrentShader(), shader);
    prompts.QueueAnswer(QorPromptAnswer::kYes);
    Click(ShadersPage::kDeleteShader);
    EXPECT_EQ(Shaders(), before - 1);
}

TEST_F(ShaderPage, InputOperationsAreUndoSteps) {
    QorShader* shader = NewShader();
    QorShaderData& data = *shader->GetData();
    Click(ShadersPage::kAddInput);
    EXPECT_EQ(TopUndo(), "Shader Inputs Change - Shader");
    // A new input is a float named "Undefined", and it becomes the current one at once, so the
    // operations below act on it.
    EXPECT_EQ(InputNames(), std::vector<std::string>{"fUndefined"});
    EXPECT_EQ(P().GetCurrentInput(), 0);
    // The second "Undefined" clashes: the prompt asks for another name.
    std::vector<std::string> asked;
    {
        // Answers the dialogs opened while it is in scope, where a modal dialog would otherwise
        // wait for a user. The cast to a reference throws if some other dialog appears, so a wrong
        // prompt cannot pass unnoticed.
        QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            auto& prompt = dynamic_cast<CQorEditVariableNameConflict&>(dialog);
            asked.push_back(prompt.GetMessage()->text().toStdString());
            prompt.GetEdit()->setText("Gloss");
            prompt.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        Click(ShadersPage::kAddInput);
    }
    // Asked exactly once: "Gloss" is free, so the prompt must not come back.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The variable name \"Undefined\" is already being used. Please enter a new unique name.");
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "fGloss"}));

    // Move buttons are disabled at the ends.
    EXPECT_FALSE(P().GetControl(ShadersPage::kMoveDown)->isEnabled());
    EXPECT_TRUE(P().GetControl(ShadersPage::kMoveUp)->isEnabled());
    // The selection follows the moved input, here from 1 to 0. That is why Move Up is then
    // disabled and why the next Move Down takes the same input back.
    Click(ShadersPage::kMoveUp);
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fGloss", "fUndefined"}));
    EXPECT_EQ(P().GetCurrentInput(), 0);
    EXPECT_FALSE(P().GetControl(ShadersPage::kMoveUp)->isEnabled());
    Click(ShadersPage::kMoveDown);
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "fGloss"}));

    // Retype to a texture: "Set..." is disabled.
    auto* types = Control<QComboBox>(ShadersPage::kInputType);
    ASSERT_EQ(types->count(), 6);
    EXPECT_EQ(types->itemText(5).toStdString(), "Texture");
    // Index 5 is the last of the six types. The stored name stays "Gloss"; only the letter in
    // front of it changes, from "f" to "t".
    types->setCurrentIndex(5);
    P().ChangeInputType();
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "tGloss"}));
    EXPECT_FALSE(P().GetControl(ShadersPage::kSetValue)->isEnabled());
    // Nothing changed, no step.
    const int32_t steps = global.GetHistory().GetUndoCount();
    P().ChangeInputType();
    P().ChangeInputName();
    EXPECT_EQ(global.GetHistory().GetUndoCount(), steps);

    Click(ShadersPage::kDeleteInput);
    EXPECT_EQ(InputNames(), std::vector<std::string>{"fUndefined"});
    // Deleting selects no neighbour, so a second click on delete cannot remove another input by
    // accident.
    EXPECT_EQ(P().GetCurrentInput(), -1);

    // Each undo refills the list from the block it restores.
    global.GetHistory().Undo();
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "tGloss"}));
    global.GetHistory().Undo();
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "fGloss"}));
    // The steps were add, add, move up, move down, retype and delete. The first two undos took
    // back the delete and the retype. These three take back both moves and the second add, which
    // leaves "fUndefined" alone.
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    EXPECT_EQ(InputNames(), std::vector<std::string>{"fUndefined"});
    global.GetHistory().Redo();
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "fGloss"}));
    // The list could show two rows from an old state, so the shader's data is counted as well.
    EXPECT_EQ(data.GetInputCount(), 2);
}

TEST_F(ShaderPage, CancellingTheNamePromptGivesTheFirstFreeNumberedName) {
    NewShader();
    Click(ShadersPage::kAddInput);
    // Stays in force to the end of the test and so rejects the prompts of both clicks below. The
    // first gets "Undefined1"; for the second that name is taken too, so it gets "Undefined2".
    QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    Click(ShadersPage::kAddInput);
    Click(ShadersPage::kAddInput);
    EXPECT_EQ(InputNames(), (std::vector<std::string>{"fUndefined", "fUndefined1", "fUndefined2"}));
}

TEST_F(ShaderPage, SetValuePerTypeAndCancelLeavesNoStep) {
    QorShader* shader = NewShader();
    Click(ShadersPage::kAddInput);
    // Steps are compared by address here, because changes to the inputs of one shader share the
    // same description and could not be told apart by text.
    const QorHistoryRecord* newest = global.GetHistory().GetUndoAt(0);
    {
        QorModalRunner::ScopedHandler cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        Click(ShadersPage::kSetValue);
    }
    EXPECT_EQ(global.GetHistory().GetUndoAt(0), newest);
    EXPECT_EQ(shader->GetData()->GetInput(0)->floatValue, 0.0);
    // One row for each type that has a value to enter: the index in the type list, how to fill in
    // its dialog, and how to recognise the result. Index 5, the texture, is left out because
    // "Set..." is disabled for it.
    struct Case {
        int typeIndex;
        std::function<void(QDialog&)> answer;
        std::function<bool(const QorShaderInput&)> check;
    };
    // The fractions used, 2.5, 0.25, 0.5 and 0.75, are exact in binary, so they can be compared
    // with == after passing through text or a float colour.
    const Case cases[] = {
        {0, [](QDialog& d) { dynamic_cast<CQorEditEnterBool&>(d).GetList()->setCurrentIndex(1); },
         [](const QorShaderInput& in) { return in.boolValue == 1; }},
        {1, [](QDialog& d) { dynamic_cast<CQorEditEnterInt&>(d).GetEdit()->setText("-42"); },
         [](const QorShaderInput& in) { return in.intValue == -42; }},
        {2, [](QDialog& d) { dynamic_cast<CQorEditEnterFloat&>(d).GetEdit()->setText("2.5"); },
         [](const QorShaderInput& in) { return in.floatValue == 2.5; }},
        {3, [](QDialog& d) { dynamic_cast<CQorEditColorPicker&>(d).SetColor(QorColor(0.25f, 0.5f, 0.75f, 1.0f)); },
         [](const QorShaderInput& in) { return in.color.r == 0.25f && in.color.g == 0.5f && in.color.b == 0.75f; }},
        {4,
         [](QDialog& d) {
             auto& v = dynamic_cast<CQorEditEnterVector&>(d);
             v.GetEdit(0)->setText("1");
             v.GetEdit(1)->setText("2");
             v.GetEdit(2)->setText("3");
         },
         [](const QorShaderInput& in) { return in.vector.x == 1 && in.vector.y == 2 && in.vector.z == 3; }},
    };
    for (const Case& c : cases) {
        Control<QComboBox>(ShadersPage::kInputType)->setCurrentIndex(c.typeIndex);
        P().ChangeInputType();
        // Taken after the retype, which is a step itself. Taken earlier, it would differ from the
        // newest step even if setting the value had added none.
        const QorHistoryRecord* before = global.GetHistory().GetUndoAt(0);
        QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
            c.answer(dialog);
            dialog.accept();
            // Returns what the dialog made of the accept. A dialog that refuses its text does not
            // report success here.
            return dialog.result();
        });
        Click(ShadersPage::kSetValue);
        // Looked up again after the click instead of being kept from before, because the change
        // may have replaced the input block.
        QorShaderInput* now = shader->GetData()->GetInput(0);
        EXPECT_TRUE(c.check(*now)) << c.typeIndex;
        EXPECT_NE(global.GetHistory().GetUndoAt(0), before) << c.typeIndex;
        EXPECT_EQ(TopUndo(), "Shader Inputs Change - Shader");
        // The field must show the value in the input's own text form, so it has to be refreshed
        // after the dialog closes.
        EXPECT_EQ(Text(ShadersPage::kInputValue), now->GetValueText().ToStdString()) << c.typeIndex;
    }
}

TEST_F(ShaderPage, FilesRoundTripAndDamagedOnesChangeNothing) {
    QorShader* shader = NewShader({"#surfaceAmbient", "return cTint;"});
    Click(ShadersPage::kAddInput);
    // Index 3 is the colour type. Together with the name "Tint" set below, this declares the
    // "cTint" that the source returns.
    Control<QComboBox>(ShadersPage::kInputType)->setCurrentIndex(3);
    P().ChangeInputType();
    Control<QLineEdit>(ShadersPage::kInputName)->setText("Tint");
    Control<QLineEdit>(ShadersPage::kInputName)->setModified(true);
    P().ChangeInputName();
    const std::string path = Path("tint.yvs");
    prompts.QueuePath(path);
    Click(ShadersPage::kSaveShader);
    ASSERT_FALSE(prompts.FileRequests().empty());
    EXPECT_EQ(prompts.FileRequests().back().filter, "YVS Files (*.yvs)|*.yvs|All Files (*.*)|*.*||");
    EXPECT_EQ(prompts.FileRequests().back().defaultExtension, "yvs");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(QorReadWholeFile(path, bytes, 1 << 20));
    // The damaged copies below overwrite bytes 3 to 5, so the file must be longer than that.
    ASSERT_GT(bytes.size(), 8u);

    // The same name loads as a second shader.
    const int32_t before = Shaders();
    prompts.QueuePath(path);
    Click(ShadersPage::kLoadShader);
    EXPECT_EQ(Shaders(), before + 1);
    QorShader* loaded = P().GetCurrentShader();
    ASSERT_NE(loaded, nullptr);
    // The equal name must not lead to the existing shader being reused or overwritten: the load
    // makes a second object, and both keep the same name.
    EXPECT_NE(loaded, shader);
    EXPECT_EQ(loaded->GetName(), shader->GetName());
    EXPECT_EQ(TopUndo(), "Shader Loaded - Shader");
    EXPECT_EQ(InputNames(), std::vector<std::string>{"cTint"});
    EXPECT_EQ(Lines(P().GetEditor()), (std::vector<std::string>{"#surfaceAmbient", "return cTint;"}));

    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each copy breaks one thing and leaves the rest as saved: one has a different fourth byte,
    // one keeps only the first half, and one has bytes 4 and 5 raised to 0xFF.
    std::vector<uint8_t> magic = bytes;
    magic[3] = '2';
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    std::vector<uint8_t> longer = bytes;
    longer[4] = 0xFF;
    longer[5] = 0xFF;
    const Damage damages[] = {{"magic", magic}, {"truncated", truncated}, {"length", longer}};
    for (const Damage& d : damages) {
        const std::string damaged = Path(std::string(d.name) + ".yvs");
        ASSERT_TRUE(QorWriteWholeFile(damaged, d.bytes.data(), static_cast<int64_t>(d.bytes.size())));
        // Counted afresh for each copy, so that a failure with one kind of damage does not carry
        // over into the checks of the next.
        const int32_t count = Shaders();
        const int32_t steps = global.GetHistory().GetUndoCount();
        prompts.QueuePath(damaged);
        Click(ShadersPage::kLoadShader);
        EXPECT_EQ(prompts.MessageTexts().back(), "Incorrect file type.") << d.name;
        EXPECT_EQ(Shaders(), count) << d.name;
        EXPECT_EQ(global.GetHistory().GetUndoCount(), steps) << d.name;
        // The refusal must also leave the page on the shader it was showing, with no half-loaded
        // one put in its place.
        EXPECT_EQ(P().GetCurrentShader(), loaded) << d.name;
    }
    prompts.QueuePath(Path("missing.yvs"));
    Click(ShadersPage::kLoadShader);
    EXPECT_EQ(prompts.MessageTexts().back(), "The shader file couln't not be open.");
    // Saving into a folder that does not exist fails with the same message as loading a missing
    // file.
    prompts.QueuePath(Path("no/such/folder/x.yvs"));
    Click(ShadersPage::kSaveShader);
    EXPECT_EQ(prompts.MessageTexts().back(), "The shader file couln't not be open.");
}

// Damaged copies of a good file: each either loads as one more shader or is refused with the page
// left as it was.
TEST_F(ShaderPage, DamagedFilesLoadWholeOrNotAtAll) {
    QorShader* shader = NewShader({"#surfaceAmbient", "return cTint;"});
    Click(ShadersPage::kAddInput);
    // The bytes of a good file are built in memory, so no save dialog is needed.
    const std::vector<uint8_t> good = QorShadingFiles::Image(*shader, QorShadingFiles::kShaderMagic);
    // A fixed seed makes the generator give the same numbers on each run, so a failing index can
    // be reproduced.
    std::mt19937 random(1091);
    const std::string path = Path("fuzz.yvs");
    for (int i = 0; i < 60; ++i) {
        std::vector<uint8_t> bytes = good;
        // One to four bytes are overwritten with random values. A value may happen to equal the
        // old one, so a copy can come out undamaged, and loading it is then a correct result.
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        // About one copy in three is also cut, to anything from 0 bytes to one less than the full
        // size, so the empty file is within the range.
        if (random() % 3 == 0)
            bytes.resize(random() % bytes.size());
        ASSERT_TRUE(QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size())));
        const int32_t count = Shaders();
        QorShader* current = P().GetCurrentShader();
        const size_t messages = prompts.MessageTexts().size();
        prompts.QueuePath(path);
        Click(ShadersPage::kLoadShader);
        // The shader count decides which outcome is checked. A refusal needs exactly one new
        // message and the same current shader; a load needs one more shader, and that one current.
        // Anything in between fails.
        if (Shaders() == count) {
            ASSERT_EQ(prompts.MessageTexts().size(), messages + 1) << i;
            EXPECT_EQ(prompts.MessageTexts().back(), "Incorrect file type.") << i;
            EXPECT_EQ(P().GetCurrentShader(), current) << i;
        } else {
            EXPECT_EQ(Shaders(), count + 1) << i;
            EXPECT_NE(P().GetCurrentShader(), current) << i;
        }
    }
}

TEST_F(ShaderPage, ChoosingInTheListShowsThatShader) {
    QorShader* first = NewShader({"#surfaceAmbient"});
    QorShader* second = NewShader({"#surfaceLight", "return cLight;"});
    EXPECT_EQ(P().GetCurrentShader(), second);
    auto* list = Control<QComboBox>(ShadersPage::kShaderList);
    // The row is found by the shader's id, because names need not be unique. Changing the index is
    // enough here: the page follows without a further call.
    list->setCurrentIndex(list->findData(first->GetId()));
    EXPECT_EQ(P().GetCurrentShader(), first);
    EXPECT_EQ(global.GetEditingState()->selectedShaderId, first->GetId());
    EXPECT_EQ(Lines(P().GetEditor()), std::vector<std::string>{"#surfaceAmbient"});
    EXPECT_EQ(Text(ShadersPage::kShaderName), first->GetName().ToStdString());
}

// Leaving the editor hands its text to the shader.
TEST_F(ShaderPage, LosingTheFocusStoresTheSource) {
    QorShader* shader = NewShader();
    // Without an active window no focus can change hands, so the test is skipped instead of
    // failing on such a machine.
    if (!vantor_test::user::Activate(editor.get()))
        GTEST_SKIP() << "no window can be activated here";
    P().GetEditor()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(P().GetEditor(), "#version");
    // While the editor has the focus, the typed text lives only there and the shader still has no
    // lines. Code that reads the source at this point must fetch the text first, as the compile
    // does.
    EXPECT_EQ(shader->GetData()->GetSourceLineCount(), 0);
    Control(ShadersPage::kShaderName)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(shader->GetData()->GetSourceLineCount(), 1);
    EXPECT_EQ(shader->GetData()->GetSourceLine(0).ToStdString(), "#version");
}

TEST_F(ShaderPage, TheWindowHandsEditRequestsToThePage) {
    QorShader* shader = NewShader();
    // The page is emptied and another tab is chosen first, so both the shader and the tab seen at
    // the end must come from the edit request.
    P().SetShader(nullptr);
    editor->SelectPage(CQorEditShader::kPageSelector);
    editor->EditShader(shader);
    EXPECT_EQ(P().GetCurrentShader(), shader);
    EXPECT_EQ(editor->GetTabs()->currentIndex(), CQorEditShader::kPageShaders);
}

// --- The value dialogs, driven through their slots.

TEST(ShaderValueDialogs, TextsAcceptedOrRefused) {
    struct Case {
        const char* dialog;
        const char* text;
        bool accepted;
        double value;
    };
    // The integers sit at the edges of 32 bits: -2147483648 still fits, 2147483648 is one too
    // many. For floats, spaces around the number are accepted, while "1e400" exceeds the range of
    // a double and "2,5" has a comma for its decimal point.
    const Case cases[] = {
        {"float", "2.5", true, 2.5},
        {"float", " -1e3 ", true, -1000.0},
        {"float", "nan", false, 0},
        {"float", "inf", false, 0},
        {"float", "1e400", false, 0},
        {"float", "2,5", false, 0},
        {"float", "", false, 0},
        {"int", "7", true, 7},
        {"int", "-2147483648", true, -2147483648.0},
        {"int", "2147483648", false, 0},
        {"int", "1.5", false, 0},
        {"int", "abc", false, 0},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        double value = 0;
        if (std::string(c.dialog) == "float") {
            CQorEditEnterFloat d;
            // Starts from 9, a value no case enters. After a refusal it must still be 9, which
            // shows that neither a partial result nor a zero was stored.
            d.SetValue(9.0);
            // The signal shows whether the dialog really closed with success, since calling accept
            // only asks for it and bad text is refused there.
            QObject::connect(&d, &QDialog::accepted, [&] { accepted = true; });
            d.GetEdit()->setText(c.text);
            d.accept();
            value = d.GetValue();
            if (!accepted) {
                EXPECT_EQ(value, 9.0) << c.text;
            }
        } else {
            CQorEditEnterInt d;
            d.SetValue(9);
            QObject::connect(&d, &QDialog::accepted, [&] { accepted = true; });
            d.GetEdit()->setText(c.text);
            d.accept();
            value = d.GetValue();
            if (!accepted) {
                EXPECT_EQ(value, 9.0) << c.text;
            }
        }
        EXPECT_EQ(accepted, c.accepted) << c.dialog << " " << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ShaderValueDialogs, BoolAndVector) {
    CQorEditEnterBool b;
    b.SetValue(true);
    EXPECT_EQ(b.GetList()->currentText().toStdString(), "TRUE");
    b.GetList()->setCurrentIndex(0);
    EXPECT_FALSE(b.GetValue());
    EXPECT_EQ(b.windowTitle().toStdString(), "Enter Value");

    CQorEditEnterVector v;
    EXPECT_EQ(v.windowTitle().toStdString(), "Enter Vector");
    v.SetValue(1, 2, 3, 4.5);
    // Only the second axis is edited. The others, the fourth included, must come back exactly as
    // they were set.
    v.GetEdit(1)->setText("-7");
    v.accept();
    double x, y, z, w;
    v.GetValue(x, y, z, w);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, -7);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(w, 4.5);
    // A bad axis keeps the dialog open and every value as it was.
    CQorEditEnterVector bad;
    bad.SetValue(1, 2, 3, 4);
    bool accepted = false;
    QObject::connect(&bad, &QDialog::accepted, [&] { accepted = true; });
    // The first axis gets a good value ahead of the bad third one. If values were stored one by
    // one, x would read 5 afterwards; it must still be 1, so the texts have to be checked before
    // any value is taken over.
    bad.GetEdit(0)->setText("5");
    bad.GetEdit(2)->setText("inf");
    bad.accept();
    EXPECT_FALSE(accepted);
    bad.GetValue(x, y, z, w);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, 3);
}

} // namespace
