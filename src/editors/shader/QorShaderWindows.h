#pragma once

#include <cstdint>

class QWidget;
class QorGlobal;

// The shading editor's opener for the window registry ("windowshader"): one window, brought
// forward when the word comes again.
namespace QorShaderWindows {
int32_t EditorWordId();
QWidget* OpenEditor(QorGlobal& global, QWidget* parent);
} // namespace QorShaderWindows

// A template, as the registry lives in the application folder above this one: any registry with
// Register(word, opener) will do.
template <typename Registry> void RegisterShaderWindows(Registry& registry, QorGlobal& global) {
    registry.Register(QorShaderWindows::EditorWordId(),
                      [&global](QWidget* parent) { return QorShaderWindows::OpenEditor(global, parent); });
}
