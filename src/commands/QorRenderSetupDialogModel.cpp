/*
 * Supplies the data and rules of the render setup dialog without touching a widget. Constant
 * tables tie control ids to fields of the render settings and photon maps, and the static
 * functions hold those fields to their limits or fill them from presets. An instance works on the
 * engine's own objects in place, so an edit takes effect at once and there is no copy to commit or
 * discard. Setting a value through a binding does not limit it; the matching Apply…Limits function
 * has to run afterwards.
 */
#include "commands/QorRenderSetupDialogModel.h"

#include "engine/QorGlobal.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderConfigFile.h"
#include "render/QorRenderSettings.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

namespace {

using S = QorRenderSettings;
using K = QorSetupControl;
using G = QorGlobalMap;
using M = QorPhotonMap;

// Values travel as double whatever the field's type. A check box counts anything but 0.0 as on,
// and an integer field drops the fraction, so 2.9 is stored as 2; the value must fit an int32_t
// before the cast.
const QorSetupBinding kFileOutputBindings[] = {
    {1014, "Single Frame", K::kCheck, [](const S& s) -> double { return s.GetSingleFrame(); },
     [](S& s, double v) { s.SetSingleFrame(v != 0.0); }},
    {1031, "Don't Save (View only)", K::kCheck, [](const S& s) -> double { return s.GetNoSave(); },
     [](S& s, double v) { s.SetNoSave(v != 0.0); }},
    {1085, "Start Frame", K::kInteger, [](const S& s) -> double { return s.GetStartFrame(); },
     [](S& s, double v) { s.SetStartFrame(static_cast<int32_t>(v)); }},
    {1086, "End Frame", K::kInteger, [](const S& s) -> double { return s.GetEndFrame(); },
     [](S& s, double v) { s.SetEndFrame(static_cast<int32_t>(v)); }},
    {1008, "By Frame", K::kInteger, [](const S& s) -> double { return s.GetByFrame(); },
     [](S& s, double v) { s.SetByFrame(static_cast<int32_t>(v)); }},
};

// Width, height and the region have their own controls on the page.
const QorSetupBinding kResolutionBindings[] = {
    {1405, "Enable", K::kCheck, [](const S& s) -> double { return s.GetAAEnable(); },
     [](S& s, double v) { s.SetAAEnable(v != 0.0); }},
    {1403, "Jitter", K::kCheck, [](const S& s) -> double { return s.GetAAJitter(); },
     [](S& s, double v) { s.SetAAJitter(v != 0.0); }},
    {1404, "Recursive", K::kCheck, [](const S& s) -> double { return s.GetAARecursive(); },
     [](S& s, double v) { s.SetAARecursive(v != 0.0); }},
    {1037, "Min Samples Grid Size", K::kInteger, [](const S& s) -> double { return s.GetAAMinSamples(); },
     [](S& s, double v) { s.SetAAMinSamples(static_cast<int32_t>(v)); }},
    {1034, "Max Samples Grid Size", K::kInteger, [](const S& s) -> double { return s.GetAAMaxSamples(); },
     [](S& s, double v) { s.SetAAMaxSamples(static_cast<int32_t>(v)); }},
    {1005, "Max Recursive Level", K::kInteger, [](const S& s) -> double { return s.GetAAMaxLevel(); },
     [](S& s, double v) { s.SetAAMaxLevel(static_cast<int32_t>(v)); }},
    {1036, "Contrast Threshold", K::kNumber, [](const S& s) -> double { return s.GetAAContrast(); },
     [](S& s, double v) { s.SetAAContrast(v); }},
    {1039, "Soften (Blur)", K::kNumber, [](const S& s) -> double { return s.GetAABlur(); },
     [](S& s, double v) { s.SetAABlur(v); }},
    {2547, "Gamma Correction", K::kNumber, [](const S& s) -> double { return s.GetGamma(); },
     [](S& s, double v) { s.SetGamma(v); }},
};

// The glow decay list has its own control on the page.
const QorSetupBinding kOptionsBindings[] = {
    {1615, "Enable Shadows", K::kCheck, [](const S& s) -> double { return s.GetShadows(); },
     [](S& s, double v) { s.SetShadows(v != 0.0); }},
    {1043, "Enable Soft Shadows", K::kCheck, [](const S& s) -> double { return s.GetSoftShadows(); },
     [](S& s, double v) { s.SetSoftShadows(v != 0.0); }},
    {1045, "Secondary Rays", K::kCheck, [](const S& s) -> double { return s.GetSecondaryRays(); },
     [](S& s, double v) { s.SetSecondaryRays(v != 0.0); }},
    {1040, "Max Secondary Rays", K::kInteger, [](const S& s) -> double { return s.GetMaxRays(); },
     [](S& s, double v) { s.SetMaxRays(static_cast<int32_t>(v)); }},
    {1047, "Global Illumination", K::kCheck, [](const S& s) -> double { return s.GetGI(); },
     [](S& s, double v) { s.SetGI(v != 0.0); }},
    {1046, "Participating Media", K::kCheck, [](const S& s) -> double { return s.GetMedia(); },
     [](S& s, double v) { s.SetMedia(v != 0.0); }},
    {2447, "Focus Blur", K::kCheck, [](const S& s) -> double { return s.GetFocusBlur(); },
     [](S& s, double v) { s.SetFocusBlur(v != 0.0); }},
    {1219, "Motion Blur", K::kCheck, [](const S& s) -> double { return s.GetMotionBlur(); },
     [](S& s, double v) { s.SetMotionBlur(v != 0.0); }},
    {2475, "Fog", K::kCheck, [](const S& s) -> double { return s.GetFog(); },
     [](S& s, double v) { s.SetFog(v != 0.0); }},
    {1714, "Post-Processing Effects", K::kCheck, [](const S& s) -> double { return s.GetPostProcessing(); },
     [](S& s, double v) { s.SetPostProcessing(v != 0.0); }},
    {2649, "Glow Size", K::kNumber, [](const S& s) -> double { return s.GetGlowSize(); },
     [](S& s, double v) { s.SetGlowSize(v); }},
    {2650, "Glow Intensity", K::kNumber, [](const S& s) -> double { return s.GetGlowIntensity(); },
     [](S& s, double v) { s.SetGlowIntensity(v); }},
    {1007, "Source Color (%)", K::kNumber, [](const S& s) -> double { return s.GetGlowSourceColor(); },
     [](S& s, double v) { s.SetGlowSourceColor(v); }},
    {1720, "Source Color Modulation", K::kCheck, [](const S& s) -> double { return s.GetGlowSourceMod(); },
     [](S& s, double v) { s.SetGlowSourceMod(v != 0.0); }},
    {1721, "Exclude Glow Source", K::kCheck, [](const S& s) -> double { return s.GetGlowSourceExclude(); },
     [](S& s, double v) { s.SetGlowSourceExclude(v != 0.0); }},
    {2452, "Bounding Surfaces", K::kInteger, [](const S& s) -> double { return s.GetBoundingThreshold(); },
     [](S& s, double v) { s.SetBoundingThreshold(static_cast<int32_t>(v)); }},
    {2453, "Acceleration Struct", K::kInteger, [](const S& s) -> double { return s.GetAccelerationThreshold(); },
     [](S& s, double v) { s.SetAccelerationThreshold(static_cast<int32_t>(v)); }},
    {2451, "Grid Size Ratio (%)", K::kNumber, [](const S& s) -> double { return s.GetGridSizeRatio(); },
     [](S& s, double v) { s.SetGridSizeRatio(v); }},
    {2455, "Min Grid Size", K::kInteger, [](const S& s) -> double { return s.GetMinGridSize(); },
     [](S& s, double v) { s.SetMinGridSize(static_cast<int32_t>(v)); }},
    {2454, "Max Grid Size", K::kInteger, [](const S& s) -> double { return s.GetMaxGridSize(); },
     [](S& s, double v) { s.SetMaxGridSize(static_cast<int32_t>(v)); }},
    {2401, "Use SAH Heuristic", K::kCheck, [](const S& s) -> double { return s.GetUseSAH(); },
     [](S& s, double v) { s.SetUseSAH(v != 0.0); }},
    {2399, "Triangle Threshold", K::kInteger, [](const S& s) -> double { return s.GetKdLeafSize(); },
     [](S& s, double v) { s.SetKdLeafSize(static_cast<int32_t>(v)); }},
    {2400, "Max Tree Depth", K::kInteger, [](const S& s) -> double { return s.GetKdDepthLimit(); },
     [](S& s, double v) { s.SetKdDepthLimit(static_cast<int32_t>(v)); }},
};

// The columns after the label are flag, integer and real, in that order, and a nullptr fills each
// one skipped before the field in use. Max Cache Radius therefore needs two of them to reach the
// double column. Ids are unique within a page only: 1720 is also used by the render options and by
// the global map page, so look an id up together with its page.
const QorGatherBinding kGatherBindings[] = {
    {1369, "Enable", &G::gatherEnable},
    {1371, "Lock", &G::gatherLock},
    {1363, "Gather Samples (\xC2\xB2)", nullptr, &G::samples},
    {1379, "Max Cache Radius", nullptr, nullptr, &G::maxradius},
    {1380, "Max Angle", nullptr, nullptr, &G::maxangle},
    {1381, "Min Allowed Weight", nullptr, nullptr, &G::allowedweight},
    {1382, "Min Required Weight", nullptr, nullptr, &G::requiredweight},
    {1401, "Min Distance", nullptr, nullptr, &G::mindistance},
    {1399, "View Cache", &G::viewcache},
    {1400, "Use Gradients", &G::gradients},
    {2578, "Use Direct Illumination", &G::direct},
    {1720, "Use Global Photon Map", &G::photonmap},
    {1377, "Auto Load", &G::gatherAutoload},
    {1378, "Auto Save", &G::gatherAutosave},
};

// The three ids stand for the global, caustics and media pages in that order; Photons per Step,
// with {0, 0, 2627}, appears on the media page alone. Labels can't serve as keys, because Enable
// and Lock each occur twice: first for the map itself, then for its irradiance fields. Skip an id
// of 0 before searching for a control.
const QorMapBinding kMapBindings[] = {
    {"Enable", {1330, 1331, 2616}, &M::enable},
    {"Lock", {1353, 1357, 0}, &M::lock},
    {"Store Direct Illumination", {1367, 0, 0}, &M::storedirect},
    {"Use Filter", {2582, 1394, 0}, &M::filter},
    {"Use Projection Maps", {2580, 2542, 0}, &M::projectionmaps},
    {"Max Search Size", {1006, 1335, 2618}, nullptr, &M::searchcount},
    {"Max Search Radius", {1007, 1336, 2619}, nullptr, nullptr, &M::searchradius},
    {"Density Control Radius", {1468, 2608, 2621}, nullptr, nullptr, &M::searchdensity},
    {"Max Light Iterations", {1373, 1392, 0}, nullptr, &M::lightiterations},
    {"Intensity Cooeficient", {1372, 1391, 2620}, nullptr, nullptr, &M::cooef},
    {"Photons per Step", {0, 0, 2627}, nullptr, &M::mediasteps},
    {"Auto Load", {1356, 1358, 2623}, &M::autoload},
    {"Auto Save", {1355, 1359, 2624}, &M::autosave},
    {"Enable", {2537, 0, 2628}, &M::irradianceenable},
    {"Lock", {1720, 0, 2629}, &M::irradiancelock},
};

// Rows follow the page order global, caustics, media, and columns follow AreaChoice. The 0 in the
// last row is the convex hull button the media page doesn't have.
constexpr int32_t kAreaIds[3][3] = {{1880, 1881, 2581}, {2583, 2584, 2585}, {2614, 0, 2615}};

// Width, then height, in the same order as kSizePresetNames; a row added or moved here needs the
// same change there, or the list would show one size and set another.
constexpr int32_t kSizes[QorRenderSetupDialogModel::kSizePresetCount][2] = {
    {160, 120}, {320, 240}, {480, 360}, {640, 480}, {720, 480}, {800, 600}, {1024, 768}};

// Preview, Intermediate, Final.
struct Preset {
    // The rows of kPresets are filled by position, so reordering these members would silently give
    // values to the wrong settings wherever the types still convert.
    int32_t aamaxsamples, aamaxlevel;
    double aacontrast;
    bool aaenable, shadows, softshadows, secondaryrays;
    int32_t maxrays;
    bool media, focusblur, motionblur, postprocessing;
};
// There is no row for Custom, so list index 1 (Preview) is row 0 here.
constexpr Preset kPresets[3] = {
    {1, 3, 0.5, false, false, false, false, 3, false, false, false, false},
    {3, 3, 0.3, true, true, false, true, 4, false, false, false, false},
    {4, 5, 0.1, true, true, true, true, 8, true, true, true, true},
};

} // namespace

