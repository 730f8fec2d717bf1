/*
 * Runs a right-button menu from start to finish: Show finds the main frame for its command table,
 * Build makes the popup, the user's choice comes back as a command id and Act carries it out. One
 * QorViewContextMenu goes through these steps, since Act asks it what an id means after Build had
 * it prepare the tree. The secondary tree skips both the preparation and that question.
 */
#include "app/CQorViewMenus.h"

#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorEvent.h"
#include "engine/QorGlobal.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorContextMenuRun.h"
#include "ui/QorMenuBuilder.h"

#include <QMenu>
#include <QPoint>

#include <memory>

namespace {

// The engine's menu trees by index.
constexpr int kContextTree = 2;
constexpr int kSecondaryTree = 3;

} // namespace

namespace CQorViewMenus {

QMenu* Build(CQorEditView& view, QorViewContextMenu& menu, const QorCommandTable& table, bool secondary) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr)
        return nullptr;
    QorMenuItem* tree = global->GetMenu(secondary ? kSecondaryTree : kContextTree);
    if (tree == nullptr)
        return nullptr;
    QorStructGlobal* editing = global->GetEditingState();
    // Prepare takes the view state, editing state and world by reference, so when one of them is
    // null the popup is built from the tree unprepared.
    if (!secondary && editing != nullptr && global->GetWorld() != nullptr && view.GetViewState() != nullptr)
        menu.Prepare(*tree, *view.GetViewState(), *editing, *global->GetWorld());
    return QorMenuBuilder::BuildPopupMenu(*tree, table);
}

void Act(CQorEditView& view, const QorViewContextMenu& menu, const QorCommandTable& table, int32_t id, bool secondary) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || id <= 0)
        return;
    // Starting from kCommand sends an id from the secondary tree, or from a view without state,
    // straight to the command table.
    QorViewContextMenu::Outcome outcome = QorViewContextMenu::kCommand;
    if (!secondary && view.GetViewState() != nullptr)
        outcome = menu.Choose(id, *view.GetViewState(), &global->GetSelection());
    if (outcome == QorViewContextMenu::kViewChanged) {
        view.Redraw(true);
        return;
    }
    if (outcome != QorViewContextMenu::kCommand)
        return;
    QorContextMenuRun::RunCommand(table, id, "CQorEditView");
}

void Show(CQorEditView& view, bool secondary, int32_t x, int32_t y) {
    QWidget* pane = view.GetPane();
    // The command table belongs to the main frame, reached through the pane's top-level window; a
    // pane in any other kind of window gets no menu.
    auto* frame = pane != nullptr ? dynamic_cast<CMainFrame*>(pane->window()) : nullptr;
    if (frame == nullptr)
        return;
    pane->setFocus();
    // The node ids behind the generated items live as long as the menu.
    QorViewContextMenu menu;
    std::unique_ptr<QMenu> popup(Build(view, menu, frame->GetCommandTable(), secondary));
    if (popup == nullptr)
        return;
    const QAction* chosen = popup->exec(pane->mapToGlobal(QPoint(x, y)));
    // The id is read before the popup goes, since the chosen action may go with it.
    const int32_t id = QorMenuBuilder::CommandIdOf(chosen);
    // The popup is destroyed before the command runs, so it is not still alive while a command
    // opens a dialog; menu stays, as Act asks it about the id.
    popup.reset();
    Act(view, menu, frame->GetCommandTable(), id, secondary);
}

} // namespace CQorViewMenus
