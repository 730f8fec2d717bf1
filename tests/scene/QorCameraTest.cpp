/*
 * Tests the camera resource from its initial values through its animation tracks, copying, view
 * matrix, bounding box and saved chunk, ending with a round trip through the resource manager.
 * Geometry tests build a CameraRig, whose world, camera node and target node supply the positions
 * that the camera reads through its owner id; copy, save and load tests mostly use a camera with
 * no world. SetEveryField and ExpectEveryFieldSet form a pair that shows whether a copy or load
 * carried every field, and ExpectTracksDriveFields shows that tracks write into their own camera.
 * Node positions reach the camera only after UpdateTransform has run from the root, which
 * CameraRig::Place takes care of.
 */
#include "scene/QorCamera.h"
#include "scene/NodeGeometryExpect.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorResourceManager.h"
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

// The rotation part of a view matrix has orthonormal rows.
void ExpectOrthonormalRows(const QorMatrix& view) {
    // Every pair of rows is multiplied out: a row with itself must give 1 (unit length), two
    // different rows 0 (perpendicular). The translation column m[i][3] is left out because it has
    // no part in the rotation.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot = view.m[i][0] * view.m[j][0] + view.m[i][1] * view.m[j][1] + view.m[i][2] * view.m[j][2];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
}

// A camera node with its target child, as the object-creation command builds them: the camera
// stands Complex and its target, in the camera's parent space, stands Target.
struct CameraRig {
    // The order matters: the target hangs under the camera node, and the camera resource is made
    // last because it takes the id of a node that must already exist.
    CameraRig() {
        node = AddNode(world, world.GetRoot(), "Camera", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
        node->SetTargetMode(QorWorldNode::kTargetComplex);
        target = AddNode(world, node, "Camera.Target", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 9);
        target->SetTargetMode(QorWorldNode::kTargetTarget);
        camera = std::make_unique<QorCamera>(&world, node->GetId(), QorCamera::GetDefaultUpVector());
    }

    // Moves the eye and, if there still is one, the target, then refreshes the tree. Without the
    // UpdateTransform call the world matrix that tests hand to GetBoundingBox would still describe
    // the earlier placement. Both nodes are given world coordinates directly, which works because
    // the camera's parent is the root.
    void Place(const QorVector& eye, const QorVector& aim) {
        node->GetTransform().SetTranslate(eye.x, eye.y, eye.z, 0.0);
        if (target != nullptr)
            target->GetTransform().SetTranslate(aim.x, aim.y, aim.z, 0.0);
        world.GetRoot()->UpdateTransform();
    }

    // Clearing the pointer is what makes a later Place skip the target; the id has to be read
    // before the node is removed.
    void RemoveTarget() {
        node->RemoveChildById(target->GetId(), true);
        target = nullptr;
    }

    // Declared before the camera, so it is destroyed after it: the camera keeps a pointer to this
    // world.
    QorWorld world{nullptr};
    // The rig never deletes the two nodes; it only keeps pointers to what AddNode put into the
    // world's tree.
    QorWorldNode* node = nullptr;
    QorWorldNode* target = nullptr;
    std::unique_ptr<QorCamera> camera;
};

// Every field set away from its initial value, the up vector included.
void SetEveryField(QorCamera& camera) {
    // These numbers are repeated in ExpectEveryFieldSet and, by byte offset, in
    // FieldsLieAtTheirOffsetsAfterTheResourceChunk, so a change here has to be made in all three.
    // A new field belongs here too, with a value unlike its default, or a copy or load that drops
    // it would go unnoticed.
    camera.SetFovHorizontal(70.5);
    camera.SetFovVertical(50.25);
    camera.SetNearPlane(0.5);
    camera.SetFarPlane(250.0);
    camera.SetRoll(12.0);
    camera.SetUpVector(QorVector(0.0, 0.0, 1.0, 0.0));
    camera.SetFocusDistance(3.0);
    camera.SetLensDistance(2.5);
    camera.SetAperture(4.0);
    camera.SetThickness(6.0);
    camera.SetPrecomputeSamples(false);
    camera.SetLensRings(5);
    camera.SetMinLensSamples(9);
    camera.SetMaxLensSamples(99);
    camera.SetMaxLensVariance(0.02);
    camera.SetExposition(0.75);
    camera.SetJitter(true);
    camera.SetJitterShadows(true);
    camera.SetSamples(33);
    camera.SetShadowSamples(7);
}

// Exact comparison is right even for 0.02, which has no exact binary form: the same literal gives
// the same double, and neither copying nor the eight-byte storage rounds it.
void ExpectEveryFieldSet(const QorCamera& camera) {
    EXPECT_EQ(camera.GetFovHorizontal(), 70.5);
    EXPECT_EQ(camera.GetFovVertical(), 50.25);
    EXPECT_EQ(camera.GetNearPlane(), 0.5);
    EXPECT_EQ(camera.GetFarPlane(), 250.0);
    EXPECT_EQ(camera.GetRoll(), 12.0);
    node_geometry::ExpectVector(camera.GetUpVector(), 0.0, 0.0, 1.0, 0.0);
    EXPECT_EQ(camera.GetUpVector().w, 0.0);
    EXPECT_EQ(camera.GetFocusDistance(), 3.0);
    EXPECT_EQ(camera.GetLensDistance(), 2.5);
    EXPECT_EQ(camera.GetAperture(), 4.0);
    EXPECT_EQ(camera.GetThickness(), 6.0);
    EXPECT_FALSE(camera.GetPrecomputeSamples());
    EXPECT_EQ(camera.GetLensRings(), 5);
    EXPECT_EQ(camera.GetMinLensSamples(), 9);
    EXPECT_EQ(camera.GetMaxLensSamples(), 99);
    EXPECT_EQ(camera.GetMaxLensVariance(), 0.02);
    EXPECT_EQ(camera.GetExposition(), 0.75);
    EXPECT_TRUE(camera.GetJitter());
    EXPECT_TRUE(camera.GetJitterShadows());
    EXPECT_EQ(camera.GetSamples(), 33);
    EXPECT_EQ(camera.GetShadowSamples(), 7);
}

// --- Construction and tracks ------------------------------------------------------------------------

TEST(QorCamera, NewCameraHoldsTheInitialOpticsAndSampling) {
    QorWorld world(nullptr);
    // The up vector passed here is +z, unlike the default +y, so a constructor that ignored its
    // argument would fail the check below.
    const QorCamera camera(&world, 42, QorVector(0.0, 0.0, 1.0, 0.0));
    EXPECT_EQ(camera.GetKind(), QorResource::kCamera);
    EXPECT_EQ(camera.GetName().ToStdString(), "Camera");
    EXPECT_EQ(camera.GetKindName().ToStdString(), "Camera");
    EXPECT_EQ(camera.GetWorld(), &world);
    EXPECT_EQ(camera.GetOwnerNodeId(), 42);
    // The up vector is the creator's.
    node_geometry::ExpectVector(camera.GetUpVector(), 0.0, 0.0, 1.0);

    EXPECT_EQ(camera.GetFovHorizontal(), 60.0);
    EXPECT_EQ(camera.GetFovVertical(), 45.0);
    EXPECT_EQ(camera.GetNearPlane(), 0.1);
    EXPECT_EQ(camera.GetFarPlane(), 100.0);
    EXPECT_EQ(camera.GetRoll(), 0.0);
    EXPECT_EQ(camera.GetFocusDistance(), 1.0);
    EXPECT_EQ(camera.GetLensDistance(), 1.0);
    EXPECT_EQ(camera.GetAperture(), 10.0);
    EXPECT_EQ(camera.GetThickness(), 10.0);
    EXPECT_TRUE(camera.GetPrecomputeSamples());
    EXPECT_EQ(camera.GetLensRings(), 8);
    EXPECT_EQ(camera.GetMinLensSamples(), 16);
    EXPECT_EQ(camera.GetMaxLensSamples(), 64);
    EXPECT_EQ(camera.GetMaxLensVariance(), 0.001);
    EXPECT_EQ(camera.GetExposition(), 0.5);
    EXPECT_FALSE(camera.GetJitter());
    EXPECT_FALSE(camera.GetJitterShadows());
    EXPECT_EQ(camera.GetSamples(), 16);
    EXPECT_EQ(camera.GetShadowSamples(), 4);

    // The default up has w 0, which makes it a direction rather than a point.
    const QorVector up = QorCamera::GetDefaultUpVector();
    EXPECT_EQ(up.x, 0.0);
    EXPECT_EQ(up.y, 1.0);
    EXPECT_EQ(up.z, 0.0);
    EXPECT_EQ(up.w, 0.0);
}

// The factory gets no node, so the owner id stays -1 until a load or a setter supplies one. The
// returned pointer belongs to the caller, hence the unique_ptr.
TEST(QorCamera, FactoryMakesAnUnownedCameraWithTheDefaultUpVector) {
    QorWorld world(nullptr);
    std::unique_ptr<QorResource> made(QorCamera::Create(&world));
    const auto* camera = dynamic_cast<QorCamera*>(made.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetOwnerNodeId(), -1);
    EXPECT_EQ(camera->GetWorld(), &world);
    node_geometry::ExpectVector(camera->GetUpVector(), 0.0, 1.0, 0.0);
}

// One expected track: its name, control ids, range, default and colour, plus a function that reads
// the camera field the track is meant to drive.
struct CameraTrackRow {
    const char* name;
    int32_t edit;
    int32_t spinner;
    double minimum;
    double maximum;
    double defaultValue;
    QorColor color;
    double (*field)(const QorCamera&);
};

// Must stand above the table, since objects in one source file are initialised in order of
// definition and the rows copy this colour.
const QorColor kBlack(0, 0, 0, 1);

// The rows follow the order of the camera's own track table, because the next test compares the
// two index by index. The three Up rows have no controls (both ids 0), and their defaults 0, 1, 0
// spell out the default up vector.
const CameraTrackRow kCameraTracks[] = {
    {"FOV Horizontal", 1630, 1628, 0, 180, 60, kBlack, [](const QorCamera& c) { return c.GetFovHorizontal(); }},
    {"FOV Vertical", 1631, 1629, 0, 180, 45, kBlack, [](const QorCamera& c) { return c.GetFovVertical(); }},
    {"Near Plane", 1632, 1626, 0, 10000, 0.1, kBlack, [](const QorCamera& c) { return c.GetNearPlane(); }},
    {"Far Plane", 1633, 1627, 0, 10000, 100, kBlack, [](const QorCamera& c) { return c.GetFarPlane(); }},
    {"Roll", 1634, 1625, -3600, 3600, 0, kBlack, [](const QorCamera& c) { return c.GetRoll(); }},
    {"Up.X", 0, 0, -10000, 10000, 0, QorColor(1, 0, 0, 1), [](const QorCamera& c) { return c.GetUpVector().x; }},
    {"Up.Y", 0, 0, -10000, 10000, 1, QorColor(0, 1, 0, 1), [](const QorCamera& c) { return c.GetUpVector().y; }},
    {"Up.Z", 0, 0, -10000, 10000, 0, QorColor(0, 0, 1, 1), [](const QorCamera& c) { return c.GetUpVector().z; }},
    {"Focus Distance", 2438, 2444, 0, 1000, 1, kBlack, [](const QorCamera& c) { return c.GetFocusDistance(); }},
    {"Lens Distance", 2439, 2445, 0, 1000, 1, kBlack, [](const QorCamera& c) { return c.GetLensDistance(); }},
    {"Aperture", 2440, 2437, 0, 10000, 10, kBlack, [](const QorCamera& c) { return c.GetAperture(); }},
    {"Thickness", 2441, 1786, 0, 10000, 10, kBlack, [](const QorCamera& c) { return c.GetThickness(); }},
    {"Exposition", 1635, 1624, 0, 100, 0.5, kBlack, [](const QorCamera& c) { return c.GetExposition(); }},
};

TEST(QorCamera, ThirteenDoubleTracksWithTheirNamesControlsRangesAndColours) {
    const QorCamera camera(nullptr, -1, QorCamera::GetDefaultUpVector());
    const QorAnimatable& table = camera.GetParameterTable();
    // Has to be an ASSERT: with a shorter table the loop would ask for tracks that do not exist.
    ASSERT_EQ(table.GetCount(), QorCamera::kTrackCount);
    for (int i = 0; i < QorCamera::kTrackCount; ++i) {
        const CameraTrackRow& row = kCameraTracks[i];
        SCOPED_TRACE(row.name);
        const QorController* track = table.GetAt(i);
        EXPECT_EQ(track->GetName().ToStdString(), row.name);
        EXPECT_EQ(track->GetValueType(), QorController::kTypeDouble);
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

// Each track drives its own field: a key per track, applied, shows up in that field only.
void ExpectTracksDriveFields(QorCamera& camera) {
    // Each track gets a value of its own, 1000 + its index, so a track tied to the wrong field is
    // seen at once: Roll, at index 4, must read 1004. Most of these values lie beyond the track's
    // maximum (FOV Horizontal gets 1000 against 180), so the test also relies on keys being
    // applied without clamping to the range.
    for (int i = 0; i < QorCamera::kTrackCount; ++i) {
        QorController* track = camera.GetParameterTable().Find(kCameraTracks[i].name);
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_NE(track, nullptr) << kCameraTracks[i].name;
        track->InsertKey(QorControllerKey(0.0f, 1000.0 + i));
    }
    // Applied once, after all keys are in, and read back in a second loop, so a track that
    // overwrote a neighbour's field would still be caught.
    camera.ApplyAtTime(0.0);
    for (int i = 0; i < QorCamera::kTrackCount; ++i)
        EXPECT_EQ(kCameraTracks[i].field(camera), 1000.0 + i) << kCameraTracks[i].name;
}

TEST(QorCamera, EachTrackDrivesItsField) {
    QorCamera camera(nullptr, -1, QorCamera::GetDefaultUpVector());
    ExpectTracksDriveFields(camera);
    // The only keys sit at time 0, so a match at 0.2 and none at 3.0 shows that HasKeyAt accepts
    // times near a key, not just the exact one.
    EXPECT_TRUE(camera.HasKeyAt(0.2));
    EXPECT_FALSE(camera.HasKeyAt(3.0));
}

// --- Copies -------------------------------------------------------------------------------------

TEST(QorCamera, CopyTakesEveryFieldAndTheKeysButKeepsOwnerAndWorld) {
    // Two worlds and two owner ids, 3 and 9, make it visible which side each value came from.
    QorWorld world(nullptr), other(nullptr);
    QorCamera source(&world, 3, QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    // The key's value 8 differs from the field's 4, and it is not applied to the source, so the
    // copy first shows 4 and turns to 8 only when its own track runs.
    source.GetParameterTable().Find("Aperture")->InsertKey(QorControllerKey(5.0f, 8.0));

    QorCamera copy(&other, 9, QorCamera::GetDefaultUpVector());
    copy.CopyFrom(source);
    ExpectEveryFieldSet(copy);
    EXPECT_EQ(copy.GetOwnerNodeId(), 9);
    EXPECT_EQ(copy.GetWorld(), &other);
    EXPECT_TRUE(copy.HasKeyAt(5.0));

    // The copy's track drives the copy, not the source.
    copy.ApplyAtTime(5.0);
    EXPECT_EQ(copy.GetAperture(), 8.0);
    // Had the copied track still pointed at the source's field, this would now read 8.
    EXPECT_EQ(source.GetAperture(), 4.0);
}

TEST(QorCamera, CopyFromATableOfAnotherLengthStillDrivesItsOwnFields) {
    QorCamera source(nullptr, -1, QorCamera::GetDefaultUpVector());
    QorCamera copy(nullptr, -1, QorCamera::GetDefaultUpVector());
    // Emptying the table makes the two lengths differ, 0 against kTrackCount, so CopyFrom cannot
    // simply overwrite track by track; it has to end with a full table whose tracks are tied to
    // the copy's own fields.
    copy.GetParameterTable().RemoveAll();
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetParameterTable().GetCount(), QorCamera::kTrackCount);
    ExpectTracksDriveFields(copy);
    // The keys just applied to the copy held 1000 for this field; the source keeps 60 only if no
    // track of the copy writes into it.
    EXPECT_EQ(source.GetFovHorizontal(), 60.0);
}

// Clone differs from CopyFrom in that it makes the new object itself: the world comes from the
// source, the owner id from the argument, and the caller must delete the result.
TEST(QorCamera, CloneIsACameraOfTheSameWorldForTheGivenOwner) {
    QorWorld world(nullptr);
    QorCamera source(&world, 3, QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    std::unique_ptr<QorResource> clone(source.Clone(17));
    auto* camera = dynamic_cast<QorCamera*>(clone.get());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetOwnerNodeId(), 17);
    EXPECT_EQ(camera->GetWorld(), &world);
    ExpectEveryFieldSet(*camera);
    ExpectTracksDriveFields(*camera);
    // Checked after the clone's tracks have run, so it shows that they do not write into the
    // source, whose value is 70.5 from SetEveryField.
    EXPECT_EQ(source.GetFovHorizontal(), 70.5);
}

// --- View matrix --------------------------------------------------------------------------------

TEST(QorCamera, ViewFromTheNodeTowardItsTargetMatchesTheHandComputedMatrix) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 4, -4), node_geometry::Point(0, 0, 0));
    const QorMatrix view = rig.camera->GetViewMatrix(rig.node);
    // Looking down the diagonal (0, -1, 1)/sqrt 2 with y up: right x, up (0, 1, 1)/sqrt 2, eye 4 sqrt 2
    // away from the origin.
    const double r = std::sqrt(0.5);
    // The rows are right, up and forward, and the last column is minus each row's product with the
    // eye. For forward that is -((-r)·4 + r·(-4)) = 8r, about 5.657, or 4 sqrt 2; for up, 4r - 4r
    // cancels to 0.
    const double expected[4][4] = {{1, 0, 0, 0}, {0, r, r, 0}, {0, -r, r, 4.0 * std::sqrt(2.0)}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(view.m[i][j], expected[i][j], node_geometry::kTolerance) << i << "," << j;
    }
    // The target lies on the view axis.
    node_geometry::ExpectVector(QorMatrix::Transform(view, node_geometry::Point(0, 0, 0)), 0.0, 0.0, std::sqrt(32.0));
}