// Indexed by Page, as is kPageResources below; both must keep the order of the enum.
const char* const QorRenderSetupDialogModel::kPageCaptions[kPageCount] = {
    "File Output", "Resolution and Anti-Alliasing", "Render Options", "Final Gather", "GI Global", "GI Caustics",
    "GI Media"};
const int32_t QorRenderSetupDialogModel::kPageResources[kPageCount] = {343, 344, 342, 356, 345, 198, 362};
// The index into this list is what ApplyPreset takes, with Custom at 0.
const char* const QorRenderSetupDialogModel::kPresetNames[kPresetCount] = {
    "Custom Quality", "Preview Quality", "Intermediate Quality", "Final Render Quality"};
const char* const QorRenderSetupDialogModel::kFormatNames[kFormatCount] = {
    "AVI (avi)",   "Warcraft 3 (blp)", "Windows Bitmap (bmp)", "OpenEXR (exr)", "GIF (gif)", "HDR (hdr)",
    "JPEG (jpeg)", "PNG (png)",        "TIFF (tiff",           "Targa (tga)"};
const char* const QorRenderSetupDialogModel::kSizePresetNames[kSizePresetCount] = {
    "160 * 120", "320 * 240", "480 * 360", "640 * 480", "720 * 480", "800 * 600", "1024 * 768"};
