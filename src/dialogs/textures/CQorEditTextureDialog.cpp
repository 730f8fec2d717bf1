/*
 * Runs a texture panel built from a table of rows and edits a working copy of a registered
 * texture's definition instead of the published one. A commit records undo, reads the changed
 * control into the working copy, publishes a duplicate and refreshes the preview; changes from
 * elsewhere arrive as messages and replace the working copy. The preview is drawn by a worker from
 * its own snapshot and collected by a timer. exchanging_ and committing_ keep the dialog from
 * reacting to its own updates, and gliderHeld_ holds back replacement during a drag. Finish must
 * follow construction, as nothing can be committed before it.
 */
#include "dialogs/textures/CQorEditTextureDialog.h"

#include "dialogs/framework/QorDialogControls.h"
#include "core/QorAnimationTime.h"
#include "core/QorCancel.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureSources.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorControlNotification.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace {

constexpr int kTextureEditWidth = 80;
constexpr int kPreviewSide = 164;
constexpr int kDialogPollMilliseconds = 10;

using dialog_controls::FindControl;
using dialog_controls::FlagScope;

// Holds the edit lock while the dialog is built, leaving the keyboard focus where it is; a lock
// another holds is left alone.
class BuildLock {
public:
    BuildLock() : global_(QorStructGlobal::Global()) {
        // Forgetting a lock that is already held keeps the destructor from releasing what this
        // object did not take.
        if (global_ != nullptr && global_->HasEditFocus())
            global_ = nullptr;
        if (global_ != nullptr)
            global_->SetEditFocus(true, false);
    }
    ~BuildLock() {
        if (global_ != nullptr)
            global_->SetEditFocus(false, false);
    }
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

private:
    QorStructGlobal* global_;
};

bool IsLocked() {
    const QorStructGlobal* global = QorStructGlobal::Global();
    return global != nullptr && global->HasEditFocus();
}

} // namespace

// Remembers a registered texture by id rather than by pointer, so a texture that has since gone is
// noticed at the next lookup. A definition that is not the one its registered texture publishes
// counts as loose and is edited in place. Build has to run before TakeWorkingCopy, which binds the
// definition's tracks to the controls.
CQorEditTextureDialog::CQorEditTextureDialog(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition,
                                             QWidget* parent)
    : CQorEditDialogScrollable(parent), layout_(layout) {
    setObjectName(QString::fromLatin1(layout.className));
    setFocusPolicy(Qt::StrongFocus);
    QorTexture* texture = definition != nullptr ? definition->GetOwner() : nullptr;
    if (texture != nullptr && texture->GetDefinition().get() == definition &&
        QorTextureSources::Find(texture->GetId()) == texture)
        textureId_ = texture->GetId();
    else
        loose_ = definition;
    typeId_ = definition != nullptr ? definition->GetTypeId() : 0;
    BuildLock lock;
    Build();
    TakeWorkingCopy();
    poll_ = new QTimer(this);
    poll_->setInterval(kDialogPollMilliseconds);
    connect(poll_, &QTimer::timeout, this, &CQorEditTextureDialog::PollPreview);
}

// Leaves the bus first so that no message reaches a dialog being taken apart, then stops the
// worker. The child controls are destroyed later, by the base class, so their signals are cut
// here; a QPointer is null for a control that has already gone.
CQorEditTextureDialog::~CQorEditTextureDialog() {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->RemoveClient(this);
    Detach();
    worker_.Stop();
    if (cancellableRunning_)
        qApp->removeEventFilter(this);
    for (const QPointer<QObject>& control : controls_)
        if (control != nullptr)
            disconnect(control, nullptr, this, nullptr);
}

// Fills the controls and the first preview, then opens the dialog for input. finished_ is set and
// the bus joined only at the end, so neither notifications nor messages can commit or reload
// halfway through.
void CQorEditTextureDialog::Finish() {
    {
        BuildLock lock;
        ReloadFromDefinition();
        Exchange(false);
        if (layout_.greyAtStart) {
            RefreshSwatches();
            preview_->AllocateBuffer(nullptr, nullptr);
            preview_->Fill(QorColor(0.5f, 0.5f, 0.5f, 1.0f));
            preview_->update();
        } else {
            UpdatePreview();
        }
        if (progress_ != nullptr)
            progress_->setValue(0);
    }
    finished_ = true;
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->AddClient(this);
}

