#pragma once

#include <cstddef>

class CQorEditTextureDialog;
class QWidget;
class QorString;
class QorTextureDefinition;
struct QorTextureDialogTemplate;

// The texture types that have a dialog: one row per type, from its class name to the dialog.
namespace QorTextureDialogFactory {

struct Entry {
    const QorTextureDialogTemplate* layout;
    CQorEditTextureDialog* (*make)(QorTextureDefinition* definition, QWidget* parent);
};

const Entry* GetEntries(size_t& count);
// Null for a type without a dialog.
const Entry* Find(const QorString& engineClass);
CQorEditTextureDialog* Create(const QorString& engineClass, QorTextureDefinition* definition, QWidget* parent);

} // namespace QorTextureDialogFactory
