#pragma once

#include "core/QorBaseClass.h"
#include "core/QorColor.h"
#include "core/QorString.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

class QorWorldNode;
class QorResource;
class QorModifier;
class QorSurface;
class QorConstrain;
class QorResourceParameters;
class QorSurfaceInfo;
class QorNodeProperties;
class QorController;
class QorAnimatable;
class QorTextureDefinition;
class QorNodeXForm;
class QorLightFX;
class QorKeyStep;

// An undo record: what one change needs to be reversed. Kinds 1 to 75; the agent that owns a kind
// performs it. The record holds objects of the scene by counted reference and owns the copies made
// for it, in growable arrays filled from index 0 by the setters below.
//
// Setters take (index, value) and grow the array to index + 1 when needed. Storing an object over
// another releases (counted arrays) or deletes (owned arrays) what the slot held. Storing null
// lets go of the slot without either: that is how an agent hands a held object over to the scene.
// Negative indices are ignored; getters answer null, 0 or an empty value outside the array.
//
// The scene classes (nodes, modifiers, surfaces, ...) need not be complete where this header is
// used: their setters are templates, so the reference counting and the deletion are compiled
// where the caller stores an object, with the object's class at hand.
class QorHistoryRecord {
public:
    QorHistoryRecord(int32_t kind, const QorString& description);
    QorHistoryRecord(const QorHistoryRecord&) = delete;
    QorHistoryRecord& operator=(const QorHistoryRecord&) = delete;
    // Releases the counted objects (nodes, resources, modifiers, surfaces, constraints, then the
    // target), then deletes the owned copies (surface infos and controllers only when their
    // owned-by-record byte is set).
    ~QorHistoryRecord();

    int32_t GetSequence() const { return sequence_; }
    void SetSequence(int32_t sequence) { sequence_ = sequence; }
    int32_t GetKind() const { return kind_; }
    // 0 on the undo list, 1 on the redo list.
    int32_t GetRedoFlag() const { return redoFlag_; }
    void SetRedoFlag(int32_t redo) { redoFlag_ = redo; }
    // The entry id of the current transformation that performing the record gives back to the
    // target node's stack (-1: none), or kNoCurrentEntry when the record keeps none.
    static constexpr int32_t kNoCurrentEntry = INT32_MIN;
    int32_t GetCurrentEntry() const { return currentEntry_; }
    void SetCurrentEntry(int32_t entryId) { currentEntry_ = entryId; }
    const QorString& GetDescription() const { return description_; }
    // A record that holds the state before its edit while the edit may still go on: the history
    // takes the state after it (QorHistoryManager::SealNewest) before anything else can change what
    // the record covers, so that performing it puts back only what its edit changed.
    bool IsOpen() const { return open_; }
    void SetOpen(bool open) { open_ = open; }
    // Performed to take back the refused edit that pushed it, not to be redone: the opposite its
    // performance makes goes at once, and what the record hands over to it goes with it.
    bool IsTakenBack() const { return takenBack_; }
    void SetTakenBack(bool takenBack) { takenBack_ = takenBack; }

    QorBaseClass* GetTarget() const { return target_; }
    // Adds a reference to the new target and releases the old one.
    void SetTarget(QorBaseClass* target);

    // Counted arrays.
    template <std::derived_from<QorWorldNode> T> void SetNode(int index, T* node) {
        SetCounted(nodes_, index, static_cast<QorWorldNode*>(node), static_cast<QorBaseClass*>(node));
    }
    template <std::derived_from<QorModifier> T> void SetModifier(int index, T* modifier) {
        SetCounted(modifiers_, index, static_cast<QorModifier*>(modifier), static_cast<QorBaseClass*>(modifier));
    }
    template <std::derived_from<QorSurface> T> void SetSurface(int index, T* surface) {
        SetCounted(surfaces_, index, static_cast<QorSurface*>(surface), static_cast<QorBaseClass*>(surface));
    }
    template <std::derived_from<QorConstrain> T> void SetConstrain(int index, T* constraint) {
        SetCounted(constraints_, index, static_cast<QorConstrain*>(constraint), static_cast<QorBaseClass*>(constraint));
    }
    void SetNode(int index, std::nullptr_t) { SetCounted(nodes_, index, nullptr, nullptr); }
    void SetModifier(int index, std::nullptr_t) { SetCounted(modifiers_, index, nullptr, nullptr); }
    void SetSurface(int index, std::nullptr_t) { SetCounted(surfaces_, index, nullptr, nullptr); }
    void SetConstrain(int index, std::nullptr_t) { SetCounted(constraints_, index, nullptr, nullptr); }
    void SetResource(int index, QorResource* resource);

