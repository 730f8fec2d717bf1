/*
 * Backs the POV-Ray export dialog: tables bind control ids to members of the export settings, and
 * the methods clamp those settings, write the scene and handle the preview. Edits go straight into
 * the global settings when there are any, otherwise into a fallback held by the model. A preview
 * runs in a fixed order: PreparePreview writes the scene and gives the renderer's arguments, the
 * caller runs the renderer, then BuildFinishedLog and ReadPreviewImage read what it left in the
 * temporary folder. Both sides find those files by the same folder and the same base name,
 * kTempName.
 */
#include "commands/QorExportPOVDialogModel.h"

#include "engine/QorGlobal.h"
#include "interchange/pov/QorPOVExporter.h"
#include "platform/QorPaths.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {

using Pov = QorPOVExportSettings;

// The slot of the member pointer tells the kind of value: the first is for whole numbers such as
// Start Frame, the second for real numbers such as Threshold on the main page, the third for
// switches such as Current Frame. A row fills one slot and leaves the others null.
const QorPOVBinding kDialogBindings[] = {
    {1085, "Start Frame", &Pov::startFrame},
    {1086, "End Frame", &Pov::endFrame},
    {1008, "By Frame", &Pov::frameStep},
    {2292, "Index Digits", &Pov::indexDigits},
    {2294, "Float Digits", &Pov::floatDigits},
    {1014, "Current Frame", nullptr, nullptr, &Pov::currentFrameOnly},
    {2296, "Create \".bat\" Render File", nullptr, nullptr, &Pov::createBatchFile},
    {2245, "Generate Textures", nullptr, nullptr, &Pov::generateTextures},
};

const QorPOVBinding kMainBindings[] = {
    {1009, "Width", &Pov::width},
    {1010, "Height", &Pov::height},
    {1032, "Render Region", nullptr, nullptr, &Pov::renderRegion},
    {1012, "Region Start X", &Pov::regionStartX},
    {1029, "Region Start Y", &Pov::regionStartY},
    {1033, "Region End X", &Pov::regionEndX},
    {1030, "Region End Y", &Pov::regionEndY},
    {2242, "Enable Antialliasing", nullptr, nullptr, &Pov::antialiasing},
    {2243, "Threshold", nullptr, &Pov::antialiasingThreshold},
    {2244, "Jitter", nullptr, &Pov::antialiasingJitter},
};

const QorPOVBinding kGlobalBindings[] = {
    {2259, "ADC Bailout", nullptr, &Pov::adcBailout},
    {2258, "Assumed Gamma", nullptr, &Pov::assumedGamma},
    {2257, "Max Intersections", &Pov::maxIntersections},
    {2256, "Max Trace Level", &Pov::maxTraceLevel},
    {2255, "Number of Waves", &Pov::numberOfWaves},
    {2254, "16-Bit Heightfields", nullptr, nullptr, &Pov::heightFields16},
};

// Control ids are unique only within a page: 1316 switches radiosity here and photons on the
// photon page, and 2259 is an ADC Bailout on three pages. A binding must therefore be looked up
// together with its page.
const QorPOVBinding kRadiosityBindings[] = {
    {1316, "Enable Radiosity", nullptr, nullptr, &Pov::radiosity},
    {2259, "ADC Bailout", nullptr, &Pov::radiosityAdcBailout},
    {2270, "Brightness", nullptr, &Pov::radiosityBrightness},
    {2271, "Count", &Pov::radiosityCount},
    {2272, "Error Bound", nullptr, &Pov::radiosityErrorBound},
    {2273, "Gray Threshold", nullptr, &Pov::radiosityGrayThreshold},
    {2274, "Low Error Factor", nullptr, &Pov::radiosityLowErrorFactor},
    {2275, "Max Sample", nullptr, &Pov::radiosityMaxSample},
    {2265, "Minimum Reuse", nullptr, &Pov::radiosityMinimumReuse},
    {2266, "Nearest Count", &Pov::radiosityNearestCount},
    {2269, "Recursion Limit", &Pov::radiosityRecursionLimit},
    {2267, "Pretrace Start", nullptr, &Pov::radiosityPretraceStart},
    {2268, "Pretrace End", nullptr, &Pov::radiosityPretraceEnd},
    {2276, "Always Sample", nullptr, nullptr, &Pov::radiosityAlwaysSample},
    {2277, "Media", nullptr, nullptr, &Pov::radiosityMedia},
    {1721, "Normal", nullptr, nullptr, &Pov::radiosityNormal},
};

