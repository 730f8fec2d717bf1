#pragma once

#include "dialogs/tools/QorEditorToolDialogTemplate.h"

#include <cstddef>

// The controls of the twelve editing tools' settings dialogs, top to bottom, with the tool fields
// they edit.
namespace QorEditorToolDialogTemplates {

extern const QorEditorToolDialogTemplate kBend;
extern const QorEditorToolDialogTemplate kSkew;
extern const QorEditorToolDialogTemplate kStretch;
extern const QorEditorToolDialogTemplate kTaper;
extern const QorEditorToolDialogTemplate kSqueeze;
extern const QorEditorToolDialogTemplate kTwist;
extern const QorEditorToolDialogTemplate kNoise;
extern const QorEditorToolDialogTemplate kPole;
extern const QorEditorToolDialogTemplate kVortex;
extern const QorEditorToolDialogTemplate kMagnet;
extern const QorEditorToolDialogTemplate kSmooth;
extern const QorEditorToolDialogTemplate kGeneric;

// All twelve, for the factory and the tests that open every dialog.
const QorEditorToolDialogTemplate* const* All(size_t& count);
// The template of the class name; null for none.
const QorEditorToolDialogTemplate* Find(const char* className);

} // namespace QorEditorToolDialogTemplates