    QorWorldNode* GetNode(int index) const { return static_cast<QorWorldNode*>(CountedAt(nodes_, index)); }
    QorResource* GetResource(int index) const { return static_cast<QorResource*>(CountedAt(resources_, index)); }
    QorModifier* GetModifier(int index) const { return static_cast<QorModifier*>(CountedAt(modifiers_, index)); }
    QorSurface* GetSurface(int index) const { return static_cast<QorSurface*>(CountedAt(surfaces_, index)); }
    QorConstrain* GetConstrain(int index) const { return static_cast<QorConstrain*>(CountedAt(constraints_, index)); }
    int32_t GetNodeCount() const { return Count(nodes_); }
    int32_t GetResourceCount() const { return Count(resources_); }
    int32_t GetModifierCount() const { return Count(modifiers_); }
    int32_t GetSurfaceCount() const { return Count(surfaces_); }
    int32_t GetConstrainCount() const { return Count(constraints_); }

    // Owned arrays. Surface infos and controllers are deleted only when their owned-by-record byte
    // is set (IsOwnedByRecord); the others always.
    void SetResourceCopy(int index, QorResourceParameters* copy);
    template <std::derived_from<QorSurfaceInfo> T> void SetSurfaceInfo(int index, T* info) {
        SetOwned(surfaceInfos_, index, static_cast<QorSurfaceInfo*>(info), &DeleteIfOwnedByRecord<QorSurfaceInfo>);
    }
    template <std::derived_from<QorNodeProperties> T> void SetModifierCopy(int index, T* properties) {
        SetOwned(propertyCopies_, index, static_cast<QorNodeProperties*>(properties), &DeleteAs<QorNodeProperties>);
    }
    void SetController(int index, QorController* controller);
    void SetAnimatable(int index, QorAnimatable* animatable);
    template <std::derived_from<QorTextureDefinition> T> void SetDefinitionCopy(int index, T* definition) {
        SetOwned(definitionCopies_, index, static_cast<QorTextureDefinition*>(definition),
                 &DeleteAs<QorTextureDefinition>);
    }
    template <std::derived_from<QorNodeXForm> T> void SetTransform(int index, T* transform) {
        SetOwned(transforms_, index, static_cast<QorNodeXForm*>(transform), &DeleteAs<QorNodeXForm>);
    }
    template <std::derived_from<QorLightFX> T> void SetLightFX(int index, T* effects) {
        SetOwned(lightFX_, index, static_cast<QorLightFX*>(effects), &DeleteAs<QorLightFX>);
    }
    void SetSurfaceInfo(int index, std::nullptr_t) { SetOwned(surfaceInfos_, index, nullptr, nullptr); }
    void SetModifierCopy(int index, std::nullptr_t) { SetOwned(propertyCopies_, index, nullptr, nullptr); }
    void SetDefinitionCopy(int index, std::nullptr_t) { SetOwned(definitionCopies_, index, nullptr, nullptr); }
    void SetTransform(int index, std::nullptr_t) { SetOwned(transforms_, index, nullptr, nullptr); }
    void SetLightFX(int index, std::nullptr_t) { SetOwned(lightFX_, index, nullptr, nullptr); }
    // The keys a key step set and the state around them, in place of whole copies of the transform
    // and its colour tracks.
    template <std::derived_from<QorKeyStep> T> void SetKeyStep(int index, T* step) {
        SetOwned(keySteps_, index, static_cast<QorKeyStep*>(step), &DeleteAs<QorKeyStep>);
    }

    QorResourceParameters* GetResourceCopy(int index) const {
        return static_cast<QorResourceParameters*>(OwnedAt(resourceCopies_, index));
    }
    QorSurfaceInfo* GetSurfaceInfo(int index) const {
        return static_cast<QorSurfaceInfo*>(OwnedAt(surfaceInfos_, index));
    }
    QorNodeProperties* GetModifierCopy(int index) const {
        return static_cast<QorNodeProperties*>(OwnedAt(propertyCopies_, index));
    }
    QorController* GetController(int index) const { return static_cast<QorController*>(OwnedAt(controllers_, index)); }
    QorAnimatable* GetAnimatable(int index) const { return static_cast<QorAnimatable*>(OwnedAt(animatables_, index)); }
    QorTextureDefinition* GetDefinitionCopy(int index) const {
        return static_cast<QorTextureDefinition*>(OwnedAt(definitionCopies_, index));
    }
    QorNodeXForm* GetTransform(int index) const { return static_cast<QorNodeXForm*>(OwnedAt(transforms_, index)); }
    QorLightFX* GetLightFX(int index) const { return static_cast<QorLightFX*>(OwnedAt(lightFX_, index)); }
    QorKeyStep* GetKeyStep(int index) const { return static_cast<QorKeyStep*>(OwnedAt(keySteps_, index)); }
    int32_t GetResourceCopyCount() const { return Count(resourceCopies_); }
    int32_t GetSurfaceInfoCount() const { return Count(surfaceInfos_); }
    int32_t GetModifierCopyCount() const { return Count(propertyCopies_); }
    int32_t GetControllerCount() const { return Count(controllers_); }
    int32_t GetAnimatableCount() const { return Count(animatables_); }
    int32_t GetDefinitionCopyCount() const { return Count(definitionCopies_); }
    int32_t GetTransformCount() const { return Count(transforms_); }
    int32_t GetLightFXCount() const { return Count(lightFX_); }
    int32_t GetKeyStepCount() const { return Count(keySteps_); }

