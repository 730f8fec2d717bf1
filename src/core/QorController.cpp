#include "core/QorController.h"

#include "core/QorAnimationTime.h"
#include "core/QorChunkTags.h"
#include "core/QorControlExchange.h"
#include "core/QorMath.h"
#include "core/QorTruncate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::atomic<QorControllerUndoSink*> undoSink{nullptr};

// Key chunk: 8 header bytes and 28 of fields.
constexpr int kMinKeyChunk = 36;

// "%d" and "%.15g" without the C library's locale: a decimal comma must never reach a control
// that the engine reads back as a number.
QorString FormatInt(int32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return QorString(std::string(text, result.ptr));
}

QorString FormatDouble(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 15);
    return QorString(std::string(text, result.ptr));
}

thread_local bool t_changedKeysOnly = false;
thread_local int64_t t_changedKeysWrites = 0;

// One step of a multiplicative hash over a 64-bit word.
uint64_t Mixed(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

bool IsValidValueType(int32_t type) {
    return type >= QorController::kTypeInt && type <= QorController::kTypeIntUnclamped;
}

} // namespace

bool QorControllerVariable::Fits(int32_t valueType) const {
    switch (storage_) {
    case Storage::None:
        return true;
    case Storage::Int32:
        return valueType == QorController::kTypeInt || valueType == QorController::kTypeIntUnclamped;
    case Storage::Byte:
        return valueType == QorController::kTypeBool;
    case Storage::Float:
        return valueType == QorController::kTypeFloat;
    case Storage::Double:
        return valueType == QorController::kTypeDouble;
    }
    return false;
}

QorControllerUndoSink::~QorControllerUndoSink() = default;

QorController::QorController(const QorString& name, int32_t valueType, int32_t editControlId, int32_t sliderControlId,
                             QorControllerVariable variable, float red, float green, float blue, float alpha,
                             double minimum, double maximum, double defaultValue)
    : name_(name), valueType_(valueType), color_(red, green, blue, alpha), minimum_(minimum), maximum_(maximum),
      default_(defaultValue), editControlId_(editControlId), sliderControlId_(sliderControlId) {
    // Most tracks never get a key: memory for keys is taken at the first one.
    SetVariable(variable);
}

QorController::~QorController() {
    // Controls outlive the engine object whose panel shows them; they must not reach back here.
    if (editControl_ != nullptr && QorParameterControl::IsAlive(editControl_))
        editControl_->ControllerDestroyed(this);
    if (sliderControl_ != nullptr && QorParameterControl::IsAlive(sliderControl_))
        sliderControl_->ControllerDestroyed(this);
    if (ownedByRecord_ != 0)
        return;
    if (QorControllerUndoSink* sink = undoSink.load())
        sink->ControllerDestroyed(this);
}

double QorController::Evaluate(double time) const {
    const int n = GetKeyCount();
    if (n == 0)
        return 0.0;
    const QorControllerKey* k = keys_.data();

    const QorControllerKey& first = k[0];
    if (time <= first.GetTime()) {
        if (flags_ & kFlagLinearBefore)
            return first.GetValue() - (first.GetTime() - time) * first.GetInSlope();
        return first.GetValue();
    }
    const QorControllerKey& last = k[n - 1];
    if (time >= last.GetTime()) {
        if (flags_ & kFlagLinearAfter)
            return last.GetValue() + (time - last.GetTime()) * last.GetOutSlope();
        return last.GetValue();
    }

    // Here T(0) < time < T(n-1), so the scan stops at n - 1 at the latest. The first loop skips
    // four keys at once while the fourth still lies below the time.
    int j = 1;
    while (j + 3 < n - 1 && time > k[j + 3].GetTime())
        j += 4;
    while (time > k[j].GetTime())
        ++j;

    const QorControllerKey& a = k[j - 1];
    const QorControllerKey& b = k[j];
    // Subtracted in double: exact for any two key times of a track, so s is exactly 1 at T(j) and
    // the curve passes through every key's value.
    const double d = static_cast<double>(b.GetTime()) - static_cast<double>(a.GetTime());
    if (std::fabs(d) < 1e-14)
        return a.GetValue();
    const double s = (time - a.GetTime()) / d;
    const double c = a.GetOutSlope() * d;
    const double e = b.GetInSlope() * d;
    const double diff = b.GetValue() - a.GetValue();
    const double h = c + e - 2.0 * diff;
    const double g = diff - c - h;
    return ((h * s + g) * s + c) * s + a.GetValue();
}

