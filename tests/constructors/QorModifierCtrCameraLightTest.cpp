/*
 * Drives the camera and light constructors through script words, evaluation, chunks, undo and the
 * light-effect window. Each constructor owns one resource: words write to it, evaluating the stack
 * hands out a copy of it, and its chunk ends with its id. Loading adopts the filed resource with
 * that id when the kind matches and no other constructor holds it; otherwise the constructor keeps
 * its own. The resource list is shared by the fixture, so its counts show what was filed, adopted
 * or let go. History and panel factories are installed through static pointers to locals, so those
 * tests clear them before returning.
 */
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrLight.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/EngineTestSupport.h"

#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;

using CameraAndLight = ConstructorFixture;

TEST_F(CameraAndLight, CameraWordsReachTheCameraResource) {
    auto* ctor = Build<QorModifierCtrCamera>();
    ASSERT_NE(ctor->GetCamera(), nullptr);
    // Each row pairs a good line and its test with a bad line for the same word and the error it
    // must give. The good value has to differ from the camera's default, because the loop first
    // requires the test to fail.
    const struct {
        const char* line;
        std::function<bool(const QorCamera&)> holds;
        const char* bad;
        const char* message;
    } cases[] = {
        {"fovx 70", [](const QorCamera& c) { return c.GetFovHorizontal() == 70.0; }, "fovx x", "Float value expected."},
        {"FOVY 50", [](const QorCamera& c) { return c.GetFovVertical() == 50.0; }, "fovy x", "Float value expected."},
        {"nearplane 0.5", [](const QorCamera& c) { return c.GetNearPlane() == 0.5; }, "nearplane x",
         "Float value expected."},
        {"farplane 500", [](const QorCamera& c) { return c.GetFarPlane() == 500.0; }, "farplane x",
         "Float value expected."},
        {"up <1, 0, 0, 0>", [](const QorCamera& c) { return c.GetUpVector().x == 1.0 && c.GetUpVector().y == 0.0; },
         "up 3", "Vector value expected."},
        {"roll 15", [](const QorCamera& c) { return c.GetRoll() == 15.0; }, "roll x", "Float value expected."},
        {"focusdistance 3", [](const QorCamera& c) { return c.GetFocusDistance() == 3.0; }, "focusdistance x",
         "Float value expected."},
        {"lensdistance 2", [](const QorCamera& c) { return c.GetLensDistance() == 2.0; }, "lensdistance x",
         "Float value expected."},
        {"aperture 4", [](const QorCamera& c) { return c.GetAperture() == 4.0; }, "aperture x",
         "Float value expected."},
        {"thickness 5", [](const QorCamera& c) { return c.GetThickness() == 5.0; }, "thickness x",
         "Float value expected."},
        {"precomputesamples false", [](const QorCamera& c) { return !c.GetPrecomputeSamples(); }, "precomputesamples 7",
         "Bool value expected."},
        {"lensrings 6", [](const QorCamera& c) { return c.GetLensRings() == 6; }, "lensrings x", "Int value expected."},
        {"minlenssamples 3", [](const QorCamera& c) { return c.GetMinLensSamples() == 3; }, "minlenssamples x",
         "Int value expected."},
        {"maxlenssamples 33", [](const QorCamera& c) { return c.GetMaxLensSamples() == 33; }, "maxlenssamples x",
         "Int value expected."},
        {"maxlensvariance 0.25", [](const QorCamera& c) { return c.GetMaxLensVariance() == 0.25; }, "maxlensvariance x",
         "Float value expected."},
        {"exposition 1.5", [](const QorCamera& c) { return c.GetExposition() == 1.5; }, "exposition x",
         "Float value expected."},
        {"jitter true", [](const QorCamera& c) { return c.GetJitter(); }, "jitter x", "Bool value expected."},
        {"jittershadows true", [](const QorCamera& c) { return c.GetJitterShadows(); }, "jittershadows x",
         "Bool value expected."},
        {"samples -5", [](const QorCamera& c) { return c.GetSamples() == -5; }, "samples x", "Int value expected."},
        {"samplesshadows 9", [](const QorCamera& c) { return c.GetShadowSamples() == 9; }, "samplesshadows x",
         "Int value expected."},
    };
    // The order within a round matters: snapshot, test-mode parse, bad line, comparison, and only
    // then the real change. The camera is shared by the rows, so values from earlier rows stay in
    // place.
    for (const auto& c : cases) {
        // Taken before the test-mode run, so the comparison further down covers both that run and
        // the bad line.
        const std::vector<uint8_t> before = [&] {
            std::vector<uint8_t> b(static_cast<size_t>(ctor->GetCamera()->GetSaveSize(0)));
            ctor->GetCamera()->Save(b.data(), 0);
            return b;
        }();
        // Test mode parses and leaves the camera alone; a bad value answers -1 with its text.
        EXPECT_EQ(Script(*ctor, c.line, true), 1) << c.line;
        EXPECT_FALSE(c.holds(*ctor->GetCamera())) << "test mode: " << c.line;
        std::string error;
        EXPECT_EQ(Script(*ctor, c.bad, false, &error), -1) << c.bad;
        EXPECT_EQ(error, c.message) << c.bad;
        std::vector<uint8_t> after(before.size());
        ctor->GetCamera()->Save(after.data(), 0);
        // Comparing the saved camera catches a bad line that changes some other field, which the
        // row's own test would not notice.
        EXPECT_EQ(after, before) << c.bad;
        EXPECT_EQ(Script(*ctor, c.line), 1) << c.line;
        // The values arrive as written: samples -5 reads back as -5, so the script path does not
        // clamp a negative count.
        EXPECT_TRUE(c.holds(*ctor->GetCamera())) << c.line;
    }
    // Zero means that the word is not the camera's and may be offered elsewhere, while -1 means
    // that the word is known but its value is wrong.
    EXPECT_EQ(Script(*ctor, "width 3"), 0);

    // The output is a copy carrying the values, never the owned camera.
    node->GetStack().Evaluate();
    auto* output = dynamic_cast<QorCamera*>(node->GetCameraResource());
    ASSERT_NE(output, nullptr);
    // Were the two the same object, later script words would alter an output already handed out.
    EXPECT_NE(output, ctor->GetCamera());
    // The horizontal angle was set by the first row, so finding 70 here also shows that the later
    // words, the vertical angle included, left it alone.
    EXPECT_EQ(output->GetFovHorizontal(), 70.0);
    EXPECT_EQ(CountModifyEvents("QorModifierCtrCamera"), 2);
}

