// "Import!" with "Reset Scene" or "Merge with Scene" on files whose faces the import drops, and on
// damaged files of every format: the open scene and its undo history are replaced only by an
// import that brings something in, and a damaged file corrupts nothing.
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "core/QorHistoryManager.h"
#include "interchange/Chunk3DS.h"
#include "interchange/import/QorImportSettings.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace import_reset_test {

using commands_test::CommandsFixture;
using interchange_test::Chunk3DS;

// A 3DS file of one mesh: its vertices (none: no vertex list at all) and its faces.
std::string Mesh3DS(int vertices, const std::vector<std::array<uint16_t, 3>>& faces) {
    std::vector<Chunk3DS> mesh;
    if (vertices > 0) {
        std::string list = Chunk3DS::Word(static_cast<uint16_t>(vertices));
        for (int v = 0; v < vertices; ++v)
            list += Chunk3DS::Floats({static_cast<float>(v % 2), static_cast<float>(v / 2), 0.0f});
        mesh.emplace_back(0x4110, list);
    }
    std::string list = Chunk3DS::Word(static_cast<uint16_t>(faces.size()));
    for (const auto& face : faces)
        list += Chunk3DS::Words({face[0], face[1], face[2], 0});
    mesh.emplace_back(0x4120, list);
    const Chunk3DS object(0x4000, Chunk3DS::String("Mesh"), {Chunk3DS(0x4100, {}, mesh)});
    return Chunk3DS(0x4D4D, {}, {Chunk3DS(0x3D3D, {}, {object})}).Bytes();
}

// An ASE file of one mesh of three vertices (without the vertex count line when asked) and the
// faces' corners.
std::string MeshASE(bool withCount, const std::vector<std::array<int, 3>>& faces) {
    std::string text = "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"Mesh\"\n*MESH {\n";
    if (withCount)
        text += "*MESH_NUMVERTEX 3\n";
    text += "*MESH_NUMFACES " + std::to_string(faces.size()) + "\n*MESH_VERTEX_LIST {\n";
    text += "*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n*MESH_FACE_LIST {\n";
    for (size_t f = 0; f < faces.size(); ++f)
        text += "*MESH_FACE " + std::to_string(f) + ": A: " + std::to_string(faces[f][0]) +
                " B: " + std::to_string(faces[f][1]) + " C: " + std::to_string(faces[f][2]) +
                " AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n";
    return text + "}\n}\n}\n";
}

// OBJ text of three vertices (none when asked) and the faces' corners as written.
std::string MeshOBJ(bool withVertices, const std::vector<std::string>& faces) {
    std::string text = withVertices ? "v 0 0 0\nv 1 0 0\nv 0 1 0\n" : "";
    for (const std::string& face : faces)
        text += "f " + face + "\n";
    return text;
}

// A .x mesh of three vertices (none when asked) and its faces' corners.
std::string MeshX(bool withVertices, const std::vector<std::array<int, 3>>& faces) {
    std::string text = "xof 0302txt 0032\nMesh M {\n";
    text += withVertices ? " 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n" : " 0;;\n";
    text += " " + std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f)
        text += " 3;" + std::to_string(faces[f][0]) + "," + std::to_string(faces[f][1]) + "," +
                std::to_string(faces[f][2]) + (f + 1 < faces.size() ? ";,\n" : ";;\n");
    return text + "}\n";
}

// ASCII STL facets: each with the vertices given.
std::string FacetsSTL(const std::vector<int>& corners) {
    std::string text = "solid s\n";
    for (int n : corners) {
        text += "facet normal 0 0 1\nouter loop\n";
        for (int v = 0; v < n; ++v)
            text += "vertex " + std::to_string(v % 2) + " " + std::to_string(v / 2) + " 0\n";
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid s\n";
}

class QorImportResetTest : public CommandsFixture {
protected:
    std::string Write(const std::string& name, const std::string& contents) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // Triangles of every object in the scene.
    int32_t Triangles() const {
        int32_t triangles = 0;
        for (const QorWorldNode* node : global.GetWorld()->GetNodes(0, false))
            if (const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource()))
                triangles += object->GetTriangleCount();
        return triangles;
    }
    // What a user would lose: the named cube, the undo steps and the newest of them.
    struct Kept {
        int32_t undos;
        const QorHistoryRecord* newest;
    };
    Kept MakeScene() {
        EXPECT_TRUE(Run("create polyCube Keep").done);
        const int32_t undos = global.GetHistory().GetUndoCount();
        EXPECT_GT(undos, 0);
        return {undos, global.GetHistory().GetUndoAt(undos - 1)};
    }
    bool SceneKept(const Kept& kept) const {
        return global.GetWorld()->FindNodeByName("Keep", false) != nullptr &&
               global.GetHistory().GetUndoCount() == kept.undos &&
               global.GetHistory().GetUndoAt(kept.undos - 1) == kept.newest;
    }
};

