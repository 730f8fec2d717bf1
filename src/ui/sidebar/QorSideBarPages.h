#pragma once

#include <array>
#include <cstdint>

class CQorEditDialog;
class CQorSideBarTabCtrl;
class QWidget;
class QorCommandTable;
class QorGlobal;

// What a side-bar page is made with.
struct QorSideBarContext {
    QorGlobal& global;
    const QorCommandTable& commands;
    // The pages that open an editor ask it which tab is on show.
    CQorSideBarTabCtrl* tabs;
};

// The side bar's seven pages in tab order: tooltip, icon, the page's class (its bus client name)
// and how it is made. A page that is not built yet is made as an empty page under its class name;
// a page lands by putting its own maker into its row.
namespace QorSideBarPages {

constexpr int kPageCount = 7;

using Maker = CQorEditDialog* (*)(const QorSideBarContext& context, QWidget* parent);

struct Row {
    const char* tooltip;
    int icon;
    const char* className;
    Maker make; // null: an empty page
};

const std::array<Row, kPageCount>& Rows();

// The page of the row: its maker's, or an empty page named by the row's class.
CQorEditDialog* Make(int index, const QorSideBarContext& context, QWidget* parent);

} // namespace QorSideBarPages
