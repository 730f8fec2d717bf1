#include "commands/QorImportCommands.h"

#include "command/QorScriptContext.h"
#include "commands/QorImportGuard.h"
#include "commands/QorImportTrial.h"
#include "commands/QorInterchangeDialogs.h"
#include "engine/QorGlobal.h"
#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportOBJ.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"

#include <functional>
#include <memory>
#include <new>
#include <string>

namespace {

// Why the reader's trial brought nothing in: the reader refused the file, or memory ran out while
// it read.
struct TrialVerdict {
    bool failed = false;
    bool noMemory = false;
};

// What a reader's scan counted, for its plan.
template <class Reader>
QorImportCounts ScannedCounts(const Reader&, const QorImportSettings& settings, uint64_t bytes) {
    return QorImportCounts::FromStatistics(settings, 0, bytes);
}
QorImportCounts ScannedCounts(const QorImportASE& reader, const QorImportSettings& settings, uint64_t bytes) {
    return QorImportCounts::FromStatistics(settings, reader.helpers, bytes);
}
QorImportCounts ScannedCounts(const QorImportX& reader, const QorImportSettings& settings, uint64_t bytes) {
    return reader.GetPlanCounts().fileBytes > 0 ? reader.GetPlanCounts()
                                                : QorImportCounts::FromStatistics(settings, 0, bytes);
}
bool RefusedInScan(const QorImportX& reader) {
    return reader.RefusedForMemory();
}
template <class Reader> bool RefusedInScan(const Reader&) {
    return false;
}

// The plan before anything is built: the reader's counting walk (its scan, in a world of its own)
// adds up what the file makes, and the import goes on only when the scene can still be saved with it
// and it fits the memory the process can get. A file the scan cannot read is left to the trial,
// which answers it in its own words. The word's import source holds what the scan read for the passes
// after it. The refusal's text, empty when the import goes on.
template <class Reader, class Run>
std::string PlanRefusal(QorGlobal& global, Reader& reader, QorImportSettings& settings, QorImportPlan::Reader kind,
                        const QorString& path, Run run) {
    QorImportTrial scan;
    const uint8_t mode = settings.mode;
    settings.mode = QorImportSettings::kModeScan;
    reader.SetWorld(scan.GetWorld());
    scan.Run(run);
    reader.SetWorld(global.GetWorld());
    settings.mode = mode;
    QorImportGuard::AfterScan();
    // What the scan read is what every pass reads: the file and its libraries, held once.
    const QorImportSource* source = QorImportSource::Current();
    const uint64_t held = source != nullptr ? source->GetHeldBytes() : QorImportGuard::FileBytes(path.ToStdString());
    const QorImportCounts counts = ScannedCounts(reader, settings, held);
    const bool refused = scan.RanOutOfMemory() || RefusedInScan(reader);
    settings.ResetStatistics();
    if (refused)
        return QorImportTrial::kNoMemory;
    return QorImportGuard::Check(global, kind, counts).text;
}

// The word's answer to a trial that brought nothing in: `text`, unless memory ran out.
int Refuse(QorScriptContext& context, const TrialVerdict& verdict, const char* text) {
    return context.SetError(QorString(verdict.noMemory ? QorImportTrial::kNoMemory : text));
}

// The import of `file` by `run`, once its plan let it go on: the reader builds the file once, into
// a trial made for the scene (its ids follow the scene's, its material lines wait), and only when
// that brought something in is what it built moved into the scene and the lines run there. A file
// that is refused gets `refuse`'s answer and leaves the scene, its ids and its history as they
// were; a move that fails sets `text`, or the memory text when memory ran out (nothing of the file
// then stays).
template <class Reader, class Run>
int ImportFile(QorGlobal& global, QorScriptContext& context, Reader& reader, QorImportSettings& settings,
               QorImportPlan::Reader kind, const QorString& file, Run run,
               const std::function<int(const TrialVerdict&)>& refuse, const std::function<QorString()>& text) {
    if (const std::string refusal = PlanRefusal(global, reader, settings, kind, file, run); !refusal.empty())
        return context.SetError(QorString(refusal.c_str()));
    auto trial = std::make_unique<QorImportTrial>(global, false);
    TrialVerdict verdict;
    reader.SetWorld(trial->GetWorld());
    verdict.failed = !trial->Run(run);
    verdict.noMemory = trial->RanOutOfMemory();
    reader.SetWorld(global.GetWorld());
    const bool holds = !verdict.failed && trial->HoldsSomething();
    bool moved = false;
    bool noMemory = false;
    if (holds) {
        QorImportGuard::PutBackWhenRefused(global);
        moved = QorImportGuard::MoveIn(global, *trial, run, noMemory);
    }
    // The trial's world goes before anything more is asked of the heap: where memory ran out in
    // it, that is what gives memory back.
    trial.reset();
    if (moved)
        return 1;
    if (!holds)
        return refuse(verdict);
    // Refused as any word that runs out: the words its material lines ran put back what they set,
    // and the selection comes back.
    if (noMemory)
        throw std::bad_alloc();
    context.SetError(text());
    return -1;
}

// ImportFile with the texts most words give: `failed` for a file the reader refused, the
// no-geometry text for one that holds nothing to import.
template <class Reader, class Run>
int ImportFile(QorGlobal& global, QorScriptContext& context, Reader& reader, QorImportSettings& settings,
               QorImportPlan::Reader kind, const QorString& file, Run run, const char* failed) {
    return ImportFile(
        global, context, reader, settings, kind, file, run,
        [&](const TrialVerdict& verdict) {
            return Refuse(context, verdict,
                          verdict.failed && !settings.noGeometry ? failed : QorImportSettings::kNoGeometry);
        },
        [&] { return QorString(settings.noGeometry ? QorImportSettings::kNoGeometry : failed); });
}

} // namespace

