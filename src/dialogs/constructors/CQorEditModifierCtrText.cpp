#include "dialogs/constructors/CQorEditModifierCtrText.h"

#include "constructors/QorModifierCtrText.h"
#include "dialogs/constructors/QorTextDialogTemplate.h"
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "platform/QorPrompts.h"
#include "ui/QorModalRunner.h"

#include <QFontDialog>

#include <memory>

CQorEditModifierCtrText::CQorEditModifierCtrText(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTextDialogTemplate::kText, object, parent) {}

bool CQorEditModifierCtrText::OnControl(int32_t id) {
    if (id != 1002)
        return false;
    OnSelectFont();
    return true;
}

void CQorEditModifierCtrText::OnSelectFont() {
    auto* text = dynamic_cast<QorModifierCtrText*>(GetObject());
    if (text == nullptr || !CanCommit())
        return;
    QFontDialog chooser(this);
    chooser.setOption(QFontDialog::ScalableFonts);
    chooser.setOption(QFontDialog::DontUseNativeDialog);
    if (QorModalRunner::Run(chooser) != QDialog::Accepted)
        return;
    // The dialog's current font is its choice once accepted.
    const QFont font = chooser.currentFont();
    const QorString face(font.family().toUtf8().toStdString());
    const bool bold = font.weight() == QFont::Bold;
    const bool italic = font.italic();
    // Loaded before anything is recorded: a face without a readable file changes nothing.
    std::unique_ptr<QorTrueTypeFont> probe(QorFontLoader().LoadFont(face, bold, italic));
    if (probe == nullptr) {
        QorPrompt::MessageBox(kFontMissing, "", QorPromptButtons::kOk, QorPromptIcon::kNone);
        return;
    }
    // One record holding the previous face, style and font; the commit that follows adds none.
    text->RecordUndo();
    text->SuppressNextUndo();
    text->SetFont(face, bold, italic);
    Exchange(false);
    OnChange();
}
