#include "engine/QorGlobal.h"

#include "command/QorCommandTable.h"
#include "command/QorDefaultMenus.h"
#include "command/QorKeptClassWords.h"
#include "command/QorKeyNames.h"
#include "command/QorMenuItem.h"
#include "constructors/QorModifierCtrCamera.h"
#include "command/QorScriptProcessor.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "engine/QorClassTable.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorCrashFiles.h"
#include "core/QorResource.h"
#include "core/QorStructAnimation.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorStructGlobal.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "platform/QorCrashCapture.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorCamera.h"
#include "scene/QorConstrain.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorObject.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorImageIO.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderVM.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "scene/QorSurfaceHeightField.h"
#include "scenetools/QorSurfaceTool.h"
#include "textures/QorTextureHeightSampler.h"
#include "textures/QorTextureSources.h"

#include <chrono>
#include <memory>
#include <new>
#include <utility>
#include <thread>
#include <vector>

namespace {

std::atomic<QorGlobal*> instance{nullptr};
std::atomic<QorGlobal::CameraConstructorStep> cameraConstructorStep{nullptr};

// The view types of the four panes after a reset: front, side, top, front.
constexpr int32_t kResetViewTypes[QorGlobal::kViewCount] = {QorViewState::kTypeFront, QorViewState::kTypeSide,
                                                            QorViewState::kTypeTop, QorViewState::kTypeFront};

// The colour scheme's "Objects (Default Color)".
constexpr int kDefaultNodeColorElement = 3;

template <class T> void DeleteAndClear(T*& pointer) {
    delete pointer;
    pointer = nullptr;
}

} // namespace

void QorGlobal::SetCameraConstructorStep(CameraConstructorStep step) {
    cameraConstructorStep.store(step);
}

QorGlobal* QorGlobal::Get() {
    return instance.load();
}

QorScriptProcessor& QorGlobal::MakeInterpreter() {
    interpreter_ = new QorScriptProcessor(nullptr);
    return *interpreter_;
}