const QorPOVBinding kPhotonBindings[] = {
    {1316, "Enable Photons", nullptr, nullptr, &Pov::photons},
    {2278, "Spacing", nullptr, &Pov::photonSpacing},
    {2271, "Count", &Pov::photonCount},
    {2279, "Min Gather", &Pov::photonGatherMin},
    {2280, "Max Gather", &Pov::photonGatherMax},
    {2281, "Media Steps", &Pov::photonMediaSteps},
    {2282, "Media Factor", nullptr, &Pov::photonMediaFactor},
    {2283, "Jitter", nullptr, &Pov::photonJitter},
    {2256, "Max Trace Level", &Pov::photonMaxTraceLevel},
    {2259, "ADC Bailout", nullptr, &Pov::photonAdcBailout},
    {2284, "Autostop", nullptr, &Pov::photonAutostop},
    {2285, "Expand %", nullptr, &Pov::photonExpandPercent},
    {2286, "Expand Min", nullptr, &Pov::photonExpandMin},
    {1238, "Radius", nullptr, &Pov::photonRadius},
    {2287, "Radius Mult", nullptr, &Pov::photonRadiusMultiplier},
    {2288, "Media Radius", nullptr, &Pov::photonMediaRadius},
    {2289, "Media Radius Mult", nullptr, &Pov::photonMediaRadiusMultiplier},
};

// A choice pairs the text shown with the value stored, and the value is in general not the list
// index: "64 x 64" stands at index 2 and stores 64. IndexOf leads back from a stored value to its
// row.
const QorPOVChoice kTextureResolutions[] = {{"16 x 16", 16},      {"32 x 32", 32},    {"64 x 64", 64},
                                            {"128 x 128", 128},   {"256 x 256", 256}, {"512 x 512", 512},
                                            {"1024 x 1024", 1024}};
const QorPOVChoice kTessellations[] = {{"1 x 1 - Low Quality", 1},    {"2 x 2", 2},
                                       {"4 x 4 - Normal Quality", 4}, {"6 x 6", 6},
                                       {"8 x 8 - High Quality", 8},   {"10 x 10", 10}};
const QorPOVChoice kQualities[] = {{"0 - Quick colors", 0},
                                   {"1 - Quick colors", 1},
                                   {"2 - Diffuse and ambient lights", 2},
                                   {"3 - Diffuse and ambient lights", 3},
                                   {"4 - Render shadows, no extended lights", 4},
                                   {"5 - Render shadows, extended lights", 5},
                                   {"6 - Compute texture patterns", 6},
                                   {"7 - Compute photons", 7},
                                   {"8 - Compute reflections and refractions", 8},
                                   {"9 - Compute media and radiosity (Default)", 9},
                                   {"10 - Compute media and radiosity", 10},
                                   {"11 - Compute media and radiosity", 11}};
const QorPOVChoice kMethods[] = {{"Adaptive, non-recursive", 0}, {"Adaptive, recursive", 1}};
const QorPOVChoice kRays[] = {{"1 x 1", 1}, {"2 x 2", 2}, {"3 x 3", 3}, {"4 x 4", 4}, {"5 x 5", 5},
                              {"6 x 6", 6}, {"7 x 7", 7}, {"8 x 8", 8}, {"9 x 9", 9}};
const QorPOVChoice kCharacterSets[] = {{"ASCII", 0}, {"UTF8", 1}, {"SYS", 2}};
const QorPOVChoice kNoiseGenerators[] = {
    {"1 - POV-Ray 3.1 Noise", 1}, {"2 - Range Corrected Noise", 2}, {"3 - Perlin Noise", 3}};
// The value is the width alone; the height stands at the same index in kPresetHeights. The two
// arrays must keep the same length and order, since GetPresetIndex and ApplyPreset check the index
// against this one only and then read both.
const QorPOVChoice kSizePresets[] = {{"160 x 120", 160}, {"320 x 240", 320}, {"480 x 360", 480},
                                     {"640 x 480", 640}, {"720 x 480", 720}, {"1024 x 768", 1024}};
const int32_t kPresetHeights[] = {120, 240, 360, 480, 480, 768};

