/*
 * Stores and reads vectors, matrices and colours as plain runs of components, with no header or
 * tag of their own. Each component goes through the scalar functions of QorChunk, so the
 * non-finite mode applies to the writes and a failed offset runs through the rest of a read.
 * Component order is the file format and must match between writer and reader.
 */
#include "core/QorChunkValues.h"

#include <cmath>
#include <initializer_list>

namespace QorChunk {

// Takes 32 bytes; a matrix takes 128 and a colour 16, which callers must count into their chunk
// sizes.
int WriteVector(uint8_t* buffer, int offset, const QorVector& v) {
    offset = WriteDouble(buffer, offset, v.x);
    offset = WriteDouble(buffer, offset, v.y);
    offset = WriteDouble(buffer, offset, v.z);
    return WriteDouble(buffer, offset, v.w);
}

int WriteMatrix(uint8_t* buffer, int offset, const QorMatrix& matrix) {
    for (const auto& row : matrix.m)
        for (double value : row)
            offset = WriteDouble(buffer, offset, value);
    return offset;
}

int WriteColor(uint8_t* buffer, int offset, const QorColor& c) {
    offset = WriteFloat(buffer, offset, c.r);
    offset = WriteFloat(buffer, offset, c.g);
    offset = WriteFloat(buffer, offset, c.b);
    return WriteFloat(buffer, offset, c.a);
}

// A failure part way leaves the components already read in v, so callers that must not change on
// damage read into a temporary.
int ReadVector(const QorLoadBuffer& buffer, int offset, QorVector& v) {
    offset = ReadDouble(buffer, offset, v.x);
    offset = ReadDouble(buffer, offset, v.y);
    offset = ReadDouble(buffer, offset, v.z);
    return ReadDouble(buffer, offset, v.w);
}

int ReadColor(const QorLoadBuffer& buffer, int offset, QorColor& c) {
    offset = ReadFloat(buffer, offset, c.r);
    offset = ReadFloat(buffer, offset, c.g);
    offset = ReadFloat(buffer, offset, c.b);
    return ReadFloat(buffer, offset, c.a);
}

int ReadFiniteDouble(const QorLoadBuffer& buffer, int offset, double& value) {
    offset = ReadDouble(buffer, offset, value);
    // The value is stored before this test, so a refused NaN or infinity is left in it. The offset
    // is tested too because a failed read leaves the caller's old value, which may well be finite.
    return (offset >= 0 && std::isfinite(value)) ? offset : QOR_LOAD_FAILED;
}

int ReadFiniteVector(const QorLoadBuffer& buffer, int offset, QorVector& v) {
    offset = ReadFiniteDouble(buffer, offset, v.x);
    offset = ReadFiniteDouble(buffer, offset, v.y);
    offset = ReadFiniteDouble(buffer, offset, v.z);
    return ReadFiniteDouble(buffer, offset, v.w);
}

int ReadFiniteMatrix(const QorLoadBuffer& buffer, int offset, QorMatrix& matrix) {
    // No early exit is needed: after a failure the offset is -1 and the remaining reads fail
    // without touching their values.
    for (auto& row : matrix.m)
        for (double& value : row)
            offset = ReadFiniteDouble(buffer, offset, value);
    return offset;
}

int ReadFiniteColor(const QorLoadBuffer& buffer, int offset, QorColor& c) {
    for (float* component : {&c.r, &c.g, &c.b, &c.a}) {
        offset = ReadFloat(buffer, offset, *component);
        if (offset >= 0 && !std::isfinite(*component))
            offset = QOR_LOAD_FAILED;
    }
    return offset;
}

} // namespace QorChunk
