/*
 * Feeds damaged ASE text to QorImportASE and checks that the meshes it builds hold together. Each
 * round takes a seed text, edits it, writes it to a temporary file and imports it into the
 * fixture's world, which up to fifty rounds share before it is reset. One test damages a large
 * scene written out here and parses its kept tokens a second time; the other damages fixture files
 * and compares node counts after a refused import. A generator with a fixed seed makes the
 * choices, so a failing round comes back on the next run.
 */
#include "interchange/import/QorImportASE.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;

// The cube with its normals, and around it a material list with sub-materials, texture and
// colour lists, a light, a camera, a helper and nested groups.
std::string AseSeed() {
    // Binary mode leaves the fixture's line ends as they are. The parentheses around the first
    // iterator keep the next declaration from being read as a function.
    std::ifstream in(Case("ase-cube-corner-normals.ase"), std::ios::binary);
    const std::string cube((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The counts agree with the lists they announce, for example MESH_NUMVERTEX 3 with three
    // MESH_VERTEX records, so a mismatch in this part comes from the edits. Keep them in step when
    // adding records.
    return "*MATERIAL_LIST {\r\n*MATERIAL_COUNT 2\r\n*MATERIAL 0 {\r\n*MATERIAL_NAME \"M\"\r\n*NUMSUBMTLS 2\r\n"
           "*SUBMATERIAL 0 {\r\n*MATERIAL_NAME \"S0\"\r\n}\r\n*SUBMATERIAL 1 {\r\n*MATERIAL_NAME \"S1\"\r\n}\r\n}\r\n"
           "*MATERIAL 1 {\r\n*MATERIAL_NAME \"N\"\r\n*MAP_DIFFUSE {\r\n*BITMAP \"a\"\r\n}\r\n}\r\n}\r\n"
           "*GROUP \"G\" {\r\n*GEOMOBJECT {\r\n*NODE_NAME \"T\"\r\n*NODE_TM {\r\n*TM_ROW0 1 0 0\r\n*TM_ROW1 0 1 0\r\n"
           "*TM_ROW2 0 0 1\r\n*TM_ROW3 5 5 5\r\n*TM_POS 5 5 5\r\n}\r\n*MESH {\r\n*MESH_NUMVERTEX 3\r\n*MESH_NUMFACES "
           "1\r\n"
           "*MESH_VERTEX_LIST {\r\n*MESH_VERTEX 0 0 0 0\r\n*MESH_VERTEX 1 1 0 0\r\n*MESH_VERTEX 2 0 1 0\r\n}\r\n"
           "*MESH_FACE_LIST {\r\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 1\r\n"
           "}\r\n*MESH_NUMTVERTEX 2\r\n*MESH_TVERTLIST {\r\n*MESH_TVERT 0 0 0 0\r\n*MESH_TVERT 1 1 1 0\r\n}\r\n"
           "*MESH_NUMTVFACES 1\r\n*MESH_TFACELIST {\r\n*MESH_TFACE 0 0 1 1\r\n}\r\n*MESH_NUMCVERTEX 1\r\n"
           "*MESH_CVERTLIST {\r\n*MESH_VERTCOL 0 1 0 0\r\n}\r\n*MESH_NUMCVFACES 1\r\n*MESH_CFACELIST {\r\n"
           "*MESH_CFACE 0 0 0 0\r\n}\r\n}\r\n*MATERIAL_REF 0\r\n}\r\n*GROUP \"H\" {\r\n*LIGHTOBJECT {\r\n"
           "*NODE_NAME \"L\"\r\n*LIGHT_TYPE Target\r\n*NODE_TM {\r\n*TM_POS 1 2 3\r\n}\r\n*NODE_TM {\r\n*TM_POS 0 0 "
           "0\r\n}\r\n"
           "*LIGHT_SETTINGS {\r\n*LIGHT_COLOR 1 1 1\r\n}\r\n}\r\n}\r\n}\r\n*CAMERAOBJECT {\r\n*NODE_NAME \"C\"\r\n"
           "*NODE_TM {\r\n*TM_POS 0 -10 0\r\n}\r\n*CAMERA_SETTINGS {\r\n*CAMERA_FOV 0.8\r\n}\r\n}\r\n"
           "*HELPEROBJECT {\r\n*NODE_NAME \"D\"\r\n}\r\n" +
           cube;
}

// One to four random edits: a character replaced by one that means something to the lexer, a
// run deleted or duplicated, the tail cut.
void DamageAse(std::string& text, std::mt19937& random) {
    static const std::string alphabet = "{}*:\"-.0123456789 \r\nAZ_#\x80";
    const int edits = 1 + static_cast<int>(random() % 4);
    // A cut at position 0 leaves no text, and the modulo by the size below would then divide by
    // zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        switch (random() % 4) {
        case 0:
            text[at] = alphabet[random() % alphabet.size()];
            break;
        case 1:
            // erase stops at the end of the text by itself, so a run of up to 39 characters needs
            // no clamping.
            text.erase(at, random() % 40);
            break;
        case 2:
            // substr copies the run, up to 199 characters, before insert moves the text.
            text.insert(at, text.substr(at, random() % 200));
            break;
        default:
            text.resize(at);
        }
    }
}

