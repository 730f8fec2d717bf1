/*
 * Keeps a table of owned controllers and carries their values between bound variables, dialog
 * controls, keys and saved chunks. The exchange methods hand each chosen track to
 * ExchangeController, which attaches its controls, moves the value in the direction the exchange
 * is set to, limits it for the clamped types and serves pending key requests. Copying, swapping
 * and taking applied keys pair the tracks of two tables by index, not by name. Empty slots are
 * skipped throughout, and saving leaves them out of the stored count.
 */
#include "core/QorAnimatable.h"

#include "core/QorChunkTags.h"
#include "core/QorControlExchange.h"
#include "core/QorMath.h"
#include "core/QorMessageManager.h"
#include "core/QorTruncate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Controller chunk without a name: header, name length and 56 bytes of fields.
constexpr int kMinControllerChunk = 68;

// Placeholder of a loaded track until it has read its chunk.
constexpr double kPlaceholderMaximum = 1.0;

// Does nothing while no global message manager exists, so keys can be set without one.
void SendAnimationUpdate() {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->Send("QorAnimatable", QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
}

// Shows a value that reading changed: the exchange fills the control once and turns back to
// reading.
template <typename T, typename Exchange>
void WriteBack(QorControlExchange& exchange, T& value, Exchange exchangeValue) {
    // Must be entered while reading, because the exchange is left in that state whatever it was
    // before. Callers therefore check the direction first.
    exchange.SetReading(false);
    exchangeValue(value);
    exchange.SetReading(true);
}

// Clears the edit control's key request and sets the key; false when none was pending.
bool ConsumeKeyOnChange(QorController& controller) {
    if ((controller.GetFlags() & QorController::kFlagKeyOnChange) == 0)
        return false;
    // The flag is cleared before the key is set, so one request gives one key.
    controller.SetFlags(controller.GetFlags() & ~QorController::kFlagKeyOnChange);
    controller.SetKeyAtCurrentTime();
    return true;
}

// Works on a copy, so filling the control leaves the variable untouched. While reading, a value
// outside the range is corrected and shown again before it is stored: with a range of 0 to 10, an
// entry of 12.5 passes the minimum test, becomes 10 in the second, is written back and ends up in
// the variable as 10.
template <typename T, typename Exchange>
void ExchangeClamped(QorControlExchange& exchange, QorController& controller, T& variable, T local,
                     Exchange exchangeValue, T minimum, T maximum) {
    exchangeValue(local);
    if (!exchange.IsReading())
        return;
    if (local < minimum) {
        local = minimum;
        WriteBack(exchange, local, exchangeValue);
    }
    // Tested after the minimum, so the maximum wins if the two limits ever cross.
    if (local > maximum) {
        local = maximum;
        WriteBack(exchange, local, exchangeValue);
    }
    variable = local;
    // The variable already holds the limited value when the key is set.
    if (ConsumeKeyOnChange(controller)) {
        WriteBack(exchange, local, exchangeValue);
        SendAnimationUpdate();
    }
}

void ExchangeController(QorControlExchange& exchange, QorController& controller) {
    // Stays valid to the end of the function, since WriteBack turns the exchange back to reading
    // each time.
    const bool reading = exchange.IsReading();
    // Untaken tracks keep their values unrounded and their key requests pending.
    if (reading && !exchange.Takes(controller.GetEditControlId()))
        return;
    // Handled before the edit control, so a track that has a slider but no edit control still gets
    // its slider attached.
    if (controller.GetSliderControlId() > 0) {
        exchange.AttachSlider(controller.GetSliderControlId(), controller.GetSliderControl());
        if (reading && (controller.GetFlags() & QorController::kFlagKeyOnExchange) != 0) {
            controller.SetFlags(controller.GetFlags() & ~QorController::kFlagKeyOnExchange);
            controller.SetKeyAtCurrentTime();
            SendAnimationUpdate();
        }
    }

    const int32_t id = controller.GetEditControlId();
    // An id of 0 or below means that the track has no edit control, and nothing is left to
    // exchange.
    if (id <= 0)
        return;
    void* address = controller.GetVariable().GetAddress();
    switch (controller.GetValueType()) {
    case QorController::kTypeInt: {
        exchange.AttachEdit(id, controller.GetEditControl(), &controller, false);
        // The control is attached before this test, so an unbound track still knows its control
        // and just exchanges no value.
        if (address == nullptr)
            return;
        int32_t& variable = *static_cast<int32_t*>(address);
        auto exchangeValue = [&](int32_t& v) { exchange.ExchangeInt(id, v); };
        int32_t local = variable;
        exchangeValue(local);
        if (!reading)
            return;
        // The limits are held as doubles and are converted first, so that the comparison is made
        // between integers.
        const int32_t minimum = QorTruncate::ToInt32(controller.GetMinimum());
        const int32_t maximum = QorTruncate::ToInt32(controller.GetMaximum());
        if (local < minimum)
            local = minimum;
        if (local > maximum)
            local = maximum;
        // Unlike ExchangeClamped, this refills the control after each read, even when the value
        // was already within the range.
        WriteBack(exchange, local, exchangeValue);
        variable = local;
        if (ConsumeKeyOnChange(controller)) {
            WriteBack(exchange, local, exchangeValue);
            SendAnimationUpdate();
        }
        return;
    }
    case QorController::kTypeBool: {
        exchange.AttachCheck(id, controller.GetEditControl(), &controller);
        if (address == nullptr)
            return;
        // The variable is accessed as one byte and exchanged in place; the track's range plays no
        // part here.
        uint8_t& variable = *static_cast<uint8_t*>(address);
        auto exchangeValue = [&](uint8_t& v) { exchange.ExchangeBool(id, v); };
        exchangeValue(variable);
        if (reading && ConsumeKeyOnChange(controller)) {
            WriteBack(exchange, variable, exchangeValue);
            SendAnimationUpdate();
        }
        return;
    }
    case QorController::kTypeFloat: {
        exchange.AttachEdit(id, controller.GetEditControl(), &controller, false);
        if (address == nullptr)
            return;
        // The limits are narrowed to float as well, so value and range are compared in the same
        // precision. The rounding goes into the copy: a variable of 1.23456 is shown as 1.235 but
        // keeps its own digits until a read stores a value.
        float& variable = *static_cast<float*>(address);
        ExchangeClamped(
            exchange, controller, variable, static_cast<float>(QorMath::RoundTo3Decimals(variable)),
            [&](float& v) { exchange.ExchangeFloat(id, v); }, static_cast<float>(controller.GetMinimum()),
            static_cast<float>(controller.GetMaximum()));
        return;
    }
    case QorController::kTypeDouble: {
        exchange.AttachEdit(id, controller.GetEditControl(), &controller, false);
        if (address == nullptr)
            return;
        double& variable = *static_cast<double*>(address);
        ExchangeClamped(
            exchange, controller, variable, QorMath::RoundTo3Decimals(variable),
            [&](double& v) { exchange.ExchangeDouble(id, v); }, controller.GetMinimum(), controller.GetMaximum());
        return;
    }
    // Same storage as kTypeInt, but the value goes straight into the variable without the track's
    // limits, and the edit control is attached with a last argument of true.
    case QorController::kTypeIntUnclamped: {
        exchange.AttachEdit(id, controller.GetEditControl(), &controller, true);
        if (address == nullptr)
            return;
        int32_t& variable = *static_cast<int32_t*>(address);
        auto exchangeValue = [&](int32_t& v) { exchange.ExchangeInt(id, v); };
        exchangeValue(variable);
        if (reading && ConsumeKeyOnChange(controller)) {
            WriteBack(exchange, variable, exchangeValue);
            SendAnimationUpdate();
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

QorAnimatable::QorAnimatable() = default;

QorAnimatable::~QorAnimatable() {
    RemoveAll();
}

// Null takes no slot, so the indices of the tracks added later stay consecutive.
int QorAnimatable::Add(QorController* controller) {
    if (controller == nullptr)
        return -1;
    controllers_.emplace_back(controller);
    return GetCount() - 1;
}

void QorAnimatable::RemoveAll() {
    controllers_.clear();
    // Clearing alone would keep the vector's capacity; this asks for the memory back too.
    controllers_.shrink_to_fit();
}

QorController* QorAnimatable::GetAt(int index) const {
    return (index >= 0 && index < GetCount()) ? controllers_[static_cast<size_t>(index)].get() : nullptr;
}

QorController* QorAnimatable::Find(const QorString& name) const {
    for (const auto& controller : controllers_) {
        if (controller && controller->GetName() == name)
            return controller.get();
    }
    return nullptr;
}

bool QorAnimatable::BindVariable(const QorString& name, QorControllerVariable variable) {
    QorController* controller = Find(name);
    return controller != nullptr && controller->SetVariable(variable);
}

void QorAnimatable::BindControl(int32_t editControlId, QorParameterControl* control) {
    for (const auto& controller : controllers_) {
        if (controller && controller->GetEditControlId() == editControlId) {
            // The link runs both ways: the track keeps the control and the control learns its
            // track. A null control just clears the track's side.
            controller->SetEditControl(control);
            if (control != nullptr)
                control->SetController(controller.get());
            return;
        }
    }
}

void QorAnimatable::BindSpinner(int32_t sliderControlId, QorParameterControl* control, double step, double largeStep) {
    for (const auto& controller : controllers_) {
        if (controller && controller->GetSliderControlId() == sliderControlId) {
            controller->SetSliderControl(control);
            if (control != nullptr) {
                control->SetSteps(step, largeStep);
                control->SetResetValue(controller->GetDefault());
                control->SetController(controller.get());
            }
            return;
        }
    }
}

void QorAnimatable::DoDataExchange(QorControlExchange& exchange) {
    for (const auto& controller : controllers_) {
        if (controller)
            ExchangeController(exchange, *controller);
    }
}

// Goes on after a match, so tracks that share an edit control id are all exchanged, whereas
// BindControl stops at the first.
void QorAnimatable::DoDataExchangeControl(QorControlExchange& exchange, int32_t editControlId) {
    for (const auto& controller : controllers_) {
        if (controller && controller->GetEditControlId() == editControlId)
            ExchangeController(exchange, *controller);
    }
}

bool QorAnimatable::ApplyAtTime(double time) {
    bool wrote = false;
    for (const auto& controller : controllers_) {
        // The call comes before the flag is looked at, so a track that wrote does not keep the
        // later ones from being applied.
        if (controller && controller->ApplyAtTime(time))
            wrote = true;
    }
    return wrote;
}

bool QorAnimatable::HasKeyAt(double time) const {
    for (const auto& controller : controllers_) {
        if (controller && controller->HasKeyAt(time))
            return true;
    }
    return false;
}

void QorAnimatable::SetKeysAtCurrentTime() {
    for (const auto& controller : controllers_) {
        if (controller)
            controller->SetKeyAtCurrentTime();
    }
    // Sent once after the loop, so listeners are not told per track.
    SendAnimationUpdate();
}

void QorAnimatable::SetKeysAtCurrentTime(std::vector<QorKeySet>& set) {
    // Room first: every key set is in the list by the time a later one runs out of memory.
    set.reserve(set.size() + controllers_.size());
    for (size_t i = 0; i < controllers_.size(); ++i) {
        if (!controllers_[i])
            continue;
        QorKeySet key;
        // The slot number, counted with empty slots included, so it can be passed to GetAt.
        key.track = static_cast<int32_t>(i);
        key.index = controllers_[i]->SetKeyAtCurrentTime(&key.was, &key.replaced);
        // A negative index means that no key was set, and the track is left out of the list.
        // Entries the caller already had in the list stay in front.
        if (key.index >= 0)
            set.push_back(std::move(key));
    }
    SendAnimationUpdate();
}

void QorAnimatable::ClearAllKeys() {
    for (const auto& controller : controllers_) {
        if (controller)
            controller->ClearKeys();
    }
}

void QorAnimatable::CopyFrom(const QorAnimatable& other) {
    if (&other == this)
        return;
    // Equal counts are taken as the same layout, without comparing names: track 2 takes the keys
    // of the other's track 2 whatever the two are called.
    if (other.GetCount() == GetCount()) {
        for (size_t i = 0; i < controllers_.size(); ++i) {
            if (controllers_[i] && other.controllers_[i])
                controllers_[i]->CopyFrom(*other.controllers_[i]);
        }
        return;
    }
    RemoveAll();
    controllers_.reserve(other.controllers_.size());
    // Empty slots are not carried over, so the new table can be shorter than the other and its
    // later indices can shift.
    for (const auto& controller : other.controllers_) {
        if (controller)
            controllers_.emplace_back(controller->Clone());
    }
}

void QorAnimatable::TakeAppliedKeys(const QorAnimatable& other) {
    // With tables of 5 and 3 tracks, the first 3 are paired and the last 2 stay as they are.
    const size_t count = std::min(controllers_.size(), other.controllers_.size());
    for (size_t i = 0; i < count; ++i) {
        if (controllers_[i] && other.controllers_[i])
            controllers_[i]->TakeAppliedKeys(*other.controllers_[i]);
    }
}

void QorAnimatable::SwapKeys(QorAnimatable& other) noexcept {
    const size_t count = std::min(controllers_.size(), other.controllers_.size());
    for (size_t i = 0; i < count; ++i) {
        if (controllers_[i] && other.controllers_[i])
            controllers_[i]->SwapKeys(*other.controllers_[i]);
    }
}

QorAnimatable* QorAnimatable::Clone() const {
    // Starts empty, so CopyFrom takes its cloning path as soon as this table has a track. The
    // result is a plain QorAnimatable even when called on a derived object.
    auto* copy = new QorAnimatable();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorAnimatable::GetSaveSize(int flags) const {
    // 8 bytes of chunk header and 4 of track count.
    int32_t size = 12;
    for (const auto& controller : controllers_) {
        if (controller)
            size += controller->GetSaveSize(flags);
    }
    return size;
}

int QorAnimatable::Save(uint8_t* buffer, int offset) const {
    // Counted ahead because the number is stored before the controllers, and Load reads exactly
    // that many chunks. The buffer needs room for GetSaveSize bytes.
    int32_t count = 0;
    for (const auto& controller : controllers_)
        count += controller ? 1 : 0;
    // The length patched in afterwards: sizing every controller first doubled the save's work.
    const int start = offset;
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_PARAMETER_TABLE, 0);
    offset = QorChunk::WriteInt32(buffer, offset, count);
    for (const auto& controller : controllers_) {
        if (controller)
            offset = controller->Save(buffer, offset);
    }
    QorChunk::PatchLength(buffer, start, offset);
    return offset;
}

int QorAnimatable::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_PARAMETER_TABLE, header, chunk, next))
        return next;
    int32_t count = 0;
    // The smallest possible controller chunk is passed along so that a count the chunk cannot hold
    // is refused before memory is reserved for it.
    next = QorChunk::ReadCount(chunk, next, count, kMinControllerChunk);
    if (next < 0)
        return QOR_LOAD_FAILED;
    std::vector<std::unique_ptr<QorController>> loaded;
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Created without a variable; the owner has to bind it by name after loading.
        auto controller = std::make_unique<QorController>("Invalid", QorController::kTypeInt, 0, 0, nullptr, 0.0f, 0.0f,
                                                          0.0f, 1.0f, 0.0, kPlaceholderMaximum, 0.0);
        next = controller->Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
        loaded.push_back(std::move(controller));
    }
    // Reached once each controller has loaded, so an earlier failure drops the new list and keeps
    // the old. After the swap the previous controllers are deleted with the local vector.
    controllers_.swap(loaded);
    // The chunk's stated end, so bytes following the last controller are skipped.
    return header.end;
}
