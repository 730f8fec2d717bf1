/*
 * Edits constructors that take other nodes as sources: lofts, birails, morphs and the Boolean.
 * Each class hands its base a layout, the control ids and pick modes of its source slots and, for
 * the lists, the controls that act on the current row; the base calls back through RowTexts,
 * ApplyEnabling, OnControl and OnSlider. Changes made here follow one order: RecordUndo,
 * SuppressNextUndo, the new value, then Exchange and OnChange.
 */
#include "dialogs/constructors/CQorEditModifierCtrLists.h"

#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrSourceList.h"
#include "core/QorMessageIds.h"
#include "dialogs/constructors/QorListDialogTemplates.h"
#include "modifiers/QorCurveSource.h"
#include "scene/QorModifierStack.h"
#include "ui/controls/QorControlNotification.h"

#include <QSignalBlocker>
#include <QSlider>

namespace ListT = QorListDialogTemplates;
using Modes = QorSourcePickModes;
using SourceListDialog = CQorEditModifierCtrSourceList;

namespace {

QString Reversed(const QorCurveSource& source) {
    return QString::fromLatin1(source.GetCarriedFlag() ? "REVERSED" : " --- ");
}

// Fixed notation with three decimals and a point in any locale: 0.5 becomes "0.500".
QString Decimals(double value) {
    return QString::number(value, 'f', 3);
}

} // namespace

