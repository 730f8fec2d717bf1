// The image texture dialogs: file choices through the prompts, the crop and resample fields of the
// bitmap, loads that fail, the HDR exposure glider and the height map's false colours.
#include "dialogs/TextureDialogTestSupport.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "dialogs/textures/CQorEditTextureImages.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureHDR.h"
#include "textures/QorTextureHeightMap.h"
#include "textures/QorTextureMovie.h"
#include "textures/QorVideoFile.h"

#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace dialogs_test;

// Gives each test a folder with a good 640 by 480 PNG, a damaged PNG and a file of a kind the
// dialog does not take. Controls are addressed by their numeric ids. Mark() sets a starting point
// and Records() counts the undo records since then, so a test marks just before the step it
// measures.
class TextureImagesTest : public TextureDialogFixture {
protected:
    void SetUp() override {
        TextureDialogFixture::SetUp();
        images_ = vantor_test::MakeTempDir("teximages") + "/";
        QImage picture(640, 480, QImage::Format_ARGB32);
        picture.fill(QColor(200, 40, 10));
        ASSERT_TRUE(picture.save(QString::fromStdString(images_ + "wide.png")));
        // The bytes begin with a valid PNG signature followed by plain text, so the file passes
        // for a PNG but cannot be decoded.
        std::ofstream(images_ + "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
        std::ofstream(images_ + "layers.psd", std::ios::binary) << "8BPS";
    }
    // Loads the file through "Load..." with the prompt answered.
    void Load(const std::string& path) {
        // The answer must be queued before the click, since the file prompt is answered while the
        // click is being handled.
        prompts.QueuePath(path);
        QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
        // Await lets the preview catch up, so pixels and preview counts can be read afterwards;
        // without a dialog there is nothing to wait for.
        if (Dialog() != nullptr)
            Await(*Dialog());
    }
    std::string Text(int32_t id) const { return Edit(id)->text().toStdString(); }

    std::string images_;
};

TEST_F(TextureImagesTest, BitmapLoadsThroughThePromptAndKeepsItsCropInRange) {
    QorTexture* texture = AddTexture("Photo", "2D Bitmap");
    Open(texture);
    Load(images_ + "wide.png");
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    const QorFileRequest& request = prompts.FileRequests()[0];
    EXPECT_EQ(request.filter, QorTextureDialogTemplates::kBitmapFiles.filter);
    EXPECT_EQ(request.folder,
              global.GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderImageMaps).ToStdString());
    // Choosing a file changes size, name and folder together, yet it counts as one record.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Text(1739), "640");
    EXPECT_EQ(Text(1007), "480");
    EXPECT_EQ(Text(1310), "wide.png");
    const auto& bitmap = static_cast<const QorTextureBitmap&>(*texture->GetDefinition());
    EXPECT_EQ(bitmap.GetFolder().ToStdString(), images_);
    EXPECT_EQ(texture->GetPreviewState(), QorTexture::kPreviewChanged);

