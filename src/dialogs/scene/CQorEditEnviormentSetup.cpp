// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditEnviormentSetup.h"

#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "dialogs/framework/QorTypedFieldKeeper.h"
#include "engine/QorGlobal.h"
#include "scene/QorEnviormentHistory.h"
#include "scene/QorStructEnviorment.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <memory>

namespace {

// One value row: its caption, which also becomes the edit's object name, the ids that tie its edit
// and glider to the record, and the step given to the glider. kRows is indexed by Row, so its
// order has to follow that enum: kFilter is 3 and picks edit 1169, glider 1741 and step 0.01.
struct FieldRow {
    const char* label;
    int32_t edit;
    int32_t glider;
    double step;
};

// The edit and glider ids are the environment tracks' own.
constexpr FieldRow kRows[CQorEditEnviormentSetup::kRowCount] = {
    {"Index of Refraction", 2489, 2487, 0.001}, {"Half-Distance", 2472, 2465, 0.1},
    {"Translucency Value", 2473, 1786, 0.01},   {"Filter Value", 1169, 1741, 0.01},
    {"Threshold Value", 1006, 1769, 0.01},      {"Fade Ratio", 2474, 2469, 0.01},
};

const std::initializer_list<const char*> kBackgroundTracks = {"Background Color.Red", "Background Color.Green",
                                                              "Background Color.Blue"};
const std::initializer_list<const char*> kIorTracks = {"Media IOR"};
// Includes the ground fog's threshold and ratio, so the fog group's one Key button covers them
// too. The ground axis is not among these tracks.
const std::initializer_list<const char*> kFogTracks = {
    "Fog Half Distance", "Fog Translucency",        "Fog Filter",         "Fog Color.Red", "Fog Color.Green",
    "Fog Color.Blue",    "Fog Axis Fade Threshold", "Fog Axis Fade Ratio"};
// The colour part of kFogTracks, kept apart so that choosing a fog colour under auto key leaves
// the other fog tracks unkeyed.
const std::initializer_list<const char*> kFogColorTracks = {"Fog Color.Red", "Fog Color.Green", "Fog Color.Blue"};

// A name for which Find returns null is skipped, and the remaining tracks are still keyed.
void KeyTracks(QorStructEnviorment& environment, std::initializer_list<const char*> tracks) {
    for (const char* name : tracks)
        if (QorController* track = environment.Find(QorString(name)))
            track->SetKeyAtCurrentTime();
}

} // namespace

