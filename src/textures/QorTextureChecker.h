#pragma once

#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_CHECKER = 0x5086;
constexpr uint16_t QOR_CHUNK_TEXTURE_CHECKER_3D = 0x50B1;

// "2D Checker": the unit square split at width U and width V into four fields, each a plain
// colour or another texture, which local mapping stretches over the field. Field index =
// (u > width U) + 2 (v > width V); a coordinate on the split belongs to the lower field.
//
// Chunk 0x5086: header | definition chunk 0x6000 | width U, width V f64 | per field: type i32,
// colour 4 x f32, texture id i32, local mapping u8. Length = definition size + 124.
class QorTextureChecker : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x105;
    static constexpr int32_t kMaxFields = 8;
    enum FieldType : int32_t { kFieldTexture = 0, kFieldColour = 1 };

    static constexpr const char* kInvalidWidth = "Invalid width value.";
    static constexpr const char* kFieldIndexExpected = "Field index expected.";
    static constexpr const char* kInvalidIndex = "Invalid index value.";
    static constexpr const char* kTypeExpected = "Type value expected.";
    static constexpr const char* kInvalidType = "Invalid type.";

    // Widths 0.5; fields 0 and 3 white, 1 and 2 black, all colour fields without texture, with
    // local mapping.
    explicit QorTextureChecker(QorTexture* owner);
    ~QorTextureChecker() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "widthu", "widthv" (3D: "widthw") number in [0, 1]; "type" index "texture"|"color";
    // "color" index colour; "texture" index name; "localmapping" index bool.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    // Through the nesting guard; a texture field shows its texture through that texture's entry
    // point (its own filter, which the guard turns off). Opaque black for a missing texture, an
    // unknown field type or a refused entry.
    QorColor Evaluate(double u, double v) const override;

    int32_t GetFieldCount() const { return fieldCount_; }
    // Unchecked; every index below GetFieldCount.
    double width[3] = {0.5, 0.5, 0.5};
    int32_t fieldType[kMaxFields] = {};
    QorColor fieldColour[kMaxFields];
    int32_t fieldTexture[kMaxFields] = {};
    uint8_t localMapping[kMaxFields] = {};

protected:
    QorTextureChecker(QorTexture* owner, int32_t typeId, uint16_t chunkTag, int32_t axes);
    // The field's colour at the point (w unused in 2D).
    QorColor EvaluateAt(double u, double v, double w) const;

private:
    QorTextureTrackList Tracks();

    uint16_t chunkTag_;
    // 2 or 3.
    int32_t axes_;
    int32_t fieldCount_;
};

// "3D Checker": the unit cube split into eight fields, + 4 (w > width W) to the index.
//
// Chunk 0x50B1: as 0x5086 with width W after width V and eight fields. Length = definition size
// + 232.
class QorTextureChecker3D : public QorTextureChecker {
public:
    static constexpr int32_t kTypeId = 0x111;

    // Fields 0, 3, 5 and 6 white, the others black, without local mapping.
    explicit QorTextureChecker3D(QorTexture* owner);

    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetDimension() const override { return 2; }
    // Evaluate3D (u, v, 0).
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;
};