TEST(QorCamera, RollTurnsTheViewAboutItsAxis) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    // Without roll the view axes match the world's, so a point 1 to the right and 10 in front of
    // the eye keeps those numbers as (1, 0, 10).
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(1, 0, 0)), 1.0, 0.0, 10.0);
    rig.camera->SetRoll(90.0);
    // With a roll of 90 the camera's right axis points along world +y and its up axis along -x.
    // The point at +x therefore lands at -1 on the up axis, while its depth of 10 is untouched.
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(1, 0, 0)), 0.0, -1.0, 10.0);
}

// Only the direction of the up vector may count: an up of length 250 that was not normalised would
// scale rows of the matrix.
TEST(QorCamera, UpVectorOfAnyLengthGivesTheSameView) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 4, -4), node_geometry::Point(0, 0, 0));
    const QorMatrix unit = rig.camera->GetViewMatrix(rig.node);
    rig.camera->SetUpVector(QorVector(0.0, 250.0, 0.0, 0.0));
    const QorMatrix scaled = rig.camera->GetViewMatrix(rig.node);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(scaled.m[i][j], unit.m[i][j], node_geometry::kTolerance);
    }
}

// --- Bounding box -------------------------------------------------------------------------------

TEST(QorCamera, BoxHoldsEyeTargetFocusAndTheViewRectangle) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.camera->SetFovHorizontal(90.0);
    rig.camera->SetFovVertical(90.0);
    // Half width and height 10 at the target; the top marker 15 up; the focus point 1 beyond.
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(-10, -10, -10), node_geometry::Point(10, 15, 1));

    // The angle is chosen so that the tangent of its half is 0.5: the half height is 10 · 0.5 = 5
    // and the top marker stands at 1.5 · 5 = 7.5. The width keeps its 90 degrees and stays at 10,
    // which shows that the two angles act separately.
    rig.camera->SetFovVertical(2.0 * std::atan(0.5) * 180.0 / 3.141592653589793);
    // The focus point is measured from the target, not from the eye: with the target at z 0 and a
    // distance of 4 the box ends at z 4.
    rig.camera->SetFocusDistance(4.0);
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(-10, -5, -10), node_geometry::Point(10, 7.5, 4));
}

