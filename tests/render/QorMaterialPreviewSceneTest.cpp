// The material preview scene, asserted without rendering: camera, lights, the eight shapes with
// their parameters, placements and texture scales, the UVW mapping, the background's resources
// and render settings, and what a rebuild leaves behind; then a few real pixels and thumbnails.

#include "commands/CommandsTestSupport.h"
#include "render/PreviewTestSupport.h"

#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTeapot.h"
#include "constructors/QorModifierCtrText.h"
#include "constructors/QorModifierCtrTorus.h"
#include "core/QorReaderPause.h"
#include "engine/QorEngineRenderHost.h"
#include "modifiers/QorModifierMapping.h"
#include "render/QorMaterialPreviewHost.h"
#include "render/QorRenderSettings.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Options = QorPreviewOptions;

// Puts a preview scene over the fixture's own resource manager, so each test can compare what
// lands in the user's manager with what lands in the scene's. The constructor builds nothing: a
// test fills in Options and calls Build before it reads the camera, object or room, and calls
// Prepare before it asks for a pixel.
class PreviewScene : public commands_test::CommandsFixture {
protected:
    PreviewScene() : host(global), scene(global.GetResourceManager(), &host) {}

    // Looks only at the root's direct children and keeps their order, so a test may index the
    // result by position. Needs a built scene, since after Clear the world is null.
    std::vector<QorWorldNode*> Nodes(int32_t kind) const {
        std::vector<QorWorldNode*> nodes;
        const QorWorldNode* root = scene.GetWorld()->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (root->GetChild(i)->GetKind() == kind)
                nodes.push_back(root->GetChild(i));
        return nodes;
    }
    static void ExpectVector(const QorVector& v, double x, double y, double z, const char* what) {
        EXPECT_NEAR(v.x, x, 1e-9) << what;
        EXPECT_NEAR(v.y, y, 1e-9) << what;
        EXPECT_NEAR(v.z, z, 1e-9) << what;
    }
    // The second argument asks for hidden resources too. Without it a hidden resource added to the
    // user's manager would go unnoticed.
    int32_t Count(int32_t kind) const { return global.GetResourceManager().GetCount(kind, true); }
    // The same count taken in the scene's own manager. Tests pair it with Count: the room's
    // resources must appear here and not there.
    int32_t OwnCount(int32_t kind) const { return scene.GetOwnResources().GetCount(kind, true); }
    // Every resource of the user's scene, hidden ones included.
    int32_t UserResources() const {
        int32_t count = 0;
        // Walks every list kind rather than a chosen few, so a stray resource of a kind no test
        // names still changes the sum.
        for (int32_t kind = 0; kind < QorResourceManager::kKindListCount; ++kind)
            count += Count(kind);
        return count;
    }

    // Declared before the scene because the scene is constructed with its address. Members are
    // destroyed in reverse order, so the host also outlives the scene.
    QorEngineRenderHost host;
    QorMaterialPreviewScene scene;
};

