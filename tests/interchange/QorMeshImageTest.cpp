// A 64 × 48 headless image of polygonal objects through the render triangle mesh: a cube cut
// into 192 triangles (searched through its grid) and a house imported from an OBJ file (searched
// through its k-d tree), under an ambient and a directional light, compared with the stored
// reference. The reference changes with the shading of a hit: run the test with
// VANTOR_WRITE_REFERENCE naming the reference file (tests/interchange/cases/mesh-scene-64x48.rgb)
// to make it again.

#include "interchange/import/QorImportWaveOBJ.h"
#include "render/QorCameraRayLoop.h"
#include "render/QorRenderStatistics.h"
#include "render/TraceTestSupport.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMesh.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using trace_test::TraceScene;

const std::string kReference = vantor_test::CasePath("mesh-scene-64x48.rgb");

class MeshImage : public TraceScene {
protected:
    // The surface records of every object node below the node.
    void Records(QorWorldNode* node, std::vector<QorSurfaceInfo*>& out) {
        if (node == nullptr)
            return;
        if (QorObject* object = FindObject(node)) {
            for (int i = 0; i < object->GetSurfaceCount(); ++i)
                if (QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo())
                    out.push_back(record);
        }
        for (int i = 0; i < node->GetChildCount(); ++i)
            Records(node->GetChild(i), out);
    }
    QorObject* FindObject(QorWorldNode* node) {
        QorResource* resource = global.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false);
        return dynamic_cast<QorObject*>(resource);
    }

    void BuildScene() {
        Settings().SetWidth(64);
        Settings().SetHeight(48);
        QorWorldNode* cube = Create("polycube", "Box", -0.9, 0.3, 0.0);
        Place(cube, -0.9, 0.3, 0.0, 0.6, 0.6, 0.6);
        cube->SetColor(QorColor(0.9f, 0.3f, 0.2f, 1.0f));
        std::vector<QorSurfaceInfo*> records;
        Records(cube, records);
        ASSERT_FALSE(records.empty());
        for (QorSurfaceInfo* record : records) {
            record->SetPolyQualityMode(QorSurfaceInfo::kQualityFixed);
            record->SetPolySubdivisions(2);
            record->SetSubdivisionWeight(0.0);
            record->SetRaySearchStructure(1);
        }

        QorImportWaveOBJ reader(global.GetWorld(), &global.GetScriptManager());
        ASSERT_TRUE(reader.Import(QorString(vantor_test::CasePath("obj-render-house.obj").c_str())));
        QorWorldNode* house = global.GetWorld()->FindNodeByName("House", false);
        ASSERT_NE(house, nullptr);
        Place(house, 0.8, 0.0, 0.2, 1.0, 1.0, 1.0);
        house->SetColor(QorColor(0.3f, 0.6f, 0.9f, 1.0f));
        records.clear();
        Records(house, records);
        ASSERT_FALSE(records.empty());
        for (QorSurfaceInfo* record : records) {
            record->SetPolyQualityMode(QorSurfaceInfo::kQualityFixed);
            record->SetPolySubdivisions(1);
            record->SetSubdivisionWeight(0.0);
            record->SetRaySearchStructure(2);
        }
        fill = Light("lightambient", "Fill");
        sun = Light("lightdirectional", "Sun", 2.0, 4.0, -3.0);
    }
    // After the frame's evaluation, which sets the animated values.
    void SetLights() {
        LightOf(fill)->SetIntensity(0.3);
        LightOf(sun)->SetIntensity(0.8);
    }
    // 8 bits per channel, RGB, rows from the top.
    std::vector<uint8_t> Render() {
        const std::vector<float> pixels = QorCameraRayLoop::RenderImage(context);
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3)
                continue;
            rgb.push_back(static_cast<uint8_t>(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255.0f)));
        }
        return rgb;
    }

    QorWorldNode* fill = nullptr;
    QorWorldNode* sun = nullptr;
};

TEST_F(MeshImage, ACubeAndAnImportedModelMatchTheReference) {
    BuildScene();
    Frame();
    SetLights();
    const std::vector<uint8_t> image = Render();
    ASSERT_EQ(image.size(), 64u * 48u * 3u);
    // Both meshes are seen, through the structures chosen for them.
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kKindHits + QorSurface::kPolygonal], 100);
    EXPECT_GT(context.GetCounters()[QorRenderStatistics::kTriangleHits], 100);
    if (const char* out = std::getenv("VANTOR_WRITE_REFERENCE")) {
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        GTEST_SKIP() << "reference written to " << out;
    }
    std::ifstream file(kReference, std::ios::binary);
    const std::vector<uint8_t> reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(reference.size(), image.size()) << kReference;
    // Silhouette pixels may flip with the last bits of the arithmetic: a few channels may differ
    // by more than two levels, the image as a whole hardly at all.
    int far = 0;
    double total = 0.0;
    for (size_t i = 0; i < image.size(); ++i) {
        const int d = std::abs(static_cast<int>(image[i]) - static_cast<int>(reference[i]));
        total += d;
        if (d > 2)
            ++far;
    }
    EXPECT_LE(far, 30);
    EXPECT_LT(total / static_cast<double>(image.size()), 0.5);
}

} // namespace
