#pragma once

#include "core/QorMessageClient.h"
#include "raster/QorUVEditor.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class CQorImagePreview;
class CQorPushButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QorGlobal;
class QorObject;

// The UV editor window: the surfaces of one editable Object listed with their display settings, the
// UV view drawn by QorUVEditor, the tool row and the settings beside it. Modeless and single: the
// host keeps the one open window. Enter only takes the focus; Escape and the close box close it. The
// window follows its node: when the node, or the editable Object at the bottom of its stack, goes
// away, it closes itself.
class CQorEditUVEdit : public QDialog, public QorMessageClient {
public:
    // The view is the client less this much on the right and at the bottom.
    static constexpr int kSideWidth = 188;
    static constexpr int kBottomHeight = 55;

    CQorEditUVEdit(QorGlobal& global, QorObject& object, QWidget* parent);
    ~CQorEditUVEdit() override;

    QorUVEditor& GetEditor() { return *editor_; }
    CQorImagePreview* GetView() const { return view_; }
    // A control by its id (the buttons, edits, combos and checks), or null.
    QWidget* Control(int id) const;
    int32_t GetNodeId() const { return nodeId_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditUVEdit"; }

    // The pressed look of the 25 tool-row buttons follows the editor's choices.
    void RefreshButtons();
    // The text fields from the editor's values.
    void RefreshFields();
    // Redraws the surfaces over the cached background and shows them.
    void RedrawView();
    void RebuildView();
    // Shows the bitmap export dialog and writes the layout.
    void CreateBitmap();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildSidePanel();
    QWidget* BuildToolRow();
    void FillSurfaceList();
    void FillTextureCombo();
    void ChooseSurface(int32_t id);
    void ShowView();
    void UpdateCursor();
    bool CheckAlive();
    void ResolveTexture();
    void AfterGesture();
    // After a refusal: the fields and the surface list from the editor's values again, if there is room.
    void Refill();

    QorGlobal& global_;
    std::unique_ptr<QorUVEditor> editor_;
    int32_t nodeId_ = -1;
    bool gone_ = false;
    // While the bitmap export draws with the editor, nothing else may.
    bool busy_ = false;
    CQorImagePreview* view_ = nullptr;
    CQorImagePreview* swatch_ = nullptr;
    QTreeWidget* surfaces_ = nullptr;
    QCheckBox* display_ = nullptr;
    QCheckBox* autoUpdate_ = nullptr;
    QLineEdit* typedU_ = nullptr;
    QLineEdit* typedV_ = nullptr;
    QLineEdit* range_ = nullptr;
    std::array<QLineEdit*, 4> info_{};
    std::array<CQorPushButton*, 25> tools_{};
};
