// fuzz_seeds <folder>: writes a small valid input of every fuzz target into <folder>/<target>/,
// made by the engine's own writers, so that each fuzzer starts from the format it reads.
#include "FuzzSupport.h"
#include "support/ShaderSourceVariants.h"
#include "support/XAttackFiles.h"
#include "support/XBinaryTokens.h"

#include "command/QorCommandTable.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorEventManager.h"
#include "core/QorSceneFile.h"
#include "engine/QorConfigFile.h"
#include "engine/QorShippedShaders.h"
#include "geometry/QorFontLoader.h"
#include "platform/QorImageCodec.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShadingFiles.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderConfigFile.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLightFX.h"
#include "scene/QorLightFXFile.h"
#include "textures/QorTexture.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

std::string folder;

void Put(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string dir = folder + "/" + target;
    std::filesystem::create_directories(dir);
    const std::string path =
        dir + "/seed-" +
        std::to_string(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
    QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    QorReadWholeFile(path, bytes, int64_t(1) << 26);
    return bytes;
}

// .x files have no writer in the engine: small models written out by hand, in the text form, the
// binary form and the compressed form of each.

// Frames nested two deep with their matrices; a mesh with normals, texture coordinates, vertex
// colours, duplication indices and a material list of an inline and a referenced material.
const char* const kXFramedScene =
    "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
    "template Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD major;\n WORD minor;\n DWORD flags;\n}\n"
    "Header {\n 1;\n 0;\n 1;\n}\n"
    "# a comment\n"
    "Material Shiny {\n 0.8;0.2;0.1;1.0;;\n 32.0;\n 1.0;1.0;1.0;;\n 0.0;0.0;0.0;;\n"
    " TextureFilename {\n  \"wood.png\";\n }\n}\n"
    "Frame Scene_Root {\n"
    " FrameTransformMatrix {\n  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;\n }\n"
    " Frame Box {\n"
    "  FrameTransformMatrix {\n   0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,2.0,0.0, 5.0,-2.5,1.5e1,1.0;;\n  }\n"
    "  Mesh BoxMesh {\n   8;\n   -1.0;-1.0;-1.0;,\n   1.0;-1.0;-1.0;,\n   1.0;1.0;-1.0;,\n   -1.0;1.0;-1.0;,\n"
    "   -1.0;-1.0;1.0;,\n   1.0;-1.0;1.0;,\n   1.0;1.0;1.0;,\n   -1.0;1.0;1.0;;\n"
    "   6;\n   4;0,3,2,1;,\n   4;4,5,6,7;,\n   4;0,1,5,4;,\n   4;1,2,6,5;,\n   4;2,3,7,6;,\n   3;3,0,4;;\n"
    "   MeshNormals {\n    8;\n    -0.577;-0.577;-0.577;,\n    0.577;-0.577;-0.577;,\n    0.577;0.577;-0.577;,\n"
    "    -0.577;0.577;-0.577;,\n    -0.577;-0.577;0.577;,\n    0.577;-0.577;0.577;,\n    0.577;0.577;0.577;,\n"
    "    -0.577;0.577;0.577;;\n    6;\n    4;0,3,2,1;,\n    4;4,5,6,7;,\n    4;0,1,5,4;,\n    4;1,2,6,5;,\n"
    "    4;2,3,7,6;,\n    3;3,0,4;;\n   }\n"
    "   MeshTextureCoords {\n    8;\n    0.0;0.0;,\n    1.0;0.0;,\n    1.0;1.0;,\n    0.0;1.0;,\n"
    "    0.0;0.0;,\n    1.0;0.0;,\n    1.0;1.0;,\n    0.0;1.0;;\n   }\n"
    "   MeshVertexColors {\n    2;\n    0;1.0;0.0;0.0;1.0;,\n    6;0.0;0.0;1.0;0.5;;\n   }\n"
    "   VertexDuplicationIndices {\n    8;\n    8;\n    0,1,2,3,4,5,6,7;\n   }\n"
    "   MeshMaterialList {\n    2;\n    6;\n    0,0,1,1,0,1;;\n"
    "    Material {\n     0.2;0.6;0.9;1.0;;\n     8.0;\n     0.5;0.5;0.5;;\n     0.1;0.1;0.1;;\n    }\n"
    "    {Shiny}\n   }\n  }\n }\n"
    " Frame Empty {\n }\n"
    "}\n";

// A mesh outside any frame (it goes into the importer's own node), a frame holding a child frame
// beside its mesh, and a frame that names the first one's mesh.
const char* const kXLooseMeshes =
    "Mesh Tri {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
    " MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material Plain {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n"
    "   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n }\n}\n"
    "Frame Outer {\n Frame Inner {\n  FrameTransformMatrix {\n   1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;;\n  }\n }\n"
    " Mesh Quad {\n  4;\n  0;0;0;,\n  2;0;0;,\n  2;2;0;,\n  0;2;0;;\n  1;\n  4;0,1,2,3;;\n }\n}\n"
    "Frame Copy {\n {Tri}\n}\n";

using XBinary = XBinaryTokens;

// A frame with its matrix holding a quad with normals, texture coordinates and a material.
std::vector<uint8_t> XBinaryBody() {
    XBinary b;
    b.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 20, 1, 1, 1, 0, 0, 0}).Close();
    b.Name("Frame").Name("Box").Open();
    b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}).Close();
    b.Name("Mesh").Name("BoxMesh").Open().Integers({4}).Floats({10, 20, 30, 0, 0, 0, 10, 0, 0, 0, 10, 0});
    b.Integers({1, 4, 0, 1, 2, 3});
    b.Name("MeshNormals").Open().Integers({4}).Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    b.Integers({1, 4, 0, 1, 2, 3}).Close();
    b.Name("MeshTextureCoords").Open().Integers({4}).Floats({0, 0, 1, 0, 1, 1, 0, 1}).Close();
    b.Name("MeshMaterialList").Open().Integers({1, 1, 0}).Open().Name("Red").Close().Close();
    b.Close().Close();
    return {b.bytes.begin(), b.bytes.end()};
}

