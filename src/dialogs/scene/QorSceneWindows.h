#pragma once

#include "dialogs/scene/CQorEditEnviormentSetup.h"
#include "dialogs/scene/CQorEditHistory.h"
#include "dialogs/scene/CQorEditOutliner.h"
#include "dialogs/scene/QorMappingEditorHandle.h"
#include "dialogs/scene/QorPropertiesWindowHandle.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSurfaceMapping.h"

#include <cstdint>

class QorCommandTable;
class QWidget;

namespace QorSceneWindows {

inline constexpr int32_t kHistoryWord = 31;
inline constexpr int32_t kOutlinerWord = 50;
inline constexpr int32_t kEnviormentWord = 53;

} // namespace QorSceneWindows

// Gives the window registry the openers of the scene's windows, and the engine the makers of the
// node properties windows and of the mapping panels. The registry lives in the
// application folder above this one, so it comes in as a template parameter.
template <typename Registry>
void RegisterSceneWindows(Registry& windows, QorGlobal& global, const QorCommandTable& commands) {
    QorNodeProperties::SetWindowFactory(&QorPropertiesWindowHandle::Create);
    QorSurfaceMapping::SetEditorFactory(&QorMappingEditorHandle::Create);
    QorGlobal* engine = &global;
    const QorCommandTable* table = &commands;
    windows.Register(QorSceneWindows::kHistoryWord, [engine](QWidget* parent) -> QWidget* {
        return new CQorEditHistory(engine->GetHistory(), parent);
    });
    windows.Register(QorSceneWindows::kOutlinerWord, [engine, table](QWidget* parent) -> QWidget* {
        return new CQorEditOutliner(*engine, *table, parent);
    });
    windows.Register(QorSceneWindows::kEnviormentWord, [engine](QWidget* parent) -> QWidget* {
        return engine->GetEnvironment() != nullptr ? new CQorEditEnviormentSetup(*engine, parent) : nullptr;
    });
}
