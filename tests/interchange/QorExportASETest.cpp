/*
 * Loads small ASE scenes into a started engine, exports them again and checks the writer's text,
 * counters and messages. Scenes come in through QorImportASE, a writer is built on the same world,
 * its settings are narrowed to what the test is about, and the written file is read back whole.
 * One test compares every byte and the others look for single lines, so layout changes show up
 * first in ExactTextOfOneTriangle. The round trip and the material test check meaning instead:
 * positions after a second import, and references that lead to the right name.
 */
#include "interchange/export/QorExportASE.h"

#include "InterchangeTestSupport.h"
#include "core/QorStructAnimation.h"
#include "interchange/import/QorImportASE.h"
#include "platform/QorPrompts.h"
#include "scene/QorLight.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

// A triangle at world (1, 2, 3), (2, 2, 3), (1, 3, 3) as its file gives it.
const char* kTriangle = "*GEOMOBJECT {\r\n*NODE_NAME \"Tri\"\r\n*MESH {\r\n*MESH_NUMVERTEX 3\r\n*MESH_NUMFACES 1\r\n"
                        "*MESH_VERTEX_LIST {\r\n*MESH_VERTEX 0 1 2 3\r\n*MESH_VERTEX 1 2 2 3\r\n"
                        "*MESH_VERTEX 2 1 3 3\r\n}\r\n*MESH_FACE_LIST {\r\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 "
                        "CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\r\n}\r\n}\r\n}\r\n";

// The base fixture is complete before this constructor runs, so its fake Materials and Shaders
// objects already exist when they are installed. The base destructor takes them out again before
// they are destroyed.
class QorExportASETest : public ImportFixture {
protected:
    QorExportASETest() { InstallMaterials(true); }
    // Reads a file into the scene at scale 1 without the axis exchange, transforms reset.
    void Load(const std::string& text, uint8_t group = 0) {
        // Every setting that would move or scale vertices is pinned here, so the numbers in a
        // test's text are the numbers in the scene: a vertex given as 1 2 3 stays at (1, 2, 3).
        QorImportASE reader(World(), &global.GetScriptManager());
        reader.settings.scale = 1.0;
        reader.settings.flipYZ = 0;
        reader.resetTransforms = 1;
        reader.createMainGroup = group;
        // ASSERT_TRUE needs a function returning void and leaves only that function. After a
        // failed import the calling test still runs on, with whatever the scene then holds.
        ASSERT_TRUE(reader.Import(QorString(WriteText("in.ase", text).c_str()), true));
    }
    // Uses EXPECT, not ASSERT, because it returns a value. The file is read in binary mode, so
    // line ends are compared exactly as written.
    std::string Export(QorExportASE& writer) {
        const std::string path = vantor_test::MakeTempDir("export") + "/out.ase";
        EXPECT_TRUE(writer.Export(QorString(path.c_str())));
        return interchange_test::ReadAll(path);
    }
    // Only the scene's own nodes: the default camera is left out.
    static void MeshesOnly(QorExportASE& writer) {
        // Meshes and materials keep the writer's defaults here. A test that needs them changed
        // sets exportMeshes or exportMaterials itself.
        writer.settings.exportCameras = 0;
        writer.settings.exportLights = 0;
        writer.settings.exportHelpers = 0;
    }
};

