/*
 * Supplies the lathe, extrude, bevel, cookie-cutter and planar dialogs with their input records
 * and switches their control groups on and off. The shared classes hold the inputs and
 * ApplyEnabling, while the concrete ones pass in the template, pick modes and, where needed, a
 * prompt or parameter name. ApplyEnabling works from the object's sources and parameters, except
 * for the extrude style, which it takes from the checked button. Each shared constructor calls it
 * once itself, because a virtual call made while the base is being constructed cannot reach these
 * overrides.
 */
#include "dialogs/constructors/CQorEditModifierCtrSweeps.h"

#include "constructors/QorModifierCtrSourced.h"
#include "core/QorController.h"
#include "dialogs/constructors/QorSweepDialogTemplates.h"
#include "modifiers/QorCurveSource.h"

#include <QAbstractButton>

#include <utility>

namespace SweepT = QorSweepDialogTemplates;
using Modes = QorSourcePickModes;

namespace {

// The input records store only the pointer and read it when a pick starts, so a prompt must live
// as long as the dialog; literals do.
constexpr const char* kLathePrompt = "Pick a curve you wish to lathe";
constexpr const char* kProfilePrompt = "Pick a profile curve you wish to extrude";
constexpr const char* kPathPrompt = "Pick a path curve for extrude";
constexpr const char* kBevelPrompt = "Pick a curve you wish to bevel";
constexpr const char* kCookiePrompt = "Pick a curve you wish to cookie-cut";
constexpr const char* kPlanarPrompt = "Pick a curve you wish to fill";

// A null object or a missing parameter leaves the value at 0.0 and reads as off. The switch is
// read as a double: 1.0 is on, 0.0 and exactly 0.5 are off.
bool IsOn(const QorModifier* object, const char* parameter) {
    double on = 0.0;
    if (object != nullptr)
        if (const QorController* controller = object->GetAnimatable().Find(QorString(parameter)))
            controller->ReadVariable(on);
    return on > 0.5;
}

// A missing constructor or source counts as uniform, so a dialog without a source still has one
// sampling row enabled.
int32_t SamplingMode(const QorModifierCtrSourced* constructor, int index) {
    const QorCurveSource* source = constructor != nullptr ? constructor->GetSource(index) : nullptr;
    return source != nullptr ? source->GetMode() : QorCurveSource::kModeUniform;
}

} // namespace

