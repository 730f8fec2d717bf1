#include "dialogs/constraints/CQorEditConstrains.h"

#include "core/QorString.h"
#include "dialogs/constraints/CQorEditConstrainNodeAverage.h"
#include "dialogs/constraints/QorConstrainDialogTemplates.h"

#include <iterator>

namespace T = QorConstrainDialogTemplates;

CQorEditConstrainLockPosition::CQorEditConstrainLockPosition(QorConstrain* constraint, QWidget* parent)
    : CQorEditParameterDialog(T::kLockPosition, constraint, parent) {}

CQorEditConstrainLockXForm::CQorEditConstrainLockXForm(QorConstrain* constraint, QWidget* parent)
    : CQorEditParameterDialog(T::kLockXForm, constraint, parent) {}

CQorEditConstrainCurve::CQorEditConstrainCurve(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(T::kCurve, kSource, constraint, parent) {}

CQorEditConstrainNodeOffset::CQorEditConstrainNodeOffset(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(T::kNodeOffset, kSource, constraint, parent) {}

CQorEditConstrainNodeDistance::CQorEditConstrainNodeDistance(QorConstrain* constraint, QWidget* parent)
    : CQorEditConstrainTarget(T::kNodeDistance, kSource, constraint, parent) {}

namespace {

template <typename Dialog> CQorEditDialog* Make(QorConstrain* constraint, QWidget* parent) {
    return new Dialog(constraint, parent);
}

struct Entry {
    const QorParameterDialogTemplate* layout;
    CQorEditDialog* (*make)(QorConstrain*, QWidget*);
};

const Entry kEntries[] = {
    {&T::kLockPosition, &Make<CQorEditConstrainLockPosition>},
    {&T::kLockXForm, &Make<CQorEditConstrainLockXForm>},
    {&T::kCurve, &Make<CQorEditConstrainCurve>},
    {&T::kNodeOffset, &Make<CQorEditConstrainNodeOffset>},
    {&T::kNodeDistance, &Make<CQorEditConstrainNodeDistance>},
    {&T::kNodeAverage, &Make<CQorEditConstrainNodeAverage>},
};

const char* const kEngineClasses[] = {"QorConstrainLockPosition", "QorConstrainLockXForm",
                                      "QorConstrainCurve",        "QorConstrainNodeOffset",
                                      "QorConstrainNodeDistance", "QorConstrainNodeAverage"};

} // namespace

namespace QorConstrainDialogs {

CQorEditDialog* Create(const QorString& engineClass, QorConstrain* constraint, QWidget* parent) {
    if (constraint == nullptr)
        return nullptr;
    for (const Entry& entry : kEntries)
        if (engineClass.ToStdString() == entry.layout->engineClass)
            return entry.make(constraint, parent);
    return nullptr;
}

const char* const* EngineClasses(size_t& count) {
    count = std::size(kEngineClasses);
    return kEngineClasses;
}

} // namespace QorConstrainDialogs
