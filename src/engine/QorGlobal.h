#pragma once

#include "command/QorKeyState.h"
#include "command/QorKeyboardManager.h"
#include "command/QorScriptManager.h"
#include "core/QorChunk.h"
#include "engine/QorConfigFile.h"
#include "core/QorEventManager.h"
#include "engine/QorHistoryAgent.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "core/QorProfiler.h"
#include "core/QorResourceManager.h"
#include "scene/QorSelectionManager.h"
#include "core/QorStartupTrace.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorSceneServices.h"
#include "textures/QorTextureRegistry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCorvaneApp;
class CMainFrame;
class QorColorScheme;
class QorDrawingSystem;
class QorEditorBridge;
class QorEditorTool;
class QorEditorWindow;
class QorImagePathList;
class QorKeyNames;
class QorMenuItem;
class QorPOVExportSettings;
class QorKeptClassWords;
class QorPhotonMap;
class QorRenderSettings;
class QorScriptProcessor;
class QorShaderCompiler;
class QorStructAnimation;
class QorStructEnviorment;
class QorStructGlobal;
class QorStructGrid;
class QorStructPreferences;
class QorViewState;
class QorWorld;
class QorWorldNode;

// The one global engine object: it owns every engine manager, the class-descriptor registries,
// the world, the scene and configuration records, the interpreter and the photon maps for the
// whole run, keeps the busy word that keeps a view's painting and the render thread's scene
// evaluation apart, saves and loads the scene root chunk, reads and writes the configuration
// file, resets the engine for a new scene and builds the default scene. It sends as "QorGlobal".
//
// It is built explicitly by the engine start-up (QorEngine), never as a static of its own.
// Main thread only, except the busy word and the two request flags.
//
// Chunk 0x1000: header | resources 0x1100 | world 0x1200 | photon maps 0x7100, 0x7200, 0x7300 |
// editing state 0x8200 | four view states 0x8500 | render settings 0x8400 | animation time 0x8600 |
// environment 0x8800 | POV-Ray export settings 0x8700.
class QorGlobal {
public:
    enum BusyState : int32_t { kBusyFree = 0, kBusyPainting = 1, kBusyRendering = 2, kBusyCrashed = 3 };
    static constexpr int kViewCount = 4;
    static constexpr int kMenuCount = 5;
    static constexpr int kPhotonMapCount = 3;
    static constexpr int kEditorBridgeCount = 3;
    static constexpr int kEditorToolCount = 12;
    static constexpr int32_t kBroadcastParam = 255;
    static constexpr const char* kSenderName = "QorGlobal";
    static constexpr const char* kDefaultCameraName = "Default Camera";
    static constexpr const char* kDefaultTargetName = "Default Camera.Target";

    // The step of the default scene that puts a camera constructor on the camera's stack and
    // evaluates it; the constructors install it. None installed: the step does nothing.
    using CameraConstructorStep = void (*)(QorWorldNode* camera);
    static void SetCameraConstructorStep(CameraConstructorStep step);

    QorGlobal();
    QorGlobal(const QorGlobal&) = delete;
    QorGlobal& operator=(const QorGlobal&) = delete;
    ~QorGlobal();

    // The instance alive now, or null.
    static QorGlobal* Get();

    // The data of QOR_MESSAGE_RESET: the scene is about to be freed (every window that follows
    // it lets go of what it shows, and ignores the node messages of the teardown), or the empty
    // scene that replaces it is in place. Quitting announces only the start.
    static constexpr int32_t kResetStarting = 0;
    static constexpr int32_t kResetDone = 1;