// Damaged copies: no crash, no hang, built indices inside their meshes, groups inside the slots.
TEST_F(ImportFixture, SeededFuzzOfASEReader) {
    InstallMaterials(true);
    // Edits and reader flags draw from this one generator, so an added or removed draw changes all
    // the rounds after it.
    std::mt19937 random(5113);
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/fuzz.ase";
    const std::string seed = AseSeed();
    for (int round = 0; round < 300; ++round) {
        std::string text = seed;
        DamageAse(text, random);
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before Import opens the file.
        std::ofstream(path, std::ios::binary) << text;
        QorImportASE reader(World(), &global.GetScriptManager());
        reader.settings.flipYZ = static_cast<uint8_t>(random() & 1);
        reader.resetTransforms = static_cast<uint8_t>(random() & 1);
        reader.duplicateVertices = static_cast<uint8_t>(random() & 1);
        // The result is ignored on purpose: a damaged file may be refused or imported, and the
        // checks below apply to whatever stands in the world.
        reader.Import(QorString(path.c_str()), true);
        // The kept tokens parse again the same way.
        reader.Import(QorString(path.c_str()), false);
        // The world keeps the nodes of earlier rounds until the reset, so these are looked at
        // again too.
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorSurfacePolygonal* surface = Surface(node);
            if (surface == nullptr)
                continue;
            const int32_t count = surface->GetVertexCount();
            // Valid indices run from 0 to count - 1; a mesh without vertices may therefore have no
            // triangle at all.
            for (const QorPolyTriangle& t : surface->GetTriangles())
                for (int32_t v : t.vertices)
                    ASSERT_TRUE(v >= 0 && v < count);
            for (const QorPolyFace& f : surface->GetFaces())
                ASSERT_TRUE(f.group >= 0 && f.group < QorPolyFace::kGroupCount);
        }
        // True for rounds 49, 99 and so on up to 299, which keeps the node list from growing over
        // all 300 rounds.
        if (round % 50 == 49)
            global.Reset();
    }
}

// The fixtures of records that must keep to their own tokens, damaged with the edits above and with
// records of no block, blocks of no record, faces cut anywhere and corner labels moved: every run
// ends, and a refused file leaves the scene as it was.
TEST_F(ImportFixture, SeededFuzzOfASERecordsAndFaces) {
    InstallMaterials(true);
    std::mt19937 random(7121);
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/records.ase";
    std::vector<std::string> seeds;
    for (const char* name :
         {"ase-unknown-record-without-block-before-mesh.ase", "ase-face-without-corners.ase",
          "ase-faces-without-edge-flags-before-an-object.ase", "ase-light-parent-before-its-transforms.ase"}) {
        std::ifstream in(Case(name), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A fixture that cannot be opened reads as an empty string, which would leave only the
        // inserted pieces to test.
        ASSERT_FALSE(seeds.back().empty()) << name;
    }
    static const char* const pieces[] = {
        "*NODE_EXTRA 1, 2: x ", "{ ",  "} ", " A: 1 ", " B: ", " C: 2 ", "*MESH_FACE 3: ", "*MESH_MTLID ",
        "*NODE_PARENT \"P\" ",  ", : "};
    for (int round = 0; round < 300; ++round) {
        std::string text = seeds[random() % seeds.size()];
        // No insert comes up in one of four draws and no damage below in one of two, so about one
        // round in eight imports its seed unchanged.
        const int inserts = static_cast<int>(random() % 4);
        for (int i = 0; i < inserts; ++i)
            text.insert(random() % (text.size() + 1), pieces[random() % std::size(pieces)]);
        // Damage comes after the inserts, so it can also hit the inserted pieces.
        if (random() % 2 == 0)
            DamageAse(text, random);
        std::ofstream(path, std::ios::binary) << text;
        // Taken anew each round, because nodes of earlier successful imports are still in the
        // world.
        const int32_t nodes = World()->GetNodeCount(true);
        QorImportASE reader(World(), &global.GetScriptManager());
        // Gives 1 to 64, never 0.
        reader.streamTokens = 1 + random() % 64;
        const bool imported = reader.Import(QorString(path.c_str()), true);
        if (!imported) {
            // Compares the number of nodes only; the damaged text is printed so that the failing
            // input can be kept as a fixture.
            ASSERT_EQ(World()->GetNodeCount(true), nodes) << text;
        }
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorSurfacePolygonal* surface = Surface(node);
            if (surface == nullptr)
                continue;
            const int32_t count = surface->GetVertexCount();
            for (const QorPolyTriangle& t : surface->GetTriangles())
                for (int32_t v : t.vertices)
                    ASSERT_TRUE(v >= 0 && v < count);
        }
        if (round % 50 == 49)
            global.Reset();
    }
}

} // namespace
