// What an import builds is planned before it is built. Files built to attack the readers (floods of
// materials, nodes and vertices) are imported within their plan or refused from it before anything
// is built, through the word and both scene choices of the dialog, under an address limit; memory
// that runs out in the real pass after a good trial ends in the same refusal with the scene and
// its history kept; and for files of real shape the plan is within a quarter of the peak the
// import reaches. Each staged in a copy of this test whose address space is held (the sanitizer's
// heap ends the program where memory runs out instead of throwing: skipped there).

#include "commands/CommandsTestSupport.h"
#include "support/AddressLimit.h"
#include "support/ImportFloodFiles.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorImportGuard.h"
#include "commands/QorImportTrial.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "interchange/import/QorImportPlan.h"
#include "interchange/import/QorImportSTL.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "interchange/import/QorImportX.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using vantor_test::LiftAddressLimit;
using vantor_test::SetAddressLimit;

// A field of /proc/self/status in bytes.
uint64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtoull(line.c_str() + prefix.size(), nullptr, 10) * 1024;
    return 0;
}



class QorImportPlanDeathTest : public CommandsFixture, protected vantor_test::ChildChecks {
protected:
    // The scene every try starts from: a cube of our own with one undo step.
    void FreshScene() {
        Expect(Run("new").done && Run("create polyCube Keep").done, "the scene is made");
        // The fixture's listener keeps every message it hears: a flood's would take the memory
        // the import is measured against.
        listener.reset();
        nodes_ = global.GetWorld()->GetNodeCount(true);
        undos_ = global.GetHistory().GetUndoCount();
        newest_ = global.GetHistory().GetUndoAt(0);
        news_ = NewLinesRun();
        resources_ = global.GetResourceManager().GetNextId();
    }

    void ExpectSceneKept(bool sameIds) {
        Expect(global.GetWorld()->GetNodeCount(true) == nodes_, "the scene keeps its nodes");
        Expect(global.GetWorld()->FindNodeByName("Keep", false) != nullptr, "the cube is there");
        Expect(global.GetHistory().GetUndoCount() == undos_ && global.GetHistory().GetUndoAt(0) == newest_,
               "the undo history is as it was");
        Expect(NewLinesRun() == news_, "the scene was not reset");
        if (sameIds)
            Expect(global.GetResourceManager().GetNextId() == resources_, "no resource was filed");
    }

    static bool Has(const std::vector<QorString>& lines, const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QorString& line) { return line.ToStdString().rfind(start, 0) == 0; });
    }

    int32_t nodes_ = 0;
    int32_t undos_ = 0;
    const QorHistoryRecord* newest_ = nullptr;
    int32_t news_ = 0;
    int32_t resources_ = 0;
};

struct Flood {
    const char* name;
    int32_t word;
    const char* command;
    const char* extension;
    // The file at a size that fits and at one the plan refuses under the limit.
    std::string fits;
    std::string refused;
};

constexpr rlim_t kHeadroom = rlim_t{768} << 20;

std::vector<Flood> Floods() {
    using namespace import_flood;
    return {
        {"3DS materials", QorImportCommands::kImport3ds, "import3ds", "3ds", Materials3DS(20), Materials3DS(40000)},
        {"ASE materials", QorImportCommands::kImportAse, "importase", "ase", MaterialsASE(20), MaterialsASE(40000)},
        {"OBJ materials", QorImportCommands::kImportObj, "importobj", "obj", MaterialsMTL(20), MaterialsMTL(40000)},
        {".x materials", QorImportCommands::kImportX, "importx", "x", MaterialsX(20), MaterialsX(40000)},
        {".x nodes", QorImportCommands::kImportX, "importx", "x", NodesX(50, false), NodesX(200000, false)},
        {".x nodes, compressed", QorImportCommands::kImportX, "importx", "x", NodesX(50, true), NodesX(200000, true)},
        {".x vertices through instancing", QorImportCommands::kImportX, "importx", "x", InstancedX(100, 2),
         InstancedX(100, 500)},
    };
}