double QorController::EvaluateClamped(double time) const {
    double value = Evaluate(time);
    if (value < minimum_)
        value = minimum_;
    if (value > maximum_)
        value = maximum_;
    return value;
}

bool QorController::SetVariable(QorControllerVariable variable) {
    if (!variable.Fits(valueType_)) {
        variable_ = QorControllerVariable();
        return false;
    }
    variable_ = variable;
    return true;
}

bool QorController::ReadVariable(double& value) const {
    void* address = variable_.GetAddress();
    if (address == nullptr)
        return false;
    switch (variable_.GetStorage()) {
    case QorControllerVariable::Storage::Int32:
        value = *static_cast<const int32_t*>(address);
        return true;
    case QorControllerVariable::Storage::Byte:
        value = *static_cast<const uint8_t*>(address) != 0 ? 1.0 : 0.0;
        return true;
    case QorControllerVariable::Storage::Float:
        value = *static_cast<const float*>(address);
        return true;
    case QorControllerVariable::Storage::Double:
        value = *static_cast<const double*>(address);
        return true;
    case QorControllerVariable::Storage::None:
        break;
    }
    return false;
}

void QorController::WriteVariable(double value) {
    void* address = variable_.GetAddress();
    if (address == nullptr)
        return;
    switch (variable_.GetStorage()) {
    case QorControllerVariable::Storage::Int32:
        *static_cast<int32_t*>(address) = QorTruncate::ToInt32(value);
        break;
    case QorControllerVariable::Storage::Byte:
        *static_cast<uint8_t*>(address) = value > 0.5 ? 1 : 0;
        break;
    case QorControllerVariable::Storage::Float:
        *static_cast<float*>(address) = static_cast<float>(value);
        break;
    case QorControllerVariable::Storage::Double:
        *static_cast<double*>(address) = value;
        break;
    case QorControllerVariable::Storage::None:
        break;
    }
}

bool QorController::ApplyAtTime(double time) {
    const uint64_t signature = KeysSignature();
    if (t_changedKeysOnly && signature == appliedKeys_)
        return false;
    appliedKeys_ = signature;
    if (keys_.empty() || variable_.IsNull())
        return false;
    WriteVariable(Evaluate(time));
    if (t_changedKeysOnly)
        ++t_changedKeysWrites;
    return true;
}

uint64_t QorController::KeysSignature() const {
    if (keys_.empty())
        return 0;
    // Word by word in three independent lanes (values, slopes, times). Every apply and every key set
    // asks, so the lanes over the keys digested last are kept: a key added after the last digests
    // that key alone, any other change of the keys or the extrapolation starts again from the first.
    const uint32_t extrapolation = flags_ & (kFlagLinearBefore | kFlagLinearAfter);
    size_t from = 0;
    uint64_t values = 14695981039346656037ull;
    uint64_t slopes = 1099511628211ull;
    uint64_t times = Mixed(extrapolation, 0x9E3779B97F4A7C15ull);
    if (lanes_.known && !keysLent_ && lanes_.flags == extrapolation && lanes_.keys <= keys_.size()) {
        from = lanes_.keys;
        values = lanes_.values;
        slopes = lanes_.slopes;
        times = lanes_.times;
    }
    for (size_t i = from; i < keys_.size(); ++i) {
        const QorControllerKey& key = keys_[i];
        values = Mixed(values, std::bit_cast<uint64_t>(key.GetValue()));
        slopes = Mixed(slopes, (uint64_t{std::bit_cast<uint32_t>(key.GetInSlope())} << 32) |
                                   std::bit_cast<uint32_t>(key.GetOutSlope()));
        times = Mixed(times, std::bit_cast<uint32_t>(key.GetTime()));
    }
    if (!keysLent_)
        lanes_ = Lanes{values, slopes, times, keys_.size(), extrapolation, true};
    // Never 0: that is the signature of a track without keys.
    return Mixed(Mixed(values, slopes), times) | 1;
}

QorController::ChangedKeysOnly::ChangedKeysOnly() : outer_(t_changedKeysOnly) {
    if (!outer_)
        t_changedKeysWrites = 0;
    t_changedKeysOnly = true;
}

