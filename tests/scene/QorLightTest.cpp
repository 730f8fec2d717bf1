/*
 * Checks a light resource: its defaults, animation tracks, copies, view matrix, bounding box and
 * saved bytes. Geometry tests place an eye and a target through LightRig, refresh the scene
 * transforms, then compare the light's matrix or box with values worked out by hand. Storage tests
 * fill a light with SetEveryLightField, send it through a copy or a save and load, and let
 * ExpectEveryLightFieldSet compare the result. ExpectTracksDriveLightFields then shows that the
 * tracks of the resulting light write to that light's own fields. It changes keys and fields, so
 * it has to follow the checks on stored values.
 */
#include "scene/QorLight.h"
#include "scene/NodeGeometryExpect.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorResourceManager.h"
#include "scene/QorLightFX.h"
#include "scene/QorCamera.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/ChunkTestSupport.h"
#include "scene/SceneTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using scene_test::AddNode;
using vantor_test::Hex;

// M_PI is not part of standard C++, so the value is spelled out. It turns degrees into radians in
// the expected outline sizes.
constexpr double kPi = 3.141592653589793;

// A light node with its target child: the light stands Complex, its target (in the light's parent
// space) Target.
struct LightRig {
    LightRig() {
        // The light hangs directly under the root, which has no transform of its own here, so
        // positions given to Place can be read as world positions. The nested group test builds
        // its own nodes for the other case.
        node = AddNode(world, world.GetRoot(), "Light", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
        node->SetTargetMode(QorWorldNode::kTargetComplex);
        target = AddNode(world, node, "Light.Target", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 9);
        target->SetTargetMode(QorWorldNode::kTargetTarget);
        // The light gets the world and a node id rather than a node pointer, so the node has to
        // exist first for its id to be known.
        light = std::make_unique<QorLight>(&world, node->GetId());
    }

    // Sets both positions and then refreshes the world matrices from the root down. Box reads the
    // node's world matrix, so a test that moves a node has to come through here, or call
    // UpdateTransform itself, before it asks for a box. After RemoveTarget the aim is ignored.
    void Place(const QorVector& eye, const QorVector& aim) {
        node->GetTransform().SetTranslate(eye.x, eye.y, eye.z, 0.0);
        if (target != nullptr)
            target->GetTransform().SetTranslate(aim.x, aim.y, aim.z, 0.0);
        world.GetRoot()->UpdateTransform();
    }

    // Clearing the pointer makes later Place calls skip the removed node. The pointer is read to
    // find the id, so a rig can do this once.
    void RemoveTarget() {
        node->RemoveChildById(target->GetId(), true);
        target = nullptr;
    }

    // Passes the node's own world matrix, which is the plain case. The nested group test passes a
    // matrix with an extra translation in front.
    QorBoundingBox Box() const { return light->GetBoundingBox(node->GetWorldMatrix()); }

    // Members are destroyed in reverse order, so the light goes before the world it points to.
    // Keep the world declared first.
    QorWorld world{nullptr};
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    std::unique_ptr<QorLight> light;
};

// Every field set away from its initial value, the spare points and the effects included.
void SetEveryLightField(QorLight& light) {
    light.SetType(QorLight::kTypeSpot);
    // Four different values show a swap of channels. They are all sums of powers of two, so float
    // holds them exactly and the comparisons need no tolerance.
    light.SetColor(QorColor(0.25f, 0.5f, 0.75f, 0.125f));
    light.SetMaxRange(250.0);
    light.SetEnabled(false);
    light.SetAllowOverexposure(false);
    light.SetShadows(false);
    light.SetDecay(QorLight::kDecayCubic);
    light.SetIntensity(3.5);
    light.SetFadeDistance(7.0);
    light.SetFadeDistanceModel(true);
    light.SetConeAngle(20.0);
    light.SetPenumbraAngle(35.0);
    light.SetProjectedTextureId(44);
    light.SetProjectionAspectRatio(1.5);
    light.SetProjectionRoll(15.0);
    light.SetSize(2.0);
    light.SetMinSamples(3);
    light.SetMaxSamples(48);
    light.SetJitteredSamples(false);
    light.SetEmittingObjectId(71);
    light.SetObjectJitter(0.3);
    light.SetVertexColors(true);
    light.SetGIGlobal(false);
    light.SetGICaustics(false);
    light.SetGIGlobalSamples(5000);
    light.SetGICausticsSamples(6000);
    light.SetSkySamples(128);
    light.SetSkyUp(QorLight::kSkyZMinus);
    light.SetSkyModel(QorLight::kSkySphere);
    light.SetSkyCaustics(true);
    // A new spare point is (0, 0, 0, 1), so w also gets a value of its own, 4 here and 8 for the
    // second point.
    light.SetSparePoint(0, QorVector(1.0, 2.0, 3.0, 4.0));
    light.SetSparePoint(1, QorVector(5.0, 6.0, 7.0, 8.0));
    QorLightFX::Fields effects;
    effects.computeVisibility = 0;
    // The offset test finds this value in the last eight bytes of the saved effects, which makes
    // it a marker for the end of that block.
    effects.length = 3.25;
    light.GetEffects().SetFields(effects);
}

// Counterpart of SetEveryLightField. Values are compared exactly because copying and saving move
// them without arithmetic; even 0.3, which binary cannot hold exactly, must come back as the same
// double.
void ExpectEveryLightFieldSet(const QorLight& light) {
    EXPECT_EQ(light.GetType(), QorLight::kTypeSpot);
    EXPECT_EQ(light.GetColor().r, 0.25f);
    EXPECT_EQ(light.GetColor().g, 0.5f);
    EXPECT_EQ(light.GetColor().b, 0.75f);
    EXPECT_EQ(light.GetColor().a, 0.125f);
    EXPECT_EQ(light.GetMaxRange(), 250.0);
    EXPECT_FALSE(light.IsEnabled());
    EXPECT_FALSE(light.GetAllowOverexposure());
    EXPECT_FALSE(light.GetShadows());
    EXPECT_EQ(light.GetDecay(), QorLight::kDecayCubic);
    EXPECT_EQ(light.GetIntensity(), 3.5);
    EXPECT_EQ(light.GetFadeDistance(), 7.0);
    EXPECT_TRUE(light.GetFadeDistanceModel());
    EXPECT_EQ(light.GetConeAngle(), 20.0);
    EXPECT_EQ(light.GetPenumbraAngle(), 35.0);
    EXPECT_EQ(light.GetProjectedTextureId(), 44);
    EXPECT_EQ(light.GetProjectionAspectRatio(), 1.5);
    EXPECT_EQ(light.GetProjectionRoll(), 15.0);
    EXPECT_EQ(light.GetSize(), 2.0);
    EXPECT_EQ(light.GetMinSamples(), 3);
    EXPECT_EQ(light.GetMaxSamples(), 48);
    EXPECT_FALSE(light.GetJitteredSamples());
    EXPECT_EQ(light.GetEmittingObjectId(), 71);
    EXPECT_EQ(light.GetObjectJitter(), 0.3);
    EXPECT_TRUE(light.GetVertexColors());
    EXPECT_FALSE(light.GetGIGlobal());
    EXPECT_FALSE(light.GetGICaustics());
    EXPECT_EQ(light.GetGIGlobalSamples(), 5000);
    EXPECT_EQ(light.GetGICausticsSamples(), 6000);
    EXPECT_EQ(light.GetSkySamples(), 128);
    EXPECT_EQ(light.GetSkyUp(), QorLight::kSkyZMinus);
    EXPECT_EQ(light.GetSkyModel(), QorLight::kSkySphere);
    EXPECT_TRUE(light.GetSkyCaustics());
    node_geometry::ExpectVector(light.GetSparePoint(0), 1.0, 2.0, 3.0);
    // ExpectVector takes three components, so w is compared on its own.
    EXPECT_EQ(light.GetSparePoint(0).w, 4.0);
    node_geometry::ExpectVector(light.GetSparePoint(1), 5.0, 6.0, 7.0);
    EXPECT_EQ(light.GetSparePoint(1).w, 8.0);
    EXPECT_EQ(light.GetEffects().GetFields().computeVisibility, 0);
    EXPECT_EQ(light.GetEffects().GetFields().length, 3.25);
}

// --- Construction and tracks ----------------------------------------------------------------------

TEST(QorLight, NewLightIsAWhitePointLight) {
    QorWorld world(nullptr);
    const QorLight light(&world, 42);
    EXPECT_EQ(light.GetKind(), QorResource::kLight);
    EXPECT_EQ(light.GetName().ToStdString(), "Light");
    EXPECT_EQ(light.GetKindName().ToStdString(), "Light");
    EXPECT_EQ(light.GetWorld(), &world);
    EXPECT_EQ(light.GetOwnerNodeId(), 42);

    EXPECT_EQ(light.GetType(), QorLight::kTypePoint);
    EXPECT_EQ(light.GetColor().r, 1.0f);
    EXPECT_EQ(light.GetColor().g, 1.0f);
    EXPECT_EQ(light.GetColor().b, 1.0f);
    EXPECT_EQ(light.GetColor().a, 1.0f);
    EXPECT_EQ(light.GetMaxRange(), 100.0);
    EXPECT_TRUE(light.IsEnabled());
    EXPECT_TRUE(light.GetAllowOverexposure());
    EXPECT_TRUE(light.GetShadows());
    EXPECT_EQ(light.GetDecay(), QorLight::kDecayQuadratic);
    EXPECT_EQ(light.GetIntensity(), 1.0);
    EXPECT_EQ(light.GetFadeDistance(), 1.0);
    EXPECT_FALSE(light.GetFadeDistanceModel());
    EXPECT_EQ(light.GetConeAngle(), 30.0);
    EXPECT_EQ(light.GetPenumbraAngle(), 45.0);
    EXPECT_EQ(light.GetProjectedTextureId(), -1);
    EXPECT_EQ(light.GetProjectionAspectRatio(), 1.0);
    EXPECT_EQ(light.GetProjectionRoll(), 0.0);
    node_geometry::ExpectVector(light.GetProjectionUpVector(), 0.0, 1.0, 0.0);
    EXPECT_EQ(light.GetProjectionUpVector().w, 0.0);
    EXPECT_EQ(light.GetSize(), 0.0);
    EXPECT_EQ(light.GetMinSamples(), 7);
    EXPECT_EQ(light.GetMaxSamples(), 32);
    EXPECT_TRUE(light.GetJitteredSamples());
    EXPECT_EQ(light.GetEmittingObjectId(), -1);
    EXPECT_EQ(light.GetObjectJitter(), 0.1);
    EXPECT_FALSE(light.GetVertexColors());
    EXPECT_TRUE(light.GetGIGlobal());
    EXPECT_TRUE(light.GetGICaustics());
    EXPECT_EQ(light.GetGIGlobalSamples(), 100000);
    EXPECT_EQ(light.GetGICausticsSamples(), 100000);
    EXPECT_EQ(light.GetSkySamples(), 64);
    EXPECT_EQ(light.GetSkyUp(), QorLight::kSkyYPlus);
    EXPECT_EQ(light.GetSkyModel(), QorLight::kSkyCloudy);
    EXPECT_FALSE(light.GetSkyCaustics());
    for (int i = 0; i < 2; ++i) {
        // The spare points start as positions with w 1, while the projection up vector above is a
        // direction with w 0.
        node_geometry::ExpectVector(light.GetSparePoint(i), 0.0, 0.0, 0.0);
        EXPECT_EQ(light.GetSparePoint(i).w, 1.0);
    }
    EXPECT_EQ(light.GetEffects().GetCount(), QorLightFX::kTrackCount);

    const QorVector up = QorLight::GetDefaultUpVector();
    EXPECT_EQ(up.x, 0.0);
    EXPECT_EQ(up.y, 1.0);
    EXPECT_EQ(up.z, 0.0);
    EXPECT_EQ(up.w, 0.0);
}

// Type, decay, sky up and sky model are written to the chunk as plain 32-bit integers. Renumbering
// an enumerator would give lights that are already saved another meaning, so the numbers are fixed
// here.
TEST(QorLight, TypeAndEnumerationValuesAreTheStoredOnes) {
    EXPECT_EQ(QorLight::kTypeAmbient, 0);
    EXPECT_EQ(QorLight::kTypeDirectional, 1);
    EXPECT_EQ(QorLight::kTypePoint, 2);
    EXPECT_EQ(QorLight::kTypeSpot, 3);
    EXPECT_EQ(QorLight::kTypeObject, 4);
    EXPECT_EQ(QorLight::kTypeSky, 5);
    EXPECT_EQ(QorLight::kDecayNone, 0);
    EXPECT_EQ(QorLight::kDecayCubic, 3);
    EXPECT_EQ(QorLight::kSkyXPlus, 0);
    EXPECT_EQ(QorLight::kSkyZMinus, 5);
    EXPECT_EQ(QorLight::kSkyUniform, 0);
    EXPECT_EQ(QorLight::kSkySphere, 4);
}

TEST(QorLight, FactoryMakesAnUnownedLight) {
    QorWorld world(nullptr);
    // Create returns a raw pointer to the base type. The unique_ptr deletes it, and the cast shows
    // that the object really is a light.
    std::unique_ptr<QorResource> made(QorLight::Create(&world));
    const auto* light = dynamic_cast<QorLight*>(made.get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetOwnerNodeId(), -1);
    EXPECT_EQ(light->GetWorld(), &world);
}

// One expected row for a track. The accessor is a plain function pointer, which a lambda without
// captures converts to, and it returns double so that bool, int, float and double fields can share
// one comparison.
struct LightTrackRow {
    const char* name;
    int32_t type;
    int32_t edit;
    int32_t spinner;
    double minimum;
    double maximum;
    double defaultValue;
    QorColor color;
    // A value the track can take, and the field as a double.
    double keyValue;
    double (*field)(const QorLight&);
};

// Used by the table below, so it has to stand above it. Globals of one source file are initialised
// from top to bottom, and the rows copy this colour.
const QorColor kLightBlack(0, 0, 0, 1);
constexpr int32_t kIntTrack = QorController::kTypeInt;
constexpr int32_t kBoolTrack = QorController::kTypeBool;
constexpr int32_t kFloatTrack = QorController::kTypeFloat;
constexpr int32_t kDoubleTrack = QorController::kTypeDouble;

// Row order is track order, since the table test pairs row i with track i. Each key value lies
// inside its track's range and differs from the default, so a track that does nothing cannot pass
// on a new light: Enabled starts at 1 and is keyed to 0, Sky Samples goes from 64 to 99. The
// colour keys are exact in float, which keeps the comparison as doubles exact.
const LightTrackRow kLightTracks[] = {
    {"Color.Red", kFloatTrack, 0, 0, 0, 1, 1, QorColor(0.95f, 0, 0, 1), 0.25,
     [](const QorLight& l) { return double(l.GetColor().r); }},
    {"Color.Green", kFloatTrack, 0, 0, 0, 1, 1, QorColor(0, 0.95f, 0, 1), 0.5,
     [](const QorLight& l) { return double(l.GetColor().g); }},
    {"Color.Blue", kFloatTrack, 0, 0, 0, 1, 1, QorColor(0, 0, 0.95f, 1), 0.75,
     [](const QorLight& l) { return double(l.GetColor().b); }},
    {"Max Range", kDoubleTrack, 1613, 1619, 0, 10000, 100, kLightBlack, 321.5, [](const QorLight& l) { return l.GetMaxRange(); }},
    {"Enabled", kBoolTrack, 1316, 0, 0, 1, 1, kLightBlack, 0, [](const QorLight& l) { return double(l.IsEnabled()); }},
    {"Allow Overexposure", kBoolTrack, 2543, 0, 0, 1, 1, kLightBlack, 0,
     [](const QorLight& l) { return double(l.GetAllowOverexposure()); }},
    {"Shadows", kBoolTrack, 1615, 0, 0, 1, 1, kLightBlack, 0, [](const QorLight& l) { return double(l.GetShadows()); }},
    {"Intensity", kDoubleTrack, 1612, 1618, 0, 100000, 1, kLightBlack, 2.5, [](const QorLight& l) { return l.GetIntensity(); }},
    {"Fade Distance", kDoubleTrack, 2394, 2393, 0, 100000, 1, kLightBlack, 9.5,
     [](const QorLight& l) { return l.GetFadeDistance(); }},
    {"Fade Distance Model", kBoolTrack, 2395, 0, 0, 1, 0, kLightBlack, 1,
     [](const QorLight& l) { return double(l.GetFadeDistanceModel()); }},
    {"Cone Angle", kDoubleTrack, 1620, 1622, 0, 180, 30, kLightBlack, 12.5, [](const QorLight& l) { return l.GetConeAngle(); }},
    {"Penumbra Angle", kDoubleTrack, 1621, 1623, 0, 180, 45, kLightBlack, 22.5,
     [](const QorLight& l) { return l.GetPenumbraAngle(); }},
    {"Projection Aspect Ratio", kDoubleTrack, 2500, 2499, 0.1, 10, 1, kLightBlack, 1.25,
     [](const QorLight& l) { return l.GetProjectionAspectRatio(); }},
    {"Projection Roll", kDoubleTrack, 1634, 1625, -3600, 3600, 0, kLightBlack, -45,
     [](const QorLight& l) { return l.GetProjectionRoll(); }},
    {"Size", kDoubleTrack, 1005, 1610, 0, 100, 0, kLightBlack, 4.5, [](const QorLight& l) { return l.GetSize(); }},
    {"GI Enable Global", kBoolTrack, 1397, 0, 0, 1, 1, kLightBlack, 0, [](const QorLight& l) { return double(l.GetGIGlobal()); }},
    {"GI Enable Caustics", kBoolTrack, 1396, 0, 0, 1, 1, kLightBlack, 0,
     [](const QorLight& l) { return double(l.GetGICaustics()); }},
    {"GI Global Samples", kIntTrack, 1006, 1608, 0, 100000000, 100000, kLightBlack, 777,
     [](const QorLight& l) { return double(l.GetGIGlobalSamples()); }},
    {"GI Caustics Samples", kIntTrack, 1007, 1609, 0, 100000000, 100000, kLightBlack, 888,
     [](const QorLight& l) { return double(l.GetGICausticsSamples()); }},
    {"Sky Samples", kIntTrack, 2539, 2540, 0, 1024, 64, kLightBlack, 99,
     [](const QorLight& l) { return double(l.GetSkySamples()); }},
    {"Sky Caustics", kBoolTrack, 2586, 0, 0, 1, 0, kLightBlack, 1, [](const QorLight& l) { return double(l.GetSkyCaustics()); }},
};

// A light needs neither a world nor an owner for its tracks. A new track needs a row in
// kLightTracks at the same index.
TEST(QorLight, TwentyOneTracksWithTheirNamesTypesControlsRangesAndColours) {
    const QorLight light(nullptr, -1);
    const QorAnimatable& table = light.GetParameterTable();
    // Fatal on a mismatch, because the loop below indexes the table up to kTrackCount and would
    // otherwise go on with a track that may not exist.
    ASSERT_EQ(table.GetCount(), QorLight::kTrackCount);
    for (int i = 0; i < QorLight::kTrackCount; ++i) {
        const LightTrackRow& row = kLightTracks[i];
        SCOPED_TRACE(row.name);
        const QorController* track = table.GetAt(i);
        EXPECT_EQ(track->GetName().ToStdString(), row.name);
        EXPECT_EQ(track->GetValueType(), row.type);
        EXPECT_EQ(track->GetEditControlId(), row.edit);
        EXPECT_EQ(track->GetSliderControlId(), row.spinner);
        EXPECT_EQ(track->GetMinimum(), row.minimum);
        EXPECT_EQ(track->GetMaximum(), row.maximum);
        EXPECT_EQ(track->GetDefault(), row.defaultValue);
        EXPECT_EQ(track->GetColor().r, row.color.r);
        EXPECT_EQ(track->GetColor().g, row.color.g);
        EXPECT_EQ(track->GetColor().b, row.color.b);
        EXPECT_EQ(track->GetColor().a, 1.0f);
    }
}

// Each track drives its own field: a key per track, applied, shows up in that field.
void ExpectTracksDriveLightFields(QorLight& light) {
    for (const LightTrackRow& row : kLightTracks) {
        QorController* track = light.GetParameterTable().Find(row.name);
        // A fatal assertion in a helper ends the helper, not the calling test. It prevents the
        // null dereference on the next line.
        ASSERT_NE(track, nullptr) << row.name;
        track->InsertKey(QorControllerKey(0.0f, row.keyValue));
    }
    light.ApplyAtTime(0.0);
    for (const LightTrackRow& row : kLightTracks)
        EXPECT_EQ(row.field(light), row.keyValue) << row.name;
}

TEST(QorLight, EachTrackDrivesItsField) {
    QorLight light(nullptr, -1);
    ExpectTracksDriveLightFields(light);
}

// The effects keep their own tracks; the light answers for them too.
TEST(QorLight, KeysOfTheLightEffectsCountAsTheLightsOwn) {
    QorLight light(nullptr, -1);
    light.GetEffects().Find("Glow Intensity")->InsertKey(QorControllerKey(20.0f, 6.0));

    EXPECT_TRUE(light.HasKeyAt(20.0));
    EXPECT_FALSE(light.HasKeyAt(0.0));
    light.ApplyAtTime(20.0);
    EXPECT_EQ(light.GetEffects().GetFields().glowIntensity, 6.0);

    light.GetParameterTable().Find("Intensity")->InsertKey(QorControllerKey(0.0f, 5.0));
    EXPECT_TRUE(light.HasKeyAt(0.0));
}

// --- Copies -------------------------------------------------------------------------------------

TEST(QorLight, CopyTakesEveryFieldButTheProjectionUpVector) {
    QorWorld world(nullptr), other(nullptr);
    QorLight source(&world, 3);
    SetEveryLightField(source);
    source.SetProjectionUpVector(QorVector(1.0, 0.0, 0.0, 0.0));
    source.GetParameterTable().Find("Intensity")->InsertKey(QorControllerKey(5.0f, 8.0));

    QorLight copy(&other, 9);
    copy.CopyFrom(source);
    ExpectEveryLightFieldSet(copy);
    node_geometry::ExpectVector(copy.GetProjectionUpVector(), 0.0, 1.0, 0.0);
    EXPECT_EQ(copy.GetOwnerNodeId(), 9);
    EXPECT_EQ(copy.GetWorld(), &other);

    // The copied key sets the copy's intensity to 8 while the source keeps 3.5. If the copied
    // track still pointed at the source's field, the two results would be the other way round.
    copy.ApplyAtTime(5.0);
    EXPECT_EQ(copy.GetIntensity(), 8.0);
    EXPECT_EQ(source.GetIntensity(), 3.5);
}

TEST(QorLight, CloneIsALightOfTheSameWorldForTheGivenOwner) {
    QorWorld world(nullptr);
    QorLight source(&world, 3);
    SetEveryLightField(source);
    std::unique_ptr<QorResource> clone(source.Clone(17));
    auto* light = dynamic_cast<QorLight*>(clone.get());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetOwnerNodeId(), 17);
    EXPECT_EQ(light->GetWorld(), &world);
    ExpectEveryLightFieldSet(*light);
    ExpectTracksDriveLightFields(*light);
    // The keyed range in the clone is now 321.5. The source still has 250, so the clone's tracks
    // do not write into the light they were copied from.
    EXPECT_EQ(source.GetMaxRange(), 250.0);
}

