/*
 * Moves one colour into or out of a chunk buffer as sixteen bytes; each function returns the
 * offset just behind them for the caller's next call.
 */
#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"

// Colours in the texture chunks: r, g, b, a as four float32.
namespace QorTextureChunkIO {

inline int WriteColour(uint8_t* buffer, int offset, const QorColor& colour) {
    offset = QorChunk::WriteFloat(buffer, offset, colour.r);
    offset = QorChunk::WriteFloat(buffer, offset, colour.g);
    offset = QorChunk::WriteFloat(buffer, offset, colour.b);
    return QorChunk::WriteFloat(buffer, offset, colour.a);
}

// The offset is not tested here; QorTextureChecker::Load tests it once, after its last read.
inline int ReadColour(const QorLoadBuffer& buffer, int offset, QorColor& colour) {
    offset = QorChunk::ReadFloat(buffer, offset, colour.r);
    offset = QorChunk::ReadFloat(buffer, offset, colour.g);
    offset = QorChunk::ReadFloat(buffer, offset, colour.b);
    return QorChunk::ReadFloat(buffer, offset, colour.a);
}

} // namespace QorTextureChunkIO