TEST_F(QorImportPlanDeathTest, FloodsAreImportedWithinTheirPlanOrRefusedFromIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto floods = [this] {
        for (const Flood& flood : Floods()) {
            for (const bool fits : {true, false}) {
                const std::string size = fits ? " that fits" : " past the plan";
                std::string path = Path(std::string("flood.") + flood.extension);
                if (flood.word == QorImportCommands::kImportObj) {
                    // The flood is in the library the OBJ file names.
                    std::ofstream(Path("flood.mtl")) << (fits ? flood.fits : flood.refused);
                    std::ofstream(path) << import_flood::MaterialsOBJ("flood.mtl");
                } else {
                    std::ofstream(path, std::ios::binary) << (fits ? flood.fits : flood.refused);
                }
                stage_ = flood.name + size + ", the word";
                FreshScene();
                const int32_t ids = global.GetWorld()->GetNextId();
                SetAddressLimit(StatusBytes("VmSize") + kHeadroom);
                const Outcome word = Run(std::string(flood.command) + " -file \"" + path + "\"");
                LiftAddressLimit();
                if (fits) {
                    Expect(word.done, "imports: \"" + word.text + "\"");
                } else {
                    Expect(!word.done && word.text == QorImportTrial::kNoMemory, "answers \"" + word.text + "\"");
                    // Refused before the real pass took a node id in the scene.
                    Expect(global.GetWorld()->GetNextId() == ids, "nothing was built in the scene");
                    ExpectSceneKept(true);
                }
                for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
                    stage_ = flood.name + size +
                             (choice == QorImportDialogModel::kResetScene ? ", Reset Scene" : ", Merge with Scene");
                    FreshScene();
                    QorImportDialogModel model(global, flood.word);
                    model.SetSceneChoice(choice);
                    SetAddressLimit(StatusBytes("VmSize") + kHeadroom);
                    model.Load(QorString(path.c_str()));
                    model.TakeMessages();
                    model.Import();
                    LiftAddressLimit();
                    const std::vector<QorString> lines = model.TakeMessages();
                    if (fits) {
                        Expect(!Has(lines, QorImportTrial::kNoMemory), "imports");
                        Expect(global.GetWorld()->GetNodeCount(true) > (choice == 0 ? 1 : nodes_), "imports nodes");
                        continue;
                    }
                    // Refused from the plan, before the trial: its lines give the figures.
                    Expect(Has(lines, "Planned: "), "the dialog gives the planned figure");
                    Expect(Has(lines, "Available: "), "the dialog gives the available figure");
                    Expect(Has(lines, QorImportTrial::kNoMemory), "the dialog shows the memory line");
                    ExpectSceneKept(true);
                }
            }
        }
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(floods()), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// `objects` OBJ objects, each a grid of side × side quads as triangles.
std::string ObjectsOBJ(int objects, int side) {
    std::string text;
    int base = 0;
    const int across = side + 1;
    for (int o = 0; o < objects; ++o) {
        text += "o Part" + std::to_string(o) + "\n";
        for (int y = 0; y < across; ++y)
            for (int x = 0; x < across; ++x)
                text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(o) + "\n";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int a = base + y * across + x + 1;
                text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + across + 1) +
                        " " + std::to_string(a + across) + "\n";
            }
        base += across * across;
    }
    return text;
}