TEST_F(QorExportASETest, ExactTextOfOneTriangle) {
    Load(kTriangle);
    QorStructAnimation animation;
    // An end of 99.9 tells cutting from rounding: the expected last frame is 99, not 100.
    animation.SetStart(0.0);
    animation.SetEnd(99.9);
    QorExportASE writer(World(), &animation);
    MeshesOnly(writer);
    // Even with material export off, the expected text holds a one-entry list named Default, so
    // that the object's reference 0 has something to point at. The materials counter is 1 for the
    // same reason.
    writer.settings.exportMaterials = 0;
    const std::string text = Export(writer);
    // The matrix is the identity and the position zero because the vertices below are written in
    // world coordinates. Most numbers have five decimals, but the scale axis angle has four.
    const std::string tm = "\t*NODE_TM {\n"
                           "\t\t*NODE_NAME \"Tri\"\n"
                           "\t\t*INHERIT_POS 0 0 0\n"
                           "\t\t*INHERIT_ROT 0 0 0\n"
                           "\t\t*INHERIT_SCL 0 0 0\n"
                           "\t\t*TM_ROW0 1.00000\t0.00000\t0.00000\n"
                           "\t\t*TM_ROW1 0.00000\t1.00000\t0.00000\n"
                           "\t\t*TM_ROW2 0.00000\t0.00000\t1.00000\n"
                           "\t\t*TM_ROW3 0.00000\t0.00000\t0.00000\n"
                           "\t\t*TM_POS 0.00000\t0.00000\t0.00000\n"
                           "\t\t*TM_ROTAXIS 1.00000\t0.00000\t0.00000\n"
                           "\t\t*TM_ROTANGLE 0.00000\n"
                           "\t\t*TM_SCALE 1.00000\t1.00000\t1.00000\n"
                           "\t\t*TM_SCALEAXIS 0.00000\t0.00000\t0.00000\n"
                           "\t\t*TM_SCALEAXISANG 0.0000\n"
                           "\t}\n";
    // Some values differ from kTriangle on purpose: the input face has CA 0 and smoothing 1, the
    // output CA 1 and smoothing 0. The triangle has no texture coordinates or colours, yet both
    // lists are written with three filler entries, zeros and 0.5 greys. Its edges (1, 0, 0) and
    // (0, 1, 0) give the normal (0, 0, 1). Lines end in a bare newline although the input used
    // carriage returns too.
    const std::string expected =
        "*3DSMAX_ASCIIEXPORT 200\n"
        "*COMMENT \"Vantor ASE Exporter 1.0\"\n"
        "*SCENE {\n"
        "\t*SCENE_FILENAME \"\"\n"
        "\t*SCENE_FIRSTFRAME 0\n"
        "\t*SCENE_LASTFRAME 99\n"
        "\t*SCENE_FRAMESPEED 30\n"
        "\t*SCENE_TICKSPERFRAME 160\n"
        "\t*SCENE_BACKGROUND_STATIC 0.00000\t0.00000\t0.00000\n"
        "\t*SCENE_AMBIENT_STATIC 0.20000\t0.20000\t0.20000\n"
        "}\n"
        "*MATERIAL_LIST {\n"
        "\t*MATERIAL_COUNT 1\n"
        "\t*MATERIAL 0 {\n"
        "\t\t*MATERIAL_NAME \"Default\"\n"
        "\t\t*MATERIAL_CLASS \"Standard\"\n"
        "\t\t*MATERIAL_AMBIENT 0.70000\t0.70000\t0.70000\n"
        "\t\t*MATERIAL_DIFFUSE 0.70000\t0.70000\t0.70000\n"
        "\t\t*MATERIAL_SPECULAR 1.00000\t1.00000\t1.00000\n"
        "\t\t*MATERIAL_SHINE 0.50000\n"
        "\t\t*MATERIAL_SHINESTRENGTH 0.05000\n"
        "\t\t*MATERIAL_TRANSPARENCY 0.00000\n"
        "\t\t*MATERIAL_WIRESIZE 1.00000\n"
        "\t\t*MATERIAL_SHADING Phong\n"
        "\t\t*MATERIAL_XP_FALLOFF 0.00000\n"
        "\t\t*MATERIAL_SELFILLUM 0.00000\n"
        "\t\t*MATERIAL_FALLOFF In\n"
        "\t\t*MATERIAL_XP_TYPE Filter\n"
        "\t}\n"
        "}\n"
        "*GEOMOBJECT {\n"
        "\t*NODE_NAME \"Tri\"\n" +
        tm +
        "\t*MESH {\n"
        "\t\t*TIMEVALUE 0\n"
        "\t\t*MESH_NUMVERTEX 3\n"
        "\t\t*MESH_NUMFACES 1\n"
        "\t\t*MESH_VERTEX_LIST {\n"
        "\t\t\t*MESH_VERTEX 0\t1.00000\t2.00000\t3.00000\n"
        "\t\t\t*MESH_VERTEX 1\t2.00000\t2.00000\t3.00000\n"
        "\t\t\t*MESH_VERTEX 2\t1.00000\t3.00000\t3.00000\n"
        "\t\t}\n"
        "\t\t*MESH_FACE_LIST {\n"
        "\t\t\t*MESH_FACE 0:\tA:\t0 B:\t1 C:\t2 AB:\t1 BC:\t1 CA:\t1\t*MESH_SMOOTHING 0\t*MESH_MTLID 0\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVERTEX 3\n"
        "\t\t*MESH_TVERTLIST {\n"
        "\t\t\t*MESH_TVERT 0 0.00000\t0.00000\t0.00000\n"
        "\t\t\t*MESH_TVERT 1 0.00000\t0.00000\t0.00000\n"
        "\t\t\t*MESH_TVERT 2 0.00000\t0.00000\t0.00000\n"
        "\t\t}\n"
        "\t\t*MESH_NUMTVFACES 1\n"
        "\t\t*MESH_TFACELIST {\n"
        "\t\t\t*MESH_TFACE 0\t0\t1\t2\n"
        "\t\t}\n"
        "\t\t*MESH_NUMCVERTEX 3\n"
        "\t\t*MESH_CVERTLIST {\n"
        "\t\t\t*MESH_VERTCOL 0 0.50000\t0.50000\t0.50000\n"
        "\t\t\t*MESH_VERTCOL 1 0.50000\t0.50000\t0.50000\n"
        "\t\t\t*MESH_VERTCOL 2 0.50000\t0.50000\t0.50000\n"
        "\t\t}\n"
        "\t\t*MESH_NUMCVFACES 1\n"
        "\t\t*MESH_CFACELIST {\n"
        "\t\t\t*MESH_CFACE 0\t0\t1\t2\n"
        "\t\t}\n"
        "\t\t*MESH_NORMALS {\n"
        "\t\t\t*MESH_FACENORMAL 0 0.00000\t0.00000\t1.00000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 0\t0.00000\t0.00000\t1.00000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 1\t0.00000\t0.00000\t1.00000\n"
        "\t\t\t\t*MESH_VERTEXNORMAL 2\t0.00000\t0.00000\t1.00000\n"
        "\t\t}\n"
        "\t}\n"
        "\t*PROP_MOTIONBLUR 1\n"
        "\t*PROP_CASTSHADOW 1\n"
        "\t*PROP_RECVSHADOW 1\n"
        "\t*MATERIAL_REF 0\n"
        "}\n";
    EXPECT_EQ(text, expected);
    // Export leaves its counts in the settings, so they are read after the run.
    EXPECT_EQ(writer.settings.meshObjects, 1);
    EXPECT_EQ(writer.settings.materials, 1);
    EXPECT_EQ(writer.settings.faces, 1);
    EXPECT_EQ(writer.settings.vertices, 3);
    std::vector<std::string> messages;
    for (int i = 0; i < writer.GetMessageCount(); ++i)
        messages.push_back(writer.GetMessage(i).ToStdString());
    EXPECT_EQ(messages, (std::vector<std::string>{"Starting ASE Export...", "Writing materials...",
                                                  "Writing mesh object - Tri", "ASE Export completed."}));
}

