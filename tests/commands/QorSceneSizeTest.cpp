// The largest scene a file holds: every scene whose save size can be stated (2 GB less a byte) saves
// and opens again; a scene past what a file holds is refused by its save, and an import that would
// make one by its plan, with a text that says so, writing nothing and keeping the scene. The range is
// lowered through a test hook, so a scene past it needs no 2 GB to build.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryManager.h"
#include "core/QorSceneFile.h"
#include "core/SaveLimit.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/AddressLimit.h"
#include "support/ImportFloodFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

constexpr const char* kTooLarge = "The scene is too large to be saved: ";

uint32_t HeaderU(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// A collapsed plane of segments × segments, and whether a save limit below its save size refuses it.
struct SizeRow {
    const char* name;
    int segments;
    bool limitBelowScene;
};

class QorSceneSizeTest : public CommandsFixture {
protected:
    struct Mesh {
        int32_t vertices = -1;
        int32_t triangles = -1;
        int32_t faces = -1;
        bool operator==(const Mesh&) const = default;
    };

    // The collapsed mesh of the node named "Big".
    Mesh BigMesh() const {
        Mesh mesh;
        const QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString("Big"), false);
        if (node == nullptr || node->GetStack().GetCount() == 0)
            return mesh;
        const auto* collapsed = dynamic_cast<const QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
        const auto* object = collapsed != nullptr ? dynamic_cast<const QorObject*>(collapsed->GetResource()) : nullptr;
        if (object == nullptr || object->GetSurfaceCount() != 1)
            return mesh;
        mesh.vertices = object->GetVertexCount();
        mesh.triangles = object->GetTriangleCount();
        if (const auto* surface = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(0)))
            mesh.faces = surface->GetFaceCount();
        return mesh;
    }

    void BuildPlane(int segments) {
        for (const std::string& line :
             {std::string("create polyplane \"Big\""), "trsetvalue widthsegments " + std::to_string(segments),
              "trsetvalue depthsegments " + std::to_string(segments), std::string("trcollapse")})
            ASSERT_TRUE(Run(line).done) << line;
    }

    // The row's plane saved (or refused) and opened again.
    void RunRow(const SizeRow& row) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(BuildPlane(row.segments));
        const Mesh mesh = BigMesh();
        ASSERT_EQ(mesh.triangles, 2 * row.segments * row.segments);
        const int32_t size = global.GetSaveSize(0);
        ASSERT_GT(size, 0);
        const std::string path = Path("big.yvf");
        if (row.limitBelowScene) {
            ExpectSaveRefused(static_cast<uint32_t>(size), Path("refused.yvf"));
            return;
        }
        const Outcome saved = Run("saveas -file \"" + path + "\"");
        ASSERT_TRUE(saved.done) << saved.text;
        {
            std::ifstream file(path, std::ios::binary);
            std::vector<uint8_t> header(12);
            file.read(reinterpret_cast<char*>(header.data()), 12);
            EXPECT_EQ(HeaderU(header, 4), static_cast<uint32_t>(size));
            std::printf("%s: %d triangles, %d bytes before compression (%.1f per triangle), %lld on disk\n", row.name,
                        mesh.triangles, size, static_cast<double>(size) / mesh.triangles,
                        static_cast<long long>(std::filesystem::file_size(path)));
        }
        ASSERT_TRUE(Run("new").done);
        ASSERT_EQ(BigMesh(), Mesh());
        const Outcome opened = Run("open -file \"" + path + "\"");
        ASSERT_TRUE(opened.done) << opened.text;
        EXPECT_EQ(BigMesh(), mesh);
        EXPECT_EQ(global.GetSaveSize(0), size);
    }

    // save and saveas refuse the scene past a limit a byte below it: no file written or changed,
    // the scene, its name and its title as they were.
    void ExpectSaveRefused(uint32_t size, const std::string& path) {
        const std::string named = Path("named.yvf");
        ASSERT_TRUE(Run("saveas -file \"" + named + "\"").done);
        const std::vector<uint8_t> before = vantor_test::ReadBytes(named);
        const std::vector<uint8_t> scene = Scene();
        window.titles.clear();
        const SaveLimit limit(size - 1);
        const std::string text = QorSceneFile::TooLargeText(size);
        EXPECT_TRUE(StartsWith(text, kTooLarge)) << text;
        const Outcome saveAs = Run("saveas -file \"" + path + "\"");
        EXPECT_FALSE(saveAs.done);
        EXPECT_EQ(saveAs.text, text);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ScenePath(), named);
        EXPECT_TRUE(window.titles.empty());
        const Outcome save = Run("save");
        EXPECT_FALSE(save.done);
        EXPECT_EQ(save.text, text);
        EXPECT_EQ(vantor_test::ReadBytes(named), before);
        EXPECT_EQ(engine_test::FirstDifference(Scene(), scene), -1);
        // Nothing left behind beside it either.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find("refused"), std::string::npos) << entry.path();
    }
};

