#pragma once

#include "core/QorString.h"
#include "interchange/pov/QorPOVExportSettings.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QorGlobal;
class QorPOVExportProgress;
struct QorPicture;

// One control bound to a setting: exactly one of the three fields is set.
struct QorPOVBinding {
    int32_t id;
    const char* label;
    int32_t QorPOVExportSettings::*integer = nullptr;
    double QorPOVExportSettings::*real = nullptr;
    uint8_t QorPOVExportSettings::*flag = nullptr;
};

// A list entry with the value it stands for.
struct QorPOVChoice {
    const char* text;
    int32_t value;
};

// The state and steps of the POV-Ray export dialog apart from its widgets: the controls and
// lists of the dialog and its four pages, the limits each edit is held to, the export, and the
// preview's files in the temporary folder (the export, the argument vector, the log and the image
// that POV-Ray leaves).
class QorExportPOVDialogModel {
public:
    enum Page : int { kDialog = 0, kMain = 1, kGlobal = 2, kRadiosity = 3, kPhotons = 4 };
    static constexpr int kPageCount = 4;
    // Tab texts of the four pages, in order.
    static const char* const kPageTitles[kPageCount];

    static constexpr const char* kTitle = "Export as POV-Ray Scene";
    static constexpr const char* kReady = "POV Exporter Ready.";
    static constexpr const char* kExportFailed = "Failed to export the POV-Ray scene...";
    static constexpr const char* kExportCaption = "POV-Ray Scene Exporter";
    static constexpr const char* kRaytracerCaption = "POV-Ray Raytracer";
    static constexpr const char* kAlreadyRunning = "POV-Ray is already running. Do you want to restart it ?";
    static constexpr const char* kLaunchFailed =
        "Failed to launch POV-Ray... Please check the POV-Ray executable location.";
    static constexpr const char* kStarted = "POV-Ray started...";
    static constexpr const char* kFinished = "POV-Ray Finished.";
    static constexpr const char* kTempName = "POVTemp";
    static constexpr const char* kExitStatus = "Exit Status: ";
    static constexpr const char* kOutput = "Output:";
    static constexpr const char* kImageFilter =
        "All Files (*.*)|*.*|BLP Files (*.blp)|*.blp|BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPG Files "
        "(*.jpg)|*.jpg|JPEG Files (*.jpeg)|*.jpeg|PNG Files (*.png)|*.png|TIF Files (*.tif)|*.tif|TIFF Files "
        "(*.tiff)|*.tiff|TGA Files (*.tga)|*.tga||";
    static constexpr const char* kLocateTitle = "Locate POV-Ray Executable";
    // Programs carry no extension here.
    static constexpr const char* kProgramFilter = "All Files (*)|*|";
    static constexpr int32_t kMinIndexDigits = 1;
    static constexpr int32_t kMaxIndexDigits = 8;
    static constexpr int32_t kMinFloatDigits = 2;
    static constexpr int32_t kMaxFloatDigits = 16;
    static constexpr int32_t kMinSize = 4;
    static constexpr int32_t kMaxSize = 16384;
    // The preset the list shows when the size matches none.
    static constexpr int kDefaultPreset = 1;

    // The edits and check boxes of a page (kDialog: the dialog's own), in their order.
    static std::span<const QorPOVBinding> Bindings(Page page);

    static std::span<const QorPOVChoice> TextureResolutions();
    static std::span<const QorPOVChoice> Tessellations();
    static std::span<const QorPOVChoice> Qualities();
    static std::span<const QorPOVChoice> Methods();
    static std::span<const QorPOVChoice> Rays();
    static std::span<const QorPOVChoice> CharacterSets();
    static std::span<const QorPOVChoice> NoiseGenerators();
    // Width and height presets; the value is the width, HeightOfPreset the height.
    static std::span<const QorPOVChoice> Presets();
    static int32_t HeightOfPreset(int index);
    // The index of the entry with the value, or -1.
    static int IndexOf(std::span<const QorPOVChoice> choices, int32_t value);

    explicit QorExportPOVDialogModel(QorGlobal& global);

    QorPOVExportSettings& GetSettings() { return *settings_; }
    const QorPOVExportSettings& GetSettings() const { return *settings_; }

    // After the dialog's edits were read: start frame ≥ 0, end ≥ start, step ≥ 1.
    void ApplyFrameLimits();
    // After the Main page was read: the size within 4 to 16384 and the region inside it.
    void ApplyMainLimits();
    void StepIndexDigits(int direction);
    void StepFloatDigits(int direction);
    // The preset whose size is the settings', else kDefaultPreset.
    int GetPresetIndex() const;
    void ApplyPreset(int index);

    // prefix + frame 1 padded to the index digits + ".pov".
    QorString GetFileNamePreview() const;
    // Visible camera nodes that are not a target, in world order: names and node ids.
    std::vector<QorPOVChoice> GetCameras(std::vector<QorString>& names) const;

    // The scene, then the render script when asked for and not a preview; progress back to 0.
    bool ExportScene(QorPOVExportProgress* progress, const QorString& folder, const QorString& prefix, bool preview);
    // Export: into the output folder under the file prefix.
    bool Export(QorPOVExportProgress* progress);

    // The working folder + "POVTemp/", made when it is missing.
    QorString GetTemporaryFolder() const;
    // The preview's export into the temporary folder; the previous image removed, the row offset
    // taken, and the argument vector (program first) and folder POV-Ray runs in filled. False
    // when the export failed.
    bool PreparePreview(QorPOVExportProgress* progress, std::vector<std::string>& arguments, std::string& folder);
    // The log lines after POV-Ray ended: its exit status, its messages, warnings and statistics
    // from their files, then what it wrote to its own output (none: no such section).
    std::string BuildFinishedLog(int exitCode, const std::string& output) const;
    // The image POV-Ray wrote, an image of the region's rows alone moved down by the row offset;
    // false when it could not be read.
    bool ReadPreviewImage(QorPicture& picture) const;
    int32_t GetRowOffset() const { return rowOffset_; }
    // Moves every row offset rows down, the rows above cleared to 0.
    static void ShiftRows(QorPicture& picture, int32_t offset);

private:
    QorGlobal& global_;
    QorPOVExportSettings* settings_;
    QorPOVExportSettings fallback_;
    int32_t rowOffset_ = 0;
};