    // Room for count slots of the surface-info array and of the int array: setting them then takes
    // no memory, for a step filled in once what it records has changed.
    void ReserveSurfaceInfos(int count) { Reserve(surfaceInfos_, count); }
    void ReserveInts(int count) { Reserve(ints_, count); }

    // True when a slot holds the controller (live or copy).
    bool HoldsController(const QorController* controller) const;
    // Empties every slot that holds the controller, without deleting it: for a live controller
    // that is being destroyed.
    void ForgetController(const QorController* controller);

    // Value arrays.
    void SetFlag(int index, uint8_t flag);
    void SetInt(int index, int32_t value);
    void SetDependencyLink(int index, const QorColor& color);
    void SetString(int index, const QorString& text);
    void SetFirstString(const QorString& text) { SetString(0, text); }
    void SetId(int index, int32_t id);

    uint8_t GetFlag(int index) const;
    int32_t GetInt(int index) const;
    QorColor GetDependencyLink(int index) const;
    QorString GetString(int index) const;
    // -1 outside the array.
    int32_t GetId(int index) const;
    int32_t GetFlagCount() const { return Count(flags_); }
    int32_t GetIntCount() const { return Count(ints_); }
    int32_t GetDependencyLinkCount() const { return Count(colors_); }
    int32_t GetStringCount() const { return Count(strings_); }
    int32_t GetIdCount() const { return Count(ids_); }

private:
    // A counted object, kept both as its declared class (for the getter) and as its root (for the
    // reference count).
    struct CountedSlot {
        void* object = nullptr;
        QorBaseClass* root = nullptr;
    };
    // An owned object with the deletion chosen where its class was complete.
    struct OwnedSlot {
        void* object = nullptr;
        void (*dispose)(void*) = nullptr;
    };

    template <typename T> static void DeleteAs(void* object) { delete static_cast<T*>(object); }
    template <typename T> static void DeleteIfOwnedByRecord(void* object) {
        T* typed = static_cast<T*>(object);
        if (typed->IsOwnedByRecord())
            delete typed;
    }

    template <typename S> static int32_t Count(const std::vector<S>& list) { return static_cast<int32_t>(list.size()); }
    template <typename S> static void Reserve(std::vector<S>& list, int count) {
        if (count > 0)
            list.reserve(static_cast<size_t>(count));
    }
    static void SetCounted(std::vector<CountedSlot>& slots, int index, void* object, QorBaseClass* root);
    static void SetOwned(std::vector<OwnedSlot>& slots, int index, void* object, void (*dispose)(void*));
    static void* CountedAt(const std::vector<CountedSlot>& slots, int index);
    static void* OwnedAt(const std::vector<OwnedSlot>& slots, int index);
    static void ReleaseAll(std::vector<CountedSlot>& slots);
    static void DisposeAll(std::vector<OwnedSlot>& slots);

    int32_t sequence_ = 0;
    int32_t kind_;
    int32_t redoFlag_ = 0;
    int32_t currentEntry_ = kNoCurrentEntry;
    bool open_ = false;
    bool takenBack_ = false;
    QorString description_;
    QorBaseClass* target_ = nullptr;

    std::vector<CountedSlot> nodes_;
    std::vector<CountedSlot> resources_;
    std::vector<CountedSlot> modifiers_;
    std::vector<CountedSlot> surfaces_;
    std::vector<CountedSlot> constraints_;
    std::vector<OwnedSlot> resourceCopies_;
    std::vector<OwnedSlot> surfaceInfos_;
    std::vector<OwnedSlot> propertyCopies_;
    std::vector<OwnedSlot> controllers_;
    std::vector<OwnedSlot> animatables_;
    std::vector<OwnedSlot> definitionCopies_;
    std::vector<OwnedSlot> transforms_;
    std::vector<OwnedSlot> lightFX_;
    std::vector<OwnedSlot> keySteps_;
    std::vector<uint8_t> flags_;
    std::vector<int32_t> ints_;
    std::vector<QorColor> colors_;
    std::vector<QorString> strings_;
    std::vector<int32_t> ids_;
};
