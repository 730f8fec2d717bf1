#pragma once

// The scenes the render benchmarks show beside POV-Ray, built through the command words as a user
// builds them, with what both sides need of each: our in-process render through the render job, the
// scene saved as a file for the headless render tool, and our POV-Ray export with its command line.
//   - the reference box: walls, a block and a ball under a point light with a size, soft shadows
//     (the export writes the light as a point light: POV-Ray's shadows are hard, no image match);
//   - 1,000 spheres over a plane under two point lights;
//   - an imported mesh of 1,310,720 triangles (a noisy sphere written as OBJ and read by importobj);
//   - three spheres on a floor under two point lights, hard shadows, the default camera;
//   - a cube and a sphere on a floor under one point light.
// Every light is undimmed by distance (decay none, POV-Ray's fade power 0), so both sides light alike.

#include "NoisySphere.h"
#include "POVRayRun.h"

#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "interchange/pov/QorPOVExporter.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderJob.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <vector>

namespace bench_support {

enum SceneKind : int64_t {
    kReferenceBox = 0,
    kThousandSpheres = 1,
    kImportedMesh = 2,
    kThreeSpheres = 3,
    kCubeAndSphere = 4,
};

inline const char* SceneName(int64_t kind) {
    switch (kind) {
    case kReferenceBox:
        return "reference box, soft shadows";
    case kThousandSpheres:
        return "1,000 spheres, two lights";
    case kImportedMesh:
        return "imported mesh, 1.31 M triangles";
    case kThreeSpheres:
        return "three spheres, default camera";
    default:
        return "cube and sphere, point light";
    }
}

inline int32_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Root mean square of the channel differences (0..1); -1 for pictures of different sizes.
inline double Rmse(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size() || a.empty())
        return -1.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// An 8-bit image file as RGB floats 0..1, row by row; false when it cannot be read at that size.
inline bool LoadRgb(const std::string& path, int32_t width, int32_t height, std::vector<float>& pixels) {
    QorPicture picture;
    if (!QorImageIO::LoadImage(path, picture) || picture.width != width || picture.height != height)
        return false;
    pixels.resize(static_cast<size_t>(width) * height * 3);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            const uint32_t p = picture.At(col, row);
            float* out = &pixels[(static_cast<size_t>(row) * width + col) * 3];
            out[0] = static_cast<float>((p >> 16) & 0xFF) / 255.0f;
            out[1] = static_cast<float>((p >> 8) & 0xFF) / 255.0f;
            out[2] = static_cast<float>(p & 0xFF) / 255.0f;
        }
    }
    return true;
}

