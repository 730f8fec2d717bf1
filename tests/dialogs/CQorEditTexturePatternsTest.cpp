// The texture dialogs' common behaviour over the pattern types: the working copy and its
// publication, previews drawn on a worker and stopped by Escape, the glider commit styles, colour
// picks, texture lists and the Checker, Ramp and Tile controls.
#include "dialogs/TextureDialogTestSupport.h"

#include "core/QorController.h"
#include "dialogs/textures/CQorEditTexturePatterns.h"
#include "dialogs/textures/QorTextureDialogFactory.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureTile.h"
#include "textures/QorTextureWaves.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace dialogs_test;

// Pixels are compared as 0xAARRGGBB values, so both constants carry full alpha.
constexpr uint32_t kPatternWhite = 0xFFFFFFFFu;
constexpr uint32_t kPatternBlack = 0xFF000000u;
// The tests compare the whole record text character by character: this prefix followed by the
// texture's name, as in the prefix plus Board.
const std::string kRecord = "Texture Defintion Change - ";

// The fixture shared by the Checker, Ramp and Tile tests. It adds access to the published checker,
// an answer for the modal colour picker and a count of the messages the listener received.
class TexturePatternsTest : public TextureDialogFixture {
protected:
    // The cast is unchecked, so the texture must hold a checker at the time of the call. Storing
    // the pointer keeps the returned reference valid until the next call, even if the texture
    // publishes another definition meanwhile.
    const QorTextureChecker& PublishedChecker(QorTexture* texture) const {
        published_ = texture->GetDefinition();
        return static_cast<const QorTextureChecker&>(*published_);
    }
    // Answers the colour picker with the red fraction typed, OK or Cancel.
    static int AnswerPicker(QDialog& shown, const char* red, bool ok) {
        // A cast to a reference throws std::bad_cast when some other dialog is shown, so an
        // unexpected dialog cannot be answered by mistake.
        auto& picker = dynamic_cast<CQorEditColorPicker&>(shown);
        picker.show();
        CQorNumericEdit* field = picker.GetFractionEdit(CQorEditColorPicker::kRed);
        // Selecting the old text makes the typed characters replace it instead of joining it.
        field->selectAll();
        QTest::keyClicks(field, red);
        if (ok)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(picker.GetCancelButton(), Qt::LeftButton);
        return picker.result();
    }
    // Counts the recorded messages with this id. Clear the listener's list before the step under
    // test, or messages from opening the dialog may be counted too.
    int Sent(int32_t id) const {
        int count = 0;
        for (const auto& m : listener->messages)
            if (m.id == id)
                ++count;
        return count;
    }

    // It is mutable because the const PublishedChecker refreshes it. Some tests read it directly
    // after such a call and then see the definition from that call.
    mutable std::shared_ptr<QorTextureDefinition> published_;
};

// The preview is cancelled from inside the worker at a known row, so the border between drawn and
// undrawn rows is exact. A second run without the hook shows that the cancellation does not carry
// over.
TEST_F(TexturePatternsTest, EscapeStopsTheCheckerPreviewAfterItsRowAndTheNextDrawsAll) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_NE(dialog, nullptr);
    const int h = dialog->GetPreview()->GetBufferHeight();
    // With more than 40 rows the loop over undrawn rows cannot be empty: at h = 41 it still covers
    // rows 11 to 18.
    ASSERT_GT(h, 40);
    // The top-left field is white down to the middle.
    EXPECT_EQ(Pixel(0, h / 2 - 2), kPatternWhite);

    constexpr int kRow = 10;
    // The hook is called with the row's number as the worker draws. Setting the cancel flag at row
    // 10 still lets that row finish, so rows 0 to 10 are white.
    QorTexturePreviewWorker::SetRowHook([](int32_t row) {
        if (row == kRow)
            QorCancel::Set();
    });
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    // Older status texts are dropped so that the comparisons below see the messages of this run
    // alone.
    status_.texts.clear();
    status_.kinds.clear();
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    ASSERT_TRUE(Await(*dialog));
    for (int y = 0; y <= kRow; ++y)
        EXPECT_EQ(Pixel(0, y), kPatternWhite) << y;
    // Rows after the cancelled one are black although the earlier preview had them white, so a new
    // run does not keep the old picture. The loop ends before the checker's middle, where the
    // field colour changes.
    for (int y = kRow + 1; y < h / 2 - 1; ++y)
        EXPECT_EQ(Pixel(0, y), kPatternBlack) << y;
    EXPECT_EQ(dialog->GetProgressBar()->value(), 0);
    ASSERT_EQ(status_.texts, std::vector<std::string>{CQorEditTextureDialog::kCanceled});
    EXPECT_EQ(status_.kinds, std::vector<int32_t>{2});
    // Stopping the preview still leaves the texture's thumbnail marked as changed.
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);

    QorTexturePreviewWorker::SetRowHook(nullptr);
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Pixel(0, h / 2 - 2), kPatternWhite);
    // The size is still 1, the message of the cancelled run. The complete run adds no text.
    EXPECT_EQ(status_.texts.size(), 1u);
}

