#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorRandom.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "render/QorPhotonArray.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderCopyHierarchy.h"
#include "render/QorGatherState.h"
#include "render/QorRenderFrameLimits.h"
#include "render/QorRenderStatistics.h"
#include "shading/QorSubsurfaceCoefficients.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QorCamera;
class QorGlobalMap;
class QorLight;
class QorObject;
class QorRenderHost;
class QorRenderSettings;
class QorRenderSink;
class QorRenderWorkerPool;
class QorShadingMachine;
class QorStructEnviorment;
class QorSurface;
class QorSurfaceMesh;
struct QorSubsurfaceSample;
class QorViewState;
class QorWorld;
class QorWorldNode;

// A light of the frame: the light with its node, its camera-space position and target, and the
// Object whose area sampler the frame built for it (none: -1). The scene's light is not written.
struct QorRenderLight {
    QorLight* light = nullptr;
    QorWorldNode* node = nullptr;
    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorVector target{0.0, 0.0, 1.0, 1.0};
    int32_t samplerObjectId = -1;
};

// A render node's render copies as the frame's tessellation left them, with their surface kinds:
// taken once per frame so that the workers' rays never walk an object's locked surface list.
struct QorRenderCopy {
    QorSurface* render = nullptr;
    int32_t kind = 0;
};
// An object of many surfaces also has a hierarchy over its copies' boxes (item i is copy i), so
// that a ray meets the copies near its path instead of walking them all.
struct QorRenderNodeCopies {
    QorObject* object = nullptr;
    std::vector<QorRenderCopy> copies;
    std::unique_ptr<QorRenderCopyHierarchy> hierarchy;
    // Every copy is a render mesh, whose hit sets every field a later test reads.
    bool allMeshes = false;
};

// The per-render state of whatever renders (the render thread, the view renderer, the material
// preview): the scene it renders from, the camera with its projection and lens settings, the
// frame's nodes and lights, the lens table, 32 shading machines (one per ray nesting level), its
// own random generator and the statistics. A context belongs to one thread.
//
// Per frame: StartFrame, TessellateScene, the optional preparation steps, the pixels, EndFrame.
// Every scene evaluation runs under the host's busy word (2), held until what is built from the
// evaluated scene is done.
class QorRenderContext {
public:
    static constexpr int kMachineCount = 32;
    static constexpr int32_t kAreaSamplerSize = 4096;
    // A camera may ask for any number of lens samples; the table holds at most this many.
    static constexpr int32_t kMaxLensSamples = 65536;
    static constexpr const char* kNoCameraMessage = "Please select a render camera.";
    static constexpr const char* kNoImagesMessage = "Not enough memory for the render images.";

    // Makes the 32 shading machines, each when a context first asks for it; until the shading
    // language installs their maker the slots stay empty.
    using MachineMaker = std::function<std::unique_ptr<QorShadingMachine>()>;
    static void SetMachineMaker(MachineMaker maker);

    // Without a sink nothing is reported and nothing stops a step; without a host no busy word is
    // taken, nothing is selected and the frame end restores time 0.
    explicit QorRenderContext(QorRenderSink* sink = nullptr, QorRenderHost* host = nullptr);
    QorRenderContext(const QorRenderContext&) = delete;
    QorRenderContext& operator=(const QorRenderContext&) = delete;
    // Releases what a frame left (EndFrame's work, without evaluating the scene); a worker
    // releases nothing it borrowed.
    ~QorRenderContext();

    // A pass worker's context: the frame's read-only data (settings, camera and lens, nodes,
    // lights, lens table, limits, pass flag) taken from the frame context, which keeps owning it.
    // The worker keeps its own machines, statistics and generator. Call with every worker idle.
    void BorrowFrame(const QorRenderContext& frame);
    // Forgets what BorrowFrame took, releasing nothing.
    void ReturnFrame();
    // Adds a worker's statistics and samples that were not finite to this context's.
    void AddCounts(const QorRenderContext& worker);

    // Evaluates the scene at the time, sets the camera up, lists the nodes and lights, draws the
    // lens table and clears the statistics. False, with the reason logged and given to the sink,
    // when there is no usable camera. The images are the render job's: a frame holds none.
    bool StartFrame(QorRenderSettings* settings, QorStructEnviorment* environment, QorWorld* world, double time);
    // From the settings' camera node, its camera and its target; false when one is missing.
    bool SetupCamera(const QorRenderSettings& settings);
    void BuildLightList();
    void ReleaseLightList();
    void PrecomputeLensSamples();
    void ClearStatistics();
    // The frame start of a render into a view: the camera from the view record, the nodes and
    // lights; the scene is not evaluated, no lens table is drawn and the statistics are kept.
    // False when the view's camera cannot be set up (no view type, or its node is gone).
    bool StartFrameForView(QorRenderSettings* settings, QorStructEnviorment* environment, QorWorld* world,
                           const QorViewState& view, double time);
    bool SetupCameraFromView(const QorViewState& view);
    // Releases the frame's render surfaces, nodes, lights and lens table, then restores the scene
    // at the host's current time.
    void EndFrame();

