#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorControllerKey.h"
#include "core/QorString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QorController;
class QorParameterControl;

// The owner's variable that a controller drives, with the type it really has, so that a track
// whose stored value type does not fit the field is never written through it. Int tracks (types
// 0 and 4) drive an int32_t, bool tracks a byte holding 0 or 1, float and double tracks their own
// type. Not owned.
class QorControllerVariable {
public:
    enum class Storage : uint8_t { None, Int32, Byte, Float, Double };

    QorControllerVariable() = default;
    QorControllerVariable(std::nullptr_t) {}
    QorControllerVariable(int32_t* v) : address_(v), storage_(v != nullptr ? Storage::Int32 : Storage::None) {}
    QorControllerVariable(uint8_t* v) : address_(v), storage_(v != nullptr ? Storage::Byte : Storage::None) {}
    QorControllerVariable(float* v) : address_(v), storage_(v != nullptr ? Storage::Float : Storage::None) {}
    QorControllerVariable(double* v) : address_(v), storage_(v != nullptr ? Storage::Double : Storage::None) {}

    bool IsNull() const { return address_ == nullptr; }
    void* GetAddress() const { return address_; }
    Storage GetStorage() const { return storage_; }
    // Whether a track of the value type may drive this variable (a null variable fits any).
    bool Fits(int32_t valueType) const;

    bool operator==(const QorControllerVariable& other) const { return address_ == other.address_; }

private:
    void* address_ = nullptr;
    Storage storage_ = Storage::None;
};

// Where RecordChangeForUndo sends its records: the history manager installs one at start and
// removes it when it goes. Without one, changes are not recorded.
class QorControllerUndoSink {
public:
    virtual ~QorControllerUndoSink();
    // A kind-1 record: the live controller at index 0, the copy at index 1. The sink takes over
    // the copy, whose owned-by-record byte is set.
    virtual void PushControllerChange(const QorString& description, QorController* live, QorController* copy) = 0;
    // Called from the destructor of every controller that is not owned by a record (copies made
    // for other purposes included), so that the records holding it can be dropped before they
    // would reach freed memory. Compare the address only. It comes from whichever thread deletes
    // the controller, and also while a record itself is being deleted (the tables it owns).
    virtual void ControllerDestroyed(const QorController* controller) = 0;
};

// One named animatable parameter of an engine object: the variable it drives, its range, the
// interface controls that show it, and a track of key frames evaluated by cubic Hermite
// interpolation, with constant or linear extrapolation outside the keys. Time is in frames, as a
// 64-bit float; key times are 32-bit floats.
//
// Chunk 0x9100: header | name (save form) | value type i32 | colour 4 x f32 | minimum f64 |
// maximum f64 | edit control id i32 | slider control id i32 | flags u32 | key count i32 |
// key capacity i32 | key chunks 0x9200. The default is not stored; loading sets it to the minimum.
class QorController {
public:
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeBool = 1;
    static constexpr int32_t kTypeFloat = 2;
    static constexpr int32_t kTypeDouble = 3;
    // An int that the control exchange does not clamp to the range.
    static constexpr int32_t kTypeIntUnclamped = 4;

    static constexpr uint32_t kFlagLinearBefore = 1;
    static constexpr uint32_t kFlagLinearAfter = 2;
    // A key is requested by the next exchange of the edit control, respectively of the slider.
    static constexpr uint32_t kFlagKeyOnChange = 4;
    static constexpr uint32_t kFlagKeyOnExchange = 8;

    static constexpr int32_t kInitialCapacity = 4;
    // Keys whose times differ by less than this are one key.
    static constexpr float kSameKeyTime = 1e-7f;
    // A key lies at a time when it is less than this away from it.
    static constexpr double kKeyNear = 0.5;

    // A variable that does not fit the value type is not bound.
    QorController(const QorString& name, int32_t valueType, int32_t editControlId, int32_t sliderControlId,
                  QorControllerVariable variable, float red, float green, float blue, float alpha, double minimum,
                  double maximum, double defaultValue);
    QorController(const QorController&) = delete;
    QorController& operator=(const QorController&) = delete;
    virtual ~QorController();

    // The track's value at the time, not clamped; 0.0 without keys. Allocates nothing.
    double Evaluate(double time) const;
    // Evaluate, raised to the minimum, then lowered to the maximum.
    double EvaluateClamped(double time) const;
    // Writes Evaluate(time), not clamped, into the variable: ints truncated toward zero (after
    // limiting to the int range), bool 1 above 0.5, float rounded to 32 bits. Nothing without keys
    // or without a variable; inside a ChangedKeysOnly scope, nothing either when the keys are the
    // ones last applied. True when the variable was written.
    bool ApplyAtTime(double time);

