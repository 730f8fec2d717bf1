#include "commands/QorImportDialogModel.h"

#include "command/QorScriptManager.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportGuard.h"
#include "commands/QorImportTrial.h"
#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportSettings.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

using Layout = QorImportDialogLayout;

constexpr const char* kMeshes = "Import Mesh Objects";
constexpr const char* kLights = "Import Light Objects";
constexpr const char* kCameras = "Import Camera Objects";
constexpr const char* kMaterials = "Create Materials";
// The trailing blank is the dialogs' own.
constexpr const char* kMainGroup = "Create New Main Group ";
constexpr const char* kFlipYZ = "Flip Y-Z Axis";
constexpr const char* kResetXForms = "Reset Mesh Objects XForms";
constexpr const char* kForceNormals = "Force Recomputing Normals";
constexpr const char* kFlipNormals = "Flip Normals";
constexpr const char* kWeld = "Weld Vertices";
constexpr const char* kAutoCentre = "Auto-Center Scene";
constexpr const char* kObjFilter = "Wavefront OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||";

const Layout kLayouts[] = {
    {QorImportCommands::kImport3ds,
     366,
     "3DS Importer",
     {kMeshes, kLights, kCameras, kMaterials, kMainGroup, kFlipYZ, kResetXForms, kAutoCentre},
     Layout::kMeshes | Layout::kLights | Layout::kCameras | Layout::kMaterials | Layout::kFaces | Layout::kVertices |
         Layout::kSize,
     "3ds",
     "3DS Files (*.3ds)|*.3ds|All Files (*.*)|*.*||",
     nullptr,
     nullptr,
     false},
    {QorImportCommands::kImportAse,
     368,
     "ASE Importer",
     {kMeshes, kLights, kCameras, kMaterials, kMainGroup, kFlipYZ, kResetXForms, kForceNormals,
      "Duplicate Non-Unique Vertices", kAutoCentre},
     Layout::kMeshes | Layout::kLights | Layout::kCameras | Layout::kHelpers | Layout::kMaterials | Layout::kFaces |
         Layout::kVertices | Layout::kSize,
     "ase",
     "3DS Max ASE Files (*.ase)|*.ase|All Files (*.*)|*.*||",
     "Loading failed!",
     "Import failed!",
     true},
    {QorImportCommands::kImportObj,
     369,
     "Wavefront OBJ Importer",
     {kMainGroup, "Create New Surface per Group", kMaterials, kFlipYZ, kFlipNormals, kForceNormals, kWeld, kAutoCentre},
     Layout::kMeshes | Layout::kFaces | Layout::kVertices | Layout::kSize,
     "obj",
     kObjFilter,
     "Loading failed!",
     "Import failed!",
     false},
    {QorImportCommands::kImportRaw,
     370,
     "Raw \"Simple\" OBJ Importer",
     {kFlipYZ, kFlipNormals, kForceNormals, kWeld, kAutoCentre},
     Layout::kFaces | Layout::kVertices | Layout::kSize,
     "obj",
     kObjFilter,
     "Loading failed!",
     "Import failed!",
     false},
    {QorImportCommands::kImportStl,
     452,
     "STL Importer",
     {kFlipYZ, kFlipNormals, kForceNormals, kWeld, kAutoCentre},
     Layout::kFaces | Layout::kVertices | Layout::kSize,
     "stl",
     "Stereolithography Files (*.stl)|*.stl|All Files (*.*)|*.*||",
     "Loading failed!",
     "Import failed!",
     false},
    {QorImportCommands::kImportX,
     367,
     "DirectX \".X\" Importer",
     {kMainGroup, kFlipYZ, kResetXForms, kForceNormals, "Use Welding Information", kMaterials, kAutoCentre},
     Layout::kMeshes | Layout::kFaces | Layout::kVertices | Layout::kSize,
     "x",
     "DirectX Files (*.x)|*.x|All Files (*.*)|*.*||",
     "Loading failed.",
     "Import failed.",
     false},
};

struct CounterRow {
    Layout::Counter counter;
    int32_t id;
    const char* label;
};

const CounterRow kCounters[] = {
    {Layout::kMeshes, 2723, "Mesh Objects:"},     {Layout::kLights, 1007, "Light Objects:"},
    {Layout::kCameras, 1851, "Camera Objects:"},  {Layout::kHelpers, 2727, "Helper Objects:"},
    {Layout::kMaterials, 1852, "Materials:"},     {Layout::kFaces, 2718, "Total Faces:"},
    {Layout::kVertices, 2719, "Total Vertices:"}, {Layout::kSize, 2720, "Max Scene Size:"},
};

} // namespace

