#pragma once

// Fixtures shared by the texture tests: definitions whose answers show what was evaluated where,
// a counted texture handle, descriptors for them, and the test-only performer of the texture undo
// kinds (the shader undo agent's part until the shading subsystem exists).

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace texture_test {

// A texture owned through its reference count, as the scene holds resources.
class TextureRef {
public:
    TextureRef() : texture_(new QorTexture()) { texture_->AddRef(); }
    explicit TextureRef(QorTexture* texture) : texture_(texture) { texture_->AddRef(); }
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;
    ~TextureRef() { texture_->Release(); }

    QorTexture* operator->() const { return texture_; }
    QorTexture& operator*() const { return *texture_; }
    QorTexture* get() const { return texture_; }

private:
    QorTexture* texture_;
};

// Answers its coordinate as its colour: (u, v, u², 0.5) in 2D and (u, v, w, 0.5) in 3D, so a
// filtered answer is the weighted mean of the coordinates evaluated. It can record them.
class CoordinateDefinition : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x7F01;

    explicit CoordinateDefinition(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {}

    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new CoordinateDefinition(owner);
        copy->CopyFrom(owner, *this);
        return copy;
    }
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override {
        if (record)
            evaluated.emplace_back(u, v);
        return QorColor(static_cast<float>(u), static_cast<float>(v), static_cast<float>(u * u), 0.5f);
    }
    QorColor Evaluate3D(double u, double v, double w) const override {
        return QorColor(static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), 0.5f);
    }

    bool record = false;
    mutable std::vector<std::pair<double, double>> evaluated;
};

// One animatable field "Level" answered as grey, with the word "level" number. Its Load and
// CopyFrom bind the track again, as every type does.
class LevelDefinition : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x7F02;

    explicit LevelDefinition(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
        GetAnimatable().Add(new QorController("Level", QorController::kTypeDouble, 0, 0, &level, 0.0f, 0.0f, 0.0f, 1.0f,
                                              0.0, 1.0, 0.5));
    }

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override {
        QorTextureDefinition::CopyFrom(owner, other);
        GetAnimatable().BindVariable("Level", &level);
        if (const auto* source = dynamic_cast<const LevelDefinition*>(&other))
            level = source->level;
    }
    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new LevelDefinition(owner);
        copy->CopyFrom(owner, *this);
        return copy;
    }
    int32_t GetSaveSize(int flags) const override { return QorTextureDefinition::GetSaveSize(flags) + 16; }
    int Save(uint8_t* buffer, int offset) const override {
        offset = QorChunk::WriteHeader(buffer, offset, 0x50F2, LevelDefinition::GetSaveSize(0));
        offset = QorTextureDefinition::Save(buffer, offset);
        return QorChunk::WriteDouble(buffer, offset, level);
    }
    int Load(const QorLoadBuffer& buffer, int offset) override {
        QorChunkHeader header;
        int next = QorChunk::ReadHeader(buffer, offset, header);
        if (next < 0)
            return QOR_LOAD_FAILED;
        if (!header.Is(0x50F2))
            return header.end;
        const QorLoadBuffer chunk = buffer.Limit(header.end);
        next = QorTextureDefinition::Load(chunk, next);
        next = QorChunk::ReadDouble(chunk, next, level);
        GetAnimatable().BindVariable("Level", &level);
        return next < 0 ? QOR_LOAD_FAILED : header.end;
    }
    int ScriptSet(QorScriptContext& context) override {
        if (!context.MatchOption("level"))
            return 0;
        double value = 0.0;
        if (!context.GetFloat(value, "Float value expected."))
            return -1;
        if (context.ShouldExecute())
            level = value;
        return 1;
    }
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override {
        const auto grey = static_cast<float>(level);
        return QorColor(grey, grey, grey, 1.0f);
    }

    double level = 0.5;
};

// A derived type: evaluates its source texture through the nesting guard and adds 1 to the red
// of what it gets, so the red of an answer counts the levels that were entered. The hook runs at
// every level while the guard is held.
class DerivedDefinition : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x7F03;

    DerivedDefinition(QorTexture* owner, QorTexture* source) : QorTextureDefinition(owner, kTypeId), source(source) {}

    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new DerivedDefinition(owner, source);
        copy->CopyFrom(owner, *this);
        copy->insideHook = insideHook;
        return copy;
    }
    int32_t GetDimension() const override { return 0; }
    QorColor Evaluate(double u, double v) const override {
        if (!EnterNesting())
            return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
        if (insideHook)
            insideHook();
        QorColor colour = source->Evaluate(u, v);
        LeaveNesting();
        colour.r += 1.0f;
        return colour;
    }

    QorTexture* source;
    std::function<void()> insideHook;
};

// A descriptor of a fixture type, for a registry a test installs.
template <typename Definition> class FixtureDescriptor : public QorTextureDescriptor {
public:
    explicit FixtureDescriptor(const char* name) : name_(name) {}
    QorTextureDefinition* Create(QorTexture* owner) const override { return new Definition(owner); }
    QorString GetName() const override { return name_; }
    int32_t GetTypeId() const override { return Definition::kTypeId; }
    int32_t GetDimension() const override { return 1; }

private:
    const char* name_;
};

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The bytes an object's Save writes, checked against its GetSaveSize.
template <typename T> std::vector<uint8_t> SavedBytes(const T& object) {
    std::vector<uint8_t> bytes(static_cast<size_t>(object.GetSaveSize(0)));
    const int end = object.Save(bytes.data(), 0);
    bytes.resize(static_cast<size_t>(end < 0 ? 0 : end));
    return bytes;
}

constexpr double kNear = 1e-6;

inline void ExpectColour(const QorColor& c, double r, double g, double b, double a) {
    EXPECT_NEAR(c.r, r, kNear);
    EXPECT_NEAR(c.g, g, kNear);
    EXPECT_NEAR(c.b, b, kNear);
    EXPECT_NEAR(c.a, a, kNear);
}

} // namespace texture_test