TEST_F(CameraAndLight, LightWordsReachTheLightResource) {
    auto* ctor = Build<QorModifierCtrLight>();
    QorLight* light = ctor->GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), 0);
    QorWorldNode* ball = AddNode("Ball");
    QorWorldNode* target = AddNode("BallTarget");
    // A node that exists by name but is a target, so that the object word can be refused for its
    // kind and not only for an unknown name.
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    auto* texture = new QorTexture();
    texture->SetName("Wood");
    resources.Add(texture);
    // Filed beside the texture under a name of its own. With it the texture word meets three
    // cases: Wood is found, Oak does not exist, and Cam exists but is of another kind.
    auto* notTexture = new QorCamera(&world, -1, QorVector(0, 1, 0, 0));
    notTexture->SetName("Cam");
    resources.Add(notTexture);

    // As with the camera, each value must differ from what the light holds before its row. The
    // mixed spellings, such as SPOT, Linear and partlycloudy, show that named values are matched
    // without regard to case.
    const struct {
        const char* line;
        // A std::function and not a plain function pointer, because the texture and object rows
        // capture the texture and node whose ids they compare.
        std::function<bool(const QorLight&)> holds;
    } good[] = {
        {"type SPOT", [](const QorLight& l) { return l.GetType() == 3; }},
        {"color (0.5, 0.25, 1)", [](const QorLight& l) { return l.GetColor().g == 0.25f && l.GetColor().a == 1.0f; }},
        {"range 40", [](const QorLight& l) { return l.GetMaxRange() == 40.0; }},
        {"enabled false", [](const QorLight& l) { return !l.IsEnabled(); }},
        {"overexposure false", [](const QorLight& l) { return !l.GetAllowOverexposure(); }},
        {"shadows false", [](const QorLight& l) { return !l.GetShadows(); }},
        {"decay Linear", [](const QorLight& l) { return l.GetDecay() == 1; }},
        {"intensity 2.5", [](const QorLight& l) { return l.GetIntensity() == 2.5; }},
        {"fadedistance 7", [](const QorLight& l) { return l.GetFadeDistance() == 7.0; }},
        {"fademodel true", [](const QorLight& l) { return l.GetFadeDistanceModel(); }},
        {"cone 12", [](const QorLight& l) { return l.GetConeAngle() == 12.0; }},
        {"penumbra 20", [](const QorLight& l) { return l.GetPenumbraAngle() == 20.0; }},
        {"texture Wood", [texture](const QorLight& l) { return l.GetProjectedTextureId() == texture->GetId(); }},
        {"aspectratio 1.5", [](const QorLight& l) { return l.GetProjectionAspectRatio() == 1.5; }},
        {"roll 33", [](const QorLight& l) { return l.GetProjectionRoll() == 33.0; }},
        {"size 3", [](const QorLight& l) { return l.GetSize() == 3.0; }},
        {"samplesmin 2", [](const QorLight& l) { return l.GetMinSamples() == 2; }},
        {"samplesmax 64", [](const QorLight& l) { return l.GetMaxSamples() == 64; }},
        {"samplesjitter false", [](const QorLight& l) { return !l.GetJitteredSamples(); }},
        {"object Ball", [ball](const QorLight& l) { return l.GetEmittingObjectId() == ball->GetId(); }},
        {"objectjitter 2", [](const QorLight& l) { return l.GetObjectJitter() == 2.0; }},
        {"vertexcolors true", [](const QorLight& l) { return l.GetVertexColors(); }},
        {"global false", [](const QorLight& l) { return !l.GetGIGlobal(); }},
        {"caustics false", [](const QorLight& l) { return !l.GetGICaustics(); }},
        {"globalsamples 1000", [](const QorLight& l) { return l.GetGIGlobalSamples() == 1000; }},
        {"causticssamples 77", [](const QorLight& l) { return l.GetGICausticsSamples() == 77; }},
        {"skysamples 12", [](const QorLight& l) { return l.GetSkySamples() == 12; }},
        {"skyup ZMINUS", [](const QorLight& l) { return l.GetSkyUp() == 5; }},
        {"skymodel partlycloudy", [](const QorLight& l) { return l.GetSkyModel() == 2; }},
        {"skycaustics true", [](const QorLight& l) { return l.GetSkyCaustics(); }},
    };
    for (const auto& c : good) {
        EXPECT_EQ(Script(*ctor, c.line, true), 1) << "test mode: " << c.line;
        // Test mode has to answer 1 for a valid line and still leave the light as it was; the same
        // line is then run for real.
        EXPECT_FALSE(c.holds(*light)) << "test mode: " << c.line;
        EXPECT_EQ(Script(*ctor, c.line), 1) << c.line;
        EXPECT_TRUE(c.holds(*light)) << c.line;
    }

    // Words that take a name have two errors: a number gives the expected message and a strange
    // name the unknown one. So type 3 is refused although 3 is what the light reports for SPOT.
    const struct {
        const char* line;
        const char* message;
    } bad[] = {
        {"type 3", "Light type expected."},
        {"type laser", "Light type unknown."},
        {"color 3", "Color value expected."},
        {"range x", "Float value expected."},
        {"enabled x", "Bool value expected."},
        {"overexposure x", "Bool value expected."},
        {"shadows x", "Bool value expected."},
        {"decay 2", "Light decay type expected."},
        {"decay steep", "Light decay type unknown."},
        {"intensity x", "Float value expected."},
        {"fadedistance x", "Float value expected."},
        {"fademodel x", "Bool value expected."},
        {"cone x", "Float value expected."},
        {"penumbra x", "Float value expected."},
        {"texture 5", "Texture name expected."},
        {"texture Oak", "Texture not found."},
        {"texture Cam", "Texture resource is not a texture resource - possible name conflict."},
        {"aspectratio x", "Float value expected."},
        {"roll x", "Float value expected."},
        {"size x", "Float value expected."},
        {"samplesmin x", "Int value expected."},
        {"samplesmax x", "Int value expected."},
        {"samplesjitter x", "Bool value expected."},
        {"object 5", "Object name expected."},
        {"object Nobody", "No object with that name has been found."},
        {"object BallTarget", "The found element does not appear to be object."},
        {"objectjitter x", "Float value expected."},
        {"vertexcolors x", "Bool value expected."},
        {"global x", "Bool value expected."},
        {"caustics x", "Bool value expected."},
        {"globalsamples x", "Int value expected."},
        {"causticssamples x", "Int value expected."},
        {"skysamples x", "Int value expected."},
        {"skyup 1", "Sky up type expected."},
        {"skyup sideways", "Sky up unknown."},
        {"skymodel 1", "Sky model type expected."},
        {"skymodel stormy", "Sky model unknown."},
        {"skycaustics x", "Bool value expected."},
        {"lightfx x", "'.' was expected after class name."},
    };
    // One snapshot serves the whole list: none of the bad lines may change the light, so they can
    // run one after another before the bytes are compared.
    std::vector<uint8_t> before(static_cast<size_t>(light->GetSaveSize(0)));
    light->Save(before.data(), 0);
    for (const auto& c : bad) {
        std::string error;
        EXPECT_EQ(Script(*ctor, c.line, false, &error), -1) << c.line;
        // The text is compared exactly, so rewording a message in a constructor means changing its
        // row here.
        EXPECT_EQ(error, c.message) << c.line;
    }
    std::vector<uint8_t> after(before.size());
    light->Save(after.data(), 0);
    EXPECT_EQ(after, before);
    // The effects answer for themselves: their words reach them, others are no one's.
    EXPECT_EQ(Script(*ctor, "lightfx . flicker 1"), 0);
    // Test mode must pass through the light to its effects: the line is accepted, yet the glow
    // type stays at none until it is run again for real.
    EXPECT_EQ(Script(*ctor, "lightfx . glowtype ball", true), 1);
    EXPECT_EQ(light->GetEffects().GetFields().glowType, QorLightFX::kEffectNone);
    EXPECT_EQ(Script(*ctor, "lightfx . glowtype ball"), 1);
    EXPECT_EQ(light->GetEffects().GetFields().glowType, QorLightFX::kEffectBall);
    EXPECT_EQ(Script(*ctor, "lightfx . flareintensity 7"), 1);
    EXPECT_EQ(light->GetEffects().GetFields().flareIntensity, 7.0);
    std::string error;
    // A bad value inside the effects comes back as the light's own answer, with -1 and the message
    // handed up unchanged.
    EXPECT_EQ(Script(*ctor, "lightfx . glowsize x", false, &error), -1);
    EXPECT_EQ(error, "Float value expected.");
    // A camera word means nothing to a light and gives 0, not an error.
    EXPECT_EQ(Script(*ctor, "fovx 3"), 0);
}