TEST(QorLight, CopyFromATableOfAnotherLengthStillDrivesItsOwnFields) {
    QorLight source(nullptr, -1);
    QorLight copy(nullptr, -1);
    // Emptying the table makes the lengths differ, 0 against kTrackCount. The copy then cannot
    // just take over values track by track; it must end up with a full table whose tracks are
    // bound to its own fields.
    copy.GetParameterTable().RemoveAll();
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetParameterTable().GetCount(), QorLight::kTrackCount);
    ExpectTracksDriveLightFields(copy);
    EXPECT_EQ(source.GetMaxRange(), 100.0);
}

// --- View matrix --------------------------------------------------------------------------------

TEST(QorLight, ViewFromTheNodeTowardItsTargetWithTheProjectionRoll) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 4, -4), node_geometry::Point(0, 0, 0));
    const QorMatrix view = rig.light->GetViewMatrix(rig.node);
    const double r = std::sqrt(0.5);
    // The first three rows are the right, up and forward axes, and the last column moves the eye
    // to the origin. The aim from (0, 4, -4) to the origin is (0, -r, r). The eye's distance along
    // it is -4r - 4r = -8r, so the forward row ends in 8r, which is 4 times the root of 2. The up
    // row gives 4r - 4r = 0.
    const double expected[4][4] = {{1, 0, 0, 0}, {0, r, r, 0}, {0, -r, r, 4.0 * std::sqrt(2.0)}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(view.m[i][j], expected[i][j], node_geometry::kTolerance) << i << "," << j;
    }

    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.light->SetProjectionRoll(90.0);
    // Without a roll this point would land at (1, 0, 10): one unit right, ten ahead of the eye. A
    // roll of 90 degrees takes right to down, which gives (0, -1, 10).
    node_geometry::ExpectVector(QorMatrix::Transform(rig.light->GetViewMatrix(rig.node), node_geometry::Point(1, 0, 0)), 0.0, -1.0, 10.0);
    // The projection up vector turns the view as well.
    rig.light->SetProjectionRoll(0.0);
    // The roll is back at 0, so the up vector acts alone. With up along +x, the point one unit
    // along x lies above the line of sight and comes out at y = 1.
    rig.light->SetProjectionUpVector(QorVector(1.0, 0.0, 0.0, 0.0));
    node_geometry::ExpectVector(QorMatrix::Transform(rig.light->GetViewMatrix(rig.node), node_geometry::Point(1, 0, 0)), 0.0, 1.0, 10.0);
}