const char* const QorRenderSetupDialogModel::kGlowDecayNames[6] = {"None",      "Root",        "Linear",
                                                                   "Quadratic", "Exponential", "Sphere"};
// Same order as the three map pages, so a page's title is at page - kGlobalMap.
const char* const QorRenderSetupDialogModel::kMapGroupTitles[3] = {"Global Photon Map", "Caustics Photon Map",
                                                                   "Media Photon Map"};

// The spans refer to constant tables with static lifetime, so callers may keep them. The final
// gather and photon map pages get an empty span here, since their controls are bound to map
// members through GatherBindings and MapBindings instead.
std::span<const QorSetupBinding> QorRenderSetupDialogModel::Bindings(Page page) {
    switch (page) {
    case kFileOutput:
        return kFileOutputBindings;
    case kResolution:
        return kResolutionBindings;
    case kOptions:
        return kOptionsBindings;
    default:
        return {};
    }
}

std::span<const QorGatherBinding> QorRenderSetupDialogModel::GatherBindings() {
    return kGatherBindings;
}

std::span<const QorMapBinding> QorRenderSetupDialogModel::MapBindings() {
    return kMapBindings;
}

// Points at three ids, to be indexed by AreaChoice. The caustics page is 5 and kGlobalMap is 4,
// which picks row 1; a page outside the map pages gives null, so check before indexing.
const int32_t* QorRenderSetupDialogModel::AreaIds(Page page) {
    return page >= kGlobalMap && page <= kMediaMap ? kAreaIds[page - kGlobalMap] : nullptr;
}

