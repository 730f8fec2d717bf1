#pragma once

#include "core/QorChunk.h"
#include "core/QorController.h"
#include "core/QorString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QorControlExchange;
class QorParameterControl;

// A key that SetKeysAtCurrentTime set: the track's index in the table, the key's index in the
// track, and the key it took the place of (one within the merge distance), when there was one.
struct QorKeySet {
    int32_t track = 0;
    int32_t index = 0;
    bool replaced = false;
    QorControllerKey was;
};

// The table of an object's animatable parameters: one owned controller per named track, added
// by the owner's constructor in a fixed order. Track names are part of the file format: lookups
// compare them exactly (case-sensitive) and take the first match, and after every Load the owner
// binds each loaded track to its field again with BindVariable, by name.
//
// Chunk 0x9000: header | count i32 | count controller chunks 0x9100, in table order.
class QorAnimatable {
public:
    QorAnimatable();
    QorAnimatable(const QorAnimatable&) = delete;
    QorAnimatable& operator=(const QorAnimatable&) = delete;
    virtual ~QorAnimatable();

    // Takes over the controller and returns its index; -1 for null.
    int Add(QorController* controller);
    void RemoveAll();
    int32_t GetCount() const { return static_cast<int32_t>(controllers_.size()); }
    // Null outside 0 .. count - 1.
    QorController* GetAt(int index) const;
    QorController* Find(const QorString& name) const;

    // The first track of the name drives the variable from now on. False when no track has the
    // name or the variable does not fit the track's value type; the track is then left unbound.
    bool BindVariable(const QorString& name, QorControllerVariable variable);
    // The first track whose edit control id equals the id keeps the control.
    void BindControl(int32_t editControlId, QorParameterControl* control);
    // The first track whose slider control id equals the id keeps the slider, which receives the
    // step sizes, the track's default as its reset value and the track itself.
    void BindSpinner(int32_t sliderControlId, QorParameterControl* control, double step, double largeStep);

    // Exchanges every track with its controls, in table order. Range clamping happens here and
    // only here: values read from an edit control are limited to the track's range. Pending key
    // requests are consumed while reading.
    void DoDataExchange(QorControlExchange& exchange);
    // The same for the tracks whose edit control id equals the id.
    void DoDataExchangeControl(QorControlExchange& exchange, int32_t editControlId);

    // True when a track wrote its variable.
    bool ApplyAtTime(double time);
    bool HasKeyAt(double time) const;
    // A key on every track at the current time, then one animation-update message.
    void SetKeysAtCurrentTime();
    // The same, telling each key set and the key it replaced: an undo of it then touches those
    // keys alone.
    void SetKeysAtCurrentTime(std::vector<QorKeySet>& set);
    void ClearAllKeys();

    // With the same count, each track takes the keys of the track at its index and keeps all its
    // other fields (name, range, variable). Otherwise the table is replaced by clones of the
    // other's tracks, which drive the other owner's variables until this table's owner binds its
    // own with BindVariable.
    void CopyFrom(const QorAnimatable& other);
    // Each track at an index of both tables takes the other's record of applied keys (see
    // QorController::TakeAppliedKeys).
    void TakeAppliedKeys(const QorAnimatable& other);
    // Each track at an index of both tables exchanges its keys with the other's, allocating
    // nothing (QorController::SwapKeys): what CopyFrom does both ways between tables of one count.
    void SwapKeys(QorAnimatable& other) noexcept;
    // A new table, owned by the caller, holding clones of these tracks (see CopyFrom).
    QorAnimatable* Clone() const;

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // Replaces every track by the stored ones, unbound; a chunk of another tag or version is
    // skipped by its length and the table kept. Damage (a count beyond the chunk, a damaged
    // controller chunk) fails with QOR_LOAD_FAILED and leaves the table as it was.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

private:
    std::vector<std::unique_ptr<QorController>> controllers_;
};