class SideBySideScene {
public:
    // The scene at the size with anti-aliasing on at the render settings' own threshold.
    SideBySideScene(int64_t kind, int32_t width, int32_t height)
        : global_(engine_.GetGlobal()), handlers_(global_), width_(width), height_(height) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(width);
        settings.SetHeight(height);
        settings.SetAAEnable(true);
        settings.SetNoSave(true);
        settings.SetSingleFrame(true);
        switch (kind) {
        case kReferenceBox:
            BuildBox();
            break;
        case kThousandSpheres:
            BuildSpheres();
            break;
        case kImportedMesh:
            BuildMesh();
            break;
        case kThreeSpheres:
            BuildThreeSpheres();
            break;
        default:
            BuildCubeAndSphere();
            break;
        }
    }
    ~SideBySideScene() {
        global_.GetHistory().Clear();
        if (!folder_.empty() && folder_ != "/tmp/")
            std::filesystem::remove_all(folder_);
    }
    SideBySideScene(const SideBySideScene&) = delete;
    SideBySideScene& operator=(const SideBySideScene&) = delete;

    bool Ok() const { return ok_; }
    QorGlobal& Global() { return global_; }
    double AAThreshold() const { return global_.GetRenderSettings()->GetAAContrast(); }
    // The folder of the export and the saved scene (with its trailing slash).
    const std::string& Folder() const { return folder_; }

    // Ours in this process through the render job; the colour of every pixel, clamped, when it rendered.
    bool RenderOurs(int32_t threads, std::vector<float>* pixels) {
        QorRenderSettings& settings = *global_.GetRenderSettings();
        QorEngineRenderHost host(global_);
        QorRenderJob job(settings.GetWidth(), settings.GetHeight(), &host);
        if (!QorRenderHeadless::Render(
                {&settings, global_.GetEnvironment(), global_.GetWorld(), &host}, threads, [](const QorString&) {},
                &job))
            return false;
        if (pixels != nullptr) {
            const std::vector<float>& colour = job.GetImages().GetImage(0);
            pixels->resize(static_cast<size_t>(width_) * height_ * 3);
            for (int32_t row = 0; row < height_; ++row)
                for (int32_t col = 0; col < width_; ++col)
                    for (int k = 0; k < 3; ++k)
                        (*pixels)[(static_cast<size_t>(row) * width_ + col) * 3 + k] =
                            std::clamp(colour[(static_cast<size_t>(row) * (width_ + 1) + col) * 4 + k], 0.0f, 1.0f);
        }
        return true;
    }

    // The scene file and our POV-Ray export of it into a fresh folder: Scene.yvf and Scene.pov.
    bool Export() {
        const QorString home = QorPOVExporter::GetPOVRayHome();
        if (home.IsEmpty())
            return false;
        QorPOVExportSettings& pov = *global_.GetPOVExportSettings();
        pov.SetExecutablePath(home + QorString("povray"));
        pov.cameraId = global_.GetRenderSettings()->GetCamera();
        pov.width = width_;
        pov.height = height_;
        pov.antialiasing = 1;
        pov.antialiasingThreshold = AAThreshold();
        pov.generateTextures = 0;
        // The export's own default background is not the scene's.
        pov.backgroundColor = global_.GetEnvironment()->GetBackgroundColor();
        folder_ = TempFolder();
        QorPOVExporter exporter(&pov, global_.GetWorld(), global_.GetAnimation());
        if (!exporter.WriteScene(nullptr, QorString(folder_.c_str()), "Scene", false))
            return false;
        povArgs_.clear();
        for (const QorString& arg : exporter.BuildCommandArguments("Scene", false))
            povArgs_.push_back(arg.ToStdString());
        return QorSceneFileIO::Save(global_, QorString(ScenePath().c_str())) == QorSceneFileIO::SaveResult::kOk;
    }
    std::string ScenePath() const { return folder_ + "Scene.yvf"; }

    // POV-Ray's command line for the export on that many threads; it writes Scene.tga in the folder.
    std::vector<std::string> POVRayArgs(int32_t threads) const {
        std::vector<std::string> args = povArgs_;
        args.push_back("+WT" + std::to_string(threads));
        return args;
    }
    std::string POVRayImage() const { return folder_ + "Scene.tga"; }

    // The headless render tool's command line for the saved scene on that many threads: the whole
    // path of a render, from opening the file to writing Ours.tga in the folder.
    std::vector<std::string> OurArgs(const std::string& tool, int32_t threads) const {
        return {tool,        ScenePath(),
                "--threads", std::to_string(threads),
                "--size",    std::to_string(width_) + "x" + std::to_string(height_),
                "--aa",      "-o",
                OurImage()};
    }
    std::string OurImage() const { return folder_ + "Ours.tga"; }