// With equal angles the rectangle is a square and looks the same after a quarter turn, so only the
// top marker, 15 from the axis, reveals the roll and its direction.
TEST(QorCamera, RollTurnsTheBoxRectangleAboutTheAim) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.camera->SetFovHorizontal(90.0);
    rig.camera->SetFovVertical(90.0);
    rig.camera->SetRoll(90.0);
    // A quarter turn counter-clockwise about +z takes the top marker to -x.
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(-15, -10, -10), node_geometry::Point(10, 10, 1));
}

TEST(QorCamera, BoxIsInvalidWithoutItsOwnerNode) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    const QorMatrix identity = MatrixIdentity();

    // Three ways to have no owner node: no id, no world to look it up in, and an id that the world
    // has no node for. In each case the box must come back invalid rather than be built from
    // made-up positions.
    const QorCamera unowned(&rig.world, -1, QorCamera::GetDefaultUpVector());
    EXPECT_FALSE(unowned.GetBoundingBox(identity).IsValid());
    const QorCamera worldless(nullptr, rig.node->GetId(), QorCamera::GetDefaultUpVector());
    EXPECT_FALSE(worldless.GetBoundingBox(identity).IsValid());
    const QorCamera stale(&rig.world, rig.world.GetNextId() + 5, QorCamera::GetDefaultUpVector());
    EXPECT_FALSE(stale.GetBoundingBox(identity).IsValid());
}

