/*
 * Opens the dialog that belongs to a tool word by mapping the word's number to a pair of dialog
 * and tool classes. Create picks the pair, and Make checks that the tool really has that class
 * before it builds the dialog. An unknown word and a tool of another class both end in a null
 * result, which the caller must check.
 */
#include "dialogs/scenetools/QorSceneToolDialogs.h"

#include "dialogs/scenetools/CQorEditToolAlign.h"
#include "dialogs/scenetools/CQorEditToolArrayCircular.h"
#include "dialogs/scenetools/CQorEditToolArrayCubic.h"
#include "dialogs/scenetools/CQorEditToolBoolean.h"
#include "dialogs/scenetools/CQorEditToolMerge.h"
#include "dialogs/scenetools/CQorEditToolSpacing.h"
#include "dialogs/scenetools/CQorEditToolXForm.h"
#include "scenetools/QorToolAlign.h"
#include "scenetools/QorToolArrayCircular.h"
#include "scenetools/QorToolArrayCubic.h"
#include "scenetools/QorToolBoolean.h"
#include "scenetools/QorToolMerge.h"
#include "scenetools/QorToolSpacing.h"
#include "scenetools/QorToolXForm.h"

namespace {

// The dialog is built on a reference to the tool, so the tool must outlive it.
template <typename Dialog, typename Tool> QDialog* Make(QorSceneTool& tool, QWidget* parent) {
    auto* typed = dynamic_cast<Tool*>(&tool);
    return typed != nullptr ? new Dialog(*typed, parent) : nullptr;
}

} // namespace

QDialog* QorSceneToolDialogs::Create(int32_t wordId, QorSceneTool& tool, QWidget* parent) {
    switch (wordId) {
    case 33:
        return Make<CQorEditToolXForm, QorToolXForm>(tool, parent);
    case 34:
        return Make<CQorEditToolArrayCubic, QorToolArrayCubic>(tool, parent);
    case 35:
        return Make<CQorEditToolArrayCircular, QorToolArrayCircular>(tool, parent);
    case 36:
        return Make<CQorEditToolAlign, QorToolAlign>(tool, parent);
    case 37:
        return Make<CQorEditToolSpacing, QorToolSpacing>(tool, parent);
    case 38:
        return Make<CQorEditToolMerge, QorToolMerge>(tool, parent);
    case 39:
        return Make<CQorEditToolBoolean, QorToolBoolean>(tool, parent);
    default:
        return nullptr;
    }
}
