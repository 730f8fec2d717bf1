#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

// The 3D text constructor's dialog: the typed text, the font chosen in the system's font dialog
// with its manufacturer, version and licence URL, and the bevel, quality and mapping settings. A
// commit writes the text and does not exchange back into the controls.
class CQorEditModifierCtrText : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrText(QorModifier* object, QWidget* parent);

    static constexpr const char* kFontMissing = "The font source file couln't be located. ";

protected:
    bool OnControl(int32_t id) override;

private:
    void OnSelectFont();
};