// Turns on every light option and the media flag but leaves the room out, then builds again with
// the lights off to see that the first set is gone.
TEST_F(PreviewScene, CameraLightsAndRenderSettings) {
    Options options;
    options.ambientLight = true;
    options.twoLights = true;
    options.background = false;
    options.media = true;
    scene.Build(options);

    QorWorldNode* camera = scene.GetCamera();
    ASSERT_NE(camera, nullptr);
    ExpectVector(camera->GetTransform().GetTranslate(), 1, 1, -2, "camera");
    EXPECT_EQ(camera->GetTargetMode(), QorWorldNode::kTargetComplex);
    // Fatal on purpose, because the next line reads child 0.
    ASSERT_EQ(camera->GetChildCount(), 1);
    EXPECT_EQ(camera->GetChild(0)->GetTargetMode(), QorWorldNode::kTargetTarget);
    auto* lens = dynamic_cast<QorCamera*>(camera->GetCameraResource());
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->GetFovHorizontal(), 45.0);

    // Taken in child order, and the table below relies on it: index 0 is the light at the origin,
    // 1 and 2 are the pair at x = 2 and x = -2.
    const std::vector<QorWorldNode*> lights = Nodes(QorWorldNode::kKindLight);
    ASSERT_EQ(lights.size(), 3u);
    struct Expected {
        double x, y, z;
        bool overexposure;
    };
    // The light at the origin must not overexpose, the other two may. Both stand at height 3 and z
    // = -2, the same z as the camera.
    const Expected expected[] = {{0, 0, 0, false}, {2, 3, -2, true}, {-2, 3, -2, true}};
    for (size_t i = 0; i < 3; ++i) {
        ExpectVector(lights[i]->GetTransform().GetTranslate(), expected[i].x, expected[i].y, expected[i].z, "light");
        auto* light = dynamic_cast<QorLight*>(lights[i]->GetLightResource());
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->GetAllowOverexposure(), expected[i].overexposure) << i;
    }
    EXPECT_EQ(dynamic_cast<QorLight*>(lights[0]->GetLightResource())->GetColor().r, 0.25f);
    EXPECT_EQ(dynamic_cast<QorLight*>(lights[1]->GetLightResource())->GetIntensity(), 12.0);
    EXPECT_EQ(dynamic_cast<QorLight*>(lights[2]->GetLightResource())->GetIntensity(), 6.0);

    const QorRenderSettings& s = *scene.GetSettings();
    EXPECT_EQ(s.GetCamera(), camera->GetId());
    EXPECT_TRUE(s.GetShadows());
    EXPECT_EQ(s.GetMaxRays(), 6);
    EXPECT_TRUE(s.GetMedia());
    EXPECT_TRUE(s.GetAAEnable());
    EXPECT_EQ(s.GetAAContrast(), 0.25);
    EXPECT_TRUE(s.GetAAJitter());
    EXPECT_EQ(s.GetAAMinSamples(), 1);
    EXPECT_EQ(s.GetAAMaxSamples(), 3);
    EXPECT_FALSE(s.GetAARecursive());
    EXPECT_EQ(scene.GetBackground(), nullptr);

    // The same scene is built again without being cleared by the test. One light left out of three
    // shows that Build replaces the earlier nodes instead of adding to them.
    options.ambientLight = false;
    options.twoLights = false;
    scene.Build(options);
    EXPECT_EQ(Nodes(QorWorldNode::kKindLight).size(), 1u);
}

