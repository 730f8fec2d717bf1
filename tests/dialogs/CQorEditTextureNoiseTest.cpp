// The noise family, Turbulence and Color Map dialogs: when their previews are drawn, what a commit
// marks, the ids the noise block's tracks take, the glider steps and ranges and the texture lists.
#include "dialogs/TextureDialogTestSupport.h"

#include "core/QorController.h"
#include "dialogs/textures/CQorEditTextureNoise.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorNoise.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureTurbulence.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace dialogs_test;

// The fixture gives its tests three helpers: a scan for a flat preview, a press of the Preview
// button that waits for the drawing, and typed access to the published definition.
class TextureNoiseTest : public TextureDialogFixture {
protected:
    // Every pixel of the preview is the first one.
    bool PreviewIsUniform() const {
        // The scan reads the preview's buffer, so it sees the picture last put there. It stops at
        // the first pixel that differs from the top-left one.
        const QImage& image = Dialog()->GetPreview()->GetBuffer();
        const uint32_t first = Pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (Pixel(x, y) != first)
                    return false;
        return true;
    }
    // An ASSERT in a helper returns from the helper alone. If the wait fails, the failure is
    // recorded but the calling test runs on.
    void PressPreview() {
        QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
        ASSERT_TRUE(Await(*Dialog()));
    }
    // The cast is unchecked, so the caller must name the texture's real definition type. The
    // returned reference lives as long as published_ holds the definition. The next call replaces
    // that pointer, so take values from an older reference before calling again.
    template <typename Definition> const Definition& Published(QorTexture* texture) {
        published_ = texture->GetDefinition();
        return static_cast<const Definition&>(*published_);
    }
    std::shared_ptr<QorTextureDefinition> published_;
};

struct NoiseCase {
    const char* type;
    bool in3D;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the type name for the
// parameter in its messages.
void PrintTo(const NoiseCase& c, std::ostream* out) {
    *out << c.type;
}

class NoiseFamilyTest : public TextureNoiseTest, public ::testing::WithParamInterface<NoiseCase> {};

// The ids of the block's nine tracks, in the block's order.
constexpr int32_t kNoiseIds[9][2] = {{1007, 1770}, {1777, 1771}, {1166, 1760}, {1778, 1775}, {1006, 1769},
                                     {1233, 1765}, {1165, 1548}, {1178, 0},    {1780, 0}};

// The phases build on each other: a flat preview after opening, the drawn preview after the
// button, then two commits that must leave that drawing alone. The preview count stays at 1 from
// the button press to the end.
TEST_P(NoiseFamilyTest, GreyUntilPreviewThenTheEvaluationAndACommitOnlyMarks) {
    QorTexture* texture = AddTexture("Clouds", GetParam().type);
    CQorEditTextureDialog* dialog = Open(texture);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_TRUE(PreviewIsUniform());
    EXPECT_EQ(Pixel(0, 0) >> 24, 0xFFu);
    // Half of 255 is 127.5, so either neighbour, 0x7F or 0x80, is accepted. The mask keeps the
    // blue byte.
    const uint32_t grey = Pixel(0, 0) & 0xFFu;
    EXPECT_TRUE(grey == 0x7F || grey == 0x80) << grey;

    // The block's tracks carry the dialog's ids.
    const QorAnimatable& block = static_cast<QorTextureNoise*>(dialog->GetWorkingCopy())->GetNoise().GetAnimatable();
    // The count is asserted first because the loop indexes both the block and kNoiseIds up to 8.
    ASSERT_EQ(block.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(block.GetAt(i)->GetEditControlId(), kNoiseIds[i][0]) << i;
        EXPECT_EQ(block.GetAt(i)->GetSliderControlId(), kNoiseIds[i][1]) << i;
    }

    PressPreview();
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    const int w = dialog->GetPreview()->GetBufferWidth();
    const int h = dialog->GetPreview()->GetBufferHeight();
    // This reference holds no share in the definition. It is used only before the first commit
    // below, which publishes another one.
    const QorTextureDefinition& definition = *texture->GetDefinition();
    // The three samples lie near the top left, inside, and near the bottom right. Coordinates are
    // x / w and y / h without a half-pixel shift: in a buffer 100 wide, x = 3 gives u = 0.03. An
    // evaluation at pixel centres would not match.
    for (const auto& [x, y] : {std::pair{3, 5}, std::pair{w / 2, h / 3}, std::pair{w - 2, h - 7}}) {
        const double u = static_cast<double>(x) / w;
        const double v = static_cast<double>(y) / h;
        // A 3D type is previewed as the slice at 0.5 of its third coordinate, so the expected
        // colour has to be taken from that same slice.
        const QorColor expected = GetParam().in3D ? definition.Evaluate3D(u, v, 0.5) : definition.Evaluate(u, v);
        EXPECT_EQ(Pixel(x, y), expected.ToARGB()) << x << "," << y;
    }
    EXPECT_FALSE(PreviewIsUniform());

    // A committed field marks the thumbnail and leaves the preview as it is.
    const uint32_t before = Pixel(w / 2, h / 3);
    // The state is set to current by hand so that the commit's change to kPreviewChanged can be
    // seen.
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    TypeAndTab(1166, "3");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    EXPECT_EQ(Pixel(w / 2, h / 3), before);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    const QorTextureNoise& published = Published<QorTextureNoise>(texture);
    EXPECT_EQ(published.GetNoise().frequency, 3.0);
    // The ids went out with the publication.
    EXPECT_EQ(published.GetNoise().GetAnimatable().GetAt(2)->GetEditControlId(), 1166);

    // A glider step commits the same way.
    texture->SetPreviewState(QorTexture::kPreviewCurrent);
    // Records() counts from the latest Mark(), so the count below covers the drag and not the
    // typed frequency.
    Mark();
    // 1770 is the glider paired with field 1007, the amplitude. The test asks only that the value
    // left its initial 1.0, not how far the drag moved it.
    Drag(1770, -10);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);
    EXPECT_NE(Published<QorTextureNoise>(texture).GetNoise().amplitude, 1.0);
}