// Here the key goes through the dialog instead of the flag being set directly. Two atomics make
// the worker and the test meet in row 3, so the outcome does not depend on how fast the rows are
// drawn.
TEST_F(TexturePatternsTest, EscapeTypedWhileAPreviewRunsReachesTheWorker) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    // Rows wait until the key has been typed, so the preview is still running when it comes.
    std::atomic<bool> reached{false};
    std::atomic<bool> typed{false};
    QorTexturePreviewWorker::SetRowHook([&reached, &typed](int32_t row) {
        if (row != 3)
            return;
        // The worker reports that it is in row 3, then spins until the key has been delivered.
        // Both flags are shared between threads and so have to be atomic.
        reached.store(true);
        while (!typed.load())
            std::this_thread::yield();
    });
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    ASSERT_TRUE(dialog->IsPreviewRunning());
    // Without this wait the key could arrive before the worker has drawn a row, and the check of
    // row 3 below would fail.
    while (!reached.load())
        std::this_thread::yield();
    QTest::keyClick(dialog, Qt::Key_Escape);
    // This releases the worker and must come before Await, since the worker cannot finish while it
    // spins.
    typed.store(true);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(status_.texts, std::vector<std::string>{CQorEditTextureDialog::kCanceled});
    // Row 3 was under way when the key came and is still completed. Row 5 is never drawn.
    EXPECT_EQ(Pixel(0, 3), kPatternWhite);
    EXPECT_EQ(Pixel(0, 5), kPatternBlack);
}

TEST_F(TexturePatternsTest, ANewerPreviewOrTheDialogsEndStopsARunningOne) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    std::atomic<int> rows{0};
    // One millisecond a row keeps the first preview running long enough for the second request to
    // overtake it. The counter shows whether a worker is still drawing.
    QorTexturePreviewWorker::SetRowHook([&rows](int32_t) {
        ++rows;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    dialog->UpdatePreview();
    dialog->UpdatePreview();
    ASSERT_TRUE(Await(*dialog));
    // A preview replaced by a newer one ends silently. The cancelled text belongs to Escape.
    EXPECT_TRUE(status_.texts.empty());
    dialog->UpdatePreview();
    host_.Drop();
    EXPECT_EQ(Dialog(), nullptr);
    // The count is read once the dialog is gone. A worker that had outlived it would add rows
    // during the next 20 ms at about one a millisecond, so an equal count shows that it ended with
    // the dialog.
    const int after = rows.load();
    QTest::qWait(20);
    EXPECT_EQ(rows.load(), after);
}

TEST_F(TexturePatternsTest, CheckerWidthGliderCommitsOnReleaseWithOnePreviewAndOneRecord) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    // Holding the old definition lets the test compare pointers later and check that its values
    // were not edited in place.
    const std::shared_ptr<QorTextureDefinition> before = texture->GetDefinition();
    const int previews = dialog->GetPreviewCount();
    QString during;
    // The callback runs while the glider is still held. It sees the field follow the drag while
    // the texture keeps the same definition object.
    Drag(1785, -20, [&] {
        during = Edit(1007)->text();
        // Nothing is published during the drag.
        EXPECT_EQ(texture->GetDefinition(), before);
    });
    EXPECT_NE(during, QString("0.5"));
    EXPECT_EQ(Edit(1007)->text(), during);
    EXPECT_EQ(dialog->GetPreviewCount(), previews + 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), kRecord + "Board");
    // The commit publishes another object instead of changing the old one, which is why the width
    // read through the old pointer below is still 0.5.
    EXPECT_NE(texture->GetDefinition(), before);
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[0], during.toDouble());
    // The published definition in use before is not touched.
    EXPECT_DOUBLE_EQ(static_cast<const QorTextureChecker&>(*before).width[0], 0.5);
    EXPECT_TRUE(dialog->hasFocus() || dialog->isAncestorOf(QApplication::focusWidget()));
}

// Field 1468 edits width[1] and field 1007 edits width[0]. Committing one, undoing it and then
// committing the other shows whether the dialog took up the undone values.
TEST_F(TexturePatternsTest, AFieldCommitPublishesAndUndoBringsTheOldValuesBack) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    const std::shared_ptr<QorTextureDefinition> before = texture->GetDefinition();
    TypeAndTab(1468, "0.25");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), kRecord + "Board");
    EXPECT_DOUBLE_EQ(static_cast<const QorTextureChecker&>(*before).width[1], 0.5);
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.25);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    // The preview started by the commit is allowed to finish before the undo.
    ASSERT_TRUE(Await(*dialog));

    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.5);
    EXPECT_EQ(Edit(1468)->text(), QString("0.5"));
    // The next commit works on the undone values, not on the dialog's old copy.
    TypeAndTab(1007, "0.75");
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[0], 0.75);
    // If the dialog had kept its copy from before the undo, this commit would have brought 0.25
    // back along with the new width[0].
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.5);
}

