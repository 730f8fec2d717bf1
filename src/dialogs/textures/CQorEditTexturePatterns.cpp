/*
 * Drives the editing dialogs of five procedural texture types, moving values between a working
 * copy of the definition and numbered Qt controls and redrawing the preview. Control events enter
 * through OnControl, which maps the id to a field, key, axis or wave; an edit made here calls
 * Record before the write and Publish after it. ExchangeOwn goes the other way and shows the
 * stored values. The ids must agree with the rows of the dialog templates and are unique only
 * within one dialog. The waves dialog also tracks which wave its controls are bound to, and must
 * unbind it before that wave is deleted.
 */
#include "dialogs/textures/CQorEditTexturePatterns.h"

#include "core/QorControlExchange.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorTextureChecker.h"
#include "textures/QorTextureRamp.h"
#include "textures/QorTextureTile.h"

#include "raster/QorRaster.h"
#include "textures/QorTextureWaves.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QButtonGroup>
#include <QComboBox>

#include <cmath>
#include <string>

namespace {

// Control ids of one checker field: the two radio buttons that choose its mode, the swatch, the
// texture list, the local mapping check box and the colour button.
struct CheckerFieldIds {
    int32_t texture;
    int32_t colour;
    int32_t swatch;
    int32_t list;
    int32_t mapping;
    int32_t pick;
};

// One row per field in field order, repeating the ids of the CheckerField rows in the templates.
// The 2D dialog walks the first four rows and the 3D dialog all eight, so those four fields must
// keep the same ids in both layouts.
constexpr CheckerFieldIds kCheckerFields[CQorEditTextureChecker3D::kFields] = {
    {1784, 1783, 1013, 1800, 1140, 1804}, {1789, 1790, 1154, 1796, 1141, 1801}, {1787, 1788, 1157, 1797, 1142, 1802},
    {1791, 1792, 1159, 1798, 1143, 1803}, {1793, 1794, 1750, 1806, 1144, 1805}, {1795, 1807, 1752, 1809, 1145, 1808},
    {1810, 1811, 1751, 1813, 1146, 1812}, {1814, 1815, 1753, 1817, 1147, 1816},
};

// Control ids of one ramp key; edit and glider are two controls for the same position value.
struct RampKeyIds {
    int32_t swatch;
    int32_t pick;
    int32_t edit;
    int32_t glider;
    int32_t enable;
};

// Must match the RampKey rows of the ramp template, in key order. Id 1002 is the first key's
// colour button here, while the checker dialogs use the same number for their preview button.
constexpr RampKeyIds kRampKeys[QorTextureRamp::kKeyCount] = {
    {1013, 1002, 1006, 1748, 1152}, {1154, 1156, 1007, 1746, 1153}, {1157, 1158, 1179, 1745, 1161},
    {1159, 1160, 1180, 1757, 1162}, {1750, 1756, 1468, 1758, 1759}, {1752, 1753, 1754, 1747, 1755},
};

constexpr int32_t kRampType = 1057;
constexpr int32_t kRampInterpolation = 1163;
constexpr int32_t kRampColourModel = 1164;

constexpr int32_t kTileSource = 1460;
// Indexed by axis in the order U, V, W, the same index that goes into the definition's wrap array.
// The ids do not ascend, so sorting them would swap U and V.
constexpr int32_t kTileWraps[3] = {2886, 2885, 1461};

constexpr int32_t kPatternsPreviewButton = 1002;

// Names count from one: index 0 gives "Color1". Callers pass c_str() of the temporary, which lives
// until the PickColor call has returned.
std::string ColourName(int32_t index) {
    return "Color" + std::to_string(index + 1);
}

// Shows a stored value as a list row. A value outside the list clears the selection instead of
// picking a wrong entry: 6 in a list of six entries becomes -1. A null control or one that is not
// a combo box is skipped.
void SelectIndex(QWidget* control, int32_t index) {
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// The counterpart of SelectIndex: -1 stands both for no selection and for a control that is not a
// combo box.
int32_t SelectedIndex(QWidget* control) {
    auto* list = qobject_cast<QComboBox*>(control);
    return list != nullptr ? list->currentIndex() : -1;
}

} // namespace

// ---- Checker

CQorEditTextureChecker::CQorEditTextureChecker(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureChecker(QorTextureDialogTemplates::kChecker, kFields, definition, parent) {}

// Shared by both checker dialogs; the field count decides how many rows of kCheckerFields are
// used. The lists are filled before Finish, so their entries are in place when the set-up is
// completed.
CQorEditTextureChecker::CQorEditTextureChecker(const QorTextureDialogTemplate& layout, int32_t fields,
                                               QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(layout, definition, parent), fields_(fields) {
    // Checker() dereferences the working copy, so without one the lists are left unfilled.
    if (GetWorkingCopy() != nullptr)
        for (int32_t i = 0; i < fields_; ++i)
            FillTextureList(kCheckerFields[i].list, false, Checker().fieldTexture[i]);
    Finish();
}

CQorEditTextureChecker3D::CQorEditTextureChecker3D(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureChecker(QorTextureDialogTemplates::kChecker3D, kFields, definition, parent) {}

// The cast is unchecked: the working copy must exist and be a checker. Callers ask again at each
// use instead of keeping the reference, since the working copy can be replaced by a reload.
QorTextureChecker& CQorEditTextureChecker::Checker() const {
    return static_cast<QorTextureChecker&>(*GetWorkingCopy());
}

// Only shows values. Reading returns at once because the radio buttons and lists are stored by
// OnControl at the moment they change.
void CQorEditTextureChecker::ExchangeOwn(QorControlExchange& exchange) {
    if (exchange.IsReading())
        return;
    for (int32_t i = 0; i < fields_; ++i) {
        // Group i has to belong to field i, so the template must list the radio pairs in field
        // order with no other radio group ahead of them. The button is found by the stored mode; a
        // mode without a button leaves the group unchanged.
        if (QButtonGroup* group = GetRadioGroup(static_cast<size_t>(i)))
            if (QAbstractButton* button = group->button(Checker().fieldType[i]))
                button->setChecked(true);
        // Entries are found by their data, the texture number, and not by row. A negative number,
        // or one that findData does not find, leaves the list blank while the definition keeps its
        // value.
        if (auto* list = qobject_cast<QComboBox*>(GetControl(kCheckerFields[i].list)))
            list->setCurrentIndex(Checker().fieldTexture[i] < 0 ? -1 : list->findData(Checker().fieldTexture[i]));
    }
}

// A field is either a texture or a colour: texture mode enables the list and the mapping box and
// disables the colour button, and colour mode does the reverse. The swatch is not touched.
void CQorEditTextureChecker::ApplyEnabling() {
    for (int32_t i = 0; i < fields_; ++i) {
        const bool texture = Checker().fieldType[i] == QorTextureChecker::kFieldTexture;
        for (int32_t id : {kCheckerFields[i].list, kCheckerFields[i].mapping})
            if (QWidget* control = GetControl(id))
                control->setEnabled(texture);
        if (QWidget* pick = GetControl(kCheckerFields[i].pick))
            pick->setEnabled(!texture);
    }
}

void CQorEditTextureChecker::RefreshSwatches() {
    for (int32_t i = 0; i < fields_; ++i)
        ShowSwatch(kCheckerFields[i].swatch, Checker().fieldColour[i]);
}

// Returns true once the id is dealt with and false for ids that are not its own. For example, 1796
// is the list of row 1, so it ends in OnFieldTextureChange(1).
bool CQorEditTextureChecker::OnControl(int32_t id) {
    if (id == kPatternsPreviewButton) {
        UpdatePreview();
        return true;
    }
    for (int32_t i = 0; i < fields_; ++i) {
        const CheckerFieldIds& f = kCheckerFields[i];
        if (id == f.texture || id == f.colour) {
            OnFieldModeChange(i, id == f.texture ? QorTextureChecker::kFieldTexture : QorTextureChecker::kFieldColour);
            return true;
        }
        if (id == f.list) {
            OnFieldTextureChange(i);
            return true;
        }
        if (id == f.pick) {
            // PickColor gets a way to find the colour, not a reference to it, so the lookup works
            // on whichever definition it is called with. The index is captured by value and
            // outlives the loop.
            PickColor(ColourName(i).c_str(), [i](QorTextureDefinition& definition) -> QorColor& {
                return static_cast<QorTextureChecker&>(definition).fieldColour[i];
            });
            return true;
        }
    }
    return false;
}

// Exchange(false) writes the controls again after the change, since the mode decides which of them
// apply to the field.
void CQorEditTextureChecker::OnFieldModeChange(int32_t field, int32_t mode) {
    Record();
    Checker().fieldType[field] = mode;
    Publish();
    Exchange(false);
    UpdatePreview();
}

// The choice is read before Record, so nothing that Record does can disturb the selection first.
// The list already shows the new texture, so the controls are not written again.
void CQorEditTextureChecker::OnFieldTextureChange(int32_t field) {
    const int32_t chosen = ChosenTexture(kCheckerFields[field].list);
    Record();
    Checker().fieldTexture[field] = chosen;
    Publish();
    UpdatePreview();
}

// ---- Ramp

CQorEditTextureRamp::CQorEditTextureRamp(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kRamp, definition, parent) {
    Finish();
}

// Needs a working copy that exists and is a ramp; the cast does not check.
QorTextureRamp& CQorEditTextureRamp::Ramp() const {
    return static_cast<QorTextureRamp&>(*GetWorkingCopy());
}

void CQorEditTextureRamp::ExchangeOwn(QorControlExchange& exchange) {
    if (exchange.IsReading())
        return;
    // The stored numbers are list positions, so the entry order in the ramp template is part of
    // the data: interpolation 3 shows "Exponential Down". Reordering the entries would change what
    // existing definitions display.
    SelectIndex(GetControl(kRampType), Ramp().rampType);
    SelectIndex(GetControl(kRampInterpolation), Ramp().interpolation);
    SelectIndex(GetControl(kRampColourModel), Ramp().colourModel);
}

// This only disables, so the keys between the two ends keep whatever state they already have.
void CQorEditTextureRamp::ApplyEnabling() {
    // The first and last keys sit at 0 and 1 and are always on.
    for (const RampKeyIds* key : {&kRampKeys[0], &kRampKeys[QorTextureRamp::kKeyCount - 1]})
        for (int32_t id : {key->edit, key->glider, key->enable})
            if (QWidget* control = GetControl(id))
                control->setEnabled(false);
}

void CQorEditTextureRamp::RefreshSwatches() {
    for (int32_t k = 0; k < QorTextureRamp::kKeyCount; ++k)
        ShowSwatch(kRampKeys[k].swatch, Ramp().keyColour[k]);
}

bool CQorEditTextureRamp::OnControl(int32_t id) {
    if (id == kRampType || id == kRampInterpolation || id == kRampColourModel) {
        const int32_t index = SelectedIndex(GetControl(id));
        Record();
        // The reference is taken after Record, so it points into the working copy as it is when
        // the value is written.
        int32_t& value =
            id == kRampType ? Ramp().rampType : (id == kRampInterpolation ? Ramp().interpolation : Ramp().colourModel);
        value = index;
        Publish();
        UpdatePreview();
        return true;
    }
    for (int32_t k = 0; k < QorTextureRamp::kKeyCount; ++k)
        if (id == kRampKeys[k].pick) {
            // The ramp's colour buttons use the same "Color1", "Color2" names as the checker
            // fields, here counted by key.
            PickColor(ColourName(k).c_str(), [k](QorTextureDefinition& definition) -> QorColor& {
                return static_cast<QorTextureRamp&>(definition).keyColour[k];
            });
            return true;
        }
    return false;
}

// ---- Tile

CQorEditTextureTile::CQorEditTextureTile(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kTile, definition, parent) {
    // The source list needs the tile's current texture, which can be read only when there is a
    // working copy.
    if (GetWorkingCopy() != nullptr)
        FillTextureList(kTileSource, true, Tile().sourceTexture);
    Finish();
}

QorTextureTile& CQorEditTextureTile::Tile() const {
    return static_cast<QorTextureTile&>(*GetWorkingCopy());
}

void CQorEditTextureTile::ExchangeOwn(QorControlExchange& exchange) {
    if (exchange.IsReading())
        return;
    // The axis index picks both the control and the array element, so U, V and W stay paired
    // through kTileWraps.
    for (int axis = 0; axis < 3; ++axis)
        SelectIndex(GetControl(kTileWraps[axis]), Tile().wrap[axis]);
    if (auto* list = qobject_cast<QComboBox*>(GetControl(kTileSource)))
        list->setCurrentIndex(Tile().sourceTexture < 0 ? -1 : list->findData(Tile().sourceTexture));
}

bool CQorEditTextureTile::OnControl(int32_t id) {
    if (id == kTileSource) {
        // Read before Record, as in the checker's texture change, and then stored as the texture
        // number.
        const int32_t chosen = ChosenTexture(kTileSource);
        Record();
        Tile().sourceTexture = chosen;
        Publish();
        UpdatePreview();
        return true;
    }
    for (int axis = 0; axis < 3; ++axis)
        if (id == kTileWraps[axis]) {
            OnWrapChange(axis, SelectedIndex(GetControl(id)));
            return true;
        }
    return false;
}

// A wrap change goes further than a change of source: it also calls Mark and writes all controls
// back at the end.
void CQorEditTextureTile::OnWrapChange(int32_t axis, int32_t mode) {
    Record();
    Tile().wrap[axis] = mode;
    Publish();
    Mark();
    UpdatePreview();
    Exchange(false);
}

// ---- Waves

namespace {

constexpr int32_t kWaveType = 1057;
constexpr int32_t kWaveForm = 1318;
constexpr int32_t kWaveInverter = 1319;
// Left out of kWaveControls, since adding a wave must also work when no wave is current.
constexpr int32_t kAddWave = 1002;
constexpr int32_t kDeleteWave = 1314;
constexpr int32_t kKeyWave = 1416;
constexpr int32_t kWavesPreview = 1327;
constexpr int32_t kXPosition = 1328;
constexpr int32_t kYPosition = 1329;
// No template row has this id; the constructor builds the tree itself and attaches the number as a
// property.
constexpr int32_t kWaveList = 1313;
// The controls that edit the current wave, disabled while there is none.
constexpr int32_t kWaveControls[] = {1057, 1318, 1319, 1316, 1314, 1416, 1006, 1166, 1007,
                                     1322, 1005, 1323, 1767, 1760, 1761, 1763, 1764, 1766};

// The three name arrays follow the entry order of the lists in kWaveRows, because both are indexed
// by the same stored value. A change in one place must be made in the other, or rows and lists
// will disagree.
const char* const kTypeNames[] = {"Parallel", "Concentric", "Ripple"};
const char* const kFormNames[] = {"Sine", "Square", "Saw", "Triangle"};
const char* const kInverterNames[] = {"None", "Cut", "Invert"};

// The array length N is deduced from the argument. The sign is tested before the cast to size_t,
// where a negative would become huge. Index 3 gives "Triangle" for the forms but an empty text for
// the three types.
template <size_t N> QString Name(const char* const (&names)[N], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? QString::fromLatin1(names[index]) : QString();
}

QString PatternNumber(double value) {
    return QString::number(value, 'f', 4);
}

} // namespace

// The tree must exist before FillList and SelectWave use it, and Finish comes after both. The
// dialog opens with no wave current.
CQorEditTextureWaves::CQorEditTextureWaves(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kWaves, definition, parent) {
    list_ = new QTreeWidget(GetContent());
    list_->setProperty("controlId", kWaveList);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({"Type", "Form", "Inverter", "Amplitude", "Frequency", "Decay Ratio", "Origin/Dir X",
                            "Origin/Dir Y", "Time Offset", "Enabled"});
    for (int column = 0; column < 10; ++column)
        list_->setColumnWidth(column, column == 9 ? 40 : 60);
    list_->setMinimumHeight(120);
    // Qt delivers an item view's mouse events to its viewport, so a filter on the tree itself
    // would miss the clicks.
    list_->viewport()->installEventFilter(this);
    // Below the controls of the wave group.
    for (QGroupBox* box : GetContent()->findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("Wave Properties"))
            if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
                grid->addWidget(list_, grid->rowCount(), 0, 1, 3);
    GetPreview()->installEventFilter(this);
    if (QWidget* key = GetControl(kKeyWave))
        static_cast<QPushButton*>(key)->setToolTip(QStringLiteral("Local"));
    FillList();
    SelectWave(-1);
    Finish();
}

QorTextureWaves& CQorEditTextureWaves::Waves() const {
    return static_cast<QorTextureWaves&>(*GetWorkingCopy());
}

// Looks the wave up by index at each call, so it follows a replaced working copy. Null means there
// is no wave to edit, and callers test for it.
QorTextureWave* CQorEditTextureWaves::Current() const {
    return current_ >= 0 && GetWorkingCopy() != nullptr ? Waves().GetWave(current_) : nullptr;
}

// The order must match the header labels: three names, six numbers with four decimals, then the
// switch. FillList aligns columns 3 to 8 and 9 by these positions.
QStringList CQorEditTextureWaves::RowTexts(const QorTextureWave& wave) {
    return {Name(kTypeNames, wave.type),         Name(kFormNames, wave.form),
            Name(kInverterNames, wave.inverter), PatternNumber(wave.amplitude),
            PatternNumber(wave.frequency),       PatternNumber(wave.decayRatio),
            PatternNumber(wave.originX),         PatternNumber(wave.originY),
            PatternNumber(wave.timeOffset),      wave.enabled != 0 ? QStringLiteral("YES") : QStringLiteral("NO")};
}

void CQorEditTextureWaves::FillList() {
    list_->clear();
    if (GetWorkingCopy() == nullptr)
        return;
    for (int32_t i = 0; i < Waves().GetWaveCount(); ++i) {
        auto* item = new QTreeWidgetItem(list_, RowTexts(*Waves().GetWave(i)));
        // The row carries the wave's index as data, and later lookups use that instead of the
        // row's position. The indices go stale when a wave is removed, so the list is then
        // rebuilt.
        item->setData(0, Qt::UserRole, i);
        item->setTextAlignment(9, Qt::AlignHCenter);
        for (int column = 3; column < 9; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Rewrites the cell texts in place, which keeps the selection that a rebuild would lose. A
// negative index stops before the working copy is touched.
void CQorEditTextureWaves::RefreshRow(int32_t index) {
    QorTextureWave* wave = index >= 0 ? Waves().GetWave(index) : nullptr;
    if (wave == nullptr)
        return;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toInt() != index)
            continue;
        const QStringList texts = RowTexts(*wave);
        for (int column = 0; column < texts.size(); ++column)
            item->setText(column, texts[column]);
    }
}

// The single way to change the current wave: it unbinds the old wave, binds the new one, sets the
// enabling and then refreshes the controls. An index without a wave ends as -1.
void CQorEditTextureWaves::SelectWave(int32_t index) {
    // Unbinding is given the old wave itself, so that wave must still be alive here. Deleting a
    // wave therefore starts with SelectWave(-1).
    if (bound_ != nullptr)
        UnbindTable(*bound_, QorTextureDialogTemplates::kWaveRows);
    bound_ = nullptr;
    current_ = index;
    QorTextureWave* wave = Current();
    if (wave == nullptr)
        current_ = -1;
    // An id can belong to a plain control or to a glider, and the two are reached through
    // different getters, so both are tried.
    for (int32_t id : kWaveControls) {
        if (QWidget* control = GetControl(id))
            control->setEnabled(wave != nullptr);
        if (CQorGliderControl* glider = GetGlider(id))
            glider->setEnabled(wave != nullptr);
    }
    if (wave != nullptr) {
        BindTable(*wave, QorTextureDialogTemplates::kWaveRows);
        bound_ = wave;
    } else {
        // These lists are not filled from a bound table and ExchangeOwn skips them without a wave,
        // so they have to be cleared here.
        for (int32_t id : {kWaveType, kWaveForm, kWaveInverter})
            SelectIndex(GetControl(id), -1);
    }
    Exchange(false);
    update();
}

void CQorEditTextureWaves::ReloadFromDefinition() {
    // A fresh working copy: the same wave by its place in the list, bound again.
    bound_ = nullptr;
    // The pointer is dropped without unbinding because it refers to the earlier copy. With
    // current_ 2 and two waves left, the index is past the end and the selection becomes -1.
    if (list_ != nullptr && current_ >= 0)
        SelectWave(current_ < Waves().GetWaveCount() ? current_ : -1);
}

void CQorEditTextureWaves::ExchangeOwn(QorControlExchange& exchange) {
    // The exchange runs only while the controls are bound to this very wave. After a reload clears
    // bound_, values cannot flow between the controls and a wave they do not belong to.
    if (QorTextureWave* wave = Current(); wave != nullptr && wave == bound_) {
        wave->DoDataExchange(exchange);
        if (!exchange.IsReading()) {
            SelectIndex(GetControl(kWaveType), wave->type);
            SelectIndex(GetControl(kWaveForm), wave->form);
            SelectIndex(GetControl(kWaveInverter), wave->inverter);
        }
    }
    // The positions are shown only: they follow clicks and the current wave's origin.
    if (!exchange.IsReading()) {
        exchange.ExchangeDouble(kXPosition, x_);
        exchange.ExchangeDouble(kYPosition, y_);
    }
}

// When a wave is current, its origin moves the cross and its row is rewritten, so a typed origin
// shows in all three places. Without one the cross stays where it was.
void CQorEditTextureWaves::AdjustRead(int32_t) {
    if (QorTextureWave* wave = Current()) {
        x_ = wave->originX;
        y_ = wave->originY;
        RefreshRow(current_);
    }
}

bool CQorEditTextureWaves::OnControl(int32_t id) {
    if (id == kWavesPreview) {
        UpdatePreview();
        return true;
    }
    // Without a current wave the test fails and the id falls through to the final false.
    if ((id == kWaveType || id == kWaveForm || id == kWaveInverter) && Current() != nullptr) {
        const int32_t index = SelectedIndex(GetControl(id));
        Record();
        // Fetched again after Record instead of being kept from the test above.
        QorTextureWave* wave = Current();
        (id == kWaveType ? wave->type : (id == kWaveForm ? wave->form : wave->inverter)) = index;
        Publish();
        RefreshRow(current_);
        UpdatePreview();
        return true;
    }
    if (id == kAddWave) {
        Record();
        auto* wave = new QorTextureWave();
        Waves().AddWave(wave);
        // Relies on AddWave appending, which makes the last index the new wave's.
        const int32_t index = Waves().GetWaveCount() - 1;
        Publish();
        auto* item = new QTreeWidgetItem(list_, RowTexts(*wave));
        item->setData(0, Qt::UserRole, index);
        // The new wave is current; its row is not selected.
        SelectWave(index);
        UpdatePreview();
        return true;
    }
    // Unbinds first, then removes, deletes and rebuilds the rows. The index is saved beforehand
    // because SelectWave(-1) resets current_. After removing wave 1 of 0, 1, 2, the old wave 2
    // must carry index 1.
    if (id == kDeleteWave && Current() != nullptr) {
        Record();
        const int32_t index = current_;
        SelectWave(-1);
        // The list hands the removed wave to its caller.
        QorTextureWave* removed = Waves().GetWave(index);
        // The wave is deleted only if the list gave it up; otherwise it would stay in the list as
        // a dangling pointer.
        if (Waves().RemoveWave(removed))
            delete removed;
        Publish();
        // The rows after it move up one place.
        FillList();
        UpdatePreview();
        return true;
    }
    if (id == kKeyWave && Current() != nullptr) {
        Record();
        Current()->SetKeysAtCurrentTime();
        Publish();
        Exchange(false);
        update();
        return true;
    }
    return false;
}

// Brings the current wave in line with the selected row. No selection means no current wave, and a
// click on the row that is already current does not bind it again.
void CQorEditTextureWaves::OnWaveListClick() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        if (current_ >= 0)
            SelectWave(-1);
        return;
    }
    const int32_t index = selected.front()->data(0, Qt::UserRole).toInt();
    if (index != current_)
        SelectWave(index);
}

// Turns a preview position into fractions of its width and height, measured from the top left. At
// width 256, x = 100 gives 0.390625, which is stored as 0.39.
void CQorEditTextureWaves::OnPreviewClick(const QPointF& at) {
    if (!CanCommit())
        return;
    const QRectF area(0.0, 0.0, GetPreview()->width(), GetPreview()->height());
    if (at.x() < area.left() || at.x() > area.right() || at.y() < area.top() || at.y() > area.bottom())
        return;
    // Cut to 3 decimals toward zero.
    x_ = std::trunc(at.x() / area.width() * 1000.0) / 1000.0;
    y_ = std::trunc(at.y() / area.height() * 1000.0) / 1000.0;
    // Without a current wave the click moves just the cross, and nothing is recorded.
    if (Current() != nullptr) {
        Record();
        Current()->originX = x_;
        Current()->originY = y_;
        Publish();
        RefreshRow(current_);
    }
    Exchange(false);
    UpdatePreview();
}

// Draws in coordinates from -1 to 1 with y upward: a fixed green cross in the centre, then the
// blue one. Both start at the centre, where the longer green arms still show beyond the blue.
void CQorEditTextureWaves::DrawOver(CQorImagePreview& preview) {
    uint32_t* pixels = preview.GetBufferPixels();
    const int w = preview.GetBufferWidth();
    const int h = preview.GetBufferHeight();
    if (pixels == nullptr)
        return;
    RasterLineCoverage(pixels, w, h, -0.06, 0.0, 0.06, 0.0, 3.0, false, 0.3f, 0.9f, 0.3f);
    RasterLineCoverage(pixels, w, h, 0.0, -0.06, 0.0, 0.06, 3.0, false, 0.3f, 0.9f, 0.3f);
    // Maps 0 to 1 onto -1 to 1 and turns y over, as y_ counts from the top: x_ 0.75 gives 0.5, and
    // y_ 0.25 gives 0.5, above the centre.
    const double cx = 2.0 * x_ - 1.0;
    const double cy = 1.0 - 2.0 * y_;
    RasterLineCoverage(pixels, w, h, cx - 0.04, cy, cx + 0.04, cy, 3.0, false, 0.3f, 0.3f, 0.9f);
    RasterLineCoverage(pixels, w, h, cx, cy - 0.04, cx, cy + 0.04, 3.0, false, 0.3f, 0.3f, 0.9f);
}

// The filter sees a press before the tree does, and the tree selects on that press, so the
// selection is settled by the release. Events are passed on to the base class, which decides
// whether they go further.
bool CQorEditTextureWaves::eventFilter(QObject* watched, QEvent* event) {
    if (list_ != nullptr && watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click beside the rows leaves no row selected.
            if (!list_->indexAt(mouse->position().toPoint()).isValid())
                list_->clearSelection();
        } else if (event->type() == QEvent::MouseButtonRelease && CanCommit()) {
            OnWaveListClick();
        }
    } else if (watched == GetPreview() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            OnPreviewClick(mouse->position());
    }
    return CQorEditTextureDialog::eventFilter(watched, event);
}