std::string QorImportDialogModel::SkippedLine(const QorImportSettings& settings) {
    return "Skipped as invalid: " + std::to_string(settings.skippedLines) + " lines, " +
           std::to_string(settings.skippedFaces) + " faces, " + std::to_string(settings.skippedIndices) + " indices.";
}

const QorImportDialogLayout* QorImportDialogLayout::Find(int32_t word) {
    for (const Layout& layout : kLayouts) {
        if (layout.word == word)
            return &layout;
    }
    return nullptr;
}

int32_t QorImportDialogLayout::CounterId(Counter counter) {
    for (const CounterRow& row : kCounters) {
        if (row.counter == counter)
            return row.id;
    }
    return 0;
}

const char* QorImportDialogLayout::CounterLabel(Counter counter) {
    for (const CounterRow& row : kCounters) {
        if (row.counter == counter)
            return row.label;
    }
    return "";
}

// One format's importer as the dialog drives it: its settings record, its option flags in the
// dialog's order and one run.
class QorImportDialogModel::Reader {
public:
    virtual ~Reader() = default;
    virtual QorImportSettings& Settings() = 0;
    virtual std::vector<uint8_t*> Flags() = 0;
    // False with the line to add, which may be empty for the layout's own text. Without `fresh`
    // a reader that keeps what it read of the file (ASE tokens) reads that again.
    virtual bool Run(const QorString& path, bool fresh, QorString& failure) = 0;
    virtual void ResetStatistics() { Settings().ResetStatistics(); }
    virtual int32_t Helpers() const { return 0; }
    virtual void SetWorld(QorWorld* world) = 0;
    virtual QorImportPlan::Reader Kind() const = 0;
    // What the last scan counted the file builds.
    virtual QorImportCounts Counts(uint64_t fileBytes) {
        return QorImportCounts::FromStatistics(Settings(), Helpers(), fileBytes);
    }
    // The reader's own plan refused the last run for want of memory.
    virtual bool RefusedForMemory() const { return false; }
};

class QorImportDialogModel::Reader3DS : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::k3DS; }
    Reader3DS(QorGlobal& global) : reader_(global.GetWorld(), &global.GetScriptManager()) {}
    QorImportSettings& Settings() override { return reader_.settings; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.importMeshes,    &reader_.importLights,       &reader_.importCameras,
                &reader_.createMaterials, &reader_.createMainGroup,    &reader_.settings.flipYZ,
                &reader_.resetTransforms, &reader_.settings.autoCentre};
    }
    bool Run(const QorString& path, bool, QorString& failure) override {
        QorString error;
        if (reader_.Read(path, &error))
            return true;
        failure = QorString("Parser error: ") + error;
        return false;
    }

private:
    QorImport3DS reader_;
};

class QorImportDialogModel::ReaderASE : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::kASE; }
    ReaderASE(QorGlobal& global, std::function<void(double)> progress)
        : reader_(global.GetWorld(), &global.GetScriptManager(), std::move(progress)) {}
    QorImportSettings& Settings() override { return reader_.settings; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.importMeshes,       &reader_.importLights,    &reader_.importCameras,
                &reader_.createMaterials,    &reader_.createMainGroup, &reader_.settings.flipYZ,
                &reader_.resetTransforms,    &reader_.forceNormals,    &reader_.duplicateVertices,
                &reader_.settings.autoCentre};
    }
    bool Run(const QorString& path, bool fresh, QorString&) override { return reader_.Import(path, fresh); }
    void ResetStatistics() override {
        reader_.settings.ResetStatistics();
        reader_.helpers = 0;
    }
    int32_t Helpers() const override { return reader_.helpers; }

private:
    QorImportASE reader_;
};

class QorImportDialogModel::ReaderWaveOBJ : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::kWaveOBJ; }
    ReaderWaveOBJ(QorGlobal& global) : reader_(global.GetWorld(), &global.GetScriptManager()) {}
    QorImportSettings& Settings() override { return reader_; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.createMainGroup,
                &reader_.surfacePerGroup,
                &reader_.createMaterials,
                &reader_.flipYZ,
                &reader_.flipNormals,
                &reader_.forceNormals,
                &reader_.weld,
                &reader_.autoCentre};
    }
    bool Run(const QorString& path, bool, QorString&) override { return reader_.Import(path); }