// Builds each shape in turn in one scene, so every case after the first is also a rebuild over a
// different object. The common values come from the table, the segment counts and sizes from the
// switch.
TEST_F(PreviewScene, TheEightShapes) {
    struct Case {
        int32_t object;
        int32_t classId;
        double scale;
        double tx, ty, tz;
        double ry;
        double uScale, vScale;
        int32_t slots;
    };
    // After the object and its class come the uniform scale, the translation, the turn about y,
    // the texture scales in u and v, and the number of surface slots. The cone row thus reads:
    // scaled to 0.8, raised by 0.2, turned by 180, texture scaled 2 by 1, one slot.
    const Case cases[] = {
        {Options::kBall, QorModifierCtrSphere::kClassId, 0.7, 0, 0, 0, 0, 2, 1, 1},
        {Options::kCube, QorModifierCtrCube::kClassId, 0.5, 0, 0, 0, 0, 1, 1, 6},
        {Options::kFloor, QorModifierCtrPlane::kClassId, 10, 0, 0, 0, 0, 10, 10, 1},
        {Options::kTeapot, QorModifierCtrTeapot::kClassId, 0.6, 0, 0, 0, 180, 1, 1, 1},
        {Options::kCone, QorModifierCtrCone::kClassId, 0.8, 0, 0.2, 0, 180, 2, 1, 1},
        {Options::kCylinder, QorModifierCtrCylinder::kClassId, 0.6, 0, 0, 0, 0, 2, 1, 1},
        {Options::kTorus, QorModifierCtrTorus::kClassId, 0.7, 0, 0, 0, 0, 4, 1, 1},
        {Options::kText, QorModifierCtrText::kClassId, 0.9, -0.9, -0.2, 0, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Options options;
        options.object = c.object;
        options.background = false;
        scene.Build(options);
        QorWorldNode* node = scene.GetObject();
        ASSERT_NE(node, nullptr) << c.object;
        // Stops the test on an empty stack before entry 0 is read. The exact count is checked
        // below without stopping, so the remaining checks of the case still run.
        ASSERT_GE(node->GetStack().GetCount(), 1);
        QorModifier* constructor = node->GetStack().GetEntry(0)->modifier;
        // The constructor stands alone as long as uvwMapping is off; with it on, a second modifier
        // follows.
        EXPECT_EQ(node->GetStack().GetCount(), 1) << c.object;
        ExpectVector(node->GetTransform().GetScale(), c.scale, c.scale, c.scale, "scale");
        ExpectVector(node->GetTransform().GetTranslate(), c.tx, c.ty, c.tz, "translate");
        EXPECT_NEAR(node->GetTransform().GetRotate().y, c.ry, 1e-9) << c.object;
        // Fatal because the slots are indexed from here on: slot 0 by every case and slots 0 to 5
        // by the cube.
        ASSERT_EQ(scene.GetSurfaceCount(), c.slots) << c.object;
        // Only the first slot's first channel is read, also for the cube with its six slots.
        const QorMappingChannel* channel = scene.GetSurface(0)->GetMapping().GetChannel(0);
        EXPECT_EQ(channel->GetScale(0), c.uScale) << c.object;
        EXPECT_EQ(channel->GetScale(1), c.vScale) << c.object;
        // Segment counts are public fields of the concrete constructors, so each case casts first.
        // A null cast also means that the wrong constructor was built.
        switch (c.object) {
        case Options::kBall: {
            auto* sphere = dynamic_cast<QorModifierCtrSphere*>(constructor);
            ASSERT_NE(sphere, nullptr);
            EXPECT_EQ(sphere->verticalSegments, 24);
            EXPECT_EQ(sphere->horizontalSegments, 24);
            break;
        }
        case Options::kCube: {
            auto* cube = dynamic_cast<QorModifierCtrCube*>(constructor);
            ASSERT_NE(cube, nullptr);
            EXPECT_EQ(cube->widthSegments, 16);
            EXPECT_EQ(cube->heightSegments, 16);
            EXPECT_EQ(cube->depthSegments, 16);
            // Every face's record receives the material.
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_EQ(scene.GetSurface(i), node->GetSurfaceInfos().GetAt(i));
            break;
        }
        case Options::kFloor: {
            auto* plane = dynamic_cast<QorModifierCtrPlane*>(constructor);
            ASSERT_NE(plane, nullptr);
            EXPECT_EQ(plane->widthSegments, 32);
            EXPECT_EQ(plane->depthSegments, 32);
            break;
        }
        case Options::kCone: {
            auto* cone = dynamic_cast<QorModifierCtrCone*>(constructor);
            ASSERT_NE(cone, nullptr);
            EXPECT_EQ(cone->height, 1.5);
            EXPECT_EQ(cone->radiusSegments, 32);
            EXPECT_EQ(cone->heightSegments, 8);
            EXPECT_EQ(cone->capSegments, 8);
            break;
        }
        case Options::kCylinder: {
            auto* cylinder = dynamic_cast<QorModifierCtrCylinder*>(constructor);
            ASSERT_NE(cylinder, nullptr);
            EXPECT_EQ(cylinder->radiusSegments, 32);
            EXPECT_EQ(cylinder->heightSegments, 8);
            EXPECT_EQ(cylinder->capsSegments, 8);
            break;
        }
        case Options::kTorus: {
            auto* torus = dynamic_cast<QorModifierCtrTorus*>(constructor);
            ASSERT_NE(torus, nullptr);
            EXPECT_EQ(torus->majorSegments, 32);
            EXPECT_EQ(torus->minorSegments, 24);
            break;
        }
        // The teapot and the text come here: beyond the table's values, only the presence of a
        // constructor is checked for them.
        default:
            EXPECT_NE(constructor, nullptr);
            break;
        }
    }
}

// With the mapping modifier on, the texture scales must stay at 1. The ball otherwise gets 2 by 1,
// which would be applied on top of the modifier's own mapping.
TEST_F(PreviewScene, UvwMappingAddsAnXyzMappingAndNoScales) {
    Options options;
    options.uvwMapping = true;
    options.background = false;
    scene.Build(options);
    QorWorldNode* node = scene.GetObject();
    ASSERT_EQ(node->GetStack().GetCount(), 2);
    // The modifiers are kept in order: the constructor is entry 0 and the mapping works on its
    // result as entry 1.
    auto* mapping = dynamic_cast<QorModifierMapping*>(node->GetStack().GetEntry(1)->modifier);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetType(), 4);
    EXPECT_EQ(mapping->GetLength(), 2.01);
    EXPECT_EQ(mapping->GetWidth(), 2.01);
    EXPECT_EQ(mapping->GetHeight(), 2.01);
    const QorMappingChannel* channel = scene.GetSurface(0)->GetMapping().GetChannel(0);
    EXPECT_EQ(channel->GetScale(0), 1.0);
    EXPECT_EQ(channel->GetScale(1), 1.0);
}

