#pragma once

#include <cstdint>
#include <functional>

class QMenu;
class QPoint;
class QorCommandTable;
class QorMenuItem;

// What every right-button menu of the editors shares: the popup built fresh from its menu tree at
// each opening, and a command-table entry run as a menu choice. Tests answer the popup through an
// installed chooser, so none of them opens a real one.
namespace QorContextMenuRun {

// Receives the built popup and returns the chosen command id (0: dismissed).
using Chooser = std::function<int32_t(QMenu&)>;

// Installs a chooser for the scope's lifetime and puts the previous one back after it.
class ScopedChooser {
public:
    explicit ScopedChooser(Chooser chooser);
    ~ScopedChooser();
    ScopedChooser(const ScopedChooser&) = delete;
    ScopedChooser& operator=(const ScopedChooser&) = delete;

private:
    Chooser previous_;
};

// Builds the tree's popup (labels carry the command table's shortcut texts), shows it at the global
// point and returns the chosen entry's command id; 0 when it was dismissed or the tree builds no menu.
int32_t Popup(const QorMenuItem& tree, const QorCommandTable& table, const QPoint& globalPos);

// Runs the command-table entry of id as a menu choice: the "Menu" event from sender with the text
// "<category>:<caption>", the entry's command line through the script manager, then the keyboard
// focus back to the active view unless the program is exiting. False for an id the table lacks.
bool RunCommand(const QorCommandTable& table, int32_t id, const char* sender);

} // namespace QorContextMenuRun