    // The rows run in order on the same dialog, each from the state the last one left. A right
    // edge of 700 becomes 639, the last column of 640. A left edge of 500 is accepted; a right
    // edge of 100 then lies before it, and the crop goes back to 0 and 639. The resample sizes are
    // held between 16 and 4096, so 8 and -3 give 16 and 5000 gives 4096.
    const struct {
        int32_t id;
        const char* typed;
        std::vector<std::pair<int32_t, const char*>> shown;
    } cases[] = {
        {1733, "700", {{1733, "639"}}}, {1468, "500", {{1468, "500"}}},   {1733, "100", {{1468, "0"}, {1733, "639"}}},
        {1736, "8", {{1736, "16"}}},    {1736, "5000", {{1736, "4096"}}}, {1735, "-3", {{1735, "16"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Mark();
        TypeAndTab(c.id, c.typed);
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(Text(id), text) << id;
        // A value that was corrected still makes exactly one record, not one for the typing and
        // another for the correction.
        EXPECT_EQ(Records(), 1);
    }
    // Fetched again because an edit works on a copy of the definition; the reference taken after
    // the load does not follow it.
    const auto& published = static_cast<const QorTextureBitmap&>(*texture->GetDefinition());
    EXPECT_EQ(published.GetCropLeft(), 0);
    EXPECT_EQ(published.GetCropRight(), 639);
}

TEST_F(TextureImagesTest, BitmapResampleGivesTheNewSizeAndTheWholeCrop) {
    QorTexture* texture = AddTexture("Photo", "2D Bitmap");
    Open(texture);
    Load(images_ + "wide.png");
    // The crop is narrowed first, so the return to the whole image after resampling is visible.
    TypeAndTab(1468, "100");
    TypeAndTab(1736, "320");
    TypeAndTab(1735, "200");
    Mark();
    QTest::mouseClick(On<QPushButton>(1737), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    const auto& bitmap = static_cast<const QorTextureBitmap&>(*texture->GetDefinition());
    EXPECT_EQ(bitmap.GetWidth(), 320);
    EXPECT_EQ(bitmap.GetHeight(), 200);
    // The crop now covers the new image: its right and bottom edges are 320 - 1 = 319 and 200 - 1
    // = 199, and the left edge typed as 100 is back at 0.
    for (const auto& [id, text] : std::vector<std::pair<int32_t, const char*>>{
             {1739, "320"}, {1007, "200"}, {1468, "0"}, {1732, "0"}, {1733, "319"}, {1734, "199"}})
        EXPECT_EQ(Text(id), text) << id;
}

// Resample reads its two sizes only: the exposure set by its word while the dialog shows the older
// value keeps the word's value.
TEST_F(TextureImagesTest, HdrResampleKeepsAnExposureSetElsewhere) {
    QorHdrPicture picture;
    ASSERT_TRUE(picture.Allocate(64, 32));
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0.25f);
    ASSERT_TRUE(QorImageIO::WriteRadiance(images_ + "sky.hdr", picture));
    QorTexture* texture = AddTexture("Sky", "2D HDR Image");
    Open(texture);
    Load(images_ + "sky.hdr");
    QorController* exposure = nullptr;
    // The exposure track is found by the id of its slider, so the test does not depend on the
    // track's name or position.
    for (int32_t i = 0; i < texture->GetDefinition()->GetAnimatable().GetCount(); ++i)
        if (QorController* track = texture->GetDefinition()->GetAnimatable().GetAt(i);
            track->GetSliderControlId() == 1770)
            exposure = track;
    ASSERT_NE(exposure, nullptr);
    // The name is kept because the edit below receives a copy of the definition, with its own
    // tracks; the pointer found above belongs to the earlier one.
    const QorString name = exposure->GetName();
    double shown = 0.0;
    exposure->ReadVariable(shown);
    // Picks a value that differs from the one shown without passing the maximum. With a maximum of
    // 1.0, a shown 0.5 gives 0.75 and a shown 0.9 gives 0.65.
    const double word = shown + 0.25 <= exposure->GetMaximum() ? shown + 0.25 : shown - 0.25;
    texture->EditDefinition([&](QorTextureDefinition& copy) {
        copy.GetAnimatable().Find(name)->WriteVariable(word);
        return true;
    });
    TypeAndTab(1736, "32");
    TypeAndTab(1735, "16");
    Mark();
    QTest::mouseClick(On<QPushButton>(1737), Qt::LeftButton);
    EXPECT_EQ(Records(), 1);
    // Held as a shared pointer so that the definition stays alive while its track is read.
    const std::shared_ptr<QorTextureDefinition> after = texture->GetDefinition();
    EXPECT_EQ(static_cast<const QorTextureHDR&>(*after).GetWidth(), 32);
    double kept = 0.0;
    after->GetAnimatable().Find(name)->ReadVariable(kept);
    // Compared exactly: the value must be carried over as it is, not read back from the rounded
    // text in the dialog.
    EXPECT_EQ(kept, word);
}

TEST_F(TextureImagesTest, UnknownKindsAndDamagedFilesChangeNothing) {
    QorTexture* texture = AddTexture("Photo", "2D Bitmap");
    Open(texture);
    Load(images_ + "wide.png");
    // Keeping the pointer also keeps the old definition alive, so a new one cannot appear at the
    // same address and pass the identity checks below.
    const std::shared_ptr<QorTextureDefinition> before = texture->GetDefinition();
    status_.texts.clear();
    Mark();
    // A file of an unsupported kind is ignored silently: no record, no new definition and no
    // status text. The damaged PNG below changes nothing either, but it is reported.
    Load(images_ + "layers.psd");
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(texture->GetDefinition(), before);
    EXPECT_TRUE(status_.texts.empty());

    Load(images_ + "broken.png");
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(texture->GetDefinition(), before);
    EXPECT_EQ(Text(1310), "wide.png");
    EXPECT_EQ(Text(1739), "640");
    // The status bar names the file and the reason.
    EXPECT_EQ(status_.texts, std::vector<std::string>{"The image file \"" + images_ +
                                                      "broken.png\" could not be read: it is not a readable image."});
    EXPECT_EQ(status_.kinds, std::vector<int32_t>{CQorEditTextureDialog::kStatusError});
}

TEST_F(TextureImagesTest, HdrExposureGliderDrawsEveryStepInOneRecord) {
    QorHdrPicture picture;
    ASSERT_TRUE(picture.Allocate(64, 32));
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0.25f);
    ASSERT_TRUE(QorImageIO::WriteRadiance(images_ + "sky.hdr", picture));
    QorTexture* texture = AddTexture("Sky", "2D HDR Image");
    CQorEditTextureDialog* dialog = Open(texture);
    Load(images_ + "sky.hdr");
    EXPECT_EQ(prompts.FileRequests().back().filter, QorTextureDialogTemplates::kHDRFiles.filter);
    EXPECT_EQ(Text(1739), "64");
    const auto pixels = static_cast<const QorTextureHDR&>(*texture->GetDefinition()).GetPixels();
    ASSERT_NE(pixels, nullptr);
    Mark();
    const int previews = dialog->GetPreviewCount();
    CQorGliderControl* glider = Glider(1770);
    // The drag starts at y = 1 and goes to -1 and then -11, which is 2 and 12 pixels above the
    // press; upwards raises the exposure.
    const QPoint at(glider->width() / 2, 1);
    Send(*glider, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    Send(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(at.x(), -1));
    Send(*glider, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(at.x(), -11));
    // Released back at the starting point, yet the exposure must stay above 1.0: the release does
    // not undo what the moves set.
    Send(*glider, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
    Await(*dialog);
    // The preview is redrawn at least three times during the drag, while the whole gesture makes a
    // single record.
    EXPECT_GE(dialog->GetPreviewCount() - previews, 3);
    EXPECT_EQ(Records(), 1);
    const auto& hdr = static_cast<const QorTextureHDR&>(*texture->GetDefinition());
    EXPECT_GT(hdr.exposure, 1.0);
    EXPECT_EQ(Text(2546), QString::number(hdr.exposure).toStdString());
    // No copy of the pixels on the way.
    EXPECT_EQ(hdr.GetPixels(), pixels);
}

TEST_F(TextureImagesTest, HeightMapFalseColourIsTheDialogsOwnChoice) {
    const std::string header = images_ + "hill.hdr";
    // The header is text with the width and height; the heights are raw floats in a .bin file of
    // the same base name. Only the header is chosen in the prompt, so the loader finds the other
    // by itself.
    std::ofstream(header) << "2 1\n";
    const float heights[2] = {0.0f, 1.0f};
    std::ofstream(images_ + "hill.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(heights), sizeof(heights));
    QorTexture* texture = AddTexture("Hill", "2D Height Map");
    CQorEditTextureDialog* dialog = Open(texture);
    Load(header);
    ASSERT_EQ(Text(1739), "2");
    const int w = dialog->GetPreview()->GetBufferWidth();
    const int h = dialog->GetPreview()->GetBufferHeight();
    const std::shared_ptr<QorTextureDefinition> map = texture->GetDefinition();
    // The last preview column samples at (w - 1) / w, just short of 1, so its height is evaluated
    // here instead of being taken as 1.0.
    const QorColor right = map->Evaluate(static_cast<double>(w - 1) / w, 0.0);
    ASSERT_GT(right.r, 0.5f);
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(Pixel(w - 1, 0), right.ToARGB());
    Mark();
    QTest::mouseClick(On<QRadioButton>(1881), Qt::LeftButton);
    Await(*dialog);
    // False colour changes the preview but not the texture, so there is nothing to undo.
    EXPECT_EQ(Records(), 0);
    // Height 0 is violet-blue (hue 260, saturation 0.6, value 0.4); the alpha is the evaluated one.
    QorColor low(0.0f, 0.0f, 0.0f, 1.0f);
    low.SetFromHSV(260.0f, 0.6f, 0.4f);
    EXPECT_EQ(Pixel(0, h - 1), low.ToARGB());
    QorColor high = right;
    // The hue falls from 260 to 20 while saturation and value rise to 1. A height of 0.5 gives hue
    // 140, saturation 0.8 and value 0.7.
    high.SetFromHSV(260.0f - 240.0f * right.r, 0.6f + 0.4f * right.r, 0.4f + 0.6f * right.r);
    EXPECT_EQ(Pixel(w - 1, 0), high.ToARGB());
    EXPECT_EQ(CQorEditTextureHeightMap::FalseColour(QorColor(0.5f, 0.5f, 0.5f, 0.3f)).a, 0.3f);
    // Opening the dialog again starts with the plain view: the false colour choice is not
    // remembered.
    Open(texture);
    EXPECT_TRUE(On<QRadioButton>(1880)->isChecked());
    EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
}

} // namespace

namespace {

using namespace dialogs_test;

class TextureMovieTest : public TextureDialogFixture {};

// A short movie written by the engine: its whole frames per second, its frame count twice, the
// playback frame shown; a file that is no movie brings the message and changes nothing.
TEST_F(TextureMovieTest, MovieShowsItsInformationAndAFailedLoadSaysSo) {
    const std::string folder = vantor_test::MakeTempDir("texmovie") + "/";
    {
        // The inner block closes and destroys the writer before the dialog opens the file.
        QorVideoFile writer;
        QorString error;
        // The rate of 29.97 is shown as 29 further down: the fraction is cut off, not rounded to
        // 30.
        ASSERT_TRUE(writer.Create(folder + "clip.avi", 4, 2, 29.97, error, QorVideoFile::kCodecUncompressed));
        for (uint32_t k = 0; k < 5; ++k) {
            // The same grey goes into all three channels, 40 brighter per frame: 0, 40, 80, 120,
            // 160. Frame 3 is 0xFF787878.
            const uint32_t grey = 0xFF000000u | (k * 40u) << 16 | (k * 40u) << 8 | k * 40u;
            // Eight pixels make one 4 by 2 frame.
            const std::vector<uint32_t> frame(8, grey);
            ASSERT_TRUE(writer.WriteFrame(frame.data(), 4, 2));
        }
        writer.Close();
    }
    std::ofstream(folder + "notes.avi") << "not a movie";
    QorTexture* texture = AddTexture("Clip", "2D Movie");
    CQorEditTextureDialog* dialog = Open(texture);
    prompts.QueuePath(folder + "clip.avi");
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    EXPECT_EQ(prompts.FileRequests().back().filter, QorTextureDialogTemplates::kMovieFiles.filter);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Edit(1851)->text(), QString("29"));
    EXPECT_EQ(Edit(2706)->text(), QString("5"));
    EXPECT_EQ(Edit(1468)->text(), QString("5"));
    EXPECT_EQ(Edit(1739)->text(), QString("4"));
    EXPECT_EQ(Edit(1310)->text(), QString("clip.avi"));

    // The playback frame is read and shown: frame 3 is grey 120.
    Mark();
    TypeAndTab(2707, "3");
    EXPECT_EQ(Records(), 1);
    const QColor shown = QColor::fromRgb(Pixel(0, 0));
    // One step of difference per channel is allowed for rounding on the way from the file to the
    // preview.
    for (int channel : {shown.red(), shown.green(), shown.blue()})
        EXPECT_NEAR(channel, 120, 1);
    const auto& movie = static_cast<const QorTextureMovie&>(*texture->GetDefinition());
    EXPECT_EQ(movie.playbackFrame, 3);
    ASSERT_NE(movie.GetFrame(), nullptr);

    Mark();
    const std::shared_ptr<QorTextureDefinition> before = texture->GetDefinition();
    prompts.QueuePath(folder + "notes.avi");
    QTest::mouseClick(On<QPushButton>(1002), Qt::LeftButton);
    // Unlike a damaged bitmap, which is reported in the status bar, a movie that cannot be read
    // brings up a message. The definition and the file name shown stay as they were.
    EXPECT_EQ(prompts.MessageTexts().back(), CQorEditTextureMovie::kLoadFailed);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(texture->GetDefinition(), before);
    EXPECT_EQ(Edit(1310)->text(), QString("clip.avi"));
    (void)dialog;
}

} // namespace
