/*
 * Implements the storage behind an undo record: index-addressed arrays of counted scene objects,
 * owned objects and plain values. Setters for objects funnel into SetCounted and SetOwned, which
 * decide whether a displaced object is released, disposed of or handed over; the indexed getters
 * read through At and so leave the arrays as they are. Controllers also carry a count of the
 * record slots holding them, which SetController, ForgetController and the destructor adjust. On
 * destruction the counted references go before the owned objects, and an array is emptied before
 * its objects are let go.
 */
#include "core/QorHistoryRecord.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorResource.h"
#include "core/QorResourceParameters.h"

namespace {

// The pointer is good only until the vector next grows. Skipped slots are value-initialised: index
// 3 on an empty vector gives four slots, with 0 to 2 empty.
template <typename S> S* Grow(std::vector<S>& slots, int index) {
    if (index < 0)
        return nullptr;
    if (static_cast<size_t>(index) >= slots.size())
        slots.resize(static_cast<size_t>(index) + 1);
    return &slots[static_cast<size_t>(index)];
}

// Reads without growing; null tells the getter to answer with its own default.
template <typename S> const S* At(const std::vector<S>& slots, int index) {
    if (index < 0 || static_cast<size_t>(index) >= slots.size())
        return nullptr;
    return &slots[static_cast<size_t>(index)];
}

} // namespace

QorHistoryRecord::QorHistoryRecord(int32_t kind, const QorString& description)
    : kind_(kind), description_(description) {}

QorHistoryRecord::~QorHistoryRecord() {
    ReleaseAll(nodes_);
    ReleaseAll(resources_);
    ReleaseAll(modifiers_);
    ReleaseAll(surfaces_);
    ReleaseAll(constraints_);
    if (target_ != nullptr) {
        // Cleared before the release, so that code run by it finds no target here instead of one
        // being destroyed.
        QorBaseClass* target = target_;
        target_ = nullptr;
        target->Release();
    }
    DisposeAll(resourceCopies_);
    DisposeAll(surfaceInfos_);
    DisposeAll(propertyCopies_);
    // Counts down once per slot, so a controller held in two slots goes down by two. This has to
    // precede DisposeAll, which may delete the controllers.
    for (const OwnedSlot& slot : controllers_) {
        if (slot.object != nullptr)
            static_cast<QorController*>(slot.object)->RemoveRecordSlot();
    }
    DisposeAll(controllers_);
    DisposeAll(animatables_);
    DisposeAll(definitionCopies_);
    DisposeAll(transforms_);
    DisposeAll(lightFX_);
    DisposeAll(keySteps_);
}

void QorHistoryRecord::SetTarget(QorBaseClass* target) {
    if (target == target_)
        return;
    // Taken before the old target is released, in case that one holds the last other reference to
    // the new one.
    if (target != nullptr)
        target->AddRef();
    QorBaseClass* old = target_;
    target_ = target;
    if (old != nullptr)
        old->Release();
}

void QorHistoryRecord::SetResource(int index, QorResource* resource) {
    // Passed twice: as the pointer GetResource casts back to, and converted to its root for the
    // counting.
    SetCounted(resources_, index, resource, resource);
}

void QorHistoryRecord::SetResourceCopy(int index, QorResourceParameters* copy) {
    SetOwned(resourceCopies_, index, copy, &DeleteAs<QorResourceParameters>);
}

void QorHistoryRecord::SetController(int index, QorController* controller) {
    if (index < 0)
        return;
    // An index past the end reads as null, so storing null there returns here without growing the
    // array.
    QorController* old = GetController(index);
    if (old == controller)
        return;
    // Counted before the slot changes: SetOwned may delete the old one. A slot emptied by null hands
    // its controller over untouched (the caller may have deleted it already), so that one stays
    // counted: too high a count costs a search when it goes, never a missed one.
    if (controller != nullptr)
        controller->AddRecordSlot();
    if (old != nullptr && controller != nullptr)
        old->RemoveRecordSlot();
    SetOwned(controllers_, index, controller, &DeleteIfOwnedByRecord<QorController>);
}

void QorHistoryRecord::SetAnimatable(int index, QorAnimatable* animatable) {
    SetOwned(animatables_, index, animatable, &DeleteAs<QorAnimatable>);
}

bool QorHistoryRecord::HoldsController(const QorController* controller) const {
    if (controller == nullptr)
        return false;
    for (const OwnedSlot& slot : controllers_) {
        if (slot.object == controller)
            return true;
    }
    return false;
}

void QorHistoryRecord::ForgetController(const QorController* controller) {
    if (controller == nullptr)
        return;
    for (OwnedSlot& slot : controllers_) {
        if (slot.object == controller) {
            static_cast<QorController*>(slot.object)->RemoveRecordSlot();
            // The slot is blanked, not erased, so other controllers keep their indices and
            // GetControllerCount is unchanged.
            slot = OwnedSlot();
        }
    }
}

