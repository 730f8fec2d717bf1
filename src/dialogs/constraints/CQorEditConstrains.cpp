/*
 * Maps an engine class name to the dialog that edits it. Most constructors here just pair a
 * template with a source description, and behaviour comes from the base classes. Create walks a
 * table of templates and factory functions and builds the first match.
 */
#include "dialogs/constraints/CQorEditConstrains.h"

#include "core/QorString.h"
#include "dialogs/constraints/CQorEditConstrainNodeAverage.h"
#include "dialogs/constraints/QorConstrainDialogTemplates.h"

#include <iterator>

namespace ConstrainT = QorConstrainDialogTemplates;

CQorEditConstrainLockPosition::CQorEditConstrainLockPosition(QorConstrain* constraint, QWidget* parent)
    : CQorEditParameterDialog(ConstrainT::kLockPosition, constraint, parent) {}

CQorEditConstrainLockXForm::CQorEditConstrainLockXForm(QorConstrain* constraint, QWidget* parent)
    : CQorEditParameterDialog(ConstrainT::kLockXForm, constraint, parent) {}

// The list and pick ids in kSource must equal those in the template's SourceList and Button rows,
// because the base class finds the combo and recognises the button by them.
CQorEditConstrainCurve::CQorEditConstrainCurve(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(ConstrainT::kCurve, kSource, constraint, parent) {}

CQorEditConstrainNodeOffset::CQorEditConstrainNodeOffset(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(ConstrainT::kNodeOffset, kSource, constraint, parent) {}

CQorEditConstrainNodeDistance::CQorEditConstrainNodeDistance(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(ConstrainT::kNodeDistance, kSource, constraint, parent) {}

namespace {

// Gives the different constructors one function signature, so that their addresses fit the table's
// make field.
template <typename Dialog> CQorEditDialog* Make(QorConstrain* constraint, QWidget* parent) {
    return new Dialog(constraint, parent);
}

struct ConstrainEntry {
    const QorParameterDialogTemplate* layout;
    CQorEditDialog* (*make)(QorConstrain*, QWidget*);
};

// The table holds template addresses and the class name is read at lookup, so it does not depend
// on the templates being initialised before it.
const ConstrainEntry kConstrainEntries[] = {
    {&ConstrainT::kLockPosition, &Make<CQorEditConstrainLockPosition>},
    {&ConstrainT::kLockXForm, &Make<CQorEditConstrainLockXForm>},
    {&ConstrainT::kCurve, &Make<CQorEditConstrainCurve>},
    {&ConstrainT::kNodeOffset, &Make<CQorEditConstrainNodeOffset>},
    {&ConstrainT::kNodeDistance, &Make<CQorEditConstrainNodeDistance>},
    {&ConstrainT::kNodeAverage, &Make<CQorEditConstrainNodeAverage>},
};

// Kept by hand beside the table above: a new dialog needs an entry in both, or Create and
// EngineClasses disagree.
const char* const kEngineClasses[] = {"QorConstrainLockPosition", "QorConstrainLockXForm",
                                      "QorConstrainCurve",        "QorConstrainNodeOffset",
                                      "QorConstrainNodeDistance", "QorConstrainNodeAverage"};

} // namespace

namespace QorConstrainDialogs {

// The name must match exactly, including case. A null constraint gives null before the table is
// searched.
CQorEditDialog* Create(const QorString& engineClass, QorConstrain* constraint, QWidget* parent) {
    if (constraint == nullptr)
        return nullptr;
    for (const ConstrainEntry& entry : kConstrainEntries)
        if (engineClass.ToStdString() == entry.layout->engineClass)
            return entry.make(constraint, parent);
    return nullptr;
}

const char* const* EngineClasses(size_t& count) {
    count = std::size(kEngineClasses);
    return kEngineClasses;
}

} // namespace QorConstrainDialogs
