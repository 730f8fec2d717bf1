/*
 * Saves, loads and copies a constructor's members through a list of field descriptions, each
 * giving a storage kind and an address. Width is the common measure: Size, the staging in Load and
 * Copy all rely on it. The saved data holds bare values without names or kinds, so Load must be
 * given the same kinds in the same order as Save. Fields of a kind not handled here have width 0
 * and are passed over by every function.
 */
#include "constructors/QorConstructorFields.h"

#include <cstring>
#include <vector>

namespace QorConstructorFields {

namespace {

// These are the sizes of the members in memory, used as memcpy lengths, so a new storage kind
// needs a width here as well as a case in Save and Load.
int32_t Width(QorControllerVariable::Storage storage) {
    switch (storage) {
    case QorControllerVariable::Storage::Double:
        return 8;
    case QorControllerVariable::Storage::Int32:
    case QorControllerVariable::Storage::Float:
        return 4;
    case QorControllerVariable::Storage::Byte:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// A Double, an Int32 and a Byte give 8 + 4 + 1 = 13.
int32_t Size(std::span<const QorControllerVariable> fields) {
    int32_t size = 0;
    for (const QorControllerVariable& field : fields)
        size += Width(field.GetStorage());
    return size;
}

int Save(uint8_t* buffer, int offset, std::span<const QorControllerVariable> fields) {
    for (const QorControllerVariable& field : fields) {
        const void* address = field.GetAddress();
        switch (field.GetStorage()) {
        case QorControllerVariable::Storage::Double:
            offset = QorChunk::WriteDouble(buffer, offset, *static_cast<const double*>(address));
            break;
        case QorControllerVariable::Storage::Int32:
            offset = QorChunk::WriteInt32(buffer, offset, *static_cast<const int32_t*>(address));
            break;
        case QorControllerVariable::Storage::Float:
            offset = QorChunk::WriteFloat(buffer, offset, *static_cast<const float*>(address));
            break;
        case QorControllerVariable::Storage::Byte:
            offset = QorChunk::WriteUInt8(buffer, offset, *static_cast<const uint8_t*>(address));
            break;
        default:
            break;
        }
    }
    return offset;
}

int Load(const QorLoadBuffer& buffer, int offset, std::span<const QorControllerVariable> fields) {
    // Staged as raw bytes of each member's width.
    std::vector<uint8_t> staged(static_cast<size_t>(Size(fields)));
    size_t at = 0;
    for (const QorControllerVariable& field : fields) {
        uint8_t* slot = staged.data() + at;
        switch (field.GetStorage()) {
        case QorControllerVariable::Storage::Double: {
            double value = 0.0;
            offset = QorChunk::ReadDouble(buffer, offset, value);
            // Slots are packed without padding, so a Double after a Byte begins at offset 1;
            // memcpy copes with that where a typed store would need alignment.
            std::memcpy(slot, &value, 8);
            break;
        }
        case QorControllerVariable::Storage::Int32: {
            int32_t value = 0;
            offset = QorChunk::ReadInt32(buffer, offset, value);
            std::memcpy(slot, &value, 4);
            break;
        }
        case QorControllerVariable::Storage::Float: {
            float value = 0.0f;
            offset = QorChunk::ReadFloat(buffer, offset, value);
            std::memcpy(slot, &value, 4);
            break;
        }
        case QorControllerVariable::Storage::Byte: {
            uint8_t value = 0;
            offset = QorChunk::ReadUInt8(buffer, offset, value);
            *slot = value != 0 ? 1 : 0;
            break;
        }
        default:
            break;
        }
        // A negative offset is the sign of a failed read; checking after each field stops before
        // the next read uses it.
        if (offset < 0)
            return QOR_LOAD_FAILED;
        at += static_cast<size_t>(Width(field.GetStorage()));
    }
    // The second pass walks the same widths in the same order, so each slot meets the field it was
    // read for.
    at = 0;
    for (const QorControllerVariable& field : fields) {
        const size_t width = static_cast<size_t>(Width(field.GetStorage()));
        if (width > 0)
            std::memcpy(field.GetAddress(), staged.data() + at, width);
        at += width;
    }
    return offset;
}

void Copy(std::span<const QorControllerVariable> to, std::span<const QorControllerVariable> from) {
    // Fields are paired by index and the extra ones of a longer list are ignored.
    for (size_t i = 0; i < to.size() && i < from.size(); ++i) {
        const size_t width = static_cast<size_t>(Width(to[i].GetStorage()));
        // A pair of different kinds is skipped rather than converted, which leaves the target's
        // value unchanged.
        if (width > 0 && to[i].GetStorage() == from[i].GetStorage())
            std::memcpy(to[i].GetAddress(), from[i].GetAddress(), width);
    }
}

} // namespace QorConstructorFields
