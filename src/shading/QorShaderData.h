#pragma once

#include "core/QorResourceParameters.h"
#include "core/QorString.h"
#include "shading/QorShaderInput.h"

#include <cstdint>
#include <memory>
#include <vector>

// The parameter block of a shader: its declared inputs in declaration order, its source text one
// line per entry, and two flags. While inputs-changed is set the machine does not run the shader
// and answers red; a successful compile clears both.
//
// Chunk 0x1420: header | base block 0x1400 | N u32 | N chunks 0x5110 | M u32 | M strings |
// inputs-changed u8 | source-changed u8.
class QorShaderData : public QorResourceParameters {
public:
    QorShaderData() = default;
    ~QorShaderData() override;

    int32_t GetInputCount() const { return static_cast<int32_t>(inputs_.size()); }
    // Null outside 0 .. count - 1.
    QorShaderInput* GetInput(int32_t index) const;
    // Appends and takes ownership; sets inputs-changed. Null is ignored.
    void AddInput(QorShaderInput* input);
    // Puts the input in place i and hands the replaced one back; an index outside 0 .. count - 1
    // changes nothing and hands the given input back. The flag is left to the caller.
    std::unique_ptr<QorShaderInput> SetInput(int32_t index, QorShaderInput* input);
    // Remove and delete; each sets inputs-changed when something was removed.
    void RemoveInput(const QorShaderInput* input);
    void RemoveInputAt(int32_t index);
    void ClearInputs();

    int32_t GetSourceLineCount() const { return static_cast<int32_t>(source_.size()); }
    // Empty outside 0 .. count - 1.
    QorString GetSourceLine(int32_t index) const;
    void AddSourceLine(const QorString& line);
    void RemoveSourceLine(int32_t index);
    void ClearSource();

    bool IsInputsChanged() const { return inputsChanged_ != 0; }
    void SetInputsChanged(bool changed) { inputsChanged_ = changed ? 1 : 0; }
    bool IsSourceChanged() const { return sourceChanged_ != 0; }
    void SetSourceChanged(bool changed) { sourceChanged_ = changed ? 1 : 0; }

    // The base block, copies of the other's inputs (values, no tracks; sets inputs-changed) and
    // its lines.
    void CopyFrom(const QorResourceParameters& other) override;
    QorResourceParameters* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length and the block kept. Damage (a
    // count or a record beyond the chunk) fails and leaves the block as it was.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    std::vector<std::unique_ptr<QorShaderInput>> inputs_;
    std::vector<QorString> source_;
    uint8_t inputsChanged_ = 1;
    uint8_t sourceChanged_ = 1;
};