TEST_P(NoiseFamilyTest, DepthStepsWholeOctavesWithinItsRangeAndTheLabelsReadAsGiven) {
    QorTexture* texture = AddTexture("Clouds", GetParam().type);
    Open(texture);
    // A drag moves the depth in tenths, while a click moves it a whole octave. The other six
    // gliders use 0.01 for both.
    EXPECT_EQ(Glider(1548)->GetDragStep(), 0.1);
    EXPECT_EQ(Glider(1548)->GetClickStep(), 1.0);
    for (int32_t glider : {1770, 1771, 1760, 1775, 1769, 1765}) {
        EXPECT_EQ(Glider(glider)->GetDragStep(), 0.01) << glider;
        EXPECT_EQ(Glider(glider)->GetClickStep(), 0.01) << glider;
    }
    // Typed depths are clamped to 0 through 16: 20 is stored as 16, -3 as 0, and 7 is kept.
    for (const auto& [typed, stored] : {std::pair{"20", 16}, std::pair{"-3", 0}, std::pair{"7", 7}}) {
        TypeAndTab(1165, typed);
        EXPECT_EQ(Published<QorTextureNoise>(texture).GetNoise().depth, stored) << typed;
    }
    EXPECT_EQ(On<CQorCheckButton>(1780)->GetCaption(), QString("Enable Time Animation  (slower performance)"));
    EXPECT_EQ(On<CQorCheckButton>(1178)->GetCaption(), QString("Smooth Noise"));
    // The three depths typed above are commits too, so the count is restarted before the check box
    // is clicked.
    Mark();
    Click(On<CQorCheckButton>(1178));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Published<QorTextureNoise>(texture).GetNoise().smooth, 1);
}

// A GoogleTest name may hold only letters, digits and underscores. The type names contain a space,
// so the generator derives its names from in3D.
INSTANTIATE_TEST_SUITE_P(Family, NoiseFamilyTest, ::testing::Values(NoiseCase{"2D Noise", false}, NoiseCase{"3D Noise", true}),
                         [](const auto& info) { return std::string(info.param.in3D ? "Noise3D" : "Noise2D"); });

// An undo puts other values behind the open dialog. The field must first show 1.0 again, and a
// further typed value must still reach the published noise block, which needs its controls bound
// anew.
TEST_F(TextureNoiseTest, AnUndoneCommitGivesTheBlockItsIdsAgain) {
    QorTexture* texture = AddTexture("Clouds", "2D Noise");
    Open(texture);
    TypeAndTab(1007, "2");
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_EQ(Edit(1007)->text().toDouble(), 1.0);
    TypeAndTab(1007, "4");
    EXPECT_EQ(Published<QorTextureNoise>(texture).GetNoise().amplitude, 4.0);
}