int QorImportCommands::Execute(QorScriptContext& context, int32_t id) {
    // One import word reads its file (and the libraries it names) once: the scan and the build
    // read the same bytes. A dialog's runs have sources of their own.
    const QorImportSource source;
    switch (id) {
    case kImport3ds:
        return Import3ds(context);
    case kImportAse:
        return ImportAse(context);
    case kImportRaw:
        return ImportRaw(context);
    case kImportObj:
        return ImportObj(context);
    case kImportStl:
        return ImportStl(context);
    case kImportX:
        return ImportX(context);
    default:
        return 0;
    }
}

int QorImportCommands::ImportRaw(QorScriptContext& context) {
    QorImportOBJ reader(global_.GetWorld());
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.dialog)
        return RunDialog(kImportRaw);
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const auto read = [&] { return reader.Read(options.file); };
    return ImportFile(global_, context, reader, reader, QorImportPlan::kRawOBJ, options.file, read, kRawFailed);
}

int QorImportCommands::ImportObj(QorScriptContext& context) {
    QorImportWaveOBJ reader(global_.GetWorld(), &global_.GetScriptManager());
    QorString file;
    bool dialog = false;
    while (!context.IsAtEnd()) {
        if (context.MatchSymbol("-dialog")) {
            dialog = true;
        } else if (context.MatchSymbol("-file")) {
            if (!context.GetString(file, QorString(kFilenameMissing)))
                return -1;
        } else if (context.MatchSymbol("-nogroup")) {
            reader.createMainGroup = 0;
        } else if (context.MatchSymbol("-flipyz")) {
            reader.flipYZ = 1;
        } else if (context.MatchSymbol("-flipnormals")) {
            reader.flipNormals = 1;
        } else if (context.MatchSymbol("-recomputenormals")) {
            reader.forceNormals = 1;
        } else if (context.MatchSymbol("-noweld")) {
            reader.weld = 0;
        } else if (context.MatchSymbol("-autocenter")) {
            reader.autoCentre = 1;
        } else if (context.MatchSymbol("-scale")) {
            if (!context.GetFloat(reader.scale, QorString(kScaleMissing)))
                return -1;
        } else {
            // A token that is no symbol has already set an error of its own; ours replaces it.
            return context.SetError(QorString(kUnknownParameter));
        }
    }
    if (context.IsTestMode())
        return 1;
    // The dialog has an importer of its own: the options above do not reach it.
    if (dialog)
        return RunDialog(kImportObj);
    if (file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const auto read = [&] { return reader.Import(file); };
    return ImportFile(global_, context, reader, reader, QorImportPlan::kWaveOBJ, file, read, kObjFailed);
}

int QorImportCommands::ImportStl(QorScriptContext& context) {
    QorImportSTL reader(global_.GetWorld());
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.dialog)
        return RunDialog(kImportStl);
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const auto read = [&] { return reader.Read(options.file); };
    return ImportFile(global_, context, reader, reader, QorImportPlan::kSTL, options.file, read, kStlFailed);
}

int QorImportCommands::Import3ds(QorScriptContext& context) {
    QorImport3DS reader(global_.GetWorld(), &global_.GetScriptManager());
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.dialog)
        return RunDialog(kImport3ds);
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    QorString error;
    const auto read = [&] { return reader.Read(options.file, &error); };
    return ImportFile(
        global_, context, reader, reader.settings, QorImportPlan::k3DS, options.file, read,
        [&](const TrialVerdict& verdict) {
            return verdict.noMemory || !verdict.failed
                       ? Refuse(context, verdict, QorImportSettings::kNoGeometry)
                       : context.SetError(error.IsEmpty() ? QorString(QorImport3DS::kDamaged) : error);
        },
        [&] { return error; });
}

int QorImportCommands::ImportAse(QorScriptContext& context) {
    QorImportASE reader(global_.GetWorld(), &global_.GetScriptManager());
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.dialog)
        return RunDialog(kImportAse);
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const auto read = [&] { return reader.Import(options.file, true); };
    return ImportFile(global_, context, reader, reader.settings, QorImportPlan::kASE, options.file, read, kAseFailed);
}

int QorImportCommands::ImportX(QorScriptContext& context) {
    QorImportX reader(global_.GetWorld(), &global_.GetScriptManager());
    Options options;
    if (!ReadOptions(context, kOptionDialog | kOptionFile, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.dialog)
        return RunDialog(kImportX);
    if (options.file.IsEmpty())
        return context.SetError(QorString(kFilenameMissing));
    const auto read = [&] { return reader.Import(options.file); };
    return ImportFile(
        global_, context, reader, reader.settings, QorImportPlan::kX, options.file, read,
        [&](const TrialVerdict& verdict) {
            return Refuse(context, verdict, reader.RefusedForMemory() ? QorImportTrial::kNoMemory : kXFailed);
        },
        [&] { return QorString(reader.RefusedForMemory() ? QorImportTrial::kNoMemory : kXFailed); });
}

int QorImportCommands::RunDialog(int32_t word) {
    if (QorInterchangeDialogs* dialogs = QorInterchangeDialogs::Installed())
        dialogs->RunImportDialog(word);
    return 1;
}