// The first slot replaces the section of the current row, the second adds one.
CQorEditModifierCtrLoft::CQorEditModifierCtrLoft(const QorParameterDialogTemplate& layout, int32_t replaceMode,
                                                 int32_t appendMode, QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourceList(
          layout,
          {{1460, 1002, replaceMode, "Pick a curve", SourceListDialog::kCurrent},
           {2023, 1464, appendMode, "Pick a curve to add to loft", SourceListDialog::kAdd, true}},
          {2024, 1463, ListT::kLoftCurrent}, object, parent) {
    // Called in this body and not in a base constructor, because only from here on do virtual
    // calls reach this class's RowTexts.
    Start();
}

QStringList CQorEditModifierCtrLoft::RowTexts(int index, const QorCurveSource& source, const QString& name) const {
    return {QString::number(index), name, Reversed(source)};
}

CQorEditModifierCtrLoftPoly::CQorEditModifierCtrLoftPoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrLoft(ListT::kLoftPoly, Modes::kPolyLoftReplace, Modes::kPolyLoftAppend, object, parent) {}

CQorEditModifierCtrLoftNURBS::CQorEditModifierCtrLoftNURBS(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrLoft(ListT::kLoftNURBS, Modes::kNURBSLoftReplace, Modes::kNURBSLoftAppend, object, parent) {}

// The rails have the fixed slots 0 and 1, while the profile slots go by the current row or add a
// new one.
CQorEditModifierCtrBirail::CQorEditModifierCtrBirail(const QorParameterDialogTemplate& layout, PickModes modes,
                                                     QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourceList(
          layout,
          {{2103, 2104, modes.first, "Pick a primary rail curve", 0},
           {2102, 2105, modes.second, "Pick a secondary rail curve", 1},
           {1460, 1002, modes.replace, "Pick a profile curve", SourceListDialog::kCurrent},
           {2023, 1464, modes.append, "Pick a profile curve to add to birail", SourceListDialog::kAdd, true}},
          {2024, 1463, ListT::kBirailCurrent}, object, parent) {
    // Runs once this class's RowTexts and ApplyEnabling can be reached by virtual calls.
    Start();
}

QStringList CQorEditModifierCtrBirail::RowTexts(int index, const QorCurveSource& source, const QString& name) const {
    return {QString::number(index), name, Decimals(source.GetCarriedValue()), Reversed(source)};
}

// Besides the base's enabling, brings the slider to the current profile's position, so it follows
// the selection.
void CQorEditModifierCtrBirail::ApplyEnabling() {
    CQorEditModifierCtrSourceList::ApplyEnabling();
    if (auto* slider = qobject_cast<QSlider*>(GetControl(2111))) {
        const QorCurveSource* source = GetCurrentSource();
        // Without this, setValue would signal a change and the shown position would come back as
        // if the user had moved the slider.
        const QSignalBlocker quiet(slider);
        // The slider counts in hundredths and the cast cuts off the rest: 0.256 shows as 25, while
        // the profile keeps 0.256. Without a current profile it stands at 0.
        slider->setValue(source != nullptr ? static_cast<int>(source->GetCarriedValue() * 100.0) : 0);
    }
}

// Handles three cases by code: press, release and a changed value. A drag from 0.20 to 0.50 leaves
// one undo record, holding 0.20, though each value on the way is committed; two arrow key steps
// leave two.
void CQorEditModifierCtrBirail::OnSlider(int32_t id, int code) {
    QorCurveSource* source = GetCurrentSource();
    auto* slider = qobject_cast<QSlider*>(GetControl(id));
    if (source == nullptr || slider == nullptr || !CanCommit())
        return;
    if (code == QorControlNotification::kGestureStart) {
        // The step's one record holds the position from before the drag.
        sliderHeld_ = true;
        // Recorded at the press, while the profile still has its old position; the moves that
        // follow find sliderHeld_ set and record nothing.
        GetObject()->RecordUndo();
        return;
    }
    if (code == QorControlNotification::kGestureEnd) {
        sliderHeld_ = false;
        return;
    }
    // A keyboard or page step is a step of its own, recorded before it changes anything.
    if (!sliderHeld_)
        GetObject()->RecordUndo();
    // Recorded already, by the press or just now: the commit makes no record of its own.
    GetObject()->SuppressNextUndo();
    // The reverse of ApplyEnabling's scaling: slider value 50 gives position 0.5.
    source->SetCarriedValue(slider->value() / 100.0);
    // Only the current row is rewritten, since the other profiles keep their positions.
    SetRowTexts(GetCurrent());
    Exchange(false);
    OnChange();
}

// The braces fill PickModes in its order of first, second, replace and append. All four are plain
// integers, so a swapped pair would still compile.
CQorEditModifierCtrBirailPoly::CQorEditModifierCtrBirailPoly(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBirail(
          ListT::kBirailPoly,
          {Modes::kPolyBirailFirst, Modes::kPolyBirailSecond, Modes::kPolyBirailReplace, Modes::kPolyBirailAppend},
          object, parent) {}

CQorEditModifierCtrBirailNURBS::CQorEditModifierCtrBirailNURBS(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrBirail(
          ListT::kBirailNURBS,
          {Modes::kNURBSBirailFirst, Modes::kNURBSBirailSecond, Modes::kNURBSBirailReplace, Modes::kNURBSBirailAppend},
          object, parent) {}

// The kind passed to the base is the node kind of the sources, which the derived classes set to
// Curves or Object along with matching pick modes and prompts.
CQorEditModifierCtrMorph::CQorEditModifierCtrMorph(const QorParameterDialogTemplate& layout, int32_t kind,
                                                   int32_t replaceMode, int32_t appendMode, const char* replacePrompt,
                                                   const char* appendPrompt, QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourceList(layout,
                                    {{2364, 2361, replaceMode, replacePrompt, SourceListDialog::kCurrent},
                                     {2365, 2360, appendMode, appendPrompt, SourceListDialog::kAdd, true}},
                                    {2366, 1444, ListT::kMorphCurrent}, object, parent, {kind, true}) {
    Start();
}

QStringList CQorEditModifierCtrMorph::RowTexts(int index, const QorCurveSource& source, const QString& name) const {
    return {QString::number(index), name, Decimals(source.GetCarriedValue())};
}

// The two step buttons are taken here, 2362 for one down and 1449 for one up; all other ids go on
// to the base.
bool CQorEditModifierCtrMorph::OnControl(int32_t id) {
    if (id == 2362 || id == 1449) {
        OnStepValue(id == 2362 ? -1.0 : 1.0);
        return true;
    }
    return CQorEditModifierCtrSourceList::OnControl(id);
}

void CQorEditModifierCtrMorph::OnStepValue(double delta) {
    QorCurveSource* source = GetCurrentSource();
    if (source == nullptr || !CanCommit())
        return;
    // A step that would cross a limit is refused, not shortened: from 0.5 "-" does nothing, while
    // from 1.0 it reaches 0. The test precedes RecordUndo, so a refused step leaves no empty undo
    // record.
    const double value = source->GetCarriedValue();
    // "-" stops below 1 and "+" above 999: neither leaves 0 to 1000.
    if ((delta < 0 && value < 1.0) || (delta > 0 && value > ListT::kMorphValueMaximum - 1.0))
        return;
    GetObject()->RecordUndo();
    GetObject()->SuppressNextUndo();
    source->SetCarriedValue(value + delta);
    Exchange(false);
    OnChange();
}

CQorEditModifierCtrMorphCurves::CQorEditModifierCtrMorphCurves(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrMorph(ListT::kMorphCurves, QorWorldNode::kKindCurves, Modes::kMorphCurvesReplace,
                               Modes::kMorphCurvesAppend, "Pick a morph source curves",
                               "Pick a morph source curves to add", object, parent) {}

CQorEditModifierCtrMorphObjects::CQorEditModifierCtrMorphObjects(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrMorph(ListT::kMorphObjects, QorWorldNode::kKindObject, Modes::kMorphObjectReplace,
                               Modes::kMorphObjectAppend, "Pick a morph source object",
                               "Pick a morph source object to add", object, parent) {}

// Adds through the object morph's own AddSource. A list of another type adds nothing.
void CQorEditModifierCtrMorphObjects::AddSourceNode(int32_t id) {
    if (auto* morph = dynamic_cast<QorModifierCtrMorphObjects*>(GetList()))
        morph->AddSource(id, false);
}

// Derives from the sourced dialog without a list: the operands are two fixed slots, both limited
// to Object nodes.
CQorEditModifierCtrBoolean::CQorEditModifierCtrBoolean(QorModifier* object, QWidget* parent)
    : CQorEditModifierCtrSourced(
          ListT::kBoolean,
          {{2973, 1002, Modes::kBooleanFirst, "Pick a primary boolean object", QorModifierCtrBoolean::kOperandA, true},
           {2983, 3000, Modes::kBooleanSecond, "Pick a secondary boolean object", QorModifierCtrBoolean::kOperandB,
            true}},
          object, parent, {QorWorldNode::kKindObject, true}) {
    // A virtual call from the base constructor cannot reach this class's override, so the join
    // controls get their first state here.
    ApplyEnabling();
}

bool CQorEditModifierCtrBoolean::OnControl(int32_t id) {
    if (id != 2999)
        return CQorEditModifierCtrSourced::OnControl(id);
    // A rebuild with the values shown: no undo record.
    Evaluate();
    // Sent after Evaluate, so that receivers find the rebuilt surfaces.
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    return true;
}

// Operations 0 to 3 keep their join mode and those from 4 up reset it to 0. ApplyEnabling tests
// the same limit, so the two must change together.
void CQorEditModifierCtrBoolean::AdjustRead(int32_t) {
    // One output surface has nothing to join.
    if (auto* boolean = dynamic_cast<QorModifierCtrBoolean*>(GetObject()); boolean != nullptr && boolean->operation >= 4)
        boolean->joinMode = 0;
}

void CQorEditModifierCtrBoolean::ApplyEnabling() {
    const auto* boolean = dynamic_cast<const QorModifierCtrBoolean*>(GetObject());
    // Without a Boolean to ask, the join controls stay enabled.
    Enable(ListT::kBooleanJoins, boolean == nullptr || boolean->operation < 4);
}

// Only the threshold's glider, 3001, is held back from committing as it moves.
bool CQorEditModifierCtrBoolean::GliderCommits(int32_t glider) const {
    return glider != 3001;
}