// Values set by the texture's words while its panel is open: the panel's next commit read every
// field back from its controls, and a type word left the panel binding a definition of another type.
class CheckerPanelUnderTextureWords : public TexturePatternsTest {
protected:
    // Clicks into the field, types over its text and leaves it with Tab, as a user does.
    void TypeInto(int32_t id, const char* text) {
        // Unlike TypeAndTab elsewhere, this goes through the user helpers, which first check that
        // the field can be reached. Control and A selects the old text, and Tab leaves the field
        // and so commits it.
        CQorParameterEdit* field = Edit(id);
        ASSERT_TRUE(vantor_test::user::Reachable(field)) << id;
        vantor_test::user::Click(field);
        vantor_test::user::Key(field, Qt::Key_A, Qt::ControlModifier);
        vantor_test::user::Type(field, QString::fromUtf8(text));
        vantor_test::user::Key(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

// The word changes width[1] behind the open panel, and then the panel commits width[0]. The pair
// must go from 0.5 and 0.25 to 0.75 and 0.25, without the 0.5 the panel showed on opening.
TEST_F(CheckerPanelUnderTextureWords, AWordsWidthSurvivesTheCommitOfTheOtherWidthAndItsUndo) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_TRUE(Run("textures.select Board").done);
    ASSERT_TRUE(Run("textures.setvalue widthv 0.25").done);
    ASSERT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.25);
    TypeInto(1007, "0.75");
    EXPECT_EQ(Records(), 1);
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[0], 0.75);
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.25);
    EXPECT_EQ(Edit(1468)->text(), QString("0.25"));
    ASSERT_TRUE(Await(*dialog));
    // The undo takes back the panel's commit alone. It returns to 0.5 and 0.25, the state after
    // the word, not to the 0.5 and 0.5 of the opening.
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[0], 0.5);
    EXPECT_DOUBLE_EQ(PublishedChecker(texture).width[1], 0.25);
}

TEST_F(CheckerPanelUnderTextureWords, ATypeWordLeavesTheOpenPanelUnboundSoAPickOrAnEditWritesNothing) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_TRUE(Run("textures.select Board").done);
    ASSERT_TRUE(Run("textures.type 2dramp").done);
    // The pointer is kept so that the later comparison catches a publication of any kind, even one
    // with equal values.
    const std::shared_ptr<QorTextureDefinition> ramp = texture->GetDefinition();
    ASSERT_NE(dynamic_cast<const QorTextureRamp*>(ramp.get()), nullptr);
    // The panel's copy is still a checker's.
    ASSERT_NE(dynamic_cast<const QorTextureChecker*>(dialog->GetWorkingCopy()), nullptr);
    // The handler answers a colour picker with OK, so a pick that did go through would have a
    // colour to commit. The test thus does not rely on the picker being cancelled.
    QorModalRunner::ScopedHandler answer([](QDialog& shown) { return AnswerPicker(shown, "0.5", true); });
    vantor_test::user::Click(On<QPushButton>(1804));
    TypeInto(1007, "0.75");
    // The same object and no record: neither the pick nor the typed width wrote the checker's
    // values over the ramp.
    EXPECT_EQ(texture->GetDefinition(), ramp);
    EXPECT_EQ(Records(), 0);
    EXPECT_NE(dynamic_cast<const QorTextureChecker*>(dialog->GetWorkingCopy()), nullptr);
}

TEST_F(TexturePatternsTest, CheckerFieldModeSwitchesItsControlsWithoutAMessage) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    Open(texture);
    // The swatches show white, black, black, white.
    const std::pair<int32_t, uint32_t> swatches[] = {
        {1013, kPatternWhite}, {1154, kPatternBlack}, {1157, kPatternBlack}, {1159, kPatternWhite}};
    // Each swatch is sampled at its top-left pixel, read as one 32-bit value. The null check comes
    // first because a null image has no scan line to read.
    for (const auto& [id, colour] : swatches) {
        const QImage& image = On<CQorImagePreview>(id)->GetBuffer();
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(0))[0], colour) << id;
    }
    EXPECT_FALSE(On<QComboBox>(1796)->isEnabled());
    EXPECT_FALSE(On<CQorCheckButton>(1141)->isEnabled());
    EXPECT_TRUE(On<QPushButton>(1801)->isEnabled());
    // Clearing here leaves out the messages sent while the dialog opened, so the final check
    // covers the two mode switches alone.
    listener->messages.clear();
    // 1789 turns the second field to a texture and 1790 turns it back to a colour. The list and
    // its check box are enabled in the first mode, the colour button in the second, and each
    // switch is one record.
    Click(On<QRadioButton>(1789));
    EXPECT_TRUE(On<QComboBox>(1796)->isEnabled());
    EXPECT_TRUE(On<CQorCheckButton>(1141)->isEnabled());
    EXPECT_FALSE(On<QPushButton>(1801)->isEnabled());
    EXPECT_EQ(PublishedChecker(texture).fieldType[1], QorTextureChecker::kFieldTexture);
    EXPECT_EQ(Records(), 1);
    Click(On<QRadioButton>(1790));
    EXPECT_FALSE(On<QComboBox>(1796)->isEnabled());
    EXPECT_TRUE(On<QPushButton>(1801)->isEnabled());
    EXPECT_EQ(PublishedChecker(texture).fieldType[1], QorTextureChecker::kFieldColour);
    EXPECT_EQ(Records(), 2);
    EXPECT_TRUE(listener->messages.empty());
}