    // Empties the engine for a new scene; the default scene is not built. Announced on the bus
    // before and after.
    void Reset();
    // Textures, materials, then the environment; the world is left to the caller.
    void SetTime(double time);
    // At the time, writes only the animated values whose keys changed since they were last applied
    // (world, textures, materials, environment), and works out again what depends on them: a key
    // edit shows at once while every other value the user set and has not keyed stays. The world's
    // matrices are left to the caller.
    void ApplyChangedKeys(double time);
    bool IsAnimatedAt(double time) const;

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and nothing read. A damaged chunk fails
    // with QOR_LOAD_FAILED and leaves the scene as it was before the call; when the damage shows
    // only after some records were read, the scene is put back from a copy saved first, which
    // empties the undo lists and the selection.
    int Load(const QorLoadBuffer& buffer, int offset);
    // What Replace did: the scene was replaced, or the open scene is as it was because the chunk
    // is damaged or memory ran out while it was read.
    enum class ReplaceResult : int32_t { kReplaced, kDamaged, kNoMemory };
    // Reads a scene chunk once, into a world, resources and settings of their own, and only when
    // all of it has read puts them in place of the open scene's whole: then the undo lists and the
    // selection are emptied, and the reset and every node and resource announced. The open scene's
    // resources are set aside in a manager of their own while the new ones are read, silently, into
    // the engine's (whose address the constructors keep). A damaged chunk, or memory that runs out
    // at any point of the read (no std::bad_alloc leaves), keeps the open scene, its undo history
    // and its selection as they were.
    ReplaceResult Replace(const QorLoadBuffer& buffer, int offset);
    // The steps of Replace a test hook is called at (a test lowers the address limit there).
    enum class ReplaceStep : int32_t { kStart, kResourcesRead, kWorldRead, kSwapped };
    // Test builds: called at each step of every Replace; null removes it.
    static void SetReplaceHook(std::function<void(ReplaceStep)> hook);
    // Whether a scene chunk reads whole, read into records of its own: the open scene, its undo
    // history and the windows are not touched. What Load reads is read here the same way.
    static bool CanLoad(const QorLoadBuffer& buffer, int offset);

    void CreateDefaultScene();
    // The root chunk's 14 records, each a whole chunk of its own tag, in order within the root: what
    // a file is checked for before the open scene is given up for it.
    static bool HasSoundLayout(const QorLoadBuffer& root, int offset, int end);

    // The configuration file at its default place, or at the path given.
    bool SaveConfig();
    bool SaveConfig(const std::string& path);
    QorConfigLoadResult LoadConfig();
    QorConfigLoadResult LoadConfig(const std::string& path);

    // The busy word. SetBusyState never changes a word of 3. WaitAndSetBusyState does nothing
    // when the word already is the state or 3; otherwise it waits until the word is 0 or 3 and
    // takes it in one atomic step, so no two threads can hold it.
    void SetBusyState(int32_t state);
    void WaitAndSetBusyState(int32_t state);
    int32_t GetBusyState() const { return busy_.load(); }
    // Threads waiting in WaitAndSetBusyState now, for a thread that must know another is held.
    int32_t GetBusyWaiterCount() const { return busyWaiters_.load(); }

    std::atomic<uint8_t>& ExitRequested() { return exitRequested_; }
    std::atomic<uint8_t>& RenderStopRequested() { return renderStopRequested_; }

    CCorvaneApp* GetApplication() const { return application_; }
    void SetApplication(CCorvaneApp* application) { application_ = application; }
    CMainFrame* GetMainFrame() const { return mainFrame_; }
    void SetMainFrame(CMainFrame* frame) { mainFrame_ = frame; }
    QorDrawingSystem* GetDrawingSystem() const { return drawingSystem_; }
    void SetDrawingSystem(QorDrawingSystem* system) { drawingSystem_ = system; }
    bool IsDirect3DAvailable() const { return direct3DAvailable_ != 0; }
    bool IsDirect3DOn() const { return direct3DOn_ != 0; }
    // The views draw through the hardware path only while it is on and available.
    void SetDirect3DOn(bool on) { direct3DOn_ = on ? 1 : 0; }

    QorKeyboardManager& GetKeyboardManager() { return keyboard_; }
    QorMessageManager& GetBus() { return bus_; }
    QorScriptManager& GetScriptManager() { return scripts_; }
    QorResourceManager& GetResourceManager() { return resources_; }
    QorSelectionManager& GetSelection() { return selection_; }
    QorEventManager& GetEventLog() { return events_; }
    QorHistoryManager& GetHistory() { return history_; }
    QorKeyState& GetKeyState() { return keyState_; }
    QorModifierRegistry& GetModifierRegistry() { return modifiers_; }
    QorConstrainDescriptorList& GetConstrainDescriptors() { return constraints_; }
    QorTextureRegistry& GetTextureRegistry() { return textures_; }
    QorCurveConstructorDescriptorList& GetCurveConstructorDescriptors() { return curveConstructors_; }
    QorSurfaceToolDescriptorList& GetSurfaceToolDescriptors() { return surfaceTools_; }
    QorHistoryAgent& GetHistoryAgent() { return historyAgent_; }
    QorProfiler& GetProfiler() { return profiler_; }