QorController::ChangedKeysOnly::~ChangedKeysOnly() {
    t_changedKeysOnly = outer_;
}

int64_t QorController::ChangedKeysOnly::Writes() {
    return t_changedKeysWrites;
}

bool QorController::ChangedKeysOnly::IsActive() {
    return t_changedKeysOnly;
}

int QorController::SetKeyAtCurrentTime(QorControllerKey* replaced, bool* didReplace) {
    if (didReplace != nullptr)
        *didReplace = false;
    double value = 0.0;
    if (!ReadVariable(value))
        return -1;
    const float time = static_cast<float>(QorAnimationTime::Get().GetCurrentTime());
    const bool followed = !HasUnappliedKeys();
    const int same = replaced != nullptr || didReplace != nullptr ? FindSameKey(time) : -1;
    if (same >= 0 && replaced != nullptr)
        *replaced = keys_[static_cast<size_t>(same)];
    const int index = InsertKey(QorControllerKey(time, value));
    if (didReplace != nullptr)
        *didReplace = index >= 0 && same >= 0;
    if (followed)
        appliedKeys_ = KeysSignature();
    return index;
}

int32_t QorController::CapacityFor(int32_t count) {
    int32_t capacity = kInitialCapacity;
    while (capacity < count)
        capacity =
            capacity > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max() : capacity * 2;
    return capacity;
}

bool QorController::KeysInOrder() const {
    if (!keysLent_)
        return unorderedPairs_ == 0;
    // A NaN time fails the comparison with its neighbour; a lone one is answered alike either way.
    for (size_t i = 1; i < keys_.size(); ++i) {
        if (!(keys_[i - 1].GetTime() <= keys_[i].GetTime()))
            return false;
    }
    return true;
}

bool QorController::KeysApartWalked() const {
    for (size_t i = 0; i < keys_.size(); ++i) {
        const float t = keys_[i].GetTime();
        if (!std::isfinite(t) || (i > 0 && !(t - keys_[i - 1].GetTime() >= kSameKeyTime)))
            return false;
    }
    return true;
}

bool QorController::KeysApart() const {
    // Times that are not finite are refused on every way in but a lent key.
    return keysLent_ ? KeysApartWalked() : closePairs_ == 0;
}

void QorController::TallyPair(size_t j, int sign) {
    if (j < 1 || j >= keys_.size())
        return;
    const float a = keys_[j - 1].GetTime();
    const float b = keys_[j].GetTime();
    if (!(a <= b))
        unorderedPairs_ += sign;
    if (!(b - a >= kSameKeyTime))
        closePairs_ += sign;
}

void QorController::TallyAll() {
    unorderedPairs_ = 0;
    closePairs_ = 0;
    for (size_t j = 1; j < keys_.size(); ++j)
        TallyPair(j, 1);
}

int QorController::SameKeyIndex(float t, bool inOrder) const {
    // The first key closer than the merge distance takes the new one. In a track whose times never
    // decrease, t - time falls as the index grows, so the keys that lie far enough below t form a
    // prefix and the first key after it is the only one the walk could stop at.
    if (inOrder) {
        const auto first = std::partition_point(
            keys_.begin(), keys_.end(), [t](const QorControllerKey& k) { return t - k.GetTime() >= kSameKeyTime; });
        if (first != keys_.end() && std::fabs(t - first->GetTime()) < kSameKeyTime)
            return static_cast<int>(first - keys_.begin());
        return -1;
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (std::fabs(t - keys_[i].GetTime()) < kSameKeyTime)
            return static_cast<int>(i);
    }
    return -1;
}

int QorController::FindSameKey(float time) const {
    return SameKeyIndex(time, KeysInOrder());
}

void QorController::SetCapacityOfCopy() {
    capacity_ = CapacityFor(GetKeyCount());
}

void QorController::PutKeyAt(int index, const QorControllerKey& key, bool insert) {
    const int n = GetKeyCount();
    if (index < 0 || index > n || (!insert && index == n))
        return;
    KeysChanged();
    const auto at = static_cast<size_t>(index);
    if (insert) {
        TallyPair(at, -1);
        keys_.insert(keys_.begin() + index, key);
        TallyPair(at, 1);
        TallyPair(at + 1, 1);
    } else {
        TallyPair(at, -1);
        TallyPair(at + 1, -1);
        keys_[at] = key;
        TallyPair(at, 1);
        TallyPair(at + 1, 1);
    }
    SetCapacityOfCopy();
}