// Three picks on the same button: OK without auto-key, Cancel, and OK with auto-key. The picker is
// modal, so a handler has to be in place before the first click.
TEST_F(TexturePatternsTest, ColourPickOkCancelAndAutoKey) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    bool ok = true;
    // The handler captures ok by reference, so changing the variable between clicks changes how
    // the next picker is answered.
    QorModalRunner::ScopedHandler answer([&ok](QDialog& shown) { return AnswerPicker(shown, "0.5", ok); });

    // Field 1 is white: OK with auto-key off sends the update and sets no key.
    listener->messages.clear();
    QTest::mouseClick(On<QPushButton>(1804), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), kRecord + "Board");
    EXPECT_FLOAT_EQ(PublishedChecker(texture).fieldColour[0].r, 0.5f);
    EXPECT_EQ(Sent(QOR_MESSAGE_ANIMATION_UPDATE), 1);
    // published_ was refreshed by the PublishedChecker call above, so these are the tracks of the
    // definition the pick has just published.
    for (const char* track : {"Color1.Red", "Color1.Green", "Color1.Blue"})
        EXPECT_EQ(published_->GetAnimatable().Find(track)->GetKeyCount(), 0) << track;

    // Cancel: nothing recorded or sent, the preview drawn again.
    Mark();
    listener->messages.clear();
    ok = false;
    // The count is taken before the pick because Cancel draws the preview once more even though
    // nothing is stored.
    const int previews = dialog->GetPreviewCount();
    QTest::mouseClick(On<QPushButton>(1804), Qt::LeftButton);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(listener->messages.empty());
    EXPECT_EQ(dialog->GetPreviewCount(), previews + 1);

    // Auto-key on: a key on red, green and blue at the current time.
    ok = true;
    QorAnimationTime::Get().SetAutoKey(true);
    QTest::mouseClick(On<QPushButton>(1804), Qt::LeftButton);
    // The cancelled pick added nothing since the last Mark, so this is the record of the third
    // pick. It counts although red was already 0.5, since the keys are new.
    EXPECT_EQ(Records(), 1);
    for (const char* track : {"Color1.Red", "Color1.Green", "Color1.Blue"})
        EXPECT_EQ(PublishedChecker(texture).GetAnimatable().Find(track)->GetKeyCount(), 1) << track;
    // Only the picked field gets keys. The second colour's red track stays without one.
    EXPECT_EQ(published_->GetAnimatable().Find("Color2.Red")->GetKeyCount(), 0);
}

TEST_F(TexturePatternsTest, CheckerTextureListsOfferEveryTextureAndStoreIds) {
    QorTexture* other = AddTexture("Wood", "3D Wood");
    QorTexture* texture = AddTexture("Board", "2D Checker");
    Open(texture);
    Click(On<QRadioButton>(1784));
    auto* list = On<QComboBox>(1800);
    // Both textures are listed, the checker itself included, unlike the source lists of Tile and
    // Turbulence, which leave their own texture out.
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->findText("Board"), -1);
    // The count restarts because the radio button above may have made a commit of its own.
    Mark();
    list->setCurrentIndex(list->findText("Wood"));
    emit list->activated(list->currentIndex());
    EXPECT_EQ(PublishedChecker(texture).fieldTexture[0], other->GetId());
    EXPECT_EQ(Records(), 1);
    // A texture gone since the list was filled is stored as none.
    global.GetResourceManager().Remove(other->GetId());
    // The removed texture's row is still selected, so sending the signal again repeats the pick.
    // The id behind it no longer resolves, and -1 is stored.
    emit list->activated(list->currentIndex());
    EXPECT_EQ(PublishedChecker(texture).fieldTexture[0], -1);
}