QorGlobal::QorGlobal()
    : keyboard_(), bus_(nullptr), scripts_(MakeInterpreter(), &bus_), resources_(&bus_), selection_(), events_(),
      history_(&bus_), keyState_(), historyAgent_(*this, &bus_), profiler_() {
    // The managers built above send on the bus they were given; the selection, the world's nodes
    // and the scene records send on the global one.
    QorMessageManager::SetGlobal(&bus_);
    bus_.SetEventLog(&events_);
    keyboard_.SetBus(&bus_);
    keyboard_.SetKeyState(&keyState_);
    keyboard_.SetScriptManager(&scripts_);
    instance.store(this);

    // 1. The heap objects.
    CreateWorld();
    QorStartupTrace::Note("QorScriptProcessor", true);
    bus_.AddClient(interpreter_);
    photonMaps_[0] = new QorGlobalMap();
    photonMaps_[1] = new QorCausticsMap();
    photonMaps_[2] = new QorMediaMap();
    editingState_ = new QorStructGlobal();
    QorStructGlobal::SetGlobal(editingState_);
    for (int i = 0; i < kViewCount; ++i) {
        viewStates_[i] = new QorViewState();
        viewStates_[i]->viewIndex = i;
    }
    renderSettings_ = new QorRenderSettings();
    renderSettings_->SetWorldSource([this] { return world_; });
    renderSettings_->SetPhotonMaps(photonMaps_[0], photonMaps_[1], photonMaps_[2]);
    // The render settings and the maps' settings, which the class's words reach, keep no undo step.
    renderSetupWords_ = std::make_unique<QorKeptClassWords>(
        *renderSettings_, scripts_,
        QorKeptClassWords::Saved({}, *renderSettings_, *photonMaps_[0], *photonMaps_[1], *photonMaps_[2]));
    interpreter_->SetClassObject(ClassRenderSetup, renderSetupWords_.get());
    animation_ = new QorStructAnimation();
    povSettings_ = new QorPOVExportSettings();
    environment_ = new QorStructEnviorment();
    environment_->SetResources(&resources_);
    // One record for the whole run, reset by a new scene and loaded over by an open.
    environmentWords_ = std::make_unique<QorKeptClassWords>(*environment_, scripts_,
                                                            QorKeptClassWords::Saved(
                                                                [this] {
                                                                    // The windows that show the record show it again,
                                                                    // as after its words.
                                                                    bus_.Send(kSenderName, QOR_MESSAGE_ANIMATION_UPDATE,
                                                                              kBroadcastParam, 0);
                                                                },
                                                                *environment_));
    interpreter_->SetClassObject(ClassEnviorment, environmentWords_.get());
    keyNames_ = new QorKeyNames();
    preferences_ = new QorStructPreferences();
    colorScheme_ = new QorColorScheme();
    grids_[0] = new QorStructGrid();
    grids_[1] = new QorStructGrid();
    imagePaths_ = new QorImagePathList();
    QorTexture::RegisterResourceClasses();
    QorCamera::RegisterKind();
    QorLight::RegisterKind();
    QorObject::RegisterResourceKind();
    QorCurves::RegisterResourceKind();
    QorShader::RegisterResourceClasses();
    shaderCompiler_ = std::make_unique<QorShaderCompiler>();
    QorShader::SetCompiler(shaderCompiler_.get());
    QorMaterial::RegisterResourceClasses();
    QorRay::SetMaterialIorReader(&QorMaterial::ReadIor);
    QorRenderContext::SetMachineMaker([] { return std::make_unique<QorShaderVM>(); });
    QorTextureDefinition::SetHistoryManager(&history_);
    QorTextureDefinition::SetImagePathList(imagePaths_);
    QorTextureSources::SetResourceManager(&resources_);
    QorSurfaceHeightField::SetTextureSampler(&QorTextureHeightSampler::Instance());

    // 2. The editor bridges; the tools are installed by the application's start-up.
    CreateEditorBridges();

    // 3. The class descriptors.
    QorClassTable::RegisterAll(constraints_, modifiers_, textures_, curveConstructors_, surfaceTools_);
    QorClassTable::InstallBuiltInRegistry();
    QorTextureRegistry::Install(&textures_);
    QorModifierStack::SetRegistry(&modifiers_);
    QorConstrainManager::SetDescriptors(&constraints_);
    QorModifier::SetHistoryManager(&history_);
    QorConstrain::SetHistoryManager(&history_);
    QorSurface::SetHistoryManager(&history_);
    QorCurves::SetHistoryManager(&history_);
    QorSurfaceTool::SetContext({&history_, &bus_});
    QorSurfacePolygonal::SetResourceManager(&resources_);
    QorModifier::SetEventLog(&events_);
    SetCameraConstructorStep(&QorModifierCtrCamera::InstallOnNode);
    QorNodeProperties::RegisterBuiltInKinds();
    QorSurfaceNURBS::SetDisplayStepsProvider(&QorNodePropertiesObject::GetNURBSStepsOf);

    // 4. The default menu trees.
    menus_[0] = QorDefaultMenus::BuildMainMenu().release();
    menus_[1] = QorDefaultMenus::BuildAnimationMenu().release();
    menus_[2] = QorDefaultMenus::BuildViewContextMenu().release();
    menus_[3] = QorDefaultMenus::BuildViewSecondaryMenu().release();
    menus_[4] = QorDefaultMenus::BuildOutlinerMenu().release();

    // 5. The flags; the configuration file read later may change the grid's.
    busy_.store(kBusyFree);
    exitRequested_.store(0);
    renderStopRequested_.store(0);
    direct3DAvailable_ = 1;
    direct3DOn_ = 1;
    grids_[1]->uniform = 0;

    // 6.
    profiler_.SelfTest();

    // What a crash report saves of the engine.
    QorCrashCapture::SetBusyWord(&busy_);
    QorCrashFiles::SetSceneSaver([this](std::vector<uint8_t>& chunk) {
        // A crash copy is written whatever the scene holds, in values the scene reader takes.
        const QorChunk::NonFiniteScope clamp(QorChunk::NonFinite::kClamp);
        // A scene past what a save size states has no copy (-1 is no size to allocate).
        const int32_t size = QorGlobal::GetSaveSize(0);
        if (size <= 0)
            return false;
        chunk.assign(static_cast<size_t>(size), 0);
        return Save(chunk.data(), 0) == size;
    });
    QorCrashFiles::SetEventHistoryWriter([this](const std::string& path) { return events_.Save(path); });
    QorCrashFiles::SetCommandHistoryWriter(
        [this](const std::string& path) { return scripts_.SaveHistory(QorString(path.c_str())); });
}