// Checks the chain behind the room link by link: shader source, checker texture, the material that
// joins both, a rendered corner, and the walls that carry the material's id. It then shows that
// all three resources live in the scene's manager alone.
TEST_F(PreviewScene, TheBackgroundRoomAndItsHiddenResources) {
    // These counts are taken before the first Build, so whatever the scene adds to the user's
    // manager shows as a difference at the end.
    const int32_t textures = Count(QorResource::kTexture);
    const int32_t shaders = Count(QorResource::kShader);
    const int32_t materials = Count(QorResource::kMaterial);
    const int32_t shownMaterials = global.GetResourceManager().GetCount(QorResource::kMaterial, false);
    Options options;
    options.background = true;
    scene.Build(options);
    ASSERT_NE(scene.GetBackground(), nullptr);
    ExpectVector(scene.GetBackground()->GetTransform().GetScale(), 10, 10, 10, "room");

    QorShader* shader = scene.GetBackgroundShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsHidden());
    // The count is checked fatally first, because the loop indexes both the shader's lines and
    // kBackgroundSource up to 4.
    ASSERT_EQ(shader->GetData()->GetSourceLineCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(shader->GetData()->GetSourceLine(i).ToStdString(), QorMaterialPreviewScene::kBackgroundSource[i]);
    ASSERT_EQ(shader->GetData()->GetInputCount(), 1);
    EXPECT_EQ(shader->GetData()->GetInput(0)->name.ToStdString(), "Background");
    EXPECT_EQ(shader->GetData()->GetInput(0)->type, QOR_SHADER_TYPE_TEXTURE);

    QorTexture* texture = scene.GetBackgroundTexture();
    ASSERT_NE(texture, nullptr);
    auto checker = std::dynamic_pointer_cast<QorTextureChecker>(texture->GetDefinition());
    ASSERT_NE(checker, nullptr);
    // Fields 0 and 3 are light, 1 and 2 dark, which puts equal greys on the diagonals and makes
    // the checker. Only red and alpha are compared here; the corner pixel below shows that the
    // three channels agree.
    const float colours[4] = {0.6f, 0.2f, 0.2f, 0.6f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(checker->fieldColour[i].r, colours[i]) << i;
        EXPECT_EQ(checker->fieldColour[i].a, 1.0f) << i;
    }

    QorMaterial* material = scene.GetBackgroundMaterial();
    ASSERT_NE(material, nullptr);
    // The shader, the inputs and the values are all read under the same index 1. The material
    // refers to its shader and texture by id, not by pointer.
    EXPECT_EQ(material->GetData()->GetShaderId(1), shader->GetId());
    ASSERT_GE(material->GetData()->GetInputCount(1), 1);
    EXPECT_EQ(material->GetData()->GetInput(1, 0)->textureId, texture->GetId());
    // The machines read the values' snapshot: it holds the checker.
    bool sampled = false;
    for (const QorMaterialValue& value : material->GetData()->GetValues(1))
        sampled = sampled || value.textureId == texture->GetId();
    EXPECT_TRUE(sampled);
    // The room shows its grey checker behind the ball.
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    // Pixel 0, 0 lies outside the ball, so it shows the room. Equal channels mean an untinted
    // grey, and the lower bound tells the checker from a black, unshaded wall.
    const QorColor corner = scene.RenderPixel(0, 0);
    EXPECT_GT(corner.r, 0.1f);
    EXPECT_EQ(corner.r, corner.g);
    EXPECT_EQ(corner.g, corner.b);
    QorSurfaceInfoList& walls = scene.GetBackground()->GetSurfaceInfos();
    ASSERT_EQ(walls.GetCount(), 6);
    // All six faces need both settings: the material id to show the checker, and flipped normals
    // because the room is seen from inside.
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(walls.GetAt(i)->GetMaterialId(), material->GetId());
        EXPECT_TRUE(walls.GetAt(i)->IsFlipNormals());
    }
    // They are the scene's own: the user's manager has none of them, under any name or id.
    EXPECT_EQ(Count(QorResource::kTexture), textures);
    EXPECT_EQ(Count(QorResource::kShader), shaders);
    EXPECT_EQ(Count(QorResource::kMaterial), materials);
    EXPECT_EQ(global.GetResourceManager().GetCount(QorResource::kMaterial, false), shownMaterials);
    // The casts give the three pointers one common type, which the braced list needs.
    for (const QorResource* own : {static_cast<const QorResource*>(texture), static_cast<const QorResource*>(shader),
                                   static_cast<const QorResource*>(material)}) {
        EXPECT_EQ(own->GetManager(), &scene.GetOwnResources());
        // An own id must mean nothing to the user's manager, or a stored id could lead to the
        // room's resource.
        EXPECT_EQ(global.GetResourceManager().Find(own->GetId(), false), nullptr);
        // Compares against the own resource instead of null, because the user may well have a
        // resource of the same name.
        EXPECT_NE(global.GetResourceManager().FindByName(own->GetName(), false), own);
    }
    EXPECT_EQ(OwnCount(QorResource::kTexture), 1);
    EXPECT_EQ(OwnCount(QorResource::kShader), 1);
    EXPECT_EQ(OwnCount(QorResource::kMaterial), 1);

    // A rebuild makes no second set.
    scene.Build(options);
    // Still one of each: the second Build reuses the set that the first one made.
    EXPECT_EQ(OwnCount(QorResource::kTexture), 1);
    EXPECT_EQ(OwnCount(QorResource::kShader), 1);
    EXPECT_EQ(OwnCount(QorResource::kMaterial), 1);
}