// Index 0 and anything outside 1 to 3 leave the settings as they are. Index 2, for example, reads
// row 1: at most 3 samples, contrast 0.3 and 4 secondary rays.
void QorRenderSetupDialogModel::ApplyPreset(int index, QorRenderSettings& s) {
    if (index < 1 || index > 3)
        return;
    const Preset& p = kPresets[index - 1];
    // The settings given as literals here are the same for the three presets and are written
    // anyway, so that nothing from an earlier manual edit survives. Choosing a preset thus turns
    // global illumination and fog off. Image size, gamma, glow and the acceleration fields are not
    // touched.
    s.SetAAMinSamples(1);
    s.SetAAMaxSamples(p.aamaxsamples);
    s.SetAAMaxLevel(p.aamaxlevel);
    s.SetAAContrast(p.aacontrast);
    s.SetAABlur(0.0);
    s.SetAAEnable(p.aaenable);
    s.SetAAJitter(true);
    s.SetAARecursive(false);
    s.SetShadows(p.shadows);
    s.SetSoftShadows(p.softshadows);
    s.SetSecondaryRays(p.secondaryrays);
    s.SetMaxRays(p.maxrays);
    s.SetGI(false);
    s.SetMedia(p.media);
    s.SetFocusBlur(p.focusblur);
    s.SetMotionBlur(p.motionblur);
    s.SetFog(false);
    s.SetPostProcessing(p.postprocessing);
}