// 1460 is the curve list and 1002 its pick button. The blank flag keeps its default of false, so a
// lathe without a source shows an empty selection and offers no " (none) " entry.
CQorEditModifierCtrLathe::CQorEditModifierCtrLathe(const QorParameterDialogTemplate& layout, int32_t pickMode,
                                                   QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourced(layout, {{1460, 1002, pickMode, kLathePrompt, QorModifierCtrSourced::kFirst}}, object,
                                 parent) {
    ApplyEnabling();
}

void CQorEditModifierCtrLathe::ApplyEnabling() {
    const bool uniform = SamplingMode(GetConstructor(), QorModifierCtrSourced::kFirst) == QorCurveSource::kModeUniform;
    Enable(SweepT::kUniformRow, uniform);
    // Every mode other than uniform enables this row, so exactly one of the two groups is usable.
    Enable(SweepT::kInBetweenRow, !uniform);
    // Read from the object's parameter and not from a control, so it follows what the object
    // holds.
    Enable(SweepT::kLatheSweep, IsOn(GetObject(), "Enable Sweep"));
}

// The pick mode does more than start the pick: the base's destructor compares it with the pending
// request to tell whether a waiting pick is this dialog's to cancel.
CQorEditModifierCtrLathePoly::CQorEditModifierCtrLathePoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrLathe(SweepT::kLathePoly, Modes::kPolyLathe, object, parent) {}

CQorEditModifierCtrLatheNURBS::CQorEditModifierCtrLatheNURBS(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrLathe(SweepT::kLatheNURBS, Modes::kNURBSLathe, object, parent) {}

// The profile is source kFirst and the path kSecond. ApplyEnabling asks for the modes by the same
// two indexes, so the records and the rows must keep this pairing.
CQorEditModifierCtrExtrude::CQorEditModifierCtrExtrude(const QorParameterDialogTemplate& layout, int32_t profileMode,
                                                       int32_t pathMode, QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourced(layout,
                                 {{2006, 2007, profileMode, kProfilePrompt, QorModifierCtrSourced::kFirst},
                                  {2001, 2008, pathMode, kPathPrompt, QorModifierCtrSourced::kSecond}},
                                 object, parent) {
    ApplyEnabling();
}

void CQorEditModifierCtrExtrude::ApplyEnabling() {
    const QorModifierCtrSourced* constructor = GetConstructor();
    const bool profileUniform = SamplingMode(constructor, QorModifierCtrSourced::kFirst) == 0;
    const bool pathUniform = SamplingMode(constructor, QorModifierCtrSourced::kSecond) == 0;
    // Each source controls its own pair of rows, so a uniform profile can be combined with a path
    // sampled in another mode.
    Enable(SweepT::kProfileUniformRow, profileUniform);
    Enable(SweepT::kProfileInBetweenRow, !profileUniform);
    Enable(SweepT::kPathUniformRow, pathUniform);
    Enable(SweepT::kPathInBetweenRow, !pathUniform);
    // The style is the checked button of its group, which the exchange has just set from the object.
    int32_t style = 0;
    // Buttons 1880, 1881 and 2002 mean styles 0, 1 and 2. If none is present and checked, the
    // style stays 0.
    for (const auto& [id, value] : {std::pair{1880, 0}, std::pair{1881, 1}, std::pair{2002, 2}})
        if (auto* button = qobject_cast<QAbstractButton*>(GetControl(id)); button != nullptr && button->isChecked())
            style = value;
    // Style 0 enables only the distance controls, style 1 only the path, and style 2 the path
    // together with the tangent controls.
    Enable(SweepT::kExtrudePath, style != 0);
    Enable(SweepT::kExtrudeDistance, style == 0);
    Enable(SweepT::kExtrudeTangent, style == 2);
}

CQorEditModifierCtrExtrudePoly::CQorEditModifierCtrExtrudePoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrExtrude(SweepT::kExtrudePoly, Modes::kPolyExtrudeProfile, Modes::kPolyExtrudePath, object,
                                 parent) {}

CQorEditModifierCtrExtrudeNURBS::CQorEditModifierCtrExtrudeNURBS(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrExtrude(SweepT::kExtrudeNURBS, Modes::kNURBSExtrudeProfile, Modes::kNURBSExtrudePath, object,
                                 parent) {}

// The parameter name is kept as a bare pointer and read on each ApplyEnabling, so it must outlive
// the dialog. It is initialized before the constructor's body makes the first such call.
CQorEditModifierCtrBevel::CQorEditModifierCtrBevel(const QorParameterDialogTemplate& layout, int32_t pickMode,
                                                   const char* prompt, QorModifier* object, QWidget* parent,
                                                   const char* tessellatorSwitch)
    : CQorEditModifierCtrSourced(layout, {{1460, 1002, pickMode, prompt, QorModifierCtrSourced::kFirst}}, object,
                                 parent),
      tessellatorSwitch_(tessellatorSwitch) {
    ApplyEnabling();
}

void CQorEditModifierCtrBevel::ApplyEnabling() {
    const bool uniform = SamplingMode(GetConstructor(), QorModifierCtrSourced::kFirst) == QorCurveSource::kModeUniform;
    Enable(SweepT::kUniformRow, uniform);
    Enable(SweepT::kInBetweenRow, !uniform);
    // IsOn alone would report a missing parameter as off. With this test, a constructor without
    // the parameter leaves the tessellator controls as they are.
    if (GetObject() != nullptr && GetObject()->GetAnimatable().Find(QorString(tessellatorSwitch_)))
        Enable(SweepT::kCookieTessellator, IsOn(GetObject(), tessellatorSwitch_));
}

CQorEditModifierCtrBevelPoly::CQorEditModifierCtrBevelPoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBevel(SweepT::kBevelPoly, Modes::kPolyBevel, kBevelPrompt, object, parent) {}

CQorEditModifierCtrBevelNURBS::CQorEditModifierCtrBevelNURBS(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBevel(SweepT::kBevelNURBS, Modes::kNURBSBevel, kBevelPrompt, object, parent) {}

// Takes the default switch, "Planar Segment Tessellator"; the planar dialog below names a
// different parameter for the same group of controls.
CQorEditModifierCtrCookiePoly::CQorEditModifierCtrCookiePoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBevel(SweepT::kCookiePoly, Modes::kPolyCookieCutter, kCookiePrompt, object, parent) {}

CQorEditModifierCtrPlanarPoly::CQorEditModifierCtrPlanarPoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBevel(SweepT::kPlanarPoly, Modes::kPolyPlanar, kPlanarPrompt, object, parent,
                               "Segment Tessellator") {}

void CQorEditModifierCtrPlanarPoly::AfterCommit(int32_t) {
    // The commit exchanged before it evaluated: the count is the new build's only now.
    Exchange(false);
}

// Covers the builds that AfterCommit does not see: Evaluate calls this after updating the stack on
// a scene change. For a deleted source that happens from the zero-delay timer, once the node is
// gone.
void CQorEditModifierCtrPlanarPoly::AfterEvaluate() {
    Exchange(false);
}