TEST_F(TextureNoiseTest, TurbulenceOctavesStepsAndRangeAndItsListLeavesItOut) {
    AddTexture("Clouds", "2D Noise");
    AddTexture("Board", "2D Checker");
    QorTexture* texture = AddTexture("Swirl", " * Turbulence");
    CQorEditTextureDialog* dialog = Open(texture);
    // Turbulence opens without drawing. The count stays 0 through the three octave commits below
    // and rises only when a source is picked.
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_TRUE(PreviewIsUniform());
    EXPECT_EQ(Glider(2565)->GetDragStep(), 0.1);
    EXPECT_EQ(Glider(2565)->GetClickStep(), 1.0);
    for (int32_t glider : {2555, 2558, 2559, 2563, 2564, 1765})
        EXPECT_EQ(Glider(glider)->GetClickStep(), 0.01) << glider;
    // Octaves are clamped to 1 through 10: 12 is stored as 10, 0 as 1, and 6 is kept.
    for (const auto& [typed, stored] : {std::pair{"12", 10}, std::pair{"0", 1}, std::pair{"6", 6}}) {
        TypeAndTab(2562, typed);
        EXPECT_EQ(Published<QorTextureTurbulence>(texture).octaves, stored) << typed;
    }
    EXPECT_EQ(dialog->GetPreviewCount(), 0);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);

    auto* source = On<QComboBox>(1460);
    // Three textures exist and two are listed, because a turbulence cannot pick itself. Index -1
    // means that no source is chosen yet.
    ASSERT_EQ(source->count(), 2);
    EXPECT_EQ(source->findText("Swirl"), -1);
    EXPECT_EQ(source->currentIndex(), -1);
    Mark();
    const int at = source->findText("Board");
    source->setCurrentIndex(at);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test emits
    // it to trigger the commit.
    emit source->activated(at);
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    // The item's data carries the texture's id, and that id is what the definition stores, not the
    // row number.
    EXPECT_EQ(Published<QorTextureTurbulence>(texture).sourceTexture, source->itemData(at).toInt());
    EXPECT_FALSE(PreviewIsUniform());
}

TEST_F(TextureNoiseTest, ColorMapDirectionAndReverseRecordOnceAndRedrawAtOnce) {
    QorTexture* texture = AddTexture("Map", " * Color Map");
    CQorEditTextureDialog* dialog = Open(texture);
    // Unlike the noise dialogs, this one draws when it opens. The counts therefore start at 1 and
    // reach 4 after the three commits.
    EXPECT_EQ(dialog->GetPreviewCount(), 1);
    EXPECT_TRUE(On<QRadioButton>(1880)->isChecked());

    Click(On<QRadioButton>(1881));
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 2);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).direction, QorTextureColorMap::kAlongV);

    Mark();
    Click(On<CQorCheckButton>(2552));
    ASSERT_TRUE(Await(*dialog));
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 3);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).reverse, 1);
    // The direction is checked again to show that the commit of the reverse flag did not put back
    // the earlier choice.
    EXPECT_EQ(Published<QorTextureColorMap>(texture).direction, QorTextureColorMap::kAlongV);

    // A field commit draws too.
    Mark();
    TypeAndTab(2553, "0.25");
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(dialog->GetPreviewCount(), 4);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).phase, 0.25);

    // Undone, the dialog shows U again.
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    global.GetHistory().Undo();
    QApplication::processEvents();
    EXPECT_TRUE(On<QRadioButton>(1880)->isChecked());
    EXPECT_FALSE(On<CQorCheckButton>(2552)->IsChecked());
}

// The lists keep their rows after the texture behind one of them is removed. Picking such a row
// must store -1, still count as one record, and leave the other list's stored id alone.
TEST_F(TextureNoiseTest, AColorMapSourceDeletedAfterTheListWasFilledStoresNone) {
    QorTexture* gone = AddTexture("Gone", "2D Noise");
    QorTexture* kept = AddTexture("Kept", "2D Ramp");
    QorTexture* texture = AddTexture("Map", " * Color Map");
    Open(texture);
    auto* source = On<QComboBox>(1460);
    auto* map = On<QComboBox>(2551);
    ASSERT_EQ(source->count(), 2);
    ASSERT_EQ(map->count(), 2);
    const int keptAt = map->findText("Kept");
    map->setCurrentIndex(keptAt);
    emit map->activated(keptAt);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).colourMapTexture, kept->GetId());
    EXPECT_EQ(Published<QorTextureColorMap>(texture).sourceTexture, -1);

    // The row is looked up before the removal, and that same index is used for the pick
    // afterwards.
    const int goneAt = source->findText("Gone");
    ASSERT_TRUE(global.GetResourceManager().Remove(gone->GetId()));
    QApplication::processEvents();
    Mark();
    source->setCurrentIndex(goneAt);
    emit source->activated(goneAt);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).sourceTexture, -1);
    EXPECT_EQ(Published<QorTextureColorMap>(texture).colourMapTexture, kept->GetId());
}

} // namespace