// The slow stage takes the large plane: it builds, saves and opens 8 M triangles.
using QorLargeSceneTest = QorSceneSizeTest;
using QorSceneSizeDeathTest = QorSceneSizeTest;

TEST_F(QorSceneSizeTest, ScenesWithinTheLimitSaveAndOpenAndScenesPastItAreRefused) {
    const SizeRow rows[] = {
        {"a collapsed plane", 30, false},
        {"a collapsed plane past a limit a byte below it", 30, true},
    };
    for (const SizeRow& row : rows) {
        ASSERT_TRUE(Run("new").done);
        RunRow(row);
    }
}

// A plane of 5.8 M triangles: 1.1 GB before compression, past the 1 GB a file was once held to. It
// holds about 5 GB while it is built, saved and opened again.
TEST_F(QorLargeSceneTest, ACollapsedPlanePastOneGigabyteSavesAndOpensWithItsCounts) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow and red zones would hold the plane's 5 GB several times over";
#endif
    const SizeRow row = {"a collapsed plane past 1 GB before compression", 1700, false};
    RunRow(row);
    EXPECT_GT(global.GetSaveSize(0), int32_t{1} << 30);
}

// One reader's file: the word that imports it, its name and contents, and a side file.
struct ImportRow {
    const char* name;
    const char* word;
    const char* file;
    std::string bytes;
    const char* sideFile = nullptr;
    std::string sideBytes = {};
};

std::vector<ImportRow> ImportRows() {
    using namespace import_flood;
    return {
        {"OBJ grid in one group", "importobj", "grid.obj", GridOBJ(40)},
        {"OBJ grid, a group per triangle", "importobj", "groups.obj", GridOBJ(12, true)},
        {"OBJ groups of one triangle", "importobj", "triangles.obj", GroupsOBJ(300)},
        {"OBJ materials", "importobj", "materials.obj", MaterialsOBJ("materials.mtl"), "materials.mtl",
         MaterialsMTL(30)},
        {"raw OBJ grid", "importraw", "raw.obj", GridOBJ(40)},
        {"STL grid", "importstl", "grid.stl", GridSTL(40)},
        {"3DS materials", "import3ds", "materials.3ds", Materials3DS(30)},
        {"ASE materials", "importase", "materials.ase", MaterialsASE(30)},
        {".x instanced grids", "importx", "instanced.x", InstancedX(10, 20)},
        {".x frames of a triangle each", "importx", "frames.x", FramesOfOneTriangleX(200)},
        {".x empty frames", "importx", "nodes.x", NodesX(100, false)},
    };
}

// What an import adds to the scene's save is planned from its scan: an import that would take the
// save a byte past the limit is refused, scene and history kept; one whose plan the limit leaves
// room for goes on. The plan is at least what the import adds, and at most a quarter more.
TEST_F(QorSceneSizeTest, AnImportThatWouldTakeTheScenePastTheLimitIsRefused) {
    for (const ImportRow& row : ImportRows()) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(row.file);
        std::ofstream(path, std::ios::binary) << row.bytes;
        if (row.sideFile != nullptr)
            std::ofstream(Path(row.sideFile), std::ios::binary) << row.sideBytes;
        const std::string line = std::string(row.word) + " -file \"" + path + "\"";

        ASSERT_TRUE(Run("new").done && Run("create polycube \"Keep\"").done);
        const int32_t scene = global.GetSaveSize(0);
        const Outcome imported = Run(line);
        ASSERT_TRUE(imported.done) << imported.text;
        const int32_t added = global.GetSaveSize(0) - scene;
        ASSERT_GT(added, 0);

        ASSERT_TRUE(Run("new").done && Run("create polycube \"Keep\"").done);
        const std::vector<uint8_t> kept = Scene();
        const int32_t undos = global.GetHistory().GetUndoCount();
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        {
            const SaveLimit limit(static_cast<uint32_t>(scene + added - 1));
            const Outcome refused = Run(line);
            EXPECT_FALSE(refused.done);
            EXPECT_TRUE(StartsWith(refused.text, kTooLarge)) << refused.text;
            EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
            EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
            EXPECT_EQ(engine_test::FirstDifference(Scene(), kept), -1);
        }
        {
            const SaveLimit limit(static_cast<uint32_t>(scene + std::ceil(1.25 * added)));
            const Outcome fits = Run(line);
            EXPECT_TRUE(fits.done) << fits.text << ": " << added << " bytes added";
            EXPECT_EQ(global.GetSaveSize(0), scene + added);
        }
    }
}