void QorController::TakeKeyAt(int index) {
    if (index < 0 || index >= GetKeyCount())
        return;
    RemoveKeyAt(index);
    SetCapacityOfCopy();
}

int QorController::InsertKey(const QorControllerKey& key) {
    bool inOrder = KeysInOrder();
    return PlaceKey(key, inOrder);
}

int QorController::PlaceKey(const QorControllerKey& key, bool& inOrder) {
    const float t = key.GetTime();
    if (!std::isfinite(t))
        return -1;
    const int n = GetKeyCount();
    const int same = SameKeyIndex(t, inOrder);
    if (same >= 0) {
        KeysChanged();
        TallyPair(static_cast<size_t>(same), -1);
        TallyPair(static_cast<size_t>(same) + 1, -1);
        keys_[static_cast<size_t>(same)] = key;
        TallyPair(static_cast<size_t>(same), 1);
        TallyPair(static_cast<size_t>(same) + 1, 1);
        // The merged key keeps its place: it may pass a neighbour that lies nearer than the
        // merge distance.
        if (inOrder && ((same > 0 && keys_[static_cast<size_t>(same) - 1].GetTime() > t) ||
                        (same + 1 < n && keys_[static_cast<size_t>(same) + 1].GetTime() < t)))
            inOrder = false;
        return same;
    }
    if (n >= capacity_) {
        capacity_ =
            capacity_ > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max() : capacity_ * 2;
        keys_.reserve(static_cast<size_t>(capacity_));
    } else if (keys_.capacity() == 0) {
        keys_.reserve(kInitialCapacity);
    }
    // Before the first key whose time is greater than t.
    int index = 0;
    if (inOrder) {
        index = static_cast<int>(std::partition_point(keys_.begin(), keys_.end(),
                                                      [t](const QorControllerKey& k) { return !(k.GetTime() > t); }) -
                                 keys_.begin());
    } else {
        while (index < n && !(keys_[static_cast<size_t>(index)].GetTime() > t))
            ++index;
    }
    // A key added after the last leaves the digest of the keys before it standing.
    if (index < n)
        KeysChanged();
    TallyPair(static_cast<size_t>(index), -1);
    keys_.insert(keys_.begin() + index, key);
    TallyPair(static_cast<size_t>(index), 1);
    TallyPair(static_cast<size_t>(index) + 1, 1);
    return index;
}

void QorController::RemoveKeyAt(int index) {
    if (index < 0 || index >= GetKeyCount())
        return;
    KeysChanged();
    const auto at = static_cast<size_t>(index);
    TallyPair(at, -1);
    TallyPair(at + 1, -1);
    keys_.erase(keys_.begin() + index);
    TallyPair(at, 1);
}

QorControllerKey* QorController::GetKey(int index) {
    keysLent_ = true;
    return (index >= 0 && index < GetKeyCount()) ? &keys_[static_cast<size_t>(index)] : nullptr;
}

const QorControllerKey* QorController::GetKey(int index) const {
    return (index >= 0 && index < GetKeyCount()) ? &keys_[static_cast<size_t>(index)] : nullptr;
}

int QorController::IndexOfKey(const QorControllerKey* key) const {
    for (int i = 0; i < GetKeyCount(); ++i) {
        if (&keys_[static_cast<size_t>(i)] == key)
            return i;
    }
    return -1;
}

void QorController::ClearKeys() {
    KeysChanged();
    keys_.clear();
    keys_.shrink_to_fit();
    capacity_ = kInitialCapacity;
    unorderedPairs_ = 0;
    closePairs_ = 0;
}