    // While one lives, ApplyAtTime on this thread writes only the tracks whose keys changed since
    // they were last applied (or keyed from the value they drive): the values the user set and has
    // not keyed stay until the time changes.
    class ChangedKeysOnly {
    public:
        ChangedKeysOnly();
        ~ChangedKeysOnly();
        ChangedKeysOnly(const ChangedKeysOnly&) = delete;
        ChangedKeysOnly& operator=(const ChangedKeysOnly&) = delete;
        // How many variables ApplyAtTime wrote on this thread while the scope lived so far: an
        // owner tells by it whether what depends on its tracks must be worked out again.
        static int64_t Writes();
        static bool IsActive();

    private:
        bool outer_;
    };
    // Whether the keys differ from the ones the variable was last set from.
    bool HasUnappliedKeys() const { return KeysSignature() != appliedKeys_; }
    // Takes the other's record of applied keys: a copy that stands in for the other (a texture
    // type duplicated for a change) is as up to date as the original.
    void TakeAppliedKeys(const QorController& other) { appliedKeys_ = other.appliedKeys_; }

    // A key with the variable's value, slopes 0, at the current animation time rounded to a
    // 32-bit float. -1 and no key without a variable. A track whose value followed its keys counts
    // the new key as applied: the key holds the value, which no evaluation may round away. When
    // the key takes the place of one within the merge distance and replaced is given, that key is
    // copied there first and *didReplace set.
    int SetKeyAtCurrentTime(QorControllerKey* replaced = nullptr, bool* didReplace = nullptr);
    // A key less than 1e-7 from the new one's time takes its value, slopes, time, reserved word
    // and data; otherwise the key is inserted in time order. Returns the key's index, or -1 (and
    // nothing changes) for a time that is not a finite number.
    int InsertKey(const QorControllerKey& key);
    // Other indices change nothing.
    void RemoveKeyAt(int index);
    // Null outside 0 .. count - 1.
    QorControllerKey* GetKey(int index);
    const QorControllerKey* GetKey(int index) const;
    // -1 when the key is not one of this track's.
    int IndexOfKey(const QorControllerKey* key) const;
    int32_t GetKeyCount() const { return static_cast<int32_t>(keys_.size()); }
    int32_t GetKeyCapacity() const { return capacity_; }
    // Removes every key; the capacity goes back to 4.
    void ClearKeys();
    // Whether the keys are in time order, each at least the merge distance above the one before:
    // then a copy (CopyFrom, Clone) holds exactly these keys. Known without a walk while no key has
    // been handed out to be written.
    bool KeysApart() const;
    // For an undo that puts one key back: the key at the index replaced, or a key put in at the
    // index, as they are (no merge, no search). The capacity then becomes what a copy of keys apart
    // gets, as the whole copy the undo stands for would have left it. Indices outside the track
    // change nothing.
    void PutKeyAt(int index, const QorControllerKey& key, bool insert);
    // RemoveKeyAt, with the capacity of a copy.
    void TakeKeyAt(int index);
    // The capacity a copy of the present keys gets when they lie apart: 4, doubled until it holds
    // them.
    void SetCapacityOfCopy();
    // The index of the key that InsertKey of a key at the time would replace, or -1.
    int FindSameKey(float time) const;
    // Takes a copy of the other's keys; every other field stays.
    void CopyFrom(const QorController& other);
    // Exchanges the keys with the other's, allocating nothing; every other field of both stays.
    void SwapKeys(QorController& other) noexcept;
    // A new controller, owned by the caller, with this one's name, value type, control ids,
    // variable, colour, range, default, keys and record of applied keys; flags 0 (constant
    // extrapolation), no controls bound, not owned by a record. It drives the same variable as this
    // one until its owner binds another.
    QorController* Clone() const;

    bool HasKeyAt(double time) const;
    bool HasKeyAtCurrentTime() const;
    // The key that begins the interval holding the time; null without keys and at or outside
    // the first and the last key.
    const QorControllerKey* GetIntervalKey(double time) const;

    // The interface calls these when the user changes the value; with auto-key on, the next
    // exchange of the edit control, respectively of the slider, sets a key.
    void RequestKeyOnChange();
    void RequestKeyOnExchange();
    // Applies the current animation time and shows the result in the bound controls.
    void UpdateControl();
    // Pushes a kind-1 history record holding this controller and a copy of its present keys.
    // Call it before changing the keys.
    void RecordChangeForUndo();

    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the controller kept. Damage
    // fails (QOR_LOAD_FAILED) and leaves the controller as it was: a value type outside 0 to 4, a
    // key count beyond the chunk, a key slot that is not a key chunk, a key time that is not
    // finite or not above its predecessor's by at least 1e-7. The variable and the bound
    // controls stay; the owner binds the variable again by name.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    const QorString& GetName() const { return name_; }
    int32_t GetValueType() const { return valueType_; }
    // The colour in which the curve editor draws the track.
    const QorColor& GetColor() const { return color_; }
    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    double GetDefault() const { return default_; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }

