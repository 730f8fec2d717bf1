#pragma once

#include "ui/controls/CQorEditDialog.h"
#include "ui/controls/CQorPushButton.h"

#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A named group of a tool bar's controls behind its small show/hide button. A null control is a
// 4-pixel gap. The controls belong to the bar that made them; a control deleted under the section
// is passed over.
class QorDialogToolBarSection {
public:
    // expandedFlag, when given, mirrors the state so that it outlives the bar (a rebuilt bar starts
    // from it).
    QorDialogToolBarSection(const QString& title, bool expanded, uint8_t* expandedFlag = nullptr);
    ~QorDialogToolBarSection();
    QorDialogToolBarSection(const QorDialogToolBarSection&) = delete;
    QorDialogToolBarSection& operator=(const QorDialogToolBarSection&) = delete;

    void AddControl(QWidget* control);
    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    // Null out of range, for a gap, and for a control that is gone.
    QWidget* GetControl(int index) const;
    bool IsGap(int index) const;

    CQorPushButton* GetButton() const { return button_; }
    const QString& GetTitle() const { return title_; }
    bool IsExpanded() const { return expanded_; }
    // Writes the state into the flag too.
    void SetExpanded(bool expanded);

private:
    struct Entry {
        QPointer<QWidget> control;
        bool gap = false;
    };

    QString title_;
    bool expanded_;
    uint8_t* expandedFlag_;
    std::vector<Entry> controls_;
    QPointer<CQorPushButton> button_;
};

// The base of the tool bars hosted in a sizing control bar: sections stacked (vertical) or side by
// side (horizontal), each control centred in a 26-pixel column or row, placed at fixed positions.
// The laid-out extent is the bar's size, so its host fits it. Enter does nothing, Escape goes on to
// the host.
class CQorDialogToolBar : public CQorEditDialog {
    Q_OBJECT
public:
    static constexpr int kColumn = 26;
    static constexpr int kGap = 4;
    static constexpr QSize kVerticalSectionButton{29, 14};
    static constexpr QSize kHorizontalSectionButton{14, 26};

    explicit CQorDialogToolBar(bool vertical, QWidget* parent = nullptr);
    ~CQorDialogToolBar() override;

    bool IsVertical() const { return vertical_; }

    // The bar takes the section and puts its button on itself, with the "Show/Hide " tooltip.
    void AddSection(QorDialogToolBarSection* section);
    int GetSectionCount() const { return static_cast<int>(sections_.size()); }
    // Null out of range.
    QorDialogToolBarSection* GetSection(int index) const;
    // Without destroy the section goes back to the caller, its button taken off the bar.
    void RemoveSection(QorDialogToolBarSection* section, bool destroy);
    void RemoveSection(int index, bool destroy);
    void RemoveAllSections(bool destroy);

    // Places every section button and control and takes the extent as the bar's size.
    void RecalcLayout();
    QSize sizeHint() const override { return extent_; }
    QSize minimumSizeHint() const override { return extent_; }

protected:
    void OnOK() override {}

private:
    void Toggle(QorDialogToolBarSection* section);
    void DetachButton(QorDialogToolBarSection& section);

    bool vertical_;
    std::vector<std::unique_ptr<QorDialogToolBarSection>> sections_;
    QSize extent_{kColumn + 6, kColumn + 6};
};