TEST_F(QorExportASETest, FlipAndPrecision) {
    Load(kTriangle);
    // FakeMaterials refuses setshader until this flag is set. It is raised by hand here instead of
    // through a Shaders.load command.
    materials.shaderLoaded = true;
    // Files a material resource without giving it to the triangle. The writer then lists Red at
    // place 0, and the count stays 1 because no Default entry is added beside it.
    ASSERT_TRUE(global.GetScriptManager().Execute("Materials.create \"Red\""));
    QorExportASE writer(World(), nullptr);
    MeshesOnly(writer);
    // Exchanging y and z turns vertex 0 from (1, 2, 3) into (1, 3, 2). That mirrors the mesh, so
    // the corners must be written in reverse, 2 1 0 instead of 0 1 2, to keep the face's front
    // side; the texture face follows the same order.
    writer.settings.flipYZ = 1;
    writer.settings.precision = 3;
    // The colour comes from this callback, and pure red is easy to find in the diffuse line.
    writer.previewColour = [](const QorResource&) { return QorColor(1.0f, 0.0f, 0.0f, 1.0f); };
    const std::string text = Export(writer);
    // Precision 3 doesn't reach every number: transparency keeps five decimals and the scale axis
    // angle four. Without an animation the last frame is 100.
    for (const char* line :
         {"\t\t\t*MESH_VERTEX 0\t1.000\t3.000\t2.000\n", "\t\t\t*MESH_FACE 0:\tA:\t2 B:\t1 C:\t0 AB:",
          "\t\t\t*MESH_TFACE 0\t2\t1\t0\n", "\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"Red\"\n",
          "\t\t*MATERIAL_DIFFUSE 1.000\t0.000\t0.000\n", "\t\t*MATERIAL_SHINE 0.500\n",
          "\t\t*MATERIAL_TRANSPARENCY 0.00000\n", "\t\t*TM_SCALEAXISANG 0.0000\n", "\t*SCENE_LASTFRAME 100\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(QorExportASETest, RoundTripScalesByTheReaderDefault) {
    QorImportASE first(World(), &global.GetScriptManager());
    first.createMainGroup = 0;
    ASSERT_TRUE(first.Import(QorString(Case("ase-cube-corner-normals.ase").c_str()), true));
    const QorSurfacePolygonal* original = Surface(Node("Cube"));
    ASSERT_NE(original, nullptr);
    // Positions are copied out because the scene is reset before the comparison, after which the
    // original surface must not be used.
    std::vector<QorVector> positions;
    for (const QorPolyVertex& v : original->GetVertices())
        positions.push_back(v.position);

    QorExportASE writer(World(), nullptr);
    MeshesOnly(writer);
    const std::string path = vantor_test::MakeTempDir("export") + "/cube.ase";
    ASSERT_TRUE(writer.Export(QorString(path.c_str())));
    // Empties the scene so that the later search for Cube can only find the second import.
    global.Reset();

    // The scale is deliberately left at the reader's default, which is what makes the copy a tenth
    // of the original: a coordinate of 5 comes back as 0.5.
    QorImportASE second(World(), &global.GetScriptManager());
    second.settings.flipYZ = 0;
    second.resetTransforms = 1;
    ASSERT_TRUE(second.Import(QorString(path.c_str()), true));
    const QorSurfacePolygonal* copy = Surface(Node("Cube"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTriangleCount(), 12);
    // Every position read back is one of the written ones at a tenth, and every corner is there.
    size_t matched = 0;
    // Vertices are matched by position, not index, so the order may change. The break counts each
    // read vertex once at most, so matched equals the vertex count only if every one found a
    // partner.
    for (const QorPolyVertex& v : copy->GetVertices())
        for (const QorVector& p : positions)
            if (std::abs(v.position.x - p.x * 0.1) < 1e-6 && std::abs(v.position.y - p.y * 0.1) < 1e-6 &&
                std::abs(v.position.z - p.z * 0.1) < 1e-6) {
                ++matched;
                break;
            }
    EXPECT_EQ(matched, copy->GetVertices().size());
    EXPECT_GE(copy->GetVertexCount(), 8);
}

TEST_F(QorExportASETest, LightsCamerasHelpersAndGroups) {
    Load("*GROUP \"Empty\" {\r\n}\r\n"
         "*LIGHTOBJECT {\r\n*NODE_NAME \"Point\"\r\n*LIGHT_TYPE Omni\r\n}\r\n"
         "*LIGHTOBJECT {\r\n*NODE_NAME \"Spot\"\r\n*LIGHT_TYPE Target\r\n}\r\n"
         "*LIGHTOBJECT {\r\n*NODE_NAME \"Ambient\"\r\n}\r\n"
         "*HELPEROBJECT {\r\n*NODE_NAME \"Help\"\r\n}\r\n");
    // A light of another type is passed over.
    QorImportScene::GetLight(Node("Ambient"))->SetType(0);
    // The type was changed directly on the light, so the stack is evaluated again before the
    // export looks at the node.
    Node("Ambient")->GetStack().Evaluate();
    QorExportASE writer(World(), nullptr);
    writer.settings.exportMeshes = 0;
    const std::string text = Export(writer);
    auto count = [&](const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    };
    // A group without members is still written, with nothing between its braces.
    EXPECT_NE(text.find("*GROUP \"Empty\" {\n}\n"), std::string::npos);
    // Three lights were loaded, but the one set to type 0 is neither written nor counted.
    EXPECT_EQ(count("*LIGHTOBJECT {"), 2u);
    EXPECT_EQ(writer.settings.lights, 2);
    // The point light has one transform, the spot light two, the helper one.
    EXPECT_EQ(count("*NODE_TM {"), 1u + 2u + 1u);
    EXPECT_NE(text.find("\t\t*NODE_NAME \"Spot.target\"\n"), std::string::npos);
    EXPECT_NE(text.find("*HELPER_CLASS \"Dummy\""), std::string::npos);
    EXPECT_EQ(writer.settings.helpers, 1);
}

TEST_F(QorExportASETest, FailedOpenLeavesNoFile) {
    QorScriptedPrompts prompts;
    // While the scope lives, prompts go to the scripted object, which records the message text. It
    // is declared after prompts and so ends first.
    QorPromptsScope scope(&prompts);
    QorExportASE writer(World(), nullptr);
    EXPECT_FALSE(writer.Export(QorString("/nonexistent/dir/out.ase")));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "Failed to open the output file!");
    // Message 0 is the starting line, so the failure is message 1.
    EXPECT_EQ(writer.GetMessage(1).ToStdString(), "Export failed - failed to open new file.");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/dir/out.ase"));
}

} // namespace

namespace {

// The triangle of kTriangle named `name`, its surface given the material at `reference`.
std::string TriangleWithMaterial(const std::string& name, int reference) {
    // The five characters replaced are Tri with its two quotes. The last three characters are the
    // object's closing brace and line end; they are cut so that the reference lands inside the
    // object, then put back.
    std::string text = kTriangle;
    text.replace(text.find("\"Tri\""), 5, "\"" + name + "\"");
    return text.substr(0, text.size() - 3) + "*MATERIAL_REF " + std::to_string(reference) + "\r\n}\r\n";
}

// Each line's text after `head`, in order.
std::vector<std::string> After(const std::string& text, const std::string& head) {
    std::vector<std::string> found;
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const size_t start = at + head.size();
        // On a last line without a newline, find gives npos and substr simply stops at the end of
        // the text.
        found.push_back(text.substr(start, text.find('\n', start) - start));
    }
    return found;
}

} // namespace