    QorStructGlobal* GetEditingState() const { return editingState_; }
    // Null outside 0 .. 3.
    QorViewState* GetViewState(int index) const;
    QorRenderSettings* GetRenderSettings() const { return renderSettings_; }
    QorStructAnimation* GetAnimation() const { return animation_; }
    QorStructEnviorment* GetEnvironment() const { return environment_; }
    QorKeyNames* GetKeyNames() const { return keyNames_; }
    QorPOVExportSettings* GetPOVExportSettings() const { return povSettings_; }
    QorStructPreferences* GetPreferences() const { return preferences_; }
    QorColorScheme* GetColorScheme() const { return colorScheme_; }
    QorStructGrid* GetViewGrid() const { return grids_[0]; }
    QorStructGrid* GetAnimationGrid() const { return grids_[1]; }
    QorImagePathList* GetImagePaths() const { return imagePaths_; }
    // "Main Menu", "Animation Menu", "View Context Menu", "View Secondary Menu", "Outliner (Nodes)
    // Menu"; null outside 0 .. 4.
    QorMenuItem* GetMenu(int index) const;
    // Replaces the menu tree by a fresh default one and returns it; null (nothing changes) outside
    // 0 .. 4. Every pointer into the old tree is gone afterwards.
    QorMenuItem* RestoreDefaultMenu(int index);
    QorWorld* GetWorld() const { return world_; }
    // The bridge of the open surface or curves editor; null while none is open.
    QorEditorBridge* GetActiveBridge() const { return activeBridge_; }
    void SetActiveBridge(QorEditorBridge* bridge) { activeBridge_ = bridge; }
    // The bridge of kind 1 polygonal, 2 NURBS or 3 curves; null for any other kind.
    QorEditorBridge* GetEditorBridge(int32_t kind) const;
    // An editor window of the kind opens on a node (and surface, -1 for curves): the bridge takes
    // the ids and the editor, then becomes current; the editing level goes to 1 and the tool bars
    // are told the kind. False for an unknown kind or no editor.
    bool OpenEditor(int32_t kind, QorEditorWindow* editor, int32_t nodeId, int32_t surfaceId);
    // The open editor closes: no editor, no current bridge, editing level 0, tool bars told 0.
    // The bridge keeps its settings for the next opening.
    void CloseEditor();
    // The editing pages' "Show Only" switches (0 or 1), which the views read at every frame: "Show
    // Only Current Object", "Show Only Selected Surfaces", "Show Only Node's Curves".
    uint8_t showOnlyCurrentObject = 0;
    uint8_t showOnlySelectedSurfaces = 0;
    uint8_t showOnlyNodesCurves = 0;
    // The editing tools in their fixed order (Multipurpose, Magnet, Bend, Skew, Squeeze, Stretch,
    // Taper, Twist, Noise, Smooth, Pole, Vortex); null outside 0 .. 11 or before they are set.
    QorEditorTool* GetEditorTool(int index) const;
    void SetEditorTool(int index, std::shared_ptr<QorEditorTool> tool);
    QorShaderCompiler* GetShaderCompiler() const { return shaderCompiler_.get(); }
    QorScriptProcessor* GetInterpreter() const { return interpreter_; }
    // The global, caustics and media maps; null outside 0 .. 2.
    QorPhotonMap* GetPhotonMap(int index) const;

private:
    // What the world asks of the engine: the selection, the colour scheme, the sort switches.
    class SceneServices : public QorSceneServices {
    public:
        explicit SceneServices(QorGlobal& global) : global_(global) {}
        void Deselect(int32_t nodeId) override;
        bool GetDefaultNodeColor(QorColor& color) override;
        int GetTreeSortFlags() override;
        QorEditorBridge* GetActiveEditor(int32_t nodeId) override;

    private:
        QorGlobal& global_;
    };

    // The interpreter is made with the command manager, which keeps a reference to it; it joins
    // the bus only in the construction's first step, so it is the bus's third client.
    QorScriptProcessor& MakeInterpreter();
    void AnnounceReset(int32_t phase);
    void CreateWorld();
    void CreateEditorBridges();
    void DestroyWorld();
    // The records of a scene chunk in their order within the root.
    struct SceneRecords {
        QorResourceManager& resources;
        QorWorld& world;
        std::array<QorPhotonMap*, kPhotonMapCount> photonMaps;
        QorStructGlobal& editingState;
        std::array<QorViewState*, kViewCount> viewStates;
        QorRenderSettings& renderSettings;
        QorStructAnimation& animation;
        QorStructEnviorment& environment;
        QorPOVExportSettings& povSettings;
    };
    SceneRecords Records();
    static int LoadRecords(const SceneRecords& records, const QorLoadBuffer& root, int offset);
    // The records after the world: photon maps, editing state, views, render settings, animation,
    // environment and export settings.
    static int LoadSettings(const SceneRecords& records, const QorLoadBuffer& root, int offset);
    // The engine's own settings records, as LoadSettings reads them.
    std::vector<uint8_t> SaveSettings() const;
    // A scene read apart by Replace.
    struct FreshScene;
    // Exchanges the world with the fresh scene's (no allocation).
    void SwapWorld(FreshScene& fresh);
    QorConfigRecords ConfigRecords();

