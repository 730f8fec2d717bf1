/*
 * Fills a fixed table of named values once, in the constructor, and answers look-ups by name, id
 * or position with pointers into it; no method changes the table afterwards, so those pointers
 * hold as long as the table does.
 */
#include "shading/QorShaderConstants.h"

QorShaderConstants::QorShaderConstants() {
    values_.emplace_back(0, "fZERO", 0.0);
    values_.emplace_back(0, "fONE", 1.0);
    values_.emplace_back(0, "fMINUSONE", -1.0);
    values_.emplace_back(0, "fPI", 3.141592653589793);
    values_.emplace_back(0, "fEPS", 1e-07);
    values_.emplace_back(0, "cBLACK", 0.0f, 0.0f, 0.0f, 1.0f);
    values_.emplace_back(0, "cWHITE", 1.0f, 1.0f, 1.0f, 1.0f);
    values_.emplace_back(0, "cRED", 1.0f, 0.0f, 0.0f, 1.0f);
    values_.emplace_back(0, "cGREEN", 0.0f, 1.0f, 0.0f, 1.0f);
    values_.emplace_back(0, "cBLUE", 0.0f, 0.0f, 1.0f, 1.0f);
    values_.emplace_back(0, "vZERO", 0.0, 0.0, 0.0, 0.0);
    values_.emplace_back(0, "vX", 1.0, 0.0, 0.0, 0.0);
    values_.emplace_back(0, "vY", 0.0, 1.0, 0.0, 0.0);
    values_.emplace_back(0, "vZ", 0.0, 0.0, 1.0, 0.0);
    values_.emplace_back(0, "tNULL", static_cast<int32_t>(QOR_SHADER_TYPE_TEXTURE), 0);
}

const QorShaderValue* QorShaderConstants::Find(const QorString& name) const {
    for (const QorShaderValue& value : values_)
        if (value.name == name)
            return &value;
    return nullptr;
}

// With every id 0, an id of 0 finds fZERO, the first entry, and any other id finds nothing.
const QorShaderValue* QorShaderConstants::FindById(int32_t id) const {
    for (const QorShaderValue& value : values_)
        if (value.id == id)
            return &value;
    return nullptr;
}

const QorShaderValue* QorShaderConstants::Get(int32_t index) const {
    // The range is tested before the cast, as a negative index would turn into a huge size_t.
    return index >= 0 && index < GetCount() ? &values_[static_cast<size_t>(index)] : nullptr;
}