// Both dimensions have to match exactly: 640 by 480 gives 3, while 640 by 481 gives -1.
int QorRenderSetupDialogModel::SizePresetOf(const QorRenderSettings& settings) {
    for (int i = 0; i < kSizePresetCount; ++i) {
        if (kSizes[i][0] == settings.GetWidth() && kSizes[i][1] == settings.GetHeight())
            return i;
    }
    return -1;
}

// The range check also takes the -1 that SizePresetOf returns for a custom size, which then
// changes nothing.
void QorRenderSetupDialogModel::ApplySizePreset(int index, QorRenderSettings& settings) {
    if (index < 0 || index >= kSizePresetCount)
        return;
    settings.SetWidth(kSizes[index][0]);
    settings.SetHeight(kSizes[index][1]);
}

// Brings the fields of the resolution page into range, in an order that matters: the size first,
// since the region is cut to it, then the region, then the sampling fields. Running it again on
// its own result changes nothing.
void QorRenderSetupDialogModel::ApplyResolutionLimits(QorRenderSettings& s) {
    const int32_t width = std::clamp(s.GetWidth(), kMinSize, kMaxSize);
    const int32_t height = std::clamp(s.GetHeight(), kMinSize, kMaxSize);
    s.SetWidth(width);
    s.SetHeight(height);
    int32_t startColumn = std::max(s.GetRegionStartColumn(), 0);
    int32_t startRow = std::max(s.GetRegionStartRow(), 0);
    // End columns and rows are inclusive, hence the minus one: with a width of 640 the last valid
    // column is 639.
    int32_t endColumn = s.GetRegionEndColumn() >= width ? width - 1 : s.GetRegionEndColumn();
    int32_t endRow = s.GetRegionEndRow() >= height ? height - 1 : s.GetRegionEndRow();
    // A region left empty by the cuts is widened to the full extent on that axis alone. With a
    // width of 640, columns 700 to 900 become 700 to 639 and then 0 to 639, while the rows keep
    // their own range. A negative end also lands here, because the start is at least 0.
    if (startColumn > endColumn) {
        startColumn = 0;
        endColumn = width - 1;
    }
    if (startRow > endRow) {
        startRow = 0;
        endRow = height - 1;
    }
    s.SetRegion(s.GetRegionEnabled(), startColumn, startRow, endColumn, endRow);
    // The minimum is settled first because it is the lower bound for the maximum. Holding it to 16
    // also keeps the bounds of the next clamp in order, which std::clamp requires. A minimum of 20
    // with a maximum of 2 ends as 16 and 16.
    const int32_t minSamples = std::clamp(s.GetAAMinSamples(), 1, 16);
    s.SetAAMinSamples(minSamples);
    s.SetAAMaxSamples(std::clamp(s.GetAAMaxSamples(), minSamples, 16));
    s.SetAAContrast(std::clamp(s.GetAAContrast(), 0.01, 1.0));
    s.SetAAMaxLevel(std::clamp(s.GetAAMaxLevel(), 1, 8));
    s.SetAABlur(std::clamp(s.GetAABlur(), 0.0, 1.0));
    s.SetGamma(std::clamp(s.GetGamma(), 0.1, 10.0));
}