QorString CQorEditTextureDialog::GetClientName() const {
    return QorString(layout_.className);
}

// Looked up anew on each call; null means a loose definition or a texture no longer registered.
QorTexture* CQorEditTextureDialog::GetTexture() const {
    return textureId_ >= 0 ? QorTextureSources::Find(textureId_) : nullptr;
}

QWidget* CQorEditTextureDialog::GetControl(int32_t id) const {
    return FindControl(*this, id);
}

// Walks the layout table once and creates the controls in its order. A group row redirects the
// following rows into a new box until an end-group row leads back to the outer grid. Controls that
// report to the dialog are also stored in controls_, where the destructor and GetGlider find them.
void CQorEditTextureDialog::Build() {
    using Row = QorParameterDialogRow;
    QWidget* content = GetContent();
    auto* top = new QVBoxLayout(content);
    top->setContentsMargins(2, 2, 2, 2);
    auto* frame = new QGroupBox(QString::fromUtf8(layout_.title), content);
    top->addWidget(frame);
    top->addStretch(1);
    auto* outer = new QGridLayout(frame);
    outer->setColumnStretch(0, 1);

    auto* previewBox = new QGroupBox(QString::fromUtf8(layout_.previewGroup), content);
    auto* previewLayout = new QVBoxLayout(previewBox);
    preview_ = new CQorImagePreview(content);
    preview_->setProperty("controlId", layout_.previewId);
    preview_->setFixedSize(kPreviewSide, kPreviewSide);
    previewLayout->addWidget(preview_, 0, Qt::AlignHCenter);
    if (layout_.progressId != 0) {
        progress_ = new QProgressBar(content);
        progress_->setProperty("controlId", layout_.progressId);
        progress_->setRange(0, 1000);
        progress_->setValue(0);
        progress_->setTextVisible(false);
        previewLayout->addWidget(progress_);
    }
    outer->addWidget(previewBox, 0, 0, 1, 3);

    QGridLayout* grid = outer;
    QButtonGroup* radios = nullptr;
    QGridLayout* radioRow = nullptr;
    auto listen = [this](auto* control) {
        using Control = std::remove_pointer_t<decltype(control)>;
        connect(control, &Control::Notify, this, &CQorEditTextureDialog::OnNotify);
        controls_.emplace_back(control);
    };
    for (const Row& row : layout_.rows) {
        // A run of radio rows shares one button group; a row of another kind ends the run, so the
        // next radio row starts a new group.
        if (row.kind != Row::kRadio)
            radios = nullptr;
        const int at = grid->rowCount();
        switch (row.kind) {
        case Row::kGroup: {
            auto* box = new QGroupBox(QString::fromUtf8(row.label), content);
            outer->addWidget(box, outer->rowCount(), 0, 1, 3);
            grid = new QGridLayout(box);
            grid->setColumnStretch(0, 1);
            break;
        }
        case Row::kEndGroup:
            grid = outer;
            break;
        case Row::kText:
            grid->addWidget(new QLabel(QString::fromUtf8(row.label), content), at, 0, 1, 3);
            break;
        case Row::kCheck:
        case Row::kFieldCheck: {
            auto* check = new CQorCheckButton(QString::fromUtf8(row.label), content, row.id);
            listen(check);
            grid->addWidget(check, at, 0, 1, 3);
            break;
        }
        case Row::kEdit:
        case Row::kField: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* edit = new CQorParameterEdit(content, row.id);
            edit->setFixedWidth(kTextureEditWidth);
            label->setBuddy(edit);
            if (row.kind == Row::kField) {
                edit->SetBackColor(Qt::white);
                edit->SetTextColor(Qt::black);
                if (std::find(layout_.readOnly.begin(), layout_.readOnly.end(), row.id) != layout_.readOnly.end())
                    edit->setReadOnly(true);
            }
            listen(edit);
            grid->addWidget(label, at, 0);
            grid->addWidget(edit, at, 1);
            if (row.glider > 0) {
                auto* glider = new CQorGliderControl(content, row.glider);
                // The focus stays in the dialog when a drag ends.
                glider->SetReturnFocus(false);
                listen(glider);
                grid->addWidget(glider, at, 2);
            }
            break;
        }
        case Row::kList: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            // A row without items gets a sorted list to be filled later; fixed items keep their
            // table order, with their index as data.
            QComboBox* list = row.items.empty() ? new CQorSortedComboBox(content, row.id) : new QComboBox(content);
            list->setProperty("controlId", row.id);
            for (size_t i = 0; i < row.items.size(); ++i)
                list->addItem(QString::fromUtf8(row.items[i]), static_cast<int>(i));
            list->setCurrentIndex(-1);
            label->setBuddy(list);
            // activated is emitted for the user's choices but not for setCurrentIndex, so showing
            // a value does not commit it.
            connect(list, &QComboBox::activated, this, [this, id = row.id] {
                if (!exchanging_ && CanCommit())
                    Handle(id);
            });
            controls_.emplace_back(list);
            grid->addWidget(label, at, 0);
            grid->addWidget(list, at, 1, 1, 2);
            break;
        }
        case Row::kButton: {
            auto* button = new QPushButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, id = row.id] {
                if (!exchanging_ && CanCommit())
                    Handle(id);
            });
            controls_.emplace_back(button);
            grid->addWidget(button, at, 0, 1, 3);
            break;
        }
        case Row::kSwatch: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            auto* swatch = new CQorImagePreview(content);
            swatch->setProperty("controlId", row.id);
            swatch->setFixedSize(kTextureEditWidth, 20);
            grid->addWidget(label, at, 0);
            grid->addWidget(swatch, at, 1);
            break;
        }
        case Row::kRadio: {
            if (radios == nullptr) {
                radios = new QButtonGroup(this);
                radioGroups_.push_back(radios);
                radioRow = new QGridLayout();
                grid->addLayout(radioRow, at, 0, 1, 3);
            }
            auto* button = new QRadioButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            radios->addButton(button, row.value);
            connect(button, &QRadioButton::clicked, this, [this, id = row.id] {
                if (!exchanging_ && CanCommit())
                    Handle(id);
            });
            controls_.emplace_back(button);
            radioRow->addWidget(button, 0, static_cast<int>(radios->buttons().size()) - 1);
            break;
        }
        case Row::kStepper:
        case Row::kSourceList:
        case Row::kTextField:
        case Row::kTable:
        case Row::kSlider:
            // Rows of the constructor dialogs: no texture table has them.
            break;
        }
    }
}

