/*
 * Holds what constraints of different kinds have in common: a table of parameter tracks, an
 * enabled flag, a per-axis filter and the link to the owning manager, through which the
 * constrained node is found. Saving, copying and undo work on that state, and both Load and
 * CopyFrom call BindParameters after the table changes. The undo history is one pointer shared by
 * all constraints, while change messages travel over the bus of the node's world.
 */
#include "scene/QorConstrain.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorClassDescriptors.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorNodePicker.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <atomic>

namespace {

// Null until SetHistoryManager is called, and RecordUndo then files nothing. The pointer is only
// borrowed here.
std::atomic<QorHistoryManager*> gConstrainHistory{nullptr};

// AddTrack indexes this table with the row's colour without a range check, so a row may use only 0
// to 3: red, green, blue, black.
const QorColor kTrackColours[] = {
    {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

} // namespace

// Each axis starts switched on. A null descriptor is allowed: the constraint is then named
// "Undefined" and GetTypeId answers -1.
QorConstrain::QorConstrain(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor)
    : owner_(owner), descriptor_(descriptor) {
    axisFilter_.fill(1);
    SetName(descriptor != nullptr ? descriptor->GetName() : QorString("Undefined"));
}

QorConstrain::~QorConstrain() {
    // The global state is told before the memory goes, so that it can drop its reference to this
    // constraint. It may not exist, hence the test.
    if (QorStructGlobal* global = QorStructGlobal::Global())
        global->ForgetConstrain(this);
}

// The object must have been made with new, and the caller may not touch it afterwards.
void QorConstrain::Destroy() {
    delete this;
}

QorWorldNode* QorConstrain::GetNode() const {
    return owner_ != nullptr ? owner_->GetOwner() : nullptr;
}

int32_t QorConstrain::GetTypeId() const {
    return descriptor_ != nullptr ? descriptor_->GetTypeId() : -1;
}

// An axis outside 0 to kAxisCount - 1 reads as off, and SetAxisFilter ignores it.
bool QorConstrain::GetAxisFilter(int32_t axis) const {
    return axis >= 0 && axis < kAxisCount && axisFilter_[static_cast<size_t>(axis)] != 0;
}

void QorConstrain::SetAxisFilter(int32_t axis, bool on) {
    if (axis >= 0 && axis < kAxisCount)
        axisFilter_[static_cast<size_t>(axis)] = on ? 1 : 0;
}

void QorConstrain::AddTrack(const QorConstrainTrack& row, QorControllerVariable field) {
    const QorColor& colour = kTrackColours[row.colour];
    parameters_.Add(new QorController(row.name, row.valueType, row.editId, row.spinnerId, field, colour.r, colour.g,
                                      colour.b, colour.a, row.minimum, row.maximum, row.defaultValue));
}

// --- Chunk ---

int32_t QorConstrain::GetSaveSize(int flags) const {
    // The single byte is the enabled flag; the filter adds one byte per axis. The sum must match
    // what Save writes.
    return QorChunk::kHeaderSize + QorBaseClass::GetSaveSize(flags) + 1 + parameters_.GetSaveSize(flags) + kAxisCount;
}

int QorConstrain::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the length to this base part even when a derived kind overrides
    // GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorConstrain::GetSaveSize(0));
    offset = QorBaseClass::Save(buffer, offset);
    offset = QorChunk::WriteUInt8(buffer, offset, enabled_);
    offset = parameters_.Save(buffer, offset);
    return QorChunk::WriteBytes(buffer, offset, axisFilter_.data(), kAxisCount);
}

int QorConstrain::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kChunkTag))
        return header.end;
    // Limiting the buffer to this chunk keeps the nested loads from reading into the data that
    // follows it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    uint8_t enabled = 1;
    std::array<uint8_t, kAxisCount> filter{};
    if ((next = QorBaseClass::Load(chunk, next)) < 0 || (next = QorChunk::ReadUInt8(chunk, next, enabled)) < 0 ||
        (next = parameters_.Load(chunk, next)) < 0 ||
        (next = QorChunk::ReadBytes(chunk, next, filter.data(), kAxisCount)) < 0)
        return QOR_LOAD_FAILED;
    // The flag and the filter wait in locals until the last read has succeeded.
    enabled_ = enabled;
    axisFilter_ = filter;
    BindParameters();
    return header.end;
}

