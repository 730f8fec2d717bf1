#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "scene/QorDisplayFilter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <new>

class QorConstrain;
class QorModifier;

// The main frame's side of giving the keyboard focus back to a view; the interface installs one.
class QorViewFocus {
public:
    virtual ~QorViewFocus() = default;
    // While the program is closing no view takes the focus.
    virtual bool IsExiting() const = 0;
    // The single view when the frame shows one, else the pane of the 2 × 2 layout (0 top left,
    // 1 top right, 2 bottom left, 3 bottom right).
    virtual void FocusView(int32_t activeView) = 0;
};

// The editing state of the scene: current tool, axis constraint, snap modes, display filters,
// pick request, default folders, node-name counters and what the panels remember. One record is
// owned by the engine for the whole run, reset with every new scene and saved with it.
//
// Its setters of tool, axis and snap modes broadcast the tool-bar state on the global bus at the
// moment of sending (sender "QorStructGlobal", param 1; data 1 for the button shown down, 0 up).
//
// Chunk 0x8200 (packed): header | tool, axis constraint, editing level, view interaction mode i32 |
// show filter, selectable filter (chunk 0x8510 each) | snap, angle snap, scale snap modes i32 |
// pick pending u8 | pick request i32 | pick prompt (string save form) | scale factor f64 |
// 128 name counters i32 | selected shader, texture, material ids i32 | tree sort flags 4 × u8.
class QorStructGlobal {
public:
    static constexpr int32_t kNameKindCount = 128;
    static constexpr int32_t kDefaultFolderCount = 12;
    static constexpr int32_t kToolBarFlagCount = 9;
    static constexpr int32_t kPreviewFlagCount = 7;
    static constexpr int32_t kMessageParam = 1;
    // The chunk's size without the pick prompt.
    static constexpr int32_t kFixedSaveSize = 605;
    static constexpr const char* kSenderName = "QorStructGlobal";

    // The default folders, in their order.
    enum Folder : int32_t {
        kFolderImageMaps,
        kFolderExr,
        kFolderFx,
        kFolderHdr,
        kFolderMaterials,
        kFolderModels,
        kFolderOutputs,
        kFolderPhotons,
        kFolderScenes,
        kFolderScripts,
        kFolderShaders,
        kFolderTextures,
    };

    // Tree sort flags, by index.
    enum SortFlag : int32_t { kSortByClass, kSortAlphabetical, kSortReverse, kSortAutomatic };

    // Whether the world has no node of a name.
    using NameFreeCheck = std::function<bool(const QorString& name)>;

    // Filters all 1, strings empty, active view 0, edit focus off, then Reset (which broadcasts).
    QorStructGlobal();
    // The same, but it never broadcasts: a record a file is read into apart from the engine's.
    struct Silent {};
    explicit QorStructGlobal(Silent);
    QorStructGlobal(const QorStructGlobal&) = delete;
    QorStructGlobal& operator=(const QorStructGlobal&) = delete;
    // Stops being the global record when it is.
    ~QorStructGlobal();

    // The record the selection and the scene's services reach; null when there is none. A record
    // that is destroyed while global clears it, so nothing can reach it at shutdown.
    static void SetGlobal(QorStructGlobal* record);
    static QorStructGlobal* Global();

    // Every field to its reset value (the folders from the data folder; active view, edit focus
    // and the view focus hook stay), then the tool-bar broadcasts of tool, axis, snap modes and
    // display filters.
    void Reset();

    // Store and broadcast. Codes outside their tables send only the data-0 messages (and for the
    // tool, the view-mode message).
    void SetTool(int32_t code);
    void SetAxisConstraint(int32_t axis);
    void SetSnapMode(int32_t mode);
    void SetAngleSnapMode(int32_t mode);
    void SetScaleSnapMode(int32_t mode);
    int32_t GetTool() const { return tool_; }
    int32_t GetAxisConstraint() const { return axisConstraint_; }
    int32_t GetSnapMode() const { return snapMode_; }
    int32_t GetAngleSnapMode() const { return angleSnapMode_; }
    int32_t GetScaleSnapMode() const { return scaleSnapMode_; }

    // Both filters to the tool bar; a kind that is not shown is not selectable either.
    void BroadcastDisplayFilters();

    // What the status tool bar's buttons and the views' keys set. None keeps an undo step, so a
    // gesture that sets them and is refused for memory puts them back itself (RunWhole).
    struct ToolBarSettings {
        int32_t tool = 0;
        int32_t axisConstraint = 0;
        int32_t snapMode = 0;
        int32_t angleSnapMode = 0;
        int32_t scaleSnapMode = 0;
        uint8_t pivotLock = 0;
        QorDisplayFilter showFilter;
        QorDisplayFilter selectableFilter;
    };
    ToolBarSettings GetToolBarSettings() const;
    // Every setting as kept, then each told to the tool bars again (the pivot lock too): a broadcast
    // the refusal cut short left buttons showing the refused value. A put-back that runs out itself
    // has set the fields and told the tool bars as far as it got.
    void PutBackToolBarSettings(const ToolBarSettings& kept);
    // Runs a gesture that sets them; when it runs out of memory they are put back as they were
    // before it, and the refusal goes on to the caller's guard.
    template <typename Gesture> void RunWhole(Gesture&& gesture) {
        const ToolBarSettings kept = GetToolBarSettings();
        try {
            gesture();
        } catch (const std::bad_alloc&) {
            try {
                PutBackToolBarSettings(kept);
            } catch (const std::bad_alloc&) {
            }
            throw;
        }
    }

