#pragma once

#include "core/QorMessageClient.h"
#include "core/QorString.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>
#include <memory>

class CQorCheckButton;
class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class QorGlobal;
class QorHistoryRecord;
class QorMappingChannel;
class QorMappingEditorHandle;
class QorSurfaceInfo;
class QorSurfaceMapping;
class QorTextureBitmap;

// "Adjust Mapping": the four texture-coordinate channels of one surface's mapping, one at a time,
// with a preview of a test picture seen through the channel. Every change is one "Surface Mapping
// Change" step holding the whole surface record as it was; a glider drag is one step. A field left
// as it was, or a glider pressed at its limit, files no step: it must not cost the user the Redo.
//
// The mapping owns a handle to the panel (QorMappingEditorHandle); the mapping's end detaches the
// panel and lets it go, and a panel the user closes tells the mapping first.
class CQorEditMapping : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Adjust Mapping";
    static constexpr const char* kClientName = "CQorEditMapping";
    static constexpr int kPictureSize = 48;

    // Offsets then scales, U, V, W.
    enum Row : int32_t { kOffsetU, kOffsetV, kOffsetW, kScaleU, kScaleV, kScaleW, kRowCount };

    // The engine outlives the panel; the record and mapping are the mapping's owner's.
    CQorEditMapping(QorGlobal& global, QorSurfaceInfo* record, QorSurfaceMapping* mapping, const QorString& suffix,
                    QWidget* parent = nullptr);
    ~CQorEditMapping() override;

    void Attach(QorMappingEditorHandle* handle) { handle_ = handle; }
    // The handle went with the mapping: nothing of it may be touched any more.
    void Detach();
    bool IsGone() const { return mapping_ == nullptr; }

    // The channel (0 to 3) into the controls.
    void LoadChannel(int index);
    int GetChannelIndex() const { return index_; }
    void PreviousChannel();
    void NextChannel();
    // The test picture through the channel, into the preview.
    void DrawPreview();
    void Refresh(bool redraw) override;

    CQorParameterEdit* GetEdit(Row row) const { return edits_[static_cast<size_t>(row)]; }
    CQorGliderControl* GetGlider(Row row) const { return gliders_[static_cast<size_t>(row)]; }
    CQorCheckButton* GetFlip(int axis) const { return flips_[static_cast<size_t>(axis)]; }
    QComboBox* GetWrapCombo(int axis) const { return wraps_[static_cast<size_t>(axis)]; }
    QLineEdit* GetNameEdit() const { return name_; }
    QLineEdit* GetChannelField() const { return channelField_; }
    QPushButton* GetPreviousButton() const { return previous_; }
    QPushButton* GetNextButton() const { return next_; }
    QPushButton* GetPreviewButton() const { return previewButton_; }
    QPushButton* GetKeyButton() const { return key_; }
    CQorImagePreview* GetPreview() const { return preview_; }
    // How many times the preview was drawn.
    int GetPreviewCount() const { return previewCount_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

public slots:
    // Escape: the panel takes the focus and closes, telling its mapping first.
    void reject() override;

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    void OnOK() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LeaveBus();
    QorMappingChannel* Channel() const;
    // The surface record as it is before a change (null without a node to hold it), and the step
    // filed from it only when the record changed meanwhile (true then; the record is taken either
    // way).
    QorHistoryRecord* OpenRecord() const;
    bool FinishRecord(QorHistoryRecord* record);
    void MarkChanged();
    // The control of the id was committed: only its own value is read back, so that what changed
    // the mapping while the panel showed it (a command, an undo) is not written over.
    void OnValue(int32_t id);
    void OnGlider(int code);
    void OnWrap(int axis, int mode);
    void OnName();
    void OnKey();
    void OnPreview();
    void Release();

    QorGlobal& global_;
    QorSurfaceInfo* record_;
    QorSurfaceMapping* mapping_;
    QorMappingEditorHandle* handle_ = nullptr;
    int index_ = 0;
    bool loading_ = false;
    // While not 0, the only control whose value the exchange reads.
    int32_t commitId_ = 0;
    // The record a glider gesture opened, filed at its end.
    QorHistoryRecord* gesture_ = nullptr;
    // A bus client from construction until the mapping goes or the panel does, whichever is first.
    bool onBus_ = false;
    int previewCount_ = 0;
    std::unique_ptr<QorTextureBitmap> picture_;
    std::array<CQorParameterEdit*, kRowCount> edits_{};
    std::array<CQorGliderControl*, kRowCount> gliders_{};
    std::array<CQorCheckButton*, 3> flips_{};
    std::array<QComboBox*, 3> wraps_{};
    QLineEdit* name_;
    QLineEdit* channelField_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* previewButton_;
    QPushButton* key_;
    CQorImagePreview* preview_;
};
