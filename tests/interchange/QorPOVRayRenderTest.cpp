// The exported scene rendered by the installed POV-Ray (skipped where it is not installed): the
// default scene renders, POV-Ray's image is not mirrored, and a node placed by a moved group lands
// on the same pixels as in our own renderer.

#include "POVTestSupport.h"
#include "render/QorCameraRayLoop.h"
#include "scene/QorLight.h"
#include "shading/QorMaterial.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using pov_test::POVScene;

class POVRayRender : public POVScene {
protected:
    void SetUp() override {
        program = pov_test::FindPOVRay();
        if (program.empty())
            GTEST_SKIP() << "povray is not installed";
        settings.SetExecutablePath(QorString(program.c_str()));
        settings.width = 64;
        settings.height = 48;
        settings.cameraId = Node("Default Camera")->GetId();
    }
    // Exports the current frame as name and renders it; the image, empty when POV-Ray failed.
    QorPicture Render(const std::string& name, int* status = nullptr) {
        EXPECT_TRUE(exporter.WriteScene(nullptr, QorString(out.c_str()), QorString(name.c_str()), false));
        std::vector<std::string> args;
        for (const QorString& arg : exporter.BuildCommandArguments(QorString(name.c_str()), false))
            args.push_back(arg.ToStdString());
        const int code = pov_test::RunIn(out, args);
        if (status != nullptr)
            *status = code;
        QorPicture picture;
        QorImageIO::ReadTGA(out + name + ".tga", picture);
        return picture;
    }
    // A camera at the origin looking along +z.
    void CameraAlongZ(double z = 0.0) {
        QorWorldNode* camera = Node("Default Camera");
        Place(camera, 0, 0, z);
        Place(camera->GetChild(0), 0, 0, z + 10);
        camera->UpdateTransform();
    }
    // White without shading on black: what POV-Ray shows is the silhouette.
    void FlatWhite(QorWorldNode* node) {
        auto* material = new QorMaterial();
        material->SetName("Flat");
        material->GetData()->ClearPovText();
        material->GetData()->AddPovTextLine(
            "texture { pigment { color rgb <1, 1, 1> } finish { ambient 1 diffuse 0 } }");
        global.GetResourceManager().Add(material);
        for (int i = 0; i < node->GetSurfaceInfos().GetCount(); ++i)
            node->GetSurfaceInfos().GetAt(i)->SetMaterialId(material->GetId());
        settings.backgroundColor = QorColor(0, 0, 0, 1);
        settings.antialiasing = 0;
    }
    static std::vector<bool> Silhouette(const QorPicture& picture) {
        std::vector<bool> mask;
        for (uint32_t p : picture.pixels)
            mask.push_back(((p >> 16) & 0xFF) > 127);
        return mask;
    }
    // POV-Ray's silhouette of the scene against the pixels the node changes in our own render.
    void ExpectSameSilhouette(QorWorldNode* node, const std::string& name) {
        const std::vector<bool> theirs = Silhouette(Render(name));
        ASSERT_EQ(theirs.size(), 64u * 48u);
        Settings().SetWidth(64);
        Settings().SetHeight(48);
        Frame();
        const std::vector<float> with = QorCameraRayLoop::RenderImage(context);
        context.EndFrame();
        node->SetHidden(true);
        Frame();
        const std::vector<float> without = QorCameraRayLoop::RenderImage(context);
        node->SetHidden(false);
        ASSERT_EQ(with.size(), 64u * 48u * 4u);
        std::vector<bool> ours(64 * 48);
        for (size_t i = 0; i < ours.size(); ++i)
            for (size_t c = 0; c < 3; ++c)
                ours[i] = ours[i] || std::fabs(with[i * 4 + c] - without[i * 4 + c]) > 0.01f;
        int both = 0, either = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            both += ours[i] && theirs[i] ? 1 : 0;
            either += ours[i] || theirs[i] ? 1 : 0;
        }
        ASSERT_GT(either, 100);
        // Only edge pixels may differ: the two cameras share the angle across but round the
        // height differently.
        EXPECT_GT(static_cast<double>(both) / either, 0.85) << both << " of " << either;
    }
    std::string program;
};