// Brings the fields of the render options page into range. Glow intensity, the two thresholds and
// the leaf size have a lower bound only, so large values pass unchanged.
void QorRenderSetupDialogModel::ApplyOptionsLimits(QorRenderSettings& s) {
    s.SetMaxRays(std::clamp(s.GetMaxRays(), 0, kMaxRays));
    s.SetGlowSize(std::clamp(s.GetGlowSize(), 0.0, 128.0));
    s.SetGlowIntensity(std::max(s.GetGlowIntensity(), 0.0));
    s.SetGlowSourceColor(std::clamp(s.GetGlowSourceColor(), 0.0, 100.0));
    s.SetBoundingThreshold(std::max(s.GetBoundingThreshold(), 1));
    s.SetAccelerationThreshold(std::max(s.GetAccelerationThreshold(), 1));
    s.SetGridSizeRatio(std::clamp(s.GetGridSizeRatio(), 1.0, 100.0));
    s.SetMinGridSize(std::clamp(s.GetMinGridSize(), 1, 128));
    s.SetMaxGridSize(std::clamp(s.GetMaxGridSize(), 1, 128));
    s.SetKdLeafSize(std::max(s.GetKdLeafSize(), 4));
    s.SetKdDepthLimit(std::clamp(s.GetKdDepthLimit(), 1, 32));
}

// Changes the map's fields directly, whichever of the three maps it is; a search count of 5
// becomes 16 and one of 9000 becomes 4000.
void QorRenderSetupDialogModel::ApplyMapLimits(QorPhotonMap& map) {
    map.searchcount = std::clamp(map.searchcount, 16, 4000);
    map.searchradius = std::clamp(map.searchradius, 0.0, 1000.0);
    map.lightiterations = std::clamp(map.lightiterations, 0, 32);
    map.cooef = std::clamp(map.cooef, 0.0, 10000.0);
    map.searchdensity = std::clamp(map.searchdensity, 0.0, 1000.0);
}

// Fixed wins when both flags are set. A map with tag 0x7300 reports radial even if its convex flag
// is on, so the answer always names a button its page can show.
int QorRenderSetupDialogModel::GetAreaChoice(const QorPhotonMap& map) {
    if (map.fixed != 0)
        return kFixed;
    if (map.GetTag() != 0x7300 && map.convex != 0)
        return kConvexHull;
    return kRadial;
}

// Writes both flags each time, so they are never on together afterwards, and a choice that is
// neither convex hull nor fixed clears both, which means radial. On a map with tag 0x7300, asking
// for the convex hull does the same.
void QorRenderSetupDialogModel::SetAreaChoice(QorPhotonMap& map, int choice) {
    if (map.GetTag() == 0x7300 && choice == kConvexHull)
        choice = kRadial;
    map.convex = choice == kConvexHull ? 1 : 0;
    map.fixed = choice == kFixed ? 1 : 0;
}

