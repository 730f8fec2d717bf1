#include "interchange/import/QorImportASE.h"

#include "InterchangeTestSupport.h"
#include "commands/QorSceneFileIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

// What one import left: its answer, counters, messages and the whole scene's bytes.
struct Outcome {
    bool ok = false;
    int32_t capacity = 0;
    std::vector<int32_t> counts;
    std::vector<std::string> messages;
    std::vector<uint8_t> scene;
    bool operator==(const Outcome&) const = default;
};

class QorImportASEWindowTest : public ImportFixture {
protected:
    Outcome Record(const QorImportASE& reader, bool ok) {
        Outcome out;
        out.ok = ok;
        out.capacity = reader.GetCapacity();
        const QorImportSettings& s = reader.settings;
        out.counts = {s.meshObjects, s.lights,       s.cameras,      s.materials,         s.faces,
                      s.vertices,    s.skippedFaces, reader.helpers, s.noGeometry ? 1 : 0};
        for (int i = 0; i < s.GetMessageCount(); ++i)
            out.messages.push_back(s.GetMessage(i).ToStdString());
        out.scene = QorSceneFileIO::SaveChunk(global);
        return out;
    }
    // The file imported into an empty scene, then its kept tokens parsed a second time. `window`
    // 0 reads through the held token list; otherwise the import lexes `window` tokens at a time.
    std::vector<Outcome> Run(const std::string& path, const std::string& text, size_t window) {
        global.Reset();
        InstallMaterials(true);
        QorImportASE reader(World(), &global.GetScriptManager());
        bool ok = false;
        if (window == 0) {
            ok = reader.TokenizeText(text) && reader.Import(QorString(path.c_str()), false);
        } else {
            reader.streamTokens = window;
            ok = reader.Import(QorString(path.c_str()), true);
        }
        std::vector<Outcome> runs{Record(reader, ok)};
        runs.push_back(Record(reader, reader.Import(QorString(path.c_str()), false)));
        return runs;
    }
};

// Many faces with material ids, names on either side of them and a peek past a short list: the
// window moves inside every list.
std::string Grid() {
    std::string text = "*MATERIAL_LIST {\r\n*MATERIAL_COUNT 1\r\n*MATERIAL 0 {\r\n*MATERIAL_NAME \"Grid Paint\"\r\n"
                       "*NUMSUBMTLS 2\r\n*SUBMATERIAL 0 {\r\n*MATERIAL_NAME \"A\"\r\n}\r\n*SUBMATERIAL 1 {\r\n"
                       "*MATERIAL_NAME \"B\"\r\n}\r\n}\r\n}\r\n*GEOMOBJECT {\r\n*NODE_NAME \"Grid\"\r\n*MESH {\r\n"
                       "*MESH_NUMVERTEX 200\r\n*MESH_NUMFACES 400\r\n*MESH_VERTEX_LIST {\r\n";
    for (int v = 0; v < 121; ++v)
        text += "*MESH_VERTEX " + std::to_string(v) + " " + std::to_string(v % 11) + ".25 " + std::to_string(v / 11) +
                " -0." + std::to_string(v % 7) + "\r\n";
    text += "}\r\n*MESH_FACE_LIST {\r\n";
    for (int f = 0; f < 200; ++f) {
        const int a = f / 2 / 10 * 11 + f / 2 % 10;
        const int b = f % 2 == 0 ? a + 1 : a + 12;
        const int c = f % 2 == 0 ? a + 12 : a + 11;
        text += "*MESH_FACE " + std::to_string(f) + ": A: " + std::to_string(a) + " B: " + std::to_string(b) +
                " C: " + std::to_string(c) + " AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID " +
                std::to_string(f % 2) + "\r\n";
    }
    text += "}\r\n}\r\n*MATERIAL_REF 0\r\n}\r\n*HELPEROBJECT {\r\n*NODE_NAME \"After the grid\"\r\n}\r\n";
    return text;
}

// Every fixture, a grid and a file with a lexical error in its middle: an import that lexes while
// it parses, with the window one token or a few wide, leaves the scene, counts and messages a
// parse of the whole held token list leaves, and so does the second parse of its kept tokens.
TEST_F(QorImportASEWindowTest, WindowedImportMatchesHeldTokens) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name :
         {"ase-cr-line-endings.ase", "ase-crlf-line-endings.ase", "ase-cube-corner-normals.ase", "ase-empty-scene.ase",
          "ase-face-corner-past-vertices.ase", "ase-groups-nested-too-deep.ase", "ase-huge-counts.ase",
          "ase-lf-line-endings.ase", "ase-line-longer-than-limit.ase", "ase-no-geometry-keeps-no-materials.ase",
          "ase-texture-index-past-list.ase"})
        files.emplace_back(Case(name), interchange_test::ReadAll(Case(name)));
    const std::string grid = Grid();
    files.emplace_back(WriteText("grid.ase", grid), grid);
    const std::string broken = grid.substr(0, grid.size() / 2) + "1.2.3\r\n" + grid.substr(grid.size() / 2);
    files.emplace_back(WriteText("broken.ase", broken), broken);
    for (const auto& [path, text] : files) {
        SCOPED_TRACE(path);
        // Kept tokens are parsed again only from sixteen on; an import parses any number.
        QorImportASE count(nullptr, nullptr);
        count.TokenizeText(text);
        if (count.GetTokens().size() < static_cast<size_t>(QorImportASE::kMinimumTokens))
            continue;
        const std::vector<Outcome> held = Run(path, text, 0);
        for (size_t window : {size_t{1}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(window);
            const std::vector<Outcome> windowed = Run(path, text, window);
            ASSERT_EQ(windowed.size(), held.size());
            for (size_t i = 0; i < held.size(); ++i) {
                EXPECT_EQ(windowed[i].ok, held[i].ok);
                EXPECT_EQ(windowed[i].counts, held[i].counts);
                EXPECT_EQ(windowed[i].messages, held[i].messages);
                EXPECT_EQ(windowed[i].capacity, held[i].capacity);
                EXPECT_TRUE(windowed[i].scene == held[i].scene);
            }
        }
    }
}

// Tokenize after an import appends to every token of the imported file, not to the window.
TEST_F(QorImportASEWindowTest, TokenizeAfterAnImportHoldsTheWholeFile) {
    const std::string grid = Grid();
    const std::string path = WriteText("grid.ase", grid);
    QorImportASE reader(World(), &global.GetScriptManager());
    reader.streamTokens = 16;
    ASSERT_TRUE(reader.Import(QorString(path.c_str()), true));
    EXPECT_LT(reader.GetTokens().size(), 1000u);
    ASSERT_TRUE(reader.TokenizeText("*COMMENT \"x\""));
    QorImportASE alone(nullptr, nullptr);
    ASSERT_TRUE(alone.TokenizeText(grid));
    ASSERT_EQ(reader.GetTokens().size(), alone.GetTokens().size() + 2);
    EXPECT_STREQ(reader.GetText(reader.GetTokens().back()), "x");
}

} // namespace
