#pragma once

#include "core/QorColor.h"
#include "core/QorMessageClient.h"
#include "dialogs/framework/QorParameterDialogTemplate.h"
#include "dialogs/textures/QorTexturePreviewWorker.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQorGliderControl;
class CQorImagePreview;
class QButtonGroup;
class QorAnimatable;
class QProgressBar;
class QTimer;
class QorTexture;
class QorTextureDefinition;

// What tells one texture dialog from another: its rows (the parameter dialogs' row kinds), its
// preview and how a commit shows itself.
struct QorTextureDialogTemplate {
    enum Gliders : int32_t { kCommitOnChange, kCommitOnRelease };

    const char* className;
    // The texture class (its descriptor's class name) whose dialog this is.
    const char* engineClass;
    int32_t templateId;
    const char* title;
    // The preview's group title and control id; a progress bar (id not 0) makes the preview
    // cancellable with Escape.
    const char* previewGroup;
    int32_t previewId;
    int32_t progressId;
    std::vector<QorParameterDialogRow> rows;
    Gliders gliders = kCommitOnChange;
    // What a committed field does: mark the thumbnail, draw the preview.
    bool markOnCommit = false;
    bool previewOnCommit = true;
    // Whether a preview marks the thumbnail when it is done.
    bool previewMarks = true;
    // Whether a time change draws the preview again.
    bool redrawOnTime = false;
    // Plain fields the user only reads.
    std::vector<int32_t> readOnly{};
    // The preview starts mid-grey and is drawn on request only (the swatches show their colours).
    bool greyAtStart = false;
    // The preview shows the slice w = 0.5 of the 3D evaluation instead of the plane.
    bool preview3D = false;
};

// The base of the texture dialogs. The dialog edits a working copy of its texture's definition:
// the published definition, which other threads evaluate, is never written. Controls bind to the
// working copy's tracks; each commit records undo on the working copy (its state equals the
// published one), reads the controls into it and publishes a duplicate. Whenever the published
// definition changed under the dialog (undo, a script word, a keyed texture at a new time, keys
// set elsewhere) the dialog takes a fresh working copy and binds again, never inside a gesture.
// The texture is kept by resource id: undo and time changes replace its definition object.
//
// Previews are drawn by a worker thread from a snapshot of the working copy and shown row by row;
// a newer preview or the dialog's end stops a running one. Escape stops a cancellable preview:
// the finished rows stay, the rest black, and the status bar says kCanceled.
class CQorEditTextureDialog : public CQorEditDialogScrollable, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kCanceled = "Operation canceled.";
    static constexpr int32_t kStatusCanceled = 2;
    static constexpr int32_t kStatusError = 4;

    CQorEditTextureDialog(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition, QWidget* parent);
    ~CQorEditTextureDialog() override;

    const QorTextureDialogTemplate& GetTemplate() const { return layout_; }
    // The texture shown, looked up by its id; null once it is gone (or for a loose definition).
    QorTexture* GetTexture() const;
    // What the controls show and edit.
    QorTextureDefinition* GetWorkingCopy() const { return working_; }
    QWidget* GetControl(int32_t id) const;
    CQorImagePreview* GetPreview() const { return preview_; }
    QProgressBar* GetProgressBar() const { return progress_; }

    // Draws the preview from the working copy (finished later when a worker draws it).
    void UpdatePreview();
    bool IsPreviewRunning() const { return worker_.IsRunning(); }
    // Previews started since construction.
    int GetPreviewCount() const { return previewCount_; }

    void Refresh(bool redraw) override;
    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override;