void CQorEditTextureDialog::Bind() {
    QorAnimatable& table = working_->GetAnimatable();
    BindTable(table, layout_.rows);
}

// Connects edit and check rows to the table entries with the same id, and an edit row's glider
// with its drag and click steps. Rows of kind kField and kFieldCheck are left out.
void CQorEditTextureDialog::BindTable(QorAnimatable& table, const std::vector<QorParameterDialogRow>& rows) {
    for (const QorParameterDialogRow& row : rows) {
        if (row.kind != QorParameterDialogRow::kEdit && row.kind != QorParameterDialogRow::kCheck)
            continue;
        if (auto* control = dynamic_cast<QorParameterControl*>(FindControl(*this, row.id)))
            table.BindControl(row.id, control);
        if (row.kind != QorParameterDialogRow::kEdit || row.glider <= 0)
            continue;
        if (CQorGliderControl* glider = GetGlider(row.glider))
            table.BindSpinner(row.glider, glider, row.dragStep, row.clickStep);
    }
}

void CQorEditTextureDialog::UnbindTable(QorAnimatable& table, const std::vector<QorParameterDialogRow>& rows) {
    for (const QorParameterDialogRow& row : rows) {
        if (row.kind != QorParameterDialogRow::kEdit && row.kind != QorParameterDialogRow::kCheck)
            continue;
        // The controls forget the tracks too: they may go before the controls do.
        if (auto* control = dynamic_cast<QorParameterControl*>(FindControl(*this, row.id)))
            control->SetController(nullptr);
        table.BindControl(row.id, nullptr);
        if (CQorGliderControl* glider = row.kind == QorParameterDialogRow::kEdit ? GetGlider(row.glider) : nullptr) {
            glider->SetController(nullptr);
            table.BindSpinner(row.glider, nullptr, 0.0, 0.0);
        }
    }
}