// The body in the compressed layout: its size, then one block (its sizes, "CK" and raw deflate
// data).
std::vector<uint8_t> XCompressed(const std::vector<uint8_t>& body) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(body.size())) + 64);
    stream.next_in = const_cast<Bytef*>(body.data());
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    XBinary out;
    out.Dword(static_cast<uint32_t>(body.size()));
    out.Word(static_cast<uint16_t>(body.size()));
    out.Word(static_cast<uint16_t>(packed.size() + 2));
    out.bytes += "CK";
    out.bytes.append(packed.begin(), packed.end());
    return {out.bytes.begin(), out.bytes.end()};
}

std::vector<uint8_t> Joined(const std::string& header, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    QorGlobal& global = fuzz_support::Global();

    global.CreateDefaultScene();
    std::vector<uint8_t> chunk(static_cast<size_t>(global.GetSaveSize(0)));
    global.Save(chunk.data(), 0);
    Put("scene_chunk", chunk);
    Put("scene_file", QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size())));

    // A scene whose constructors take lists of sources: lofts, birails and morphs over a Curves
    // node, and bevels of it.
    // Each create word takes the Curves node just made, which it finds selected.
    for (const char* line : {"create curves", "create polyLoft", "create curves", "create nurbsLoft", "create curves",
                             "create polyBevel", "create curves", "create nurbsBevel", "create polyBirail",
                             "create nurbsBirail", "create morphCurves", "create morphObjects"})
        global.GetScriptManager().Execute(line);
    std::vector<uint8_t> sourced(static_cast<size_t>(global.GetSaveSize(0)));
    global.Save(sourced.data(), 0);
    Put("scene_chunk", sourced);

    QorConfigRecords records{*global.GetPreferences(),   *global.GetColorScheme(), *global.GetViewGrid(),
                             *global.GetAnimationGrid(), *global.GetImagePaths(),  QorGetCommandTable()};
    Put("config_file", QorConfigFile::BuildImage(records));

    QorScriptManager& scripts = global.GetScriptManager();
    scripts.AddHistory("select -all", "", 1);
    scripts.AddHistory("rename \"Box 2\"", "Selected node expected.", -1);
    const std::string history = fuzz_support::Home() + "/seed.ysh";
    scripts.SaveHistory(QorString(history.c_str()));
    Put("command_history", FileBytes(history));

    const std::string events = fuzz_support::Home() + "/seed.yeh";
    global.GetEventLog().Save(events);
    Put("event_history", FileBytes(events));

    Put("script", Text("// a script\r\nselect -all\r\nrename \"Box\"\r\ncolor 0.5 0.25 1.0\r\nvar x = 3 + 4.5\r\n"
                       "if (x > 2) { trAdd Bend; }\r\n"
                       "textures.type 2dbitmap; shaders.addcode \"#surfaceAmbient\"; move <1e3, -2.5E-1, 5.>\r\n"
                       "rename \"q\" b\"c\"; select -none\r\n"));

    auto* texture = new QorTexture();
    texture->AddRef();
    texture->SetName("Wood");
    Put("texture_file", texture->SaveFileImage());
    texture->Release();

    // The shipped shader sources, compiled: seeds of the compiler and of the shader files; the
    // material file with that shader bound. The compiler also starts from broken copies of each
    // source, cut short or missing a ";".
    std::set<std::string> shippedSources;
    for (int32_t i = 0; i < QorShippedShaders::GetCount(); ++i) {
        const QorShippedShaders::Entry* entry = QorShippedShaders::Get(i);
        Put("shader_compiler", Text(entry->source));
        if (shippedSources.insert(entry->source).second)
            for (const std::string& copy : shader_variants::BrokenCopies(entry->source))
                Put("shader_compiler", Text(copy));
        auto* shader = new QorShader();
        shader->AddRef();
        QorShippedShaders::Build(*shader, entry->name, entry->source);
        shader->Compile();
        std::vector<uint8_t> image = {0};
        const std::vector<uint8_t> file = QorShadingFiles::Image(*shader, QorShadingFiles::kShaderMagic);
        image.insert(image.end(), file.begin(), file.end());
        Put("shading_files", image);
        shader->Release();
    }
    auto* material = new QorMaterial();
    material->AddRef();
    std::vector<uint8_t> materialImage = {1};
    const std::vector<uint8_t> materialFile = QorShadingFiles::Image(*material, QorShadingFiles::kMaterialMagic);
    materialImage.insert(materialImage.end(), materialFile.begin(), materialFile.end());
    Put("shading_files", materialImage);
    material->Release();

    // The three photon maps' settings chunks, and a photon file of a few photons.
    QorGlobalMap globalMap;
    QorCausticsMap causticsMap;
    QorMediaMap mediaMap;
    const QorPhotonMap* maps[3] = {&globalMap, &causticsMap, &mediaMap};
    for (uint8_t kind = 0; kind < 3; ++kind) {
        std::vector<uint8_t> chunk(1 + static_cast<size_t>(maps[kind]->GetSaveSize(0)), kind);
        maps[kind]->Save(chunk.data() + 1, 0);
        Put("photon_maps", chunk);
    }
    for (int i = 0; i < 5; ++i) {
        const double position[3] = {0.1 * i, 0.2, -0.3 * i}, normal[3] = {0, 1, 0}, incidence[3] = {0, -1, 0};
        const float power[3] = {1.0f, 0.5f, 0.25f};
        mediaMap.StorePhoton(position, normal, incidence, power);
    }
    const int32_t photonBytes = mediaMap.GetPhotons().GetSaveSize();
    std::vector<uint8_t> photonFile(9 + static_cast<size_t>(photonBytes), 3);
    int at = QorChunk::WriteUInt32(photonFile.data(), 1, QorPhotonMap::kFileMagic);
    at = QorChunk::WriteUInt32(photonFile.data(), at, static_cast<uint32_t>(photonBytes));
    mediaMap.GetPhotons().Save(photonFile.data(), at);
    Put("photon_maps", photonFile);

    // A render configuration of the defaults, and one with every map's auto load on.
    QorRenderSettings renderSettings;
    Put("render_config", QorRenderConfigFile::Image({&renderSettings, &globalMap, &causticsMap, &mediaMap}));
    globalMap.autoload = causticsMap.autoload = mediaMap.autoload = 1;
    globalMap.gatherAutoload = 1;
    Put("render_config", QorRenderConfigFile::Image({&renderSettings, &globalMap, &causticsMap, &mediaMap}));
    // A final-gather file of a few cache samples.
    globalMap.ResetCache(1.0);
    for (int i = 0; i < 12; ++i) {
        auto* sample = new QorIrradianceSample();
        sample->position[0] = 0.15 * i - 0.9;
        sample->position[1] = 0.05 * i;
        sample->normal[1] = 1.0;
        sample->value[0] = 0.1f * static_cast<float>(i);
        sample->harmonicDistance = 0.5;
        globalMap.InsertSample(sample);
    }
    std::vector<uint8_t> cacheFile;
    if (globalMap.CacheImage(cacheFile))
        Put("final_gather", cacheFile);

    // Light-effect files: the defaults, and effects with a glow, a halo and keys.
    QorLightFX effects;
    Put("light_fx", QorLightFXFile::Encode(effects));
    QorLightFX::Fields fxFields = effects.GetFields();
    fxFields.glowType = QorLightFX::kEffectBall;
    fxFields.haloType = QorLightFX::kEffectRimHalo;
    effects.SetFields(fxFields);
    effects.Find("Glow Intensity")->InsertKey(QorControllerKey(10.0f, 4.5));
    effects.Find("Flare Length")->InsertKey(QorControllerKey(20.0f, 6.0));
    Put("light_fx", QorLightFXFile::Encode(effects));

    // Two overlapping cubes of eighths, as the boolean target reads them.
    std::vector<uint8_t> cubes;
    for (int offset : {0, 3}) {
        cubes.push_back(8);
        cubes.push_back(12);
        for (int i = 0; i < 8; ++i)
            for (int axis = 0; axis < 3; ++axis)
                cubes.push_back(static_cast<uint8_t>(((i >> axis) & 1 ? 8 : -8) + offset + axis));
        static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : kFaces)
            for (int k : {0, 1, 2, 2, 3, 0})
                cubes.push_back(static_cast<uint8_t>(f[k]));
    }
    Put("boolean", cubes);

    // No writer of fonts: the installed face the tests read.
    const QorString font = QorFontLoader::FindFontFile("DejaVu Sans", false, false);
    if (font.GetLength() > 0)
        Put("font", FileBytes(font.ToStdString()));

    QorPicture picture;
    picture.Allocate(7, 5);
    QorHdrPicture hdr;
    hdr.Allocate(7, 5);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507u);
    for (size_t i = 0; i < hdr.pixels.size(); ++i)
        hdr.pixels[i] = static_cast<float>(i % 17) * 0.25f;
    std::vector<uint8_t> bytes;
    if (QorImageIO::EncodeTGA(picture, bytes))
        Put("image_tga", bytes);
    if (QorImageIO::EncodeBLP(picture, bytes))
        Put("image_blp", bytes);
    if (QorImageIO::EncodeRadiance(hdr, bytes))
        Put("image_hdr", bytes);
    if (QorImageIO::EncodeEXR(hdr, bytes))
        Put("image_exr", bytes);
    for (const char* format : {"bmp", "gif", "jpeg", "png", "tiff"}) {
        if (QorImageCodec::Encode(std::string("image/") + format, picture.pixels.data(), picture.width, picture.height,
                                  80, bytes))
            Put(std::string("image_") + format, bytes);
    }
    // Terragen has no writer: a header, a size and a few heights.
    std::vector<uint8_t> terragen = Text("TERRAGENTERRAIN SIZE");
    for (uint8_t b : {3, 0, 0, 0})
        terragen.push_back(b);
    for (const char* word : {"ALTW"})
        terragen.insert(terragen.end(), word, word + 4);
    for (int i = 0; i < 4 + 2 * 16; ++i)
        terragen.push_back(static_cast<uint8_t>(i * 7));
    const std::vector<uint8_t> end = Text("EOF ");
    terragen.insert(terragen.end(), end.begin(), end.end());
    Put("image_ter", terragen);

    for (const char* body : {kXFramedScene, kXLooseMeshes}) {
        Put("model_x", Text(std::string("xof 0302txt 0032\n") + body));
        Put("model_x", Joined("xof 0303tzip0032", XCompressed(Text(body))));
    }
    Put("model_x", Text(std::string("xof 0303txt 0064\r\n") + kXLooseMeshes));
    // Behind a UTF-8 byte-order mark, as some editors save text.
    Put("model_x", Text(std::string("\xEF\xBB\xBFxof 0302txt 0032\n") + kXFramedScene));
    Put("model_x", Joined("xof 0303bin 0032", XBinaryBody()));
    Put("model_x", Joined("xof 0303bzip0032", XCompressed(XBinaryBody())));
    // References: a chain, a fan-out that doubles with each frame, and names no object bears.
    Put("model_x", Text(x_attack::ReferenceChain(40)));
    Put("model_x", Text(x_attack::FanOut(12)));
    Put("model_x", Text(x_attack::MissingReferences(20)));
    // Damaged copies, as a file cut short or hand-edited: cut at each blank and line break, each ";"
    // taken out.
    for (const char* body : {kXFramedScene, kXLooseMeshes})
        for (const std::string& copy : shader_variants::BrokenCopies(std::string("xof 0302txt 0032\n") + body))
            Put("model_x", Text(copy));
    return 0;
}