// Each object's reference is the place of its surface's material in the list written above it.
TEST_F(QorExportASETest, MaterialReferencesArePlacesInTheWrittenList) {
    Load("*MATERIAL_LIST {\r\n*MATERIAL_COUNT 3\r\n*MATERIAL 0 {\r\n*MATERIAL_NAME \"Red\"\r\n}\r\n"
         "*MATERIAL 1 {\r\n*MATERIAL_NAME \"Green\"\r\n}\r\n*MATERIAL 2 {\r\n*MATERIAL_NAME \"Blue\"\r\n}\r\n}\r\n" +
         TriangleWithMaterial("A", 2) + TriangleWithMaterial("B", 0) + TriangleWithMaterial("C", 1) +
         TriangleWithMaterial("D", 2));
    QorStructAnimation animation;
    QorExportASE writer(World(), &animation);
    MeshesOnly(writer);
    const std::string text = Export(writer);
    const std::vector<std::string> names = After(text, "\t\t*MATERIAL_NAME ");
    const std::vector<std::string> references = After(text, "\t*MATERIAL_REF ");
    ASSERT_EQ(references.size(), 4u);
    // References 2, 0, 1, 2 into Red, Green, Blue give these names, with quotes because After
    // returns the rest of the line as written. A and D share Blue, so a reference that merely
    // counted objects would fail.
    const std::vector<std::string> expected = {"\"Blue\"", "\"Red\"", "\"Green\"", "\"Blue\""};
    // Comparing through the names lets the writer list materials in any order. The range is
    // asserted first because the reference is used as an index.
    for (size_t i = 0; i < expected.size(); ++i) {
        const int reference = std::stoi(references[i]);
        ASSERT_GE(reference, 0);
        ASSERT_LT(static_cast<size_t>(reference), names.size());
        EXPECT_EQ(names[static_cast<size_t>(reference)], expected[i]) << "object " << i;
    }
}