CQorGliderControl* CQorEditTextureDialog::GetGlider(int32_t id) const {
    if (id <= 0)
        return nullptr;
    for (const QPointer<QObject>& object : controls_)
        if (auto* glider = qobject_cast<CQorGliderControl*>(object.data());
            glider != nullptr && glider->property("controlId").toInt() == id)
            return glider;
    return nullptr;
}

// Drops the current copy together with edits not yet published and starts again from what the
// texture publishes now. A loose definition is not copied: working_ then points at it without
// owning it, so edits take effect directly. working_ can be null afterwards, for instance if the
// texture has no definition.
void CQorEditTextureDialog::TakeWorkingCopy() {
    // The old copy's tracks let their controls go before the new ones bind them.
    working_ = nullptr;
    owned_.reset();
    if (QorTexture* texture = GetTexture()) {
        // seen_ shares ownership, so the old definition's address cannot be reused while IsStale
        // compares against it.
        seen_ = texture->GetDefinition();
        if (seen_ != nullptr) {
            owned_.reset(seen_->Duplicate(texture));
            working_ = owned_.get();
        }
    } else {
        seen_.reset();
        working_ = loose_;
    }
    if (working_ != nullptr)
        Bind();
    pendingRefresh_ = false;
}

// The type is fixed when the dialog opens; if the texture has since been given a definition of
// another type, the rows no longer fit it and commits are refused.
bool CQorEditTextureDialog::IsOtherType() const {
    const QorTexture* texture = GetTexture();
    const std::shared_ptr<QorTextureDefinition> published = texture != nullptr ? texture->GetDefinition() : nullptr;
    return published != nullptr && published->GetTypeId() != typeId_;
}

bool CQorEditTextureDialog::IsStale() const {
    const QorTexture* texture = GetTexture();
    return texture != nullptr && texture->GetDefinition() != seen_;
}

// Reads the controls with save true and shows the definition with save false. exchanging_ mutes
// the notifications this causes, and clearing the modified marks afterwards means that OnNotify
// takes the shown texts for untouched.
bool CQorEditTextureDialog::Exchange(bool save) {
    FlagScope exchanging(exchanging_);
    const bool read = UpdateData(save);
    if (!save)
        for (CQorParameterEdit* edit : findChildren<CQorParameterEdit*>())
            edit->setModified(false);
    return read;
}

// Reads one field into the working copy. A glider is translated to the field of its row first:
// with a field 10 whose glider is 20, a source of 20 reads field 10. An id of 0 or less has no
// field, which counts as success.
bool CQorEditTextureDialog::ReadField(int32_t source) {
    // A glider commits the field of its row.
    int32_t id = source;
    for (const QorParameterDialogRow& row : layout_.rows)
        if (row.kind == QorParameterDialogRow::kEdit && row.glider > 0 && row.glider == source)
            id = row.id;
    if (id <= 0)
        return true;
    FlagScope exchanging(exchanging_);
    return UpdateField(id);
}

void CQorEditTextureDialog::DoDataExchange(QorControlExchange& exchange) {
    CQorEditDialogScrollable::DoDataExchange(exchange);
    if (working_ == nullptr)
        return;
    working_->GetAnimatable().DoDataExchange(exchange);
    ExchangeOwn(exchange);
    if (!exchange.IsReading())
        ApplyEnabling();
}

void CQorEditTextureDialog::OnOK() {
    // The field loses the focus and commits; the focus stays in the dialog.
    setFocus(Qt::OtherFocusReason);
}

// The gate in front of the user's changes: it needs a finished, attached dialog with a definition,
// no exchange under way, a free edit lock and a texture still of the dialog's type.
bool CQorEditTextureDialog::CanCommit() const {
    return finished_ && working_ != nullptr && !IsDetached() && !exchanging_ && !IsLocked() && !IsOtherType();
}

// Sync must come before the undo step is taken, or the step would hold an outdated state and the
// change would go into an outdated copy.
void CQorEditTextureDialog::Record() {
    Sync();
    RecordOnWorkingCopy();
}

// RecordUndo may push nothing, so the newest record is compared before and after. recorded_
// changes only if a new one appeared; otherwise it goes on naming the earlier step, such as the
// one taken when a glider was pressed.
void CQorEditTextureDialog::RecordOnWorkingCopy() {
    QorHistoryManager* history = QorTextureDefinition::GetHistoryManager();
    const QorHistoryRecord* newest = history != nullptr ? history->GetUndoAt(0) : nullptr;
    working_->RecordUndo();
    const QorHistoryRecord* pushed = history != nullptr ? history->GetUndoAt(0) : nullptr;
    if (pushed != nullptr && pushed != newest)
        recorded_ = pushed->GetSequence();
}

