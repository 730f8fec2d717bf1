// The 3D Checker, Marble, Granite and Wood dialogs: the checker's eight fields and its preview
// after every change, the solid textures' grey start, swatches, marking, colour picks and steps.
#include "dialogs/TextureDialogTestSupport.h"

#include "dialogs/textures/CQorEditTexturePatterns.h"
#include "dialogs/textures/CQorEditTextureSolids.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureMarble3D.h"
#include "textures/QorTextureWood3D.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using namespace dialogs_test;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Control ids of one checker field. The two radios form a choice: with "colour" checked the pick
// button is enabled, with "texture" checked the list and the mapping button are enabled instead.
// The swatch shows the field's colour.
struct FieldIds {
    int32_t texture;
    int32_t colour;
    int32_t swatch;
    int32_t list;
    int32_t mapping;
    int32_t pick;
};
// Indexed by field number minus one, so the entry at index 2 is field 3 and matches fieldType[2]
// and width[2] in the definition. The ids follow no regular pattern, so they have to be looked up
// here and cannot be computed from the index.
constexpr FieldIds kFields[8] = {
    {1784, 1783, 1013, 1800, 1140, 1804}, {1789, 1790, 1154, 1796, 1141, 1801}, {1787, 1788, 1157, 1797, 1142, 1802},
    {1791, 1792, 1159, 1798, 1143, 1803}, {1793, 1794, 1750, 1806, 1144, 1805}, {1795, 1807, 1752, 1809, 1145, 1808},
    {1810, 1811, 1751, 1813, 1146, 1812}, {1814, 1815, 1753, 1817, 1147, 1816}};

// The tests drive the real dialog controls and then compare three results: the number of undo
// records, the number of previews drawn, and the definition that the texture holds afterwards.
class TextureSolidsTest : public TextureDialogFixture {
protected:
    // Reads only the first pixel, which is enough for a swatch of one colour. The cast needs a
    // buffer with 32 bits per pixel. A null image gives 0, which cannot equal any of the opaque
    // colours expected here.
    uint32_t Swatch(int32_t id) const {
        const QImage& image = On<CQorImagePreview>(id)->GetBuffer();
        return image.isNull() ? 0u : reinterpret_cast<const uint32_t*>(image.constScanLine(0))[0];
    }
    // Compares each pixel with the top left one, so it tells whether anything has been drawn
    // without fixing the background colour. An image without pixels also counts as uniform.
    bool PreviewIsUniform() const {
        const QImage& image = Dialog()->GetPreview()->GetBuffer();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (Pixel(x, y) != Pixel(0, 0))
                    return false;
        return true;
    }
    // Counts over everything the listener has collected, so a test that wants only later messages
    // must clear the list first.
    int Sent(int32_t id) const {
        int count = 0;
        for (const auto& m : listener->messages)
            count += m.id == id ? 1 : 0;
        return count;
    }
    // Stands in for the user while the modal picker is up: types 0.25 as red, then accepts with
    // Return or leaves with the Cancel button. The cast to a reference throws if some other dialog
    // was opened, so a wrong dialog cannot pass unnoticed.
    static int AnswerPicker(QDialog& shown, bool ok) {
        auto& picker = dynamic_cast<CQorEditColorPicker&>(shown);
        picker.show();
        CQorNumericEdit* field = picker.GetFractionEdit(CQorEditColorPicker::kRed);
        // Selecting the old text makes the typed number replace it instead of being inserted into
        // it.
        field->selectAll();
        QTest::keyClicks(field, "0.25");
        if (ok)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(picker.GetCancelButton(), Qt::LeftButton);
        return picker.result();
    }
    // The shared pointer is kept in published_ so that the returned reference stays valid after
    // the call. The next call replaces it, so a reference should not be held across calls. The
    // cast is unchecked: Definition must be the type of the texture passed in.
    template <typename Definition> const Definition& Published(QorTexture* texture) {
        published_ = texture->GetDefinition();
        return static_cast<const Definition&>(*published_);
    }
    std::shared_ptr<QorTextureDefinition> published_;
};