// The node's subtree box hands the resource M × the node's world matrix, while the camera's points
// are world positions: they must come out under M alone.
TEST(QorCamera, CameraNestedUnderAMovedGroupIsNotTransformedTwice) {
    QorWorld world(nullptr);
    QorWorldNode* group =
        AddNode(world, world.GetRoot(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    group->GetTransform().SetTranslate(5.0, 0.0, 0.0, 0.0);
    // A turn of 90 about y takes +z to +x, so the camera's local (0, 0, -10) becomes (-10, 0, 0)
    // and, with the group's shift of 5, ends at x -5.
    group->GetTransform().SetRotate(0.0, 90.0, 0.0, 0.0);
    QorWorldNode* node = AddNode(world, group, "Camera", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
    node->SetTargetMode(QorWorldNode::kTargetComplex);
    node->GetTransform().SetTranslate(0.0, 0.0, -10.0, 0.0);
    QorWorldNode* target = AddNode(world, node, "Camera.Target", QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf, 9);
    // The target is never moved, and in Target mode it is placed in the space of the camera's
    // parent, so it sits at the group's origin (5, 0, 0). Placed like an ordinary child it would
    // coincide with the camera.
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    // World positions and matrices are worked out here; the checks below would otherwise read the
    // state from before the group was moved and turned.
    world.GetRoot()->UpdateTransform();
    // The group turns the camera to (-5, 0, 0) looking along +x at its target (5, 0, 0).
    node_geometry::ExpectVector(node->GetWorldPosition(), -5.0, 0.0, 0.0);
    node_geometry::ExpectVector(target->GetWorldPosition(), 5.0, 0.0, 0.0);

    QorCamera camera(&world, node->GetId(), QorCamera::GetDefaultUpVector());
    camera.SetFovHorizontal(90.0);
    camera.SetFovVertical(90.0);
    // Across the aim +x: right (0, 0, -1), up (0, 1, 0); half sizes 10 at the target.
    node_geometry::ExpectBox(camera.GetBoundingBox(node->GetWorldMatrix()), node_geometry::Point(-5, -10, -10), node_geometry::Point(6, 15, 10));

    // M lifts by 100, so only the y range may change: -10 to 90 and 15 to 115. The camera has to
    // take the node's world matrix back out of the product it is handed; applying all of it would
    // turn and shift the points a second time.
    const QorMatrix m = MatrixTranslation(QorVector(0.0, 100.0, 0.0, 0.0));
    node_geometry::ExpectBox(camera.GetBoundingBox(QorMatrix::Multiply(m, node->GetWorldMatrix())), node_geometry::Point(-5, 90, -10),
              node_geometry::Point(6, 115, 10));
}

// --- Degenerate aims ----------------------------------------------------------------------------

struct DegenerateCase {
    // Used as the trace label, so a failure names its row.
    const char* name;
    QorVector eye;
    QorVector aim;
    // When false the rig's target is removed first and the aim column has no effect.
    bool withTarget;
    // One angle serves both the horizontal and the vertical field of view.
    double fov;
    double roll;
    QorVector up;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each row defeats one step of building the frame: no aim or an aim of length zero, an up vector
// that is zero or parallel to the aim so that their cross product vanishes, an angle whose half
// has no usable tangent, or angles that are not numbers.
const DegenerateCase kDegenerateCases[] = {
    {"no target", node_geometry::Point(1, 2, 3), node_geometry::Point(0, 0, 0), false, 60, 0, QorVector(0, 1, 0, 0)},
    {"target on the eye", node_geometry::Point(1, 2, 3), node_geometry::Point(1, 2, 3), true, 60, 0, QorVector(0, 1, 0, 0)},
    {"looking straight up", node_geometry::Point(0, -10, 0), node_geometry::Point(0, 0, 0), true, 60, 0, QorVector(0, 1, 0, 0)},
    {"looking straight down", node_geometry::Point(0, 10, 0), node_geometry::Point(0, 0, 0), true, 60, 30, QorVector(0, 1, 0, 0)},
    {"FOV 180", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, 180, 0, QorVector(0, 1, 0, 0)},
    {"zero up vector", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, 60, 0, QorVector(0, 0, 0, 0)},
    {"up along the aim", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, 60, 0, QorVector(0, 0, 1, 0)},
    {"angles not a number", node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0), true, kNaN, kNaN, QorVector(0, 1, 0, 0)},
};

TEST(QorCamera, DegenerateAimsGiveFiniteViewsAndBoxes) {
    for (const DegenerateCase& c : kDegenerateCases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because a camera remembers its last aim and an earlier row could
        // otherwise supply the direction that a later one lacks.
        CameraRig rig;
        if (!c.withTarget)
            rig.RemoveTarget();
        rig.Place(c.eye, c.aim);
        rig.camera->SetFovHorizontal(c.fov);
        rig.camera->SetFovVertical(c.fov);
        rig.camera->SetRoll(c.roll);
        rig.camera->SetUpVector(c.up);

        const QorMatrix view = rig.camera->GetViewMatrix(rig.node);
        // Being finite is not enough, since a matrix of zeros is finite too; the row check after
        // it demands a real rotation.
        EXPECT_TRUE(node_geometry::IsFinite(view));
        ExpectOrthonormalRows(view);
        // The eye is the view's origin.
        node_geometry::ExpectVector(QorMatrix::Transform(view, c.eye), 0.0, 0.0, 0.0);
        const QorBoundingBox box = rig.camera->GetBoundingBox(rig.node->GetWorldMatrix());
        EXPECT_TRUE(box.IsValid());
        EXPECT_TRUE(node_geometry::IsFinite(box));
        // Whatever fallback direction is used, the eye itself is known, so the box has to hold it.
        EXPECT_TRUE(box.Contains(c.eye.x, c.eye.y, c.eye.z));
    }
}

TEST(QorCamera, WithoutATargetTheCameraLooksAlongPlusZ) {
    CameraRig rig;
    rig.RemoveTarget();
    rig.Place(node_geometry::Point(1, 2, 3), node_geometry::Point(0, 0, 0));
    // The point lies 5 further along +z than the eye, so it must appear straight ahead at depth 5.
    // The aim given to Place is ignored because the target is gone.
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(1, 2, 8)), 0.0, 0.0, 5.0);
    // A null node looks from the origin along +z: the identity.
    const QorMatrix view = rig.camera->GetViewMatrix(nullptr);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(view.m[i][j], i == j ? 1.0 : 0.0, node_geometry::kTolerance);
    }
}

