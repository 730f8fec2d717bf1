/*
 * Keeps the placement settings of a surface's texture coordinates: saves and loads them, sets them
 * by script and applies them to coordinates. Animated values reach the channel fields through
 * ApplyAtTime, so the time has to be applied before coordinates are transformed for those values
 * to count. Loading runs the same reader twice, first on a throwaway object, so that damage shows
 * before the live mapping is touched. The script command reads all its arguments before it changes
 * anything. Each mapping holds at most one editor panel, made by a factory that all mappings
 * share.
 */
#include "scene/QorSurfaceMapping.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"

#include <atomic>

namespace {

// Shared by all mappings; atomic, so installing a factory and opening a panel may happen on
// different threads.
std::atomic<QorMappingEditorFactory> editorFactory{nullptr};

enum class Word { Key, Wrap, Flip, Offset, Scale };

// The axis is 0 for u, 1 for v and 2 for w, and is passed on to the channel setters; for "key" it
// is not read.
struct ScriptWord {
    const char* text;
    Word word;
    int axis;
};

constexpr ScriptWord kWords[] = {
    {"key", Word::Key, 0},        {"wrapu", Word::Wrap, 0},     {"wrapv", Word::Wrap, 1},
    {"wrapw", Word::Wrap, 2},     {"flipu", Word::Flip, 0},     {"flipv", Word::Flip, 1},
    {"flipw", Word::Flip, 2},     {"offsetu", Word::Offset, 0}, {"offsetv", Word::Offset, 1},
    {"offsetw", Word::Offset, 2}, {"scaleu", Word::Scale, 0},   {"scalev", Word::Scale, 1},
    {"scalew", Word::Scale, 2},
};

// The position in this list is the mode number given to SetWrap, so "clamp" is 1 and "mirror" is
// 3; reordering the names changes what scripts set.
constexpr const char* kWrapNames[] = {"none", "clamp", "wrap", "mirror"};

} // namespace

QorMappingEditor::~QorMappingEditor() = default;

QorSurfaceMapping::QorSurfaceMapping() = default;

QorSurfaceMapping::~QorSurfaceMapping() {
    CloseEditor();
}

void QorSurfaceMapping::SetEditorFactory(QorMappingEditorFactory factory) {
    editorFactory.store(factory);
}

void QorSurfaceMapping::CopyFrom(const QorSurfaceMapping& other) {
    if (&other == this)
        return;
    parameters_.CopyFrom(other.parameters_);
    for (int i = 0; i < kChannelCount; ++i)
        channels_[i].CopyFrom(other.channels_[i]);
}

QorMappingChannel* QorSurfaceMapping::GetChannel(int channel) {
    return channel >= 0 && channel < kChannelCount ? &channels_[channel] : nullptr;
}

const QorMappingChannel* QorSurfaceMapping::GetChannel(int channel) const {
    return channel >= 0 && channel < kChannelCount ? &channels_[channel] : nullptr;
}

int32_t QorSurfaceMapping::GetSaveSize(int flags) const {
    int32_t size = QorChunk::kHeaderSize + parameters_.GetSaveSize(flags);
    for (const QorMappingChannel& channel : channels_)
        size += channel.GetSaveSize(flags);
    return size;
}

int QorSurfaceMapping::Save(uint8_t* buffer, int offset) const {
    // The header holds the length of the whole chunk, so GetSaveSize must count exactly the bytes
    // that the calls below write; Read relies on that length to find where the chunk ends.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MAPPING, QorSurfaceMapping::GetSaveSize(0));
    offset = parameters_.Save(buffer, offset);
    for (const QorMappingChannel& channel : channels_)
        offset = channel.Save(buffer, offset);
    return offset;
}

int QorSurfaceMapping::Read(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When Open declines, next already holds the answer: the offset after a skipped chunk, or a
    // negative value on damage.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_MAPPING, header, chunk, next))
        return next;
    next = parameters_.Load(chunk, next);
    for (QorMappingChannel& channel : channels_) {
        if (next < 0)
            break;
        next = channel.Load(chunk, next);
    }
    // Continues at the chunk's recorded end, not where the last channel stopped, so extra bytes at
    // the tail of the chunk are passed over.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorSurfaceMapping::Load(const QorLoadBuffer& buffer, int offset) {
    QorSurfaceMapping scratch;
    if (scratch.Read(buffer, offset) < 0)
        return QOR_LOAD_FAILED;
    return Read(buffer, offset);
}

