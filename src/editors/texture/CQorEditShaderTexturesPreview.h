#pragma once

#include "dialogs/textures/QorTexturePreviewWorker.h"

#include <QDialog>
#include <QElapsedTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CQorImagePreview;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QorGlobal;
class QorTexture;
class QorVideoFile;

// "Animated Texture Preview": renders a range of frames of a texture at a square resolution, keeps
// them, plays them back in a loop at a target rate, and can write each frame as a numbered image
// or all of them as one AVI movie. The frames are drawn off the interface thread, one at a time:
// the interface thread sets the texture's time between two frames and writes each finished one.
// Escape (or Cancel) keeps the frame being drawn and draws no further one; afterwards the texture
// is set back to the scene's time.
class CQorEditShaderTexturesPreview : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Animated Texture Preview";
    enum Control : int32_t {
        kTilePreview = 1743,
        kTileRatio = 1744,
        kTileDown = 1669,
        kTileUp = 1670,
        kStartFrame = 2505,
        kStartDown = 1667,
        kStartUp = 1467,
        kEndFrame = 2506,
        kEndDown = 1664,
        kEndUp = 1665,
        kStep = 2507,
        kStepDown = 1668,
        kStepUp = 1666,
        kResolution = 1018,
        kGenerateFiles = 2511,
        kOutputDirectory = 2502,
        kBrowse = 2238,
        kPrefix = 2503,
        kDigits = 2292,
        kDigitsDown = 1449,
        kDigitsUp = 1466,
        kFileNamePreview = 2504,
        kFileFormat = 2710,
        kCurrentFrame = 1436,
        kFrameTotal = 2510,
        kShownRate = 2512,
        kTargetRate = 2513,
        kFirst = 2509,
        kPrevious = 1464,
        kPlay = 1465,
        kNext = 1463,
        kLast = 1873,
        kPreview = 1013,
        kProgress = 1690,
        kPreviewButton = 1002,
        kCancel = 2,
    };
    static constexpr const char* kResolutions[4] = {"64 x 64", "128 x 128", "256 x 256", "512 x 512"};
    static constexpr int32_t kSides[4] = {64, 128, 256, 512};
    // Index + 1 is the image format code.
    static constexpr const char* kFormats[10] = {"AVI (avi)",  "BLP (blp)",  "BMP (bmp)",   "OpenEXR (exr)",
                                                 "GIF (gif)",  "HDR (hdr)",  "JPEG (jpeg)", "PNG (png)",
                                                 "TIFF (tiff", "Targa (tga)"};
    static constexpr int32_t kFormatAvi = 1;
    static constexpr int32_t kMovieRate = 30;
    static constexpr const char* kNoMemory = "Not enough memory for the render images.";
    static constexpr const char* kCanceled = "Operation canceled.";

    struct Settings {
        bool tilePreview = false;
        int32_t tileRatio = 2;
        int32_t startFrame = 0;
        int32_t endFrame = 100;
        int32_t step = 1;
        int32_t resolution = 2;
        bool generateFiles = false;
        std::string outputDirectory;
        std::string prefix = "Texture";
        int32_t digits = 5;
        int32_t format = 9;
        int32_t targetRate = 30;
    };
    struct Frame {
        int32_t number = 0;
        int32_t size = 0;
        std::vector<uint32_t> pixels;
        // Made when the frame is first shown.
        std::vector<uint32_t> shown;
    };

    CQorEditShaderTexturesPreview(QorGlobal& global, QorTexture* texture, QWidget* parent = nullptr);
    ~CQorEditShaderTexturesPreview() override;

    // Reads the controls, clamps, shows the values back and enables.
    void ReadSettings();
    const Settings& GetSettings() const { return settings_; }
    // "Preview": starts rendering the frames; the timer carries it on.
    void Preview();
    bool IsRendering() const { return rendering_; }
    // Renders to the end on the calling thread's event loop (tests).
    void WaitForFrames();
    // The shown frame, 1-based; 0 without frames.
    void ShowFrame(int32_t k);
    int32_t GetCurrentFrame() const { return current_; }
    int32_t GetFrameTotal() const { return total_; }
    const std::vector<Frame>& GetFrames() const { return frames_; }
    void SetPlaying(bool playing);
    bool IsPlaying() const { return playing_; }
    QTimer* GetPlayTimer() const { return playTimer_; }
    int32_t GetShownRate() const { return shownRate_; }
    QWidget* GetControl(int32_t id) const;
    // The file name preview's text.
    QString FileNamePreview() const;
    // The playback step the timer runs.
    void Advance();

    void accept() override {}
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void ShowValues();
    void EnableControls();
    void Nudge(int32_t id, int32_t delta);
    void Browse();
    void StartFrame();
    void OnRenderTimer();
    void FinishFrame(bool canceled);
    void EndRendering();

    QorGlobal& global_;
    QorTexture* texture_ = nullptr;
    Settings settings_;
    std::map<int32_t, QWidget*> controls_;
    CQorImagePreview* preview_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* renderTimer_ = nullptr;
    QTimer* playTimer_ = nullptr;
    QElapsedTimer stopwatch_;

    std::vector<Frame> frames_;
    std::vector<int32_t> pending_;
    size_t next_ = 0;
    int32_t side_ = 0;
    int32_t total_ = 0;
    int32_t current_ = 0;
    int32_t shownRate_ = 0;
    bool playing_ = false;
    bool rendering_ = false;
    bool showing_ = false;
    std::vector<uint32_t> drawing_;
    QorTexturePreviewWorker worker_;
    std::unique_ptr<QorVideoFile> movie_;
};