TEST_F(TextureSolidsTest, ANewCheckerShowsEightColourFieldsAndTheSliceAtWZero) {
    QorTexture* texture = AddTexture("Cube", "3D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    // The start colours alternate along each axis: a field is white when its zero-based index has
    // an even number of set bits. Index 3 (binary 011) has two and is white, index 4 (100) has one
    // and is black.
    const uint32_t swatches[8] = {kWhite, kBlack, kBlack, kWhite, kBlack, kWhite, kWhite, kBlack};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(On<QRadioButton>(kFields[i].colour)->isChecked());
        EXPECT_FALSE(On<QRadioButton>(kFields[i].texture)->isChecked());
        EXPECT_TRUE(On<QPushButton>(kFields[i].pick)->isEnabled());
        EXPECT_EQ(On<QPushButton>(kFields[i].pick)->text(), QString("Pick..."));
        EXPECT_FALSE(On<QComboBox>(kFields[i].list)->isEnabled());
        EXPECT_FALSE(On<CQorCheckButton>(kFields[i].mapping)->isEnabled());
        EXPECT_EQ(Swatch(kFields[i].swatch), swatches[i]);
    }
    // The size is read from the buffer, so the sample points below hold for any preview that is
    // large enough.
    const int w = dialog->GetPreview()->GetBufferWidth();
    const int h = dialog->GetPreview()->GetBufferHeight();
    const QorTextureDefinition& definition = *texture->GetDefinition();
    // One point near each corner, so each quadrant of the slice is compared with the definition.
    // The casts matter: x / w in integers would be 0 for every pixel.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{w - 3, 4}, std::pair{5, h - 3}, std::pair{w - 2, h - 2}})
        EXPECT_EQ(Pixel(x, y), definition.Evaluate(static_cast<double>(x) / w, static_cast<double>(y) / h).ToARGB());
    // The slice w = 0 has the front fields only: 1 top left, 4 bottom right.
    EXPECT_EQ(Pixel(2, 2), kWhite);
    EXPECT_EQ(Pixel(w - 3, 4), kBlack);
}

TEST_F(TextureSolidsTest, FieldThreeAsTextureEnablesItsListRecordsOnceAndRedraws) {
    QorTexture* texture = AddTexture("Cube", "3D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    // 1787 is the texture radio of kFields[2]; 1797, 1142 and 1802 below are the list, mapping and
    // pick button of the same entry.
    Click(On<QRadioButton>(1787));
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    // Opening drew the first preview, so the one change brings the count to 2.
    EXPECT_EQ(dialog->GetPreviewCount(), 2);
    EXPECT_TRUE(On<QComboBox>(1797)->isEnabled());
    EXPECT_TRUE(On<CQorCheckButton>(1142)->isEnabled());
    EXPECT_FALSE(On<QPushButton>(1802)->isEnabled());
    EXPECT_EQ(Published<QorTextureChecker>(texture).fieldType[2], QorTextureChecker::kFieldTexture);
    // The other fields stay colours.
    EXPECT_FALSE(On<QComboBox>(1796)->isEnabled());
    EXPECT_EQ(Published<QorTextureChecker>(texture).fieldType[1], QorTextureChecker::kFieldColour);

    // A width glider commits on each step and draws each time.
    Mark();
    // Mark restarts the count of records but not that of previews, so the preview count is
    // remembered here and subtracted below.
    const int previews = dialog->GetPreviewCount();
    Drag(1818, -10);
    // However many steps the drag commits, it leaves a single undo record.
    EXPECT_EQ(Records(), 1);
    // Only a lower bound, because the number of steps within the drag is not what is tested.
    EXPECT_GE(dialog->GetPreviewCount() - previews, 2);
    EXPECT_NE(Published<QorTextureChecker>(texture).width[2], 0.5);
}

// A texture that refers to itself could make evaluation recurse without end. The test passes only
// if the preview comes to an end and the reference is still stored.
TEST_F(TextureSolidsTest, ACheckerFieldShowingItsOwnTextureStillFinishesThePreview) {
    QorTexture* texture = AddTexture("Cube", "3D Checker");
    CQorEditTextureDialog* dialog = Open(texture);
    // The front fields at w = 0: field 1 shows the texture itself.
    Click(On<QRadioButton>(1784));
    auto* list = On<QComboBox>(1800);
    const int self = list->findText("Cube");
    ASSERT_GE(self, 0);
    Mark();
    list->setCurrentIndex(self);
    // Changing the index from code does not emit activated, which Qt sends only for a choice by
    // the user, so the test emits it itself.
    emit list->activated(self);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Published<QorTextureChecker>(texture).fieldTexture[0], texture->GetId());
    EXPECT_FALSE(dialog->IsPreviewRunning());
}

// One row per solid texture: a number field with the text to type into it, and a colour button
// with its swatch and the colour that swatch has at the start.
struct SolidCase {
    const char* type;
    const char* className;
    int32_t edit;
    const char* typed;
    int32_t pick;
    int32_t swatch;
    QorColor start;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SolidCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SolidCase& c, std::ostream* out) {
    *out << c.type;
}

class SolidFamilyTest : public TextureSolidsTest, public ::testing::WithParamInterface<SolidCase> {};

