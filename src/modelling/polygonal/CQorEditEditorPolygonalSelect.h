#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorEditEditorPolygonal;
class CQorPushButton;
class QGroupBox;
class QLineEdit;

// The Select page of the polygonal editor: coordinate mode, element kind and selection operation
// as pressed buttons, the whole-kind commands and the counts of the current kind. Every mode it
// shows is told to the modelling tool bar through the editor; the counts go out under the page's
// own name.
class CQorEditEditorPolygonalSelect : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t {
        kLocal = 1919,
        kWorld = 1466,
        kVertices = 1949,
        kEdges = 1901,
        kTriangles = 1463,
        kFaces = 1467,
        kSelectedGroup = 1902,
        kSelectedCount = 1903,
        kTotalCount = 1904,
        kSet = 1932,
        kAdd = 1464,
        kRemove = 1449,
        kToggle = 1465,
        kAll = 1676,
        kNone = 1677,
        kInvert = 1664,
        kItem = 2995
    };

    CQorEditEditorPolygonalSelect(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    void ShowCoordinateMode();
    void ShowSelectionMode();
    void ShowSelectionOperation();

    // The button handlers, also the bus's entry points.
    void OnCoordinateMode(int32_t mode);
    void OnSelectionMode(int32_t mode);
    void OnSelectionOperation(int32_t operation);
    // 0 all, 1 none, 2 toggle in the current kind.
    void OnSelectCommand(int32_t command);

    CQorPushButton* GetButton(int32_t id) const;
    QString GetSelectedCaption() const;
    int32_t GetSelectedCount() const { return selected_; }
    int32_t GetTotalCount() const { return total_; }
    int32_t GetCurrentItem() const { return item_; }

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return "CQorEditEditorPolygonalSelect"; }

private:
    CQorPushButton* AddButton(int32_t id, const char* caption);
    void ShowValues();
    void SendThroughEditor(int32_t id, int32_t param, intptr_t data);

    CQorEditEditorPolygonal& editor_;
    std::array<CQorPushButton*, 16> buttons_{};
    std::array<int32_t, 16> ids_{};
    int32_t buttonCount_ = 0;
    QGroupBox* selectedGroup_ = nullptr;
    QLineEdit* selectedField_ = nullptr;
    QLineEdit* totalField_ = nullptr;
    QLineEdit* itemField_ = nullptr;
    int32_t selected_ = 0;
    int32_t total_ = 0;
    int32_t item_ = -1;
};
