#pragma once

#include "ui/sidebar/QorSideBarPages.h"

#include <QTabWidget>

#include <vector>

class CQorEditDialog;

// The side bar's tabs: icon tabs with their names as tooltips, each owning one page. Exactly one
// page is on show; a switch tells the old page Deactivate and the new one Activate.
class CQorSideBarTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    static constexpr QSize kIconSize{20, 20};
    static constexpr int kMinimumTabWidth = 26;

    explicit CQorSideBarTabCtrl(QWidget* parent = nullptr);
    ~CQorSideBarTabCtrl() override;

    // Makes the seven pages from the page table, in tab order; page 0 is on show and active.
    void CreatePages(const QorSideBarContext& context);

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    // Null outside 0 .. count - 1.
    CQorEditDialog* GetPage(int index) const;
    int GetShownIndex() const { return shown_; }

    // Closes an open UV editor whatever the index; then, for another page than the shown one,
    // deactivates the shown page, activates and shows the new one and gives it the focus.
    void SwitchTo(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The stack lays out only the page on show: the hidden ones get the same place, so each
    // lays out its own controls before it is shown.
    void LayOutPages();

    std::vector<CQorEditDialog*> pages_;
    int shown_ = 0;
};