void QorHistoryRecord::SetFlag(int index, uint8_t flag) {
    if (uint8_t* slot = Grow(flags_, index))
        *slot = flag;
}

void QorHistoryRecord::SetInt(int index, int32_t value) {
    if (int32_t* slot = Grow(ints_, index))
        *slot = value;
}

// Slots skipped by growth hold a default QorColor, the same value GetDependencyLink answers
// outside the array.
void QorHistoryRecord::SetDependencyLink(int index, const QorColor& color) {
    if (QorColor* slot = Grow(colors_, index))
        *slot = color;
}

void QorHistoryRecord::SetString(int index, const QorString& text) {
    if (QorString* slot = Grow(strings_, index))
        *slot = text;
}

void QorHistoryRecord::SetId(int index, int32_t id) {
    if (int32_t* slot = Grow(ids_, index))
        *slot = id;
}

uint8_t QorHistoryRecord::GetFlag(int index) const {
    const uint8_t* slot = At(flags_, index);
    return slot != nullptr ? *slot : 0;
}

int32_t QorHistoryRecord::GetInt(int index) const {
    const int32_t* slot = At(ints_, index);
    return slot != nullptr ? *slot : 0;
}

QorColor QorHistoryRecord::GetDependencyLink(int index) const {
    const QorColor* slot = At(colors_, index);
    return slot != nullptr ? *slot : QorColor();
}

QorString QorHistoryRecord::GetString(int index) const {
    const QorString* slot = At(strings_, index);
    return slot != nullptr ? *slot : QorString();
}

// Gaps differ from the outside: after SetId(2, 7) on an empty array, GetId(0) gives 0 while
// GetId(3) gives -1.
int32_t QorHistoryRecord::GetId(int index) const {
    const int32_t* slot = At(ids_, index);
    return slot != nullptr ? *slot : -1;
}

void QorHistoryRecord::SetCounted(std::vector<CountedSlot>& slots, int index, void* object, QorBaseClass* root) {
    CountedSlot* slot = Grow(slots, index);
    if (slot == nullptr || slot->object == object)
        return;
    // The new reference comes before the old one is dropped, since the old object may be what
    // keeps the new one alive.
    if (root != nullptr)
        root->AddRef();
    QorBaseClass* old = slot->root;
    // Null hands the held reference over to the caller.
    const bool releaseOld = object != nullptr;
    // The slot is complete before Release runs, as a destruction it sets off may look at this
    // record; slot is not used after that call.
    slot->object = object;
    slot->root = root;
    if (releaseOld && old != nullptr)
        old->Release();
}

void QorHistoryRecord::SetOwned(std::vector<OwnedSlot>& slots, int index, void* object, void (*dispose)(void*)) {
    OwnedSlot* slot = Grow(slots, index);
    if (slot == nullptr || slot->object == object)
        return;
    const OwnedSlot old = *slot;
    slot->object = object;
    slot->dispose = dispose;
    // Null hands the held object over to the caller. An object stored twice is deleted only when
    // its last slot lets go of it.
    if (object == nullptr || old.object == nullptr || old.dispose == nullptr)
        return;
    // The slot already holds the new object, so a match means another slot of this array. With A
    // in slots 0 and 1, storing B in 0 spares A; storing C in 1 then disposes of it.
    for (const OwnedSlot& other : slots) {
        if (other.object == old.object)
            return;
    }
    old.dispose(old.object);
}

// The pointer was stored as the array's declared class, and the getter must cast back to exactly
// that class for the address to be right.
void* QorHistoryRecord::CountedAt(const std::vector<CountedSlot>& slots, int index) {
    const CountedSlot* slot = At(slots, index);
    return slot != nullptr ? slot->object : nullptr;
}

void* QorHistoryRecord::OwnedAt(const std::vector<OwnedSlot>& slots, int index) {
    const OwnedSlot* slot = At(slots, index);
    return slot != nullptr ? slot->object : nullptr;
}

void QorHistoryRecord::ReleaseAll(std::vector<CountedSlot>& slots) {
    // Taken out first: a release may destroy an object whose destruction looks at this record.
    std::vector<CountedSlot> held;
    held.swap(slots);
    // Duplicates are not skipped: each filled slot took its own reference, so an object in two
    // slots is released twice.
    for (CountedSlot& slot : held) {
        if (slot.root != nullptr)
            slot.root->Release();
    }
}

void QorHistoryRecord::DisposeAll(std::vector<OwnedSlot>& slots) {
    std::vector<OwnedSlot> held;
    held.swap(slots);
    for (size_t i = 0; i < held.size(); ++i) {
        const OwnedSlot& slot = held[i];
        if (slot.object == nullptr || slot.dispose == nullptr)
            continue;
        bool seen = false;
        // Earlier entries may be deleted by now, so they are only compared by address. For A, B, A
        // the third entry is skipped.
        for (size_t j = 0; j < i && !seen; ++j)
            seen = held[j].object == slot.object;
        if (!seen)
            slot.dispose(slot.object);
    }
}