// "Reset Scene" on files whose scan counts faces that the import then drops: the scene stays
// unless a face imports; of half-valid faces, the valid ones import.
TEST_F(QorImportResetTest, ResetSceneOnlyForAnImportThatBringsFacesIn) {
    const struct Row {
        const char* name;
        int32_t word;
        const char* extension;
        std::string contents;
        // Triangles imported; 0: the file imports nothing and the scene stays.
        int32_t triangles;
    } rows[] = {
        {"3ds, every face invalid", QorImportCommands::kImport3ds, "3ds", Mesh3DS(3, {{5, 4, 9}}), 0},
        {"3ds, vertex list missing", QorImportCommands::kImport3ds, "3ds", Mesh3DS(0, {{0, 1, 2}}), 0},
        {"3ds, faces half valid", QorImportCommands::kImport3ds, "3ds", Mesh3DS(3, {{0, 1, 2}, {5, 4, 9}}), 1},
        {"ase, every face invalid", QorImportCommands::kImportAse, "ase", MeshASE(true, {{0, 7, 2}, {5, 4, 9}}), 0},
        {"ase, vertex count missing", QorImportCommands::kImportAse, "ase", MeshASE(false, {{0, 1, 2}}), 0},
        {"ase, faces half valid", QorImportCommands::kImportAse, "ase", MeshASE(true, {{0, 1, 2}, {0, 7, 2}}), 1},
        // Faces of fewer than three corners; a corner outside the lists lies at the origin, so such a
        // face imports.
        {"obj, every face invalid", QorImportCommands::kImportObj, "obj", MeshOBJ(true, {"1 2", "3"}), 0},
        {"obj, vertices missing", QorImportCommands::kImportObj, "obj", MeshOBJ(false, {"1 2 3"}), 1},
        {"obj, corners out of range", QorImportCommands::kImportObj, "obj", MeshOBJ(true, {"1 2 99", "1 -7 2"}), 2},
        {"obj, faces half valid", QorImportCommands::kImportObj, "obj", MeshOBJ(true, {"1 2 3", "1 2"}), 1},
        // The raw reader refuses a file with any index outside its vertices.
        {"raw, every face invalid", QorImportCommands::kImportRaw, "obj", MeshOBJ(true, {"1 2 99", "1 -7 2"}), 0},
        {"raw, vertices missing", QorImportCommands::kImportRaw, "obj", MeshOBJ(false, {"1 2 3"}), 0},
        {"raw, faces half valid", QorImportCommands::kImportRaw, "obj", MeshOBJ(true, {"1 2 3", "1 99 2"}), 0},
        // The .x reader, like the raw one, refuses a file with a face naming a vertex outside its mesh.
        {"x, every face invalid", QorImportCommands::kImportX, "x", MeshX(true, {{0, 5, 9}}), 0},
        {"x, vertices missing", QorImportCommands::kImportX, "x", MeshX(false, {{0, 1, 2}}), 0},
        {"x, faces half valid", QorImportCommands::kImportX, "x", MeshX(true, {{0, 1, 2}, {0, 5, 9}}), 0},
    };
    Kept kept = MakeScene();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t resets = NewLinesRun();
        QorImportDialogModel model(global, row.word);
        model.Load(QorString(Write(std::string("case.") + row.extension, row.contents).c_str()));
        model.TakeMessages();
        model.Import();
        if (row.triangles == 0) {
            EXPECT_EQ(NewLinesRun(), resets);
            EXPECT_TRUE(SceneKept(kept));
            const std::vector<QorString> lines = model.TakeMessages();
            ASSERT_FALSE(lines.empty());
            continue;
        }
        EXPECT_EQ(NewLinesRun(), resets + 1);
        EXPECT_EQ(global.GetWorld()->FindNodeByName("Keep", false), nullptr);
        EXPECT_EQ(Triangles(), row.triangles);
        // The scene the next rows must keep.
        global.GetHistory().Clear();
        kept = MakeScene();
    }
}