constexpr size_t kRuleWidth = 72;

// The file's whole text, or nothing when it cannot be read.
std::string ReadWhole(const std::string& path) {
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

const char* const QorExportPOVDialogModel::kPageTitles[kPageCount] = {"Render Settings", "Global Settings", "Radiosity",
                                                                      "Photons"};

std::span<const QorPOVBinding> QorExportPOVDialogModel::Bindings(Page page) {
    switch (page) {
    case kDialog:
        return kDialogBindings;
    case kMain:
        return kMainBindings;
    case kGlobal:
        return kGlobalBindings;
    case kRadiosity:
        return kRadiosityBindings;
    case kPhotons:
        return kPhotonBindings;
    }
    // A value that is none of the pages gives an empty span, so a loop over the bindings simply
    // does nothing.
    return {};
}

std::span<const QorPOVChoice> QorExportPOVDialogModel::TextureResolutions() {
    return kTextureResolutions;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::Tessellations() {
    return kTessellations;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::Qualities() {
    return kQualities;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::Methods() {
    return kMethods;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::Rays() {
    return kRays;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::CharacterSets() {
    return kCharacterSets;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::NoiseGenerators() {
    return kNoiseGenerators;
}
std::span<const QorPOVChoice> QorExportPOVDialogModel::Presets() {
    return kSizePresets;
}

// Index 2 gives 360, the height of "480 x 360"; an index outside 0 to 5 gives 0.
int32_t QorExportPOVDialogModel::HeightOfPreset(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kPresetHeights)))
        return 0;
    return kPresetHeights[index];
}

// Finds the first row that stores the value: 512 among the texture resolutions gives 5, while 100
// gives -1 because no row stores it.
int QorExportPOVDialogModel::IndexOf(std::span<const QorPOVChoice> choices, int32_t value) {
    for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].value == value)
            return static_cast<int>(i);
    }
    return -1;
}

QorExportPOVDialogModel::QorExportPOVDialogModel(QorGlobal& global)
    : global_(global), settings_(global.GetPOVExportSettings()) {
    // From here on settings_ is never null, which the other methods rely on. Values kept in the
    // fallback last only as long as this model.
    if (settings_ == nullptr)
        settings_ = &fallback_;
}

// The start is settled first because the end is measured against it: a start of -5, an end of -10
// and a step of 0 become 0, 0 and 1.
void QorExportPOVDialogModel::ApplyFrameLimits() {
    QorPOVExportSettings& s = *settings_;
    s.startFrame = std::max(s.startFrame, 0);
    s.endFrame = std::max(s.endFrame, s.startFrame);
    s.frameStep = std::max(s.frameStep, 1);
}

// The order matters. The size is clamped first because it bounds the region's end, and the start
// is raised to 1 before the end is compared with it. With a width of 320, a region from 0 to 500
// becomes 1 to 320. The last two lines keep an end from falling before its start: with a height of
// 240, a start of 50 and an end of 20 give an end of 50.
void QorExportPOVDialogModel::ApplyMainLimits() {
    QorPOVExportSettings& s = *settings_;
    s.width = std::clamp(s.width, kMinSize, kMaxSize);
    s.height = std::clamp(s.height, kMinSize, kMaxSize);
    s.regionStartX = std::max(s.regionStartX, 1);
    s.regionStartY = std::max(s.regionStartY, 1);
    s.regionEndX = std::min(s.regionEndX, s.width);
    s.regionEndY = std::min(s.regionEndY, s.height);
    s.regionEndX = std::max(s.regionEndX, s.regionStartX);
    s.regionEndY = std::max(s.regionEndY, s.regionStartY);
}

// The direction is added as it is, so a larger number moves several digits at once. The clamp also
// pulls in a stored value that was out of range before the step.
void QorExportPOVDialogModel::StepIndexDigits(int direction) {
    settings_->indexDigits = std::clamp(settings_->indexDigits + direction, kMinIndexDigits, kMaxIndexDigits);
}

void QorExportPOVDialogModel::StepFloatDigits(int direction) {
    settings_->floatDigits = std::clamp(settings_->floatDigits + direction, kMinFloatDigits, kMaxFloatDigits);
}

// Width and height must both match, which is what separates 640 x 480 (index 3) from 720 x 480
// (index 4). A size that fits no preset gives kDefaultPreset, so the result alone does not prove
// that the preset is in use.
int QorExportPOVDialogModel::GetPresetIndex() const {
    for (size_t i = 0; i < std::size(kSizePresets); ++i) {
        if (kSizePresets[i].value == settings_->width && kPresetHeights[i] == settings_->height)
            return static_cast<int>(i);
    }
    return kDefaultPreset;
}

// An index outside the list leaves the size as it was.
void QorExportPOVDialogModel::ApplyPreset(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kSizePresets)))
        return;
    settings_->width = kSizePresets[index].value;
    settings_->height = kPresetHeights[index];
}

