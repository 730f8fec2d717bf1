#pragma once

// The animation editor used as a user uses it: opened from the main window's Window menu, a
// channel chosen by a double click on its item in the channel tree.

#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"
#include "editors/animation/CQorEditAnimation.h"
#include "support/UserInput.h"
#include "ui/controls/CQorMultiTreeView.h"

#include <QApplication>
#include <QMainWindow>

namespace app_test {

inline CQorEditAnimation* ShownAnimationEditor() { return ShownWindow<CQorEditAnimation>(); }

// Window > Animation Editor... from the main window; the editor once it shows, or null.
inline CQorEditAnimation* OpenAnimationEditor(QMainWindow& frame) {
    if (!ChooseFromMenuBar(*frame.menuBar(), QStringLiteral("Window"), QStringLiteral("Animation Editor...")))
        return nullptr;
    CQorEditAnimation* editor = nullptr;
    vantor_test::user::WaitFor([&] { return (editor = ShownAnimationEditor()) != nullptr; });
    return editor;
}

// The editor's row of the node's channel, its branch opened and scrolled into view.
inline QModelIndex ChannelItem(CQorEditAnimation& editor, const QString& node, const QString& channel) {
    return TreeIndexUnder(*editor.GetTree(), node, channel);
}

// A double click on the channel's item makes it the active channel; false when the tree lists none.
inline bool ChooseChannel(CQorEditAnimation& editor, const QString& node, const QString& channel) {
    if (!vantor_test::user::Activate(&editor))
        return false;
    const QModelIndex item = ChannelItem(editor, node, channel);
    if (!item.isValid())
        return false;
    vantor_test::user::DoubleClick(editor.GetTree()->viewport(), Qt::LeftButton, {},
                                   editor.GetTree()->visualRect(item).center());
    return true;
}

} // namespace app_test