// The exported default scene with a sphere, a box mesh and a light: POV-Ray ends with status 0
// and leaves an image of the asked size that is not all background. A name with a line break and
// one that begins with a digit do not upset its parser.
TEST_F(POVRayRender, DefaultSceneWithSphereBoxAndLightRenders) {
    Sphere("Ball", -1, 0, 0, 1)->SetName("Ball\r\n} #error \"broken\"");
    Create("polyCube", "2nd Box", 1.5, 0, 0);
    Create("lightPoint", "Lamp", 0, 5, -5);
    int status = -1;
    const QorPicture picture = Render("Scene", &status);
    ASSERT_EQ(status, 0) << vantor_test::ReadText(out + "output.txt");
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    int notBackground = 0;
    for (uint32_t p : picture.pixels)
        notBackground += (p & 0xFFFFFF) != 0x0000FF ? 1 : 0;
    EXPECT_GT(notBackground, 64 * 48 / 20);
}

// A sphere to the camera's right (+x, looking along +z) shows in the right half of the image.
TEST_F(POVRayRender, OffCentreSphereIsNotMirrored) {
    CameraAlongZ(-10);
    QorWorldNode* ball = Sphere("Ball", 3, 0, 0, 1);
    FlatWhite(ball);
    const QorPicture picture = Render("Mirror");
    ASSERT_EQ(picture.width, 64);
    const std::vector<bool> mask = Silhouette(picture);
    int left = 0, right = 0;
    for (size_t i = 0; i < mask.size(); ++i)
        (i % 64 < 32 ? left : right) += mask[i] ? 1 : 0;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 20);
}

// A box turned about all three axes and moved, inside a moved group: POV-Ray's silhouette covers
// the pixels that our renderer's does, up to the edges.
TEST_F(POVRayRender, TransformedNodeInMovedGroupCoversOurPixels) {
    CameraAlongZ(-8);
    QorWorld* world = global.GetWorld();
    auto* group =
        new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4, nullptr);
    group->SetName("Group");
    world->GetRoot()->AddChild(group);
    QorWorldNode* box = Create("polyCube", "Box", 0, 0, 0);
    box->AddRef();
    world->GetRoot()->RemoveChildById(box->GetId(), true);
    box->SetParent(group);
    group->AddChild(box);
    box->Release();
    Place(group, -1.0, 0.5, 1.0);
    group->GetTransform().SetRotate(0, 0, 25, 0);
    group->UpdateTransform();
    box->GetTransform().SetTranslate(1.6, -0.4, 0.5, 0);
    box->GetTransform().SetRotate(30, 45, 20, 0);
    box->GetTransform().SetScale(0.8, 1.2, 0.6, 0);
    box->UpdateTransform();
    FlatWhite(box);

    ExpectSameSilhouette(box, "Placed");
}

// Quadrics kept between their heights and closed by their caps (a cylinder, a cone): POV-Ray's
// shapes are bounded as ours.
TEST_F(POVRayRender, QuadricsBetweenTheirHeightsCoverOurPixels) {
    CameraAlongZ(-8);
    QorWorldNode* quadric = Create("quadric", "Bowl", 0.5, 0, 0);
    quadric->GetTransform().SetRotate(40, 0, 30, 0);
    quadric->UpdateTransform();
    for (int32_t type : {QorModifierCtrQuadric::kCylinder, QorModifierCtrQuadric::kCone}) {
        auto* ctor = Constructor<QorModifierCtrQuadric>(quadric);
        ctor->type = type;
        ctor->b = type == QorModifierCtrQuadric::kCone ? -1.0 : 0.0;
        ctor->height = 2.5;
        quadric->GetStack().Evaluate();
        FlatWhite(quadric);
        ExpectSameSilhouette(quadric, "Quadric" + std::to_string(type));
    }
}

// A turned, squashed ring and a scaled sphere: the analytic shapes keep our orientation and size.
TEST_F(POVRayRender, TorusAndSphereCoverOurPixels) {
    CameraAlongZ(-8);
    QorWorldNode* ring = Create("torus", "Ring", -1.0, 0.5, 0);
    ring->GetTransform().SetRotate(60, 20, 0, 0);
    ring->GetTransform().SetScale(1.5, 1.0, 0.8, 0);
    ring->UpdateTransform();
    FlatWhite(ring);
    ExpectSameSilhouette(ring, "Ring");
    QorWorldNode* ball = Sphere("Ball", 1.5, -0.5, 1.0, 0.7);
    ball->GetTransform().SetScale(1.3, 1.3, 1.3, 0);
    ball->UpdateTransform();
    FlatWhite(ball);
    ring->SetHidden(true);
    ExpectSameSilhouette(ball, "Ball");
}

} // namespace