QorGlobal::~QorGlobal() {
    QorCrashFiles::SetSceneSaver(nullptr);
    QorCrashFiles::SetEventHistoryWriter(nullptr);
    QorCrashFiles::SetCommandHistoryWriter(nullptr);
    QorCrashCapture::SetBusyWord(nullptr);
    AnnounceReset(kResetStarting);
    // The undo records hold nodes whose constructors hold resources: they go first, while the
    // world and the resource manager still stand (as in Reset).
    history_.ClearUndo();
    history_.ClearRedo();
    // Every node leaves the selection while the selection and the bus still exist.
    DestroyWorld();
    QorStartupTrace::Note("QorScriptProcessor", false);
    bus_.RemoveClient(interpreter_);
    // The command manager keeps its reference but is not used again.
    DeleteAndClear(interpreter_);
    for (QorPhotonMap*& map : photonMaps_)
        DeleteAndClear(map);
    QorShader::SetCompiler(nullptr);
    shaderCompiler_.reset();
    if (QorStructGlobal::Global() == editingState_)
        QorStructGlobal::SetGlobal(nullptr);
    DeleteAndClear(editingState_);
    for (QorViewState*& view : viewStates_)
        DeleteAndClear(view);
    DeleteAndClear(renderSettings_);
    DeleteAndClear(animation_);
    DeleteAndClear(povSettings_);
    DeleteAndClear(environment_);
    DeleteAndClear(keyNames_);
    DeleteAndClear(preferences_);
    DeleteAndClear(colorScheme_);
    for (QorStructGrid*& grid : grids_)
        DeleteAndClear(grid);
    QorTextureDefinition::SetImagePathList(nullptr);
    DeleteAndClear(imagePaths_);
    for (QorMenuItem*& menu : menus_)
        DeleteAndClear(menu);

    QorTextureSources::SetResourceManager(nullptr);
    QorSurfaceHeightField::SetTextureSampler(nullptr);
    resources_.Clear();
    QorTextureDefinition::SetHistoryManager(nullptr);
    QorTextureRegistry::Install(nullptr);
    QorModifierStack::SetRegistry(nullptr);
    QorConstrainManager::SetDescriptors(nullptr);
    QorModifier::SetHistoryManager(nullptr);
    QorConstrain::SetHistoryManager(nullptr);
    QorSurface::SetHistoryManager(nullptr);
    QorCurves::SetHistoryManager(nullptr);
    QorSurfaceTool::SetContext({});
    QorSurfacePolygonal::SetResourceManager(nullptr);
    QorModifier::SetEventLog(nullptr);
    QorSurfaceNURBS::SetDisplayStepsProvider(nullptr);
    // The selection's destructor still announces its clearing; the event log is gone by then.
    selection_.Clear();
    bus_.SetEventLog(nullptr);
    keyboard_.SetBus(nullptr);
    keyboard_.SetKeyState(nullptr);
    keyboard_.SetScriptManager(nullptr);
    keyboard_.SetCommandTable(nullptr);
    QorGlobal* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

void QorGlobal::AnnounceReset(int32_t phase) {
    // Starting goes out before the first node or resource is freed, so the deletions that follow
    // reach no window still reading the old scene; done, once the empty scene is in place.
    bus_.Send(kSenderName, QOR_MESSAGE_RESET, kBroadcastParam, phase);
}

void QorGlobal::CreateWorld() {
    world_ = new QorWorld(&bus_);
    world_->SetServices(&services_);
    world_->SetResourceManager(&resources_);
    resources_.SetWorld(world_);
}

void QorGlobal::DestroyWorld() {
    if (world_ == nullptr)
        return;
    resources_.SetWorld(nullptr);
    delete world_;
    world_ = nullptr;
}

QorViewState* QorGlobal::GetViewState(int index) const {
    return index >= 0 && index < kViewCount ? viewStates_[index] : nullptr;
}

QorMenuItem* QorGlobal::GetMenu(int index) const {
    return index >= 0 && index < kMenuCount ? menus_[index] : nullptr;
}

QorMenuItem* QorGlobal::RestoreDefaultMenu(int index) {
    using Builder = std::unique_ptr<QorMenuItem> (*)();
    static constexpr Builder kBuilders[kMenuCount] = {
        QorDefaultMenus::BuildMainMenu, QorDefaultMenus::BuildAnimationMenu, QorDefaultMenus::BuildViewContextMenu,
        QorDefaultMenus::BuildViewSecondaryMenu, QorDefaultMenus::BuildOutlinerMenu};
    if (index < 0 || index >= kMenuCount)
        return nullptr;
    delete menus_[index];
    menus_[index] = kBuilders[index]().release();
    return menus_[index];
}

QorPhotonMap* QorGlobal::GetPhotonMap(int index) const {
    return index >= 0 && index < kPhotonMapCount ? photonMaps_[index] : nullptr;
}

void QorGlobal::SceneServices::Deselect(int32_t nodeId) {
    global_.selection_.Remove(nodeId);
}

bool QorGlobal::SceneServices::GetDefaultNodeColor(QorColor& color) {
    if (global_.colorScheme_ == nullptr)
        return false;
    color = global_.colorScheme_->GetColor(kDefaultNodeColorElement);
    return true;
}

int QorGlobal::SceneServices::GetTreeSortFlags() {
    const QorStructGlobal* editing = global_.editingState_;
    if (editing == nullptr)
        return QorWorldNode::kSortRecurse;
    return QorWorldNode::GetSortTreeFlags(editing->treeSortFlags[QorStructGlobal::kSortByClass] != 0,
                                          editing->treeSortFlags[QorStructGlobal::kSortAlphabetical] != 0,
                                          editing->treeSortFlags[QorStructGlobal::kSortReverse] != 0);
}

void QorGlobal::Reset() {
    AnnounceReset(kResetStarting);
    history_.Clear();
    selection_.Clear();
    DestroyWorld();
    CreateWorld();
    resources_.Clear();
    for (int i = 0; i < kViewCount; ++i) {
        viewStates_[i]->Reset();
        viewStates_[i]->viewType = kResetViewTypes[i];
    }
    editingState_->Reset();
    renderSettings_->Reset();
    environment_->Reset();
    animation_->Reset();
    AnnounceReset(kResetDone);
}

void QorGlobal::SetTime(double time) {
    for (int32_t kind : {int32_t{QorResource::kTexture}, int32_t{QorResource::kMaterial}}) {
        for (int i = 0; i < resources_.GetCount(kind, true); ++i) {
            if (QorResource* resource = resources_.GetByType(kind, i, false, true))
                resource->ApplyAtTime(time);
        }
    }
    environment_->ApplyAtTime(time);
}

void QorGlobal::ApplyChangedKeys(double time) {
    const QorController::ChangedKeysOnly changedOnly;
    if (world_ != nullptr)
        world_->ApplyAtTime(time);
    SetTime(time);
}

bool QorGlobal::IsAnimatedAt(double time) const {
    for (int32_t kind : {int32_t{QorResource::kTexture}, int32_t{QorResource::kMaterial}}) {
        for (int i = 0; i < resources_.GetCount(kind, true); ++i) {
            const QorResource* resource = resources_.GetByType(kind, i, false, true);
            if (resource != nullptr && resource->HasKeyAt(time))
                return true;
        }
    }
    return environment_->HasKeyAt(time);
}

int32_t QorGlobal::GetSaveSize(int flags) const {
    // A scene whose records cannot be sized (-1) or whose chunk passes 2 GB cannot be saved: -1.
    const int32_t resources = resources_.GetSaveSize(flags);
    const int32_t world = world_->GetSaveSize(flags);
    if (resources < 0 || world < 0)
        return -1;
    int64_t size = QorChunk::kHeaderSize;
    size += resources;
    size += world;
    for (const QorPhotonMap* map : photonMaps_)
        size += map->GetSaveSize(flags);
    size += editingState_->GetSaveSize(flags);
    for (const QorViewState* view : viewStates_)
        size += view->GetSaveSize(flags);
    size += renderSettings_->GetSaveSize(flags);
    size += animation_->GetSaveSize(flags);
    size += environment_->GetSaveSize(flags);
    size += povSettings_->GetSaveSize(flags);
    return size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

int QorGlobal::Save(uint8_t* buffer, int offset) const {
    // The length patched in at the end: the caller has sized the whole once already.
    const int start = offset;
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SCENE_ROOT, 0);
    offset = resources_.Save(buffer, offset);
    offset = world_->Save(buffer, offset);
    for (const QorPhotonMap* map : photonMaps_)
        offset = map->Save(buffer, offset);
    offset = editingState_->Save(buffer, offset);
    for (const QorViewState* view : viewStates_)
        offset = view->Save(buffer, offset);
    offset = renderSettings_->Save(buffer, offset);
    offset = animation_->Save(buffer, offset);
    offset = environment_->Save(buffer, offset);
    offset = povSettings_->Save(buffer, offset);
    QorChunk::PatchLength(buffer, start, offset);
    return offset;
}

bool QorGlobal::HasSoundLayout(const QorLoadBuffer& root, int offset, int end) {
    static constexpr uint16_t kTags[] = {QOR_CHUNK_RESOURCE_MANAGER,
                                         QOR_CHUNK_WORLD,
                                         0x7100,
                                         0x7200,
                                         0x7300,
                                         QOR_CHUNK_GLOBAL_SETTINGS,
                                         QOR_CHUNK_VIEW_RECORD,
                                         QOR_CHUNK_VIEW_RECORD,
                                         QOR_CHUNK_VIEW_RECORD,
                                         QOR_CHUNK_VIEW_RECORD,
                                         QOR_CHUNK_RENDER_SETTINGS,
                                         QOR_CHUNK_ANIMATION_TIME,
                                         QOR_CHUNK_ENVIRONMENT,
                                         QOR_CHUNK_POVRAY_EXPORT_SETTINGS};
    for (uint16_t tag : kTags) {
        QorChunkHeader header;
        if (QorChunk::ReadHeader(root, offset, header) == QOR_LOAD_FAILED || !header.Is(tag))
            return false;
        offset = header.end;
    }
    return offset <= end;
}

QorGlobal::SceneRecords QorGlobal::Records() {
    return SceneRecords{resources_,       *world_,     photonMaps_,   *editingState_, viewStates_,
                        *renderSettings_, *animation_, *environment_, *povSettings_};
}

int QorGlobal::LoadRecords(const SceneRecords& records, const QorLoadBuffer& root, int offset) {
    offset = records.resources.Load(root, offset);
    if (offset != QOR_LOAD_FAILED)
        offset = records.world.Load(root, offset);
    return offset == QOR_LOAD_FAILED ? offset : LoadSettings(records, root, offset);
}

int QorGlobal::LoadSettings(const SceneRecords& records, const QorLoadBuffer& root, int offset) {
    for (QorPhotonMap* map : records.photonMaps) {
        if (offset != QOR_LOAD_FAILED)
            offset = map->Load(root, offset);
    }
    if (offset != QOR_LOAD_FAILED)
        offset = records.editingState.Load(root, offset);
    for (QorViewState* view : records.viewStates) {
        if (offset != QOR_LOAD_FAILED)
            offset = view->Load(root, offset);
    }
    if (offset != QOR_LOAD_FAILED)
        offset = records.renderSettings.Load(root, offset);
    if (offset != QOR_LOAD_FAILED)
        offset = records.animation.Load(root, offset);
    if (offset != QOR_LOAD_FAILED)
        offset = records.environment.Load(root, offset);
    if (offset != QOR_LOAD_FAILED)
        offset = records.povSettings.Load(root, offset);
    return offset;
}

namespace {

// The textures' files left unread on this thread for the life of the scope, as they were after.
class TextureFilesUnread {
public:
    TextureFilesUnread() : followed_(QorTextureDefinition::FollowsFiles()) {
        QorTextureDefinition::SetFollowFiles(false);
    }
    ~TextureFilesUnread() { QorTextureDefinition::SetFollowFiles(followed_); }
    TextureFilesUnread(const TextureFilesUnread&) = delete;
    TextureFilesUnread& operator=(const TextureFilesUnread&) = delete;

private:
    bool followed_;
};

} // namespace

int QorGlobal::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer root;
    int first = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SCENE_ROOT, header, root, first))
        return first;
    if (!HasSoundLayout(root, first, header.end))
        return QOR_LOAD_FAILED;

    // Damage deep inside a record shows only while it is read, after the records before it have
    // taken their part; the scene as it was is kept to be put back then.
    std::vector<uint8_t> before(static_cast<size_t>(QorGlobal::GetSaveSize(0)));
    Save(before.data(), 0);

    const int end = LoadRecords(Records(), root, first);
    if (end == QOR_LOAD_FAILED) {
        Reset();
        const QorLoadBuffer saved(before.data(), static_cast<int32_t>(before.size()));
        LoadRecords(Records(), saved, QorChunk::kHeaderSize);
        resources_.FixUpAfterLoad();
        return QOR_LOAD_FAILED;
    }
    resources_.FixUpAfterLoad();
    return end;
}