// Builds and connects the controls, lays them out, and only then binds them to the record and
// fills them. The order matters at the end: ShowValues fills the fields through the bindings that
// Bind makes.
CQorEditEnviormentSetup::CQorEditEnviormentSetup(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent, Placement::kTopLevel), global_(global), backgroundSwatch_(new CQorImagePreview(this)),
      fogSwatch_(new CQorImagePreview(this)), backgroundButton_(new QPushButton(QStringLiteral("..."), this)),
      fogButton_(new QPushButton(QStringLiteral("..."), this)), texture_(new CQorSortedComboBox(this)),
      media_(new CQorSortedComboBox(this)), axis_(new QButtonGroup(this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    for (int i = 0; i < kRowCount; ++i) {
        const FieldRow& entry = kRows[i];
        auto* edit = new CQorParameterEdit(this, entry.edit);
        edit->setObjectName(QString::fromLatin1(entry.label));
        auto* glider = new CQorGliderControl(this, entry.glider);
        // The lambda carries the row's index, so one handler serves all rows and knows which id to
        // commit.
        connect(edit, &CQorParameterEdit::Notify, this,
                [this, i](int, int code) { OnEdit(static_cast<Row>(i), code); });
        connect(glider, &CQorGliderControl::Notify, this,
                [this, i](int, int code) { OnGlider(static_cast<Row>(i), code); });
        edits_[static_cast<size_t>(i)] = edit;
        gliders_[static_cast<size_t>(i)] = glider;
    }
    for (int i = 0; i < kKeyCount; ++i) {
        auto* key = new QPushButton(QStringLiteral("Key"), this);
        key->setIcon(QorSideBarIcons::KeyIcon());
        // An auto-default button in a dialog can be pressed by Enter, which here is meant to reach
        // OnOK and commit the field.
        key->setAutoDefault(false);
        connect(key, &QPushButton::clicked, this, [this, i] { Key(static_cast<KeyGroup>(i)); });
        keys_[static_cast<size_t>(i)] = key;
    }
    for (QPushButton* button : {backgroundButton_, fogButton_})
        button->setAutoDefault(false);
    connect(backgroundButton_, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    connect(fogButton_, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    backgroundSwatch_->setMinimumSize(60, 20);
    fogSwatch_->setMinimumSize(60, 20);
    // This signal also fires when code changes the selection, which is why OnCombo looks at
    // filling_ first.
    connect(texture_, &QComboBox::currentIndexChanged, this, [this] { OnCombo(true); });
    connect(media_, &QComboBox::currentIndexChanged, this, [this] { OnCombo(false); });

    // Takes columns 0 to 2 of a line; column 3 is left for the Key button of the group.
    const auto row = [this](QGridLayout* grid, int line, Row which) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRows[which].label), this), line, 0);
        grid->addWidget(GetEdit(which), line, 1);
        grid->addWidget(GetGlider(which), line, 2);
    };

    auto* background = new QGroupBox(QStringLiteral("Background Color and Texture"), this);
    auto* backgroundGrid = new QGridLayout(background);
    backgroundGrid->addWidget(backgroundSwatch_, 0, 0, 1, 2);
    backgroundGrid->addWidget(backgroundButton_, 0, 2);
    backgroundGrid->addWidget(new QLabel(QStringLiteral("Texture"), this), 1, 0);
    backgroundGrid->addWidget(texture_, 1, 1, 1, 2);
    backgroundGrid->addWidget(keys_[kKeyBackground], 0, 3);

    auto* atmosphere = new QGroupBox(QStringLiteral("Atmospheric IOR and Media Material"), this);
    auto* atmosphereGrid = new QGridLayout(atmosphere);
    row(atmosphereGrid, 0, kIor);
    atmosphereGrid->addWidget(keys_[kKeyIor], 0, 3);
    atmosphereGrid->addWidget(new QLabel(QStringLiteral("Media"), this), 1, 0);
    atmosphereGrid->addWidget(media_, 1, 1, 1, 3);

    auto* fog = new QGroupBox(QStringLiteral("Fog Attributes"), this);
    auto* fogGrid = new QGridLayout(fog);
    fogGrid->addWidget(keys_[kKeyFog], 0, 3);
    row(fogGrid, 0, kHalfDistance);
    row(fogGrid, 1, kTranslucency);
    row(fogGrid, 2, kFilter);
    fogGrid->addWidget(new QLabel(QStringLiteral("Fog Color"), this), 3, 0);
    fogGrid->addWidget(fogSwatch_, 3, 1);
    fogGrid->addWidget(fogButton_, 3, 2);
    auto* ground = new QGroupBox(QStringLiteral("\"Ground Fog\""), fog);
    auto* groundGrid = new QGridLayout(ground);
    const char* axes[] = {"X Axis", "Y Axis", "Z Axis"};
    auto* axisLine = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(axes[i]), ground);
        // The button's id is the axis number itself, 0 to 2, which OnAxis stores and ShowValues
        // looks up.
        axis_->addButton(radio, i);
        axisLine->addWidget(radio);
    }
    // idClicked comes from a user's click and not from setChecked, so ShowValues can select a
    // button without recording an edit.
    connect(axis_, &QButtonGroup::idClicked, this, [this](int id) { OnAxis(id); });
    groundGrid->addLayout(axisLine, 0, 0, 1, 3);
    row(groundGrid, 1, kThreshold);
    row(groundGrid, 2, kRatio);
    fogGrid->addWidget(ground, 4, 0, 1, 4);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(background);
    layout->addWidget(atmosphere);
    layout->addWidget(fog);

    Bind();
    FillCombos();
    ShowValues();
    // Joining the bus last keeps messages away until the controls are bound and filled.
    global_.GetBus().AddClient(this);
}

// Registers the controls under the ids from kRows; OnEdit and OnGlider later pass the same edit
// ids to UpdateField. It runs again on a UI refresh, because the tracks may then be others.
void CQorEditEnviormentSetup::Bind() {
    QorStructEnviorment& environment = Environment();
    for (int i = 0; i < kRowCount; ++i) {
        environment.BindControl(kRows[i].edit, edits_[static_cast<size_t>(i)]);
        environment.BindSpinner(kRows[i].glider, gliders_[static_cast<size_t>(i)], kRows[i].step, kRows[i].step);
    }
}

