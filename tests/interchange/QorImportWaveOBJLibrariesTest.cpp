#include "interchange/import/QorImportWaveOBJ.h"

#include "InterchangeTestSupport.h"
#include "core/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using interchange_test::ImportFixture;

void WriteLibraryText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class QorImportWaveOBJLibrariesTest : public ImportFixture {
protected:
    QorImportWaveOBJLibrariesTest() : reader(World(), &global.GetScriptManager()) {
        folder = vantor_test::MakeTempDir("libraries");
        std::filesystem::create_directories(folder + "/sub");
        WriteLibraryText(folder + "/lib.mtl", "newmtl Plain\nKd 0.5 0.5 0.5\nnewmtl Other\n");
        std::filesystem::create_symlink(folder + "/lib.mtl", folder + "/link.mtl");
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.GetMessageCount(); ++i)
            lines.push_back(reader.GetMessage(i).ToStdString());
        return lines;
    }
    int CountOf(const std::string& line) const {
        const std::vector<std::string> lines = Messages();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool Import(const std::string& name, const std::string& text) {
        WriteLibraryText(folder + "/" + name, text);
        return reader.Import(QorString((folder + "/" + name).c_str()));
    }

    std::string folder;
    QorImportWaveOBJ reader;
};

constexpr const char* kTriangleUsingPlain = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Plain\nf 1 2 3\n";

// Each spelling of one library, a link to it included, reads it once: its materials are made
// once and never reported as already found by the same import.
TEST_F(QorImportWaveOBJLibrariesTest, ALibraryNamedManyWaysIsReadOnce) {
    InstallMaterials(true);
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(Import("model.obj", std::string("mtllib lib.mtl\nmtllib ./lib.mtl\nmtllib sub/../lib.mtl\n") +
                                        "mtllib link.mtl\nmtllib sub\\..\\lib.mtl\nmtllib lib.mtl\n" +
                                        kTriangleUsingPlain));
    EXPECT_EQ(Messages(), (std::vector<std::string>{" * Material: Plain", " * Material: Other"}));
    const std::vector<std::string> commands = CommandsSince(mark);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Materials.create \"Plain\""), 1);

    // The next import reads it again, and finds its names taken once each.
    reader.ClearMessages();
    ASSERT_TRUE(Import("again.obj", std::string("mtllib lib.mtl\nmtllib lib.mtl\n") + kTriangleUsingPlain));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Material with that name already found - Plain",
                                                    "Material with that name already found - Other"}));
}

// The flood that named the model itself as its library line after line: one read, however many
// lines; and a library that is not there fails once.
TEST_F(QorImportWaveOBJLibrariesTest, RepeatedLinesOfOneLibraryReadItOnce) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "mtllib self.obj\nmtllib missing.mtl\n";
    text += "newmtl Self\n";
    ASSERT_TRUE(Import("self.obj", text + kTriangleUsingPlain));
    EXPECT_EQ(CountOf(" * Material: Self"), 1);
    EXPECT_EQ(CountOf("Material with that name already found - Self"), 0);
    EXPECT_EQ(CountOf("Failed to open material file."), 1);
}

} // namespace
