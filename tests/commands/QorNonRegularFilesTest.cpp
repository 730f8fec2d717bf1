// Files that are not files: a FIFO nobody writes, /dev/zero, a folder and a UNIX socket, named
// where a word, a model or a scene names a file to read. Each is refused at once with the reader's
// own answer for a file it cannot open, and the scene stays as it was.

#include "commands/CommandsTestSupport.h"
#include "support/CallWatchdog.h"
#include "support/NonRegularFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

using vantor_test::kSpecialKinds;
using vantor_test::SpecialKind;
using vantor_test::SpecialKindName;

// The longest a refusal may take: it is an open and a stat.
constexpr auto kAtOnce = std::chrono::seconds(1);

class QorNonRegularFilesTest : public CommandsFixture {
protected:
    QorNonRegularFilesTest() {
        EXPECT_TRUE(Run("create polycube \"Keep\"").done);
        kept_ = Scene();
    }
    void Make(SpecialKind kind, const std::string& path) { ASSERT_TRUE(specials_.Make(kind, path)) << path; }

    // The line run under a watchdog: a line that waits for good fails the run instead of holding it.
    Outcome Timed(const std::string& line, std::chrono::steady_clock::duration& took) {
        vantor_test::CallWatchdog watchdog(line);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = Run(line);
        took = std::chrono::steady_clock::now() - start;
        return outcome;
    }

    bool KeepIsThere() const { return global.GetWorld()->FindNodeByName("Keep", false) != nullptr; }

    std::vector<uint8_t> kept_;
    vantor_test::NonRegularFiles specials_;
};

// Every word that reads a file it is given by name, the special file in place of the file; the
// answer is the word's own for a file that is not there.
TEST_F(QorNonRegularFilesTest, WordsRefuseThemAtOnceAndKeepTheScene) {
    const char* const words[] = {"importobj -file", "importraw -file", "importstl -file", "import3ds -file",
                                 "importase -file", "importx -file",   "open -file",      "runscript -file",
                                 "shaders.load",    "materials.load",  "textures.load",   "shaders.loadcode"};
    // "shaders.loadcode" reads into the selected shader; the shader made for it is part of the scene kept.
    ASSERT_TRUE(Run("shaders.create Coded").done);
    kept_ = Scene();
    for (const char* word : words) {
        const std::string missing = std::string(word) + " \"" + Path("missing.file") + "\"";
        const Outcome cannotOpen = Run(missing);
        ASSERT_FALSE(cannotOpen.done) << missing;
        ASSERT_EQ(engine_test::FirstDifference(Scene(), kept_), -1) << missing;
        for (const SpecialKind kind : kSpecialKinds) {
            const std::string path = kind == SpecialKind::kZero ? "/dev/zero" : Path("special");
            if (kind != SpecialKind::kZero)
                Make(kind, path);
            const std::string line = std::string(word) + " \"" + path + "\"";
            SCOPED_TRACE(line + " (" + SpecialKindName(kind) + ")");
            std::chrono::steady_clock::duration took{};
            const Outcome outcome = Timed(line, took);
            EXPECT_LT(took, kAtOnce);
            EXPECT_FALSE(outcome.done);
            EXPECT_EQ(outcome.text, cannotOpen.text);
            EXPECT_EQ(engine_test::FirstDifference(Scene(), kept_), -1);
            EXPECT_TRUE(KeepIsThere());
        }
    }
}

// The library an OBJ names is joined to the OBJ's folder: a name that climbs to /dev/zero needs
// nothing on the user's machine. Each is passed over as a library that is not there.
TEST_F(QorNonRegularFilesTest, ObjLibraryThatIsNoFileIsPassedOverAtOnce) {
    const std::string folder = Path("a/b/c");
    std::filesystem::create_directories(folder);
    std::string climb;
    for (int i = 0; i < 40; ++i)
        climb += "../";
    const auto importWith = [&](const std::string& library, std::chrono::steady_clock::duration& took) {
        const std::string obj = folder + "/model.obj";
        std::ofstream(obj, std::ios::binary) << "mtllib " << library << "\nusemtl Red\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                             << "f 1 2 3\n";
        return Timed("importobj -file \"" + obj + "\"", took);
    };
    std::chrono::steady_clock::duration took{};
    const int32_t before = global.GetWorld()->GetNodeCount(true);
    const Outcome missing = importWith("missing.mtl", took);
    const int32_t added = global.GetWorld()->GetNodeCount(true) - before;
    ASSERT_GT(added, 0);
    struct Row {
        SpecialKind kind;
        std::string library;
    };
    const Row rows[] = {{SpecialKind::kFifo, "lib.mtl"},
                        {SpecialKind::kZero, climb + "dev/zero"},
                        {SpecialKind::kZero, "zero.mtl"},
                        {SpecialKind::kFolder, "lib.mtl"},
                        {SpecialKind::kSocket, "lib.mtl"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.library + " (" + SpecialKindName(row.kind) + ")");
        if (row.library.find('/') == std::string::npos)
            Make(row.kind, folder + "/" + row.library);
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        const Outcome outcome = importWith(row.library, took);
        EXPECT_LT(took, kAtOnce);
        EXPECT_EQ(outcome.done, missing.done);
        EXPECT_EQ(outcome.text, missing.text);
        EXPECT_EQ(global.GetWorld()->GetNodeCount(true) - nodes, added);
        EXPECT_TRUE(KeepIsThere());
    }
}

// A scene names its texture's picture; the picture's file is replaced by a special file with the
// picture's own name. The scene opens at once, the picture reported as one that cannot be read,
// as the word that loads a picture reports it.
TEST_F(QorNonRegularFilesTest, ScenePictureThatIsNoFileIsReportedAtOnce) {
    const std::string picturePath = Path("picture.tga");
    QorPicture picture;
    ASSERT_TRUE(picture.Allocate(4, 4));
    ASSERT_TRUE(QorImageIO::SaveImage(picturePath, picture));
    ASSERT_TRUE(Run("textures.create Picture").done);
    ASSERT_TRUE(Run("textures.type 2dbitmap").done);
    ASSERT_TRUE(Run("textures.setvalue load \"" + picturePath + "\"").done);
    const std::string scene = Path("pictured.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + scene + "\"").done);
    const std::string shown = "The image file \"" + picturePath + "\" could not be read: the file is missing.";
    const auto showed = [&] {
        for (const commands_test::Listener::Message& m : listener->messages)
            if (m.text == shown)
                return true;
        return false;
    };
    for (const SpecialKind kind : kSpecialKinds) {
        SCOPED_TRACE(SpecialKindName(kind));
        Make(kind, picturePath);
        ASSERT_TRUE(Run("new").done);
        listener->messages.clear();
        std::chrono::steady_clock::duration took{};
        const Outcome opened = Timed("open -file \"" + scene + "\"", took);
        EXPECT_LT(took, kAtOnce);
        EXPECT_TRUE(opened.done) << opened.text;
        EXPECT_TRUE(KeepIsThere());
        EXPECT_TRUE(showed());

        ASSERT_TRUE(Run("textures.select Picture").done);
        listener->messages.clear();
        const Outcome loaded = Timed("textures.setvalue load \"" + picturePath + "\"", took);
        EXPECT_LT(took, kAtOnce);
        EXPECT_TRUE(loaded.done) << loaded.text;
        EXPECT_TRUE(showed());
    }
}

} // namespace