protected:
    // Builds the rows and binds; the derived dialog then calls Finish at the end of its own
    // constructor, which shows the first preview and the values.
    void Finish();

    void DoDataExchange(QorControlExchange& exchange) override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The dialog's own values (plain fields, radio groups, lists), exchanged with its controls.
    virtual void ExchangeOwn(QorControlExchange& exchange) {}
    // A button, list, radio button or plain field of the dialog; true when it took it.
    virtual bool OnControl(int32_t id) { return false; }
    // Between reading the controls and publishing: keeps values in order, stores the dialog's own.
    virtual void AdjustRead(int32_t source) {}
    virtual void ApplyEnabling() {}
    // A fresh working copy came: the dialog's copies of it are read again; binds its own tables.
    virtual void ReloadFromDefinition() {}
    // Whether a commit from the control draws the preview.
    virtual bool PreviewsAfter(int32_t source) const { return layout_.previewOnCommit; }
    // The preview's pixel function over a snapshot of the working copy: Evaluate (x / w, y / h).
    virtual QorTexturePreviewWorker::PixelFunction PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot);
    // A preview drawn at once on this thread (image copies); false draws through the worker.
    virtual bool DrawDirect(CQorImagePreview& preview) { return false; }
    // Draws over a finished preview image (markers).
    virtual void DrawOver(CQorImagePreview& preview) {}
    // Fills the swatches with their colours.
    virtual void RefreshSwatches() {}

    // One commit of a field: record, read, publish, then mark and preview as the template says.
    void OnChange(int32_t source);
    bool CanCommit() const;
    bool Exchange(bool save);
    // Reads the one field a commit from the control changes (a glider's: its row's edit).
    bool ReadField(int32_t source);
    // Takes a fresh working copy when the published one changed, then records undo on it.
    void Record();
    // The working copy becomes the texture's definition (a duplicate of it).
    void Publish();
    // Replaces the working copy with the given one (which the dialog takes), publishes it.
    void Replace(QorTextureDefinition* copy);
    // Takes a fresh working copy when the published one changed under the dialog.
    void Sync();
    // Records undo on the working copy and remembers the step it filed, which Publish completes.
    void RecordOnWorkingCopy();
    // A change that may fail (a file load, a resample): made on a duplicate, which replaces the
    // working copy with one undo record when it succeeds; a failure changes nothing, records
    // nothing and shows the error text in the status bar (none: nothing shown). Then the
    // dialog's copies, the preview and the controls follow.
    bool ChangeWhole(const std::function<bool(QorTextureDefinition&)>& change, const char* failure);
    // Marks the texture's thumbnail out of date.
    void Mark();
    void ShowSwatch(int32_t id, const QorColor& colour);
    // "Pick Color..." of a colour parameter of the working copy: the picker, then undo, the
    // colour, keys on its three tracks when auto-key is on and the animation update; the preview
    // is drawn again whatever the answer.
    void PickColor(const char* name, const std::function<QorColor&(QorTextureDefinition&)>& colour);
    // Fills a texture list once with the textures there are now (item data the resource id),
    // without the texture itself when skipSelf, and selects the id.
    void FillTextureList(int32_t listId, bool skipSelf, int32_t selected);
    // The id the list's choice stands for: -1 for none or a texture that is gone.
    int32_t ChosenTexture(int32_t listId) const;
    // The open-file prompt; false on Cancel. folder keeps its trailing separator.
    static bool ChooseFile(const char* extension, const char* filter, const std::string& start, std::string& folder,
                           std::string& name);
    void ReportError(const char* text);
    void SetFieldText(int32_t id, const QString& text);
    // Binds the rows' controls to the table's tracks of their ids, and lets them go again.
    void BindTable(QorAnimatable& table, const std::vector<QorParameterDialogRow>& rows);
    void UnbindTable(QorAnimatable& table, const std::vector<QorParameterDialogRow>& rows);
    CQorGliderControl* GetGlider(int32_t id) const;
    bool IsGestureHeld() const { return gliderHeld_; }
    // The index-th run of radio buttons, in row order.
    QButtonGroup* GetRadioGroup(size_t index) const {
        return index < radioGroups_.size() ? radioGroups_[index] : nullptr;
    }

private:
    void Build();
    void Bind();
    void TakeWorkingCopy();
    bool IsStale() const;
    // The texture's definition is of another type than the one this dialog edits.
    bool IsOtherType() const;
    void OnNotify(int id, int code);
    bool Handle(int32_t id);
    void OnGliderPress();
    void OnGliderChange(int32_t id);
    void OnGliderRelease();
    void PollPreview();
    void FinishPreview(bool canceled);
    void Follow(int32_t id);

    const QorTextureDialogTemplate& layout_;
    int32_t textureId_ = -1;
    // The definition type this dialog edits: the one it was made for.
    int32_t typeId_ = 0;
    // A definition without a texture is edited in place.
    QorTextureDefinition* loose_ = nullptr;
    std::unique_ptr<QorTextureDefinition> owned_;
    QorTextureDefinition* working_ = nullptr;
    // The published definition the working copy was taken from or published as.
    std::shared_ptr<QorTextureDefinition> seen_;

    CQorImagePreview* preview_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<QPointer<QObject>> controls_;
    std::vector<QButtonGroup*> radioGroups_;
    QTimer* poll_ = nullptr;
    QorTexturePreviewWorker worker_;
    bool cancellableRunning_ = false;
    int previewCount_ = 0;
    bool exchanging_ = false;
    bool committing_ = false;
    bool gliderHeld_ = false;
    int32_t heldGlider_ = 0;
    // The sequence number of the last undo step this dialog filed.
    int32_t recorded_ = INT32_MIN;
    bool pendingRefresh_ = false;
    bool finished_ = false;
};
