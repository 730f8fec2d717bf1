#pragma once

// The animation editor used as a user uses it: opened from the main window's Window menu, a
// channel chosen by a double click on its item in the channel tree.

#include "app/MenuBarInput.h"
#include "editors/animation/CQorEditAnimation.h"
#include "support/UserInput.h"
#include "ui/controls/CQorMultiTree.h"

#include <QApplication>
#include <QMainWindow>
#include <QTreeWidgetItemIterator>

namespace app_test {

inline CQorEditAnimation* ShownAnimationEditor() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<CQorEditAnimation*>(top); editor != nullptr && editor->isVisible())
            return editor;
    return nullptr;
}

// Window > Animation Editor... from the main window; the editor once it shows, or null.
inline CQorEditAnimation* OpenAnimationEditor(QMainWindow& frame) {
    if (!ChooseFromMenuBar(*frame.menuBar(), QStringLiteral("Window"), QStringLiteral("Animation Editor...")))
        return nullptr;
    CQorEditAnimation* editor = nullptr;
    vantor_test::user::WaitFor([&] { return (editor = ShownAnimationEditor()) != nullptr; });
    return editor;
}

// The editor's item of the node's channel, its branch opened and scrolled into view.
inline QTreeWidgetItem* ChannelItem(CQorEditAnimation& editor, const QString& node, const QString& channel) {
    for (QTreeWidgetItemIterator it(editor.GetTree()); *it != nullptr; ++it) {
        if ((*it)->text(0) != channel)
            continue;
        bool under = false;
        for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr && !under; up = up->parent())
            under = up->text(0) == node;
        if (!under)
            continue;
        for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        editor.GetTree()->scrollToItem(*it);
        return *it;
    }
    return nullptr;
}

// A double click on the channel's item makes it the active channel; false when the tree lists none.
inline bool ChooseChannel(CQorEditAnimation& editor, const QString& node, const QString& channel) {
    if (!vantor_test::user::Activate(&editor))
        return false;
    QTreeWidgetItem* item = ChannelItem(editor, node, channel);
    if (item == nullptr)
        return false;
    vantor_test::user::DoubleClick(editor.GetTree()->viewport(), Qt::LeftButton, {},
                                   editor.GetTree()->visualItemRect(item).center());
    return true;
}

} // namespace app_test