    // With the focus leaving an edit field and restore asked for, the active view takes it.
    void SetEditFocus(bool focused, bool restore);
    bool HasEditFocus() const { return editFocus_ != 0; }
    void FocusActiveView();
    // Not owned; null removes it.
    void SetViewFocus(QorViewFocus* focus) { viewFocus_ = focus; }

    // The kind's base name, a blank and the kind's counter, the counter raised each time, until
    // the name is free; a kind without a base name gives a name that begins with the blank.
    // Without a check the first name is taken. Kinds outside 0 to 127 have no counter: the
    // result is empty and nothing changes.
    QorString GenerateNodeName(int32_t kind, const NameFreeCheck& isNameFree = nullptr);
    // "" for kinds without one.
    static QorString GetBaseName(int32_t kind);

    // The data folder, without a trailing '/'.
    const QorString& GetWorkingFolder() const { return workingFolder_; }
    // The working folder, '/', the folder's name and '/'; empty outside 0 to 11.
    QorString GetDefaultFolder(int32_t folder) const;
    static const char* GetDefaultFolderName(int32_t folder);

    const QorString& GetScenePath() const { return scenePath_; }
    void SetScenePath(const QorString& path) { scenePath_ = path; }

    // The modifier and the constraint whose panels are open; not owned. Every change of the
    // selection clears both; an object that goes away clears its own pointer with Forget*.
    QorModifier* GetEditingModifier() const { return editingModifier_; }
    void SetEditingModifier(QorModifier* modifier) { editingModifier_ = modifier; }
    QorConstrain* GetEditingConstrain() const { return editingConstrain_; }
    void SetEditingConstrain(QorConstrain* constrain) { editingConstrain_ = constrain; }
    void ClearEditingObjects();
    void ForgetModifier(const QorModifier* modifier);
    void ForgetConstrain(const QorConstrain* constrain);

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and the record kept. A damaged chunk (cut
    // short, a pick prompt longer than the chunk) fails with QOR_LOAD_FAILED and changes nothing.
    // After reading, the editing level is 0, no pick is pending and the tool bars are told the loaded state.
    int Load(const QorLoadBuffer& buffer, int offset);

    // Plain fields. 0 while nodes are edited, 1 while an editor edits the elements of a surface.
    int32_t editingLevel = 0;
    int32_t viewInteractionMode = 0;
    QorVector referencePoint{0.0, 0.0, 0.0, 1.0};
    uint8_t pivotLock = 0;
    // The pane with the focus, 0 to 3.
    int32_t activeView = 0;
    QorDisplayFilter showFilter;
    QorDisplayFilter selectableFilter;
    uint8_t pickPending = 0;
    int32_t pickRequest = 0;
    QorString pickPrompt;
    std::array<int32_t, kNameKindCount> nameCounters{};
    std::array<uint8_t, kToolBarFlagCount> toolBarFlags{};
    int32_t selectedShaderId = -1;
    int32_t selectedTextureId = -1;
    int32_t selectedMaterialId = -1;
    int32_t previewValue = 0;
    std::array<uint8_t, kPreviewFlagCount> previewFlags{};
    // By class, alphabetical, reverse, automatic.
    std::array<uint8_t, 4> treeSortFlags{};
    double scaleFactor = 1.0;
    double secondScaleFactor = 1.0;
    // 1 while Shift is up: a middle-button drag of one node then follows the node's own axes.
    uint8_t localAxes = 1;
    // The centre the rotate and scale drags turn several nodes about.
    QorVector transformCentre{0.0, 0.0, 0.0, 1.0};

private:
    // The tool, axis, snap modes and display filters told to the tool bars as they stand.
    void AnnounceSettings();
    void Send(int32_t id, intptr_t data) const;
    // Data 0 for every id, then data 1 for the one at the index when it is one of them.
    void SendChoice(int32_t firstId, int32_t count, int32_t chosen) const;

    int32_t tool_ = 0;
    int32_t axisConstraint_ = 0;
    int32_t snapMode_ = 0;
    int32_t angleSnapMode_ = 0;
    int32_t scaleSnapMode_ = 0;
    uint8_t editFocus_ = 0;
    QorString workingFolder_;
    QorString scenePath_;
    QorModifier* editingModifier_ = nullptr;
    QorConstrain* editingConstrain_ = nullptr;
    QorViewFocus* viewFocus_ = nullptr;
    bool silent_ = false;
};