void QorController::CopyFrom(const QorController& other) {
    if (&other == this)
        return;
    ClearKeys();
    // Keys in order, each at least the merge distance above the one before (what a track made by
    // insertions or read from a file holds): every insertion would append, so the array is copied
    // whole and only the capacity the insertions would have reached is worked out. Since rounding
    // keeps order, a key that far above its predecessor is that far above every earlier key too.
    const std::vector<QorControllerKey>& from = other.keys_;
    bool apart = true;
    for (size_t i = 0; i < from.size() && apart; ++i) {
        const float t = from[i].GetTime();
        apart = std::isfinite(t) && (i == 0 || t - from[i - 1].GetTime() >= kSameKeyTime);
    }
    if (apart) {
        if (from.empty())
            return;
        capacity_ = CapacityFor(static_cast<int32_t>(from.size()));
        keys_.reserve(static_cast<size_t>(capacity_));
        keys_.assign(from.begin(), from.end());
        return;
    }
    // Otherwise key by key, knowing all along whether the track built so far is in order.
    bool inOrder = true;
    for (const QorControllerKey& key : from)
        PlaceKey(key, inOrder);
}

void QorController::SwapKeys(QorController& other) noexcept {
    if (&other == this)
        return;
    // What is known of the keys goes with them.
    keys_.swap(other.keys_);
    std::swap(capacity_, other.capacity_);
    std::swap(lanes_, other.lanes_);
    std::swap(keysLent_, other.keysLent_);
    std::swap(unorderedPairs_, other.unorderedPairs_);
    std::swap(closePairs_, other.closePairs_);
}

QorController* QorController::Clone() const {
    auto* copy = new QorController(name_, valueType_, editControlId_, sliderControlId_, variable_, color_.r, color_.g,
                                   color_.b, color_.a, minimum_, maximum_, default_);
    copy->CopyFrom(*this);
    copy->appliedKeys_ = appliedKeys_;
    return copy;
}

bool QorController::HasKeyAt(double time) const {
    if (keys_.empty())
        return false;
    if (time < keys_.front().GetTime() - kKeyNear || time > keys_.back().GetTime() + kKeyNear)
        return false;
    for (const QorControllerKey& key : keys_) {
        if (std::fabs(key.GetTime() - time) < kKeyNear)
            return true;
    }
    return false;
}

bool QorController::HasKeyAtCurrentTime() const {
    return HasKeyAt(QorAnimationTime::Get().GetCurrentTime());
}

const QorControllerKey* QorController::GetIntervalKey(double time) const {
    const int n = GetKeyCount();
    if (n == 0 || time <= keys_.front().GetTime() || time >= keys_.back().GetTime())
        return nullptr;
    int j = 1;
    while (j < n - 1 && keys_[static_cast<size_t>(j)].GetTime() < time)
        ++j;
    return &keys_[static_cast<size_t>(j - 1)];
}

void QorController::RequestKeyOnChange() {
    if (QorAnimationTime::Get().IsAutoKey())
        flags_ |= kFlagKeyOnChange;
}

void QorController::RequestKeyOnExchange() {
    if (QorAnimationTime::Get().IsAutoKey())
        flags_ |= kFlagKeyOnExchange;
}

void QorController::UpdateControl() {
    ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
    double value = 0.0;
    if (editControl_ != nullptr && ReadVariable(value)) {
        switch (valueType_) {
        case kTypeInt:
            editControl_->SetText(FormatInt(QorTruncate::ToInt32(value)));
            break;
        case kTypeBool:
            editControl_->SetCheck(value > 0.5 ? 1 : 0);
            break;
        case kTypeFloat:
        case kTypeDouble:
            editControl_->SetText(FormatDouble(QorMath::RoundTo3Decimals(value)));
            break;
        default:
            break;
        }
    }
    if (editControl_ != nullptr)
        editControl_->Redraw();
    if (sliderControl_ != nullptr)
        sliderControl_->Redraw();
}

void QorController::RecordChangeForUndo() {
    QorControllerUndoSink* sink = undoSink.load();
    if (sink == nullptr)
        return;
    QorController* copy = Clone();
    // The record gives back the extrapolation too, which the animation editor's words change.
    copy->SetFlags(flags_);
    copy->SetOwnedByRecord(true);
    sink->PushControllerChange(QorString("Controller Change ") + name_, this, copy);
}

void QorController::SetUndoSink(QorControllerUndoSink* sink) {
    undoSink.store(sink);
}

QorControllerUndoSink* QorController::GetUndoSink() {
    return undoSink.load();
}

int32_t QorController::GetSaveSize(int flags) const {
    int32_t size = name_.GetSaveSize(flags) + 64;
    for (const QorControllerKey& key : keys_)
        size += key.GetSaveSize(flags);
    return size;
}