    const QorControllerVariable& GetVariable() const { return variable_; }
    // False, and the variable unbound, when it does not fit the value type.
    bool SetVariable(QorControllerVariable variable);

    int32_t GetEditControlId() const { return editControlId_; }
    int32_t GetSliderControlId() const { return sliderControlId_; }
    QorParameterControl* GetEditControl() const { return editControl_; }
    void SetEditControl(QorParameterControl* control) { editControl_ = control; }
    QorParameterControl* GetSliderControl() const { return sliderControl_; }
    void SetSliderControl(QorParameterControl* control) { sliderControl_ = control; }

    bool IsOwnedByRecord() const { return ownedByRecord_ != 0; }
    void SetOwnedByRecord(bool owned) { ownedByRecord_ = owned ? 1 : 0; }
    // How many history-record slots hold this controller: a controller no record holds can go
    // without the history searching its records (a frame's render copies make and drop thousands).
    // Kept by QorHistoryRecord only; a clone starts at zero.
    int32_t GetRecordSlotCount() const { return recordSlots_; }
    void AddRecordSlot() { ++recordSlots_; }
    void RemoveRecordSlot() { --recordSlots_; }

    // The history manager's hook for RecordChangeForUndo; null removes it.
    static void SetUndoSink(QorControllerUndoSink* sink);
    static QorControllerUndoSink* GetUndoSink();

    // The variable's value as a double, by the value type; false without a variable.
    bool ReadVariable(double& value) const;
    // Writes the value into the variable by the value type, as ApplyAtTime does.
    void WriteVariable(double value);

private:
    // The capacity that inserting count keys into a cleared track reaches: 4, doubled until it
    // holds them.
    static int32_t CapacityFor(int32_t count);
    // Whether the key times never decrease (and none is NaN): then a binary search finds what the
    // walk of InsertKey finds.
    bool KeysInOrder() const;
    // InsertKey, searching by halves while inOrder holds, which it keeps true only while the keys
    // stay in order.
    int PlaceKey(const QorControllerKey& key, bool& inOrder);
    // The first key closer than the merge distance to t, or -1.
    int SameKeyIndex(float t, bool inOrder) const;
    // The tallies of neighbouring keys out of order and closer than the merge distance, over the
    // pair that ends at index j (1 .. count - 1; others are passed over), added with the sign.
    void TallyPair(size_t j, int sign);
    void TallyAll();
    // Whether the keys are apart by the merge distance, walked.
    bool KeysApartWalked() const;
    // A digest of the keys and the extrapolation flags: 0 without keys.
    uint64_t KeysSignature() const;

    QorString name_;
    int32_t valueType_;
    std::vector<QorControllerKey> keys_;
    QorColor color_;
    QorControllerVariable variable_;
    double minimum_;
    double maximum_;
    double default_;
    uint32_t flags_ = 0;
    // The size the track has reserved for; it doubles when an insertion finds the track full.
    int32_t capacity_ = kInitialCapacity;
    QorParameterControl* editControl_ = nullptr;
    QorParameterControl* sliderControl_ = nullptr;
    int32_t editControlId_;
    int32_t sliderControlId_;
    uint8_t ownedByRecord_ = 0;
    int32_t recordSlots_ = 0;
    // KeysSignature of the keys the variable was last set from.
    uint64_t appliedKeys_ = 0;
    // The lanes of the last KeysSignature, over the first `keys` keys with the extrapolation flags
    // it folded in: a change of a key already digested forgets them. Once a key has been handed out
    // to be written (GetKey) they are never kept: the writes cannot be seen.
    struct Lanes {
        uint64_t values = 0;
        uint64_t slopes = 0;
        uint64_t times = 0;
        size_t keys = 0;
        uint32_t flags = 0;
        bool known = false;
    };
    void KeysChanged() { lanes_.known = false; }
    mutable Lanes lanes_;
    bool keysLent_ = false;
    // Neighbouring pairs of keys out of time order, and closer than the merge distance (or out of
    // order): kept at every change of the keys, so that an insertion needs no walk. Not kept
    // once a key has been lent.
    int32_t unorderedPairs_ = 0;
    int32_t closePairs_ = 0;
};
