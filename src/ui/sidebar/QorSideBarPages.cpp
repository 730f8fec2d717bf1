/*
 * Turns a tab index into a newly made side bar page. Make looks the index up in one fixed table
 * and calls the function pointer of that row, so changing a page means editing its row and maker,
 * not the lookup. The makers share one signature, yet each hands on only the parts of the context
 * that its page's constructor takes: the global for all of them, the command table or the tab
 * control for some.
 */
#include "ui/sidebar/QorSideBarPages.h"

#include "ui/sidebar/CQorEditSideToolBarConstrains.h"
#include "ui/sidebar/CQorEditSideToolBarDependencies.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"
#include "ui/sidebar/CQorEditSideToolBarEmptyPage.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

namespace {

CQorEditDialog* MakeNodes(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarXForm(context.global, context.commands, parent);
}

CQorEditDialog* MakeModifiers(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarModifiers(context.global, parent);
}

CQorEditDialog* MakeConstrains(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarConstrains(context.global, parent);
}

CQorEditDialog* MakeDependencies(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarDependencies(context.global, parent);
}

CQorEditDialog* MakeSurfaces(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarSurfaces(context.global, parent);
}

CQorEditDialog* MakeEditors(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarEditors(context.global, context.tabs, parent);
}

CQorEditDialog* MakeCurves(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarCurves(context.global, context.tabs, parent);
}

} // namespace

namespace QorSideBarPages {

// Built on the first call and shared by the later ones. A row's position is its tab index, and
// that is not its icon index: from the fourth row on the two differ, as tab 3 has icon 6 and tab 4
// has icon 3.
const std::array<Row, kPageCount>& Rows() {
    static const std::array<Row, kPageCount> rows = {{
        {"Nodes", 0, "CQorEditSideToolBarXForm", &MakeNodes},
        {"Transformations", 1, "CQorEditSideToolBarModifiers", &MakeModifiers},
        {"Surfaces", 2, "CQorEditSideToolBarSurfaces", &MakeSurfaces},
        {"Constrains", 6, "CQorEditSideToolBarConstrains", &MakeConstrains},
        {"Dependencies", 3, "CQorEditSideToolBarDependencies", &MakeDependencies},
        {"Editors", 4, "CQorEditSideToolBarEditors", &MakeEditors},
        {"Curves", 5, "CQorEditSideToolBarCurves", &MakeCurves},
    }};
    return rows;
}

CQorEditDialog* Make(int index, const QorSideBarContext& context, QWidget* parent) {
    // Tested before the cast to size_t, which would turn a negative index into a huge one.
    if (index < 0 || index >= kPageCount)
        return nullptr;
    const Row& row = Rows()[static_cast<size_t>(index)];
    if (row.make != nullptr)
        return row.make(context, parent);
    return new CQorEditSideToolBarEmptyPage(context.global, row.className, parent);
}

} // namespace QorSideBarPages
