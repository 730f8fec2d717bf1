#pragma once

class QObject;

// Return in a dialog's field commits the field; of the dialog's push buttons only the one it names its
// default (QPushButton::setDefault) answers Return. Qt makes every push button of a dialog an "auto
// default" one: the first becomes the default when none is named, and one clicked or tabbed through
// stays the default after, so Return in a field would press it.
namespace QorDefaultButtons {

// For an application-wide event filter: a push button being polished (before it first shows) that its
// dialog has not named the default stops answering Return.
void Polishing(QObject* object);

} // namespace QorDefaultButtons
