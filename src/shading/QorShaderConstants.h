#pragma once

#include "core/QorString.h"
#include "shading/QorShaderValue.h"

#include <cstdint>
#include <vector>

// The fifteen named constants every program may use, in their fixed order: fZERO, fONE,
// fMINUSONE, fPI, fEPS, cBLACK, cWHITE, cRED, cGREEN, cBLUE, vZERO, vX, vY, vZ, tNULL.
// The compiler owns one table; names resolve to a constant before they resolve to a variable.
class QorShaderConstants {
public:
    QorShaderConstants();

    // Exact, case-sensitive; the first match, or null.
    const QorShaderValue* Find(const QorString& name) const;
    // The first constant with the id (every constant has id 0), or null.
    const QorShaderValue* FindById(int32_t id) const;
    // Null outside 0 .. count - 1.
    const QorShaderValue* Get(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(values_.size()); }

private:
    std::vector<QorShaderValue> values_;
};