// Fetches the published definition if it changed behind the dialog, except during a drag. The
// controls are not refreshed here, because a caller such as OnChange still has to read what the
// user entered.
void CQorEditTextureDialog::Sync() {
    if (!gliderHeld_ && (pendingRefresh_ || IsStale())) {
        TakeWorkingCopy();
        ReloadFromDefinition();
    }
}

// Applies a change that affects the definition as a whole. For a registered texture the change
// runs on a duplicate, so on failure the working copy and the history stay as they were; on
// success the duplicate becomes the new working copy. A loose definition is changed in place, so
// its undo step has to be taken before the change.
bool CQorEditTextureDialog::ChangeWhole(const std::function<bool(QorTextureDefinition&)>& change, const char* failure) {
    Sync();
    QorTexture* texture = GetTexture();
    if (texture == nullptr) {
        RecordOnWorkingCopy();
        if (!change(*working_))
            return false;
    } else {
        std::unique_ptr<QorTextureDefinition> copy(working_->Duplicate(texture));
        if (!change(*copy)) {
            if (failure != nullptr)
                ReportError(failure);
            return false;
        }
        RecordOnWorkingCopy();
        Replace(copy.release());
    }
    ReloadFromDefinition();
    UpdatePreview();
    Exchange(false);
    return true;
}

// Gives the texture a duplicate, so later edits of the working copy do not reach the published
// definition. Taking it over as seen_ keeps the dialog from treating its own commit as a change
// from outside. Nothing happens for a loose definition, whose edits are already in place.
void CQorEditTextureDialog::Publish() {
    QorTexture* texture = GetTexture();
    if (texture == nullptr || working_ == nullptr)
        return;
    // What the texture announces meanwhile is this dialog's own change.
    FlagScope committing(committing_);
    texture->SetDefinition(working_->Duplicate(texture));
    seen_ = texture->GetDefinition();
    // The step this commit belongs to keeps the state it left, so that its undo gives back only
    // what it changed.
    if (QorHistoryManager* history = QorTextureDefinition::GetHistoryManager())
        if (QorHistoryRecord* newest = history->GetUndoAt(0);
            newest != nullptr && newest->GetSequence() == recorded_ && newest->GetResource(0) == texture &&
            newest->GetKind() == QorTextureDefinition::kUndoDefinitionChange)
            QorShaderUndoRedoAgent::NoteEditDone(*newest);
}

// Takes ownership of copy on each path. The old copy is destroyed before the new one is bound, the
// same order as in TakeWorkingCopy.
void CQorEditTextureDialog::Replace(QorTextureDefinition* copy) {
    if (copy == nullptr)
        return;
    if (GetTexture() == nullptr) {
        // A loose definition is edited in place; a replacement would have nowhere to go.
        delete copy;
        return;
    }
    working_ = nullptr;
    owned_.reset(copy);
    working_ = copy;
    Bind();
    Publish();
}

void CQorEditTextureDialog::Mark() {
    if (QorTexture* texture = GetTexture())
        texture->MarkPreviewChanged();
}

// One commit from start to end. Undo is recorded before the field is read so that it holds the old
// value; AdjustRead may correct the value before it is published, and the final Exchange shows the
// result. committing_ makes OnMessage ignore what the commit announces, which would otherwise
// replace the working copy in the middle of it.
void CQorEditTextureDialog::OnChange(int32_t source) {
    if (!CanCommit())
        return;
    FlagScope committing(committing_);
    Record();
    ReadField(source);
    AdjustRead(source);
    Publish();
    if (layout_.markOnCommit)
        Mark();
    if (PreviewsAfter(source))
        UpdatePreview();
    Exchange(false);
}