TEST(QorCamera, TargetOnTheEyeKeepsTheLastAim) {
    CameraRig rig;
    // Never aimed yet: along +z.
    rig.Place(node_geometry::Point(1, 2, 3), node_geometry::Point(1, 2, 3));
    // The eye and target coincide and there is no earlier aim to keep, so the point one unit along
    // +z is the one straight ahead.
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(1, 2, 4)), 0.0, 0.0, 1.0);

    // Now the target is 10 away along +x, and asking for the view gives the camera an aim that it
    // can keep.
    rig.Place(node_geometry::Point(1, 2, 3), node_geometry::Point(11, 2, 3));
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(2, 2, 3)), 0.0, 0.0, 1.0);
    rig.Place(node_geometry::Point(1, 2, 3), node_geometry::Point(1, 2, 3));
    // The target is back on the eye, yet the point one unit along +x is still straight ahead. A
    // fall back to +z would put it at depth 0, off to the side. The view thus depends on earlier
    // calls as well as on the present positions.
    node_geometry::ExpectVector(QorMatrix::Transform(rig.camera->GetViewMatrix(rig.node), node_geometry::Point(2, 2, 3)), 0.0, 0.0, 1.0);
    // The box collapses onto the eye and the focus point along the kept aim.
    rig.camera->SetFocusDistance(2.0);
    // The distance to the target is 0, so the rectangle and its marker shrink to the eye; only the
    // focus point, 2 along +x, gives the box any extent.
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(1, 2, 3), node_geometry::Point(3, 2, 3));
}

