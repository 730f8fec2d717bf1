#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "shading/QorShaderType.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_SHADER_INPUT = 0x5110;

// One typed input that a shader declares, and the same record as a material's value for it. Only
// material values carry animation tracks. The variable's name in the language is the type prefix
// followed by the name; names compare byte for byte.
//
// Chunk 0x5110 (length 85 + A + n): header | tracks 0x9000 (A bytes) | type i32 | name (u32 n, n
// bytes) | register i32 | bool u8 | int i32 | float f64 | colour 4 f32 | vector 4 f64 | texture id
// i32.
class QorShaderInput : public QorAnimatable {
public:
    // Float, "Undefined", register -1, colour (0, 0, 0, 1), texture -1, no tracks.
    QorShaderInput() = default;
    QorShaderInput(int32_t type_, const QorString& name_) : type(type_), name(name_) {}

    // Type, name, register, every value and the texture id; the tracks stay.
    void CopyValuesFrom(const QorShaderInput& other);

    // "b", "n", "f", "c", "v", "t" by type; "_" for any other.
    QorString GetTypePrefix() const;
    // The prefix followed by the name: the variable's name in the language.
    QorString GetVariableName() const;
    // The value's display text; a texture reads " - Undefined -".
    QorString GetValueText() const;
    // Adds the tracks of the value (material values only): one per component by type.
    void CreateTracks();
    // Points the existing tracks at the value fields again, by type, after a load or a copy.
    void BindTrackValues();

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length and the input keeps its values.
    // Damage fails (QOR_LOAD_FAILED) and leaves the input as it was. A stored register outside
    // -1 and 64..1023 is taken as -1, so no file can make the machine write outside a bank.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t type = QOR_SHADER_TYPE_FLOAT;
    QorString name{"Undefined"};
    int32_t registerIndex = -1;
    uint8_t boolValue = 0;
    int32_t intValue = 0;
    double floatValue = 0.0;
    QorColor color{0.0f, 0.0f, 0.0f, 1.0f};
    QorVector vector{0.0, 0.0, 0.0, 0.0};
    int32_t textureId = -1;
};

// Whether a stored value register may reach the machine: -1 (skipped) or an allocatable one.
bool QorShaderIsValueRegister(int32_t registerIndex);
