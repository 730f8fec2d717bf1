#pragma once

#include <QDialog>

#include <cstdint>

class QorSceneTool;
class QWidget;

namespace QorSceneToolDialogs {

// The tool words, from "toolxform" to "toolboolean".
inline constexpr int32_t kWords[] = {33, 34, 35, 36, 37, 38, 39};

// The dialog of a tool word on its tool, or null when the word is not a tool word or the tool is
// not the word's kind.
QDialog* Create(int32_t wordId, QorSceneTool& tool, QWidget* parent);

} // namespace QorSceneToolDialogs

// Gives the window registry an opener for each tool word. A template, as the registry lives in the
// application folder above this one: any registry with RegisterTool(word, opener) will do.
template <typename Registry> void RegisterSceneToolDialogs(Registry& registry) {
    for (const int32_t word : QorSceneToolDialogs::kWords) {
        registry.RegisterTool(word, [word](QorSceneTool& tool, QWidget* parent) {
            return QorSceneToolDialogs::Create(word, tool, parent);
        });
    }
}