// On opening, the first group of controls is disabled and the second enabled. The lists are
// compared item by item because a row's position is what the definition receives.
TEST_F(TexturePatternsTest, RampPinsItsEndKeysAndListsItsChoicesInOrder) {
    QorTexture* texture = AddTexture("Ramp", "2D Ramp");
    Open(texture);
    for (int32_t id : {1006, 1748, 1152, 1754, 1747, 1755})
        EXPECT_FALSE(On<QWidget>(id)->isEnabled()) << id;
    for (int32_t id : {1007, 1746, 1153})
        EXPECT_TRUE(On<QWidget>(id)->isEnabled()) << id;
    const std::pair<int32_t, std::vector<const char*>> lists[] = {
        {1057, {"U Ramp", "V Ramp", "Diagonal Ramp", "Circular Ramp", "Box Ramp", "Tartan Ramp"}},
        {1163, {"Linear", "Smooth", "Exponential Up", "Exponential Down"}},
        {1164, {"RGB", "HSV"}},
    };
    for (const auto& [id, items] : lists) {
        auto* list = On<QComboBox>(id);
        ASSERT_EQ(list->count(), static_cast<int>(items.size())) << id;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(list->itemText(static_cast<int>(i)).toStdString(), items[i]);
        // A new ramp shows the first entry of each list.
        EXPECT_EQ(list->currentIndex(), 0);
    }
    auto* type = On<QComboBox>(1057);
    type->setCurrentIndex(3);
    emit type->activated(3);
    // Row 3 is Circular Ramp and must be stored as kCircular, which ties the order of the list to
    // the values of the enumeration.
    EXPECT_EQ(static_cast<const QorTextureRamp&>(*texture->GetDefinition()).rampType, QorTextureRamp::kCircular);
    EXPECT_EQ(Records(), 1);
}

// The Ramp's glider differs from the Checker's: it commits while it moves, so one drag draws at
// least three previews. Those steps still have to end up as a single record, so that one undo
// takes back the whole drag.
TEST_F(TexturePatternsTest, RampGliderCommitsOnEveryStep) {
    QorTexture* texture = AddTexture("Ramp", "2D Ramp");
    CQorEditTextureDialog* dialog = Open(texture);
    const int previews = dialog->GetPreviewCount();
    Drag(1746, -10);
    EXPECT_GE(dialog->GetPreviewCount() - previews, 3);
    EXPECT_EQ(Records(), 1);
    double position = static_cast<const QorTextureRamp&>(*texture->GetDefinition()).keyPosition[1];
    EXPECT_NE(position, 0.2);
    // The comparison is exact, so the stored position must be a value that the field's text gives
    // in full, without hidden digits.
    EXPECT_EQ(Edit(1007)->text().toDouble(), position);
}

// The first list to be changed, 1461, writes wrap[2], so its place in the dialog does not tell the
// index. Row 3 must be stored as kWrapMirror.
TEST_F(TexturePatternsTest, TileWrapIsStoredAndShownAgainAndItsSourceListLeavesItOut) {
    AddTexture("Noise", "2D Noise");
    QorTexture* texture = AddTexture("Tiles", " * Tile");
    Open(texture);
    auto* source = On<QComboBox>(1460);
    EXPECT_EQ(source->count(), 1);
    EXPECT_EQ(source->findText("Tiles"), -1);
    auto* wrapW = On<QComboBox>(1461);
    EXPECT_EQ(wrapW->currentText(), QString("Wrap"));
    wrapW->setCurrentIndex(3);
    emit wrapW->activated(3);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(static_cast<const QorTextureTile&>(*texture->GetDefinition()).wrap[2], QorTextureTile::kWrapMirror);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    // Opening the texture again fills the controls from the published definition, so Mirror shows
    // that the choice was stored and not just left in the list.
    Open(texture);
    EXPECT_EQ(On<QComboBox>(1461)->currentText(), QString("Mirror"));
}

TEST_F(TexturePatternsTest, TileGliderMarksAndDrawsOnceAtTheRelease) {
    AddTexture("Noise", "2D Noise");
    QorTexture* texture = AddTexture("Tiles", " * Tile");
    CQorEditTextureDialog* dialog = Open(texture);
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    const int previews = dialog->GetPreviewCount();
    // The callback runs before the release and finds the state still current. The mark, the
    // preview and the record all come with the release.
    Drag(1824, -20, [&] { EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewCurrent); });
    EXPECT_EQ(dialog->GetPreviewCount(), previews + 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    EXPECT_NE(static_cast<const QorTextureTile&>(*texture->GetDefinition()).scale[0], 1.0);
}

TEST_F(TexturePatternsTest, TheFieldsFollowATimeChangeOfAKeyedTexture) {
    QorTexture* texture = AddTexture("Board", "2D Checker");
    Open(texture);
    QorAnimationTime::Get().SetAutoKey(true);
    TypeAndTab(1007, "0.25");
    QorAnimationTime::Get().SetCurrentTime(1.0);
    TypeAndTab(1007, "0.75");
    // Auto-key is switched off before the time moves back, so that nothing after this point can
    // set a key.
    QorAnimationTime::Get().SetAutoKey(false);
    QorAnimationTime::Get().SetCurrentTime(0.0);
    global.GetResourceManager();
    // The texture takes its values for time 0 first, and the message then tells the dialog to read
    // them. In the other order the field could still pick up 0.75.
    texture->ApplyAtTime(0.0);
    global.GetBus().Send("Test", QOR_MESSAGE_ANIMATION_SETTIME, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(Edit(1007)->text(), QString("0.25"));
}

} // namespace