// --- Copies ---

void QorConstrain::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorBaseClass::CopyFrom(other);
    parameters_.CopyFrom(other.parameters_);
    BindParameters();
    enabled_ = other.enabled_;
    axisFilter_ = other.axisFilter_;
}

// Makes a plain QorConstrain, so the copy holds only what CopyFrom carries over, under the new
// owner.
QorConstrain* QorConstrain::Clone(QorConstrainManager* owner) const {
    auto* copy = new QorConstrain(owner, descriptor_);
    copy->CopyFrom(*this);
    return copy;
}

// --- Undo ---

void QorConstrain::RecordUndo() {
    // The first call only arms the constraint and records nothing; from the second call on, each
    // one pushes a change record if there is a history.
    if (undoArmed_ == 0) {
        undoArmed_ = 1;
        return;
    }
    QorHistoryManager* history = GetHistoryManager();
    if (history == nullptr)
        return;
    QorHistoryRecord* record = QorConstrainHistory::MakeChangeRecord(*this);
    // The history takes the constraint as the edit leaves it before anything else changes it.
    record->SetOpen(true);
    history->PushUndo(record);
}

void QorConstrain::SetHistoryManager(QorHistoryManager* manager) {
    gConstrainHistory.store(manager);
}

QorHistoryManager* QorConstrain::GetHistoryManager() {
    return gConstrainHistory.load();
}

// --- Time ---

bool QorConstrain::HasKeyAt(double time) const {
    return parameters_.HasKeyAt(time);
}

void QorConstrain::ApplyAtTime(double time) {
    parameters_.ApplyAtTime(time);
}

// One key on one track is enough to count as animated.
bool QorConstrain::IsAnimated() const {
    for (int i = 0; i < parameters_.GetCount(); ++i) {
        if (parameters_.GetAt(i)->GetKeyCount() > 0)
            return true;
    }
    return false;
}

void QorConstrain::SetKeysAtCurrentTime() {
    parameters_.SetKeysAtCurrentTime();
}

// --- Picks ---

void QorConstrain::PostChanged(const char* sender) const {
    // The bus is reached through node and world; if a link is missing, no message is sent.
    const QorWorldNode* node = GetNode();
    QorMessageManager* bus = node != nullptr && node->GetWorld() != nullptr ? node->GetWorld()->GetBus() : nullptr;
    if (bus != nullptr)
        bus->Send(sender, QOR_MESSAGE_CONSTRAIN_CHANGED, kBroadcastParam, 0);
}

QorWorldNode* QorConstrain::PickTarget(QorNodePicker* view, int32_t mode, int32_t x, int32_t y) const {
    const QorStructGlobal* global = QorStructGlobal::Global();
    // The view is asked for a node only while the requested pick mode is the caller's own, so a
    // click meant for another pick gives null.
    if (global == nullptr || global->pickRequest != mode || view == nullptr)
        return nullptr;
    QorWorldNode* owner = GetNode();
    QorWorldNode* picked = view->PickNode(x, y);
    // A node cannot follow itself or anything that moves with it.
    if (picked == nullptr || owner == nullptr || picked == owner || picked->IsDescendantOf(owner))
        return nullptr;
    return picked;
}

void* QorConstrain::CreateEditor(void* parent) {
    // The factory chooses the panel by the constraint's base name; without a factory the answer is
    // null.
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    return factory != nullptr ? factory->CreateConstrainPanel(GetBaseName(), this, parent) : nullptr;
}
