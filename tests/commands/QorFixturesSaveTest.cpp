// Every model fixture of the interchange cases, and the .x attack files at small sizes, imported
// into a scene with a cube of our own: none leaves a scene that saves into a file the program then
// refuses. Each import is refused with the scene kept, or its scene saves and opens again.

#include "commands/CommandsTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "commands/QorScenePlan.h"
#include "core/QorResource.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "support/TestFiles.h"
#include "support/XAttackFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fixtures_save_test {

using commands_test::CommandsFixture;
using commands_test::Outcome;

// Check takes one file through import, save and open, and ExpectCounts then measures the world
// that the open left in global, so it must run last.
class QorFixturesSaveTest : public CommandsFixture {
protected:
    // A failed ASSERT returns only from Check, so the calling loop goes on to its next file, and
    // the "new" here starts that one afresh.
    void Check(const std::string& word, const std::string& model) {
        SCOPED_TRACE(word + " " + model);
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("create polycube \"Keep\"").done);
        const Outcome imported = Run(word + " -file \"" + model + "\"");
        // A refusal is no failure by itself, but the cube must survive it, and the scene it leaves
        // goes through the same save and open.
        if (!imported.done) {
            EXPECT_NE(global.GetWorld()->FindNodeByName("Keep", false), nullptr) << imported.text;
        }
        const std::string scene = Path("scene.yvf");
        // A file left by an earlier call would otherwise upset the exists check below or be read
        // as this save's result.
        std::filesystem::remove(scene);
        // The save command is given no file, so its target is set here, before the snapshot that a
        // refused save is compared with.
        global.GetEditingState()->SetScenePath(QorString(scene.c_str()));
        const std::vector<uint8_t> before = Scene();
        const Outcome saved = Run("save");
        // A refused save fails the test in any case; the two checks add whether it also left a
        // file or changed the scene.
        if (!saved.done) {
            ADD_FAILURE() << "the save is refused: " << saved.text;
            EXPECT_FALSE(std::filesystem::exists(scene));
            EXPECT_EQ(Scene(), before);
            return;
        }
        std::vector<uint8_t> chunk;
        ASSERT_EQ(QorSceneFileIO::ReadChunk(QorString(scene.c_str()), chunk), QorSceneFileIO::OpenResult::kOk);
        EXPECT_TRUE(QorGlobal::CanLoad(QorLoadBuffer(chunk.data(), static_cast<int32_t>(chunk.size())), 0));
        // The open's plan lets it through, and counts what the open then builds.
        const QorImportCounts planned =
            QorScenePlan::Count(QorLoadBuffer(chunk.data(), static_cast<int32_t>(chunk.size())), 0);
        const Outcome opened = Run("open -file \"" + scene + "\"");
        ASSERT_TRUE(opened.done) << opened.text;
        ExpectCounts(planned);
    }

    // The plan's counts against the open scene's own.
    void ExpectCounts(const QorImportCounts& planned) {
        QorImportCounts built;
        built.nodes = static_cast<uint64_t>(global.GetWorld()->GetNodeCount(true));
        for (QorResource* resource : global.GetResourceManager().GetVisible(QorResource::kObject)) {
            const auto* object = dynamic_cast<const QorObject*>(resource);
            // Objects that aren't persistent stay out of the sums, as do such materials below.
            if (object == nullptr || !object->IsPersistent())
                continue;
            for (int i = 0; i < object->GetSurfaceCount(); ++i) {
                ++built.surfaces;
                // Every surface counts, but only polygonal ones add vertices and faces: an object
                // with a mesh of 8 vertices and 6 faces plus one other surface adds 2, 8 and 6.
                if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(i))) {
                    built.vertices += static_cast<uint64_t>(mesh->GetVertexCount());
                    built.faces += static_cast<uint64_t>(mesh->GetFaceCount());
                }
            }
        }
        for (const QorResource* material : global.GetResourceManager().GetVisible(QorResource::kMaterial))
            built.materials += material->IsPersistent() ? 1 : 0;
        EXPECT_EQ(planned.nodes, built.nodes);
        EXPECT_EQ(planned.surfaces, built.surfaces);
        EXPECT_EQ(planned.vertices, built.vertices);
        EXPECT_EQ(planned.faces, built.faces);
        EXPECT_EQ(planned.materials, built.materials);
    }
};

TEST_F(QorFixturesSaveTest, InterchangeCasesSaveIntoFilesThatOpen) {
    // Two parent steps drop "cases" and the directory above it, so a/b/cases leads to
    // a/interchange/cases.
    const std::filesystem::path cases =
        std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() / "interchange/cases";
    const std::map<std::string, std::vector<std::string>> words = {
        {".obj", {"importobj", "importraw"}},
        {".stl", {"importstl"}},
        {".3ds", {"import3ds"}},
        {".ase", {"importase"}},
        {".x", {"importx"}},
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cases)) {
        // The match is exact, so a file ending in ".OBJ" is skipped, and subdirectories aren't
        // searched.
        const auto found = words.find(entry.path().extension().string());
        if (found == words.end())
            continue;
        // Files are counted, not runs: an .obj file adds one though it is checked with two
        // commands.
        ++files;
        for (const std::string& word : found->second)
            Check(word, entry.path().string());
    }
    // Without this, a directory with no matching files would pass; at least 51 are needed.
    EXPECT_GT(files, 50);
}

TEST_F(QorFixturesSaveTest, DirectXAttackFilesSaveIntoFilesThatOpen) {
    const std::vector<std::pair<std::string, std::string>> attacks = {
        {"reference-chain.x", x_attack::ReferenceChain(20)},
        {"fan-out.x", x_attack::FanOut(8)},
        {"missing-references.x", x_attack::MissingReferences(100)},
        {"punctuation-flood.x", x_attack::PunctuationFlood(4096)},
        {"punctuation-inside-object.x", x_attack::PunctuationInsideObject(4096)},
        {"packed-numbers.x", std::string(x_attack::kHeader) + x_attack::PackedNumbers(4096)},
    };
    for (const auto& [name, bytes] : attacks) {
        const std::string path = Path(name);
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // Check imports them; binary mode keeps line ends unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        Check("importx", path);
    }
}

} // namespace fixtures_save_test