std::vector<uint8_t> QorGlobal::SaveSettings() const {
    int32_t size = editingState_->GetSaveSize(0) + renderSettings_->GetSaveSize(0) + animation_->GetSaveSize(0) +
                   environment_->GetSaveSize(0) + povSettings_->GetSaveSize(0);
    for (const QorPhotonMap* map : photonMaps_)
        size += map->GetSaveSize(0);
    for (const QorViewState* view : viewStates_)
        size += view->GetSaveSize(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int offset = 0;
    for (const QorPhotonMap* map : photonMaps_)
        offset = map->Save(bytes.data(), offset);
    offset = editingState_->Save(bytes.data(), offset);
    for (const QorViewState* view : viewStates_)
        offset = view->Save(bytes.data(), offset);
    offset = renderSettings_->Save(bytes.data(), offset);
    offset = animation_->Save(bytes.data(), offset);
    offset = environment_->Save(bytes.data(), offset);
    povSettings_->Save(bytes.data(), offset);
    return bytes;
}

// Silent (no bus) until it is the scene's. Its world reads into the engine's resource manager;
// its own manager holds the open scene's resources meanwhile.
struct QorGlobal::FreshScene {
    QorResourceManager resources{nullptr};
    std::unique_ptr<QorWorld> world = std::make_unique<QorWorld>(nullptr);
    QorGlobalMap global;
    QorCausticsMap caustics;
    QorMediaMap media;
    QorStructGlobal editingState{QorStructGlobal::Silent{}};
    std::array<QorViewState, kViewCount> views;
    QorRenderSettings renderSettings;
    QorStructAnimation animation;
    QorStructEnviorment environment;
    QorPOVExportSettings povSettings;

    explicit FreshScene(QorResourceManager& into) {
        world->SetResourceManager(&into);
        // The settings are read here only to be checked; the engine's own read them once the
        // world is in place, the photon maps' files then.
        global.followFiles = caustics.followFiles = media.followFiles = false;
        environment.SetResources(&into);
    }

    SceneRecords Records(QorResourceManager& into) {
        return SceneRecords{into,
                            *world,
                            {&global, &caustics, &media},
                            editingState,
                            {&views[0], &views[1], &views[2], &views[3]},
                            renderSettings,
                            animation,
                            environment,
                            povSettings};
    }
};

bool QorGlobal::CanLoad(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer root;
    int first = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SCENE_ROOT, header, root, first) ||
        !HasSoundLayout(root, first, header.end))
        return false;

    // The resources outlive the fresh scene's world, whose nodes release their meshes into them.
    QorResourceManager resources(nullptr);
    FreshScene fresh(resources);
    resources.SetWorld(fresh.world.get());
    // The pictures, movies and height fields of the textures travel in files of their own.
    const TextureFilesUnread texturesUnread;
    const bool read = LoadRecords(fresh.Records(resources), root, first) != QOR_LOAD_FAILED;
    resources.SetWorld(nullptr);
    return read;
}