private:
    QorImportWaveOBJ reader_;
};

class QorImportDialogModel::ReaderRawOBJ : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::kRawOBJ; }
    ReaderRawOBJ(QorGlobal& global) : reader_(global.GetWorld()) {}
    QorImportSettings& Settings() override { return reader_; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.flipYZ, &reader_.flipNormals, &reader_.forceNormals, &reader_.weld, &reader_.autoCentre};
    }
    bool Run(const QorString& path, bool, QorString&) override { return reader_.Read(path); }

private:
    QorImportOBJ reader_;
};

class QorImportDialogModel::ReaderSTL : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::kSTL; }
    ReaderSTL(QorGlobal& global) : reader_(global.GetWorld()) {}
    QorImportSettings& Settings() override { return reader_; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.flipYZ, &reader_.flipNormals, &reader_.forceNormals, &reader_.weld, &reader_.autoCentre};
    }
    bool Run(const QorString& path, bool, QorString&) override { return reader_.Read(path); }

private:
    QorImportSTL reader_;
};

class QorImportDialogModel::ReaderX : public Reader {
public:
    QorImportPlan::Reader Kind() const override { return QorImportPlan::kX; }
    ReaderX(QorGlobal& global) : reader_(global.GetWorld(), &global.GetScriptManager()) {}
    QorImportSettings& Settings() override { return reader_.settings; }
    void SetWorld(QorWorld* world) override { reader_.SetWorld(world); }
    std::vector<uint8_t*> Flags() override {
        return {&reader_.createMainGroup, &reader_.settings.flipYZ, &reader_.resetTransforms,    &reader_.forceNormals,
                &reader_.useWelding,      &reader_.createMaterials, &reader_.settings.autoCentre};
    }
    bool Run(const QorString& path, bool, QorString&) override { return reader_.Import(path); }
    QorImportCounts Counts(uint64_t fileBytes) override {
        return reader_.GetPlanCounts().fileBytes > 0 ? reader_.GetPlanCounts() : Reader::Counts(fileBytes);
    }
    bool RefusedForMemory() const override { return reader_.RefusedForMemory(); }

private:
    QorImportX reader_;
};

QorImportDialogModel::QorImportDialogModel(QorGlobal& global, int32_t word, std::function<void(double)> progress)
    : global_(global), layout_(QorImportDialogLayout::Find(word)) {
    switch (word) {
    case QorImportCommands::kImport3ds:
        reader_ = std::make_unique<Reader3DS>(global);
        break;
    case QorImportCommands::kImportAse:
        reader_ = std::make_unique<ReaderASE>(global, std::move(progress));
        break;
    case QorImportCommands::kImportObj:
        reader_ = std::make_unique<ReaderWaveOBJ>(global);
        break;
    case QorImportCommands::kImportRaw:
        reader_ = std::make_unique<ReaderRawOBJ>(global);
        break;
    case QorImportCommands::kImportStl:
        reader_ = std::make_unique<ReaderSTL>(global);
        break;
    case QorImportCommands::kImportX:
        reader_ = std::make_unique<ReaderX>(global);
        break;
    default:
        // An unknown word gets the first layout so that GetLayout stays safe; IsValid says false.
        layout_ = &kLayouts[0];
        break;
    }
}

QorImportDialogModel::~QorImportDialogModel() = default;

bool QorImportDialogModel::GetFlag(int index) const {
    if (reader_ == nullptr)
        return false;
    const std::vector<uint8_t*> flags = reader_->Flags();
    return index >= 0 && index < static_cast<int>(flags.size()) && *flags[static_cast<size_t>(index)] != 0;
}

void QorImportDialogModel::SetFlag(int index, bool on) {
    if (reader_ == nullptr)
        return;
    const std::vector<uint8_t*> flags = reader_->Flags();
    if (index >= 0 && index < static_cast<int>(flags.size()))
        *flags[static_cast<size_t>(index)] = on ? 1 : 0;
}

double QorImportDialogModel::GetScale() const {
    return reader_ != nullptr ? reader_->Settings().scale : 1.0;
}

void QorImportDialogModel::SetScale(double scale) {
    if (reader_ != nullptr)
        reader_->Settings().scale = scale;
}

const QorImportSettings& QorImportDialogModel::GetSettings() const {
    return reader_->Settings();
}

