/*
 * Answers a scene texture's colour for a coordinate while another thread may be changing that
 * texture. Evaluations take a Snapshot, one immutable pair of definition and filter settings, and
 * work on it without a further lock. Changes prepare the next definition aside, as EditDefinition
 * does on a duplicate, and swap in a new pair through Publish, or through PublishFilter when only
 * the filter block moved. Load collects the definition and preview in locals before it commits
 * them, and Save writes the same fields in the same order. The preview stands apart from the pair:
 * its pixels have their own lock, and its state shares one atomic word with a change counter.
 */
#include "textures/QorTexture.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"
#include "core/QorEvent.h"
#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureRegistry.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr double kMinFilterSize = 1e-7;

// NaN goes to 0 with the values below 0.
double Clamp01(double value) {
    if (!(value >= 0.0))
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

// A negative size also counts as below the limit and so is unfiltered. A sample count of 0 or less
// is not caught here and goes on to the definition.
bool IsUnfiltered(int32_t filterType, double size, int32_t samples) {
    return filterType == 0 || size < kMinFilterSize || samples == 1;
}

// Reaches the event log through the global message manager; when either is absent the type goes
// unreported and loading carries on.
void ReportUnreadType(int32_t typeId) {
    QorMessageManager* bus = QorMessageManager::Global();
    QorEventManager* log = bus != nullptr ? bus->GetEventLog() : nullptr;
    if (log == nullptr)
        return;
    // Room for the longest text: "0x", eight hex digits and the terminator make 11 characters. A
    // type id of 20 reads "0x14".
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(typeId));
    log->AddEvent(QorEvent(QOR_EVENT_ERROR, typeId, "QorTexture", "Texture type not available", id));
}

QorResource* CreateTextureResource(QorWorldLookup* world) {
    return new QorTexture();
}

QorResourceParameters* CreateFilterBlock() {
    return new QorTextureFilter();
}

} // namespace

// From here on published_ is never null, which the evaluations rely on when they use a snapshot
// unchecked. It is set without the lock because no other thread can know the texture yet.
QorTexture::QorTexture() : QorResource(kTexture, "Texture", nullptr, -1, new QorTextureFilter()) {
    preview_.fill(kPreviewGrey);
    published_ = std::make_shared<const Published>(Published{nullptr, GetFilter()->GetSettings()});
}

QorTexture::~QorTexture() = default;

void QorTexture::CopyFrom(const QorResource& other) {
    if (&other == this)
        return;
    // The base copy may bring in the other resource's parameter block, so EnsureFilter must follow
    // before anything is published: Publish and PublishFilter use GetFilter without a null check.
    QorResource::CopyFrom(other);
    EnsureFilter();
    const auto* texture = dynamic_cast<const QorTexture*>(&other);
    // A resource of another class has no definition to give. The present one stays, and only the
    // copied filter settings are shown to evaluations.
    if (texture == nullptr) {
        PublishFilter();
        return;
    }
    // Held for the whole copy, so the source definition stays alive while it is cloned even if the
    // other texture replaces it. The unread chunk's bytes are shared, not copied.
    std::shared_ptr<QorTextureDefinition> source = texture->GetDefinition();
    unread_ = texture->unread_;
    Publish(source != nullptr ? std::shared_ptr<QorTextureDefinition>(source->Clone(this)) : nullptr);
}

QorResource* QorTexture::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorTexture();
    copy->SetWorld(GetWorld());
    copy->SetOwnerNodeId(ownerNodeId);
    copy->CopyFrom(*this);
    return copy;
}

// The three cases must match those of Save exactly, as SaveFileImage sizes its buffer by this
// number and Save does not check for room. The final 16 bytes are the chunk header, the type id
// and the preview state.
int32_t QorTexture::GetSaveSize(int flags) const {
    const std::shared_ptr<QorTextureDefinition> definition = GetDefinition();
    int32_t definitionSize = 0;
    if (definition != nullptr)
        definitionSize = definition->GetSaveSize(flags);
    else if (!unread_.IsEmpty())
        definitionSize = static_cast<int32_t>(unread_.chunk->size());
    else
        definitionSize = QorTextureDefinition(nullptr, 0).GetSaveSize(flags);
    return QorResource::GetSaveSize(flags) + definitionSize + kPreviewBytes + 16;
}

