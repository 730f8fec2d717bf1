/*
 * Makes one tool per usable descriptor and keeps it for the life of the panel, while the pages
 * that show the tools are thrown away and rebuilt on each update. UpdateToolPages first saves what
 * the old pages hold, then removes them and inserts a page for each tool that is available for the
 * selection and has one. The list of shown pages runs parallel to the roll-up's pages, so an index
 * means the same page in both. Pages refer to their tools and therefore have to be destroyed
 * before them.
 */
#include "modelling/surfacetools/CQorEditSurfaceTools.h"

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"
#include "modelling/surfacetools/QorSurfaceToolPages.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "ui/controls/CQorRollupControl.h"

#include <QVBoxLayout>

CQorEditSurfaceTools::CQorEditSurfaceTools(QorGlobal& global, const QorSurfaceToolDescriptorList& descriptors,
                                           QorSurfaceInfoList* records, QorSurfaceSelection* selection, QWidget* parent)
    : CQorEditDialog(parent), global_(global), records_(records), selection_(selection) {
    setObjectName(QStringLiteral("CQorEditSurfaceTools"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 3, 4);
    rollup_ = new CQorRollupControl(this);
    layout->addWidget(rollup_);
    // Descriptors past the first kMaxTools are ignored, and a null descriptor or a failed Create
    // is skipped, so a tool's index can be lower than that of its descriptor.
    for (int i = 0; i < descriptors.GetCount() && i < kMaxTools; ++i) {
        const QorSurfaceToolDescriptor* descriptor = descriptors.GetAt(i);
        QorSurfaceTool* tool = descriptor != nullptr ? descriptor->Create(records_, selection_) : nullptr;
        if (tool == nullptr)
            continue;
        // The engine expands only the first tool of the whole run; every panel starts afresh.
        tool->SetExpanded(tools_.empty());
        // The panel owns the tool from here on.
        tools_.emplace_back(tool);
    }
}

CQorEditSurfaceTools::~CQorEditSurfaceTools() {
    RemovePages();
    // The pages, those still waiting for their deferred deletion too, go before the tools they
    // refer to.
    for (CQorEditSurfaceToolPage* page : rollup_->findChildren<CQorEditSurfaceToolPage*>(Qt::FindDirectChildrenOnly))
        delete page;
    tools_.clear();
}

QorSurfaceTool* CQorEditSurfaceTools::GetTool(int index) const {
    return index >= 0 && index < GetToolCount() ? tools_[static_cast<size_t>(index)].get() : nullptr;
}

CQorEditSurfaceToolPage* CQorEditSurfaceTools::GetToolPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)].page.data() : nullptr;
}

// Without a record list, or with a list that has no owner node, the answer is false.
bool CQorEditSurfaceTools::IsEditable() const {
    const QorWorldNode* node = records_ != nullptr ? records_->GetOwner() : nullptr;
    return node != nullptr && QorSurfaceTool::IsEditable(*node);
}

void CQorEditSurfaceTools::RemovePages() {
    // The page pointers are QPointers, which turn null when a page is deleted elsewhere; hence the
    // test in each loop over them.
    for (const Shown& shown : pages_) {
        if (shown.page != nullptr)
            shown.page->Disconnect();
    }
    // The roll-up deletes its pages later: the removal may come from a page's own handler.
    rollup_->RemoveAllPages(false);
    pages_.clear();
}

void CQorEditSurfaceTools::UpdateToolPages() {
    // Pending input is committed while the pages still exist, since the rebuild below discards
    // them with whatever was typed.
    for (const Shown& shown : pages_) {
        if (shown.page != nullptr)
            shown.page->CommitPending();
    }
    // The expanded state is read before RemovePages empties both the roll-up and the list; the
    // tool carries it over to its next page.
    for (int i = 0; i < GetPageCount(); ++i)
        pages_[static_cast<size_t>(i)].tool->SetExpanded(rollup_->IsPageExpanded(i));
    RemovePages();
    const bool editable = IsEditable();
    for (const std::unique_ptr<QorSurfaceTool>& tool : tools_) {
        if (!tool->IsAvailable(selection_, editable))
            continue;
        CQorEditSurfaceToolPage* page = QorSurfaceToolPages::CreatePage(*tool, this, rollup_);
        if (page == nullptr)
            continue;
        const QorSurfaceToolDescriptor* descriptor = tool->GetDescriptor();
        const QorString title = descriptor != nullptr ? descriptor->GetName() : QorString();
        const int32_t index =
            rollup_->InsertPage(QString::fromUtf8(title.GetBuffer(), title.GetLength()), page, true, -1, false);
        // Appended in the order of insertion, which keeps this list in step with the roll-up's
        // page indices that the loop above relies on.
        pages_.push_back({page, tool.get()});
        if (tool->IsExpanded())
            rollup_->ExpandPage(index, true, false, false);
    }
    rollup_->RecalcLayout();
}

void CQorEditSurfaceTools::Refresh(bool redraw) {
    for (const Shown& shown : pages_) {
        if (shown.page != nullptr)
            shown.page->Refresh(redraw);
    }
    CQorEditDialog::Refresh(redraw);
}