namespace {

using namespace dialogs_test;

// A separate fixture without additions, for the one test that walks through the whole table of
// dialogs.
class TextureDialogSmokeTest : public TextureDialogFixture {};

// Every texture dialog opens through its texture's definition, binds each of its rows to a track
// of that name, shows the values and leaves no control bound when it goes.
TEST_F(TextureDialogSmokeTest, EveryDialogOpensThroughItsDefinitionAndClosesUnbound) {
    size_t count = 0;
    // GetEntries returns the table and writes its length to count, so a dialog added to the table
    // is tested without a change here.
    const QorTextureDialogFactory::Entry* entries = QorTextureDialogFactory::GetEntries(count);
    for (size_t e = 0; e < count; ++e) {
        const QorTextureDialogTemplate& layout = *entries[e].layout;
        // The dialog's class name is added to each failure message, since the same checks run for
        // every entry.
        SCOPED_TRACE(layout.className);
        const QorTextureTypeDescriptor* type = nullptr;
        // The layout names its definition class as text. Turning that into a std::string compares
        // the characters and not the two pointers. An entry without a matching built-in type stops
        // the test at the assertion below.
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i)
            if (QorTextureRegistry::GetBuiltInType(i)->GetClassName() == std::string(layout.engineClass))
                type = QorTextureRegistry::GetBuiltInType(i);
        ASSERT_NE(type, nullptr);
        QorTexture* texture = AddTexture(layout.className, type->GetName().ToStdString().c_str());
        CQorEditTextureDialog* dialog = Open(texture);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName().toStdString(), layout.className);
        EXPECT_EQ(dialog->GetClientName().ToStdString(), layout.className);
        EXPECT_EQ(dialog->geometry().topLeft(), QPoint(4 + TextureDialogHost::kInset, 4 + TextureDialogHost::kInset));
        EXPECT_NE(dialog->GetPreview(), nullptr);
        EXPECT_EQ(dialog->GetPreview()->property("controlId").toInt(), layout.previewId);
        QorTextureDefinition* working = dialog->GetWorkingCopy();
        ASSERT_NE(working, nullptr);
        // The dialog must edit a copy of its own. If it held the published object, its edits would
        // reach the texture before a commit.
        EXPECT_NE(working, texture->GetDefinition().get());
        for (const QorParameterDialogRow& row : layout.rows) {
            if (row.kind != QorParameterDialogRow::kEdit && row.kind != QorParameterDialogRow::kCheck)
                continue;
            // The current wave's rows bind to a wave; a new texture has none.
            if (layout.templateId == QorTextureDialogTemplates::kWaves.templateId &&
                std::any_of(QorTextureDialogTemplates::kWaveRows.begin(), QorTextureDialogTemplates::kWaveRows.end(),
                            [&row](const QorParameterDialogRow& wave) { return wave.id == row.id; }))
                continue;
            // Rows and tracks are joined by the parameter's name, so a renamed track or a misspelt
            // row shows up as a null pointer here.
            QorController* track = working->GetAnimatable().Find(QorString(row.parameter));
            // The noise family's rows edit the definition's noise block.
            if (auto* noise = dynamic_cast<QorTextureNoise*>(working); noise != nullptr && track == nullptr)
                track = noise->GetNoise().GetAnimatable().Find(QorString(row.parameter));
            ASSERT_NE(track, nullptr) << row.parameter;
            EXPECT_NE(track->GetEditControl(), nullptr) << row.parameter;
            if (row.kind == QorParameterDialogRow::kEdit) {
                double value = 0.0;
                track->ReadVariable(value);
                // The fields show three decimals, so the track's value is rounded the same way
                // before comparing: 0.12345 becomes 123.45, then 123, then 0.123.
                EXPECT_DOUBLE_EQ(Edit(row.id)->text().toDouble(), std::round(value * 1000.0) / 1000.0) << row.parameter;
            }
        }
        // The dialog is dropped before the tracks are examined. The texture outlives it, and a
        // control pointer left in its tracks would point to a deleted widget.
        host_.Drop();
        EXPECT_EQ(Dialog(), nullptr);
        const QorAnimatable& table = texture->GetDefinition()->GetAnimatable();
        for (int i = 0; i < table.GetCount(); ++i)
            EXPECT_EQ(table.GetAt(i)->GetEditControl(), nullptr) << table.GetAt(i)->GetName().ToStdString();
    }
}

} // namespace