// Fault: the scene's camera, lights and objects filed their constructors' resources in the user's
// manager, and a scene saved with the shading editor open held them; the hidden material, named
// "Material", answered the words' name lookups.
TEST_F(PreviewScene, NothingOfTheSceneReachesTheUsersManager) {
    // The count and the next id are both kept. A resource filed and removed again would leave the
    // count as it was, but would have used up an id.
    const int32_t before = UserResources();
    const int32_t nextId = global.GetResourceManager().GetNextId();
    int32_t added = 0;
    // Drops the messages sent by the fixture's setup, so that only those from the builds and
    // renders below are counted.
    listener->messages.clear();
    Options options;
    options.background = true;
    options.twoLights = true;
    options.ambientLight = true;
    // Goes through every object with the room and all lights on, so each constructor is evaluated
    // at least once.
    for (int32_t object = 0; object < Options::kObjectCount; ++object) {
        options.object = object;
        scene.Build(options);
        // Prepares and renders too, so that anything filed only at those steps is caught as well
        // as what Build files.
        ASSERT_TRUE(scene.Prepare(8, 8, -1));
        scene.RenderPixel(4, 4);
    }
    // Deletions count as much as additions, since a resource added and then deleted would
    // otherwise pass as no change.
    for (const auto& m : listener->messages)
        added += m.id == QOR_MESSAGE_RESOURCE_ADDED || m.id == QOR_MESSAGE_RESOURCE_DELETED ? 1 : 0;
    EXPECT_EQ(added, 0);
    EXPECT_EQ(UserResources(), before);
    EXPECT_EQ(global.GetResourceManager().GetNextId(), nextId);
    // Without these two checks the test would also pass if the scene had made no camera or light
    // resources at all.
    EXPECT_GT(OwnCount(QorResource::kCamera), 0);
    EXPECT_GT(OwnCount(QorResource::kLight), 0);
    // Own ids start at kFirstOwnId. Keeping them in a range of their own lets a lookup by id in
    // the scene's manager find a user's material as well, as the last check does.
    EXPECT_GE(scene.GetBackgroundMaterial()->GetId(), QorMaterialPreviewScene::kFirstOwnId);
    // A word names the user's material, never the room's.
    ASSERT_TRUE(Run("materials.create \"Material\"").done);
    // The lookup leaves hidden resources out and must return the material just created, although
    // the room's material is alive at this point.
    auto* made = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Material"), false));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, scene.GetBackgroundMaterial());
    EXPECT_TRUE(Run("materials.select \"Material\"").done);
    EXPECT_TRUE(Run("materials.ior 2.2").done);
    // The user's material is still found through the scene's manager, by id.
    EXPECT_EQ(scene.GetOwnResources().Find(made->GetId(), false), made);
}