// Sorts notifications by sender. Gliders go through press, change and release; an edit counts when
// its gesture ends and the user has typed in it; other controls count when clicked. OnControl,
// through Handle, gets the first say, and OnChange follows only if it returns false.
void CQorEditTextureDialog::OnNotify(int id, int code) {
    if (IsDetached() || exchanging_)
        return;
    QObject* sender = QObject::sender();
    if (qobject_cast<CQorGliderControl*>(sender) != nullptr) {
        if (code == QorControlNotification::kGestureStart) {
            heldGlider_ = id;
            OnGliderPress();
        } else if (code == QorControlNotification::kValueWritten) {
            OnGliderChange(id);
        } else if (code == QorControlNotification::kGestureEnd) {
            OnGliderRelease();
        }
        return;
    }
    if (qobject_cast<CQorParameterEdit*>(sender) != nullptr) {
        if (code != QorControlNotification::kGestureEnd)
            return;
        // Leaving a field the user did not type in commits nothing.
        if (auto* edit = qobject_cast<CQorParameterEdit*>(sender); edit->isReadOnly() || !edit->isModified())
            return;
    } else if (code != QorControlNotification::kClicked) {
        return;
    }
    if (!CanCommit() || Handle(id))
        return;
    OnChange(id);
}

bool CQorEditTextureDialog::Handle(int32_t id) {
    // What the texture announces while a handler runs is the handler's own change.
    FlagScope committing(committing_);
    return OnControl(id);
}

// Takes the undo step for the drag at its start. If committing is refused, gliderHeld_ stays false
// and the release commits nothing.
void CQorEditTextureDialog::OnGliderPress() {
    if (!CanCommit())
        return;
    Record();
    gliderHeld_ = true;
}

// The glider has already written its value, so the edit is refreshed first, because OnChange reads
// the row's field and not the glider. With kCommitOnRelease the number follows the drag but the
// texture waits for the release. Otherwise each step is published, with its undo step suppressed
// because the press took one.
void CQorEditTextureDialog::OnGliderChange(int32_t id) {
    if (!CanCommit())
        return;
    Exchange(false);
    if (layout_.gliders == QorTextureDialogTemplate::kCommitOnRelease)
        return;
    working_->SuppressNextUndo();
    OnChange(id);
}

// Commits the drag for kCommitOnRelease layouts; in the other mode the changes were published
// along the way. A refresh postponed during the drag stays pending until the next Sync, Follow or
// colour pick.
void CQorEditTextureDialog::OnGliderRelease() {
    const bool held = gliderHeld_;
    gliderHeld_ = false;
    setFocus(Qt::OtherFocusReason);
    if (!held || layout_.gliders != QorTextureDialogTemplate::kCommitOnRelease || working_ == nullptr)
        return;
    working_->SuppressNextUndo();
    if (!CanCommit())
        return;
    FlagScope committing(committing_);
    // Record is avoided here: gliderHeld_ is already false, so its Sync could take a fresh copy
    // and lose the dragged value.
    RecordOnWorkingCopy();
    ReadField(heldGlider_);
    AdjustRead(heldGlider_);
    Publish();
    if (layout_.markOnCommit)
        Mark();
    UpdatePreview();
    Exchange(false);
}

// The returned function shares ownership of the snapshot, which stays alive as long as the worker
// holds the function. Pixels become fractions of the size: x 82 of w 164 gives 0.5, and the cast
// keeps the division from being an integer one. With preview3D the image shows the slice at 0.5.
QorTexturePreviewWorker::PixelFunction
CQorEditTextureDialog::PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot) {
    if (layout_.preview3D)
        return [snapshot](int32_t x, int32_t y, int32_t w, int32_t h) {
            return snapshot->Evaluate3D(static_cast<double>(x) / w, static_cast<double>(y) / h, 0.5).ToARGB();
        };
    return [snapshot](int32_t x, int32_t y, int32_t w, int32_t h) {
        return snapshot->Evaluate(static_cast<double>(x) / w, static_cast<double>(y) / h).ToARGB();
    };
}

