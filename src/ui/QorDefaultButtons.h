#pragma once

class QKeyEvent;
class QObject;

// Return in a dialog's field commits the field; of the dialog's push buttons only the one it names its
// default (QPushButton::setDefault) answers Return from elsewhere. Qt makes every push button of a dialog
// an "auto default" one: the first becomes the default when none is named, and one clicked or tabbed
// through stays the default after, so Return in a field would press it.
namespace QorDefaultButtons {

// For an application-wide event filter: a push button being polished (before it first shows) that its
// dialog has not named the default stops being an auto default one.
void Polishing(QObject* object);

// For the same filter: Return on a dialog's push button that has the focus still presses it, as it did
// while it was an auto default one. True when it did: the key is used up.
bool PressingFocused(QObject* object, const QKeyEvent& event);

} // namespace QorDefaultButtons
