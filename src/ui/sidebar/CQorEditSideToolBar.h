#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

class CQorSideBarTabCtrl;
class QorCommandTable;
class QorGlobal;

// The tabbed panel docked at the right, "Side ToolBar": seven pages through which the user works
// on the selected node. Any click on a tab (the shown one too) closes an open UV editor, redraws
// the views and gives the focus back to them; QOR_MESSAGE_UI_SIDE_BAR_SWITCH brings a page
// forward once the bar is initialised (on its first show).
class CQorEditSideToolBar : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBar";

    // Neither is owned; both outlive the bar.
    CQorEditSideToolBar(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorEditSideToolBar() override;

    // What the first show does; later calls do nothing.
    void Initialize();
    bool IsInitialized() const { return initialized_; }
    CQorSideBarTabCtrl* GetTabs() const { return tabs_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTabClicked(int index);

    QorGlobal& global_;
    CQorSideBarTabCtrl* tabs_ = nullptr;
    bool initialized_ = false;
};
