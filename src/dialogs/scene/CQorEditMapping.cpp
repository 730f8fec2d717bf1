// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditMapping.h"

#include "core/QorControlExchange.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/scene/QorMappingEditorHandle.h"
#include "engine/QorGlobal.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorldNode.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureBitmap.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

constexpr double kStep = 0.01;
constexpr double kFilterWidth = 0.01;

// The channel tracks' own control ids.
constexpr int32_t kEditIds[CQorEditMapping::kRowCount] = {1170, 1171, 2588, 1172, 1173, 2587};
// Indexed by Row, like the edit ids. The numbers do not follow the row order (Offset V is 1823,
// Offset W 1826, Scale U 1824), so no id can be worked out from its neighbour's.
constexpr int32_t kGliderIds[CQorEditMapping::kRowCount] = {1786, 1823, 1826, 1824, 1822, 1825};
constexpr int32_t kFlipIds[3] = {1174, 1175, 2589};
constexpr const char* kRowLabels[CQorEditMapping::kRowCount] = {"Offset U", "Offset V", "Offset W",
                                                                "Scale U",  "Scale V",  "Scale W"};
constexpr const char* kMappingAxes[3] = {"U", "V", "W"};

// A surface record's saved state, through a fresh copy so that what no copy carries (the changed
// byte, the render surfaces) never tells two equal records apart.
std::vector<uint8_t> SurfaceFingerprint(const QorSurfaceInfo& info) {
    std::unique_ptr<QorSurfaceInfo> copy(info.Clone(nullptr));
    std::vector<uint8_t> bytes(static_cast<size_t>(copy->GetSaveSize(0)));
    copy->Save(bytes.data(), 0);
    return bytes;
}

// Red grows to the right, green downwards, and the top-left corner is blue: no flip, turn or
// wrap of it looks like another.
QorPicture TestPicture() {
    QorPicture picture;
    const int size = CQorEditMapping::kPictureSize;
    picture.Allocate(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Dividing by size - 1 lets the last column reach full red: with 48 pixels, x = 47
            // gives 255 and x = 24 gives 130. Blue covers x and y below 12.
            const uint32_t red = static_cast<uint32_t>(x * 255 / (size - 1));
            const uint32_t green = static_cast<uint32_t>(y * 255 / (size - 1));
            const uint32_t blue = x < size / 4 && y < size / 4 ? 255u : 0u;
            picture.At(x, y) = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
    return picture;
}

} // namespace