// The trial import before "new" builds nothing in the open scene, makes no material there and
// leaves its undo history as it was, also when the file imports.
TEST_F(QorImportResetTest, TheTrialBeforeTheResetLeavesNothingBehind) {
    const Kept kept = MakeScene();
    const int32_t resources = global.GetResourceManager().GetNextId();
    const int32_t nodes = global.GetWorld()->GetNextId();
    QorImportDialogModel model(global, QorImportCommands::kImportAse);
    // A material and a face past the vertices: the trial reads the material but imports nothing.
    model.Load(QorString(Write("material.ase", "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n"
                                               "*MATERIAL_NAME \"Red\"\n*MATERIAL_DIFFUSE 1 0 0\n}\n}\n" +
                                                   MeshASE(true, {{0, 7, 2}}))
                             .c_str()));
    model.Import();
    EXPECT_TRUE(SceneKept(kept));
    EXPECT_EQ(global.GetResourceManager().GetNextId(), resources);
    EXPECT_EQ(global.GetWorld()->GetNextId(), nodes);
}

// A later "MESH_NUMFACES" raises the face count past the corner normals an earlier block sized:
// read by the word, by "Load...", by "Reset Scene" and by "Merge with Scene", also after a
// "Load..." whose scan failed on a later line, it corrupts nothing and keeps the scene.
TEST_F(QorImportResetTest, NormalsAfterARaisedFaceCount) {
    const std::string file = (std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                              "interchange/cases/ase-normals-after-face-count-raised.ase")
                                 .string();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const Kept kept = MakeScene();

    EXPECT_FALSE(Run("importase -file \"" + file + "\"").done);
    EXPECT_TRUE(SceneKept(kept));

    // The word's reader took node ids for what it made and discarded; the dialog's trial takes none.
    const std::vector<uint8_t> scene = Scene();
    for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
        SCOPED_TRACE(choice);
        QorImportDialogModel model(global, QorImportCommands::kImportAse);
        model.SetSceneChoice(choice);
        model.Load(QorString(file.c_str()));
        EXPECT_EQ(model.TakeMessages().back().ToStdString(), QorImportSettings::kNoGeometry);
        model.Import();
        EXPECT_TRUE(SceneKept(kept));
        EXPECT_TRUE(Scene() == scene);
        // The same lines and a line the lexer refuses after them: the scan fails there, and the
        // import refuses the file as well.
        model.Load(QorString(Write("failed.ase", text + "*MESH_FACENORMAL 0 0 0 @\n").c_str()));
        const std::vector<QorString> lines = model.TakeMessages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QorString& line) {
            return line.ToStdString() == "Error T0001: Syntax error in line16";
        }));
        model.Import();
        EXPECT_TRUE(SceneKept(kept));
        EXPECT_TRUE(Scene() == scene);
        EXPECT_EQ(model.TakeMessages().back().ToStdString(), "Import failed!");
    }
    EXPECT_EQ(NewLinesRun(), 0);
}

// A good small file of each format.
struct Sample {
    int32_t word;
    const char* extension;
    std::string contents;
    bool binary;
};