int32_t QorImportDialogModel::GetCounter(QorImportDialogLayout::Counter counter) const {
    if (reader_ == nullptr)
        return 0;
    const QorImportSettings& s = reader_->Settings();
    switch (counter) {
    case QorImportDialogLayout::kMeshes:
        return s.meshObjects;
    case QorImportDialogLayout::kLights:
        return s.lights;
    case QorImportDialogLayout::kCameras:
        return s.cameras;
    case QorImportDialogLayout::kHelpers:
        return reader_->Helpers();
    case QorImportDialogLayout::kMaterials:
        return s.materials;
    case QorImportDialogLayout::kFaces:
        return s.faces;
    case QorImportDialogLayout::kVertices:
        return s.vertices;
    default:
        return 0;
    }
}

double QorImportDialogModel::GetSize() const {
    return reader_ != nullptr ? reader_->Settings().size : 0.0;
}

double QorImportDialogModel::ClampScale(double scale) {
    scale = std::fabs(scale);
    if (scale > kMaxScale)
        return kMaxScale;
    if (!(scale >= kMinScale))
        return kMinScale;
    return scale;
}

void QorImportDialogModel::ApplyOptions() {
    SetScale(ClampScale(GetScale()));
}

void QorImportDialogModel::ScaleDown() {
    if (GetScale() > kMinScale)
        SetScale(GetScale() * 0.1);
    ApplyOptions();
}

void QorImportDialogModel::ScaleUp() {
    if (GetScale() < kMaxScale)
        SetScale(GetScale() * 10.0);
    ApplyOptions();
}

bool QorImportDialogModel::Run(bool scan, bool fresh, const char* failed, QorImportTrial* trial,
                               std::unique_ptr<QorImportTrial>* dropOnFailure) {
    QorImportSettings& settings = reader_->Settings();
    reader_->ResetStatistics();
    settings.mode = scan ? QorImportSettings::kModeScan : QorImportSettings::kModeImport;
    reader_->SetWorld(trial != nullptr ? trial->GetWorld() : global_.GetWorld());
    QorString failure;
    const auto run = [&] { return reader_->Run(fileName_, fresh, failure); };
    // A build straight into the scene takes out again what it built when memory runs out in it.
    bool passNoMemory = false;
    const bool read = trial != nullptr ? trial->Run(run) : QorImportGuard::RealPass(global_, run, passNoMemory);
    const bool noMemory = (trial != nullptr ? trial->RanOutOfMemory() : passNoMemory) || reader_->RefusedForMemory();
    const bool nonFinite = trial != nullptr && trial->BuiltNonFinite();
    // The reader keeps no world between runs: "new" replaces the open one.
    reader_->SetWorld(nullptr);
    // A failed trial's world goes before anything more is asked of the heap: where memory ran out
    // in it, that is what gives memory back for the lines below.
    if (!read && dropOnFailure != nullptr)
        dropOnFailure->reset();
    // Values that are not finite make a damaged file, in the reader's own words; the 3D Studio
    // reader's are its damage line.
    if (nonFinite && failure.IsEmpty() && failed == nullptr)
        failure = QorString(QorImport3DS::kDamaged);
    if (settings.skippedLines > 0 || settings.skippedFaces > 0 || settings.skippedIndices > 0)
        settings.AddMessage(QorString(SkippedLine(settings).c_str()));
    if (noMemory)
        settings.AddMessage(QorString(QorImportTrial::kNoMemory));
    // A file with nothing to import has said so in its own words; the 3D Studio dialog has no
    // line of its own.
    if (!read && (!settings.noGeometry || noMemory) && (!failure.IsEmpty() || failed != nullptr))
        settings.AddMessage(failure.IsEmpty() ? QorString(failed) : failure);
    settings.size = 0.0;
    if (settings.vertices >= 3) {
        const QorVector span(settings.boundsMaximum.x - settings.boundsMinimum.x,
                             settings.boundsMaximum.y - settings.boundsMinimum.y,
                             settings.boundsMaximum.z - settings.boundsMinimum.z, 0.0);
        settings.size = QorMath::RoundTo3Decimals(span.Length());
    }
    return read;
}

bool QorImportDialogModel::TrialImport(std::unique_ptr<QorImportTrial>& trial) {
    QorImportSettings& settings = reader_->Settings();
    const bool read = Run(false, true, layout_->importFailed, trial.get(), &trial);
    const bool imported = read && trial->HoldsSomething();
    if (!imported)
        trial.reset();
    // A reader may answer success for a file it built nothing from (.x files do).
    if (read && !imported)
        settings.AddMessage(QorString(QorImportSettings::kNoGeometry));
    return imported;
}