// --- Bounding box -------------------------------------------------------------------------------

struct TypeBoxCase {
    int32_t type;
    QorVector minimum;
    QorVector maximum;
};

// Three shapes occur: a single point at the eye, the span from eye to target, and the spot outline
// with its marker. Type 17 matches no enumerator and falls back to the eye alone.
TEST(QorLight, BoxByType) {
    // Eye (0, 0, -10), target at the origin, penumbra 90: a spot's outline has radius 10 and its
    // marker lies 15 up.
    const TypeBoxCase cases[] = {
        {QorLight::kTypeAmbient, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, -10)},
        {QorLight::kTypeDirectional, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0)},
        {QorLight::kTypePoint, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, -10)},
        {QorLight::kTypeSpot, node_geometry::Point(-10, -10, -10), node_geometry::Point(10, 15, 0)},
        {QorLight::kTypeObject, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, -10)},
        {QorLight::kTypeSky, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0)},
        {17, node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, -10)},
    };
    LightRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    // Half of 90 degrees is 45, whose tangent is 1, so the radius equals the eye's distance of 10.
    // The marker stands at one and a half radii, which is 15.
    rig.light->SetPenumbraAngle(90.0);
    for (const TypeBoxCase& c : cases) {
        SCOPED_TRACE(c.type);
        rig.light->SetType(c.type);
        node_geometry::ExpectBox(rig.Box(), c.minimum, c.maximum);
    }
}