// The dialog's "Import!" answers as the word does when the import joins the scene; with "Reset
// Scene" only what the file makes counts, so a scene past the limit still gives way to a file
// within it.
TEST_F(QorSceneSizeTest, TheImportDialogRefusesAMergePastTheLimitAndTakesAReset) {
    const std::string path = Path("grid.obj");
    std::ofstream(path) << import_flood::GridOBJ(20);
    ASSERT_TRUE(Run("create polyplane \"Big\"").done && Run("trsetvalue widthsegments 60").done &&
                Run("trsetvalue depthsegments 60").done && Run("trcollapse").done);
    const int32_t scene = global.GetSaveSize(0);
    const std::vector<uint8_t> kept = Scene();
    const int32_t undos = global.GetHistory().GetUndoCount();
    // Below the plane: the file alone fits, the plane with it does not.
    const SaveLimit limit(static_cast<uint32_t>(scene / 2));

    QorImportDialogModel merge(global, QorImportCommands::kImportObj);
    merge.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
    merge.Load(QorString(path.c_str()));
    merge.TakeMessages();
    merge.Import();
    const std::vector<QorString> lines = merge.TakeMessages();
    bool said = false;
    for (const QorString& line : lines)
        said = said || StartsWith(line.ToStdString(), kTooLarge);
    EXPECT_TRUE(said);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
    EXPECT_EQ(engine_test::FirstDifference(Scene(), kept), -1);

    QorImportDialogModel reset(global, QorImportCommands::kImportObj);
    reset.SetSceneChoice(QorImportDialogModel::kResetScene);
    reset.Load(QorString(path.c_str()));
    reset.Import();
    EXPECT_EQ(global.GetWorld()->FindNodeByName(QorString("Big"), false), nullptr);
    EXPECT_GT(global.GetSaveSize(0), 0);
    EXPECT_LE(static_cast<uint32_t>(global.GetSaveSize(0)), QorSceneFile::GetSaveLimit());
    EXPECT_TRUE(Run("saveas -file \"" + Path("reset.yvf") + "\"").done);
}

// A file whose header states a U the process cannot hold is refused with the memory text, not as
// damaged, and the scene stays; a U above the range or above what C inflates to is still damage.
// Staged in a copy of this test whose address space is held 512 MB above what it uses (the
// sanitizer's heap ends the program where memory runs out instead of throwing: skipped there).
TEST_F(QorSceneSizeDeathTest, AFileStatingMoreThanTheProcessCanHoldIsRefusedForMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [this] {
        bool ok = true;
        const auto expect = [&ok](bool held, const std::string& what) {
            if (!held)
                std::fprintf(stderr, "%s\n", what.c_str());
            ok = ok && held;
        };
        const std::string good = Path("good.yvf");
        expect(Run("create polycube \"Keep\"").done && Run("saveas -file \"" + good + "\"").done, "the scene saves");
        const std::vector<uint8_t> scene = Scene();
        // C wide enough that every U of the range passes the ratio; its bytes are never inflated.
        const uint32_t wide =
            static_cast<uint32_t>(QorSceneFile::kMaxUncompressedSize / QorSceneFile::kMaxDeflateRatio + 1);
        const auto stating = [wide](uint32_t u) {
            std::vector<uint8_t> file(QorSceneFile::kHeaderSize + wide, 0x5A);
            std::copy(QorSceneFile::kMagic, QorSceneFile::kMagic + 4, file.begin());
            commands_test::PutU32(file, 4, u);
            commands_test::PutU32(file, 8, wide);
            return file;
        };
        std::vector<uint8_t> ratio = vantor_test::ReadBytes(good);
        commands_test::PutU32(ratio, 4,
                              static_cast<uint32_t>(QorSceneFile::kMaxDeflateRatio * (ratio.size() - 12) + 1));
        struct Case {
            const char* name;
            std::vector<uint8_t> bytes;
            const char* text;
        };
        const Case cases[] = {
            // The block alone would fit; with the plan's margin for what the open builds it does not.
            {"400 MB", stating(400u << 20), "There is not enough memory to complete the operation."},
            {"1 GB and a byte", stating((1u << 30) + 1), "There is not enough memory to complete the operation."},
            {"the largest U of the range", stating(QorSceneFile::kMaxUncompressedSize),
             "There is not enough memory to complete the operation."},
            {"a U above the range", stating(QorSceneFile::kMaxUncompressedSize + 1), "The file decompression failed."},
            {"a U above the deflate ratio", ratio, "The file decompression failed."},
        };
        for (const Case& c : cases) {
            const std::string path = Path("stating.yvf");
            expect(vantor_test::WriteBytes(path, c.bytes), "the file is written");
            vantor_test::LimitAddressHeadroom(rlim_t{512} << 20);
            const Outcome opened = Run("open -file \"" + path + "\"");
            vantor_test::LiftAddressLimit();
            expect(!opened.done && opened.text == c.text, std::string(c.name) + ": answers \"" + opened.text + "\"");
            expect(Scene() == scene && ScenePath() == good, std::string(c.name) + ": the scene is kept");
        }
        expect(Run("open -file \"" + good + "\"").done, "the scene's own file opens");
        vantor_test::RemoveTestRoot();
        return ok ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

} // namespace