    // Frame preparation: render surfaces at the frame time; start and end surfaces with motion
    // paths of the moving nodes. A command word cuts the tessellation short between surfaces; the
    // next call goes on from the surface it stopped at. True once every surface is built.
    bool TessellateScene();
    void CreateMotionBlurVectors();
    // With gi on: the photon maps that are enabled and not locked are rebuilt (on the pool's
    // workers when one is given, else on this thread), balanced and given their precomputed
    // values, and the irradiance cache is reset. A command word cuts it short; the next call
    // goes on where it stopped (a precompute starts over). True once every step is done.
    bool PrecomputeGlobalIllumination(QorRenderWorkerPool* pool = nullptr);
    // Subsurface irradiance and the sample octree of every mesh that has samples. A command word
    // cuts it short and gives false; the next call starts the step over.
    bool SetupSubsurfaceScattering();
    // The irradiance at every sample point of the node's mesh, on this context alone, each point
    // with a generator seeded from the frame and its index.
    void ComputeSubsurfaceIrradiance(const QorWorldNode& node, QorSubsurfaceSample* points, int32_t count);
    // For a render mesh whose surface's material has subsurface scattering on: its sample points,
    // placed with a generator seeded from the frame, the node and the surface, then relaxed.
    void BuildSubsurfacePoints(const QorWorldNode& node, int32_t surface, QorSurface* copy);
    // Every material's subsurface coefficients for the frame, into the table the render readers
    // take them from (the materials' own fields are the interface thread's). Run by the
    // tessellation and again by the subsurface set-up.
    void BuildSubsurfaceTable();
    // The frame's subsurface coefficients of the material, or null before the table is built (or
    // for an id that is no material). Shared read-only with the workers.
    const QorSubsurfaceCoefficients* FindSubsurfaceCoefficients(int32_t materialId) const;
    // Tessellation, motion blur when the settings ask for it, the two steps above and the
    // snapshot of the render copies.
    void PrepareFrame();
    // After the preparation: every render node's render copies, which the rays then read instead
    // of the objects' lists. Released by EndFrame; without it the rays ask the objects.
    void SnapshotRenderCopies();
    // The hierarchy over the copies of an object of many surfaces; none over a few.
    static void BuildSurfaceHierarchy(QorRenderNodeCopies& entry);
    // The snapshot's hierarchy over the render leaves, in the node walk's order; null without a
    // snapshot, and in a frame with motion blur (whose time samples the walk keeps).
    const QorRenderCopyHierarchy* GetCopyHierarchy() const { return hierarchy_.get(); }
    // The node's snapshot, or null (no snapshot, or not a render node).
    const QorRenderNodeCopies* FindRenderCopies(const QorWorldNode& node) const {
        if (!copies_)
            return nullptr;
        const auto found = copies_->find(&node);
        return found != copies_->end() ? &found->second : nullptr;
    }

    // A point of the lens of the given index: ring index mod rings, at a random angle and a
    // random radius within the ring (x, y, 0, 1).
    QorVector GetLensSample(int32_t index);
    // Column and row of a camera-space point (rows grow downward); the pixel sampler inverts it.
    void ProjectToImage(const QorVector& point, double& column, double& row) const;

    // --- Pixel sampling ---

    // The colour at image point (x, y): the camera ray, or with focus blur a bundle through the
    // thin lens; gamma on red, green and blue. glow receives the sample's glow (no gamma). A
    // sample that is not finite counts as black and is counted.
    QorColor RenderPixel(double x, double y, QorColor& glow);
    // The second-pass pixel from the four corner samples of the work images (4 floats a point,
    // gridWidth × gridHeight points; no glow image: none), refined by the grid or recursively.
    // glow comes in as the accumulator, (0, 0, 0, 1), and leaves as the pixel's glow.
    QorColor RenderPixelAdaptive(int32_t column, int32_t row, int32_t gridWidth, int32_t gridHeight,
                                 const float* workColour, const float* workGlow, QorColor& glow);
    // Corners: top-left, top-right, bottom-left, bottom-right. Appends to the lists (room for
    // kSampleListSize) while count is at most kSampleListLimit.
    void RefineSamples(double cx, double cy, double half, double threshold, int32_t depth, int32_t maxLevel,
                       const QorColor corners[4], int32_t& count, QorColor* colours, QorColor* glows);
    // The image point (x, y, 0, 1) of a camera-space point; (0, 0, 0, 0) behind the near plane.
    QorVector ProjectToScreen(const QorVector& point) const;
    // The point in focus for an image-plane point; the thin lens must be usable.
    QorVector GetFocalPoint(double x, double y) const;
    // Whether the lens settings give a finite focal point and projection.
    bool HasUsableLens() const;
    static double LensRayWeight(const QorVector& imagePoint, const QorVector& lensPoint);
    static double ColorContrast(int32_t count, const QorColor* colours);