namespace {

using namespace dialogs_test;

// The fixture for the Waves dialog. Its published_ keeps the definition alive behind the reference
// that Published returns, so a wave taken from it stays valid until the next call.
class TextureWavesTest : public TextureDialogFixture {
protected:
    // The result is null when no dialog is open or when the open one is not the Waves dialog.
    CQorEditTextureWaves* Waves() const { return dynamic_cast<CQorEditTextureWaves*>(Dialog()); }
    void ClickPreview(QPointF at) {
        CQorImagePreview* preview = Dialog()->GetPreview();
        // The event is built by hand because QTest::mouseClick takes whole pixels, while these
        // tests need exact fractions of the widget's size. The press alone is sent, without a
        // release, and the redraw it causes is then awaited.
        QMouseEvent press(QEvent::MouseButtonPress, at, preview->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(preview, &press);
        Await(*Dialog());
    }
    const QorTextureWaves& Published(QorTexture* texture) {
        published_ = texture->GetDefinition();
        return static_cast<const QorTextureWaves&>(*published_);
    }
    std::shared_ptr<QorTextureDefinition> published_;
};

// The test follows one wave from its creation to its deletion. Being the current wave and having a
// selected row are separate states: a new wave is current while the list shows no selection.
TEST_F(TextureWavesTest, ANewWaveIsCurrentWithoutItsRowSelectedAndShowsItsTexts) {
    QorTexture* texture = AddTexture("Pond", "2D Waves");
    Open(texture);
    QTreeWidget* list = Waves()->GetWaveList();
    // The count is asserted before the loops index ten headers and ten texts.
    ASSERT_EQ(list->columnCount(), 10);
    const char* headers[] = {"Type",        "Form",         "Inverter",     "Amplitude",   "Frequency",
                             "Decay Ratio", "Origin/Dir X", "Origin/Dir Y", "Time Offset", "Enabled"};
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(list->headerItem()->text(column).toStdString(), headers[column]);
    EXPECT_EQ(Waves()->GetCurrentWave(), -1);
    EXPECT_FALSE(On<QPushButton>(1314)->isEnabled());
    EXPECT_FALSE(Edit(1006)->isEnabled());

    // In this dialog button 1002 adds a wave, whereas in the Checker and noise dialogs the same id
    // draws the preview.
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Published(texture).GetWaveCount(), 1);
    EXPECT_EQ(Waves()->GetCurrentWave(), 0);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The list writes numbers with four decimals while the fields drop trailing zeros, so the same
    // amplitude reads 0.5000 here and 0.5 in field 1006.
    const QStringList texts = {"Concentric", "Sine",   "None",   "0.5000", "1.0000",
                               "0.2500",     "0.5000", "0.5000", "0.0000", "YES"};
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(list->topLevelItem(0)->text(column), texts[column]) << column;
    EXPECT_TRUE(Edit(1006)->isEnabled());
    EXPECT_EQ(Edit(1006)->text(), QString("0.5"));

    // An edit of the current wave: one record, the row follows.
    Mark();
    TypeAndTab(1006, "2");
    EXPECT_EQ(Records(), 1);
    EXPECT_DOUBLE_EQ(Published(texture).GetWave(0)->amplitude, 2.0);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QString("2.0000"));

