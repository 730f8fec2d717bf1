/*
 * Edits the tessellation and ray search settings of one surface record through pages built from
 * tables. A Layout lists the method buttons and the Settings; each Setting carries its range, its
 * step rule and the functions that read and write the record. The base class makes one row of
 * controls per Setting and keeps a slot for each field to edit. Typed numbers go from the slot
 * through OnCommit into the record, while the step buttons work on the record directly. Changes
 * are preceded by RecordUndo, and the derived constructors do the first fill once all controls
 * exist.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolRenderQuality.h"

#include "scene/QorSurfaceInfo.h"
#include "scenetools/QorSurfaceToolRenderQuality.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorControlNotification.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using Setting = CQorEditSurfaceToolRenderQuality::Setting;
using Layout = CQorEditSurfaceToolRenderQuality::Layout;

// Shared by both kinds of record.
constexpr Setting kDisplacement = {2434,
                                   "Displacement Scale",
                                   "Displacement Scale",
                                   false,
                                   0.0,
                                   10000.0,
                                   -1,
                                   2435,
                                   1449,
                                   true,
                                   0.1,
                                   0.1,
                                   true,
                                   9999.9,
                                   [](const QorSurfaceInfo& r) { return r.GetDisplacementAmount(); },
                                   [](QorSurfaceInfo& r, double v) { r.SetDisplacementAmount(v); }};
// Steps add or take 1000. Minus needs more than 1999, so 2000 goes down to the minimum of 1000
// while 1999 stays. Plus needs less than 999000, so 998000 becomes 999000 and stops there.
constexpr Setting kIrradiance = {2630,
                                 "Subsurface Scattering Points",
                                 "Irradiance Points",
                                 true,
                                 1000.0,
                                 1000000.0,
                                 -1,
                                 2635,
                                 1465,
                                 true,
                                 1000.0,
                                 1999.0,
                                 false,
                                 999000.0,
                                 [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetSubsurfaceSamples()); },
                                 [](QorSurfaceInfo& r, double v) { r.SetSubsurfaceSamples(static_cast<int32_t>(v)); }};

// A row's position is also the index of its slot, field and buttons. The U and V rows must stay
// next to each other with equal group titles to share a box. The method number 0, 1 or 2 names the
// button that enables the row, and -1 leaves it enabled under each of them. Triangle count and
// edge length are doubled or halved; the other rows add or subtract.
const Setting kNURBSSettings[] = {
    {2370, "Fixed UV Subdivision", "U Subdivision", true, 1.0, 16.0, 0, 2417, 2418, true, 1.0, 1.0, false, 16.0,
     [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetNURBSLevelU()); },
     [](QorSurfaceInfo& r, double v) { r.SetNURBSLevelU(static_cast<int32_t>(v)); }},
    {1199, "Fixed UV Subdivision", "V Subdivision", true, 1.0, 16.0, 0, 2415, 2416, true, 1.0, 1.0, false, 16.0,
     [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetNURBSLevelV()); },
     [](QorSurfaceInfo& r, double v) { r.SetNURBSLevelV(static_cast<int32_t>(v)); }},
    {2271, "Maximum Tessellation Count", "Max Triangle Count", true, 1.0, 100000.0, 1, 2412, 2413, false, 2.0, 1.0,
     false, 100000.0, [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetNURBSBudget()); },
     [](QorSurfaceInfo& r, double v) { r.SetNURBSBudget(static_cast<int32_t>(v)); }},
    {2414, "Maximum Edge Length", "Max Edge Length", false, 0.0001, 10000.0, 2, 1463, 1464, false, 2.0, 0.0001, false,
     10000.0, [](const QorSurfaceInfo& r) { return r.GetNURBSEdgeLength(); },
     [](QorSurfaceInfo& r, double v) { r.SetNURBSEdgeLength(v); }},
    kDisplacement,
    kIrradiance,
};

// Works like the NURBS table, with its own getters and setters. Iterations move by 1 from 0 to 4.
// For the weight, minus needs more than 0.1 and plus less than 0.9, so 0.95 can be stepped down to
// 0.85 but not up; values nearer to 0 or 1 can be typed.
const Setting kPolySettings[] = {
    {1530, "Fixed Iterations Count", "Iterations", true, 0.0, 4.0, 0, 2420, 2421, true, 1.0, 0.0, false, 4.0,
     [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetPolySubdivisions()); },
     [](QorSurfaceInfo& r, double v) { r.SetPolySubdivisions(static_cast<int32_t>(v)); }},
    {2271, "Maximum Triangles Count", "Max Triangle Count", true, 1.0, 100000.0, 1, 2412, 2413, false, 2.0, 1.0, false,
     100000.0, [](const QorSurfaceInfo& r) { return static_cast<double>(r.GetPolyTriangleBudget()); },
     [](QorSurfaceInfo& r, double v) { r.SetPolyTriangleBudget(static_cast<int32_t>(v)); }},
    {2414, "Maximum Edge Length", "Max Edge Length", false, 0.0001, 10000.0, 2, 1463, 1464, false, 2.0, 0.0001, false,
     10000.0, [](const QorSurfaceInfo& r) { return r.GetPolyEdgeLength(); },
     [](QorSurfaceInfo& r, double v) { r.SetPolyEdgeLength(v); }},
    {1487, "Subdivision Weight", "Subdivision Weight", false, 0.0, 1.0, -1, 1002, 2422, true, 0.1, 0.1, false, 0.9,
     [](const QorSurfaceInfo& r) { return r.GetSubdivisionWeight(); },
     [](QorSurfaceInfo& r, double v) { r.SetSubdivisionWeight(v); }},
    kDisplacement,
    kIrradiance,
};

// A button's position is the method number stored in the record and matched against the settings'
// method numbers. The titles take no part in that match, so a button and its group box may be
// worded differently. The count comes from the table itself, so a new row needs no change here.
const Layout kNURBSLayout = {
    {"Fixed UV Subdivision", "Maximum Tessellation Count", "Maximum Edge Length"},
    {1880, 1881, 2410},
    {1882, 2456, 2457},
    kNURBSSettings,
    static_cast<int>(std::size(kNURBSSettings)),
    [](const QorSurfaceInfo& r) { return r.GetNURBSQualityMode(); },
    [](QorSurfaceInfo& r, int32_t method) { r.SetNURBSQualityMode(method); },
};

// Control ids are particular to a layout: 1881 is a method button in the NURBS layout but an
// acceleration button here, so a lookup by id has to know which page it is on.
const Layout kPolyLayout = {
    {"Fixed Iteration Count", "Maximum Triangle Count", "Maximum Edge Length"},
    {1880, 2419, 2410},
    {1881, 2456, 2457},
    kPolySettings,
    static_cast<int>(std::size(kPolySettings)),
    [](const QorSurfaceInfo& r) { return r.GetPolyQualityMode(); },
    [](QorSurfaceInfo& r, int32_t method) { r.SetPolyQualityMode(method); },
};

// The position is the number kept as the record's ray search structure: 0, 1 or 2.
constexpr const char* kAccelerationLabels[CQorEditSurfaceToolRenderQuality::kRadioCount] = {"None", "Grid Partition",
                                                                                            "KD-Tree"};

// Brings a value to the nearer limit: a U subdivision of 20 becomes 16, and 0 becomes 1.
double Clamp(const Setting& setting, double value) {
    return std::clamp(value, setting.minimum, setting.maximum);
}

} // namespace

// slots_ gets its full size before any field is made, because the fields are bound to addresses
// inside it; growing the vector later would leave them pointing at freed memory. The controls show
// no record values yet, as the derived constructors call FillLocked afterwards.
CQorEditSurfaceToolRenderQuality::CQorEditSurfaceToolRenderQuality(QorSurfaceToolRenderQuality& tool,
                                                                   const Layout& layout, CQorEditSurfaceTools* panel,
                                                                   QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent), layout_(layout), slots_(static_cast<size_t>(layout.count)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* methodBox = new QGroupBox(QStringLiteral("Tessellation Method"), this);
    auto* methodLayout = new QVBoxLayout(methodBox);
    auto* methodGroup = new QButtonGroup(this);
    for (int i = 0; i < kRadioCount; ++i) {
        methods_[i] = new QRadioButton(QString::fromLatin1(layout.methodLabels[i]), methodBox);
        methods_[i]->setProperty("controlId", layout.methodIds[i]);
        methodGroup->addButton(methods_[i], i);
        methodLayout->addWidget(methods_[i]);
        connect(methods_[i], &QRadioButton::clicked, this, [this, i] { OnMethod(i); });
    }
    outer->addWidget(methodBox);

    // Settings that share a group (the U and V subdivisions) go into one box.
    QGroupBox* box = nullptr;
    QVBoxLayout* boxLayout = nullptr;
    const char* boxTitle = nullptr;
    for (int i = 0; i < layout.count; ++i) {
        const Setting& setting = layout.settings[i];
        // Only the row before is compared, so a group whose rows were separated would get two
        // boxes. The null test comes first because there is no title to compare on the first row.
        if (box == nullptr || std::strcmp(boxTitle, setting.group) != 0) {
            box = new QGroupBox(QString::fromLatin1(setting.group), this);
            boxLayout = new QVBoxLayout(box);
            boxTitle = setting.group;
            outer->addWidget(box);
        }
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(setting.label), box));
        auto* field = new CQorNumericEdit(box, setting.id);
        Slot& slot = slots_[static_cast<size_t>(i)];
        // A field edits just one member of its slot, chosen by the setting's integer flag;
        // SlotValue has to choose by the same flag.
        if (setting.integer)
            field->SetValue(CQorNumericEdit::kInt, &slot.integer, setting.minimum, setting.maximum);
        else
            field->SetValue(CQorNumericEdit::kDouble, &slot.real, setting.minimum, setting.maximum);
        auto* down = new CQorPushButton(QStringLiteral("-"), box, setting.downId);
        auto* up = new CQorPushButton(QStringLiteral("+"), box, setting.upId);
        row->addWidget(field);
        row->addWidget(down);
        row->addWidget(up);
        boxLayout->addLayout(row);
        fields_.push_back(field);
        downs_.push_back(down);
        ups_.push_back(up);
        // The index is captured by value and tells OnCommit which slot holds the user's number.
        connect(field, &CQorNumericEdit::Notify, this, [this, i](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                OnCommit(i);
        });
        connect(down, &QPushButton::clicked, this, [this, i] { OnStep(i, false); });
        connect(up, &QPushButton::clicked, this, [this, i] { OnStep(i, true); });
    }

    auto* accelerationBox = new QGroupBox(QStringLiteral("Acceleration Structures"), this);
    auto* accelerationLayout = new QVBoxLayout(accelerationBox);
    auto* accelerationGroup = new QButtonGroup(this);
    for (int i = 0; i < kRadioCount; ++i) {
        accelerations_[i] = new QRadioButton(QString::fromLatin1(kAccelerationLabels[i]), accelerationBox);
        accelerations_[i]->setProperty("controlId", layout.accelerationIds[i]);
        accelerationGroup->addButton(accelerations_[i], i);
        accelerationLayout->addWidget(accelerations_[i]);
        connect(accelerations_[i], &QRadioButton::clicked, this, [this, i] { OnAcceleration(i); });
    }
    outer->addWidget(accelerationBox);
}

QorSurfaceToolRenderQuality& CQorEditSurfaceToolRenderQuality::Tool() const {
    return static_cast<QorSurfaceToolRenderQuality&>(GetTool());
}

// Can be null, so callers test the result before using it.
QorSurfaceInfo* CQorEditSurfaceToolRenderQuality::Record() const {
    return Tool().GetSurfaceInfo();
}

// After a commit only the member bound to the field is current; the other still holds what Fill
// put there.
double CQorEditSurfaceToolRenderQuality::SlotValue(int index) const {
    const Slot& slot = slots_[static_cast<size_t>(index)];
    return layout_.settings[index].integer ? static_cast<double>(slot.integer) : slot.real;
}

// Under NURBS method 1 the triangle count is enabled while U, V and edge length are disabled;
// displacement and irradiance, with owner -1, stay enabled. A method number that matches no row
// leaves just those two enabled.
void CQorEditSurfaceToolRenderQuality::EnableByMethod(int32_t method) {
    for (int i = 0; i < layout_.count; ++i) {
        const int32_t owner = layout_.settings[i].method;
        const bool enabled = owner < 0 || owner == method;
        fields_[static_cast<size_t>(i)]->setEnabled(enabled);
        downs_[static_cast<size_t>(i)]->setEnabled(enabled);
        ups_[static_cast<size_t>(i)]->setEnabled(enabled);
    }
}

// Without a record the controls keep what they show. Method or structure numbers outside 0 to 2
// check no button. Each slot is written before ShowValue, which draws from it, and values are
// shown as the record has them, even beyond the field's range.
void CQorEditSurfaceToolRenderQuality::Fill() {
    const QorSurfaceInfo* record = Record();
    if (record == nullptr)
        return;
    const int32_t method = layout_.getMethod(*record);
    if (method >= 0 && method < kRadioCount)
        methods_[method]->setChecked(true);
    EnableByMethod(method);
    const int32_t structure = record->GetRaySearchStructure();
    if (structure >= 0 && structure < kRadioCount)
        accelerations_[structure]->setChecked(true);
    for (int i = 0; i < layout_.count; ++i) {
        const Setting& setting = layout_.settings[i];
        Slot& slot = slots_[static_cast<size_t>(i)];
        const double value = setting.get(*record);
        slot.integer = setting.integer ? static_cast<int32_t>(value) : 0;
        slot.real = value;
        fields_[static_cast<size_t>(i)]->ShowValue();
    }
}

// Typed text belongs to the surface it was typed for, so nothing is committed once the selection
// has changed.
void CQorEditSurfaceToolRenderQuality::CommitPending() {
    if (!IsSelectionAsFilled())
        return;
    for (CQorNumericEdit* field : fields_) {
        if (field->hasFocus() && field->IsEdited())
            field->Commit();
    }
}

// Example: the triangle count stands at 120000 after a step and the user types a displacement of
// 3. The count is clamped to 100000 and the displacement becomes 3, both after one RecordUndo. All
// new values are worked out before the first is set. The final fill runs even without a change, so
// the fields go back to what the record holds.
void CQorEditSurfaceToolRenderQuality::OnCommit(int edited) {
    QorSurfaceInfo* record = Record();
    if (IsLocked() || record == nullptr)
        return;
    // Only the typed field's slot is the user's: the others are read from the record, as a word may
    // have set them since the page was filled. Each comes back into its range, as a step may have
    // taken it out.
    std::vector<double> values(static_cast<size_t>(layout_.count));
    bool changes = false;
    for (int i = 0; i < layout_.count; ++i) {
        const Setting& setting = layout_.settings[i];
        values[static_cast<size_t>(i)] = Clamp(setting, i == edited ? SlotValue(i) : setting.get(*record));
        // The comparison is with the record's unclamped value, so a value that merely returns to
        // its range counts as a change too.
        changes = changes || values[static_cast<size_t>(i)] != setting.get(*record);
    }
    if (changes) {
        // Comes before the setters, while the record still has its old values.
        Tool().RecordUndo();
        for (int i = 0; i < layout_.count; ++i)
            layout_.settings[i].set(*record, values[static_cast<size_t>(i)]);
    }
    FillLocked();
}

// Choosing the current method again records no undo step. A method change alters which rows are
// enabled but not their numbers, so EnableByMethod is enough and no refill is made.
void CQorEditSurfaceToolRenderQuality::OnMethod(int32_t method) {
    QorSurfaceInfo* record = Record();
    if (IsLocked() || record == nullptr)
        return;
    if (layout_.getMethod(*record) != method) {
        Tool().RecordUndo();
        layout_.setMethod(*record, method);
    }
    EnableByMethod(method);
    FocusView();
}

// As with the method, an undo step is recorded only when the structure differs.
void CQorEditSurfaceToolRenderQuality::OnAcceleration(int32_t structure) {
    QorSurfaceInfo* record = Record();
    if (IsLocked() || record == nullptr)
        return;
    if (record->GetRaySearchStructure() != structure) {
        Tool().RecordUndo();
        record->SetRaySearchStructure(structure);
    }
    FillLocked();
}

// Starts from the record's value, not from the text in the field, and does not clamp the result: a
// triangle count of 60000 is below 100000, so plus makes it 120000, and OnCommit brings it back
// into range at the next typed value. A refused step changes nothing but still returns the focus
// to the view.
void CQorEditSurfaceToolRenderQuality::OnStep(int index, bool up) {
    QorSurfaceInfo* record = Record();
    if (IsLocked() || record == nullptr)
        return;
    const Setting& setting = layout_.settings[index];
    const double value = setting.get(*record);
    // The limits apply to the value before the step. An inclusive limit accepts equality, so a
    // displacement of exactly 0.1 can still go down to 0, while an edge length of exactly 0.0001
    // cannot be halved.
    const bool allowed =
        up ? value < setting.upBelow : (setting.downInclusive ? value >= setting.downAbove : value > setting.downAbove);
    if (allowed) {
        double next = 0.0;
        if (setting.additive)
            next = up ? value + setting.amount : value - setting.amount;
        else
            next = up ? value * setting.amount : value / setting.amount;
        // Halving can leave a fraction: 5 gives 2.5 and is stored as 2.
        if (setting.integer)
            next = std::trunc(next);
        Tool().RecordUndo();
        setting.set(*record, next);
        FillLocked();
    }
    FocusView();
}

CQorEditSurfaceToolRenderQualityNURBS::CQorEditSurfaceToolRenderQualityNURBS(QorSurfaceToolRenderQualityNURBS& tool,
                                                                             CQorEditSurfaceTools* panel,
                                                                             QWidget* parent)
    : CQorEditSurfaceToolRenderQuality(tool, kNURBSLayout, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolRenderQualityNURBS"));
    // Filling has to wait until the base constructor has made the controls and slots, since Fill
    // writes to them.
    FillLocked();
}

// Returns the same table that the constructor hands to the base class, so the ids and ranges found
// here are those of the page.
const CQorEditSurfaceToolRenderQuality::Layout& CQorEditSurfaceToolRenderQualityNURBS::GetLayout() {
    return kNURBSLayout;
}

// Differs from the NURBS page only in its layout and object name; the behaviour comes from the
// base class and kPolyLayout.
CQorEditSurfaceToolRenderQualityPoly::CQorEditSurfaceToolRenderQualityPoly(QorSurfaceToolRenderQualityPoly& tool,
                                                                           CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditSurfaceToolRenderQuality(tool, kPolyLayout, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolRenderQualityPoly"));
    FillLocked();
}

const CQorEditSurfaceToolRenderQuality::Layout& CQorEditSurfaceToolRenderQualityPoly::GetLayout() {
    return kPolyLayout;
}