// Leaves the bus first, so that no message reaches a window being taken apart.
CQorEditEnviormentSetup::~CQorEditEnviormentSetup() {
    global_.GetBus().RemoveClient(this);
    // A glider gesture still under way is dropped without an undo step. With the pointer cleared,
    // a late gesture end would hand Finish a null record, which it ignores.
    delete gesture_;
    gesture_ = nullptr;
    // The controls go with the base class and may still announce a focus change then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Fetched from the engine at each use and not kept in a member, so an exchanged environment is
// picked up. The engine must have one whenever the window works with it, as the pointer is
// dereferenced unchecked.
QorStructEnviorment& CQorEditEnviormentSetup::Environment() const {
    return *global_.GetEnvironment();
}

void CQorEditEnviormentSetup::FillCombos() {
    // Clearing and filling a list changes its current index; without the flag OnCombo would write
    // those passing choices into the record and add undo steps.
    filling_ = true;
    const QorResourceManager& resources = global_.GetResourceManager();
    const auto fill = [&resources](CQorSortedComboBox* combo, int32_t kind) {
        combo->clear();
        // The entry's data is -1, so choosing it stores -1 as the id, while the entries below
        // carry resource ids and not list positions.
        combo->insertItem(0, QStringLiteral(" (none) "), QVariant(-1));
        for (int32_t i = 0; i < resources.GetCount(kind, false); ++i)
            if (const QorResource* resource = resources.GetByType(kind, i, false, false))
                combo->AddSortedItem(ToQString(resource->GetName()), QVariant(resource->GetId()));
    };
    fill(texture_, QorResource::kTexture);
    fill(media_, QorResource::kMaterial);
    filling_ = false;
    // Called after the fill because ShowChoices clears filling_ on its way out; the flag is a
    // plain switch and does not nest.
    ShowChoices();
}

void CQorEditEnviormentSetup::ShowChoices() {
    // An undone edit or a word changes the chosen ids under the lists; the data exchange leaves them.
    filling_ = true;
    const auto show = [](CQorSortedComboBox* combo, int32_t chosen) {
        // A negative id leaves the list without a selection, and so does an id that no entry
        // holds, since findData then returns -1. The record keeps its id in both cases.
        combo->setCurrentIndex(chosen >= 0 ? combo->findData(QVariant(chosen)) : -1);
    };
    show(texture_, Environment().GetBackgroundTextureId());
    show(media_, Environment().GetMediaMaterialId());
    filling_ = false;
}

void CQorEditEnviormentSetup::ShowValues() {
    // Has to exist before UpdateData refills the fields, and lives until the function returns.
    const QorTypedFieldKeeper typed(*this);
    UpdateData(false);
    ShowChoices();
    const QorStructEnviorment& environment = Environment();
    backgroundSwatch_->ShowColor(environment.GetBackgroundColor());
    fogSwatch_->ShowColor(environment.GetFogColor());
    // An axis without a button gives null here, and the present selection stays.
    if (QAbstractButton* button = axis_->button(environment.GetFogGroundAxis()))
        button->setChecked(true);
}

// The record does the exchange itself, since Bind told it which control belongs to which track.
void CQorEditEnviormentSetup::DoDataExchange(QorControlExchange& exchange) {
    Environment().DoDataExchange(exchange);
}

void CQorEditEnviormentSetup::OnOK() {
    // The field commits now, whether or not the window is active enough to see its focus go; the
    // focus change then finds nothing left to record.
    for (int i = 0; i < kRowCount; ++i)
        if (edits_[static_cast<size_t>(i)]->hasFocus())
            OnEdit(static_cast<Row>(i), QorControlNotification::kGestureEnd);
    setFocus(Qt::OtherFocusReason);
}

void CQorEditEnviormentSetup::showEvent(QShowEvent* event) {
    CQorEditDialog::showEvent(event);
    backgroundSwatch_->ShowColor(Environment().GetBackgroundColor());
    fogSwatch_->ShowColor(Environment().GetFogColor());
}

// Call it before the first change to the record. The caller owns the result and passes it to
// Finish, or deletes it as the glider code does with an abandoned gesture.
QorHistoryRecord* CQorEditEnviormentSetup::Begin() const {
    return QorEnviormentHistory::MakeRecord(Environment());
}

// Takes ownership in every case: the record goes to the history if Close reports a change and is
// destroyed otherwise. Null is accepted and does nothing.
void CQorEditEnviormentSetup::Finish(QorHistoryRecord* record) {
    std::unique_ptr<QorHistoryRecord> held(record);
    // A field left unchanged is no step of the user's; the step keeps what its edit changed.
    if (held == nullptr || !QorEnviormentHistory::Close(*held, Environment()))
        return;
    global_.GetHistory().PushUndo(held.release());
}

void CQorEditEnviormentSetup::SendAnimationUpdate() {
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
}

void CQorEditEnviormentSetup::OnEdit(Row row, int code) {
    CQorParameterEdit* edit = GetEdit(row);
    // A field the focus only passed through shows what was filled, which a word may have changed since.
    if (code != QorControlNotification::kGestureEnd || IsDetached() || !edit->isModified())
        return;
    // Cleared before the commit, so that a second gesture end for the same text, such as the focus
    // loss after OnOK, returns above and adds no second step.
    edit->setModified(false);
    QorHistoryRecord* record = Begin();
    // Reads this row's field alone into the record; the refill after it then shows what the record
    // made of the text.
    UpdateField(kRows[row].edit);
    UpdateData(false);
    Finish(record);
}

// Makes one undo step of a whole drag: the start takes the snapshot, the value changes in between
// only update record and fields, and the end closes it.
void CQorEditEnviormentSetup::OnGlider(Row row, int code) {
    if (code == QorControlNotification::kGestureStart) {
        // A start that follows an unfinished gesture replaces its snapshot, which would otherwise
        // leak.
        delete gesture_;
        gesture_ = Begin();
    } else if (code == QorControlNotification::kValueWritten) {
        // The glider wrote its track; reading its field back takes the track's range and key request.
        UpdateData(false);
        // The fill before this line matters: without it the field would still hold the old number
        // and reading it would undo the glider's change.
        UpdateField(kRows[row].edit);
        UpdateData(false);
    } else if (code == QorControlNotification::kGestureEnd) {
        QorHistoryRecord* record = gesture_;
        // Finish takes over the record, so the member has to let go of it. An end without a start
        // passes null and leaves no step.
        gesture_ = nullptr;
        Finish(record);
    }
}

void CQorEditEnviormentSetup::OnAxis(int axis) {
    QorHistoryRecord* record = Begin();
    Environment().SetFogGroundAxis(axis);
    UpdateData(false);
    Finish(record);
}

void CQorEditEnviormentSetup::OnCombo(bool texture) {
    if (filling_)
        return;
    CQorSortedComboBox* combo = texture ? texture_ : media_;
    // No selection means no entry to take an id from.
    if (combo->currentIndex() < 0)
        return;
    const int32_t id = combo->currentData().toInt();
    QorHistoryRecord* record = Begin();
    if (texture)
        Environment().SetBackgroundTextureId(id);
    else
        Environment().SetMediaMaterialId(id);
    Finish(record);
}

// Snapshot, keys, broadcast and refill run in that order, and Finish comes last so that the whole
// action is one step.
void CQorEditEnviormentSetup::Key(KeyGroup group) {
    QorHistoryRecord* record = Begin();
    QorStructEnviorment& environment = Environment();
    KeyTracks(environment, group == kKeyBackground ? kBackgroundTracks : group == kKeyIor ? kIorTracks : kFogTracks);
    SendAnimationUpdate();
    UpdateData(false);
    Finish(record);
}

void CQorEditEnviormentSetup::ChooseColor(bool fog) {
    QorStructEnviorment& environment = Environment();
    QorColor color = fog ? environment.GetFogColor() : environment.GetBackgroundColor();
    // The picker edits the local copy; cancelling returns before a snapshot is taken, so record
    // and history stay untouched.
    if (!CQorEditColorPicker::Choose(this, color))
        return;
    QorHistoryRecord* record = Begin();
    if (fog)
        environment.SetFogColor(color.r, color.g, color.b, color.a);
    else
        environment.SetBackgroundColor(color.r, color.g, color.b, color.a);
    // The colour is set before its tracks are keyed, so the key can take the new value. Only the
    // three colour tracks are keyed, whereas the fog Key button keys eight.
    if (const QorStructAnimation* animation = global_.GetAnimation(); animation != nullptr && animation->IsAutoKey())
        KeyTracks(environment, fog ? kFogColorTracks : kBackgroundTracks);
    (fog ? fogSwatch_ : backgroundSwatch_)->ShowColor(color);
    SendAnimationUpdate();
    Finish(record);
}

int CQorEditEnviormentSetup::OnMessage(int32_t id, int32_t, intptr_t) {
    switch (id) {
    // A new time gives animated values other numbers, so fields, lists and swatches are read
    // again.
    case QOR_MESSAGE_ANIMATION_SETTIME:
        ShowValues();
        return 1;
    // The environment's words, an undone edit and a key change the values under the window.
    case QOR_MESSAGE_ANIMATION_UPDATE:
        ShowValues();
        return 0;
    // A loaded scene brings tracks of its own.
    case QOR_MESSAGE_UI_REFRESH:
        // Binding comes first because ShowValues fills the fields through the new bindings.
        Bind();
        FillCombos();
        ShowValues();
        return 0;
    // Filled once, a list would offer a texture that is gone.
    case QOR_MESSAGE_RESOURCE_ADDED:
    // Additions and deletions both rebuild the two lists; FillCombos then selects the record's ids
    // again, so a surviving choice stays selected even if its position moved.
    case QOR_MESSAGE_RESOURCE_DELETED:
        FillCombos();
        return 0;
    default:
        return 0;
    }
}
