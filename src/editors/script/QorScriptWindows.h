#pragma once

#include <cstdint>

class QWidget;
class QorGlobal;

// The opener of "windowscript" for the window registry.
namespace QorScriptWindows {
int32_t EditorWordId();
QWidget* OpenEditor(QorGlobal& global, QWidget* parent);
} // namespace QorScriptWindows

// A template, as the registry lives in the application folder above this one: any registry with
// Register(word, opener) will do.
template <typename Registry> void RegisterScriptWindows(Registry& registry, QorGlobal& global) {
    registry.Register(QorScriptWindows::EditorWordId(),
                      [&global](QWidget* parent) { return QorScriptWindows::OpenEditor(global, parent); });
}