int QorTexture::Save(uint8_t* buffer, int offset) const {
    const std::shared_ptr<QorTextureDefinition> definition = GetDefinition();
    // The qualified call bypasses virtual dispatch, so the length written covers just the part
    // this function writes. It takes its own snapshot, so the definition must not be changed by
    // another thread during a save.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE, QorTexture::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    if (definition != nullptr) {
        offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(definition->GetTypeId()));
        offset = definition->Save(buffer, offset);
    } else if (!unread_.IsEmpty()) {
        offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(unread_.typeId));
        // The kept bytes begin with the definition's own chunk header, as Load cut them out, so
        // nothing more than the type id is written in front of them.
        offset = QorChunk::WriteBytes(buffer, offset, unread_.chunk->data(), static_cast<int>(unread_.chunk->size()));
    } else {
        // Only a texture that was never given a type: an empty base definition keeps the file whole.
        offset = QorChunk::WriteUInt32(buffer, offset, 0);
        offset = QorTextureDefinition(nullptr, 0).Save(buffer, offset);
    }
    // Copied out under the preview lock first, so a worker storing a new picture cannot leave half
    // of it in the file.
    uint8_t preview[kPreviewBytes];
    GetPreview(preview);
    offset = QorChunk::WriteBytes(buffer, offset, preview, kPreviewBytes);
    return QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(GetPreviewState()));
}

int QorTexture::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE, header, chunk, next))
        return next;
    next = QorResource::Load(chunk, next);
    // The base part has been read in place by now, even if it failed, and may have changed the
    // filter block. That is why the failing exits below publish the filter: evaluations then agree
    // with the block, while the definition stays as it was.
    EnsureFilter();
    if (next < 0) {
        PublishFilter();
        return QOR_LOAD_FAILED;
    }

    uint32_t typeId = 0;
    next = QorChunk::ReadUInt32(chunk, next, typeId);
    QorChunkHeader definitionHeader;
    // The header is only looked at here and next is not moved on, because the definition's own
    // Load reads the same header again. Its end is needed to skip a type that cannot be created.
    if (next < 0 || QorChunk::ReadHeader(chunk, next, definitionHeader) < 0) {
        PublishFilter();
        return QOR_LOAD_FAILED;
    }

    const QorTextureDescriptor* descriptor = QorTextureRegistry::Get().FindByTypeId(static_cast<int32_t>(typeId));
    // A missing descriptor and one whose Create answers null are treated alike: both lead to the
    // unread branch.
    std::unique_ptr<QorTextureDefinition> definition(descriptor != nullptr ? descriptor->Create(this) : nullptr);
    UnreadDefinition unread;
    if (definition != nullptr) {
        if (definition->Load(chunk.Limit(definitionHeader.end), next) < 0) {
            PublishFilter();
            return QOR_LOAD_FAILED;
        }
    } else {
        unread.typeId = static_cast<int32_t>(typeId);
        unread.chunk = std::make_shared<const std::vector<uint8_t>>(chunk.Data() + definitionHeader.start,
                                                                    chunk.Data() + definitionHeader.end);
    }
    // Goes on from the stated end of the definition's chunk, whatever part of it the definition
    // consumed.
    next = definitionHeader.end;

    uint8_t preview[kPreviewBytes];
    uint32_t state = 0;
    next = QorChunk::ReadBytes(chunk, next, preview, kPreviewBytes);
    next = QorChunk::ReadUInt32(chunk, next, state);
    // One check serves both reads, which relies on a failed offset being carried through the
    // second.
    if (next < 0) {
        PublishFilter();
        return QOR_LOAD_FAILED;
    }

    // Everything has been read and nothing below returns a failure, so the commit starts here. The
    // report also waits until now, so a damaged chunk does not log a type as well.
    if (definition == nullptr)
        ReportUnreadType(unread.typeId);
    unread_ = std::move(unread);
    Publish(std::shared_ptr<QorTextureDefinition>(definition.release()));
    SetPreview(preview);
    SetPreviewState(static_cast<int32_t>(state));
    return header.end;
}