// Stops the running draw, the timer and the Escape filter before it starts anew. If DrawDirect
// paints the image itself, or there is nothing to draw, the result is shown at once and no worker
// starts.
void CQorEditTextureDialog::UpdatePreview() {
    ++previewCount_;
    RefreshSwatches();
    // A running draw is let go: the new one replaces it.
    worker_.Start(0, 0, false, nullptr);
    poll_->stop();
    if (cancellableRunning_) {
        qApp->removeEventFilter(this);
        cancellableRunning_ = false;
    }
    int32_t w = 0;
    int32_t h = 0;
    preview_->AllocateBuffer(&w, &h);
    preview_->Fill(QorColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (DrawDirect(*preview_) || working_ == nullptr || w <= 0 || h <= 0) {
        DrawOver(*preview_);
        preview_->update();
        return;
    }
    QorTexture* texture = GetTexture();
    // The worker gets its own copy, because the working copy can change or be destroyed while rows
    // are still being computed.
    std::shared_ptr<const QorTextureDefinition> snapshot;
    if (texture != nullptr)
        snapshot.reset(working_->Duplicate(texture));
    else
        snapshot.reset(working_->Clone(nullptr));
    const bool cancellable = progress_ != nullptr;
    if (cancellable) {
        // An Escape left over from an earlier run would otherwise cancel this one at once.
        QorCancel::Clear();
        qApp->installEventFilter(this);
        cancellableRunning_ = true;
        progress_->setValue(0);
    }
    worker_.Start(w, h, cancellable, PreviewPixels(snapshot));
    poll_->start();
}

void CQorEditTextureDialog::PollPreview() {
    int32_t progress = 0;
    const QorTexturePreviewWorker::State state = worker_.TakeRows(preview_->GetBufferPixels(), progress);
    if (state == QorTexturePreviewWorker::State::kRunning) {
        if (progress_ != nullptr)
            progress_->setValue(progress);
        preview_->update();
        return;
    }
    FinishPreview(state == QorTexturePreviewWorker::State::kCanceled);
}

// Runs after a canceled draw as well: the rows already drawn stay visible, and the mark and
// DrawOver are still done.
void CQorEditTextureDialog::FinishPreview(bool canceled) {
    poll_->stop();
    if (cancellableRunning_) {
        qApp->removeEventFilter(this);
        cancellableRunning_ = false;
    }
    if (progress_ != nullptr)
        progress_->setValue(0);
    if (canceled)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->PostStatusText(kCanceled, kStatusCanceled);
    if (layout_.previewMarks)
        Mark();
    DrawOver(*preview_);
    preview_->update();
}

bool CQorEditTextureDialog::eventFilter(QObject* watched, QEvent* event) {
    // While a cancellable preview runs, Escape anywhere raises the engine's cancel flag.
    if (cancellableRunning_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        QorCancel::Set();
    return CQorEditDialogScrollable::eventFilter(watched, event);
}

void CQorEditTextureDialog::ShowSwatch(int32_t id, const QorColor& colour) {
    if (auto* swatch = dynamic_cast<CQorImagePreview*>(FindControl(*this, id)))
        swatch->ShowColor(colour);
}

// Lets the user pick a colour and commits it as one step. A stale copy is renewed first, so the
// picker starts from the current colour. Canceling records nothing.
void CQorEditTextureDialog::PickColor(const char* name, const std::function<QorColor&(QorTextureDefinition&)>& colour) {
    if (!CanCommit())
        return;
    if (pendingRefresh_ || IsStale()) {
        TakeWorkingCopy();
        ReloadFromDefinition();
        Exchange(false);
    }
    QorColor chosen = colour(*working_);
    if (CQorEditColorPicker::Choose(nullptr, chosen)) {
        FlagScope committing(committing_);
        RecordOnWorkingCopy();
        // The colour is looked up again instead of keeping a reference, since a message handled
        // while the picker is open can replace the working copy.
        colour(*working_) = chosen;
        // With auto key on, the colour's tracks get a key at the current time; for the name Color
        // these are Color.Red, Color.Green and Color.Blue. A missing track is skipped.
        if (QorAnimationTime::Get().IsAutoKey())
            for (const char* channel : {".Red", ".Green", ".Blue"})
                if (QorController* track = working_->GetAnimatable().Find(QorString(name) + channel))
                    track->SetKeyAtCurrentTime();
        Publish();
        Send(QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
        Exchange(false);
    }
    UpdatePreview();
}

// Appends to what the list already holds, so a caller that refills it must clear it first. A
// selected id below 0, or one not in the list, leaves no choice.
void CQorEditTextureDialog::FillTextureList(int32_t listId, bool skipSelf, int32_t selected) {
    auto* list = qobject_cast<QComboBox*>(FindControl(*this, listId));
    QorResourceManager* resources = QorTextureSources::GetResourceManager();
    if (list == nullptr || resources == nullptr)
        return;
    FlagScope exchanging(exchanging_);
    const int32_t count = resources->GetCount(QorResource::kTexture, false);
    for (int32_t i = 0; i < count; ++i) {
        QorResource* resource = resources->GetByType(QorResource::kTexture, i, false, false);
        if (resource == nullptr || (skipSelf && resource->GetId() == textureId_))
            continue;
        const QString name = QString::fromUtf8(resource->GetName().ToStdString());
        if (auto* sorted = qobject_cast<CQorSortedComboBox*>(list))
            sorted->AddSortedItem(name, resource->GetId());
        else
            list->addItem(name, resource->GetId());
    }
    list->setCurrentIndex(selected < 0 ? -1 : list->findData(selected));
}

// The listed texture may have been removed since the list was filled, so the id is checked again;
// -1 stands for no choice.
int32_t CQorEditTextureDialog::ChosenTexture(int32_t listId) const {
    const auto* list = qobject_cast<const QComboBox*>(FindControl(*this, listId));
    if (list == nullptr || list->currentIndex() < 0)
        return -1;
    const int32_t id = list->currentData().toInt();
    return QorTextureSources::Find(id) != nullptr ? id : -1;
}

// Returns false and leaves folder and name alone if the user cancels. A leading dot is cut from
// the extension, and the path is split behind its last separator: maps/wood.png gives the folder
// maps/ and the name wood.png, while a bare file name gives an empty folder.
bool CQorEditTextureDialog::ChooseFile(const char* extension, const char* filter, const std::string& start,
                                       std::string& folder, std::string& name) {
    QorFileRequest request;
    request.folder = start;
    request.defaultExtension = extension[0] == '.' ? extension + 1 : extension;
    request.filter = filter;
    std::string path;
    if (!QorPrompt::OpenFile(request, path) || path.empty())
        return false;
    const size_t cut = path.find_last_of("/\\");
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    folder = path.substr(0, path.size() - name.size());
    return true;
}

void CQorEditTextureDialog::ReportError(const char* text) {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->PostStatusText(text, kStatusError);
}

void CQorEditTextureDialog::SetFieldText(int32_t id, const QString& text) {
    if (auto* edit = qobject_cast<CQorParameterEdit*>(FindControl(*this, id)))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(FindControl(*this, id)))
        label->setText(text);
}

void CQorEditTextureDialog::Refresh(bool redraw) {
    if (!redraw || IsDetached() || exchanging_)
        return;
    Follow(QOR_MESSAGE_TEXTURE_CHANGED);
}

// Brings the dialog up to date with a change from outside. During a drag the refresh is only
// noted, as a new copy would pull the track away from the glider. A pure time change keeps the
// copy and just shows the values at the new time.
void CQorEditTextureDialog::Follow(int32_t id) {
    // A definition of another type is its own panel's: this one keeps its copy until its host replaces it.
    if ((GetTexture() == nullptr && loose_ == nullptr) || IsOtherType())
        return;
    if (gliderHeld_) {
        pendingRefresh_ = true;
        return;
    }
    // Must be read before TakeWorkingCopy, which sets seen_ to the published definition and so
    // makes the answer false.
    const bool stale = IsStale();
    if (stale || id != QOR_MESSAGE_ANIMATION_SETTIME) {
        TakeWorkingCopy();
        ReloadFromDefinition();
    }
    Exchange(false);
    if (id == QOR_MESSAGE_ANIMATION_SETTIME ? layout_.redrawOnTime : stale)
        UpdatePreview();
}

// Messages are ignored while the dialog commits or exchanges, since they can then stem from its
// own work, and before Finish is done.
int CQorEditTextureDialog::OnMessage(int32_t id, int32_t, intptr_t) {
    const bool follows = (id >= QOR_MESSAGE_TEXTURE_ADDED && id <= QOR_MESSAGE_TEXTURE_CHANGED) ||
                         id == QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_DEFINITION ||
                         id == QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE || id == QOR_MESSAGE_ANIMATION_SETTIME ||
                         id == QOR_MESSAGE_ANIMATION_UPDATE;
    if (!follows || committing_ || exchanging_ || IsDetached() || !finished_)
        return 0;
    Follow(id);
    return 0;
}
