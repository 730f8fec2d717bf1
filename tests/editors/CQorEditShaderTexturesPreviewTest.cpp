// The animated texture preview over textures whose definitions show what was asked of them: the
// frames of a range, the settings' clamps, file names, the movie, clamped HDR values, Escape in
// the middle of a frame, the texture's time afterwards, the memory refusal and playback.

#include "commands/CommandsTestSupport.h"

#include "editors/texture/CQorEditShaderTexturesPreview.h"

#include "core/QorAnimationTime.h"
#include "core/QorCancel.h"
#include "dialogs/preferences/CQorEditSelectFolder.h"
#include "editors/texture/QorAnimatedTextureFrames.h"
#include "platform/QorFile.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorVideoFile.h"
#include "ui/QorModalRunner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dialog = CQorEditShaderTexturesPreview;

// A flat colour of the given level (above 1 for an HDR texture), with keys, recording every time
// it is set to.
class TimedDefinition : public QorTextureDefinition {
public:
    // The log is shared with the fixture, so a test can read the times while the definition
    // belongs to the texture.
    TimedDefinition(QorTexture* owner, float level, std::shared_ptr<std::vector<double>> times)
        : QorTextureDefinition(owner, 0x7F31), level_(level), times_(std::move(times)) {}
    // A copy writes to the same log as its source, so times applied to a duplicate are recorded
    // too.
    QorTextureDefinition* Duplicate(QorTexture* owner) const override {
        return new TimedDefinition(owner, level_, times_);
    }
    int32_t GetDimension() const override { return 1; }
    bool HasAnyKeys() const override { return true; }
    // The time is logged but not kept, and Evaluate ignores it. All frames therefore have the same
    // colour, and tests tell them apart by number and by this log.
    void ApplyAtTime(double time) override { times_->push_back(time); }
    // A level of 0.5 gives (0.5, 0.25, 0.25); a level of 3 gives (3, 1.5, 0.25), which puts two
    // channels above 1.
    QorColor Evaluate(double, double) const override { return QorColor(level_, level_ * 0.5f, 0.25f, 1.0f); }

private:
    float level_;
    std::shared_ptr<std::vector<double>> times_;
};