    std::atomic<int32_t> busy_{kBusyFree};
    std::atomic<int32_t> busyWaiters_{0};
    std::atomic<uint8_t> exitRequested_{0};
    std::atomic<uint8_t> renderStopRequested_{0};
    CCorvaneApp* application_ = nullptr;
    CMainFrame* mainFrame_ = nullptr;
    // Made by the viewport; none in an engine without a display.
    QorDrawingSystem* drawingSystem_ = nullptr;
    uint8_t direct3DAvailable_ = 1;
    uint8_t direct3DOn_ = 1;
    QorScriptProcessor* interpreter_ = nullptr;

    QorStartupTrace::Mark keyboardMark_{"QorKeyboardManager"};
    QorKeyboardManager keyboard_;
    QorStartupTrace::Mark busMark_{"QorMessageManager"};
    QorMessageManager bus_;
    QorStartupTrace::Mark scriptsMark_{"QorScriptManager"};
    QorScriptManager scripts_;
    QorStartupTrace::Mark resourcesMark_{"QorResourceManager"};
    QorResourceManager resources_;
    QorStartupTrace::Mark selectionMark_{"QorSelectionManager"};
    QorSelectionManager selection_;
    QorStartupTrace::Mark eventsMark_{"QorEventManager"};
    QorEventManager events_;
    QorStartupTrace::Mark historyMark_{"QorHistoryManager"};
    QorHistoryManager history_;
    QorStartupTrace::Mark keyStateMark_{"QorKeyState"};
    QorKeyState keyState_;
    QorStartupTrace::Mark modifiersMark_{"QorModifierRegistry"};
    QorModifierRegistry modifiers_;
    QorStartupTrace::Mark constraintsMark_{"QorConstrainDescriptorList"};
    QorConstrainDescriptorList constraints_;
    QorStartupTrace::Mark texturesMark_{"QorTextureRegistry"};
    QorTextureRegistry textures_;
    QorStartupTrace::Mark curveConstructorsMark_{"QorCurveConstructorDescriptorList"};
    QorCurveConstructorDescriptorList curveConstructors_;
    QorStartupTrace::Mark surfaceToolsMark_{"QorSurfaceToolDescriptorList"};
    QorSurfaceToolDescriptorList surfaceTools_;

    QorStructGlobal* editingState_ = nullptr;
    std::array<QorViewState*, kViewCount> viewStates_{};
    QorRenderSettings* renderSettings_ = nullptr;
    QorStructAnimation* animation_ = nullptr;
    QorStructEnviorment* environment_ = nullptr;
    QorKeyNames* keyNames_ = nullptr;
    QorPOVExportSettings* povSettings_ = nullptr;
    QorStructPreferences* preferences_ = nullptr;
    QorColorScheme* colorScheme_ = nullptr;
    std::array<QorStructGrid*, 2> grids_{};
    QorImagePathList* imagePaths_ = nullptr;
    std::array<QorMenuItem*, kMenuCount> menus_{};
    QorWorld* world_ = nullptr;
    SceneServices services_{*this};
    // Polygonal, NURBS, curves: made with the engine, kept for the run.
    std::array<std::unique_ptr<QorEditorBridge>, kEditorBridgeCount> editorBridges_;
    QorEditorBridge* activeBridge_ = nullptr;
    // Installed by the application's start-up (the tools live above the engine); each pointer
    // carries its own deleter.
    std::array<std::shared_ptr<QorEditorTool>, kEditorToolCount> editorTools_;
    // The one shading-language compiler, installed as the shader resource's compiler.
    std::unique_ptr<QorShaderCompiler> shaderCompiler_;
    std::unique_ptr<QorKeptClassWords> renderSetupWords_;
    std::unique_ptr<QorKeptClassWords> environmentWords_;
    std::array<QorPhotonMap*, kPhotonMapCount> photonMaps_{};

    QorStartupTrace::Mark historyAgentMark_{"QorHistoryAgent"};
    QorHistoryAgent historyAgent_;
    QorStartupTrace::Mark profilerMark_{"QorProfiler"};
    QorProfiler profiler_;
};
