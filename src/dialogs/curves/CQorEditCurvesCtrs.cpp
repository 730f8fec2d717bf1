/*
 * Ties each kind of curve constructor to its edit dialog. The dialog classes add no behaviour of
 * their own: each hands its template to the shared base class. Create walks a table of maker
 * functions, and each of these tests the object's run-time type before it builds its dialog.
 */
#include "dialogs/curves/CQorEditCurvesCtrs.h"

#include "dialogs/curves/QorCurvesCtrDialogTemplates.h"
#include "scene/QorCurvesCtrShapes.h"
#include "scene/QorCurvesCtrText.h"

namespace CurvesT = QorCurvesCtrDialogTemplates;

CQorEditCurvesCtrCircle::CQorEditCurvesCtrCircle(QorCurvesCtr* constructor, QWidget* parent)
    : CQorEditCurvesCtr(CurvesT::kCircle, constructor, parent) {}

CQorEditCurvesCtrGear::CQorEditCurvesCtrGear(QorCurvesCtr* constructor, QWidget* parent)
    : CQorEditCurvesCtr(CurvesT::kGear, constructor, parent) {}

CQorEditCurvesCtrNGon::CQorEditCurvesCtrNGon(QorCurvesCtr* constructor, QWidget* parent)
    : CQorEditCurvesCtr(CurvesT::kNGon, constructor, parent) {}

CQorEditCurvesCtrSpiral::CQorEditCurvesCtrSpiral(QorCurvesCtr* constructor, QWidget* parent)
    : CQorEditCurvesCtr(CurvesT::kSpiral, constructor, parent) {}

CQorEditCurvesCtrText::CQorEditCurvesCtrText(QorCurvesCtr* constructor, QWidget* parent)
    : CQorEditCurvesCtr(CurvesT::kText, constructor, parent) {}

namespace {

template <typename Kind, typename Dialog> CQorEditCurvesCtr* Make(QorCurvesCtr* constructor, QWidget* parent) {
    // The cast result is used only as a test of the kind. It also protects the template's
    // accessors, which later cast the same object without a check.
    return dynamic_cast<Kind*>(constructor) != nullptr ? new Dialog(constructor, parent) : nullptr;
}

using Maker = CQorEditCurvesCtr* (*)(QorCurvesCtr*, QWidget*);

// The first match wins, so a class derived from a listed one would have to stand before its base.
const Maker kMakers[] = {
    &Make<QorCurvesCtrCircle, CQorEditCurvesCtrCircle>, &Make<QorCurvesCtrGear, CQorEditCurvesCtrGear>,
    &Make<QorCurvesCtrNGon, CQorEditCurvesCtrNGon>,     &Make<QorCurvesCtrSpiral, CQorEditCurvesCtrSpiral>,
    &Make<QorCurvesCtrText, CQorEditCurvesCtrText>,
};

} // namespace

namespace QorCurvesCtrDialogs {

CQorEditCurvesCtr* Create(QorCurvesCtr* constructor, QWidget* parent) {
    if (constructor == nullptr)
        return nullptr;
    for (Maker make : kMakers)
        if (CQorEditCurvesCtr* dialog = make(constructor, parent))
            return dialog;
    return nullptr;
}

} // namespace QorCurvesCtrDialogs