bool QorImportDialogModel::PlanImport() {
    QorImportSettings& settings = reader_->Settings();
    QorImportTrial scan;
    Run(true, true, nullptr, &scan);
    QorImportGuard::AfterScan();
    // What the scan read is what every pass reads: the file and its libraries, held once.
    const QorImportSource* source = QorImportSource::Current();
    const QorImportCounts counts = reader_->Counts(
        source != nullptr ? source->GetHeldBytes() : QorImportGuard::FileBytes(fileName_.ToStdString()));
    const bool noMemory = scan.RanOutOfMemory() || reader_->RefusedForMemory();
    const QorImportGuard::PlanAnswer plan =
        QorImportGuard::Check(global_, reader_->Kind(), counts, sceneChoice_ != kResetScene);
    if (!noMemory && !plan.refused) {
        // The trial's lines follow.
        settings.ClearMessages();
        return true;
    }
    // The scan's own lines stay: the .x reader's says what its plan refused.
    for (const std::string& line : plan.lines)
        settings.AddMessage(QorString(line.c_str()));
    // A scan that ran out of memory has said so already.
    if (plan.refused && (!noMemory || plan.text != QorImportTrial::kNoMemory))
        settings.AddMessage(QorString(plan.text.c_str()));
    if (layout_->importFailed != nullptr)
        settings.AddMessage(QorString(layout_->importFailed));
    return false;
}

void QorImportDialogModel::Load(const QorString& path) {
    if (reader_ == nullptr)
        return;
    fileName_ = path;
    // The scan builds nothing, but reads the whole file: in a world of its own, memory that runs
    // out on the way is a failed "Load..." like any other. A read of its own: "Import!" reads again.
    const QorImportSource source;
    QorImportTrial trial;
    scanned_ = Run(true, true, layout_->loadFailed, &trial);
}

void QorImportDialogModel::Import() {
    if (reader_ == nullptr)
        return;
    // One read for the whole run: the scan and the build read the same bytes, whatever happens to
    // the file meanwhile.
    const QorImportSource source;
    QorImportSettings& settings = reader_->Settings();
    settings.CentreFromBounds();
    // The file is imported first into a world of its own, whichever the scene choice: a file that
    // is gone, damaged or holds nothing to import gets one answer either way and keeps the scene
    // and its undo history. The dialog shows the choice, so the reset asks nothing more.
    const QorVector centre = settings.centre;
    if (!PlanImport())
        return;
    // The scan's centre stands: bounds of transformed points (STL) moved with the plan's centre.
    // Without a good scan the plan's own scan gives it.
    if (scanned_)
        settings.centre = centre;
    else
        settings.CentreFromBounds();
    bool noMemory = false;
    {
        // The file is built once, into the trial; it is moved into the scene once it brought
        // something in. Its world goes before anything more is asked of the heap: where memory ran
        // out in it, that is what gives memory back.
        auto trial = std::make_unique<QorImportTrial>(global_, sceneChoice_ == kResetScene);
        if (!TrialImport(trial))
            return;
        if (sceneChoice_ == kResetScene)
            global_.GetScriptManager().Execute(QorString("new"));
        // Run within the import word, whose line may yet be refused for memory: what the import
        // brings is then taken out again. The scene a reset replaced does not come back.
        QorImportGuard::PutBackWhenRefused(global_);
        // Where the new scene has handed out the trial's ids, the reader builds again into it; the
        // ASE reader then builds from the tokens it kept.
        QorImportGuard::MoveIn(global_, *trial, [&] { return Run(false, false, layout_->importFailed, nullptr); },
                               noMemory);
    }
    if (noMemory) {
        settings.AddMessage(QorString(QorImportTrial::kNoMemory));
        if (layout_->importFailed != nullptr)
            settings.AddMessage(QorString(layout_->importFailed));
    }
}

std::vector<QorString> QorImportDialogModel::TakeMessages() {
    std::vector<QorString> lines;
    if (reader_ == nullptr)
        return lines;
    QorImportSettings& settings = reader_->Settings();
    for (int32_t i = 0; i < settings.GetMessageCount(); ++i)
        lines.push_back(settings.GetMessage(i));
    settings.ClearMessages();
    return lines;
}