class AnimatedPreview : public commands_test::CommandsFixture {
protected:
    AnimatedPreview() { MakeDialog(0.5f); }
    // The dialog goes before the reference to the texture it was made with. Clearing the cancel
    // flag keeps the Escape test from stopping the renders of later tests.
    ~AnimatedPreview() override {
        dialog.reset();
        texture->Release();
        QorCancel::Clear();
    }
    // Can be called again within a test to change the level. It replaces dialog, texture and log
    // together, so settings made earlier are lost.
    void MakeDialog(float level) {
        dialog.reset();
        // Null on the first call, from the constructor; later calls give back the reference taken
        // below.
        if (texture != nullptr)
            texture->Release();
        texture = new QorTexture();
        texture->AddRef();
        times = std::make_shared<std::vector<double>>();
        texture->SetDefinition(new TimedDefinition(texture, level, times));
        texture->EditFilter([](QorTextureFilter& f) { f.SetFilterType(QorTextureFilter::kOff); });
        dialog = std::make_unique<Dialog>(global, texture);
        dialog->show();
        QApplication::processEvents();
        // Every test starts from the one-frame range 1 to 1 at the first resolution, which is 64
        // pixels wide.
        Set(Dialog::kStartFrame, "1");
        Set(Dialog::kEndFrame, "1");
        static_cast<QComboBox*>(dialog->GetControl(Dialog::kResolution))->setCurrentIndex(0);
    }
    // Reads the settings at once, so clamped values and adjusted fields can be checked when this
    // returns. The id must name a line edit, as the cast is unchecked.
    void Set(int32_t id, const std::string& text) {
        static_cast<QLineEdit*>(dialog->GetControl(id))->setText(QString::fromStdString(text));
        dialog->ReadSettings();
    }
    std::string Text(int32_t id) { return static_cast<QLineEdit*>(dialog->GetControl(id))->text().toStdString(); }
    void Format(const std::string& name) {
        auto* list = static_cast<QComboBox*>(dialog->GetControl(Dialog::kFileFormat));
        // The name must match an entry exactly; findText returns -1 otherwise, which leaves
        // nothing selected.
        list->setCurrentIndex(list->findText(QString::fromStdString(name)));
        dialog->ReadSettings();
    }
    // Generate files into the test folder, chosen through the folder picker.
    void GenerateFiles() {
        static_cast<QPushButton*>(dialog->GetControl(Dialog::kGenerateFiles))->setChecked(true);
        dialog->ReadSettings();
        // Writing files without a folder chosen disables the preview button; picking one below
        // enables it again.
        EXPECT_FALSE(dialog->GetControl(Dialog::kPreviewButton)->isEnabled());
        // Must be in place before the click on Browse, which opens the picker. The reference cast
        // throws if some other dialog appears.
        QorModalRunner::ScopedHandler answer([this](QDialog& d) {
            auto& picker = dynamic_cast<CQorEditSelectFolder&>(d);
            picker.GetFolderField()->setText(QString::fromStdString(folder));
            picker.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        static_cast<QPushButton*>(dialog->GetControl(Dialog::kBrowse))->click();
        // The stored folder ends in a slash, so a file name can be appended to it directly.
        EXPECT_EQ(dialog->GetSettings().outputDirectory, folder + "/");
        EXPECT_TRUE(dialog->GetControl(Dialog::kPreviewButton)->isEnabled());
    }
    // Waits for the frames, so tests can look at the results straight after the call.
    void Render() {
        dialog->Preview();
        dialog->WaitForFrames();
    }
    std::vector<int32_t> Numbers() {
        std::vector<int32_t> numbers;
        for (const auto& f : dialog->GetFrames())
            numbers.push_back(f.number);
        return numbers;
    }

    QorTexture* texture = nullptr;
    std::shared_ptr<std::vector<double>> times;
    std::unique_ptr<Dialog> dialog;
};

TEST_F(AnimatedPreview, RangeWithStepRendersEveryStepthFrame) {
    Set(Dialog::kEndFrame, "10");
    Set(Dialog::kStep, "3");
    Render();
    // Both ends of the range count: (10 - 1) / 3 + 1 = 4 frames, the last landing exactly on 10.
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 4, 7, 10}));
    EXPECT_EQ(dialog->GetFrameTotal(), 4);
    EXPECT_EQ(Text(Dialog::kFrameTotal), "4");
    // The current frame is a position counted from 1, not a frame number: position 4 holds frame
    // 10.
    EXPECT_EQ(dialog->GetCurrentFrame(), 4);
    EXPECT_EQ(dialog->GetFrames()[0].size, 64);
    EXPECT_EQ(dialog->GetFrames()[0].pixels.size(), 64u * 64u);
    // The texture went through the frames' times and back to the scene's.
    ASSERT_GE(times->size(), 5u);
    // Compares the last five entries alone, since times may have been logged before the render.
    // The size check above keeps end() - 5 inside the vector.
    EXPECT_EQ(std::vector<double>(times->end() - 5, times->end()),
              (std::vector<double>{1, 4, 7, 10, QorAnimationTime::Get().GetCurrentTime()}));
}

