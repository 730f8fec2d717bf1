// The 3D text constructor's dialog: the font chosen in the font dialog (answered by the modal
// runner's test handler) with its name strings, the failure message for a face without a file,
// the typed text and the clamped tilt.

#include "dialogs/ParameterDialogTestSupport.h"

#include "constructors/QorModifierCtrText.h"
#include "dialogs/constructors/CQorEditModifierCtrText.h"
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "ui/QorModalRunner.h"

#include <QFontDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using dialogs_test::Control;
using dialogs_test::ParameterDialogFixture;

class TextDialogTest : public ParameterDialogFixture {
protected:
    // An unchecked cast, valid only while the text constructor's dialog is open.
    QorModifierCtrText* Text() const { return static_cast<QorModifierCtrText*>(Dialog()->GetObject()); }
    QLineEdit* Field(int32_t id) const { return Control<QLineEdit>(*Dialog(), id); }
    // Chooses the font in the font dialog that "Select..." opens; counts the dialogs run.
    void Select(const QFont& font, int& runs, bool scalableOnly = true) {
        // The handler has to be in place before the click, because the font dialog runs inside it.
        // It captures locals by reference, which holds as it is gone when this helper returns.
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            // A cast to a reference throws if some other dialog appears, so the wrong dialog
            // cannot be answered as if it were the chooser.
            auto& chooser = dynamic_cast<QFontDialog&>(dialog);
            ++runs;
            EXPECT_EQ(chooser.testOption(QFontDialog::ScalableFonts), scalableOnly);
            chooser.setCurrentFont(font);
            return static_cast<int>(QDialog::Accepted);
        });
        QTest::mouseClick(Control<QPushButton>(*Dialog(), 1002), Qt::LeftButton);
        QApplication::processEvents();
    }
    void TypeText(int32_t id, const QString& text) {
        QLineEdit* field = Field(id);
        // The focus comes first, so that leaving the field later counts as the end of an edit.
        field->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Typed as the input method delivers it: the test keys know ASCII only.
        field->selectAll();
        QInputMethodEvent typed;
        // The commit string replaces the selection, so the whole old text gives way to the new
        // one.
        typed.setCommitString(text);
        QApplication::sendEvent(field, &typed);
        // Tab moves the focus away, and leaving the field is what commits the text.
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

TEST_F(TextDialogTest, ABoldFaceFromTheChooserLoadsWithItsNamesAndUndoesInOneStep) {
    // Asks for the bold, upright file. The test needs a real font, so it is skipped, not failed,
    // on a machine without it.
    const QorString file = QorFontLoader::FindFontFile("DejaVu Sans", true, false);
    if (file.IsEmpty())
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    Open("QorModifierCtrText");
    const std::string faceBefore = Text()->GetFaceName().ToStdString();
    // The names shown before the change are kept, as the undo has to bring them back along with
    // the face.
    const std::string versionBefore = Field(1271)->text().toStdString();
    QFont font("DejaVu Sans");
    font.setWeight(QFont::Bold);
    int runs = 0;
    Select(font, runs);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Text()->GetFaceName().ToStdString(), "DejaVu Sans");
    EXPECT_EQ(Text()->bold, 1);
    EXPECT_EQ(Text()->italic, 0);
    EXPECT_EQ(Field(1006)->text(), QString("DejaVu Sans"));
    // The same file is loaded a second time, apart from the dialog, and its strings serve as the
    // expected ones, so the test holds for whichever release of the font is installed.
    QorTrueTypeFont expected;
    ASSERT_EQ(expected.Load(file), QorTrueTypeFont::kLoaded);
    EXPECT_EQ(Field(1007)->text().toStdString(), expected.GetManufacturer().ToStdString());
    EXPECT_EQ(Field(1271)->text().toStdString(), expected.GetVersion().ToStdString());
    EXPECT_EQ(Field(1272)->text().toStdString(), expected.GetLicence().ToStdString());
    // Face, weight and name strings change together in one record, which is why the single undo
    // below restores them all.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 1);

    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Text()->GetFaceName().ToStdString(), faceBefore);
    EXPECT_EQ(Text()->bold, 0);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Field(1006)->text().toStdString(), faceBefore);
    EXPECT_EQ(Field(1271)->text().toStdString(), versionBefore);
}

TEST_F(TextDialogTest, AFaceWithoutAFileShowsTheMessageAndChangesNothing) {
    Open("QorModifierCtrText");
    const std::string faceBefore = Text()->GetFaceName().ToStdString();
    int runs = 0;
    Select(QFont("No Such Face Anywhere"), runs);
    // The chooser did run and was accepted, so the message below comes from the search for the
    // file, not from a cancelled choice.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{CQorEditModifierCtrText::kFontMissing});
    // Pins the wording itself; the comparison above would pass whatever the constant held.
    EXPECT_EQ(std::string(CQorEditModifierCtrText::kFontMissing), "The font source file couln't be located. ");
    EXPECT_EQ(Text()->GetFaceName().ToStdString(), faceBefore);
    EXPECT_EQ(Field(1006)->text().toStdString(), faceBefore);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
}

TEST_F(TextDialogTest, ACancelledChooserDoesNothing) {
    Open("QorModifierCtrText");
    // Rejects each dialog run until the test ends, so the click on the button returns without a
    // chosen font.
    QorModalRunner::ScopedHandler handler([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    QTest::mouseClick(Control<QPushButton>(*Dialog(), 1002), Qt::LeftButton);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(prompts.MessageTexts().empty());
}

TEST_F(TextDialogTest, TiltIsClampedToNinety) {
    Open("QorModifierCtrText");
    TypeAndTab(1274, "120");
    // 120 is cut to the upper limit and still committed, hence one record.
    EXPECT_EQ(Value("Tilt"), 90.0);
    EXPECT_EQ(Records(), 1);
}

TEST_F(TextDialogTest, LeavingTheTextUnchangedCommitsNothingAndTypedOnce) {
    Open("QorModifierCtrText");
    QLineEdit* field = Field(1005);
    EXPECT_EQ(field->text(), QString("Text"));
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
    // Gaining and losing the focus is not an edit, so nothing is recorded, evaluated or sent.
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_TRUE(Senders(QOR_MESSAGE_UI_VIEW_UPDATE).empty());
    // The same word is typed over itself and does commit: what counts is that the field was
    // edited, not that its text differs.
    TypeText(1005, QStringLiteral("Text"));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Evaluations(), 1);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE), std::vector<std::string>{"CQorEditModifierCtrText"});
}

TEST_F(TextDialogTest, TypedTextReachesTheConstructorAsUtf8) {
    Open("QorModifierCtrText");
    TypeText(1005, QString::fromUtf8("Grüße"));
    // The two umlaut and sharp s letters take two bytes each, C3 BC and C3 9F. The literal is
    // split before the "e" because that is a hex digit too and would be read as part of the escape
    // \x9F.
    EXPECT_EQ(Text()->GetText().ToStdString(), "Gr\xC3\xBC\xC3\x9F"
                                               "e");
    EXPECT_EQ(Records(), 1);
    global.GetHistory().Undo();
    EXPECT_EQ(Text()->GetText().ToStdString(), "Text");
}

TEST_F(TextDialogTest, TheFontFieldsAreReadOnly) {
    Open("QorModifierCtrText");
    // These four show what the chosen font supplies, so they change through the chooser; only the
    // text itself is typed.
    for (int32_t id : {1006, 1007, 1271, 1272})
        EXPECT_TRUE(Field(id)->isReadOnly()) << id;
    EXPECT_FALSE(Field(1005)->isReadOnly());
}

} // namespace
