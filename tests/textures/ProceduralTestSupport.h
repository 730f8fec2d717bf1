#pragma once

// Fixtures shared by the tests of the procedural texture types: colour checks, one setting word
// run against a definition, and a resource manager of named textures that derived types find.

#include "QorTextureTestSupport.h"

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace procedural_test {

constexpr double kNear = 1e-7;

inline void ExpectColour(const QorColor& c, double r, double g, double b, double a, double tolerance = kNear) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

inline void ExpectColour(const QorColor& c, const QorColor& expected, double tolerance = kNear) {
    ExpectColour(c, expected.r, expected.g, expected.b, expected.a, tolerance);
}

// What a setting word answered, and the context's text after it.
struct WordResult {
    int result;
    std::string text;
};

inline WordResult RunWord(QorTextureDefinition& definition, const std::string& line, bool test = false) {
    script_test::TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, test, QorString("Success"));
    const int result = definition.ScriptSet(context);
    return {result, context.GetText().ToStdString()};
}

// One row of a table of setting words: the line, whether only tested, the answer and the text.
struct WordCase {
    const char* line;
    int result;
    const char* text;
};

// Runs each line on a fresh definition made by make(); the text is checked only for -1.
template <typename Make> void ExpectWords(Make make, const std::vector<WordCase>& cases) {
    for (const WordCase& c : cases) {
        auto definition = make();
        const WordResult r = RunWord(*definition, c.line);
        EXPECT_EQ(r.result, c.result) << c.line;
        if (c.result < 0) {
            EXPECT_EQ(r.text, c.text) << c.line;
        }
    }
}

// A resource manager the texture lookups use while the fixture lives, with named textures.
class Sources {
public:
    Sources() { QorTextureSources::SetResourceManager(&resources_); }
    ~Sources() {
        QorTextureSources::SetResourceManager(nullptr);
        resources_.Clear();
    }
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;

    // A texture of the name showing the definition (taken over), filed; its id.
    QorTexture* Add(const char* name, QorTextureDefinition* definition) {
        auto* texture = new QorTexture();
        texture->SetName(name);
        texture->SetDefinition(definition);
        resources_.Add(texture);
        return texture;
    }
    // A resource that is not a texture.
    int32_t AddOther(const char* name) {
        auto* other = new QorResource(QorResource::kMaterial, name, nullptr, -1, nullptr);
        return resources_.Add(other);
    }
    QorResourceManager& Manager() { return resources_; }

private:
    QorResourceManager resources_{nullptr};
};

// Answers (u, v, w or 0, 1): shows exactly where a derived texture evaluated its source. Alpha 1.
class Probe : public QorTextureDefinition {
public:
    explicit Probe(int32_t dimension = 1) : QorTextureDefinition(nullptr, 0x7F10), dimension_(dimension) {}
    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new Probe(dimension_);
        copy->CopyFrom(owner, *this);
        return copy;
    }
    int32_t GetDimension() const override { return dimension_; }
    QorColor Evaluate(double u, double v) const override {
        return QorColor(static_cast<float>(u), static_cast<float>(v), 0.0f, 1.0f);
    }
    QorColor Evaluate3D(double u, double v, double w) const override {
        return QorColor(static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), 1.0f);
    }

private:
    int32_t dimension_;
};

// Answers a fixed colour everywhere.
class Flat : public QorTextureDefinition {
public:
    explicit Flat(const QorColor& colour) : QorTextureDefinition(nullptr, 0x7F11), colour_(colour) {}
    QorTextureDefinition* Clone(QorTexture* owner) const override {
        auto* copy = new Flat(colour_);
        copy->CopyFrom(owner, *this);
        return copy;
    }
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override { return colour_; }

private:
    QorColor colour_;
};

// The definition saved and loaded into a fresh one of the same type: the same bytes again.
template <typename Definition> void ExpectRoundTrip(const Definition& saved) {
    const std::vector<uint8_t> bytes = texture_test::SavedBytes(saved);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(saved.GetSaveSize(0)));
    Definition loaded(nullptr);
    EXPECT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(texture_test::SavedBytes(loaded), bytes);
}

// A type's chunk split at the base chunk: "tag version length" of the chunk, and the hex of the
// type's own fields after the definition chunk 0x6000.
struct ChunkParts {
    std::string header;
    std::string fields;
};

template <typename Definition> ChunkParts PartsOf(const Definition& definition) {
    const std::vector<uint8_t> bytes = texture_test::SavedBytes(definition);
    if (bytes.size() < 16)
        return {};
    const uint32_t baseLength = bytes[12] | bytes[13] << 8 | bytes[14] << 16 | static_cast<uint32_t>(bytes[15]) << 24;
    const size_t fields = 8 + baseLength;
    return {texture_test::HexOf({bytes.begin(), bytes.begin() + 8}),
            texture_test::HexOf({bytes.begin() + static_cast<long>(std::min(fields, bytes.size())), bytes.end()})};
}

} // namespace procedural_test