namespace {

std::function<void(QorGlobal::ReplaceStep)>& ReplaceHook() {
    static std::function<void(QorGlobal::ReplaceStep)> hook;
    return hook;
}

// Held through the read and freed before what it built is taken down: unwinding needs some room.
constexpr size_t kReplaceReserve = size_t{33} << 20;

} // namespace

void QorGlobal::SetReplaceHook(std::function<void(ReplaceStep)> hook) {
    ReplaceHook() = std::move(hook);
}

void QorGlobal::SwapWorld(FreshScene& fresh) {
    QorWorld* mine = world_;
    world_ = fresh.world.release();
    fresh.world.reset(mine);
    world_->SetBus(&bus_);
    world_->SetServices(&services_);
    fresh.world->SetBus(nullptr);
    fresh.world->SetServices(nullptr);
    resources_.SetWorld(world_);
}

QorGlobal::ReplaceResult QorGlobal::Replace(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer root;
    int first = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SCENE_ROOT, header, root, first) ||
        !HasSoundLayout(root, first, header.end))
        return ReplaceResult::kDamaged;
    const auto step = [](ReplaceStep at) {
        if (ReplaceHook())
            ReplaceHook()(at);
    };

    std::unique_ptr<char[]> reserve(new (std::nothrow) char[kReplaceReserve]);
    std::unique_ptr<FreshScene> fresh;
    std::vector<uint8_t> settingsBefore;
    // How far the read went: the open scene's resources set aside, the reset announced, the world
    // swapped in, the engine's settings read over.
    bool setAside = false;
    bool announced = false;
    bool swapped = false;
    // Puts the open scene back whole: the new world goes while the engine's manager still holds
    // the resources its constructors name, then the open scene's resources return.
    const auto putBack = [&] {
        if (swapped)
            SwapWorld(*fresh);
        if (setAside) {
            fresh->world.reset();
            resources_.Clear();
            resources_.Swap(fresh->resources);
            resources_.SetWorld(world_);
            resources_.SetBus(&bus_);
        }
        if (swapped)
            LoadSettings(Records(), QorLoadBuffer(settingsBefore.data(), static_cast<int32_t>(settingsBefore.size())),
                         0);
        if (announced)
            AnnounceReset(kResetDone);
        fresh.reset();
    };
    try {
        step(ReplaceStep::kStart);
        settingsBefore = SaveSettings();
        fresh = std::make_unique<FreshScene>(resources_);
        resources_.Swap(fresh->resources);
        resources_.SetBus(nullptr);
        resources_.SetWorld(fresh->world.get());
        setAside = true;
        const SceneRecords records = fresh->Records(resources_);
        int next = records.resources.Load(root, first);
        step(ReplaceStep::kResourcesRead);
        if (next != QOR_LOAD_FAILED)
            next = records.world.Load(root, next);
        step(ReplaceStep::kWorldRead);
        const int settings = next;
        if (next != QOR_LOAD_FAILED)
            next = LoadSettings(records, root, next);
        if (next == QOR_LOAD_FAILED) {
            putBack();
            return ReplaceResult::kDamaged;
        }
        resources_.FixUpAfterLoad();

        // The windows let go of the open scene before it changes (and take it again should it
        // come back).
        announced = true;
        AnnounceReset(kResetStarting);
        SwapWorld(*fresh);
        swapped = true;
        step(ReplaceStep::kSwapped);
        if (LoadSettings(Records(), root, settings) == QOR_LOAD_FAILED)
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        reserve.reset();
        putBack();
        return ReplaceResult::kNoMemory;
    }
    reserve.reset();
    // The old scene's undo records and selection name its nodes. Its world goes while the engine's
    // manager holds the resources its constructors name again, as a reset takes a scene down.
    history_.Clear();
    selection_.Clear();
    resources_.Swap(fresh->resources);
    fresh->world.reset();
    resources_.Clear();
    resources_.Swap(fresh->resources);
    resources_.SetBus(&bus_);
    fresh.reset();
    AnnounceReset(kResetDone);
    resources_.AnnounceFiled();
    world_->AnnounceNodes();
    return ReplaceResult::kReplaced;
}

