#pragma once

#include "core/QorChunk.h"
#include "core/QorController.h"

#include <cstdint>
#include <span>

// The fields a constructor's chunk keeps after the modifier chunk, in chunk order, packed: float64,
// int32 and uint8 members named by their address.
namespace QorConstructorFields {

int32_t Size(std::span<const QorControllerVariable> fields);
int Save(uint8_t* buffer, int offset, std::span<const QorControllerVariable> fields);
// Reads every field first and stores them only when all were read, so a cut chunk leaves the
// members as they were; switches are stored as 0 or 1. The offset after them, or QOR_LOAD_FAILED.
int Load(const QorLoadBuffer& buffer, int offset, std::span<const QorControllerVariable> fields);
// Member by member from one list to the parallel other.
void Copy(std::span<const QorControllerVariable> to, std::span<const QorControllerVariable> from);

} // namespace QorConstructorFields