// Changes the state but adds no mark. When the exchange fails it reloads word, so the next try
// builds on the marks then present and a mark made meanwhile is not lost.
void QorTexture::SetPreviewState(int32_t state) {
    uint64_t word = previewWord_.load();
    while (!previewWord_.compare_exchange_weak(word, Word(MarksOf(word), state))) {
    }
}

// Raises the count and sets the state in one exchange: marks 7 with state 2 become marks 8 with
// state 1. The count may wrap round, as it is only compared for equality.
void QorTexture::MarkPreviewChanged() {
    uint64_t word = previewWord_.load();
    while (!previewWord_.compare_exchange_weak(word, Word(MarksOf(word) + 1, kPreviewChanged))) {
    }
}

// A worker that read 7 marks and finds 8 leaves the loop and answers false. The loop is needed
// because the weak exchange may fail with the marks unchanged, for instance when only the state
// moved; the marks are then checked again.
bool QorTexture::SetPreviewCurrentIf(uint32_t marks) {
    uint64_t word = previewWord_.load();
    while (MarksOf(word) == marks) {
        if (previewWord_.compare_exchange_weak(word, Word(marks, kPreviewCurrent)))
            return true;
    }
    return false;
}

bool QorTexture::HasKeyAt(double time) const {
    if (QorResource::HasKeyAt(time))
        return true;
    const std::shared_ptr<QorTextureDefinition> definition = GetDefinition();
    return definition != nullptr && definition->HasKeyAt(time);
}

void QorTexture::ApplyAtTime(double time) {
    QorResource::ApplyAtTime(time);
    // The base call may have written keyed values into the filter block, and evaluations see those
    // only once they are published.
    PublishFilter();
    const std::shared_ptr<QorTextureDefinition> definition = GetDefinition();
    // A type without keyed tracks has nothing to write, so it is not copied.
    if (definition != nullptr && definition->HasAnyKeys())
        EditDefinition([time](QorTextureDefinition& copy) {
            // The counter runs on across calls, so only its growth during this call tells whether
            // a key wrote. With 12 writes before and after, the edit declines and the duplicate is
            // dropped; with changed-keys mode off it is swapped in regardless.
            const int64_t writesBefore = QorController::ChangedKeysOnly::Writes();
            copy.ApplyAtTime(time);
            // Only changed keys applied and none wrote: the type shown stays.
            return !QorController::ChangedKeysOnly::IsActive() ||
                   QorController::ChangedKeysOnly::Writes() > writesBefore;
        });
}

void QorTexture::SetKeysAtCurrentTime() {
    QorResource::SetKeysAtCurrentTime();
    // Keys live in the tracks, which evaluations never read: set in place.
    if (const std::shared_ptr<QorTextureDefinition> definition = GetDefinition())
        definition->SetKeysAtCurrentTime();
}

QorColor QorTexture::Evaluate(double u, double v) const {
    const std::shared_ptr<const Published> state = Snapshot();
    // Refers into the snapshot, which the local pointer keeps alive until the return even when a
    // new pair is published meanwhile.
    const QorTextureFilterSettings& f = state->filter;
    if (state->definition == nullptr)
        return QorTextureCommon::OpaqueBlack();
    u = Clamp01(u);
    v = Clamp01(v);
    if (IsUnfiltered(f.type, f.size, f.samples))
        return state->definition->Evaluate(u, v);
    return state->definition->EvaluateFiltered(u, v, f.type, f.size, f.samples, f.acrossU, f.acrossV);
}

QorColor QorTexture::Evaluate3D(double u, double v, double w) const {
    return Read().Evaluate3D(u, v, w);
}

QorTexture::Reading QorTexture::Read() const {
    return Reading(Snapshot());
}

QorColor QorTexture::Reading::Evaluate3D(double u, double v, double w) const {
    const QorTextureFilterSettings& f = state_->filter;
    if (state_->definition == nullptr)
        return QorTextureCommon::OpaqueBlack();
    u = Clamp01(u);
    v = Clamp01(v);
    w = Clamp01(w);
    if (IsUnfiltered(f.type, f.size, f.samples))
        return state_->definition->Evaluate3D(u, v, w);
    return state_->definition->EvaluateFiltered3D(u, v, w, f.type, f.size, f.samples, f.acrossU, f.acrossV, f.acrossW);
}