void QorGlobal::CreateDefaultScene() {
    QorWorldNode* root = world_->GetRoot();
    auto* camera = new QorWorldNode(world_, root, QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1,
                                    QorNodeProperties::CreateForTag(QorNodeProperties::kTagCamera));
    auto* target = new QorWorldNode(world_, camera, QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9,
                                    new QorNodeProperties(0));
    camera->SetName(kDefaultCameraName);
    target->SetName(kDefaultTargetName);
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    camera->GetTransform().SetTranslate(0.0, 4.0, -4.0, 0.0);
    camera->GetTransform().SetPivot(0.0, 4.0, -4.0, 0.0);
    camera->SetTargetMode(QorWorldNode::kTargetComplex);
    camera->AddChild(target);
    camera->SetParentMatrix(MatrixIdentity());
    if (CameraConstructorStep step = cameraConstructorStep.load())
        step(camera);
    root->AddChild(camera);

    QorViewState* view = viewStates_[3];
    view->viewType = QorViewState::kTypeCamera;
    view->cameraNodeId = camera->GetId();
    view->shadingMode = 2;
    renderSettings_->SetCamera(camera->GetId());

    bus_.Send(kSenderName, QOR_MESSAGE_UI_WORLD_TREE_UPDATE, kBroadcastParam, 0);
    bus_.Send(kSenderName, QOR_MESSAGE_UI_VIEW_UPDATE, kBroadcastParam, 0);
}

