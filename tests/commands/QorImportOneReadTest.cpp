// An import reads its file, and the libraries the file names, once: a file replaced after the
// scan (another file moved over its name, as a download or a save of another program does) cannot
// make the trial and the pass into the scene read something else. The import ends with what the
// first read held, through the word and through the dialog.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorImportGuard.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using commands_test::CommandsFixture;

struct SwapCase {
    const char* name;
    int32_t word;
    const char* file;
    // What the file holds at the scan, and what is moved over it afterwards.
    const char* first;
    const char* replacement;
    // The node the first file makes; the replacement makes none of that name.
    const char* firstNode;
    const char* replacementNode;
};

const SwapCase kSwaps[] = {
    {"WavefrontObject", QorImportCommands::kImportObj, "swap.obj", "o First\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
     // Values that overflow once placed in the scene: a scene holding them could not be saved.
     "o Second\nv 0 0 0\nv 1e308 0 0\nv 0 1e308 0\nf 1 2 3\nv 1e308 1e308 1e308\nf 1 2 4\n", "First", "Second"},
    {"DirectXFrame", QorImportCommands::kImportX, "swap.x",
     "xof 0302txt 0032\nFrame First { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n",
     "xof 0302txt 0032\nFrame Second { Mesh { 3; 0;0;0;, 2;0;0;, 0;2;0;; 1; 3;0,1,2;; } }\n", "First", "Second"},
};

// The import's word line for the file.
std::string WordLine(int32_t word, const std::string& path) {
    return std::string(word == QorImportCommands::kImportObj ? "importobj" : "importx") + " -file \"" + path + "\"";
}

class OneReadFixture : public CommandsFixture {
protected:
    ~OneReadFixture() override { QorImportGuard::SetScanHook(nullptr); }

    // The file holds the first text; after the next scan the replacement is moved over it.
    void Stage(const std::string& path, const std::string& first, const std::string& replacement) {
        std::ofstream(path, std::ios::binary) << first;
        const std::string waiting = path + ".next";
        std::ofstream(waiting, std::ios::binary) << replacement;
        swaps_ = 0;
        QorImportGuard::SetScanHook([this, path, waiting] {
            if (std::rename(waiting.c_str(), path.c_str()) == 0)
                ++swaps_;
        });
    }

    bool Has(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false) != nullptr; }

    int swaps_ = 0;
};

class QorImportOneReadTest : public OneReadFixture, public testing::WithParamInterface<SwapCase> {};
using QorImportOneReadLibraryTest = OneReadFixture;

TEST_P(QorImportOneReadTest, AFileReplacedAfterTheScanImportsAsTheScanReadIt) {
    const SwapCase& c = GetParam();
    const std::string path = Path(c.file);

    Stage(path, c.first, c.replacement);
    const commands_test::Outcome word = Run(WordLine(c.word, path));
    EXPECT_EQ(swaps_, 1) << "the file was replaced between the scan and the trial";
    EXPECT_TRUE(word.done) << word.text;
    EXPECT_TRUE(Has(c.firstNode));
    EXPECT_FALSE(Has(c.replacementNode));
    // The scene holds only values a save can write.
    const commands_test::Outcome saved = Run("saveas -file \"" + Path("after-swap.yvf") + "\"");
    EXPECT_TRUE(saved.done) << saved.text;

    ASSERT_TRUE(Run("new").done);
    Stage(path, c.first, c.replacement);
    QorImportDialogModel model(global, c.word);
    model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
    model.Load(QorString(path.c_str()));
    model.Import();
    EXPECT_EQ(swaps_, 1);
    EXPECT_TRUE(Has(c.firstNode));
    EXPECT_FALSE(Has(c.replacementNode));
}

INSTANTIATE_TEST_SUITE_P(Readers, QorImportOneReadTest, testing::ValuesIn(kSwaps),
                         [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// The material library an OBJ file names is read once too: replaced after the scan, the
// materials made are the ones the scan read.
TEST_F(QorImportOneReadLibraryTest, ALibraryReplacedAfterTheScanGivesTheMaterialsTheScanRead) {
    const std::string path = Path("library.obj");
    std::ofstream(path) << "mtllib library.mtl\no Lit\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n";
    Stage(Path("library.mtl"), "newmtl Red\nKd 1 0 0\n", "newmtl Blue\nKd 0 0 1\n");
    const commands_test::Outcome word = Run("importobj -file \"" + path + "\"");
    EXPECT_EQ(swaps_, 1);
    EXPECT_TRUE(word.done) << word.text;
    const QorResourceManager& resources = global.GetResourceManager();
    const QorResource* red = resources.FindByName(QorString("Red"), false);
    EXPECT_TRUE(red != nullptr && red->GetKind() == QorResource::kMaterial);
    EXPECT_EQ(resources.FindByName(QorString("Blue"), false), nullptr);
}

} // namespace