TEST(QorLight, SpotOutlineIsA32PointCircleOfThePenumbraRadius) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.light->SetType(QorLight::kTypeSpot);
    rig.light->SetPenumbraAngle(60.0);
    // The penumbra is the full opening angle, so half of it enters the tangent: 10 * tan(30
    // degrees) is about 5.774. The marker at 1.5 times that lies about 8.660 up.
    const double w = 10.0 * std::tan(30.0 * kPi / 180.0);
    // A point at angle k·pi/16 reaches its extreme on the axes at k = 0, 8, 16 and 24.
    node_geometry::ExpectBox(rig.Box(), node_geometry::Point(-w, -w, -10), node_geometry::Point(w, 1.5 * w, 0));
    // With the outline turned by 1/64 of a turn, no outline point lies on an axis any more.
    rig.light->SetProjectionRoll(-360.0 / 64.0);
    // Thirty-two points are 11.25 degrees apart. Rolling by 5.625 degrees, half a step or pi/32,
    // leaves the nearest points that far on either side of an axis. The box then reaches w *
    // cos(pi/32), about 5.746 instead of 5.774. A 64-point outline would have turned by a full
    // step and still touched the axes.
    const double a = kPi / 32.0;
    const double reach = w * std::cos(a);
    const QorBoundingBox turned = rig.Box();
    EXPECT_NEAR(turned.GetMaximum().x, reach, node_geometry::kTolerance);
    EXPECT_NEAR(turned.GetMinimum().y, -reach, node_geometry::kTolerance);
    // The marker is a single point that turns with the roll, so its height shrinks by the same
    // cosine, from about 8.660 to 8.619.
    EXPECT_NEAR(turned.GetMaximum().y, 1.5 * w * std::cos(a), node_geometry::kTolerance);
}

