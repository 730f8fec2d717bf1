#pragma once

#include "command/QorCommandTable.h"
#include "dialogs/preferences/CQorEditPreferences.h"

class QorCommandWindow;
class QorGlobal;

// Registers the opener of "setuppreferences" with the application's window registry. The registry
// lives in the application, above this folder, so it comes in as a template parameter.
template <typename Registry>
void RegisterPreferencesWindow(Registry& windows, QorGlobal& global, QorCommandWindow* window) {
    QorGlobal* engine = &global;
    windows.Register(CQorEditPreferences::kWordId, [engine, window](QWidget* parent) -> QWidget* {
        return new CQorEditPreferences(QorPreferencesContext{*engine, QorGetCommandTable(), window}, parent);
    });
}