TEST_F(AnimatedPreview, SettingsAreClampedAndAnEndBelowTheStartMovesTheStart) {
    // The end is raised first so that a start of 20 lies within the range.
    Set(Dialog::kEndFrame, "30");
    Set(Dialog::kStartFrame, "20");
    EXPECT_EQ(dialog->GetSettings().startFrame, 20);
    Set(Dialog::kEndFrame, "5");
    EXPECT_EQ(dialog->GetSettings().startFrame, 5);
    EXPECT_EQ(Text(Dialog::kStartFrame), "5");
    const struct {
        int32_t id;
        const char* typed;
        int32_t kept;
        int32_t Dialog::Settings::*field;
    } cases[] = {
        {Dialog::kTileRatio, "0", 1, &Dialog::Settings::tileRatio},
        {Dialog::kTileRatio, "99", 16, &Dialog::Settings::tileRatio},
        {Dialog::kStep, "0", 1, &Dialog::Settings::step},
        {Dialog::kDigits, "-3", 0, &Dialog::Settings::digits},
        {Dialog::kDigits, "40", 16, &Dialog::Settings::digits},
        {Dialog::kTargetRate, "0", 1, &Dialog::Settings::targetRate},
    };
    // Each case types an out-of-range value and expects the nearest limit, read through the member
    // pointer.
    for (const auto& c : cases) {
        Set(c.id, c.typed);
        EXPECT_EQ(dialog->GetSettings().*c.field, c.kept) << c.id << " " << c.typed;
    }
    // "+" on the start raises the end with it; "-" on the end lowers the start.
    Set(Dialog::kStartFrame, "5");
    Set(Dialog::kEndFrame, "5");
    // From 5 to 5, one step up gives 6 to 6. Two steps down on the end then give 5 and 4, taking
    // the start along.
    static_cast<QPushButton*>(dialog->GetControl(Dialog::kStartUp))->click();
    EXPECT_EQ(Text(Dialog::kEndFrame), "6");
    static_cast<QPushButton*>(dialog->GetControl(Dialog::kEndDown))->click();
    static_cast<QPushButton*>(dialog->GetControl(Dialog::kEndDown))->click();
    EXPECT_EQ(Text(Dialog::kStartFrame), "4");
}

TEST_F(AnimatedPreview, FileNamesPadTheFrameNumber) {
    EXPECT_EQ(Text(Dialog::kFileNamePreview), "Texture00001.tga");
    EXPECT_EQ(QorAnimatedTextureFrames::FileName("", "Texture", 7, 0, "tga"), "Texture7.tga");
    EXPECT_EQ(QorAnimatedTextureFrames::FileName("", "Texture", 7, 5, "tga"), "Texture00007.tga");
    // The digit count is a minimum width: a six-digit number with 3 digits asked for is not cut.
    // The folder is put in front as given, slash included.
    EXPECT_EQ(QorAnimatedTextureFrames::FileName("d/", "T", 123456, 3, "png"), "d/T123456.png");
    auto* formats = static_cast<QComboBox*>(dialog->GetControl(Dialog::kFileFormat));
    ASSERT_EQ(formats->count(), 10);
    EXPECT_EQ(formats->itemText(8).toStdString(), "TIFF (tiff");
    GenerateFiles();
    Set(Dialog::kStartFrame, "7");
    Set(Dialog::kEndFrame, "7");
    for (const auto& [digits, name] :
         std::initializer_list<std::pair<const char*, const char*>>{{"0", "Texture7.tga"}, {"5", "Texture00007.tga"}}) {
        // The same frame is rendered twice; the digit count alone changes the name of the file.
        Set(Dialog::kDigits, digits);
        Render();
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    }
}

TEST_F(AnimatedPreview, AviIsOneMovieAtThirtyFramesPerSecond) {
    GenerateFiles();
    Format("AVI (avi)");
    // A rate other than 30 shows that the target rate does not reach the movie file.
    Set(Dialog::kTargetRate, "12");
    Set(Dialog::kEndFrame, "3");
    Render();
    const std::string path = folder + "/Texture.avi";
    ASSERT_TRUE(std::filesystem::exists(path));
    QorVideoFile movie;
    QorMovieInfo info;
    ASSERT_TRUE(movie.OpenMovie(path, info));
    EXPECT_NEAR(info.frameRate, 30.0, 1e-6);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.frameCount, 3);
    // The movie replaces the numbered stills rather than adding to them.
    EXPECT_FALSE(std::filesystem::exists(folder + "/Texture00001.tga"));
}

TEST_F(AnimatedPreview, HdrValuesAreWrittenClamped) {
    // Comes before GenerateFiles, because the folder and the checked button belong to the dialog
    // being replaced.
    MakeDialog(3.0f);
    GenerateFiles();
    Render();
    ASSERT_EQ(dialog->GetFrames().size(), 1u);
    // Red 3 and green 1.5 clamp to FF; blue is 0.25 * 255 = 63.75, cut to 63, or 3F. The top byte
    // is alpha.
    EXPECT_EQ(dialog->GetFrames()[0].pixels[0], 0xFFFFFF3Fu);
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(folder + "/Texture00001.tga", picture));
    EXPECT_EQ(picture.At(10, 10) & 0xFFFFFFu, 0xFFFF3Fu);
}