QorConfigRecords QorGlobal::ConfigRecords() {
    return QorConfigRecords{*preferences_, *colorScheme_, *grids_[0], *grids_[1], *imagePaths_, QorGetCommandTable()};
}

bool QorGlobal::SaveConfig() {
    return SaveConfig(QorConfigFile::DefaultPath());
}

bool QorGlobal::SaveConfig(const std::string& path) {
    return QorConfigFile::SaveConfig(ConfigRecords(), path);
}

QorConfigLoadResult QorGlobal::LoadConfig() {
    return LoadConfig(QorConfigFile::DefaultPath());
}

QorConfigLoadResult QorGlobal::LoadConfig(const std::string& path) {
    QorConfigRecords records = ConfigRecords();
    const QorConfigLoadResult result =
        QorConfigFile::LoadConfig(records, path, [this](int32_t depth) { history_.SetDepth(depth); });
    QorImageIO::SetJpegQuality(preferences_->jpegQuality);
    return result;
}

void QorGlobal::SetBusyState(int32_t state) {
    int32_t word = busy_.load();
    while (word != kBusyCrashed && word != state) {
        if (busy_.compare_exchange_weak(word, state))
            return;
    }
}

void QorGlobal::WaitAndSetBusyState(int32_t state) {
    int32_t word = busy_.load();
    if (word == state || word == kBusyCrashed)
        return;
    struct Waiting {
        std::atomic<int32_t>& count;
        explicit Waiting(std::atomic<int32_t>& c) : count(c) { ++count; }
        ~Waiting() { --count; }
    } waiting(busyWaiters_);
    // Polled rather than waited on: the crash handler stores 3 from a signal handler, where no
    // waiter can be woken, and the wait must still end then.
    for (int polls = 0;; ++polls) {
        if (word == kBusyFree || word == kBusyCrashed) {
            // A thread released by a crash stores its own state as well: the crash handler no
            // longer relies on the word once it has set it.
            if (busy_.compare_exchange_weak(word, state))
                return;
            continue;
        }
        if (polls < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        word = busy_.load();
    }
}
