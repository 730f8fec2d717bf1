/*
 * Lays out a tool bar's sections one after another, a button and then its controls, and sizes the
 * bar to what was placed. Adding, removing or toggling a section ends in RecalcLayout, which
 * positions everything anew from the sections' current state. The bar owns its sections, while a
 * section owns its button but only watches its controls, so a button must come off the bar before
 * its section is handed back.
 */
#include "ui/bars/CQorDialogToolBar.h"

#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorPushButton.h"

#include <algorithm>

QorDialogToolBarSection::QorDialogToolBarSection(const QString& title, bool expanded, uint8_t* expandedFlag)
    : title_(title), expanded_(expanded), expandedFlag_(expandedFlag), button_(new CQorPushButton) {}

// The button may already have been destroyed with a parent widget; the guarded pointer is null
// then and the delete does nothing.
QorDialogToolBarSection::~QorDialogToolBarSection() {
    delete button_.data();
}

// The gap is recorded now and not inferred from a null pointer later, because the guarded pointer
// also turns null when its control is deleted. Such a control takes no space, while a gap takes 4
// pixels.
void QorDialogToolBarSection::AddControl(QWidget* control) {
    controls_.push_back({control, control == nullptr});
}

QWidget* QorDialogToolBarSection::GetControl(int index) const {
    if (index < 0 || index >= GetControlCount())
        return nullptr;
    return controls_[static_cast<size_t>(index)].control.data();
}

bool QorDialogToolBarSection::IsGap(int index) const {
    return index >= 0 && index < GetControlCount() && controls_[static_cast<size_t>(index)].gap;
}

void QorDialogToolBarSection::SetExpanded(bool expanded) {
    expanded_ = expanded;
    if (expandedFlag_ != nullptr)
        *expandedFlag_ = expanded ? 1 : 0;
}

CQorDialogToolBar::CQorDialogToolBar(bool vertical, QWidget* parent)
    : CQorEditDialog(parent, Placement::kHosted), vertical_(vertical) {
    setFixedSize(extent_);
}

CQorDialogToolBar::~CQorDialogToolBar() {
    // The section buttons go with their sections, before the widget deletes its children.
    sections_.clear();
}

void CQorDialogToolBar::AddSection(QorDialogToolBarSection* section) {
    if (section == nullptr)
        return;
    sections_.emplace_back(section);
    CQorPushButton* button = section->GetButton();
    button->setParent(this);
    button->setFixedSize(vertical_ ? kVerticalSectionButton : kHorizontalSectionButton);
    button->setIconSize(button->size() - QSize(2, 2));
    button->setToolTip(QStringLiteral("Show/Hide ") + section->GetTitle());
    button->setObjectName(QStringLiteral("Show/Hide ") + section->GetTitle());
    // The lambda holds the bare section pointer, so this connection must be cut before the section
    // leaves the bar; DetachButton does that.
    connect(button, &CQorPushButton::clicked, this, [this, section] { Toggle(section); });
    button->show();
    RecalcLayout();
}

QorDialogToolBarSection* CQorDialogToolBar::GetSection(int index) const {
    if (index < 0 || index >= GetSectionCount())
        return nullptr;
    return sections_[static_cast<size_t>(index)].get();
}

// Once the button is no longer a child, destroying the bar does not delete it under a section that
// went back to its caller.
void CQorDialogToolBar::DetachButton(QorDialogToolBarSection& section) {
    if (CQorPushButton* button = section.GetButton()) {
        button->disconnect(this);
        button->hide();
        button->setParent(nullptr);
    }
}

// A null or foreign section matches nothing and is left alone. Without destroy the unique pointer
// lets go first, so the erase removes an empty entry and the caller owns the section from then on.
void CQorDialogToolBar::RemoveSection(QorDialogToolBarSection* section, bool destroy) {
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [section](const auto& owned) { return owned.get() == section; });
    if (found == sections_.end())
        return;
    DetachButton(**found);
    if (!destroy)
        found->release();
    sections_.erase(found);
    RecalcLayout();
}

void CQorDialogToolBar::RemoveSection(int index, bool destroy) {
    RemoveSection(GetSection(index), destroy);
}

void CQorDialogToolBar::RemoveAllSections(bool destroy) {
    for (auto& section : sections_) {
        DetachButton(*section);
        if (!destroy)
            section.release();
    }
    sections_.clear();
    RecalcLayout();
}

void CQorDialogToolBar::Toggle(QorDialogToolBarSection* section) {
    section->SetExpanded(!section->IsExpanded());
    RecalcLayout();
}

// A vertical bar with one expanded section and a 20 by 20 control: the button goes to (1, 4),
// along becomes 22, the control goes to x (26 - 20) / 2 + 3 = 6 and y 22, and along ends at 42.
// across stays at the button's 30, so the extent is 32 by 44.
void CQorDialogToolBar::RecalcLayout() {
    // Along the bar: where the next section starts; across it: the far edge of what was placed.
    int along = 2;
    int across = vertical_ ? kVerticalSectionButton.width() + 1 : kHorizontalSectionButton.height();
    for (const auto& owned : sections_) {
        QorDialogToolBarSection& section = *owned;
        CQorPushButton* button = section.GetButton();
        if (button != nullptr) {
            button->move(vertical_ ? QPoint(1, along + 2) : QPoint(along + 2, 0));
            button->setIcon(QorToolBarIcons::SectionIcon(vertical_, section.IsExpanded()));
        }
        if (!section.IsExpanded()) {
            for (int i = 0; i < section.GetControlCount(); ++i)
                if (QWidget* control = section.GetControl(i))
                    control->hide();
            // A collapsed section takes 22 pixels for its button alone; its gaps and hidden
            // controls add nothing.
            along += 22;
            continue;
        }
        along += 20;
        for (int i = 0; i < section.GetControlCount(); ++i) {
            if (section.IsGap(i)) {
                along += kGap;
                continue;
            }
            QWidget* control = section.GetControl(i);
            if (control == nullptr)
                continue;
            const QSize size = control->size();
            if (vertical_) {
                control->move((kColumn - size.width()) / 2 + 3, along);
                along += size.height();
                across = std::max(across, control->x() + size.width());
            } else {
                control->move(along, (kColumn - size.height()) / 2);
                along += size.width();
                across = std::max(across, control->y() + size.height());
            }
            control->show();
        }
    }
    extent_ = vertical_ ? QSize(across + 2, along + 2) : QSize(along + 2, across + 2);
    setFixedSize(extent_);
    update();
}