TEST(QorLight, ProjectionRollTurnsTheSpotMarker) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.light->SetType(QorLight::kTypeSpot);
    rig.light->SetPenumbraAngle(90.0);
    // A quarter turn maps the 32-point outline onto itself, so the box changes through the marker
    // alone: its long side of 15 moves from +y to -x, and the top drops back to the outline's 10.
    rig.light->SetProjectionRoll(90.0);
    // r = -90 degrees: the marker goes to -x.
    node_geometry::ExpectBox(rig.Box(), node_geometry::Point(-15, -10, -10), node_geometry::Point(10, 10, 0));
}

// An aim parallel to the up vector has a zero cross product with it, which leaves no sideways
// direction. The slightly tilted up (0, 1, 0.01) crossed with the aim (0, 1, 0) gives (-0.01, 0,
// 0), which normalises to the across direction used below.
TEST(QorLight, SpotAimedStraightAlongYFallsBackToATiltedUp) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, -10, 0), node_geometry::Point(0, 0, 0));
    rig.light->SetType(QorLight::kTypeSpot);
    rig.light->SetPenumbraAngle(90.0);
    // Up (0, 1, 0.01): across (-1, 0, 0), forward (0, 0, 1); the outline lies in the xz plane.
    node_geometry::ExpectBox(rig.Box(), node_geometry::Point(-10, -10, -10), node_geometry::Point(10, 0, 15));

    // The same case aimed downwards. The check covers the height, from the target at 0 to the eye
    // at 10, and that the box is finite; the direction of the marker is left open.
    rig.Place(node_geometry::Point(0, 10, 0), node_geometry::Point(0, 0, 0));
    const QorBoundingBox down = rig.Box();
    EXPECT_TRUE(node_geometry::IsFinite(down));
    EXPECT_NEAR(down.GetMaximum().y, 10.0, node_geometry::kTolerance);
    EXPECT_NEAR(down.GetMinimum().y, 0.0, node_geometry::kTolerance);
}

// The box looks up its owner through the world, so a missing id and a missing world both give an
// invalid box instead of one at the origin. The matrix passed in is valid in both calls, so it
// cannot be the cause.
TEST(QorLight, BoxIsEmptyWithoutItsOwnerNode) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    const QorLight unowned(&rig.world, -1);
    EXPECT_FALSE(unowned.GetBoundingBox(MatrixIdentity()).IsValid());
    const QorLight worldless(nullptr, rig.node->GetId());
    EXPECT_FALSE(worldless.GetBoundingBox(MatrixIdentity()).IsValid());
}

