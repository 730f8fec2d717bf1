#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <span>
#include <vector>

class QorGlobal;
class QorGlobalMap;
class QorPhotonMap;
class QorRenderSettings;
class QorWorld;

enum class QorSetupControl : int32_t { kCheck, kInteger, kNumber };

// A control of the render settings pages, bound through the settings' own setters so that the
// dialog and the "rendersetup" keys change the same fields.
struct QorSetupBinding {
    int32_t id;
    const char* label;
    QorSetupControl kind;
    double (*get)(const QorRenderSettings&);
    void (*set)(QorRenderSettings&, double);
};

// A control of the final-gather page: exactly one field is set.
struct QorGatherBinding {
    int32_t id;
    const char* label;
    uint8_t QorGlobalMap::*flag = nullptr;
    int32_t QorGlobalMap::*integer = nullptr;
    double QorGlobalMap::*real = nullptr;
};

// A control of the three photon-map pages, with its id on each (0: that page lacks it).
struct QorMapBinding {
    const char* label;
    int32_t ids[3];
    uint8_t QorPhotonMap::*flag = nullptr;
    int32_t QorPhotonMap::*integer = nullptr;
    double QorPhotonMap::*real = nullptr;
};

// A list entry and the camera node id it stands for.
struct QorSetupCamera {
    QorString name;
    int32_t id;
};

// The render setup dialog apart from its widgets: its pages and controls, the limits each page
// holds its fields to, the quality presets, and the configuration and photon files it reads and
// writes, over the engine's render settings and its three photon maps (edited in place).
class QorRenderSetupDialogModel {
public:
    enum Page : int {
        kFileOutput,
        kResolution,
        kOptions,
        kFinalGather,
        kGlobalMap,
        kCausticsMap,
        kMediaMap,
        kPageCount
    };
    enum AreaChoice : int { kRadial = 0, kConvexHull = 1, kFixed = 2 };

    static constexpr const char* kTitle = "Render Setup";
    static constexpr int32_t kDialogId = 140;
    static constexpr int32_t kTabsId = 1409;
    static constexpr int32_t kPresetId = 1460;
    static constexpr int32_t kLoadConfigurationId = 1002;
    static constexpr int32_t kSaveConfigurationId = 2740;
    static const char* const kPageCaptions[kPageCount];
    static const int32_t kPageResources[kPageCount];
    static constexpr int kPresetCount = 4;
    static const char* const kPresetNames[kPresetCount];
    static constexpr int kFormatCount = 10;
    static const char* const kFormatNames[kFormatCount];
    static constexpr int kSizePresetCount = 7;
    static const char* const kSizePresetNames[kSizePresetCount];
    static const char* const kGlowDecayNames[6];
    static const char* const kMapGroupTitles[3];
    static constexpr const char* kGatherFilter = "YFG Files (*.yfg)|*.yfg|All Files (*.*)|*.*||";
    static constexpr const char* kPhotonFilter = "YPM Files (*.ypm)|*.ypm|All Files (*.*)|*.*||";
    static constexpr int32_t kMinSize = 4;
    static constexpr int32_t kMaxSize = 4096;
    static constexpr int32_t kMaxRays = 32;

    // The edits and check boxes of the File Output, Resolution and Render Options pages.
    static std::span<const QorSetupBinding> Bindings(Page page);
    static std::span<const QorGatherBinding> GatherBindings();
    static std::span<const QorMapBinding> MapBindings();
    // The ids of a photon-map page's area radio buttons (radial, convex hull, fixed; 0 absent).
    static const int32_t* AreaIds(Page page);

    // Preview, Intermediate and Final (1..3) set their values; Custom (0) sets nothing.
    static void ApplyPreset(int index, QorRenderSettings& settings);
    // The size preset equal to the settings' size, or -1; choosing one sets width and height.
    static int SizePresetOf(const QorRenderSettings& settings);
    static void ApplySizePreset(int index, QorRenderSettings& settings);
    static void ApplyResolutionLimits(QorRenderSettings& settings);
    static void ApplyOptionsLimits(QorRenderSettings& settings);
    static void ApplyMapLimits(QorPhotonMap& map);
    // The media map knows radial and fixed only.
    static int GetAreaChoice(const QorPhotonMap& map);
    static void SetAreaChoice(QorPhotonMap& map, int choice);
    // Visible camera nodes that are not targets, sorted by name.
    static std::vector<QorSetupCamera> Cameras(const QorWorld* world);

    explicit QorRenderSetupDialogModel(QorGlobal& global);

    QorRenderSettings& GetSettings() const { return *settings_; }
    QorGlobalMap& GetGlobalMap() const { return *global_; }
    // The map a photon-map page edits.
    QorPhotonMap& GetMap(Page page) const;
    const QorWorld* GetWorld() const;
    QorString GetPhotonsFolder() const;

    bool SaveConfiguration(const QorString& path) const;
    bool LoadConfiguration(const QorString& path) const;
    // The path becomes the map's file name whether or not the file could be read or written.
    bool LoadPhotonFile(Page page, const QorString& path) const;
    bool SavePhotonFile(Page page, const QorString& path) const;
    bool LoadGatherFile(const QorString& path) const;
    bool SaveGatherFile(const QorString& path) const;

private:
    QorGlobal& engine_;
    QorRenderSettings* settings_;
    QorGlobalMap* global_;
};