    static constexpr int32_t kSampleListSize = 512;
    static constexpr int32_t kSampleListLimit = 500;
    // Grid supersampling per axis: 5 + 22 × 22 entries fit the lists.
    static constexpr int32_t kMaxGridSamples = 22;

    // Whether the node is rendered: not a target, shown, selected when only the selection is,
    // an Object node.
    bool IsRenderNode(const QorWorldNode& node) const;
    // The Object the node's stack made, or null.
    QorObject* FindNodeObject(const QorWorldNode& node) const;

    int32_t NextRayId() { return rayId_++; }
    int64_t* GetStatistics() { return statistics_.data(); }
    const QorRenderStatistics::Counters& GetCounters() const { return statistics_; }
    QorRandom& GetRandom() { return random_; }

    QorRenderSink* GetSink() const { return sink_; }
    QorWorld* GetWorld() const { return world_; }
    QorRenderSettings* GetSettings() const { return settings_; }
    QorStructEnviorment* GetEnvironment() const { return environment_; }
    const QorRenderFrameLimits& GetLimits() const { return limits_; }
    double GetTime() const { return time_; }
    // The length of every radiance ray, the distance that stands for no hit: the host's far
    // distance, read when the frame starts.
    double GetFarDistance() const { return farDistance_; }
    void SetFarDistance(double distance) { farDistance_ = distance; }
    double GetHalfWidth() const { return halfWidth_; }
    double GetHalfHeight() const { return halfHeight_; }
    double GetPixelScaleX() const { return pixelScaleX_; }
    double GetPixelScaleY() const { return pixelScaleY_; }
    double GetImagePlaneDistance() const { return imagePlaneDistance_; }
    const QorMatrix& GetCameraMatrix() const { return cameraMatrix_; }
    const QorMatrix& GetCameraToWorld() const { return cameraToWorld_; }
    const QorVector& GetCameraTarget() const { return cameraTarget_; }
    bool IsSecondPass() const { return secondPass_; }
    void SetSecondPass(bool on) { secondPass_ = on; }

    double GetNearPlane() const { return nearPlane_; }
    double GetFarPlane() const { return farPlane_; }
    double GetFocusDistance() const { return focusDistance_; }
    double GetLensDistance() const { return lensDistance_; }
    double GetAperture() const { return aperture_; }
    double GetThickness() const { return thickness_; }
    bool GetPrecomputeLensSamples() const { return precomputeLensSamples_; }
    int32_t GetLensRings() const { return lensRings_; }
    int32_t GetMinLensSamples() const { return minLensSamples_; }
    int32_t GetMaxLensSamples() const { return maxLensSamples_; }
    double GetVarianceThreshold() const { return varianceThreshold_; }
    double GetExposition() const { return exposition_; }
    bool GetJitterSamples() const { return jitterSamples_; }
    bool GetJitterShadowSamples() const { return jitterShadowSamples_; }
    int32_t GetMotionBlurSamples() const { return motionBlurSamples_; }
    int32_t GetMotionBlurShadowSamples() const { return motionBlurShadowSamples_; }