// The box must apply the group's transform once. The target is a child of the light node, yet its
// position counts in the group's space: left at zero it lands on the group's origin at (5, 0, 0),
// not on the light. Applying the group a second time would turn and shift the expected box.
TEST(QorLight, LightNestedUnderAMovedGroupIsNotTransformedTwice) {
    QorWorld world(nullptr);
    QorWorldNode* group =
        AddNode(world, world.GetRoot(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    group->GetTransform().SetTranslate(5.0, 0.0, 0.0, 0.0);
    group->GetTransform().SetRotate(0.0, 90.0, 0.0, 0.0);
    QorWorldNode* node = AddNode(world, group, "Light", QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2);
    node->SetTargetMode(QorWorldNode::kTargetComplex);
    node->GetTransform().SetTranslate(0.0, 0.0, -10.0, 0.0);
    QorWorldNode* target = AddNode(world, node, "Light.Target", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 9);
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    world.GetRoot()->UpdateTransform();
    // The group turns the light to (-5, 0, 0), aimed along +x at (5, 0, 0).
    node_geometry::ExpectVector(node->GetWorldPosition(), -5.0, 0.0, 0.0);
    node_geometry::ExpectVector(target->GetWorldPosition(), 5.0, 0.0, 0.0);

    QorLight light(&world, node->GetId());
    light.SetType(QorLight::kTypeSpot);
    light.SetPenumbraAngle(90.0);
    // Across the aim +x: c = (0, 0, -1), f = (0, 1, 0); radius 10 at the target, marker 15 up.
    node_geometry::ExpectBox(light.GetBoundingBox(node->GetWorldMatrix()), node_geometry::Point(-5, -10, -10), node_geometry::Point(5, 15, 10));

    // The extra translation stands on the left, so it acts after the node's world matrix. The
    // whole box rises by 100, from -10..15 to 90..115 in y, which shows that the target and
    // outline follow the matrix passed in, not just the eye.
    const QorMatrix m = MatrixTranslation(QorVector(0.0, 100.0, 0.0, 0.0));
    node_geometry::ExpectBox(light.GetBoundingBox(QorMatrix::Multiply(m, node->GetWorldMatrix())), node_geometry::Point(-5, 90, -10),
              node_geometry::Point(5, 115, 10));
}

// A setup that could leave the aim or the spot angles undefined. The aim is unused when there is
// no target.
struct LightDegenerateCase {
    const char* name;
    QorVector eye;
    QorVector aim;
    bool withTarget;
    double penumbra;
    double roll;
};

// Besides being finite, the results must keep their meaning: the view still maps the eye to the
// origin, and the box still holds the eye.
TEST(QorLight, DegenerateAimsGiveFiniteViewsAndBoxes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LightDegenerateCase cases[] = {
        {"no target", node_geometry::Point(1, 2, 3), node_geometry::Point(0, 0, 0), false, 45, 0},
        {"target on the eye", node_geometry::Point(1, 2, 3), node_geometry::Point(1, 2, 3), true, 45, 0},
        {"aimed straight up", node_geometry::Point(0, -10, 0), node_geometry::Point(0, 0, 0), true, 45, 10},
        {"penumbra 180", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, 180, 0},
        {"angles not a number", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, nan, nan},
    };
    for (const LightDegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, since a removed target or a NaN angle would otherwise carry
        // over into the next one.
        LightRig rig;
        if (!c.withTarget)
            rig.RemoveTarget();
        rig.Place(c.eye, c.aim);
        rig.light->SetType(QorLight::kTypeSpot);
        rig.light->SetPenumbraAngle(c.penumbra);
        rig.light->SetProjectionRoll(c.roll);
        const QorMatrix view = rig.light->GetViewMatrix(rig.node);
        EXPECT_TRUE(node_geometry::IsFinite(view));
        node_geometry::ExpectVector(QorMatrix::Transform(view, c.eye), 0.0, 0.0, 0.0);
        const QorBoundingBox box = rig.Box();
        EXPECT_TRUE(box.IsValid());
        EXPECT_TRUE(node_geometry::IsFinite(box));
        EXPECT_TRUE(box.Contains(c.eye.x, c.eye.y, c.eye.z));
    }
}

// The missing target is replaced by a point one unit ahead, so the directional box runs from z = 3
// to z = 4. The view looks the same way: (1, 2, 8) is five units ahead of the eye and maps to (0,
// 0, 5).
TEST(QorLight, WithoutATargetTheLightAimsOneUnitAlongPlusZ) {
    LightRig rig;
    rig.RemoveTarget();
    rig.Place(node_geometry::Point(1, 2, 3), node_geometry::Point(0, 0, 0));
    rig.light->SetType(QorLight::kTypeDirectional);
    node_geometry::ExpectBox(rig.Box(), node_geometry::Point(1, 2, 3), node_geometry::Point(1, 2, 4));
    node_geometry::ExpectVector(QorMatrix::Transform(rig.light->GetViewMatrix(rig.node), node_geometry::Point(1, 2, 8)), 0.0, 0.0, 5.0);
}

TEST(QorLight, PenumbraOf180KeepsTheOutlineFinite) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.light->SetType(QorLight::kTypeSpot);
    rig.light->SetPenumbraAngle(180.0);
    // The angle is capped at 179 degrees, because the tangent grows without bound as the half
    // angle nears 90. At 89.5 degrees it is about 114.6, so the radius is about 1146 and the
    // marker lies about 1719 up.
    const double w = 10.0 * std::tan(179.0 / 2.0 * kPi / 180.0);
    node_geometry::ExpectBox(rig.Box(), node_geometry::Point(-w, -w, -10), node_geometry::Point(w, 1.5 * w, 0));
}

// --- Chunk 0x3100 -------------------------------------------------------------------------------

struct ChunkLayout {
    size_t n; // the resource chunk
    size_t l; // the light effects
};

ChunkLayout Layout(const QorLight& light) {
    // The qualified call bypasses the light's override and measures the base part alone. Without
    // it the size would be that of the whole light chunk.
    return {static_cast<size_t>(light.QorResource::GetSaveSize(0)),
            static_cast<size_t>(light.GetEffects().GetSaveSize(0))};
}

// Compares the saved bytes of a default light with fixed ones, piece by piece. A change to the
// order, width or default of a field fails here, where a mere round trip through the same code
// could still succeed.
TEST(QorLight, DefaultChunkIsGoldenAroundTheLightEffects) {
    const QorLight light(nullptr, 5);
    const std::vector<uint8_t> bytes = SaveBytes(light);
    const auto [n, l] = Layout(light);
    const std::vector<uint8_t> effects = SaveBytes(QorLightFX());
    ASSERT_EQ(l, effects.size());
    // 213 is the header of 8 plus the 52 and 153 bytes of fields on either side of the effects.
    // The length stored at offset 4 counts the header too.
    ASSERT_EQ(bytes.size(), n + l + 213);
    EXPECT_EQ(U32At(bytes, 0), 0x00003100u);
    EXPECT_EQ(static_cast<size_t>(I32At(bytes, 4)), n + l + 213);

    std::vector<uint8_t> resource(n);
    // The base part is saved on its own with a qualified call, and must appear unchanged straight
    // after the light's header.
    ASSERT_EQ(static_cast<size_t>(light.QorResource::Save(resource.data(), 0)), n);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 8 + n), resource);

    // Numbers are little-endian: the range ends in 59 40 because 100.0 is 0x4059000000000000 as a
    // double. The three flags take one byte each without padding, so the fields after them are not
    // aligned.
    const std::vector<uint8_t> before = Hex("02 00 00 00"                                     // type point
                                            "00 00 80 3F 00 00 80 3F 00 00 80 3F 00 00 80 3F" // colour white
                                            "00 00 00 00 00 00 59 40"                         // range 100
                                            "01 01 01"                                        // on, over, shadows
                                            "02 00 00 00"                                     // decay quadratic
                                            "00 00 00 00 00 00 F0 3F"                         // intensity 1
                                            "00 00 00 00 00 00 F0 3F"                         // fade distance 1
                                            "00");                                            // fade model
    ASSERT_EQ(before.size(), 52u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8 + n, bytes.begin() + 60 + n), before);

    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60 + n, bytes.begin() + 60 + n + l), effects);

    // Continues directly after the effects. The GI sample counts read A0 86 01 00, which is
    // 0x000186A0 or 100000, and -1 for a missing texture or object is stored as four FF bytes.
    const std::vector<uint8_t> after = Hex("00 00 00 00 00 00 3E 40"                         // cone 30
                                           "00 00 00 00 00 80 46 40"                         // penumbra 45
                                           "FF FF FF FF"                                     // no texture
                                           "00 00 00 00 00 00 F0 3F"                         // aspect 1
                                           "00 00 00 00 00 00 00 00"                         // roll 0
                                           "00 00 00 00 00 00 00 00"                         // size 0
                                           "07 00 00 00 20 00 00 00"                         // samples 7 .. 32
                                           "01"                                              // jittered
                                           "FF FF FF FF"                                     // no emitting object
                                           "9A 99 99 99 99 99 B9 3F"                         // object jitter 0.1
                                           "00 01 01"                                        // vertex colours, GI on
                                           "A0 86 01 00 A0 86 01 00"                         // GI samples 100000
                                           "40 00 00 00"                                     // sky samples 64
                                           "01 00 00 00 03 00 00 00"                         // sky up y+, cloudy
                                           "00"                                              // sky caustics
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // spare point
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F" // (0, 0, 0, 1)
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // and again
                                           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F");
    ASSERT_EQ(after.size(), 153u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60 + n + l, bytes.end()), after);
}

