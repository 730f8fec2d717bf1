/*
 * Binds each deformer dialog class to its layout: every constructor passes one template from
 * QorDeformerDialogTemplates, the modifier and the parent to CQorEditParameterDialog, and adds no
 * work of its own. What a dialog shows and edits is therefore changed in its template and not
 * here. The templates hold row vectors filled during static initialization of another source file,
 * so none of these dialogs may be built from a static initializer.
 */
#include "dialogs/modifiers/CQorEditModifierDeformers.h"

#include "dialogs/modifiers/QorDeformerDialogTemplates.h"

CQorEditModifierBend::CQorEditModifierBend(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kBend, object, parent) {}

CQorEditModifierSkew::CQorEditModifierSkew(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kSkew, object, parent) {}

CQorEditModifierStretch::CQorEditModifierStretch(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kStretch, object, parent) {}

CQorEditModifierTaper::CQorEditModifierTaper(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kTaper, object, parent) {}

CQorEditModifierTwist::CQorEditModifierTwist(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kTwist, object, parent) {}

CQorEditModifierSqueeze::CQorEditModifierSqueeze(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kSqueeze, object, parent) {}

CQorEditModifierXForm::CQorEditModifierXForm(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kXForm, object, parent) {}

CQorEditModifierMirror::CQorEditModifierMirror(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kMirror, object, parent) {}

CQorEditModifierNoise::CQorEditModifierNoise(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorDeformerDialogTemplates::kNoise, object, parent) {}
