#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QorGlobal;
class QorImportSettings;
class QorImportTrial;

// What one importer dialog shows: its id and title, its option check boxes in the order of the
// flags they bind, the counters it lists, its file dialog and the lines it adds when a run fails.
struct QorImportDialogLayout {
    // Bits of the counters a dialog lists, in the order they are shown.
    enum Counter : uint32_t {
        kMeshes = 1,
        kLights = 2,
        kCameras = 4,
        kHelpers = 8,
        kMaterials = 16,
        kFaces = 32,
        kVertices = 64,
        kSize = 128
    };
    static constexpr int kCounterKinds = 8;

    int32_t word;
    int32_t dialogId;
    const char* title;
    std::vector<const char*> checkBoxes;
    uint32_t counters;
    const char* extension;
    const char* filter;
    const char* loadFailed;
    const char* importFailed;
    bool progressBar;

    // The layout of an import word (69 to 74), or null.
    static const QorImportDialogLayout* Find(int32_t word);
    // The control id and label of a counter bit.
    static int32_t CounterId(Counter counter);
    static const char* CounterLabel(Counter counter);
};

// The state and the steps of an importer dialog apart from its widgets: the dialog's own importer
// (created with it, so the options, statistics and scanned tokens last as long as the dialog), the
// file name of the last "Load...", the scene choice, the scale rule and the scan and import runs.
class QorImportDialogModel {
public:
    enum SceneChoice : int32_t { kResetScene = 0, kMergeWithScene = 1 };
    static constexpr double kMinScale = 0.0001;
    static constexpr double kMaxScale = 10.0;

    // The ASE reader reports its progress (0 to 1) through the callback while it runs.
    QorImportDialogModel(QorGlobal& global, int32_t word, std::function<void(double)> progress = {});
    QorImportDialogModel(const QorImportDialogModel&) = delete;
    QorImportDialogModel& operator=(const QorImportDialogModel&) = delete;
    ~QorImportDialogModel();

    // The import word has a dialog.
    bool IsValid() const { return reader_ != nullptr; }
    const QorImportDialogLayout& GetLayout() const { return *layout_; }

    bool GetFlag(int index) const;
    void SetFlag(int index, bool on);
    double GetScale() const;
    void SetScale(double scale);
    int32_t GetSceneChoice() const { return sceneChoice_; }
    void SetSceneChoice(int32_t choice) { sceneChoice_ = choice == kMergeWithScene ? kMergeWithScene : kResetScene; }
    const QorString& GetFileName() const { return fileName_; }
    int32_t GetCounter(QorImportDialogLayout::Counter counter) const;
    double GetSize() const;
    const QorImportSettings& GetSettings() const;

    // Absolute value, then held within kMinScale to kMaxScale (a NaN becomes kMinScale).
    static double ClampScale(double scale);
    // After the controls were read: the scale rule.
    void ApplyOptions();
    // ×0.1 while above the minimum, ×10 while below the maximum; then the scale rule.
    void ScaleDown();
    void ScaleUp();

    // The scan run of "Load..." on a chosen file: statistics reset, the name kept, nothing built.
    void Load(const QorString& path);
    // The import run of "Import!" on the last loaded name: the file built once, into a world of its
    // own, with either scene choice, and only when that brought a camera, a light or an object with
    // a triangle in does "Reset Scene" run "new" and what was built move into the scene (else the
    // scene and its history stay as they were), so a refused file gets the same answer either way;
    // the centre from the scan's bounds when auto-centre is on (the plan's own scan without a good
    // "Load...").
    void Import();

    // The "Parsing Information" line of what the last run passed over as invalid.
    static std::string SkippedLine(const QorImportSettings& settings);

    // The reader's message lines, in order, and the list emptied.
    std::vector<QorString> TakeMessages();

private:
    class Reader;
    class Reader3DS;
    class ReaderASE;
    class ReaderWaveOBJ;
    class ReaderRawOBJ;
    class ReaderSTL;
    class ReaderX;

    // Statistics reset, mode set, reader run into the trial's world (the scene's without one),
    // failure line, size; false when the reader failed or memory ran out in the trial.
    // `dropOnFailure`: the trial's owner, which lets it go as soon as the run failed.
    bool Run(bool scan, bool fresh, const char* failed, QorImportTrial* trial,
             std::unique_ptr<QorImportTrial>* dropOnFailure = nullptr);
    // The plan before anything is built: the scan's counts against the memory the process can
    // get; false with the planned and available figures and the memory text in the lines.
    bool PlanImport();
    // The import before the scene is touched, into the trial made for it: true when it brought
    // something in, else false with the failure's lines left for the dialog.
    bool TrialImport(std::unique_ptr<QorImportTrial>& trial);

    QorGlobal& global_;
    const QorImportDialogLayout* layout_ = nullptr;
    std::unique_ptr<Reader> reader_;
    QorString fileName_;
    // The last "Load..." scan read its file.
    bool scanned_ = false;
    int32_t sceneChoice_ = kResetScene;
};