// The golden chunk holds repeated defaults such as 1.0 and 100000, where two swapped fields would
// look alike. Here neighbours such as the cone and penumbra angles, or the two GI sample counts,
// differ, so their order is pinned as well.
TEST(QorLight, FieldsLieAtTheirOffsets) {
    QorLight light(nullptr, -1);
    SetEveryLightField(light);
    const std::vector<uint8_t> bytes = SaveBytes(light);
    const auto [n, l] = Layout(light);
    // Start of the first field block, just past the header and the base part. The effects follow
    // 52 bytes later.
    const size_t a = 8 + n;
    EXPECT_EQ(I32At(bytes, a), QorLight::kTypeSpot);
    EXPECT_EQ(chunk_test::F32At(bytes, a + 4), 0.25f);
    EXPECT_EQ(chunk_test::F32At(bytes, a + 16), 0.125f);
    EXPECT_EQ(F64At(bytes, a + 20), 250.0);
    EXPECT_EQ(bytes[a + 28], 0);
    EXPECT_EQ(I32At(bytes, a + 31), QorLight::kDecayCubic);
    EXPECT_EQ(F64At(bytes, a + 35), 3.5);
    EXPECT_EQ(F64At(bytes, a + 43), 7.0);
    EXPECT_EQ(bytes[a + 51], 1);
    EXPECT_EQ(U32At(bytes, a + 52), 0x00005500u);
    EXPECT_EQ(F64At(bytes, a + 52 + l - 8), 3.25); // the last field of the effects' settings

    // Start of the second field block, the same as a + 52 + l. The one-byte flags at b + 52 and b
    // + 65 push later numbers to odd offsets such as b + 53 and b + 89.
    const size_t b = 60 + n + l;
    EXPECT_EQ(F64At(bytes, b), 20.0);
    EXPECT_EQ(F64At(bytes, b + 8), 35.0);
    EXPECT_EQ(I32At(bytes, b + 16), 44);
    EXPECT_EQ(F64At(bytes, b + 20), 1.5);
    EXPECT_EQ(F64At(bytes, b + 28), 15.0);
    EXPECT_EQ(F64At(bytes, b + 36), 2.0);
    EXPECT_EQ(I32At(bytes, b + 44), 3);
    EXPECT_EQ(I32At(bytes, b + 48), 48);
    EXPECT_EQ(bytes[b + 52], 0);
    EXPECT_EQ(I32At(bytes, b + 53), 71);
    EXPECT_EQ(F64At(bytes, b + 57), 0.3);
    EXPECT_EQ(bytes[b + 65], 1);
    EXPECT_EQ(bytes[b + 66], 0);
    EXPECT_EQ(bytes[b + 67], 0);
    EXPECT_EQ(I32At(bytes, b + 68), 5000);
    EXPECT_EQ(I32At(bytes, b + 72), 6000);
    EXPECT_EQ(I32At(bytes, b + 76), 128);
    EXPECT_EQ(I32At(bytes, b + 80), QorLight::kSkyZMinus);
    EXPECT_EQ(I32At(bytes, b + 84), QorLight::kSkySphere);
    EXPECT_EQ(bytes[b + 88], 1);
    EXPECT_EQ(F64At(bytes, b + 89), 1.0);
    // A spare point is four doubles, 32 bytes, so w lies 24 bytes after x: 89 + 24 = 113. The
    // second point starts at 121, and its w at 145 ends the block at 153.
    EXPECT_EQ(F64At(bytes, b + 113), 4.0);
    EXPECT_EQ(F64At(bytes, b + 121), 5.0);
    EXPECT_EQ(F64At(bytes, b + 145), 8.0);
}

TEST(QorLight, JitteredSamplesTravelAsOneByte) {
    for (bool on : {true, false}) {
        QorLight source(nullptr, -1);
        source.SetJitteredSamples(on);
        const std::vector<uint8_t> bytes = SaveBytes(source);
        const auto [n, l] = Layout(source);
        EXPECT_EQ(bytes[60 + n + l + 52], on ? 1 : 0);
        QorLight loaded(nullptr, -1);
        // Starts from the opposite value, so the load has to write the field in both rounds. Left
        // at its default of true, the round for true would pass even if the byte were ignored.
        loaded.SetJitteredSamples(!on);
        ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(loaded.GetJitteredSamples(), on);
    }
}

// The name and the owner id come back from the chunk; Create starts the light with owner -1. The
// projection up vector is not stored, so the loaded light keeps its own default rather than the
// source's (0, 0, 1).
TEST(QorLight, LoadRestoresEveryFieldButTheProjectionUpVector) {
    QorWorld world(nullptr);
    QorLight source(&world, 12);
    SetEveryLightField(source);
    source.SetName("Key Light");
    source.SetProjectionUpVector(QorVector(0.0, 0.0, 1.0, 0.0));
    source.GetParameterTable().Find("Cone Angle")->InsertKey(QorControllerKey(4.0f, 11.0));
    const std::vector<uint8_t> bytes = SaveBytes(source);

    std::unique_ptr<QorResource> made(QorLight::Create(&world));
    auto& loaded = dynamic_cast<QorLight&>(*made);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ExpectEveryLightFieldSet(loaded);
    node_geometry::ExpectVector(loaded.GetProjectionUpVector(), 0.0, 1.0, 0.0);
    EXPECT_EQ(loaded.GetName().ToStdString(), "Key Light");
    EXPECT_EQ(loaded.GetOwnerNodeId(), 12);
    // Saving again must give the same bytes, which also covers keys and nested data without a
    // getter check here. It has to come before ApplyAtTime, which overwrites the cone angle.
    EXPECT_EQ(SaveBytes(loaded), bytes);

    loaded.ApplyAtTime(4.0);
    EXPECT_EQ(loaded.GetConeAngle(), 11.0);
    // The loaded key moved the loaded light to 11 and left the source at 20.
    EXPECT_EQ(source.GetConeAngle(), 20.0);
    ExpectTracksDriveLightFields(loaded);
}

TEST(QorLight, LightEffectsTracksComeBackWithTheLight) {
    QorLight source(nullptr, -1);
    source.GetEffects().Find("Glow Intensity")->InsertKey(QorControllerKey(20.0f, 6.0));
    const std::vector<uint8_t> bytes = SaveBytes(source);

    QorLight loaded(nullptr, -1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(loaded.GetEffects().GetCount(), QorLightFX::kTrackCount);
    EXPECT_TRUE(loaded.HasKeyAt(20.0));
    loaded.ApplyAtTime(20.0);
    EXPECT_EQ(loaded.GetEffects().GetFields().glowIntensity, 6.0);
    // The source has the same key but has not been applied at that time, so its own field still
    // shows the initial 1.0.
    EXPECT_EQ(source.GetEffects().GetFields().glowIntensity, 1.0);
}

// An unknown chunk is not an error. Load reports the full length, so that a reader can carry on
// behind it, and leaves the light as it was.
TEST(QorLight, ChunkOfAnotherVersionOrTagIsSkippedAndTheLightKept) {
    QorLight source(nullptr, 12);
    SetEveryLightField(source);
    const std::vector<uint8_t> saved = SaveBytes(source);
    const std::vector<uint8_t> fresh = SaveBytes(QorLight(nullptr, -1));
    // The first word keeps the low half 0x3100 and changes the high half; the second changes the
    // low half. Either is enough for the chunk to be passed over.
    for (uint32_t word : {0x00013100u, 0x00003200u}) {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, 0, word);
        QorLight light(nullptr, -1);
        EXPECT_EQ(light.Load(View(bytes), 0), static_cast<int>(bytes.size())) << std::hex << word;
        EXPECT_EQ(SaveBytes(light), fresh);
    }
}