TEST(QorCamera, FieldOfView180KeepsTheBoxFinite) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 0, -10), node_geometry::Point(0, 0, 0));
    rig.camera->SetFovHorizontal(180.0);
    rig.camera->SetFovVertical(180.0);
    // The expected size comes from 179 degrees, not 180: the tangent of 89.5 degrees is about
    // 114.59, so the half size is about 1145.9 and the top marker stands at about 1718.8. The
    // tangent of a true 90 degrees would be meaningless.
    const double half = 10.0 * std::tan(179.0 / 2.0 * 3.141592653589793 / 180.0);
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(-half, -half, -10),
              node_geometry::Point(half, 1.5 * half, 1));
}

TEST(QorCamera, LookingStraightUpTakesTheTiltedUpForTheBoxFrame) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, -10, 0), node_geometry::Point(0, 0, 0));
    rig.camera->SetFovHorizontal(90.0);
    rig.camera->SetFovVertical(90.0);
    // Up (0, 1, 0.01): right (-1, 0, 0) and up (0, 0, 1) across the aim +y.
    node_geometry::ExpectBox(rig.camera->GetBoundingBox(rig.node->GetWorldMatrix()), node_geometry::Point(-10, -10, -10), node_geometry::Point(10, 1, 15));
}

// --- Chunk 0x3200 -------------------------------------------------------------------------------

int32_t ResourceChunkLength(const QorCamera& camera) {
    // The qualified call gets the base class's size, not the camera's override. Tests use it to
    // find where the camera's own fields begin, since the resource part has no fixed length: it
    // holds the name and the tracks.
    return camera.QorResource::GetSaveSize(0);
}

TEST(QorCamera, DefaultChunkIsTheResourceChunkAndTheGoldenFields) {
    const QorCamera camera(nullptr, 5, QorCamera::GetDefaultUpVector());
    const std::vector<uint8_t> bytes = SaveBytes(camera);
    const int32_t n = ResourceChunkLength(camera);
    // 151 is the 8-byte header plus 143 bytes of fields: 32 for the up vector, 72 for nine
    // doubles, 1 flag, 12 for three integers, 16 for two doubles, 2 flags and 8 for two integers.
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), n + 151);
    EXPECT_EQ(U32At(bytes, 0), 0x00003200u);
    // The stored length counts the header as well.
    EXPECT_EQ(I32At(bytes, 4), n + 151);

    std::vector<uint8_t> resource(static_cast<size_t>(n));
    ASSERT_EQ(camera.QorResource::Save(resource.data(), 0), n);
    // The resource chunk sits whole, with its own header, directly after the camera's 8 header
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 8 + n), resource);

    const std::vector<uint8_t> fields = Hex("00 00 00 00 00 00 00 00  00 00 00 00 00 00 F0 3F" // up (0, 1,
                                            "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00" //  0, 0)
                                            "00 00 00 00 00 00 4E 40"                          // FOV x 60
                                            "00 00 00 00 00 80 46 40"                          // FOV y 45
                                            "9A 99 99 99 99 99 B9 3F"                          // near 0.1
                                            "00 00 00 00 00 00 59 40"                          // far 100
                                            "00 00 00 00 00 00 00 00"                          // roll 0
                                            "00 00 00 00 00 00 F0 3F"                          // focus 1
                                            "00 00 00 00 00 00 F0 3F"                          // lens 1
                                            "00 00 00 00 00 00 24 40"                          // aperture 10
                                            "00 00 00 00 00 00 24 40"                          // thickness 10
                                            "01"                                               // precompute
                                            "08 00 00 00  10 00 00 00  40 00 00 00"            // rings 8, lens 16 .. 64
                                            "FC A9 F1 D2 4D 62 50 3F"                          // variance 0.001
                                            "00 00 00 00 00 00 E0 3F"                          // exposition 0.5
                                            "00 00"                                            // jitter, jitter shadows
                                            "10 00 00 00  04 00 00 00");                       // samples 16, shadows 4
    // Fixes the size of the expected bytes first, so a slip in the table is not mistaken for a
    // fault in the camera.
    ASSERT_EQ(fields.size(), 143u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8 + n, bytes.end()), fields);
}