QorColor QorTexture::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                      bool acrossU, bool acrossV) const {
    const std::shared_ptr<const Published> state = Snapshot();
    if (state->definition == nullptr)
        return QorTextureCommon::OpaqueBlack();
    u = Clamp01(u);
    v = Clamp01(v);
    if (IsUnfiltered(filterType, size, samples))
        return state->definition->Evaluate(u, v);
    return state->definition->EvaluateFiltered(u, v, filterType, size, samples, acrossU, acrossV);
}

QorColor QorTexture::EvaluateFiltered3D(double u, double v, double w, int32_t filterType, double size, int32_t samples,
                                        bool acrossU, bool acrossV, bool acrossW) const {
    const std::shared_ptr<const Published> state = Snapshot();
    if (state->definition == nullptr)
        return QorTextureCommon::OpaqueBlack();
    u = Clamp01(u);
    v = Clamp01(v);
    w = Clamp01(w);
    if (IsUnfiltered(filterType, size, samples))
        return state->definition->Evaluate3D(u, v, w);
    return state->definition->EvaluateFiltered3D(u, v, w, filterType, size, samples, acrossU, acrossV, acrossW);
}

std::shared_ptr<QorTextureDefinition> QorTexture::GetDefinition() const {
    return Snapshot()->definition;
}

// A new definition drops the unread chunk, which belonged to the type it replaces; otherwise Save
// would write those bytes again once the definition was set to null. Setting null leaves a kept
// chunk in place, so it is still saved.
void QorTexture::SetDefinition(QorTextureDefinition* definition) {
    if (definition != nullptr) {
        definition->SetOwner(this);
        unread_ = UnreadDefinition();
    }
    Publish(std::shared_ptr<QorTextureDefinition>(definition));
}

bool QorTexture::EditDefinition(const std::function<bool(QorTextureDefinition&)>& edit) {
    const std::shared_ptr<QorTextureDefinition> current = GetDefinition();
    if (current == nullptr)
        return false;
    // Held by a unique_ptr until it is installed, so a declined edit deletes the copy without any
    // evaluation having seen it.
    std::unique_ptr<QorTextureDefinition> copy(current->Duplicate(this));
    if (copy == nullptr)
        return false;
    // The copy stands in for the type in use: its tracks hold the values their keys gave.
    const std::vector<QorAnimatable*> from = current->GetTables();
    // Tables are paired by position, so a Duplicate must list its tables in the same order as its
    // source. If the counts differ, the surplus is passed over.
    const std::vector<QorAnimatable*> to = copy->GetTables();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        to[i]->TakeAppliedKeys(*from[i]);
    if (!edit(*copy))
        return false;
    SetDefinition(copy.release());
    return true;
}

// The word is parsed on the duplicate even when it is only being checked; the edit then declines
// and the copy goes. The result gets out through the captured reference, so -1 for an error and 0
// for an unknown word reach the caller although EditDefinition itself answers false.
int QorTexture::ScriptSetDefinition(QorScriptContext& context) {
    int result = 0;
    EditDefinition([&context, &result](QorTextureDefinition& copy) {
        result = copy.ScriptSet(context);
        return result == 1 && context.ShouldExecute();
    });
    return result;
}

// Null when the parameter block is missing or of another class, the two cases EnsureFilter
// replaces by a default block.
QorTextureFilter* QorTexture::GetFilter() const {
    return dynamic_cast<QorTextureFilter*>(GetParameters());
}

// Works on the live block. Evaluations read only the published copy of its settings, so they never
// meet a half-made edit.
void QorTexture::EditFilter(const std::function<void(QorTextureFilter&)>& edit) {
    edit(*GetFilter());
    PublishFilter();
}

QorTextureFilterSettings QorTexture::GetFilterSettings() const {
    return Snapshot()->filter;
}

// The caller provides all kPreviewBytes, which is 105 * 105 * 4 = 44100.
void QorTexture::GetPreview(uint8_t* pixels) const {
    std::lock_guard<std::mutex> lock(previewLock_);
    std::memcpy(pixels, preview_.data(), kPreviewBytes);
}

void QorTexture::SetPreview(const uint8_t* pixels) {
    std::lock_guard<std::mutex> lock(previewLock_);
    std::memcpy(preview_.data(), pixels, kPreviewBytes);
}