// Builds the controls, then loads channel 0, then joins the bus. LoadChannel goes through every
// edit, glider, flip and combo box, so the arrays must be filled before it, and no message should
// reach a panel that is still half built.
CQorEditMapping::CQorEditMapping(QorGlobal& global, QorSurfaceInfo* record, QorSurfaceMapping* mapping,
                                 const QorString& suffix, QWidget* parent)
    : CQorEditDialog(parent, Placement::kTopLevel), global_(global), record_(record), mapping_(mapping),
      picture_(std::make_unique<QorTextureBitmap>(nullptr)), name_(new QLineEdit(this)),
      channelField_(new QLineEdit(this)), previous_(new QPushButton(QStringLiteral("-"), this)),
      next_(new QPushButton(QStringLiteral("+"), this)),
      previewButton_(new QPushButton(QStringLiteral("Preview"), this)), key_(new QPushButton(this)),
      preview_(new CQorImagePreview(this)) {
    // Closing frees the panel, which is why closeEvent must break the tie to the mapping first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kTitle) + QStringLiteral(" - ") + ToQString(suffix));
    picture_->SetPicture(TestPicture());

    channelField_->setReadOnly(true);
    channelField_->setMaximumWidth(40);
    // A push button in a dialog is auto-default unless told otherwise, and would take Enter from
    // Preview while it has the focus.
    for (QPushButton* button : {previous_, next_, key_})
        button->setAutoDefault(false);
    previewButton_->setDefault(true);
    key_->setIcon(QorSideBarIcons::KeyIcon());
    key_->setToolTip(QStringLiteral("Key"));
    // The name has no notice of its own here: eventFilter sees the field lose the focus and
    // commits it through OnName.
    name_->installEventFilter(this);
    preview_->setMinimumSize(96, 96);
    connect(previous_, &QPushButton::clicked, this, [this] { PreviousChannel(); });
    connect(next_, &QPushButton::clicked, this, [this] { NextChannel(); });
    connect(previewButton_, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(key_, &QPushButton::clicked, this, [this] { OnKey(); });

    auto* channelFrame = new QGroupBox(QStringLiteral("Mapping Channel"), this);
    auto* channelGrid = new QGridLayout(channelFrame);
    channelGrid->addWidget(new QLabel(QStringLiteral("Select Mapping Channel"), this), 0, 0);
    channelGrid->addWidget(channelField_, 0, 1);
    channelGrid->addWidget(previous_, 0, 2);
    channelGrid->addWidget(next_, 0, 3);
    channelGrid->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    channelGrid->addWidget(name_, 1, 1, 1, 3);

    auto* previewFrame = new QGroupBox(QStringLiteral("Mapping Preview"), this);
    auto* previewLayout = new QVBoxLayout(previewFrame);
    previewLayout->addWidget(preview_, 1);
    previewLayout->addWidget(previewButton_);

    auto* properties = new QGroupBox(QStringLiteral("Mapping Properties"), this);
    auto* grid = new QGridLayout(properties);
    grid->addWidget(key_, 0, 3);
    for (int axis = 0; axis < 3; ++axis) {
        auto* combo = new QComboBox(this);
        // The item's index is the wrap mode itself: LoadChannel sets it from GetWrap and OnWrap
        // passes it to SetWrap, so None to Mirror must stay 0 to 3.
        combo->addItems(
            {QStringLiteral("None"), QStringLiteral("Clamp"), QStringLiteral("Wrap"), QStringLiteral("Mirror")});
        // Connected after the items are in, because the first item added to an empty combo box
        // already changes the current index.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, axis](int mode) { OnWrap(axis, mode); });
        wraps_[static_cast<size_t>(axis)] = combo;
        grid->addWidget(new QLabel(QStringLiteral("Wrap ") + QString::fromLatin1(kMappingAxes[axis]), this), 1 + axis,
                        0);
        grid->addWidget(combo, 1 + axis, 1, 1, 2);
        auto* flip = new CQorCheckButton(QStringLiteral("Flip ") + QString::fromLatin1(kMappingAxes[axis]), this,
                                         kFlipIds[axis]);
        connect(flip, &CQorCheckButton::Notify, this, [this](int id, int) { OnValue(id); });
        flips_[static_cast<size_t>(axis)] = flip;
        grid->addWidget(flip, 1 + axis, 3);
    }
    for (int row = 0; row < kRowCount; ++row) {
        auto* edit = new CQorParameterEdit(this, kEditIds[row]);
        edit->setObjectName(QString::fromLatin1(kRowLabels[row]));
        auto* glider = new CQorGliderControl(this, kGliderIds[row]);
        // A drag's end keeps the focus in the panel.
        glider->SetReturnFocus(false);
        // An edit commits at the end of its gesture; its other notices are ignored, so a
        // half-typed number never reaches the mapping or the history.
        connect(edit, &CQorParameterEdit::Notify, this, [this](int id, int code) {
            if (code == QorControlNotification::kGestureEnd)
                OnValue(id);
        });
        // The glider's id is dropped: it has written its own track already, and all six share one
        // gesture record.
        connect(glider, &CQorGliderControl::Notify, this, [this](int, int code) { OnGlider(code); });
        edits_[static_cast<size_t>(row)] = edit;
        gliders_[static_cast<size_t>(row)] = glider;
        // Grid row 0 holds the key button and rows 1 to 3 the axes, so the parameters start at 4:
        // Scale U, row 3, lands in grid row 7.
        grid->addWidget(new QLabel(QString::fromLatin1(kRowLabels[row]), this), 4 + row, 0);
        grid->addWidget(edit, 4 + row, 1);
        grid->addWidget(glider, 4 + row, 2);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(channelFrame);
    layout->addWidget(previewFrame, 1);
    layout->addWidget(properties);

    LoadChannel(0);
    global_.GetBus().AddClient(this);
    onBus_ = true;
}

// A drag still open is dropped without filing a step. LeaveBus is called here as well as through
// Release, since Release returns at once when no handle was attached or the panel has already let
// go.
CQorEditMapping::~CQorEditMapping() {
    delete gesture_;
    gesture_ = nullptr;
    LeaveBus();
    Release();
    name_->removeEventFilter(this);
    // The controls go with the base class and may still announce a focus change then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Looks the channel up on each call instead of keeping a pointer, so it gives null as soon as
// Detach has cleared the mapping.
QorMappingChannel* CQorEditMapping::Channel() const {
    return mapping_ != nullptr ? mapping_->GetChannel(index_) : nullptr;
}

// The flag lets Detach and the destructor both call this while the client is removed once.
void CQorEditMapping::LeaveBus() {
    if (onBus_)
        global_.GetBus().RemoveClient(this);
    onBus_ = false;
}

// Cuts the panel off from the engine; both the mapping's end and Release come through here. Once
// mapping_ is null, IsGone holds and the handlers return early, so late events and notices change
// nothing while the panel waits to be deleted.
void CQorEditMapping::Detach() {
    handle_ = nullptr;
    // A panel the engine let go of is deleted later, possibly after the engine itself.
    LeaveBus();
    // The channels' tracks go with the mapping: no control may write them afterwards.
    for (CQorParameterEdit* edit : edits_)
        edit->SetController(nullptr);
    for (CQorGliderControl* glider : gliders_)
        glider->SetController(nullptr);
    for (CQorCheckButton* flip : flips_)
        flip->SetController(nullptr);
    mapping_ = nullptr;
    record_ = nullptr;
    CQorEditDialog::Detach();
    setEnabled(false);
}

// The panel's side of the parting. handle_ is cleared before anything is called, so the
// destructor's call after closeEvent's finds nothing left to do. The mapping is kept in a local
// because Detach clears the member, and the handle is freed once: by the mapping if it still holds
// it, otherwise here.
void CQorEditMapping::Release() {
    if (handle_ == nullptr)
        return;
    QorMappingEditorHandle* handle = handle_;
    handle_ = nullptr;
    handle->Drop();
    QorSurfaceMapping* mapping = mapping_;
    Detach();
    // The mapping deletes the handle, which no longer reaches this panel.
    if (mapping != nullptr && mapping->GetEditor() == handle)
        mapping->CloseEditor();
    else
        delete handle;
}

// Points the one set of controls at another channel's tracks and shows its values. If there is no
// such channel nothing changes: index_ and the controls stay with the one shown before.
void CQorEditMapping::LoadChannel(int index) {
    QorMappingChannel* channel = mapping_ != nullptr ? mapping_->GetChannel(index) : nullptr;
    if (channel == nullptr)
        return;
    index_ = index;
    // A combo box signals a change of index made by code just as one made by the user; OnWrap
    // ignores it while this is set.
    loading_ = true;
    channelField_->setText(QString::number(index_));
    name_->setText(ToQString(channel->GetName()));
    for (int axis = 0; axis < 3; ++axis)
        wraps_[static_cast<size_t>(axis)]->setCurrentIndex(channel->GetWrap(axis));
    QorAnimatable& parameters = channel->GetParameters();
    for (int row = 0; row < kRowCount; ++row) {
        parameters.BindControl(kEditIds[row], edits_[static_cast<size_t>(row)]);
        parameters.BindSpinner(kGliderIds[row], gliders_[static_cast<size_t>(row)], kStep, kStep);
    }
    for (int axis = 0; axis < 3; ++axis)
        parameters.BindControl(kFlipIds[axis], flips_[static_cast<size_t>(axis)]);
    loading_ = false;
    DrawPreview();
    // Fill the controls first, then read them back. The other way round could write figures left
    // from the previous channel into the new one.
    UpdateData(false);
    UpdateData(true);
    update();
}

void CQorEditMapping::PreviousChannel() {
    if (index_ > 0)
        LoadChannel(index_ - 1);
}

// Stops at the last channel instead of going round: with four channels, index 3 stays at 3, as
// index 0 does in PreviousChannel.
void CQorEditMapping::NextChannel() {
    if (index_ < QorSurfaceMapping::kChannelCount - 1)
        LoadChannel(index_ + 1);
}

void CQorEditMapping::Refresh(bool redraw) {
    LoadChannel(index_);
    if (redraw)
        update();
}

void CQorEditMapping::DrawPreview() {
    if (mapping_ == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    if (preview_->AllocateBuffer(&width, &height) == nullptr)
        return;
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            // Pixels map to 0 up to just below 1: in a width of 96, column 48 gives 0.5 and the
            // last one 95/96. The pair is made anew for each pixel because TransformUV changes it
            // in place.
            double u = static_cast<double>(j) / width;
            double v = static_cast<double>(i) / height;
            mapping_->TransformUV(index_, u, v);
            preview_->SetPixel(j, i, picture_->EvaluateFiltered(u, v, 0, kFilterWidth, 1, false, false));
        }
    }
    // Counts finished drawings; a call that found no mapping or no buffer has returned before
    // this.
    ++previewCount_;
    preview_->update();
}

void CQorEditMapping::DoDataExchange(QorControlExchange& exchange) {
    if (mapping_ == nullptr)
        return;
    // A commit reads one control, and the early return keeps the full exchange below from reading
    // the rest. The id is offered to the mapping's own parameters and to the channel's. Filling
    // the controls takes the full path even while commitId_ is set.
    if (exchange.IsReading() && commitId_ != 0) {
        mapping_->GetParameters().DoDataExchangeControl(exchange, commitId_);
        if (QorMappingChannel* channel = Channel())
            channel->GetParameters().DoDataExchangeControl(exchange, commitId_);
        return;
    }
    mapping_->GetParameters().DoDataExchange(exchange);
    if (QorMappingChannel* channel = Channel())
        channel->GetParameters().DoDataExchange(exchange);
}

// Must be called before the change, since the copy is the state that undo restores. The caller
// owns the result until it goes to FinishRecord or to the history.
QorHistoryRecord* CQorEditMapping::OpenRecord() const {
    QorSurfaceInfoList* list = record_ != nullptr ? record_->GetList() : nullptr;
    QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr;
    if (node == nullptr)
        return nullptr;
    // The whole surface record as it was: undo puts all of it back.
    auto* record = new QorHistoryRecord(QorHistoryKind::kSurfacesMappingChange, "Surface Mapping Change");
    record->SetTarget(node);
    record->SetId(0, record_->GetId());
    QorSurfaceInfo* copy = record_->Clone(list);
    copy->SetId(record_->GetId());
    copy->SetOwnedByRecord(true);
    record->SetSurfaceInfo(0, copy);
    return record;
}

// Takes the record over, null included. It compares the saved bytes of the surface before and now:
// if a scale of 1 was committed as 1 again, they match, the record is deleted here and the history
// stays as it was. Otherwise ownership passes to the history.
bool CQorEditMapping::FinishRecord(QorHistoryRecord* record) {
    std::unique_ptr<QorHistoryRecord> held(record);
    const QorSurfaceInfo* before = held != nullptr ? held->GetSurfaceInfo(0) : nullptr;
    if (before == nullptr || record_ == nullptr || SurfaceFingerprint(*before) == SurfaceFingerprint(*record_))
        return false;
    global_.GetHistory().PushUndo(held.release());
    return true;
}

void CQorEditMapping::MarkChanged() {
    if (record_ != nullptr)
        record_->SetChanged(true);
}

// The record is opened before the read and judged after it. commitId_ is set just around the read:
// for id 1170 only Offset U is taken from the controls, then all of them are filled again from the
// mapping.
void CQorEditMapping::OnValue(int32_t id) {
    if (IsGone() || IsDetached())
        return;
    QorHistoryRecord* record = OpenRecord();
    commitId_ = id;
    UpdateData(true);
    commitId_ = 0;
    UpdateData(false);
    DrawPreview();
    if (FinishRecord(record))
        MarkChanged();
}

void CQorEditMapping::OnGlider(int code) {
    if (IsGone())
        return;
    if (code == QorControlNotification::kGestureStart) {
        // A record left from a gesture that never announced its end would leak here.
        delete gesture_;
        gesture_ = OpenRecord();
    } else if (code == QorControlNotification::kValueWritten) {
        // The glider wrote its own track: the fields only show it.
        UpdateData(false);
        DrawPreview();
        MarkChanged();
    } else if (code == QorControlNotification::kGestureEnd) {
        // However many values a drag wrote, the record from its start is compared once, so the
        // whole drag becomes one step. The surface was already marked as changed by the value
        // notices.
        QorHistoryRecord* record = gesture_;
        gesture_ = nullptr;
        FinishRecord(record);
        setFocus(Qt::OtherFocusReason);
    }
}

// Returns early while a channel loads, after the mapping is gone, for the -1 of a combo box
// without a current item, and for the mode already set. What passes is a real change, so the step
// is filed without FinishRecord's comparison, and before SetWrap so that it holds the old mode.
void CQorEditMapping::OnWrap(int axis, int mode) {
    QorMappingChannel* channel = Channel();
    if (loading_ || channel == nullptr || mode < 0 || channel->GetWrap(axis) == mode)
        return;
    global_.GetHistory().PushUndo(OpenRecord());
    channel->SetWrap(axis, mode);
    DrawPreview();
    MarkChanged();
}

// Runs each time the field loses the focus, mostly with nothing typed; the comparison keeps those
// visits out of the history. The step is filed before SetName, while the surface still has the old
// name.
void CQorEditMapping::OnName() {
    QorMappingChannel* channel = Channel();
    if (channel == nullptr || IsDetached())
        return;
    const QorString name(name_->text().toUtf8().toStdString());
    if (channel->GetName() == name)
        return;
    global_.GetHistory().PushUndo(OpenRecord());
    channel->SetName(name);
}

// Keys all the channel's parameters at the current time. If that leaves the saved bytes as they
// were, FinishRecord files nothing.
void CQorEditMapping::OnKey() {
    QorMappingChannel* channel = Channel();
    if (channel == nullptr)
        return;
    QorHistoryRecord* record = OpenRecord();
    channel->GetParameters().SetKeysAtCurrentTime();
    FinishRecord(record);
    UpdateData(false);
}

void CQorEditMapping::OnPreview() {
    if (IsGone())
        return;
    // commitId_ is 0 here, so this reads every bound control, unlike the single one in OnValue.
    UpdateData(true);
    UpdateData(false);
    DrawPreview();
    update();
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

// Leaves the panel open. Taking the focus from the name field makes it commit through eventFilter.
void CQorEditMapping::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

// The focus moves first, while the channel is still there to take a typed name; after close has
// run Release, OnName would find none. Calling close, not the base class's reject, brings the
// panel through closeEvent.
void CQorEditMapping::reject() {
    setFocus(Qt::OtherFocusReason);
    close();
}

void CQorEditMapping::closeEvent(QCloseEvent* event) {
    Release();
    event->accept();
}

// Only watches: the event goes on to the base class either way. The IsGone test covers the focus
// leaving the field after the mapping has been let go.
bool CQorEditMapping::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::FocusOut && !IsGone())
        OnName();
    return CQorEditDialog::eventFilter(watched, event);
}

// The constructor drew before the layout had given the preview its size, so it is drawn again at
// the size it is shown at.
void CQorEditMapping::showEvent(QShowEvent* event) {
    CQorEditDialog::showEvent(event);
    DrawPreview();
}

int CQorEditMapping::OnMessage(int32_t id, int32_t, intptr_t) {
    if (IsGone())
        return 0;
    switch (id) {
    case QOR_MESSAGE_ANIMATION_SETTIME:
        // At another time animated parameters have other values, so the fields and the picture are
        // renewed; the bindings still hold and no reload is needed.
        UpdateData(false);
        DrawPreview();
        return 1;
    // An undone change gives the record back under the panel.
    case QOR_MESSAGE_ANIMATION_UPDATE:
        LoadChannel(index_);
        return 0;
    default:
        return 0;
    }
}