    // A click beside the rows leaves no wave current.
    const QPoint empty(10, list->viewport()->height() - 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(Waves()->GetCurrentWave(), -1);
    EXPECT_FALSE(Edit(1006)->isEnabled());
    // A click on the row makes its wave current again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(Waves()->GetCurrentWave(), 0);

    Mark();
    // 1314 deletes the current wave, which is why it was disabled while none was current.
    // Afterwards the index is back at -1.
    QTest::mouseClick(On<QPushButton>(1314), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Published(texture).GetWaveCount(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(Waves()->GetCurrentWave(), -1);
}

// A click on the preview moves the current wave's origin only: the wave's other values, set by a
// word while the dialog shows older ones, stay.
TEST_F(TextureWavesTest, APreviewClickKeepsTheWavesValuesSetElsewhere) {
    QorTexture* texture = AddTexture("Pond", "2D Waves");
    Open(texture);
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    ASSERT_EQ(Published(texture).GetWaveCount(), 1);
    // The definition is edited directly, past the dialog, whose fields were filled from the new
    // wave's amplitude 0.5 and frequency 1.
    texture->EditDefinition([](QorTextureDefinition& copy) {
        QorTextureWave& wave = *static_cast<QorTextureWaves&>(copy).GetWave(0);
        wave.amplitude = 0.125;
        wave.frequency = 3.0;
        return true;
    });
    CQorImagePreview* preview = Dialog()->GetPreview();
    Mark();
    // A quarter of the widget's size gives an origin of 0.25. A commit that also read the fields
    // back would turn the amplitude from 0.125 to 0.5 and the frequency from 3 to 1.
    ClickPreview(QPointF(preview->width() / 4.0, preview->height() / 4.0));
    EXPECT_EQ(Records(), 1);
    const QorTextureWave& wave = *Published(texture).GetWave(0);
    EXPECT_DOUBLE_EQ(wave.originX, 0.25);
    EXPECT_DOUBLE_EQ(wave.amplitude, 0.125);
    EXPECT_DOUBLE_EQ(wave.frequency, 3.0);
}

TEST_F(TextureWavesTest, PreviewClicksPlaceTheCrossAndTheCurrentWavesOrigin) {
    QorTexture* texture = AddTexture("Pond", "2D Waves");
    Open(texture);
    CQorImagePreview* preview = Dialog()->GetPreview();
    const double width = preview->width();
    const double height = preview->height();
    // Two thirds of the width is 0.6666..., and the expected 0.666 shows that the position is cut
    // to three decimals, not rounded to 0.667.
    ClickPreview(QPointF(width * 2.0 / 3.0, height / 2.0));
    EXPECT_DOUBLE_EQ(Waves()->GetXPosition(), 0.666);
    EXPECT_DOUBLE_EQ(Waves()->GetYPosition(), 0.5);
    EXPECT_EQ(Edit(1328)->text(), QString("0.666"));
    // No wave exists yet, so the click moves the cross and the position fields but changes nothing
    // in the texture.
    EXPECT_EQ(Records(), 0);
    // A click on the far corner must give 1.0 in both directions, the upper end of the range.
    ClickPreview(QPointF(width, height));
    EXPECT_DOUBLE_EQ(Waves()->GetXPosition(), 1.0);
    EXPECT_DOUBLE_EQ(Waves()->GetYPosition(), 1.0);

    // The added wave becomes the current one, so from here on a click on the preview also sets its
    // origin and makes a record.
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    Mark();
    ClickPreview(QPointF(width / 4.0, height / 4.0));
    EXPECT_EQ(Records(), 1);
    const QorTextureWave& wave = *Published(texture).GetWave(0);
    EXPECT_DOUBLE_EQ(wave.originX, 0.25);
    EXPECT_DOUBLE_EQ(wave.originY, 0.25);
    // Column 6 is Origin/Dir X, so the list's row has to follow the click as well.
    EXPECT_EQ(Waves()->GetWaveList()->topLevelItem(0)->text(6), QString("0.2500"));
    // Undo gives the origin before the click.
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(Published(texture).GetWave(0)->originX, 0.5);

    // The green cross in the middle, the blue one at the clicked point.
    const int w = preview->GetBufferWidth();
    const int h = preview->GetBufferHeight();
    ClickPreview(QPointF(width / 4.0, height / 4.0));
    const QColor centre = QColor::fromRgba(Pixel(w / 2, h / 2));
    // The test compares channels instead of exact colours, so it holds even if the cross is
    // blended with the picture beneath it.
    EXPECT_GT(centre.green(), centre.red());
    EXPECT_GT(centre.green(), centre.blue());
    const QColor marked = QColor::fromRgba(Pixel(w / 4, h / 4));
    EXPECT_GT(marked.blue(), marked.red());
    EXPECT_GT(marked.blue(), marked.green());
}

} // namespace

namespace {

using namespace dialogs_test;

// A fixture without additions, for how the dialogs react to the time and to the Return key.
class TextureDialogFollowTest : public TextureDialogFixture {};

// A time change draws the preview again in the dialogs that follow the time (Ramp), not in the
// others (Checker); Return commits the field and keeps the focus in the dialog.
TEST_F(TextureDialogFollowTest, TimeChangesRedrawOnlyFollowingPreviewsAndReturnKeepsTheFocus) {
    // Each case gives a texture type and the number of extra previews that one time message should
    // cause.
    const struct {
        const char* type;
        int redraws;
    } cases[] = {{"2D Ramp", 1}, {"2D Checker", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CQorEditTextureDialog* dialog = Open(AddTexture(c.type, c.type));
        const int previews = dialog->GetPreviewCount();
        global.GetBus().Send("Test", QOR_MESSAGE_ANIMATION_SETTIME, 0, 0);
        // The result of the wait is not checked, because the Checker is expected to start no
        // preview at all.
        Await(*dialog);
        EXPECT_EQ(dialog->GetPreviewCount() - previews, c.redraws);
    }
    Open(AddTexture("Board", "2D Checker"));
    CQorParameterEdit* edit = Edit(1007);
    // The field gets real focus first, so that the check at the end shows Return moving it from
    // the field to the dialog itself and not out of the dialog.
    edit->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, "0.3");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Records(), 1);
    EXPECT_DOUBLE_EQ(static_cast<const QorTextureChecker&>(*Dialog()->GetTexture()->GetDefinition()).width[0], 0.3);
    EXPECT_EQ(QApplication::focusWidget(), Dialog());
}

} // namespace
