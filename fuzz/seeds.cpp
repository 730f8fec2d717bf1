// fuzz_seeds <folder>: writes a small valid input of every fuzz target into <folder>/<target>/,
// made by the engine's own writers, so that each fuzzer starts from the format it reads.
#include "FuzzSupport.h"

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

#include <cstdio>
#include <filesystem>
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
    // material file with that shader bound.
    for (int32_t i = 0; i < QorShippedShaders::GetCount(); ++i) {
        const QorShippedShaders::Entry* entry = QorShippedShaders::Get(i);
        Put("shader_compiler", Text(entry->source));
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
    return 0;
}
