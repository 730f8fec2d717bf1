/*
 * Reads the values that follow a setting word and reports a failed parse through the context. The
 * Set functions parse into a local first, so the text is consumed and checked in test mode too,
 * while the target changes only on execution. GetIndex and GetNamed hand back a checked choice
 * without asking ShouldExecute, so their caller must do that before storing it.
 */
#include "textures/QorTextureScript.h"

#include "command/QorScriptContext.h"

namespace QorTextureScript {

int SetFloat(QorScriptContext& context, double& target) {
    double value = 0.0;
    if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
        return -1;
    if (context.ShouldExecute())
        target = value;
    return 1;
}

int SetInt(QorScriptContext& context, int32_t& target) {
    int32_t value = 0;
    if (!context.GetInt(value, QorScriptContext::kIntExpected))
        return -1;
    if (context.ShouldExecute())
        target = value;
    return 1;
}

int SetBool(QorScriptContext& context, uint8_t& target) {
    bool value = false;
    if (!context.GetBool(value, QorScriptContext::kBoolExpected))
        return -1;
    if (context.ShouldExecute())
        target = value ? 1 : 0;
    return 1;
}

int SetColour(QorScriptContext& context, QorColor& target) {
    QorColor value;
    if (!context.GetColor(value, QorScriptContext::kColorExpected))
        return -1;
    if (context.ShouldExecute())
        target = value;
    return 1;
}

bool GetIndex(QorScriptContext& context, int32_t count, const char* expected, const char* invalid, int32_t& index) {
    int32_t value = 0;
    if (!context.GetInt(value, expected))
        return false;
    // With a count of 4 the numbers 0 to 3 pass, and 4 or -1 gives the `invalid` error; on failure
    // `index` keeps its old value.
    if (value < 0 || value >= count) {
        context.SetError(invalid);
        return false;
    }
    index = value;
    return true;
}

bool GetNamed(QorScriptContext& context, const char* const* names, int32_t count, const char* expected,
              const char* unknown, int32_t& value) {
    QorString name;
    if (!context.GetString(name, expected))
        return false;
    const int32_t found = FindName(name, names, count);
    if (found < 0) {
        context.SetError(unknown);
        return false;
    }
    value = found;
    return true;
}

int32_t FindName(const QorString& name, const char* const* names, int32_t count) {
    QorString lowered = name;
    lowered.MakeLower();
    // Both sides are lowered, so the list may be written in display case; of two names that differ
    // only in case, the first wins.
    for (int32_t i = 0; i < count; ++i) {
        QorString candidate(names[i]);
        candidate.MakeLower();
        if (lowered == candidate)
            return i;
    }
    return -1;
}

} // namespace QorTextureScript