QorTexture::Kept QorTexture::Keep() const {
    Kept kept;
    kept.definition = GetDefinition();
    kept.unread = unread_;
    if (const QorTextureFilter* filter = GetFilter())
        kept.filter = filter->GetSettings();
    kept.previewState = GetPreviewState();
    return kept;
}

void QorTexture::PutBack(const Kept& kept) {
    unread_ = kept.unread;
    if (QorTextureFilter* filter = GetFilter()) {
        filter->SetFilterType(kept.filter.type);
        filter->SetSize(kept.filter.size);
        filter->SetSamples(kept.filter.samples);
        filter->SetAcrossU(kept.filter.acrossU);
        filter->SetAcrossV(kept.filter.acrossV);
        filter->SetAcrossW(kept.filter.acrossW);
    }
    // Must come after the setters, because Publish takes the settings from the filter block as it
    // stands at that moment.
    Publish(kept.definition);
    // For example, marks 5 with a current state become marks 6 with a changed one, so a worker
    // that started at 5 is refused by SetPreviewCurrentIf.
    const int32_t state = kept.previewState == kPreviewCurrent ? kPreviewChanged : kept.previewState;
    uint64_t word = previewWord_.load();
    while (!previewWord_.compare_exchange_weak(word, Word(MarksOf(word) + 1, state))) {
    }
}

int32_t QorTexture::GetUnreadTypeId() const {
    return unread_.IsEmpty() ? -1 : unread_.typeId;
}

std::vector<uint8_t> QorTexture::SaveFileImage() const {
    const int32_t length = GetSaveSize(0);
    // The 8 extra bytes hold the magic and the length, which counts the chunk alone: a chunk of
    // 44200 bytes makes an image of 44208.
    std::vector<uint8_t> image(static_cast<size_t>(length) + 8);
    int offset = QorChunk::WriteBytes(image.data(), 0, kFileMagic, 4);
    offset = QorChunk::WriteUInt32(image.data(), offset, static_cast<uint32_t>(length));
    Save(image.data(), offset);
    return image;
}

bool QorTexture::LoadFileImage(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 8 || std::memcmp(data, kFileMagic, 4) != 0)
        return false;
    uint32_t length = 0;
    QorChunk::ReadUInt32(QorLoadBuffer(data, 8), 4, length);
    // The size was checked to be at least 8, so the subtraction cannot wrap. 100 bytes of data
    // admit a length up to 92, and bytes past the stated length are ignored. The second limit
    // keeps the cast to int32_t below from turning negative.
    if (length > size - 8 || length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return false;
    return Load(QorLoadBuffer(data + 8, static_cast<int32_t>(length)), 0) >= 0;
}

void QorTexture::RegisterResourceClasses() {
    QorResourceManager::RegisterKind(kTexture, &CreateTextureResource);
    QorResourceManager::RegisterParameterBlock(QOR_CHUNK_TEXTURE_FILTER_PARAMETERS, &CreateFilterBlock);
}

std::shared_ptr<const QorTexture::Published> QorTexture::Snapshot() const {
    std::lock_guard<std::mutex> lock(snapshotLock_);
    return published_;
}

// The swap leaves the old pair in the parameter, which outlives the lock guard, so a last
// reference is dropped after snapshotLock_ is free. The publishers still hold publishLock_ then,
// so a definition's destructor must not publish on this texture.
void QorTexture::Store(std::shared_ptr<const Published> published) {
    std::lock_guard<std::mutex> lock(snapshotLock_);
    published_.swap(published);
}

void QorTexture::Publish(std::shared_ptr<QorTextureDefinition> definition) {
    std::lock_guard<std::mutex> lock(publishLock_);
    Store(std::make_shared<const Published>(Published{std::move(definition), GetFilter()->GetSettings()}));
}

// Reading the present definition and storing the new pair happen under one lock; otherwise a
// Publish falling between the two would be undone with the older definition. publishLock_ is taken
// before snapshotLock_, and that order must be kept.
void QorTexture::PublishFilter() {
    std::lock_guard<std::mutex> lock(publishLock_);
    Store(std::make_shared<const Published>(Published{Snapshot()->definition, GetFilter()->GetSettings()}));
}

void QorTexture::EnsureFilter() {
    if (GetFilter() == nullptr)
        SetParameters(new QorTextureFilter());
}