// Shows the name for frame 1, built by the exporter's own FrameName from the current prefix and
// digit count, so the sample changes as those two settings are edited.
QorString QorExportPOVDialogModel::GetFileNamePreview() const {
    return QorPOVExporter::FrameName(settings_->filePrefix, 1, settings_->indexDigits) + QorString(".pov");
}

// Fills two lists in step: names[i] is the name of the camera whose id is in entry i. The text of
// each entry stays null, because a pointer to a name's characters could dangle while names still
// grows; a caller that wants to set it must wait until the list is complete. Without a world both
// lists are empty.
std::vector<QorPOVChoice> QorExportPOVDialogModel::GetCameras(std::vector<QorString>& names) const {
    std::vector<QorPOVChoice> cameras;
    names.clear();
    QorWorld* world = global_.GetWorld();
    if (world == nullptr)
        return cameras;
    for (QorWorldNode* node : world->GetNodes(0, false)) {
        // A camera's target node is of the camera kind too, so the kind alone would list it as a
        // camera to render from.
        if (node->GetKind() != QorWorldNode::kKindCamera || node->GetTargetMode() == QorWorldNode::kTargetTarget)
            continue;
        names.push_back(node->GetName());
        cameras.push_back({nullptr, node->GetId()});
    }
    return cameras;
}

// The shared path of the real export and the preview. The progress object may be null. Its bar and
// status text are reset at the end whether or not the writing worked, so a failure shows only in
// the result.
bool QorExportPOVDialogModel::ExportScene(QorPOVExportProgress* progress, const QorString& folder,
                                          const QorString& prefix, bool preview) {
    if (progress != nullptr) {
        progress->SetProgress(0);
        progress->SetStatus(QorString("Export Started..."));
    }
    QorPOVExporter exporter(settings_, global_.GetWorld(), global_.GetAnimation());
    bool done = exporter.WriteScene(progress, folder, prefix, preview);
    // The batch file is written only after the scene succeeded and never for a preview. Its own
    // failure makes the whole export fail, although the scene files are already written by then.
    if (done && !preview && settings_->createBatchFile != 0)
        done = exporter.WriteBatchFile(folder, prefix);
    if (progress != nullptr) {
        progress->SetProgress(0);
        progress->SetStatus(QorString());
    }
    return done;
}

bool QorExportPOVDialogModel::Export(QorPOVExportProgress* progress) {
    // Works on a local copy, so neither the fallback folder nor the added slash ends up in the
    // settings, and an empty setting keeps meaning the data folder.
    QorString folder = settings_->outputFolder;
    // No folder chosen: the data folder, as a render's output takes it, never the process's
    // current folder, which depends on where the program was started.
    if (folder.IsEmpty())
        folder = QorString(QorPaths::DataFolder());
    // The test for empty must come first, because the last character of an empty folder would be
    // asked for at index -1.
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != '/')
        folder += QorString("/");
    return ExportScene(progress, folder, settings_->filePrefix, false);
}

// Gives a subfolder named kTempName in the working folder, with a slash at the end so that callers
// can append a file name directly: a working folder "work" becomes "work/", then the name, then
// "/". Without an editing state or a working folder the path is relative to the process's current
// folder. Each call makes sure the folder exists, the calls that only read included.
QorString QorExportPOVDialogModel::GetTemporaryFolder() const {
    std::string folder;
    if (const QorStructGlobal* editing = global_.GetEditingState())
        folder = editing->GetWorkingFolder().ToStdString();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    folder += kTempName;
    folder.push_back('/');
    // A fresh installation has none; without it no preview could ever be made.
    std::error_code error;
    // The error code keeps this from throwing over a file system error. It is not looked at: if
    // the folder can't be made, the writing or reading that follows has to fail by itself.
    std::filesystem::create_directories(folder, error);
    return QorString(folder);
}