TEST_F(AnimatedPreview, EscapeKeepsTheInterruptedFrameAndRendersNoFurther) {
    Set(Dialog::kEndFrame, "10");
    // Cancels from inside the first frame, at row 2 of 64, so some rows are done and the rest are
    // not.
    QorTexturePreviewWorker::SetRowHook([](int32_t row) {
        if (row == 2)
            QorCancel::Set();
    });
    Render();
    // The hook is static and outlives this dialog; left in place, it would cancel renders in later
    // tests.
    QorTexturePreviewWorker::SetRowHook(nullptr);
    ASSERT_EQ(dialog->GetFrames().size(), 1u);
    const auto& pixels = dialog->GetFrames()[0].pixels;
    EXPECT_NE(pixels[0], 0xFF000000u);
    // The first pixel of the last row, index 4032, still holds opaque black because the render
    // stopped before it.
    EXPECT_EQ(pixels[63 * 64], 0xFF000000u);
    EXPECT_FALSE(dialog->IsRendering());
    // A cancelled render also puts the texture back to the scene's time.
    EXPECT_EQ(times->back(), QorAnimationTime::Get().GetCurrentTime());
}

TEST_F(AnimatedPreview, TooManyFramesAreRefused) {
    // 512 x 512 x 4 bytes, twice: 2 MiB a frame, 512 frames to the GiB.
    EXPECT_TRUE(QorAnimatedTextureFrames::FitsInMemory(512, 512));
    EXPECT_FALSE(QorAnimatedTextureFrames::FitsInMemory(513, 512));
    // The limit itself is allowed: 128 x 128 x 4 x 2 is 128 KiB, and 8192 of those make exactly 1
    // GiB.
    EXPECT_TRUE(QorAnimatedTextureFrames::FitsInMemory(8192, 128));
    static_cast<QComboBox*>(dialog->GetControl(Dialog::kResolution))->setCurrentIndex(3);
    Set(Dialog::kEndFrame, "512");
    // Frames 0 to 512 inclusive are 513, one more than fits at 512 pixels.
    Set(Dialog::kStartFrame, "0");
    Render();
    EXPECT_EQ(prompts.MessageTexts().back(), "Not enough memory for the render images.");
    EXPECT_TRUE(dialog->GetFrames().empty());
}

TEST_F(AnimatedPreview, PlaybackLoopsAtTheTargetRateAndStopsWhenPaused) {
    Set(Dialog::kEndFrame, "3");
    Set(Dialog::kTargetRate, "50");
    Render();
    // A render leaves the last frame current, so playback is set back to the first.
    dialog->ShowFrame(1);
    dialog->SetPlaying(true);
    EXPECT_TRUE(dialog->GetPlayTimer()->isActive());
    // 1000 ms / 50 frames per second = 20 ms.
    EXPECT_EQ(dialog->GetPlayTimer()->interval(), 20);
    EXPECT_FALSE(dialog->GetControl(Dialog::kStartFrame)->isEnabled());
    std::vector<int32_t> shown;
    for (int i = 0; i < 4; ++i) {
        // Steps by direct calls instead of waiting for the timer, which makes the order exact:
        // from 1 to 2, 3, round to 1, then 2.
        dialog->Advance();
        shown.push_back(dialog->GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 1, 2}));
    EXPECT_LE(dialog->GetShownRate(), 50);
    dialog->SetPlaying(false);
    EXPECT_FALSE(dialog->GetPlayTimer()->isActive());
    // While paused, Advance leaves the current frame where it was.
    dialog->Advance();
    EXPECT_EQ(dialog->GetCurrentFrame(), 2);
    EXPECT_TRUE(dialog->GetControl(Dialog::kStartFrame)->isEnabled());
}

} // namespace
