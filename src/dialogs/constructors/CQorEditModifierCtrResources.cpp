/*
 * Shows the dialogs of constructors that hold a finished resource. The collapsed one fills its
 * history list once, on construction; the curves one only runs its template.
 */
#include "dialogs/constructors/CQorEditModifierCtrResources.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "dialogs/constructors/QorListDialogTemplates.h"

#include <QTreeWidget>

CQorEditModifierCtrCollapsed::CQorEditModifierCtrCollapsed(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorListDialogTemplates::kCollapsed, object, parent) {
    auto* list = qobject_cast<QTreeWidget*>(GetControl(1637));
    if (list == nullptr)
        return;
    // Shown only: the history cannot be edited.
    list->setEnabled(false);
    // Another type of modifier leaves the list empty. Each name becomes one top-level item, in
    // index order, and the tree widget owns the items it is given.
    if (const auto* collapsed = dynamic_cast<const QorModifierCtrCollapsed*>(object))
        for (int32_t i = 0; i < collapsed->GetCollapsedCount(); ++i)
            list->addTopLevelItem(
                new QTreeWidgetItem(QStringList{QString::fromStdString(collapsed->GetCollapsedName(i).ToStdString())}));
}

CQorEditModifierCtrCurves::CQorEditModifierCtrCurves(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorListDialogTemplates::kCurves, object, parent) {}