// Unlike the checker, these dialogs do not draw on opening or after a number. The expected preview
// count therefore goes 0, 0, 1 for the Preview button, 2 for the cancelled pick and 3 for the
// accepted one.
TEST_P(SolidFamilyTest, NumbersMarkOnlyPreviewAndPicksDrawAndOkSendsOneUpdate) {
    const SolidCase& c = GetParam();
    QorTexture* texture = AddTexture("Stone", c.type);
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName().toStdString(), c.className);
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_TRUE(PreviewIsUniform());
    EXPECT_EQ(Swatch(c.swatch), c.start.ToARGB());

    // Set to current first, so that the changed state checked below can only come from the edit.
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    TypeAndTab(c.edit, c.typed);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_TRUE(PreviewIsUniform());
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);

    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    const int w = dialog->GetPreview()->GetBufferWidth();
    const int h = dialog->GetPreview()->GetBufferHeight();
    // The same truncated w / 3 gives both the pixel column and the coordinate, so the two agree:
    // with w = 100, column 33 is evaluated at 0.33. The third coordinate is 0.5, the slice through
    // the middle.
    EXPECT_EQ(Pixel(w / 3, h / 2),
              texture->GetDefinition()->Evaluate3D(static_cast<double>(w / 3) / w, 0.5, 0.5).ToARGB());

    bool ok = false;
    // The handler captures ok by reference, so one handler serves both picks: it cancels while ok
    // is false and accepts once it is set to true.
    QorModalRunner::ScopedHandler answer([&ok](QDialog& shown) { return AnswerPicker(shown, ok); });
    Mark();
    listener->messages.clear();
    QTest::mouseClick(On<QPushButton>(c.pick), Qt::LeftButton);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Sent(QOR_MESSAGE_ANIMATION_UPDATE), 0);
    // A cancelled pick still redraws, although it leaves no record and sends no update.
    EXPECT_EQ(dialog->GetPreviewCount(), 2);

    ok = true;
    QTest::mouseClick(On<QPushButton>(c.pick), Qt::LeftButton);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    // The messages were not cleared again after the cancelled pick; that pick sent none, so this
    // one belongs to the accepted pick.
    EXPECT_EQ(Sent(QOR_MESSAGE_ANIMATION_UPDATE), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 3);
    // Only red is compared. The typed 0.25 becomes 0.25 * 255 = 63.75, which is cut to 63, or
    // 0x3F.
    EXPECT_EQ(Swatch(c.swatch) & 0x00FF0000u, 0x003F0000u);
}

// Test names may hold only letters, digits and underscores, so they are taken from the class name
// and not from the type, which has a space in it.
INSTANTIATE_TEST_SUITE_P(
    Solids, SolidFamilyTest,
    ::testing::Values(SolidCase{"3D Marble", "CQorEditTextureMarble3D", 2593, "0.5", 1463, 2569,
                                QorColor(0.5f, 0.7f, 0.9f, 1.0f)},
                      SolidCase{"3D Granite", "CQorEditTextureGranite3D", 2601, "3", 1464, 2597,
                                QorColor(0.74f, 0.65f, 0.57f, 1.0f)},
                      SolidCase{"3D Wood", "CQorEditTextureWood3D", 1007, "0.2", 2575, 2572,
                                QorColor(0.8f, 0.6f, 0.45f, 1.0f)}),
    [](const auto& info) { return std::string(info.param.className + 11); });

TEST_F(TextureSolidsTest, GliderStepsOfTheSolidTextures) {
    struct Step {
        const char* type;
        int32_t glider;
        double drag;
        double click;
    };
    // Some gliders move in finer steps when dragged than when clicked, such as 0.1 against 1.0, so
    // both are listed.
    const Step steps[] = {
        {"3D Wood", 2559, 1.0, 1.0},      {"3D Wood", 2562, 0.001, 0.001},   {"3D Wood", 2557, 0.001, 0.001},
        {"3D Wood", 2560, 0.001, 0.001},  {"3D Wood", 2558, 0.01, 0.01},     {"3D Marble", 2563, 0.1, 1.0},
        {"3D Marble", 2564, 0.01, 0.01},  {"3D Granite", 2604, 0.1, 1.0},    {"3D Granite", 2563, 0.1, 1.0},
        {"3D Granite", 2565, 0.01, 0.01},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.type) + " " + std::to_string(step.glider));
        // Each row opens its own dialog because ids are reused: 2563 is a glider in both the
        // marble and the granite dialog.
        Open(AddTexture(step.type, step.type));
        ASSERT_NE(Glider(step.glider), nullptr);
        EXPECT_EQ(Glider(step.glider)->GetDragStep(), step.drag);
        EXPECT_EQ(Glider(step.glider)->GetClickStep(), step.click);
    }
    // A glider step commits without drawing.
    QorTexture* wood = AddTexture("Oak", "3D Wood");
    CQorEditTextureDialog* dialog = Open(wood);
    Drag(2557, -10);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_NE(Published<QorTextureWood3D>(wood).ringSize, 0.1);
}

} // namespace