TEST(QorCamera, FieldsLieAtTheirOffsetsAfterTheResourceChunk) {
    QorCamera camera(nullptr, -1, QorCamera::GetDefaultUpVector());
    // Some defaults are equal (focus and lens are both 1, aperture and thickness both 10), so the
    // default chunk cannot show two such fields swapped. The values set here differ and can.
    SetEveryField(camera);
    const std::vector<uint8_t> bytes = SaveBytes(camera);
    // Start of the camera's own fields: past its header and the nested resource chunk.
    const size_t at = 8 + static_cast<size_t>(ResourceChunkLength(camera));
    EXPECT_EQ(F64At(bytes, at + 16), 1.0); // up z
    // Offsets count from the first up component. The fields are packed without padding, so after
    // the one-byte flag at 104 the integers start at 105 and the later doubles at 117 and 125.
    const struct {
        size_t offset;
        double value;
    } doubles[] = {{32, 70.5}, {40, 50.25}, {48, 0.5}, {56, 250.0}, {64, 12.0}, {72, 3.0},
                   {80, 2.5},  {88, 4.0},   {96, 6.0}, {117, 0.02}, {125, 0.75}};
    for (const auto& d : doubles)
        EXPECT_EQ(F64At(bytes, at + d.offset), d.value) << d.offset;
    EXPECT_EQ(bytes[at + 104], 0);
    EXPECT_EQ(I32At(bytes, at + 105), 5);
    EXPECT_EQ(I32At(bytes, at + 109), 9);
    EXPECT_EQ(I32At(bytes, at + 113), 99);
    EXPECT_EQ(bytes[at + 133], 1);
    EXPECT_EQ(bytes[at + 134], 1);
    EXPECT_EQ(I32At(bytes, at + 135), 33);
    EXPECT_EQ(I32At(bytes, at + 139), 7);
}

