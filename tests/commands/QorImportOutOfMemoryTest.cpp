// Memory that runs out while a file is imported is a refusal like any other, in every mode: the
// program carries on with the scene and its undo history as they were. Staged as it happens: the
// address space of a copy of this test is held a little above what it uses, and a file the reader
// honours (within the bound on inflating) needs more than that.

#include "commands/CommandsTestSupport.h"
#include "support/AddressLimit.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorImportGuard.h"
#include "commands/QorImportTrial.h"
#include "core/QorHistoryManager.h"
#include "interchange/import/QorXFile.h"
#include "scene/QorWorld.h"
#include "support/TestFiles.h"
#include "support/XCompressed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using vantor_test::LiftAddressLimit;
using vantor_test::LimitAddressHeadroom;

// A compressed mesh of one triangle's corners named over and over: a million faces, 8 MB of body
// that deflate packs into 60 KB. The parse holds it in 70 MB; the import builds it in 320.
std::string DegenerateMeshes() {
    const size_t faces = 1000000;
    std::string body = "Frame Many { Mesh { 3; 0 0 0 1 0 0 0 1 0 " + std::to_string(faces);
    body.reserve(body.size() + 8 * faces + 8);
    for (size_t f = 0; f < faces; ++f)
        body += " 3 0 1 2";
    return "xof 0303tzip0032" + XCompressed(body + " } }\n", 1);
}


class QorImportOutOfMemoryDeathTest : public CommandsFixture, protected vantor_test::ChildChecks {
protected:
    // The scene every try starts from: a cube of our own with one undo step.
    void FreshScene() {
        Expect(Run("new").done && Run("create polyCube Keep").done, "the scene is made");
        nodes_ = global.GetWorld()->GetNodeCount(true);
        undos_ = global.GetHistory().GetUndoCount();
        newest_ = global.GetHistory().GetUndoAt(undos_ - 1);
        news_ = NewLinesRun();
        scene_ = Scene();
    }

    // Read once the address space is free again: saving the scene takes memory of its own.
    void ExpectSceneKept() {
        Expect(global.GetWorld()->GetNodeCount(true) == nodes_, "the scene keeps its nodes");
        Expect(global.GetHistory().GetUndoCount() == undos_ && global.GetHistory().GetUndoAt(undos_ - 1) == newest_,
               "the undo history is as it was");
        Expect(NewLinesRun() == news_, "the scene was not reset");
        Expect(Scene() == scene_, "the scene file is the same");
    }

    static bool Has(const std::vector<QorString>& lines, const char* text) {
        for (const QorString& line : lines)
            if (line.ToStdString() == text)
                return true;
        return false;
    }


    // The file through the word and through the dialog in either scene choice, each refused for
    // want of memory; then a good file imports.
    int Refusals(rlim_t headroom, const std::string& stage) {
        const std::string path = Path("degenerate-meshes.x");
        std::ofstream(path, std::ios::binary) << DegenerateMeshes();
        const std::string good = Path("triangle.x");
        std::ofstream(good) << "xof 0302txt 0032\nFrame Good { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";

        stage_ = stage + ", the word";
        FreshScene();
        LimitAddressHeadroom(headroom);
        const Outcome word = Run("importx -file \"" + path + "\"");
        LiftAddressLimit();
        Expect(!word.done && word.text == QorImportTrial::kNoMemory, "the word answers \"" + word.text + "\"");
        ExpectSceneKept();

        for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
            stage_ = stage + (choice == QorImportDialogModel::kResetScene ? ", Reset Scene" : ", Merge with Scene");
            FreshScene();
            QorImportDialogModel model(global, QorImportCommands::kImportX);
            model.SetSceneChoice(choice);
            LimitAddressHeadroom(headroom);
            model.Load(QorString(path.c_str()));
            model.Import();
            LiftAddressLimit();
            const std::vector<QorString> lines = model.TakeMessages();
            Expect(Has(lines, QorImportTrial::kNoMemory), "the dialog shows the memory line");
            Expect(Has(lines, "Import failed."), "the dialog shows \"Import failed.\"");
            ExpectSceneKept();
        }

        stage_ = stage + ", then a good file";
        Expect(Run("importx -file \"" + good + "\"").done && global.GetWorld()->FindNodeByName("Good", false),
               "a good file imports");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }

    // A file whose one node holds many surfaces (an OBJ of one-face groups): its trial runs out of
    // memory halfway, and its world, thousands of surfaces in one node, is taken down with the
    // address space held where it is. Nothing is allocated on the way, so the import ends in the
    // memory text and the scene is kept.
    int TeardownRefusal(int32_t groups, rlim_t headroom) {
        const std::string path = Path("many-groups.obj");
        {
            std::ofstream file(path);
            file << "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
            for (int32_t g = 0; g < groups; ++g)
                file << "g g" << g << "\nf 1 2 3\n";
        }
        // The scan's world goes first: from there the trial has `headroom` to build in, and it runs
        // out with thousands of surfaces built; its world goes with none to spare.
        bool scanned = false;
        int teardowns = 0;
        QorImportGuard::SetScanHook([&] { scanned = true; });
        QorImportTrial::SetTeardownHook([&] {
            if (scanned)
                LimitAddressHeadroom(teardowns++ == 0 ? headroom : 0);
        });

        stage_ = "the word";
        FreshScene();
        const Outcome word = Run("importobj -file \"" + path + "\"");
        LiftAddressLimit();
        Expect(teardowns == 2, "the scan's world and the trial's went under the limit");
        Expect(!word.done && word.text == QorImportTrial::kNoMemory, "the word answers \"" + word.text + "\"");
        ExpectSceneKept();

        stage_ = "Merge with Scene";
        scanned = false;
        teardowns = 0;
        FreshScene();
        QorImportDialogModel model(global, QorImportCommands::kImportObj);
        model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
        model.Load(QorString(path.c_str()));
        model.Import();
        LiftAddressLimit();
        Expect(teardowns == 2, "the scan's world and the trial's went under the limit");
        Expect(Has(model.TakeMessages(), QorImportTrial::kNoMemory), "the dialog shows the memory line");
        ExpectSceneKept();
        QorImportTrial::SetTeardownHook(nullptr);
        QorImportGuard::SetScanHook(nullptr);
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }

private:
    int32_t nodes_ = 0;
    int32_t undos_ = 0;
    const QorHistoryRecord* newest_ = nullptr;
    int32_t news_ = 0;
    std::vector<uint8_t> scene_;
};

// Memory runs out while the file is parsed (32 MB to spare), or after it parsed, where the plan of
// its mesh finds too little to build it (160 MB).
TEST_F(QorImportOutOfMemoryDeathTest, AFileLargerThanMemoryIsRefusedAndTheSceneKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Refusals(rlim_t{32} << 20, "parsing")), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(Refusals(rlim_t{160} << 20, "building")), testing::ExitedWithCode(0), "");
}

// Taking down a trial's world of many surfaces where memory has run out allocates nothing: once
// the world's lists freed their nodes through a list of their own, and the program ended there.
TEST_F(QorImportOutOfMemoryDeathTest, ATrialTakenDownWithNoMemoryLeftEndsInTheMemoryText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(TeardownRefusal(40000, rlim_t{64} << 20)), testing::ExitedWithCode(0), "");
}

} // namespace