TEST_F(PreviewScene, ThePreviewEndsWithItsResourcesRemoved) {
    const int32_t before = UserResources();
    {
        // A second scene beside the fixture's, sharing its host. The inner block ends its life
        // before the last check.
        QorMaterialPreviewScene own(global.GetResourceManager(), &host);
        own.Build(Options{});
        // Default options already ask for the room, so the scene really has a material to take
        // away with it.
        EXPECT_EQ(own.GetOwnResources().GetCount(QorResource::kMaterial, true), 1);
        EXPECT_EQ(UserResources(), before);
    }
    EXPECT_EQ(UserResources(), before);
}

// A reset of the user's scene once emptied the manager under the room's resources: the preview
// went black for the rest of the session. They are the scene's own now, and outlast the reset.
TEST_F(PreviewScene, AfterAResetTheRoomStillShows) {
    Options options;
    options.background = true;
    scene.Build(options);
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    // Colours are compared packed to eight bits a channel, so a match means the same colour on
    // screen.
    const uint32_t before = QorMaterialPreviewThread::PackColour(scene.RenderPixel(0, 0));
    // Kept over all rounds: the same pointer must come back from each rebuild, which shows that
    // the material was neither deleted nor made anew.
    QorMaterial* material = scene.GetBackgroundMaterial();
    // Several rounds, so that a reset is also tried on a scene that was itself rebuilt after a
    // reset.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // What the shading editor does when a reset is announced.
        scene.Clear();
        EXPECT_EQ(scene.GetWorld(), nullptr);
        // Comes after Clear, so the scene has let go of its world before the user's resources
        // disappear.
        global.Reset();
        global.CreateDefaultScene();
        scene.Build(options);
        EXPECT_EQ(scene.GetBackgroundMaterial(), material);
        EXPECT_EQ(scene.GetOwnResources().Find(material->GetId(), false), material);
        // The reset scene starts without materials, hidden ones included, so the room's material
        // cannot have been filed there by the rebuild.
        EXPECT_EQ(Count(QorResource::kMaterial), 0);
        EXPECT_EQ(OwnCount(QorResource::kMaterial), 1);
        // The walls find their material by id. If the id had changed in the rebuild, they would
        // point at nothing.
        EXPECT_EQ(scene.GetBackground()->GetSurfaceInfos().GetAt(0)->GetMaterialId(), material->GetId());
        ASSERT_TRUE(scene.Prepare(16, 16, -1));
        EXPECT_EQ(QorMaterialPreviewThread::PackColour(scene.RenderPixel(0, 0)), before);
    }
}

// A shader of the user's that fails to compile leaves the room's own shader as it was.
TEST_F(PreviewScene, AFailedCompileLeavesTheRoomShown) {
    Options options;
    options.background = true;
    scene.Build(options);
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    const uint32_t before = QorMaterialPreviewThread::PackColour(scene.RenderPixel(0, 0));
    // Handed to the user's manager by Add below, so the test does not delete it.
    auto* broken = new QorShader();
    broken->SetName("Broken");
    for (const char* line : {"#surfaceAmbient", "return cNoSuchThing(;"})
        broken->GetData()->AddSourceLine(QorString(line));
    global.GetResourceManager().Add(broken);
    // A result of 1 would mean that the shader compiled, and the rest of the test would then prove
    // nothing.
    EXPECT_NE(broken->Compile(), 1);
    // Prepares again without a rebuild, so the room's shader is used as it stood when the other
    // one failed.
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    EXPECT_EQ(QorMaterialPreviewThread::PackColour(scene.RenderPixel(0, 0)), before);
    // And a preview scene built after it.
    scene.Build(options);
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    EXPECT_EQ(QorMaterialPreviewThread::PackColour(scene.RenderPixel(0, 0)), before);
}