// Must run before the renderer is started. On failure the arguments are empty, but folder is
// already set. On success the arguments refer to the scene just written under kTempName, and the
// renderer is expected to leave its picture and logs in that folder.
bool QorExportPOVDialogModel::PreparePreview(QorPOVExportProgress* progress, std::vector<std::string>& arguments,
                                             std::string& folder) {
    arguments.clear();
    const QorString temporary = GetTemporaryFolder();
    folder = temporary.ToStdString();
    if (!ExportScene(progress, temporary, QorString(kTempName), true))
        return false;
    std::error_code error;
    // Removes the picture of an earlier preview. Otherwise a render that fails without writing one
    // would leave the old file for ReadPreviewImage to show as the new result. A file that isn't
    // there is no error.
    std::filesystem::remove(folder + kTempName + ".tga", error);
    // Taken now, because the region start may be edited before the picture is read, and the
    // picture belongs to the region as it was exported.
    rowOffset_ = settings_->renderRegion != 0 ? settings_->regionStartY : 0;
    const QorPOVExporter exporter(settings_, global_.GetWorld(), global_.GetAnimation());
    for (const QorString& argument : exporter.BuildCommandArguments(QorString(kTempName), true))
        arguments.push_back(argument.ToStdString());
    return true;
}

// Joins the exit code, the three log files of the temporary folder and the captured output into
// one text. A heading is written even when its file is missing or unreadable, leaving that section
// empty; the output section appears only when there is output.
std::string QorExportPOVDialogModel::BuildFinishedLog(int exitCode, const std::string& output) const {
    const std::string folder = GetTemporaryFolder().ToStdString() + kTempName;
    const std::string rule(kRuleWidth, '-');
    std::string log;
    const auto line = [&log](const std::string& text) { log += text + "\n"; };
    line(kFinished);
    line(kExitStatus + std::to_string(exitCode));
    line("");
    line(rule);
    line("Fatal Errors:");
    log += ReadWhole(folder + ".fatal");
    line(rule);
    line("Warnings:");
    log += ReadWhole(folder + ".warning");
    line(rule);
    line("Statistics:");
    log += ReadWhole(folder + ".txt");
    if (!output.empty()) {
        line(rule);
        line(kOutput);
        log += output;
    }
    return log;
}

// Reads into a local picture first, so the caller's picture stays untouched when the file is
// missing, unreadable or empty, and is replaced only on success.
bool QorExportPOVDialogModel::ReadPreviewImage(QorPicture& picture) const {
    const std::string path = GetTemporaryFolder().ToStdString() + kTempName + ".tga";
    QorPicture read;
    if (!QorImageIO::ReadTGA(path, read) || read.IsEmpty())
        return false;
    // A POV-Ray that writes the region's rows alone has them moved to their place; one that writes
    // the whole frame (as 3.7 does) has them in place already.
    if (read.height < settings_->height)
        ShiftRows(read, rowOffset_);
    picture = std::move(read);
    return true;
}

// Moves the rows to higher indices within a picture whose size does not change. With 4 rows and an
// offset of 1, row 3 takes row 2, row 2 takes row 1, row 1 takes row 0, and row 0 is cleared. An
// offset of 0 or less changes nothing.
void QorExportPOVDialogModel::ShiftRows(QorPicture& picture, int32_t offset) {
    if (offset <= 0 || picture.IsEmpty())
        return;
    const size_t width = static_cast<size_t>(picture.width);
    const size_t height = static_cast<size_t>(picture.height);
    // Capped at the height so that the copy and the fill stay inside the pixels: an offset of 10
    // on 4 rows skips the loop and clears all 4.
    const size_t rows = std::min(static_cast<size_t>(offset), height);
    // From the bottom up, so that no row is overwritten before it has moved.
    for (size_t y = height; y-- > rows;)
        std::copy_n(picture.pixels.begin() + static_cast<ptrdiff_t>((y - rows) * width), width,
                    picture.pixels.begin() + static_cast<ptrdiff_t>(y * width));
    // The rows left free still hold their old pixels, which would otherwise show twice.
    std::fill_n(picture.pixels.begin(), rows * width, 0u);
}