private:
    QorWorldNode* Create(const char* word, const char* name) {
        if (!global_.GetScriptManager().Execute(QorString(word) + QorString(" \"") + QorString(name) + QorString("\"")))
            ok_ = false;
        return global_.GetWorld()->FindNodeByName(QorString(name), false);
    }

    void Place(QorWorldNode* node, double x, double y, double z, double sx = 1.0, double sy = 1.0, double sz = 1.0) {
        if (node == nullptr) {
            ok_ = false;
            return;
        }
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->GetTransform().SetScale(sx, sy, sz, 0.0);
        node->UpdateTransform();
    }

    void Sphere(const std::string& name, double x, double y, double z, double radius) {
        QorWorldNode* node = Create("create sphere", name.c_str());
        if (node == nullptr)
            return;
        auto* sphere = dynamic_cast<QorModifierCtrSphereUniform*>(node->GetStack().GetEntry(0)->modifier);
        if (sphere == nullptr) {
            ok_ = false;
            return;
        }
        sphere->radius = radius;
        node->GetStack().Evaluate();
        Place(node, x, y, z);
    }

    // A point light, undimmed by distance: the export writes POV-Ray's fade of power 0 for it, a
    // factor of 1. The setting goes to the constructor's own light, which every evaluation of the
    // stack copies to the node; the size too (0: a point).
    void PointLight(const char* name, double x, double y, double z, double size = 0.0) {
        QorWorldNode* node = Create("create lightpoint", name);
        Place(node, x, y, z);
        auto* constructor =
            node != nullptr ? dynamic_cast<QorModifierCtrLight*>(node->GetStack().GetEntry(0)->modifier) : nullptr;
        QorLight* light = constructor != nullptr ? constructor->GetLight() : nullptr;
        if (light == nullptr) {
            ok_ = false;
            return;
        }
        light->SetDecay(QorLight::kDecayNone);
        if (size > 0.0)
            light->SetSize(size);
        node->GetStack().Evaluate();
        const auto* evaluated = dynamic_cast<const QorLight*>(node->GetLightResource());
        if (evaluated == nullptr || evaluated->GetDecay() != QorLight::kDecayNone)
            ok_ = false;
    }

    void Floor(double half) {
        // A flat cube: the floor's top at y = 0.
        Place(Create("create polycube", "Floor"), 0.0, -0.05, 0.0, half, 0.05, half);
    }

    void BuildBox() {
        Floor(3.0);
        Place(Create("create polycube", "Back"), 0.0, 1.5, 3.0, 3.0, 1.5, 0.05);
        Place(Create("create polycube", "Left"), -3.0, 1.5, 0.0, 0.05, 1.5, 3.0);
        Place(Create("create polycube", "Right"), 3.0, 1.5, 0.0, 0.05, 1.5, 3.0);
        Place(Create("create polycube", "Block"), -0.8, 0.6, 0.6, 0.5, 0.6, 0.5);
        Sphere("Ball", 0.9, 0.7, -0.2, 0.7);
        PointLight("Lamp", 0.0, 2.8, -0.5, 0.6);
        global_.GetRenderSettings()->SetSoftShadows(true);
    }

    void BuildSpheres() {
        Floor(4.0);
        for (int i = 0; i < 1000; ++i) {
            const int col = i % 40;
            const int row = i / 40;
            // Appended, not "S" + ...: GCC 12 warns falsely about the operator's copy (-Wrestrict).
            std::string name("S");
            name += std::to_string(i);
            Sphere(name, -2.8 + col * 0.144, 0.06, -1.8 + row * 0.144, 0.06);
        }
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    void BuildMesh() {
        const bench_sphere::Mesh mesh = bench_sphere::NoisySphere(8);
        const std::string path = TempFolder() + "mesh.obj";
        {
            std::ofstream out(path);
            char line[128];
            for (const auto& p : mesh.points) {
                std::snprintf(line, sizeof(line), "v %.6f %.6f %.6f\n", 2.0 * p[0], 2.0 * p[1], 2.0 * p[2]);
                out << line;
            }
            for (const auto& t : mesh.triangles)
                out << "f " << t[0] + 1 << ' ' << t[1] + 1 << ' ' << t[2] + 1 << '\n';
        }
        if (!global_.GetScriptManager().Execute(QorString(("importobj -file \"" + path + "\"").c_str())))
            ok_ = false;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    void BuildThreeSpheres() {
        Floor(4.0);
        Sphere("Left", -1.4, 0.6, 0.3, 0.6);
        Sphere("Middle", 0.0, 0.8, 0.8, 0.8);
        Sphere("Right", 1.4, 0.5, -0.2, 0.5);
        PointLight("Key", 3.0, 6.0, -6.0);
        PointLight("Fill", -4.0, 5.0, -2.0);
    }

    void BuildCubeAndSphere() {
        Floor(4.0);
        Place(Create("create polycube", "Cube"), -0.9, 0.5, 0.2, 0.5, 0.5, 0.5);
        Sphere("Ball", 0.8, 0.6, -0.1, 0.6);
        PointLight("Lamp", 2.0, 4.0, -3.0);
    }

    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    int32_t width_;
    int32_t height_;
    bool ok_ = true;
    std::string folder_;
    std::vector<std::string> povArgs_;
};

} // namespace bench_support
