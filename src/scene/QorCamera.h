#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "core/QorVector.h"
#include "core/QorBoundingBox.h"

#include <cstdint>
#include <functional>

class QorWorldLookup;
class QorWorldNode;

// Where a camera or light node looks: from the node's world position toward the world position of
// its first child, its target. Cameras and lights share these rules so that both stay finite on
// a node without a target, with the target on the eye, or aimed along the up axis.
struct QorNodeAim {
    // Closer than this, the target is taken to lie on the eye.
    static constexpr double kMinDistance = 1e-9;
    // Field-of-view and cone angles are limited to this for the boxes, where 180 degrees would
    // give an infinite half width (tan 89.5 degrees is about 114.6).
    static constexpr double kMaxBoxAngle = 179.0;

    QorVector eye{0.0, 0.0, 0.0, 1.0};
    QorVector target{0.0, 0.0, 1.0, 1.0};
    // Unit vector from the eye toward the target.
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    double distance = 1.0;

    // A node without a first child looks one unit along +Z. With the target on the eye the node
    // keeps looking along lastDirection (target = eye, distance 0); any other aim becomes the new
    // lastDirection.
    static QorNodeAim Of(const QorWorldNode& node, QorVector& lastDirection);

    // MatrixLookAt from the eye along the direction. An up vector that is zero or not a number
    // becomes (0, 1, 0); one along the direction is replaced as MatrixLookAt does. A roll that is
    // not a number counts as 0.
    QorMatrix LookAt(const QorVector& up, double rollDegrees) const;

    // tan(angle / 2), the angle in degrees limited to 0 .. kMaxBoxAngle (not a number: 0).
    static double HalfAngleTangent(double degrees);
};

// A camera's optics and sampling: the resource (kind 1, "Camera") that a camera node's constructor
// owns. Its position and aim are not stored here: the eye is the world position of the camera node
// and the target the world position of the node's first child (QorNodeAim).
//
// Chunk 0x3200: header | resource chunk 0x1110 (with the tracks) | up vector 4 × f64 | FOV
// horizontal, FOV vertical, near plane, far plane, roll, focus distance, lens distance, aperture,
// thickness f64 | precompute samples u8 | lens rings, minimum and maximum lens samples i32 |
// maximum lens variance, exposition f64 | jitter, jitter shadows u8 | samples, shadow samples i32.
// The fields are packed without gaps; the chunk is the resource chunk's length + 151 bytes.
class QorCamera : public QorResource {
public:
    static constexpr int32_t kTrackCount = 13;
    // The bytes that follow the resource chunk.
    static constexpr int32_t kFieldsSize = 143;
    static constexpr const char* kResourceName = "Camera";

    // Kind 1, the name "Camera", a base parameter block, the initial values and the 13 tracks.
    QorCamera(QorWorldLookup* world, int32_t ownerNodeId, const QorVector& up);
    ~QorCamera() override;

    // (0, 1, 0, 0).
    static QorVector GetDefaultUpVector();
    // What the resource manager makes for a scene being read: owner -1, the default up vector.
    static QorResource* Create(QorWorldLookup* world);
    // Files Create as the manager's factory of kind 1.
    static bool RegisterKind();

    using QorResource::Clone;
    using QorResource::CopyFrom;

    // How to put back every setting the script words set (the tracks stay): taken before a word
    // sets one, run when its line is refused.
    std::function<void()> SettingsPutBack() {
        return [this, kept = fields_] { fields_ = kept; };
    }
    // The view from the node toward its target (QorNodeAim) with the camera's up vector and roll.
    // A null node looks from the origin along +Z.
    QorMatrix GetViewMatrix(const QorWorldNode* node) const;