// The user's manager emptied without the scene being told: its room is untouched.
TEST_F(PreviewScene, AnEmptiedUserManagerLeavesTheRoomAlone) {
    Options options;
    options.background = true;
    scene.Build(options);
    // The pointer is used again after the user's manager is emptied. That is valid only because
    // the texture belongs to the scene's manager.
    QorTexture* texture = scene.GetBackgroundTexture();
    ASSERT_NE(texture, nullptr);
    // Unlike in the reset test, the scene is neither cleared nor told beforehand, and it still
    // holds its world when the next Build runs.
    global.GetResourceManager().Clear();
    EXPECT_EQ(texture->GetManager(), &scene.GetOwnResources());
    scene.Build(options);
    EXPECT_EQ(scene.GetBackgroundTexture(), texture);
    EXPECT_EQ(OwnCount(QorResource::kTexture), 1);
}

TEST_F(PreviewScene, RenderedPixelsAreFiniteAndTheBallIsLit) {
    ASSERT_TRUE(Run("materials.create Gold").done);
    auto* material = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Gold"), false));
    ASSERT_NE(material, nullptr);
    Options options;
    options.background = false;
    scene.Build(options);
    // Prepare puts the given material on the object's surface, so its id can be read back before
    // any pixel is rendered. The later call with -1 takes it off again.
    ASSERT_TRUE(scene.Prepare(16, 16, material->GetId()));
    EXPECT_EQ(scene.GetSurface(0)->GetMaterialId(), material->GetId());
    // Without a material the surface shades in the default grey: the ball fills the centre, lit.
    ASSERT_TRUE(scene.Prepare(16, 16, -1));
    // In a 16 by 16 image pixel 8, 8 is at the middle and on the ball. With the room off, 0, 0
    // sees neither ball nor wall, so the two colours must differ.
    const QorColor centre = scene.RenderPixel(8, 8);
    const QorColor corner = scene.RenderPixel(0, 0);
    // Checked for every channel, because the comparisons below look at the centre's red and at the
    // packed colours only and could miss a NaN elsewhere.
    for (float v : {centre.r, centre.g, centre.b, corner.r, corner.g, corner.b})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(centre.r, 0.5f);
    EXPECT_NE(QorMaterialPreviewThread::PackColour(centre), QorMaterialPreviewThread::PackColour(corner));
}

// Gives the run with a real preview thread a suite name of its own, with the same fixture.
class MaterialPreviewRun : public PreviewScene {};

// Drives the host with the real renderer through a whole round: thumbnails go from new to current,
// a rebuild makes them stale, and a command renders them again.
TEST_F(MaterialPreviewRun, StartRendersEveryThumbnailAndARebuildMakesThemStale) {
    ASSERT_TRUE(Run("materials.create Gold").done);
    ASSERT_TRUE(Run("materials.create Silver").done);
    QorMaterialPreviewHost preview(global.GetResourceManager(), &host);
    ASSERT_TRUE(preview.StartPreviewThread(Options{}, 40, 30));
    // State 2 means the thumbnail is current, 1 that it is stale and 0 that it was never rendered.
    // Only shown materials are asked, since hidden ones get no thumbnail.
    const auto allCurrent = [&] {
        QorResourceManager& resources = global.GetResourceManager();
        for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
            if (static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))
                    ->GetPreviewState() != 2)
                return false;
        return true;
    };
    // Polls for up to 6000 times 5 ms, about 30 seconds, and leaves the loop as soon as all
    // thumbnails are current. The assertion after it tells success from running out of time.
    for (int i = 0; i < 6000 && !allCurrent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(allCurrent());
    const int32_t materials = Count(QorResource::kMaterial);

    // A stack evaluation files results in the manager: it pauses the thread first.
    const int64_t pauses = QorReaderPause::GetPauseCount();
    preview.BuildPreviewScene(Options{});
    EXPECT_GT(QorReaderPause::GetPauseCount(), pauses);
    EXPECT_EQ(Count(QorResource::kMaterial), materials);
    QorResourceManager& resources = global.GetResourceManager();
    // The thumbnails are stale but not yet rendered again: that waits for the command sent below.
    for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
        EXPECT_EQ(
            static_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))->GetPreviewState(),
            1);
    preview.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    for (int i = 0; i < 6000 && !allCurrent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(allCurrent());
    preview.Quit();
    EXPECT_EQ(preview.GetPreviewState(), QorMaterialPreviewJob::kStateEnded);
}