TEST(QorCamera, LoadRestoresEveryFieldAndRebindsTheTracks) {
    QorWorld world(nullptr);
    QorCamera source(&world, 12, QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    source.SetName("Main Camera");
    source.GetParameterTable().Find("Roll")->InsertKey(QorControllerKey(4.0f, 33.0));
    const std::vector<uint8_t> bytes = SaveBytes(source);

    // The new camera has owner -1 and no keys, so the owner 12, the name and the Roll key checked
    // below can only come from the chunk.
    std::unique_ptr<QorResource> made(QorCamera::Create(&world));
    auto& loaded = dynamic_cast<QorCamera&>(*made);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    ExpectEveryFieldSet(loaded);
    EXPECT_EQ(loaded.GetName().ToStdString(), "Main Camera");
    EXPECT_EQ(loaded.GetOwnerNodeId(), 12);
    // Saving again gives the same bytes, which also covers whatever the individual checks leave
    // out.
    EXPECT_EQ(SaveBytes(loaded), bytes);

    // The loaded tracks drive the loaded camera's fields, not stale copies.
    loaded.ApplyAtTime(4.0);
    EXPECT_EQ(loaded.GetRoll(), 33.0);
    // The source was never applied at time 4, so its roll stays at 12; any other value would mean
    // that the loaded track writes into it.
    EXPECT_EQ(source.GetRoll(), 12.0);
    ExpectTracksDriveFields(loaded);
}

TEST(QorCamera, ChunkOfAnotherVersionOrTagIsSkippedAndTheDefaultsKept) {
    QorCamera source(nullptr, 12, QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    const std::vector<uint8_t> saved = SaveBytes(source);
    const std::vector<uint8_t> fresh = SaveBytes(QorCamera(nullptr, -1, QorCamera::GetDefaultUpVector()));
    // The first word keeps the tag 0x3200 but has a 1 in its upper half; the second has a zero
    // upper half and another tag.
    for (uint32_t word : {0x00013200u, 0x00003100u}) {
        std::vector<uint8_t> bytes = saved;
        PutU32(bytes, 0, word);
        QorCamera camera(nullptr, -1, QorCamera::GetDefaultUpVector());
        // A skipped chunk is no failure: Load reports its whole length, so a caller can go on with
        // whatever follows it.
        EXPECT_EQ(camera.Load(View(bytes), 0), static_cast<int>(bytes.size())) << std::hex << word;
        EXPECT_EQ(SaveBytes(camera), fresh);
    }
}

TEST(QorCamera, DamagedChunksFailAndChangeNothing) {
    QorCamera source(nullptr, 12, QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    const std::vector<uint8_t> saved = SaveBytes(source);
    const size_t at = 8 + static_cast<size_t>(ResourceChunkLength(source));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // The cuts fall before and inside the header, right after it, right after the resource chunk,
    // within the far plane (bytes 56 to 63 of the fields), and one byte before the end. The header
    // still states the full length each time.
    for (size_t size : {size_t{0}, size_t{7}, size_t{8}, at, at + 60, saved.size() - 1})
        cases.emplace_back("cut at " + std::to_string(size), std::vector<uint8_t>(saved.begin(), saved.begin() + size));
    {
        std::vector<uint8_t> bytes = saved;
        // Four bytes short leaves out exactly the last field, the shadow sample count at offset
        // 139.
        PutU32(bytes, 4, static_cast<uint32_t>(saved.size() - 4)); // the chunk ends inside the fields
        cases.emplace_back("length short of the fields", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        // Offset 32 is the horizontal field of view. Everything before it is intact, so the
        // failure comes after the resource part could already have been read.
        PutF64(bytes, at + 32, std::numeric_limits<double>::quiet_NaN());
        cases.emplace_back("FOV not a number", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        // Offset 8 is the y component of the up vector.
        PutF64(bytes, at + 8, std::numeric_limits<double>::infinity());
        cases.emplace_back("up vector infinite", bytes);
    }
    {
        std::vector<uint8_t> bytes = saved;
        // Byte 12 is the length word of the nested chunk, after the camera's 8 bytes and the
        // nested tag. The value is so near the 32-bit signed limit that adding 16 to it overflows,
        // so a bounds check has to compare against the bytes left instead of adding.
        PutU32(bytes, 12, 0x7FFFFFF0u); // the resource chunk runs past the camera's
        cases.emplace_back("resource chunk too long", bytes);
    }

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QorCamera camera(nullptr, 4, QorCamera::GetDefaultUpVector());
        // The bytes before and after are compared, so a failed load must be all or nothing. Owner
        // 4 against the source's 12 would give away a resource part taken over before the fields
        // were refused.
        const std::vector<uint8_t> before = SaveBytes(camera);
        EXPECT_EQ(camera.Load(View(bytes), 0), QOR_LOAD_FAILED);
        EXPECT_EQ(SaveBytes(camera), before);
    }
}

TEST(QorCamera, DamagedTrackTableFailsAndChangesNothing) {
    QorCamera source(nullptr, 12, QorCamera::GetDefaultUpVector());
    std::vector<uint8_t> bytes = SaveBytes(source);
    // The track table follows the base chunk and the owner id inside the resource chunk; find it
    // by its tag and give it a count no chunk could hold.
    const std::vector<uint8_t> tableTag = Hex("00 90 00 00");
    // The search starts at 16, past the camera's header and that of the resource chunk.
    const auto found = std::search(bytes.begin() + 16, bytes.end(), tableTag.begin(), tableTag.end());
    ASSERT_NE(found, bytes.end());
    // The count lies 8 bytes after the tag, behind the table's own tag and length.
    PutU32(bytes, static_cast<size_t>(found - bytes.begin()) + 8, 0x10000000u);

    QorCamera camera(nullptr, 4, QorCamera::GetDefaultUpVector());
    // A name other than the default shows that the failed load does not put a default or stored
    // name in its place.
    camera.SetName("Kept");
    const std::vector<uint8_t> before = SaveBytes(camera);
    EXPECT_EQ(camera.Load(View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(SaveBytes(camera), before);
    EXPECT_EQ(camera.GetName().ToStdString(), "Kept");
}

TEST(QorCamera, FuzzedChunksLoadOrFailCleanly) {
    CameraRig rig;
    rig.Place(node_geometry::Point(0, 4, -4), node_geometry::Point(0, 0, 0));
    QorCamera source(&rig.world, rig.node->GetId(), QorCamera::GetDefaultUpVector());
    SetEveryField(source);
    // Two tracks get keys, so the chunk being altered contains key data as well as plain fields.
    source.GetParameterTable().Find("FOV Horizontal")->InsertKey(QorControllerKey(2.0f, 80.0));
    source.GetParameterTable().Find("Far Plane")->InsertKey(QorControllerKey(7.0f, 900.0));
    const std::vector<uint8_t> saved = SaveBytes(source);
    // The first callback makes an unowned camera in the rig's world, the second checks one after
    // loading. The owner id that was read may be any number, so it is set back to the rig's node;
    // without a node the bounding box could not be tested on real positions.
    const int loadedCount = chunk_test::FuzzChunk(
        saved, 0x3200, 2000,
        [&] { return std::make_unique<QorCamera>(&rig.world, -1, QorCamera::GetDefaultUpVector()); },
        [&](QorCamera& camera, int round) {
            // Whatever was read, the camera stays usable.
            camera.SetOwnerNodeId(rig.node->GetId());
            // Applying the tracks moves whatever key values were read into the fields before the
            // view and box are computed from them.
            camera.ApplyAtTime(3.0);
            EXPECT_TRUE(node_geometry::IsFinite(camera.GetViewMatrix(rig.node))) << round;
            EXPECT_TRUE(node_geometry::IsFinite(camera.GetBoundingBox(rig.node->GetWorldMatrix()))) << round;
            chunk_test::ExpectSavesAgain(camera, round);
        });
    // If no altered chunk loaded at all, the checks above would say nothing about data that was
    // actually read.
    EXPECT_GT(loadedCount, 0);
}

// --- The resource manager -----------------------------------------------------------------------

// Registrations are process-wide; the test takes its own back.
class CameraKindRegistration {
public:
    // EXPECT rather than ASSERT, because a failed ASSERT returns from the function, which a
    // constructor does not allow.
    CameraKindRegistration() { EXPECT_TRUE(QorCamera::RegisterKind()); }
    // Registering null for the kind removes the factory, and as a destructor this also runs when
    // an ASSERT ends the test early.
    ~CameraKindRegistration() { QorResourceManager::RegisterKind(QorResource::kCamera, nullptr); }
};

TEST(QorCamera, SceneResourcesReadBackAsCameras) {
    // Declared first, so the kind is registered before anything is loaded and stays so until both
    // managers are gone.
    CameraKindRegistration registration;
    CameraRig rig;
    QorResourceManager manager(nullptr);
    // Created with new and handed to the manager, which holds it from then on; the test does not
    // delete it.
    auto* camera = new QorCamera(&rig.world, rig.node->GetId(), QorCamera::GetDefaultUpVector());
    SetEveryField(*camera);
    const int32_t id = manager.Add(camera);
    const std::vector<uint8_t> bytes = SaveBytes(manager);

    QorResourceManager loaded(nullptr);
    // The world is set before loading, because a pointer cannot come from the file and the cameras
    // made during the load are expected to have this one.
    loaded.SetWorld(&rig.world);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // The id given out by the first manager must find the camera in the second, so ids survive
    // saving.
    auto* read = dynamic_cast<QorCamera*>(loaded.Find(id, false));
    ASSERT_NE(read, nullptr);
    ExpectEveryFieldSet(*read);
    EXPECT_EQ(read->GetWorld(), &rig.world);
    EXPECT_EQ(read->GetOwnerNodeId(), rig.node->GetId());
    // The file holds only the owner's id; the node is found again by looking that id up in the
    // world, which works here because both managers deal with the same rig.
    EXPECT_EQ(read->GetNode(), rig.node);
}

} // namespace