bool QorSurfaceMapping::HasKeyAt(double time) const {
    if (parameters_.HasKeyAt(time))
        return true;
    for (const QorMappingChannel& channel : channels_) {
        if (channel.HasKeyAt(time))
            return true;
    }
    return false;
}

void QorSurfaceMapping::ApplyAtTime(double time) {
    parameters_.ApplyAtTime(time);
    for (QorMappingChannel& channel : channels_)
        channel.ApplyAtTime(time);
}

bool QorSurfaceMapping::TransformUVW(int channel, double& u, double& v, double& w) const {
    const QorMappingChannel* record = GetChannel(channel);
    if (record == nullptr)
        return false;
    u = record->Transform(QorMappingChannel::kU, u);
    v = record->Transform(QorMappingChannel::kV, v);
    w = record->Transform(QorMappingChannel::kW, w);
    return true;
}

bool QorSurfaceMapping::TransformUV(int channel, double& u, double& v) const {
    const QorMappingChannel* record = GetChannel(channel);
    if (record == nullptr)
        return false;
    u = record->Transform(QorMappingChannel::kU, u);
    v = record->Transform(QorMappingChannel::kV, v);
    return true;
}

int QorSurfaceMapping::SetParameterFromScript(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    QorString text = context.GetLastText();
    text.MakeLower();
    const ScriptWord* found = nullptr;
    for (const ScriptWord& entry : kWords) {
        if (text == QorString(entry.text)) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr)
        return 0;

    int32_t index = 0;
    if (!context.GetInt(index, "Channel index value expected."))
        return -1;
    if (index < 0 || index >= kChannelCount)
        return context.SetError("Invalid channel.");
    QorMappingChannel& channel = channels_[index];

    int32_t mode = 0;
    bool flip = false;
    double value = 0.0;
    switch (found->word) {
    case Word::Key:
        break;
    case Word::Wrap: {
        QorString name;
        if (!context.GetString(name, "Mapping wrap mode expected."))
            return -1;
        name.MakeLower();
        mode = -1;
        for (int32_t m = 0; m < 4; ++m) {
            if (name == QorString(kWrapNames[m]))
                mode = m;
        }
        if (mode < 0)
            return context.SetError("Invalid wrap mode.");
        break;
    }
    case Word::Flip:
        if (!context.GetBool(flip, QorScriptContext::kBoolExpected))
            return -1;
        break;
    case Word::Offset:
    case Word::Scale:
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        break;
    }

    // In test mode the arguments have been read and checked by now, but nothing is set. For "WrapV
    // 2 mirror" the entry is Wrap with axis 1, index is 2 and mode is 3, so executing it calls
    // SetWrap(1, 3) on channel 2.
    if (!context.ShouldExecute())
        return 1;
    switch (found->word) {
    case Word::Key:
        channel.GetParameters().SetKeysAtCurrentTime();
        break;
    case Word::Wrap:
        channel.SetWrap(found->axis, mode);
        break;
    case Word::Flip:
        channel.SetFlip(found->axis, flip);
        break;
    case Word::Offset:
        channel.SetOffset(found->axis, value);
        break;
    case Word::Scale:
        channel.SetScale(found->axis, value);
        break;
    }
    return 1;
}

void QorSurfaceMapping::OpenEditor(QorSurfaceInfo* record, const QorString& title) {
    // A panel that is already open keeps its own record and title; the ones passed here are
    // ignored.
    if (editor_ != nullptr) {
        editor_->Activate();
        return;
    }
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // installs a new factory in between.
    const QorMappingEditorFactory factory = editorFactory.load();
    if (factory != nullptr)
        editor_ = factory(record, this, title);
}

void QorSurfaceMapping::CloseEditor() {
    // Cleared before the delete: a panel whose destructor calls back finds no editor left.
    QorMappingEditor* editor = editor_;
    editor_ = nullptr;
    delete editor;
}
