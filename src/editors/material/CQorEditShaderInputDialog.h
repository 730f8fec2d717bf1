#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <cstdint>
#include <functional>
#include <vector>

class CQorCheckButton;
class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class QComboBox;
class QorDialogTemplate;
class QorGlobal;
class QorHistoryRecord;
class QorMaterial;
class QorShaderInput;

// The values of one slot's shader inputs: a row per input with the controls of its type, laid out
// from a run-time template. Each control reaches its input through the row it was made for, so a
// slot of any number of inputs edits the right one. Every commit is one undo step of the material
// (opened through the page's hook) and is announced as a material change. It hears the bus
// through the page.
class CQorEditShaderInputDialog : public CQorEditDialogScrollable, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShaderInputDialog";
    static constexpr int32_t kFirstId = 0x2000;
    static constexpr int32_t kRowHeight = 54;
    static constexpr int32_t kWidth = 315;
    enum Part : int32_t {
        kFrame = 0,
        kCheck = 1,
        kIntEdit = 2,
        kFloatEdit = 3,
        kSwatch = 4,
        kSetColor = 5,
        kVectorX = 6,
        kVectorY = 7,
        kVectorZ = 8,
        kTextureList = 9,
        kGlider = 10,
    };
    static int32_t ControlId(int32_t row, int32_t part) { return kFirstId + 16 * row + part; }
    // The in-memory template of a slot's rows: 315 x (54 n + 10) pixels.
    static std::unique_ptr<QorDialogTemplate> MakeTemplate(const QorMaterial& material, int32_t slot);

    // openUndo: the page's record of a property change (null without a material); the panel files
    // it when a commit changed something.
    CQorEditShaderInputDialog(QorGlobal& global, QorMaterial& material, int32_t slot,
                              std::function<QorHistoryRecord*()> openUndo,
                              std::function<bool(QorHistoryRecord*)> finishUndo, QWidget* parent);
    ~CQorEditShaderInputDialog() override;

    void ShowValues();
    int32_t GetTemplateHeight() const { return templateHeight_; }
    int32_t GetRowCount() const { return static_cast<int32_t>(rows_.size()); }
    QWidget* GetRowControl(int32_t row, int32_t part) const;

    // The work of row i's controls.
    void OnCheck(int32_t row);
    void OnEdit(int32_t row, int32_t part);
    void OnGlider(int32_t row, int code);
    void OnTexture(int32_t row);
    void ChooseColor(int32_t row);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void DoDataExchange(QorControlExchange& exchange) override;

private:
    struct Row {
        QWidget* controls[11] = {};
    };
    QorShaderInput* Input(int32_t row) const;
    void Bind();
    void Unbind();
    void FillSwatch(int32_t row);
    void SendChanged();
    void Commit(QorHistoryRecord* record);

    QorGlobal& global_;
    int32_t materialId_;
    int32_t slot_;
    std::function<QorHistoryRecord*()> openUndo_;
    std::function<bool(QorHistoryRecord*)> finishUndo_;
    std::vector<Row> rows_;
    int32_t templateHeight_ = 0;
    QorHistoryRecord* gesture_ = nullptr;
    bool filling_ = false;
};