// A null world gives an empty list. The entries keep the order in which GetNodes delivers the
// nodes, as nothing is sorted here, and they carry the id rather than the node pointer.
std::vector<QorSetupCamera> QorRenderSetupDialogModel::Cameras(const QorWorld* world) {
    std::vector<QorSetupCamera> cameras;
    if (world == nullptr)
        return cameras;
    for (QorWorldNode* node : world->GetNodes(1, false)) {
        if (node->GetKind() == QorWorldNode::kKindCamera && node->GetTargetMode() != QorWorldNode::kTargetTarget)
            cameras.push_back({node->GetName(), node->GetId()});
    }
    return cameras;
}

// The settings and the global map are looked up once and kept as plain pointers, so the engine
// must outlive the model and keep both objects in place. The cast gives null if the engine's
// global map is not a QorGlobalMap, and the accessors dereference it without a check.
QorRenderSetupDialogModel::QorRenderSetupDialogModel(QorGlobal& global)
    : engine_(global), settings_(global.GetRenderSettings()),
      global_(dynamic_cast<QorGlobalMap*>(global.GetPhotonMap(QorPhotonMap::kGlobal))) {}

// Any page other than caustics and media gets the global map, the final gather page included,
// whose fields live there. The other two maps are fetched from the engine on each call.
QorPhotonMap& QorRenderSetupDialogModel::GetMap(Page page) const {
    if (page == kCausticsMap || page == kMediaMap)
        return *engine_.GetPhotonMap(page == kCausticsMap ? QorPhotonMap::kCaustics : QorPhotonMap::kMedia);
    return *global_;
}

const QorWorld* QorRenderSetupDialogModel::GetWorld() const {
    return engine_.GetWorld();
}

// Without an editing state the result is an empty string, which the caller has to accept as no
// default folder.
QorString QorRenderSetupDialogModel::GetPhotonsFolder() const {
    const QorStructGlobal* state = engine_.GetEditingState();
    return state != nullptr ? state->GetDefaultFolder(QorStructGlobal::kFolderPhotons) : QorString();
}

// Hands over the settings and all three maps; LoadConfiguration must pass the same four, or a
// saved configuration would come back only in part.
bool QorRenderSetupDialogModel::SaveConfiguration(const QorString& path) const {
    return QorRenderConfigFile::Save(path, {settings_, global_, &GetMap(kCausticsMap), &GetMap(kMediaMap)});
}

// Const although it changes the settings and maps: they belong to the engine, and the model's own
// pointers stay the same.
bool QorRenderSetupDialogModel::LoadConfiguration(const QorString& path) const {
    return QorRenderConfigFile::Load(path, {settings_, global_, &GetMap(kCausticsMap), &GetMap(kMediaMap)});
}

// The name is set before the file is read, so it stays with the map even when this returns false.
bool QorRenderSetupDialogModel::LoadPhotonFile(Page page, const QorString& path) const {
    QorPhotonMap& map = GetMap(page);
    map.SetFileName(path);
    return map.LoadFile(path);
}

// As with loading, a failed write leaves the new name on the map.
bool QorRenderSetupDialogModel::SavePhotonFile(Page page, const QorString& path) const {
    QorPhotonMap& map = GetMap(page);
    map.SetFileName(path);
    return map.SaveFile(path);
}

// The cache itself travels through the global map's cache files; until the map keeps one, the
// buttons only take the path.
bool QorRenderSetupDialogModel::LoadGatherFile(const QorString& path) const {
    global_->gatherFile = path;
    return false;
}

// Returns false as LoadGatherFile does, so the result tells the caller that no file was written,
// while the path is kept.
bool QorRenderSetupDialogModel::SaveGatherFile(const QorString& path) const {
    global_->gatherFile = path;
    return false;
}