int QorController::Save(uint8_t* buffer, int offset) const {
    const int start = offset;
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_CONTROLLER, 0);
    offset = name_.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, valueType_);
    offset = QorChunk::WriteFloat(buffer, offset, color_.r);
    offset = QorChunk::WriteFloat(buffer, offset, color_.g);
    offset = QorChunk::WriteFloat(buffer, offset, color_.b);
    offset = QorChunk::WriteFloat(buffer, offset, color_.a);
    offset = QorChunk::WriteDouble(buffer, offset, minimum_);
    offset = QorChunk::WriteDouble(buffer, offset, maximum_);
    offset = QorChunk::WriteInt32(buffer, offset, editControlId_);
    offset = QorChunk::WriteInt32(buffer, offset, sliderControlId_);
    offset = QorChunk::WriteUInt32(buffer, offset, flags_);
    offset = QorChunk::WriteInt32(buffer, offset, GetKeyCount());
    offset = QorChunk::WriteInt32(buffer, offset, capacity_);
    for (const QorControllerKey& key : keys_)
        offset = key.Save(buffer, offset);
    QorChunk::PatchLength(buffer, start, offset);
    return offset;
}

int QorController::Load(const QorLoadBuffer& buffer, int offset) {
    // Everything is read into locals first: a damaged chunk leaves the controller as it was.
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_CONTROLLER, header, chunk, next))
        return next;
    QorString name;
    int32_t valueType = 0;
    QorColor color;
    double minimum = 0.0;
    double maximum = 0.0;
    int32_t editControlId = 0;
    int32_t sliderControlId = 0;
    uint32_t flags = 0;
    int32_t count = 0;
    int32_t capacity = 0;
    next = name.Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, valueType);
    next = QorChunk::ReadFloat(chunk, next, color.r);
    next = QorChunk::ReadFloat(chunk, next, color.g);
    next = QorChunk::ReadFloat(chunk, next, color.b);
    next = QorChunk::ReadFloat(chunk, next, color.a);
    next = QorChunk::ReadDouble(chunk, next, minimum);
    next = QorChunk::ReadDouble(chunk, next, maximum);
    next = QorChunk::ReadInt32(chunk, next, editControlId);
    next = QorChunk::ReadInt32(chunk, next, sliderControlId);
    next = QorChunk::ReadUInt32(chunk, next, flags);
    next = QorChunk::ReadCount(chunk, next, count, kMinKeyChunk);
    next = QorChunk::ReadInt32(chunk, next, capacity);
    if (next < 0 || !IsValidValueType(valueType))
        return QOR_LOAD_FAILED;

    // The stored capacity is kept as the track's number, so the file saves back unchanged, but
    // memory is reserved only for keys the chunk can really hold.
    if (capacity < count)
        capacity = count;
    if (capacity <= 0)
        capacity = kInitialCapacity;
    std::vector<QorControllerKey> keys;
    keys.reserve(static_cast<size_t>(count > kInitialCapacity ? count : kInitialCapacity));
    for (int32_t i = 0; i < count; ++i) {
        QorChunkHeader keyHeader;
        if (QorChunk::ReadHeader(chunk, next, keyHeader) < 0 || !keyHeader.Is(QOR_CHUNK_CONTROLLER_KEY))
            return QOR_LOAD_FAILED;
        QorControllerKey key;
        next = key.Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
        // Evaluation's interval search relies on strictly increasing times; keys closer than the
        // merge distance would be one key.
        const float time = key.GetTime();
        if (!std::isfinite(time))
            return QOR_LOAD_FAILED;
        if (!keys.empty() && !(time - keys.back().GetTime() >= kSameKeyTime))
            return QOR_LOAD_FAILED;
        keys.push_back(std::move(key));
    }

    name_ = name;
    valueType_ = valueType;
    color_ = color;
    minimum_ = minimum;
    maximum_ = maximum;
    default_ = minimum;
    editControlId_ = editControlId;
    sliderControlId_ = sliderControlId;
    flags_ = flags;
    keys_ = std::move(keys);
    KeysChanged();
    TallyAll();
    capacity_ = capacity;
    if (!variable_.Fits(valueType_))
        variable_ = QorControllerVariable();
    return header.end;
}