TEST_F(CameraAndLight, OutputCopiesKeysHiddenFlagAndClone) {
    auto* ctor = Build<QorModifierCtrLight>();
    QorLight* light = ctor->GetLight();
    Script(*ctor, "type point");
    Script(*ctor, "intensity 3");
    node->GetStack().Evaluate();
    auto* output = dynamic_cast<QorLight*>(node->GetLightResource());
    ASSERT_NE(output, nullptr);
    EXPECT_NE(output, light);
    EXPECT_EQ(output->GetIntensity(), 3.0);
    // The word point is stored as type 2, the value the clone is checked against further down.
    EXPECT_EQ(output->GetType(), 2);
    // Asked before a key is set, so the answer does not depend on keys being there.
    EXPECT_TRUE(ctor->IsAnimated());

    // A key on every light parameter at the current time.
    ctor->SetKey();
    QorAnimatable& table = light->GetParameterTable();
    // An empty table would let the loop below pass without testing a parameter.
    ASSERT_GT(table.GetCount(), 0);
    for (int i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(table.GetAt(i)->GetKeyCount(), 1) << table.GetAt(i)->GetName().ToStdString();
    // The keys went in at the world's current time, which is 0 in this test.
    EXPECT_TRUE(ctor->IsKeyAtTime(0.0));

    // Deleting only hides the light and keeps it, which is why restoring can bring the same object
    // back.
    ctor->MarkDeleted();
    EXPECT_TRUE(light->IsHidden());
    ctor->MarkRestored();
    EXPECT_FALSE(light->IsHidden());

    // A clone keeps the type and has a light of its own.
    QorWorldNode* other = AddNode("Other");
    // The clone is made for another node's stack but not appended to it, so the test has to free
    // it itself.
    QorModifier* clone = ctor->Clone(&other->GetStack(), 0);
    auto* cloned = static_cast<QorModifierCtrLight*>(clone);
    // With a shared light, editing one node would change the other, and both constructors would
    // claim the same resource id.
    EXPECT_NE(cloned->GetLight(), light);
    EXPECT_EQ(cloned->GetLight()->GetType(), 2);
    EXPECT_EQ(cloned->GetLight()->GetIntensity(), 3.0);
    EXPECT_NE(cloned->GetResourceId(), ctor->GetResourceId());
    clone->AddRef();
    clone->Release();
    EXPECT_EQ(CountModifyEvents("QorModifierCtrLight"), 2);
}

// The animation editor and the panels bind to the constructor's table, which is the resource's;
// the constructor's own table stays empty, so its chunk does not change.
TEST_F(CameraAndLight, TheirAnimatableTableIsTheResources) {
    auto* camera = Build<QorModifierCtrCamera>();
    QorWorldNode* lightNode = AddNode("Light");
    auto* light = Build<QorModifierCtrLight>(lightNode);
    // Saved before a key is inserted, to be compared with the chunk afterwards.
    const std::vector<uint8_t> before = SaveBytes(*camera);
    struct Case {
        QorModifier* ctor;
        QorResource* resource;
        const char* track;
    } const cases[] = {{camera, camera->GetCamera(), "FOV Horizontal"}, {light, light->GetLight(), "Intensity"}};
    for (const Case& c : cases) {
        QorModifier& modifier = *c.ctor;
        EXPECT_EQ(&modifier.GetAnimatable(), &c.resource->GetParameterTable()) << c.track;
        // The const and non-const accessors are separate overloads; both have to lead to the
        // resource's table, or readers and writers would see different tracks.
        const QorModifier& constant = modifier;
        EXPECT_EQ(&constant.GetAnimatable(), &c.resource->GetParameterTable()) << c.track;
        QorController* track = modifier.GetAnimatable().Find(c.track);
        ASSERT_NE(track, nullptr) << c.track;
        track->InsertKey(QorControllerKey(10.0f, 33.0));
        // The key was inserted through the table, so the constructor finds it only if it asks that
        // same table.
        EXPECT_TRUE(modifier.IsKeyAtTime(10.0)) << c.track;
    }
    // The keys belong to the camera resource and the constructor's chunk names that resource only
    // by id, so the bytes stay the same.
    EXPECT_EQ(SaveBytes(*camera), before);
    // A copy takes the resource's keys, not a second set in its own table.
    QorModifier* clone = camera->Clone(&AddNode("Copy")->GetStack(), 0);
    EXPECT_TRUE(clone->IsKeyAtTime(10.0));
    // Only the sizes are compared, since the clone has a camera of its own and its chunk ends with
    // another id. A second set of keys in the clone's own table would make the chunk longer.
    EXPECT_EQ(SaveBytes(*clone).size(), before.size());
    clone->AddRef();
    clone->Release();
}

TEST_F(CameraAndLight, ChunksRoundTripAndAdoptOnlyAFiledResourceOfTheirKind) {
    auto* camera = Build<QorModifierCtrCamera>();
    std::vector<uint8_t> bytes = SaveBytes(*camera);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x61B0u);
    // The chunk is an 8-byte header, the nested modifier chunk with its length at offset 12, and 4
    // bytes for the resource id.
    EXPECT_EQ(bytes.size(), 8 + chunk_test::U32At(bytes, 12) + 4);
    EXPECT_EQ(chunk_test::I32At(bytes, bytes.size() - 4), camera->GetResourceId());

    // As a scene is read: the camera filed with the resources, then the stack's constructor
    // adopts it and lets go of the one it made, which was never filed.
    auto* stored = new QorCamera(&world, node->GetId(), QorVector(0, 1, 0, 0));
    stored->SetFovHorizontal(33.0);
    // Filing gives the camera its id, so this must come before the id is written into the chunk.
    const int32_t storedId = resources.Add(stored);
    // Overwrites the last four bytes, so the chunk now names the stored camera instead of the one
    // it was saved from.
    chunk_test::PutU32(bytes, bytes.size() - 4, static_cast<uint32_t>(storedId));
    const int32_t cameras = resources.GetCount(1, true);
    QorModifier* loaded = Descriptor(QorModifierCtrCamera::kClassId)->Create(&node->GetStack(), 1);
    loaded->AddRef();
    // The new constructor already has a camera, but it is not in the list yet; filing it this
    // early would leave a stray one behind after adoption.
    EXPECT_EQ(resources.GetCount(1, true), cameras);
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // Compares pointers: the filed camera itself is taken over, not copied.
    EXPECT_EQ(static_cast<QorModifierCtrCamera*>(loaded)->GetCamera(), stored);
    EXPECT_EQ(SaveBytes(*loaded), bytes);
    EXPECT_EQ(resources.GetCount(1, true), cameras);

    // A second chunk naming the same camera cannot take it too: it keeps and files its own.
    QorModifier* twin = Descriptor(QorModifierCtrCamera::kClassId)->Create(&node->GetStack(), 1);
    twin->AddRef();
    ASSERT_EQ(twin->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_NE(static_cast<QorModifierCtrCamera*>(twin)->GetCamera(), stored);
    EXPECT_NE(static_cast<QorModifierCtrCamera*>(twin)->GetResourceId(), storedId);
    // The twin's own camera is filed once the named one turns out to be taken, which adds one to
    // the count.
    EXPECT_EQ(resources.GetCount(1, true), cameras + 1);
    twin->Release();
    loaded->Release();
    // Each constructor takes its camera with it. The twin's release brings the count from cameras
    // + 1 back to cameras, and the adopter's removes the stored camera, leaving cameras - 1.
    EXPECT_EQ(resources.Find(storedId, false), nullptr);
    EXPECT_EQ(resources.GetCount(1, true), cameras - 1);
}

TEST_F(CameraAndLight, AStoredIdOfAnotherKindOrMissingKeepsTheOwnResource) {
    auto* light = Build<QorModifierCtrLight>();
    auto* camera = Build<QorModifierCtrCamera>(AddNode("Cam"));
    // Three ids that cannot be adopted: one that belongs to a camera, one that nothing is filed
    // under, and -1.
    for (int32_t id : {camera->GetResourceId(), 99999, -1}) {
        QorModifierCtrLight source(&node->GetStack(), Descriptor(QorModifierCtrLight::kClassId), 0, 1);
        std::vector<uint8_t> bytes = SaveBytes(source);
        chunk_test::PutU32(bytes, bytes.size() - 4, static_cast<uint32_t>(id));
        QorModifier* loaded = Descriptor(QorModifierCtrLight::kClassId)->Create(&node->GetStack(), 1);
        // An id that cannot be used is no reason to refuse the chunk: Load still consumes it whole
        // and the constructor falls back on its own light.
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size())) << id;
        auto* l = static_cast<QorModifierCtrLight*>(loaded);
        ASSERT_NE(l->GetLight(), nullptr) << id;
        EXPECT_NE(l->GetLight(), light->GetLight()) << id;
        // An id of zero or more shows that the fallback light was filed, so it has a valid id to
        // be saved under.
        EXPECT_GE(l->GetResourceId(), 0) << id;
        EXPECT_NE(l->GetResourceId(), id) << id;
        loaded->AddRef();
        loaded->Release();
    }
}

