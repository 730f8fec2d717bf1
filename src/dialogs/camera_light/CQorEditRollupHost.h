#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <QString>

#include <cstdint>
#include <vector>

class CQorEditParameterDialog;
class CQorRollupControl;
class QorModifier;

// The parameter dialog of a constructor whose resource has more settings than one panel holds:
// a roll-up of parameter pages. The host makes its pages and deletes them; the roll-up only shows
// them. A new host opens with the first page expanded and the others collapsed.
class CQorEditRollupHost : public CQorEditDialog {
    Q_OBJECT
public:
    CQorEditRollupHost(QorModifier* object, QWidget* parent);
    ~CQorEditRollupHost() override;

    QorModifier* GetObject() const { return object_; }
    CQorRollupControl* GetRollup() const { return rollup_; }
    int32_t GetPageCount() const { return static_cast<int32_t>(pages_.size()); }
    CQorEditParameterDialog* GetPage(int32_t index) const;

    // Every page in order, then the host's own.
    void Refresh(bool redraw) override;

    QSize sizeHint() const override;

protected:
    // Appended collapsed, not owned by the roll-up; called while the derived host's edit lock holds.
    void AddPage(const QString& title, CQorEditParameterDialog* page);
    // After the last page: only the first is open.
    void ExpandFirstPage();

    void resizeEvent(QResizeEvent* event) override;

private:
    QorModifier* object_;
    CQorRollupControl* rollup_;
    std::vector<CQorEditParameterDialog*> pages_;
};
