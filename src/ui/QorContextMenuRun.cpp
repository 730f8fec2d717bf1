/*
 * Opens a context menu and runs the command picked from it, as two separate steps: Popup only
 * returns an id, and the caller passes it to RunCommand. An installed chooser replaces the
 * on-screen menu for as long as its ScopedChooser lives.
 */
#include "ui/QorContextMenuRun.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorEvent.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorMenuBuilder.h"

#include <QMenu>
#include <QPoint>

#include <memory>
#include <utility>

namespace {

QorContextMenuRun::Chooser& InstalledChooser() {
    static QorContextMenuRun::Chooser chooser;
    return chooser;
}

} // namespace

namespace QorContextMenuRun {

// The constructor sets the earlier chooser aside and the destructor restores it, so nested scopes
// must end in reverse order.
ScopedChooser::ScopedChooser(Chooser chooser) : previous_(std::move(InstalledChooser())) {
    InstalledChooser() = std::move(chooser);
}

ScopedChooser::~ScopedChooser() { InstalledChooser() = std::move(previous_); }

int32_t Popup(const QorMenuItem& tree, const QorCommandTable& table, const QPoint& globalPos) {
    std::unique_ptr<QMenu> popup(QorMenuBuilder::BuildPopupMenu(tree, table));
    if (popup == nullptr)
        return 0;
    // An empty std::function tests false, and the real menu opens.
    if (const Chooser& chooser = InstalledChooser())
        return chooser(*popup);
    // exec blocks until the menu closes. A dismissed menu gives a null action, hence -1, which
    // becomes 0 here.
    const int32_t id = QorMenuBuilder::CommandIdOf(popup->exec(globalPos));
    return id > 0 ? id : 0;
}

bool RunCommand(const QorCommandTable& table, int32_t id, const char* sender) {
    QorGlobal* global = QorGlobal::Get();
    const QorCommand* command = table.FindById(id);
    if (global == nullptr || command == nullptr)
        return false;
    QorString description = command->GetCategoryName();
    description.Append(QorString(":"));
    description.Append(command->GetCaption());
    // The event is logged before the script runs, so it precedes whatever the script logs itself.
    global->GetEventLog().AddEvent(QorEvent(QOR_EVENT_MENU, 0, QorString(sender), description, QorString("")));
    global->GetScriptManager().Execute(command->GetScript());
    // The view focus does nothing while the program is closing.
    if (QorStructGlobal* editing = global->GetEditingState())
        editing->FocusActiveView();
    return true;
}

} // namespace QorContextMenuRun