TEST_F(CameraAndLight, UndoCopiesLeaveNoLightsInTheSavedScene) {
    QorHistoryManager history;
    QorModifier::SetHistoryManager(&history);
    auto* ctor = Build<QorModifierCtrLight>();
    // The baseline is taken after the constructor is built, so its own light is already included.
    const int32_t lights = resources.GetCount(2, false);
    for (int i = 0; i < 20; ++i) {
        // Recorded before the word is run, so that undo has the old intensity to return to.
        ctor->RecordUndo();
        Script(*ctor, ("intensity " + std::to_string(i + 2)).c_str());
        node->GetStack().Evaluate();
        history.Undo();
        // Each round ends redone, with the new intensity in place, so twenty rounds leave many
        // chances for copies held by the history to stay behind.
        history.Redo();
    }
    // Saved resources: persistent and not hidden.
    int saved = 0;
    // The count includes lights that will not be saved; the test on each one then picks out those
    // that would be written with the scene.
    for (int i = 0; i < resources.GetCount(2, true); ++i) {
        QorResource* r = resources.GetByType(2, i, false, true);
        saved += r->IsPersistent() && !r->IsHidden() ? 1 : 0;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(resources.GetCount(2, false), lights);
    // The last round has i = 19 and sets 19 + 2 = 21.
    EXPECT_EQ(ctor->GetLight()->GetIntensity(), 21.0);
    // The manager is a local of this test, so the static pointer has to let go of it before it is
    // destroyed.
    QorModifier::SetHistoryManager(nullptr);
}

TEST_F(CameraAndLight, FuzzedChunksFailCleanlyOrLoad) {
    Build<QorModifierCtrLight>();
    QorModifierCtrLight light(&node->GetStack(), Descriptor(QorModifierCtrLight::kClassId), 3, 1);
    QorModifierCtrCamera camera(&node->GetStack(), Descriptor(QorModifierCtrCamera::kClassId), 1);
    const std::vector<uint8_t> stored[] = {SaveBytes(light), SaveBytes(camera)};
    std::mt19937 random(6143u);
    for (int round = 0; round < 400; ++round) {
        // Even rounds damage the light's chunk and odd ones the camera's, 200 each. Both classes
        // then read the same bytes, so each also meets the other's chunk.
        std::vector<uint8_t> bytes = stored[round % 2];
        chunk_test::Damage(bytes, random);
        QorModifierCtrLight l(&node->GetStack(), Descriptor(QorModifierCtrLight::kClassId), 0, 1);
        QorModifierCtrCamera c(&node->GetStack(), Descriptor(QorModifierCtrCamera::kClassId), 1);
        EXPECT_LE(l.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_LE(c.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        // Whatever Load made of the bytes, the constructor must still own a resource, since its
        // other methods rely on having one.
        EXPECT_NE(l.GetLight(), nullptr);
        EXPECT_NE(c.GetCamera(), nullptr);
    }
}

// The interface's side of the light-effect window, recorded.
class RecordingWindows : public QorEditPanelFactory {
public:
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    // Notes the window it was given, null for a first opening, and answers that same window if
    // there is one. Otherwise the address of an element in windows stands for a new window: the
    // first call has size 1 after the push and answers &windows[1].
    void* OpenLightFXWindow(QorModifier* light, void* open) override {
        opened.push_back(open);
        lights.push_back(light);
        return open != nullptr ? open : &windows[opened.size() % 2];
    }
    void CloseLightFXWindow(void* window) override { closed.push_back(window); }

    int windows[2] = {};
    // Holds the argument of each call, not the window that was answered.
    std::vector<void*> opened;
    std::vector<QorModifier*> lights;
    std::vector<void*> closed;
};

TEST_F(CameraAndLight, LightFXWindowIsOneAndGoesWithItsConstructor) {
    RecordingWindows windows;
    QorEditPanelFactory::Install(&windows);
    auto* ctor = Build<QorModifierCtrLight>();
    // Opening twice must keep one window: the first call passes null to the factory, and the
    // second passes the window it already has.
    ctor->OpenLightFXWindow();
    void* window = ctor->GetLightFXWindow();
    ASSERT_NE(window, nullptr);
    ctor->OpenLightFXWindow();
    EXPECT_EQ(ctor->GetLightFXWindow(), window);
    EXPECT_EQ(windows.opened, (std::vector<void*>{nullptr, window}));
    EXPECT_EQ(windows.lights, (std::vector<QorModifier*>{ctor, ctor}));

    // A window closed by its close box is forgotten; the next open makes a new one.
    ctor->LightFXWindowClosed();
    // The window is already gone at this point, so asking the factory to close it again would be
    // wrong; the constructor just drops its pointer.
    EXPECT_TRUE(windows.closed.empty());
    ctor->OpenLightFXWindow();
    ASSERT_NE(ctor->GetLightFXWindow(), nullptr);
    window = ctor->GetLightFXWindow();

    // Here the constructor starts the closing, so the factory has to be told, exactly once and
    // with the window now open.
    ctor->CloseLightFXWindow();
    EXPECT_EQ(windows.closed, (std::vector<void*>{window}));
    EXPECT_EQ(ctor->GetLightFXWindow(), nullptr);
    // Uninstalled before the local recorder is destroyed; the fixture's node and its constructor
    // outlive it.
    QorEditPanelFactory::Install(nullptr);

    // Headless nothing is made.
    ctor->OpenLightFXWindow();
    // Without a factory, opening does nothing and leaves the pointer null, so code without an
    // interface may call it.
    EXPECT_EQ(ctor->GetLightFXWindow(), nullptr);
}

TEST(DefaultScene, TheDefaultCameraHasItsConstructorAndTarget) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    QorWorldNode* camera = global.GetWorld()->FindNodeByName("Default Camera", false);
    ASSERT_NE(camera, nullptr);
    // Checks the constructor's class and not only the camera: a camera without its constructor
    // would have nothing to rebuild it or take script words.
    EXPECT_EQ(camera->GetStack().GetConstructorClassId(), QorModifierCtrCamera::kClassId);
    EXPECT_NE(dynamic_cast<QorCamera*>(camera->GetCameraResource()), nullptr);
    // The target is a node of its own, found by the camera's name with .Target added.
    EXPECT_NE(global.GetWorld()->FindNodeByName("Default Camera.Target", false), nullptr);
}

} // namespace