    // The resource's copy (tracks and parameter block), then, from another camera, every field.
    // The tracks drive this camera's fields afterwards.
    void CopyFrom(const QorResource& other) override;
    // A new camera of this world for the owner, with the default up vector, then CopyFrom.
    QorResource* Clone(int32_t ownerNodeId) const override;
    // Nine points: the eye, the target, the focus point, and the view rectangle at the target
    // (half width d·tan(FOVx / 2), half height d·tan(FOVy / 2)) with its top marker, turned by the
    // roll. The rectangle's frame takes (0, 1, 0) as up, or (0, 1, 0.01) when the aim runs along
    // Y, as a spot light's outline does. The points are found in world space and taken into the
    // owner node's space, so the matrix maps that space, as the node's subtree box hands it (M ×
    // the node's world matrix): they are not moved twice. Invalid when the owner node is not in
    // the world.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the camera left as it was. A damaged
    // chunk (cut short, a damaged resource chunk, a value that is not a finite number) fails with
    // QOR_LOAD_FAILED and changes nothing. The loaded tracks drive the fields again, by name.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double GetFovHorizontal() const { return fields_.fovHorizontal; }
    void SetFovHorizontal(double degrees) { fields_.fovHorizontal = degrees; }
    double GetFovVertical() const { return fields_.fovVertical; }
    void SetFovVertical(double degrees) { fields_.fovVertical = degrees; }
    double GetNearPlane() const { return fields_.nearPlane; }
    void SetNearPlane(double distance) { fields_.nearPlane = distance; }
    double GetFarPlane() const { return fields_.farPlane; }
    void SetFarPlane(double distance) { fields_.farPlane = distance; }
    double GetRoll() const { return fields_.roll; }
    void SetRoll(double degrees) { fields_.roll = degrees; }
    const QorVector& GetUpVector() const { return fields_.up; }
    void SetUpVector(const QorVector& up) { fields_.up = up; }
    double GetFocusDistance() const { return fields_.focusDistance; }
    void SetFocusDistance(double distance) { fields_.focusDistance = distance; }
    double GetLensDistance() const { return fields_.lensDistance; }
    void SetLensDistance(double distance) { fields_.lensDistance = distance; }
    double GetAperture() const { return fields_.aperture; }
    void SetAperture(double aperture) { fields_.aperture = aperture; }
    double GetThickness() const { return fields_.thickness; }
    void SetThickness(double thickness) { fields_.thickness = thickness; }
    bool GetPrecomputeSamples() const { return fields_.precomputeSamples != 0; }
    void SetPrecomputeSamples(bool on) { fields_.precomputeSamples = on ? 1 : 0; }
    int32_t GetLensRings() const { return fields_.lensRings; }
    void SetLensRings(int32_t rings) { fields_.lensRings = rings; }
    int32_t GetMinLensSamples() const { return fields_.minLensSamples; }
    void SetMinLensSamples(int32_t samples) { fields_.minLensSamples = samples; }
    int32_t GetMaxLensSamples() const { return fields_.maxLensSamples; }
    void SetMaxLensSamples(int32_t samples) { fields_.maxLensSamples = samples; }
    double GetMaxLensVariance() const { return fields_.maxLensVariance; }
    void SetMaxLensVariance(double variance) { fields_.maxLensVariance = variance; }
    double GetExposition() const { return fields_.exposition; }
    void SetExposition(double exposition) { fields_.exposition = exposition; }
    bool GetJitter() const { return fields_.jitter != 0; }
    void SetJitter(bool on) { fields_.jitter = on ? 1 : 0; }
    bool GetJitterShadows() const { return fields_.jitterShadows != 0; }
    void SetJitterShadows(bool on) { fields_.jitterShadows = on ? 1 : 0; }
    int32_t GetSamples() const { return fields_.samples; }
    void SetSamples(int32_t samples) { fields_.samples = samples; }
    int32_t GetShadowSamples() const { return fields_.shadowSamples; }
    void SetShadowSamples(int32_t samples) { fields_.shadowSamples = samples; }

private:
    void BindTracks();

    // Every stored field in declaration order, copied and loaded as one.
    struct Fields {
        double fovHorizontal = 60.0;
        double fovVertical = 45.0;
        double nearPlane = 0.1;
        double farPlane = 100.0;
        double roll = 0.0;
        QorVector up{0.0, 1.0, 0.0, 0.0};
        double focusDistance = 1.0;
        double lensDistance = 1.0;
        double aperture = 10.0;
        double thickness = 10.0;
        uint8_t precomputeSamples = 1;
        int32_t lensRings = 8;
        int32_t minLensSamples = 16;
        int32_t maxLensSamples = 64;
        double maxLensVariance = 0.001;
        double exposition = 0.5;
        uint8_t jitter = 0;
        uint8_t jitterShadows = 0;
        int32_t samples = 16;
        int32_t shadowSamples = 4;
    };

    Fields fields_;

    // The aim kept while the target lies on the eye; not part of the camera's data. The main thread
    // waits while the render thread evaluates the scene, so the two never share it.
    mutable QorVector lastDirection_{0.0, 0.0, 1.0, 0.0};
};