    const std::vector<QorWorldNode*>& GetNodes() const { return nodes_; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    const std::vector<QorRenderLight>& GetLights() const { return lights_; }
    int32_t GetLightCount() const { return static_cast<int32_t>(lights_.size()); }
    const std::vector<QorVector>& GetLensTable() const { return lensTable_; }
    QorShadingMachine* GetMachine(int index) const;
    int32_t GetNextMachine() const { return nextMachine_; }
    void SetNextMachine(int32_t index) { nextMachine_ = index; }
    // The global map's final-gather output: 0 irradiance, 1 radiance, 2 global, 3 final (the
    // default until the maps are built).
    int32_t GetFinalGatherOutput() const { return finalGatherOutput_; }
    void SetFinalGatherOutput(int32_t output) { finalGatherOutput_ = output; }
    // This context's record for photon searches: estimates write their results there, never
    // into the shared maps.
    QorPhotonQuery& GetPhotonQuery() { return photonQuery_; }
    // The irradiance cache's use by this context's lookups; a worker borrowing a frame reads it only.
    QorGatherState& GetGatherState() { return gather_; }
    // The global photon map of the settings (with the final gather and the cache), or null.
    QorGlobalMap* GetGlobalMap() const;
    // Samples of the frame that were not finite and were taken as black.
    int64_t GetNonFiniteSamples() const { return nonFiniteSamples_; }

private:
    // Under the busy word: the world at the time, its transforms from the identity root.
    void EvaluateWorld(double time);
    void TakeBusyWord();
    void ReleaseBusyWord();
    void Log(const QorString& line) const;
    void Fail(const QorString& text) const;
    bool IsStopRequested() const;
    bool IsMovingNode(const QorWorldNode& node) const;
    QorMatrix RenderMatrix(const QorWorldNode& node) const;
    // The log lines of a new render surface.
    void LogRenderSurface(const QorWorldNode& node, const QorString& surfaceName, const QorSurface* copy) const;
    // Builds the shutter surfaces of the moving nodes at the evaluated time (end: false for start).
    void BuildShutterSurfaces(bool end);
    void ReleaseNodeSurfaces();
    // The leaf table and hierarchy over the snapshot's copies: the node tree's walk, done once.
    void BuildCopyHierarchy(const QorWorldNode* node, QorRenderCopyHierarchy& hierarchy) const;

    QorRenderSink* sink_;
    QorRenderHost* host_;
    double halfWidth_ = 160.0;
    double halfHeight_ = 120.0;
    double pixelScaleX_ = 1.0;
    double pixelScaleY_ = 1.0;
    double imagePlaneDistance_ = 1.0;
    double time_ = 0.0;
    double farDistance_ = 10000.0;
    QorWorld* world_ = nullptr;
    QorRenderSettings* settings_ = nullptr;
    QorStructEnviorment* environment_ = nullptr;
    QorMatrix cameraMatrix_ = MatrixIdentity();
    QorMatrix cameraToWorld_ = MatrixIdentity();
    QorVector cameraTarget_{0.0, 0.0, 0.0, 1.0};
    int32_t rayId_ = 1;
    bool secondPass_ = false;
    bool borrowed_ = false;

    double nearPlane_ = 0.1;
    double farPlane_ = 100.0;
    double focusDistance_ = 1.0;
    double lensDistance_ = 1.0;
    double aperture_ = 10.0;
    double thickness_ = 10.0;
    bool precomputeLensSamples_ = true;
    int32_t lensRings_ = 8;
    int32_t minLensSamples_ = 16;
    int32_t maxLensSamples_ = 64;
    double varianceThreshold_ = 0.001;
    double exposition_ = 0.5;
    bool jitterSamples_ = false;
    bool jitterShadowSamples_ = false;
    int32_t motionBlurSamples_ = 16;
    int32_t motionBlurShadowSamples_ = 4;

    std::vector<QorWorldNode*> nodes_;
    // Where a stopped tessellation goes on: the node and its surface.
    size_t tessellateNode_ = 0;
    int32_t tessellateSurface_ = 0;
    // Where a stopped global-illumination step goes on: its step, whether the step's line is
    // written, and the photon build's light and row.
    int32_t giStep_ = 0;
    bool giStepBegun_ = false;
    QorPhotonBuildCursor giBuild_;
    std::vector<QorRenderLight> lights_;
    std::vector<QorVector> lensTable_;
    // Shared with the workers that borrow the frame; read-only once taken.
    std::shared_ptr<const std::unordered_map<const QorWorldNode*, QorRenderNodeCopies>> copies_;
    std::shared_ptr<const QorRenderCopyHierarchy> hierarchy_;
    std::shared_ptr<const std::unordered_map<int32_t, QorSubsurfaceCoefficients>> subsurfaceTable_;
    MachineMaker machineMaker_;
    // Each made on its first GetMachine; a context is used by one thread at a time.
    mutable std::array<std::unique_ptr<QorShadingMachine>, kMachineCount> machines_;
    int32_t nextMachine_ = 0;
    int32_t finalGatherOutput_ = 3;
    QorGatherState gather_;
    int64_t nonFiniteSamples_ = 0;
    QorRenderStatistics::Counters statistics_{};
    QorRandom random_{QorRandom::kStartSeed};
    QorRenderFrameLimits limits_;
    QorPhotonQuery photonQuery_;
};
