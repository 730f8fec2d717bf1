#pragma once

#include "dialogs/debug/CQorEditAbout.h"
#include "dialogs/debug/CQorEditDebugEvents.h"
#include "dialogs/debug/CQorEditDebugNodesResources.h"
#include "dialogs/debug/CQorEditDebugProfiler.h"
#include "dialogs/debug/CQorEditDebugScript.h"
#include "engine/QorGlobal.h"

#include <cstdint>

class QWidget;

namespace QorDebugWindows {

inline constexpr int32_t kAboutWord = 56;
inline constexpr int32_t kNodesWord = 58;
inline constexpr int32_t kEventsWord = 59;
inline constexpr int32_t kScriptWord = 60;
inline constexpr int32_t kProfilerWord = 61;

} // namespace QorDebugWindows

// Gives the window registry the openers of the debug viewers and of "about". The registry lives in
// the application folder above this one, so it comes in as a template parameter.
template <typename Registry> void RegisterDebugWindows(Registry& windows, QorGlobal& global) {
    QorGlobal* engine = &global;
    windows.Register(QorDebugWindows::kAboutWord, [](QWidget* parent) -> QWidget* { return new CQorEditAbout(parent); });
    windows.Register(QorDebugWindows::kNodesWord, [engine](QWidget* parent) -> QWidget* {
        return new CQorEditDebugNodesResources(engine->GetWorld(), engine->GetResourceManager(), parent);
    });
    windows.Register(QorDebugWindows::kEventsWord, [engine](QWidget* parent) -> QWidget* {
        return new CQorEditDebugEvents(engine->GetEventLog(), parent);
    });
    windows.Register(QorDebugWindows::kScriptWord, [engine](QWidget* parent) -> QWidget* {
        return new CQorEditDebugScript(engine->GetScriptManager(), parent);
    });
    windows.Register(QorDebugWindows::kProfilerWord, [engine](QWidget* parent) -> QWidget* {
        return new CQorEditDebugProfiler(engine->GetProfiler(), parent);
    });
}
