#include "ui/sidebar/QorSideBarPages.h"

#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarEditors.h"
#include "ui/sidebar/CQorEditSideToolBarEmptyPage.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

namespace {

CQorEditDialog* MakeNodes(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarXForm(context.global, context.commands, parent);
}

CQorEditDialog* MakeEditors(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarEditors(context.global, context.tabs, parent);
}

CQorEditDialog* MakeCurves(const QorSideBarContext& context, QWidget* parent) {
    return new CQorEditSideToolBarCurves(context.global, context.tabs, parent);
}

} // namespace

namespace QorSideBarPages {

const std::array<Row, kPageCount>& Rows() {
    static const std::array<Row, kPageCount> rows = {{
        {"Nodes", 0, "CQorEditSideToolBarXForm", &MakeNodes},
        {"Transformations", 1, "CQorEditSideToolBarModifiers", nullptr},
        {"Surfaces", 2, "CQorEditSideToolBarSurfaces", nullptr},
        {"Constrains", 6, "CQorEditSideToolBarConstrains", nullptr},
        {"Dependencies", 3, "CQorEditSideToolBarDependencies", nullptr},
        {"Editors", 4, "CQorEditSideToolBarEditors", &MakeEditors},
        {"Curves", 5, "CQorEditSideToolBarCurves", &MakeCurves},
    }};
    return rows;
}

CQorEditDialog* Make(int index, const QorSideBarContext& context, QWidget* parent) {
    if (index < 0 || index >= kPageCount)
        return nullptr;
    const Row& row = Rows()[static_cast<size_t>(index)];
    if (row.make != nullptr)
        return row.make(context, parent);
    return new CQorEditSideToolBarEmptyPage(context.global, row.className, parent);
}

} // namespace QorSideBarPages
