#pragma once

// Helpers shared by the tests of the surface modifiers: running a script word, an Object node
// evaluated through a stack, and the polygonal surfaces of a result.

#include "command/QorScriptContext.h"
#include "command/ScriptTestSupport.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorModifier.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace surface_modifier_test {

struct ScriptResult {
    int result = 0;
    std::string text;
};

inline ScriptResult Script(QorModifier& modifier, const std::string& line, bool testMode = false) {
    script_test::TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, testMode, "None");
    ScriptResult out;
    out.result = modifier.SetParameterFromScript(context);
    out.text = context.GetText().ToStdString();
    return out;
}

// An Object holding the surface (taken over), for ModifyObject.
inline std::unique_ptr<QorObject> ObjectOf(QorSurface* surface) {
    auto object = std::make_unique<QorObject>(nullptr, -1);
    object->AddSurface(surface);
    return object;
}

} // namespace surface_modifier_test