// A million groups of one face each, and a million objects with nothing in them, under a 4 GB
// address limit: imported, or refused from the plan with nothing built (for memory, or because the
// scene could not be saved with them), and never an abort.
TEST_F(QorImportPlanDeathTest, AMillionGroupsOrObjectsEndInAVerdictUnderTheLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::string (*make)(int);
    } rows[] = {{"a million one-face groups", import_flood::GroupsOBJ},
                {"a million bare objects", import_flood::BareObjectsOBJ}};
    const auto run = [&] {
        for (const auto& row : rows) {
            const std::string path = Path("million.obj");
            std::ofstream(path) << row.make(1000000);
            stage_ = row.name;
            FreshScene();
            const int32_t ids = global.GetWorld()->GetNextId();
            SetAddressLimit(rlim_t{4} << 30);
            const Outcome word = Run("importobj -file \"" + path + "\"");
            LiftAddressLimit();
            if (!word.done) {
                Expect(word.text == QorImportTrial::kNoMemory ||
                           word.text.rfind("The scene is too large to be saved: ", 0) == 0,
                       "answers \"" + word.text + "\"");
                Expect(global.GetWorld()->GetNextId() == ids, "refused before anything was built");
                ExpectSceneKept(true);
            }
        }
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// Memory taken by another consumer once the real pass begins: the address space held where it is,
// the heap's free room filled, and a little given back, so the pass runs out partway through.
class Ballast {
public:
    Ballast() { blocks_.reserve(size_t{1} << 20); }
    ~Ballast() { Release(); }
    void Fill(size_t leave) {
        SetAddressLimit(StatusBytes("VmSize"));
        try {
            while (blocks_.size() < blocks_.capacity()) {
                blocks_.push_back(new char[kBlock]);
                blocks_.back()[0] = 1;
            }
        } catch (const std::bad_alloc&) {
        }
        for (size_t freed = 0; freed < leave && !blocks_.empty(); freed += kBlock) {
            delete[] blocks_.back();
            blocks_.pop_back();
        }
    }
    void Release() {
        for (char* block : blocks_)
            delete[] block;
        blocks_.clear();
        LiftAddressLimit();
    }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<char*> blocks_;
};

// `objects` OBJ objects as ObjectsOBJ makes them, each with a material of its own from the library
// `library` beside the file.
std::string ObjectsWithMaterialsOBJ(int objects, int side, const std::string& library) {
    std::string text = "mtllib " + library + "\n";
    const std::string plain = ObjectsOBJ(objects, side);
    int part = 0;
    size_t at = 0;
    while (at < plain.size()) {
        const size_t end = plain.find('\n', at) + 1;
        const std::string line = plain.substr(at, end - at);
        text += line;
        if (line.rfind("o ", 0) == 0)
            text += "usemtl Paint" + std::to_string(part++) + "\n";
        at = end;
    }
    return text;
}

std::string MaterialLibrary(int materials) {
    std::string text;
    for (int m = 0; m < materials; ++m)
        text += "newmtl Paint" + std::to_string(m) + "\nKd 0.5 0.25 0.125\nNs 20\n";
    return text;
}

// Memory that runs out while what the import built moves into the scene, after the plan and the
// trial found the file good: the heap has a few megabytes left as the move starts, which its
// thousand material lines need many times over, so it runs out while it moves or while they run. The same refusal, and what moved is taken out
// again (the word and "Merge with Scene" keep the scene and its history; "Reset Scene" has replaced
// the scene as asked, and holds nothing of the file).
TEST_F(QorImportPlanDeathTest, MemoryRunningOutInTheMoveIntoTheSceneKeepsTheScene) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [this] {
        const std::string path = Path("parts.obj");
        constexpr int kParts = 1000;
        std::ofstream(Path("parts.mtl")) << MaterialLibrary(kParts);
        std::ofstream(path) << ObjectsWithMaterialsOBJ(kParts, 2, "parts.mtl");
        Ballast ballast;
        QorImportGuard::SetRealPassHook([&] { ballast.Fill(size_t{4} << 20); });

        stage_ = "the word";
        FreshScene();
        const Outcome word = Run("importobj -file \"" + path + "\"");
        ballast.Release();
        Expect(!word.done && word.text == QorImportTrial::kNoMemory, "answers \"" + word.text + "\"");
        Expect(global.GetResourceManager().FindByName(QorString("Paint0"), false) == nullptr, "no material stays");
        ExpectSceneKept(false);

        for (int32_t choice : {QorImportDialogModel::kMergeWithScene, QorImportDialogModel::kResetScene}) {
            stage_ = choice == QorImportDialogModel::kResetScene ? "Reset Scene" : "Merge with Scene";
            FreshScene();
            QorImportDialogModel model(global, QorImportCommands::kImportObj);
            model.SetSceneChoice(choice);
            model.Load(QorString(path.c_str()));
            model.TakeMessages();
            model.Import();
            ballast.Release();
            const std::vector<QorString> lines = model.TakeMessages();
            Expect(Has(lines, QorImportTrial::kNoMemory), "the dialog shows the memory line");
            Expect(Has(lines, "Import failed!"), "the dialog shows \"Import failed!\"");
            Expect(global.GetWorld()->FindNodeByName("Part0", false) == nullptr, "nothing of the file stays");
            Expect(global.GetResourceManager().FindByName(QorString("Paint0"), false) == nullptr,
                   "no material stays");
            if (choice == QorImportDialogModel::kMergeWithScene)
                ExpectSceneKept(false);
            else
                Expect(NewLinesRun() == news_ + 1 && global.GetWorld()->FindNodeByName("Keep", false) == nullptr,
                       "the scene was reset as asked");
        }

        QorImportGuard::SetRealPassHook(nullptr);
        stage_ = "then the file imports";
        FreshScene();
        Expect(Run("importobj -file \"" + path + "\"").done &&
                   global.GetWorld()->FindNodeByName(QorString(("Part" + std::to_string(kParts - 1)).c_str()), false) != nullptr &&
                   global.GetResourceManager().FindByName(QorString("Paint0"), false) != nullptr,
               "the file imports with its materials");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// The counts a reader's scan gives for the file, as the word plans them.
template <class Reader>
QorImportCounts ScanCounts(Reader& reader, QorImportSettings& settings, const std::string& path, bool fromPlan) {
    settings.mode = QorImportSettings::kModeScan;
    QorImportTrial trial;
    reader.SetWorld(trial.GetWorld());
    trial.Run([&] { return reader.Import(QorString(path.c_str())); });
    reader.SetWorld(nullptr);
    const uint64_t bytes = QorImportGuard::FileBytes(path);
    if constexpr (std::is_same_v<Reader, QorImportX>)
        if (fromPlan)
            return reader.GetPlanCounts();
    return QorImportCounts::FromStatistics(settings, 0, bytes);
}

struct Shaped {
    const char* name;
    const char* command;
    const char* extension;
    QorImportPlan::Reader reader;
    std::string bytes;
};

// Files of real shape: the plan against the peak the word's import reaches (its scan, trial and
// real pass), measured as the high-water mark of the resident memory of a copy of this test.
TEST_F(QorImportPlanDeathTest, ThePlanOfARealShapedFileIsWithinAQuarterOfItsPeak) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap and shadow memory are no measure of this program's";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Shaped rows[] = {
        {"OBJ of 100,000 faces in one group", "importobj", "obj", QorImportPlan::kWaveOBJ, import_flood::GridOBJ(224)},
        {"OBJ of 100,000 faces in 100,000 groups", "importobj", "obj", QorImportPlan::kWaveOBJ,
         import_flood::GridOBJ(224, true)},
        {"STL of 1,000,000 triangles", "importstl", "stl", QorImportPlan::kSTL, import_flood::GridSTL(708)},
        {".x of 100 instanced frames", "importx", "x", QorImportPlan::kX, import_flood::InstancedX(50, 100)},
        {".x of 8,000 frames of a triangle each", "importx", "x", QorImportPlan::kX,
         import_flood::FramesOfOneTriangleX(8000)},
        // What the items above do not show: a face's corners, texture coordinates and normals no face
        // uses, groups that get no face.
        {"OBJ face of 1,000,000 corners over three vertices", "importobj", "obj", QorImportPlan::kWaveOBJ,
         import_flood::ManyCornersOBJ(1000000)},
        {"OBJ of 2,000,000 bare vt and vn lines no face uses", "importobj", "obj", QorImportPlan::kWaveOBJ,
         import_flood::UnusedAttributesOBJ(1000000)},
        {"OBJ of 1,000,000 empty groups and a triangle", "importobj", "obj", QorImportPlan::kWaveOBJ,
         import_flood::EmptyGroupsOBJ(1000000)},
    };
    for (const Shaped& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(std::string("shaped.") + row.extension);
        std::ofstream(path, std::ios::binary) << row.bytes;
        const auto measure = [&] {
            stage_ = row.name;
            QorImportCounts counts;
            if (row.reader == QorImportPlan::kWaveOBJ) {
                QorImportWaveOBJ reader(nullptr, nullptr);
                counts = ScanCounts(reader, reader, path, false);
            } else if (row.reader == QorImportPlan::kSTL) {
                QorImportSTL reader(nullptr);
                reader.mode = QorImportSettings::kModeScan;
                QorImportTrial trial;
                reader.SetWorld(trial.GetWorld());
                trial.Run([&] { return reader.Read(QorString(path.c_str())); });
                counts = QorImportCounts::FromStatistics(reader, 0, QorImportGuard::FileBytes(path));
            } else {
                QorImportX reader(nullptr, nullptr);
                counts = ScanCounts(reader, reader.settings, path, true);
            }
            const uint64_t planned = QorImportPlan::PlannedBytes(row.reader, counts);
            malloc_trim(0);
            // The high-water mark starts again from what is resident now.
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";
            clear.close();
            if (!clear) {
                std::fprintf(stderr, "the resident peak cannot be reset here: not measured\n");
                return 0;
            }
            const uint64_t before = StatusBytes("VmRSS");
            const Outcome outcome = Run(std::string(row.command) + " -file \"" + path + "\"");
            const uint64_t peak = StatusBytes("VmHWM") - before;
            Expect(outcome.done, "imports: " + outcome.text);
            const double ratio = static_cast<double>(planned) / static_cast<double>(peak);
            std::fprintf(
                stderr,
                "%s: %llu nodes, %llu surfaces, %llu vertices, %llu faces, %llu corners, %llu vt/vn, %llu group "
                "lines, %llu file bytes: plan %s, peak %s, ratio %.3f\n",
                row.name, static_cast<unsigned long long>(counts.nodes),
                static_cast<unsigned long long>(counts.surfaces), static_cast<unsigned long long>(counts.vertices),
                static_cast<unsigned long long>(counts.faces), static_cast<unsigned long long>(counts.corners),
                static_cast<unsigned long long>(counts.attributes), static_cast<unsigned long long>(counts.messages),
                static_cast<unsigned long long>(counts.fileBytes), QorImportPlan::Megabytes(planned).c_str(),
                QorImportPlan::Megabytes(peak).c_str(), ratio);
            Expect(ratio >= 0.75 && ratio <= 1.25, "the plan is within a quarter of the peak");
            vantor_test::RemoveTestRoot();
            return ok_ && std::getenv("VANTOR_PLAN_SHOW") == nullptr ? 0 : 1;
        };
        EXPECT_EXIT(std::_Exit(measure()), testing::ExitedWithCode(0), "");
    }
}

} // namespace