// Every kind of writer stops the thread before it writes, and waits while a pixel is rendered.
TEST_F(PreviewScene, EveryWriterWaitsUntilTheThreadHasStopped) {
    // Lets the agent hear the undo, which is how the record in the second case gets applied to the
    // material. The last line of the test detaches it again from this fixture's bus.
    engine.GetShaderUndoAgent().JoinBus(&global.GetBus());
    ASSERT_TRUE(Run("materials.create Gold").done);
    ASSERT_TRUE(Run("create sphere \"Ball\"").done);
    auto* gold = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Gold"), false));
    QorWorldNode* ball = global.GetWorld()->FindNodeByName(QorString("Ball"), false);
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(ball, nullptr);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> write;
    };
    // Each case has a step done before the thread starts and the write itself, which must be the
    // only thing that meets the running thread.
    const Case cases[] = {
        {"a materials word", [] {}, [&] { Run("materials.create Copper"); }},
        {"an undo of a material record",
         [&] {
             // Pushed during the preparation, so that the write consists of the undo alone. The
             // record names the material and the name to put back, which the end of the test looks
             // for.
             auto* record = new QorHistoryRecord(QorHistoryKind::kMaterialChangeName, "Material Name Change - Gold");
             record->SetResource(0, gold);
             record->SetString(0, QorString("Old Gold"));
             global.GetHistory().PushUndo(record);
         },
         [&] { global.GetHistory().Undo(); }},
        {"a stack evaluation", [] {}, [&] { ball->GetStack().Evaluate(); }},
    };
    for (const Case& c : cases) {
        c.prepare();
        preview_test::FakeRenderer renderer;
        // The renderer stops inside the third pixel, which fixes the moment at which the writer
        // arrives.
        renderer.holdAt = 3;
        QorMaterialPreviewThread thread;
        ASSERT_TRUE(thread.StartPreviewThread(&global.GetResourceManager(), &renderer));
        // State 0 gives the thread something to render in every case.
        gold->SetPreviewState(0);
        thread.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
        ASSERT_TRUE(renderer.WaitHolding()) << c.name;
        std::atomic<bool> done{false};
        // Needs a thread of its own: the write blocks until the preview thread has stopped, and
        // this thread must stay free to release the pixel.
        std::thread writer([&] {
            c.write();
            done = true;
        });
        for (int i = 0; i < 20000 && thread.GetJob().command.load() != QorMaterialPreviewJob::kCommandStop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The writer has sent its stop, and the command is still there because the held thread
        // cannot take it.
        EXPECT_EQ(thread.GetJob().command.load(), QorMaterialPreviewJob::kCommandStop) << c.name;
        // Gives a writer that did not wait enough time to finish and be noticed by the next check.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done.load()) << c.name;
        // Must come before join. The writer waits for the preview thread, which waits for this
        // release.
        renderer.Release();
        writer.join();
        EXPECT_TRUE(done.load()) << c.name;
        // Stopped after the held pixel: the thumbnail stays stale.
        EXPECT_EQ(renderer.pixels.load(), 3) << c.name;
        EXPECT_EQ(gold->GetPreviewState(), 0) << c.name;
        thread.Quit();
    }
    // Shows that the undo took effect once the thread had stopped, and was not merely held up.
    EXPECT_EQ(gold->GetName().ToStdString(), "Old Gold");
    engine.GetShaderUndoAgent().JoinBus(nullptr);
}

} // namespace
