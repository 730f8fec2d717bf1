#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"

#include <cstdint>

class QorScriptContext;

// The value readers of the texture types' setting words. Each reads its value and stores it,
// unchanged and without range checks, when the context executes (not in test mode, no error so
// far); it answers 1, or -1 with the context's error text when the value does not parse.
namespace QorTextureScript {

int SetFloat(QorScriptContext& context, double& target);
int SetInt(QorScriptContext& context, int32_t& target);
// Stores 0 or 1.
int SetBool(QorScriptContext& context, uint8_t& target);
// Alpha 1.0 unless given.
int SetColour(QorScriptContext& context, QorColor& target);

// An index in 0 … count - 1: false with `expected` as the text when no number follows, false with
// the error `invalid` for a number outside the range.
bool GetIndex(QorScriptContext& context, int32_t count, const char* expected, const char* invalid, int32_t& index);
// One of the names (compared in any case), as its place in the list: false with `expected` as the
// text when no name follows, false with the error `unknown` for a name not in the list.
bool GetNamed(QorScriptContext& context, const char* const* names, int32_t count, const char* expected,
              const char* unknown, int32_t& value);
// The place of the name in the list, in any case; -1 when it is not there.
int32_t FindName(const QorString& name, const char* const* names, int32_t count);

} // namespace QorTextureScript
