/*
 * Holds a shader's inputs and source lines, copies them between blocks and stores them as a chunk.
 * The edits that add or remove an input raise the inputs-changed flag, while the edits of the
 * source text touch neither flag. GetSaveSize, Save and Load rest on one field layout and have to
 * change together. Load gathers inputs and lines in locals and moves them into the block only
 * after the last read has succeeded.
 */
#include "shading/QorShaderData.h"

#include "core/QorChunkTags.h"

#include <algorithm>
#include <utility>

namespace {

// The smallest stored input: header, empty track table, empty name and the fixed fields.
constexpr int kMinInputSize = 8 + 12 + 81;

} // namespace

QorShaderData::~QorShaderData() = default;

QorShaderInput* QorShaderData::GetInput(int32_t index) const {
    return index >= 0 && index < GetInputCount() ? inputs_[static_cast<size_t>(index)].get() : nullptr;
}

void QorShaderData::AddInput(QorShaderInput* input) {
    // Owned before the list grows: a list that finds no room lets it go.
    std::unique_ptr<QorShaderInput> owned(input);
    // With null refused here and in SetInput, no slot is ever empty, so GetInput answers null only
    // for an index out of range.
    if (owned == nullptr)
        return;
    inputs_.push_back(std::move(owned));
    inputsChanged_ = 1;
}

std::unique_ptr<QorShaderInput> QorShaderData::SetInput(int32_t index, QorShaderInput* input) {
    std::unique_ptr<QorShaderInput> given(input);
    if (index < 0 || index >= GetInputCount() || input == nullptr)
        return given;
    inputs_[static_cast<size_t>(index)].swap(given);
    // After the swap given holds the input that was in the slot, so the caller decides when it is
    // deleted.
    return given;
}

void QorShaderData::RemoveInput(const QorShaderInput* input) {
    // The match is by address, not by value. Erasing deletes the object, so the caller's pointer
    // dangles afterwards.
    const auto found =
        std::find_if(inputs_.begin(), inputs_.end(),
                     [input](const std::unique_ptr<QorShaderInput>& held) { return held.get() == input; });
    if (found == inputs_.end())
        return;
    inputs_.erase(found);
    inputsChanged_ = 1;
}

void QorShaderData::RemoveInputAt(int32_t index) {
    if (index < 0 || index >= GetInputCount())
        return;
    inputs_.erase(inputs_.begin() + index);
    inputsChanged_ = 1;
}

void QorShaderData::ClearInputs() {
    if (inputs_.empty())
        return;
    inputs_.clear();
    inputsChanged_ = 1;
}

QorString QorShaderData::GetSourceLine(int32_t index) const {
    return index >= 0 && index < GetSourceLineCount() ? source_[static_cast<size_t>(index)] : QorString();
}

void QorShaderData::AddSourceLine(const QorString& line) {
    source_.push_back(line);
}

void QorShaderData::RemoveSourceLine(int32_t index) {
    if (index >= 0 && index < GetSourceLineCount())
        source_.erase(source_.begin() + index);
}

void QorShaderData::ClearSource() {
    source_.clear();
}

void QorShaderData::CopyFrom(const QorResourceParameters& other) {
    // Copying from itself would clear the inputs before they were read.
    if (&other == this)
        return;
    QorResourceParameters::CopyFrom(other);
    const auto* data = dynamic_cast<const QorShaderData*>(&other);
    // A block of another type gives only its base part; inputs, lines and flags stay as they were.
    if (data == nullptr)
        return;
    inputs_.clear();
    for (const auto& input : data->inputs_) {
        auto copy = std::make_unique<QorShaderInput>();
        copy->CopyValuesFrom(*input);
        inputs_.push_back(std::move(copy));
    }
    inputsChanged_ = 1;
    source_ = data->source_;
}

QorResourceParameters* QorShaderData::Clone() const {
    // The copy starts with both flags set, inputsChanged_ by CopyFrom and sourceChanged_ by its
    // initializer, whatever the flags of this block are.
    auto* copy = new QorShaderData();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorShaderData::GetSaveSize(int flags) const {
    // Header 8, two counts of 4 and two flag bytes: 18 bytes on top of the base block when there
    // are no inputs and no lines.
    int32_t size = 8 + QorResourceParameters::GetSaveSize(flags) + 4 + 4 + 2;
    for (const auto& input : inputs_)
        size += input->GetSaveSize(flags);
    for (const QorString& line : source_)
        size += line.GetSaveSize(flags);
    return size;
}

int QorShaderData::Save(uint8_t* buffer, int offset) const {
    // The qualified call skips virtual dispatch, so the length covers this block alone even if a
    // derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SHADER_DATA, QorShaderData::GetSaveSize(0));
    offset = QorResourceParameters::Save(buffer, offset);
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(inputs_.size()));
    for (const auto& input : inputs_)
        offset = input->Save(buffer, offset);
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(source_.size()));
    for (const QorString& line : source_)
        offset = line.Save(buffer, offset);
    offset = QorChunk::WriteUInt8(buffer, offset, inputsChanged_);
    return QorChunk::WriteUInt8(buffer, offset, sourceChanged_);
}

int QorShaderData::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int start = QorChunk::ReadHeader(buffer, offset, header);
    if (start < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_SHADER_DATA))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);

    // The base block is read last, once the rest has proved whole.
    QorChunkHeader base;
    if (QorChunk::ReadHeader(chunk, start, base) < 0)
        return QOR_LOAD_FAILED;
    int32_t count = 0;
    int next = QorChunk::ReadCount(chunk, base.end, count, kMinInputSize);
    std::vector<std::unique_ptr<QorShaderInput>> inputs;
    for (int32_t i = 0; i < count && next >= 0; ++i) {
        auto input = std::make_unique<QorShaderInput>();
        next = input->Load(chunk, next);
        inputs.push_back(std::move(input));
    }
    int32_t lineCount = 0;
    // A failed read leaves next negative. The loops stop on it and the check after the flags turns
    // it into a failure, which relies on the readers passing a negative offset on.
    next = QorChunk::ReadCount(chunk, next, lineCount, 4);
    std::vector<QorString> source;
    for (int32_t i = 0; i < lineCount && next >= 0; ++i) {
        QorString line;
        next = line.Load(chunk, next);
        source.push_back(line);
    }
    uint8_t inputsChanged = 1;
    uint8_t sourceChanged = 1;
    next = QorChunk::ReadUInt8(chunk, next, inputsChanged);
    next = QorChunk::ReadUInt8(chunk, next, sourceChanged);
    // The base block is loaded only when next is still good, because || stops at the first true
    // term.
    if (next < 0 || QorResourceParameters::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    inputs_ = std::move(inputs);
    source_ = std::move(source);
    inputsChanged_ = inputsChanged != 0 ? 1 : 0;
    sourceChanged_ = sourceChanged != 0 ? 1 : 0;
    // The end comes from the header, not from next, so bytes left over in a longer chunk are
    // skipped.
    return header.end;
}