// A load works all or nothing: on failure the light must still save to the bytes it had before.
// The damage sits at different depths, some of it after many good fields, so a loader that filled
// the light as it read would be caught.
TEST(QorLight, DamagedChunksFailAndChangeNothing) {
    QorLight source(nullptr, 12);
    SetEveryLightField(source);
    const std::vector<uint8_t> saved = SaveBytes(source);
    const auto [n, l] = Layout(source);
    const size_t effects = 60 + n;
    const size_t after = effects + l;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // The cuts fall before and inside the header, right after the base part, inside the effects'
    // header, inside the maximum sample count, and one byte before the end.
    for (size_t size : {size_t{0}, size_t{7}, 8 + n, effects + 4, after + 50, saved.size() - 1})
        cases.emplace_back("cut at " + std::to_string(size), std::vector<uint8_t>(saved.begin(), saved.begin() + size));
    {
        std::vector<uint8_t> bytes = saved;
        // The buffer is complete and just the stored length is 8 too small. The reader must
        // respect the chunk's own end even where more bytes are available.
        PutU32(bytes, 4, static_cast<uint32_t>(saved.size() - 8)); // the chunk ends inside the spare points
        cases.emplace_back("length short of the fields", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, effects + 4, 0x00100000u); // the effects run past the light
        cases.emplace_back("effects too long", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, effects + 16, 0x01000000u); // an effects track count no table could hold
        cases.emplace_back("effects track count", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, 8 + n + 4, 0x7FC00000u); // red not a number
        cases.emplace_back("colour not a number", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        PutF64(bytes, after + 8, std::numeric_limits<double>::infinity());
        cases.emplace_back("penumbra infinite", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        // Offset 12 is the length of the nested base chunk: 8 bytes of light header, then 4 of its
        // tag. The value is 15 below the largest signed 32-bit number, so adding it to an offset
        // of 16 or more would overflow a signed 32-bit sum.
        PutU32(bytes, 12, 0x7FFFFFF0u);
        cases.emplace_back("resource chunk too long", bytes);
    }

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Owner 4 differs from the saved owner 12, so a base part that was taken over before the
        // failure would show in the comparison.
        QorLight light(nullptr, 4);
        const std::vector<uint8_t> before = SaveBytes(light);
        EXPECT_EQ(light.Load(View(bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(SaveBytes(light), before);
    }
}

TEST(QorLight, DamagedTrackTableFailsAndChangesNothing) {
    QorLight source(nullptr, 12);
    SetEveryLightField(source);
    std::vector<uint8_t> bytes = SaveBytes(source);
    const std::vector<uint8_t> tableTag = Hex("00 90 00 00");
    // Takes the first match of the tag bytes 0x00009000 past the light's header and the header of
    // its base part, both 8 bytes long. The word 8 bytes behind that match is then overwritten
    // with a huge number.
    const auto found = std::search(bytes.begin() + 16, bytes.end(), tableTag.begin(), tableTag.end());
    ASSERT_NE(found, bytes.end());
    PutU32(bytes, static_cast<size_t>(found - bytes.begin()) + 8, 0x10000000u);

    QorLight light(nullptr, 4);
    // The name belongs to the base part, which comes first in the chunk. If it were replaced
    // before the table turned out to be bad, the comparison below would fail.
    light.SetName("Kept");
    const std::vector<uint8_t> before = SaveBytes(light);
    EXPECT_EQ(light.Load(View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveBytes(light), before);
}

// Damaged input may load or be rejected, but a light that does load has to be usable: finite view,
// finite box, and able to save again.
TEST(QorLight, FuzzedChunksLoadOrFailCleanly) {
    LightRig rig;
    rig.Place(node_geometry::Point(0, 4, -4), node_geometry::Point(0, 0, 0));
    QorLight source(&rig.world, rig.node->GetId());
    SetEveryLightField(source);
    // Keys on the penumbra, the roll and the effects bring the track data into the bytes that get
    // damaged, and let ApplyAtTime feed loaded values into the geometry.
    source.GetParameterTable().Find("Penumbra Angle")->InsertKey(QorControllerKey(2.0f, 80.0));
    source.GetParameterTable().Find("Projection Roll")->InsertKey(QorControllerKey(7.0f, 30.0));
    source.GetEffects().Find("Glow Size")->InsertKey(QorControllerKey(3.0f, 0.5));
    const std::vector<uint8_t> saved = SaveBytes(source);
    const int loadedCount = chunk_test::FuzzChunk(
        saved, 0x3100, 2000, [&] { return std::make_unique<QorLight>(&rig.world, -1); },
        [&](QorLight& light, int round) {
            // The loaded owner id may be damaged or missing from the world, which would give an
            // empty box. Restoring it makes the box computation run with the loaded angles.
            light.SetOwnerNodeId(rig.node->GetId());
            light.ApplyAtTime(3.0);
            EXPECT_TRUE(node_geometry::IsFinite(light.GetViewMatrix(rig.node))) << round;
            EXPECT_TRUE(node_geometry::IsFinite(light.GetBoundingBox(rig.node->GetWorldMatrix()))) << round;
            chunk_test::ExpectSavesAgain(light, round);
        });
    // If no chunk loaded at all, the checks above would not have run and the test would pass
    // without proving anything.
    EXPECT_GT(loadedCount, 0);
}

// --- The resource manager -----------------------------------------------------------------------

class LightKindRegistration {
public:
    LightKindRegistration() { EXPECT_TRUE(QorLight::RegisterKind()); }
    ~LightKindRegistration() { QorResourceManager::RegisterKind(QorResource::kLight, nullptr); }
};

TEST(QorLight, SceneResourcesReadBackAsLights) {
    // Declared first and therefore destroyed last, so the kind stays registered until both
    // managers are gone.
    LightKindRegistration registration;
    LightRig rig;
    QorResourceManager manager(nullptr);
    // Created with plain new and handed to Add; the test does not delete it afterwards.
    auto* light = new QorLight(&rig.world, rig.node->GetId());
    SetEveryLightField(*light);
    const int32_t id = manager.Add(light);
    const std::vector<uint8_t> bytes = SaveBytes(manager);

    QorResourceManager loaded(nullptr);
    // The world is set before loading, so the light that is read back can find its node by id. The
    // last check relies on this.
    loaded.SetWorld(&rig.world);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // The id from the first manager must find the light in the second, so ids survive the save.
    // The cast shows that the registered kind made a real light.
    auto* read = dynamic_cast<QorLight*>(loaded.Find(id, false));
    ASSERT_NE(read, nullptr);
    ExpectEveryLightFieldSet(*read);
    EXPECT_EQ(read->GetNode(), rig.node);
}

} // namespace
