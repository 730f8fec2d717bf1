#pragma once

#include "commands/QorRenderSetupDialogModel.h"

#include <QDialog>

#include <array>

class QComboBox;
class QTabWidget;
class QorGlobal;
class CQorEditRenderSetupPage;

// The render setup dialog: the seven pages that edit the engine's render settings, the final
// gather and the three photon maps in place, the quality presets, and the buttons that save and
// load render configurations. Every change takes effect at once; it has no OK or Cancel, and
// closing it keeps what was edited. The controls carry their ids in the "controlId" property.
class CQorEditRenderSetup : public QDialog {
public:
    explicit CQorEditRenderSetup(QorGlobal& global, QWidget* parent = nullptr);

    QorRenderSetupDialogModel& GetModel() { return model_; }
    CQorEditRenderSetupPage* GetPage(QorRenderSetupDialogModel::Page page) const { return pages_[page]; }
    QTabWidget* GetTabs() const { return tabs_; }

    void OnPresetChanged(int index);
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    // Each page takes its own choices from the edited objects and shows their values.
    void RefreshPages();

private:
    QorRenderSetupDialogModel model_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* preset_ = nullptr;
    std::array<CQorEditRenderSetupPage*, QorRenderSetupDialogModel::kPageCount> pages_{};
};