std::vector<Sample> Samples() {
    const std::string cube = (std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                              "interchange/cases/ase-cube-corner-normals.ase")
                                 .string();
    std::ifstream in(cube, std::ios::binary);
    std::string ase((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string stlBinary(80, ' ');
    stlBinary += Chunk3DS::Dword(2);
    for (int f = 0; f < 2; ++f)
        stlBinary += Chunk3DS::Floats({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, static_cast<float>(f)}) + Chunk3DS::Word(0);
    return {
        {QorImportCommands::kImport3ds, "3ds", Mesh3DS(4, {{0, 1, 2}, {1, 3, 2}}), true},
        {QorImportCommands::kImportAse, "ase", ase, false},
        {QorImportCommands::kImportObj, "obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 2 4 3\n", false},
        {QorImportCommands::kImportRaw, "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n", false},
        {QorImportCommands::kImportStl, "stl", FacetsSTL({3, 3}), false},
        {QorImportCommands::kImportStl, "stl", stlBinary, true},
        {QorImportCommands::kImportX, "x", MeshX(true, {{0, 1, 2}, {1, 0, 2}}), false},
    };
}

// Damaged copies of a sample: cut short at eight places, every face's corners made invalid, and
// numbers (text) or 16- and 32-bit fields (binary) set to huge values, a bounded number of each.
std::vector<std::string> Damaged(const Sample& sample) {
    std::vector<std::string> out;
    const std::string& good = sample.contents;
    for (size_t k = 1; k < 8; ++k)
        out.push_back(good.substr(0, good.size() * k / 8));
    std::mt19937 random(0x122A);
    if (sample.binary) {
        for (int i = 0; i < 24; ++i) {
            std::string bad = good;
            const size_t at = std::uniform_int_distribution<size_t>(0, bad.size() - 4)(random);
            const int width = i % 2 == 0 ? 2 : 4;
            for (int b = 0; b < width; ++b)
                bad[at + static_cast<size_t>(b)] = static_cast<char>(i % 4 < 2 ? 0xFF : (b + 1 == width ? 0x7F : 0xFF));
            out.push_back(bad);
        }
        return out;
    }
    // The places of the numbers, each set in turn to one of the huge values.
    std::vector<std::pair<size_t, size_t>> numbers;
    for (size_t i = 0; i < good.size();) {
        const bool starts = (std::isdigit(static_cast<unsigned char>(good[i])) != 0) &&
                            (i == 0 || std::isspace(static_cast<unsigned char>(good[i - 1])) != 0 ||
                             std::string(":;,/").find(good[i - 1]) != std::string::npos);
        if (!starts) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < good.size() && (std::isdigit(static_cast<unsigned char>(good[end])) != 0 || good[end] == '.'))
            ++end;
        numbers.emplace_back(i, end - i);
        i = end;
    }
    const char* huge[] = {"2147483647", "4294967296", "-2147483648", "99999999999999999999", "1e308", "-1"};
    std::shuffle(numbers.begin(), numbers.end(), random);
    if (numbers.size() > 30)
        numbers.resize(30);
    for (size_t n = 0; n < numbers.size(); ++n) {
        std::string bad = good;
        bad.replace(numbers[n].first, numbers[n].second, huge[n % std::size(huge)]);
        out.push_back(bad);
    }
    // Every face corner past the vertices.
    std::string faces = good;
    for (const char* word : {"f ", "*MESH_FACE "}) {
        for (size_t at = faces.find(word); at != std::string::npos; at = faces.find(word, at + 1)) {
            const size_t line = faces.find('\n', at);
            for (size_t c = at + std::string(word).size(); c < line; ++c)
                if (std::isdigit(static_cast<unsigned char>(faces[c])) != 0 && faces[c - 1] == ' ')
                    faces.insert(c, "9"), ++c;
        }
    }
    out.push_back(faces);
    return out;
}

// Every format's damaged files through the dialog's model, with "Reset Scene" and with "Merge with
// Scene", each after a good and after a failed "Load...": nothing is lost unless the import brought
// something in, and nothing is corrupted (the sanitizer build reports any fault).
TEST_F(QorImportResetTest, DamagedFilesOfEveryFormatLoseNoScene) {
    Kept kept = MakeScene();
    int32_t imports = 0;
    int32_t replaced = 0;
    const std::string missing = Path("missing.file");
    for (const Sample& sample : Samples()) {
        const std::string good = Write(std::string("good.") + sample.extension, sample.contents);
        const std::vector<std::string> damaged = Damaged(sample);
        for (size_t d = 0; d < damaged.size(); ++d) {
            const std::string path = Write(std::string("damaged.") + sample.extension, damaged[d]);
            for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
                for (bool goodFirst : {true, false}) {
                    SCOPED_TRACE(std::string(sample.extension) + " damage " + std::to_string(d) +
                                 (choice == QorImportDialogModel::kResetScene ? " reset" : " merge") +
                                 (goodFirst ? " after a good load" : " after a failed load"));
                    QorImportDialogModel model(global, sample.word);
                    model.SetSceneChoice(choice);
                    model.Load(QorString((goodFirst ? good : missing).c_str()));
                    model.Load(QorString(path.c_str()));
                    const int32_t resets = NewLinesRun();
                    const int32_t triangles = Triangles();
                    model.Import();
                    ++imports;
                    if (NewLinesRun() == resets) {
                        EXPECT_TRUE(SceneKept(kept));
                        if (choice == QorImportDialogModel::kResetScene) {
                            EXPECT_EQ(Triangles(), triangles);
                        }
                        continue;
                    }
                    // Replaced: only by something that came in.
                    ++replaced;
                    EXPECT_EQ(choice, QorImportDialogModel::kResetScene);
                    EXPECT_GT(global.GetWorld()->GetRoot()->GetChildCount(), 1);
                    global.GetHistory().Clear();
                    kept = MakeScene();
                }
            }
        }
    }
    RecordProperty("imports", imports);
    RecordProperty("replaced", replaced);
    EXPECT_GT(imports, 300);
}

} // namespace import_reset_test
