/*
 * Keeps an ordered list of image folders and edits it in place through paths_. List row i shows
 * path i, and selected_ is the index that the buttons work on, so each change has to keep the
 * three in step. Edit and move write to paths_ and rebuild the list with Reload; add and delete
 * change the single row themselves and then call UpdateButtons. The list's signals are blocked
 * during these updates, since its row handler writes selected_.
 */
#include "dialogs/preferences/CQorEditPreferencesImagePaths.h"

#include "core/QorConfigRecords.h"
#include "dialogs/preferences/CQorEditSelectFolder.h"
#include "engine/QorGlobal.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorPushButton.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

CQorEditPreferencesImagePaths::CQorEditPreferencesImagePaths(const QorPreferencesContext& context,
                                                             QorImagePathList& paths, QWidget* parent)
    : CQorEditPreferencesPage(context, parent), paths_(paths) {
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Image Maps Paths"));
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    list_ = new QListWidget;
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    edit_ = new CQorPushButton(QStringLiteral("Edit Selected Path..."));
    add_ = new CQorPushButton(QStringLiteral("Add Path..."));
    delete_ = new CQorPushButton(QStringLiteral("Delete Path"));
    up_ = new CQorPushButton;
    up_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    up_->setToolTip(QStringLiteral("Move Up"));
    down_ = new CQorPushButton;
    down_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    down_->setToolTip(QStringLiteral("Move Down"));
    for (CQorPushButton* button : {edit_, add_, delete_, up_, down_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    for (int i = 0; i < paths_.GetCount(); ++i)
        list_->addItem(Text(paths_.GetAt(i)));
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        selected_ = row;
        UpdateButtons();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { OnMove(1); });
    // selected_ is still -1 here, so of the five buttons only Add starts out enabled.
    UpdateButtons();
}

void CQorEditPreferencesImagePaths::End() {
    context_.global.SaveConfig();
}

void CQorEditPreferencesImagePaths::Reload() {
    // clear() would otherwise report row -1 to the row handler, which would overwrite selected_
    // before setCurrentRow uses it below.
    const QSignalBlocker block(list_);
    list_->clear();
    for (int i = 0; i < paths_.GetCount(); ++i)
        list_->addItem(Text(paths_.GetAt(i)));
    list_->setCurrentRow(selected_);
    UpdateButtons();
}

void CQorEditPreferencesImagePaths::UpdateButtons() {
    const bool any = selected_ >= 0 && selected_ < paths_.GetCount();
    edit_->setEnabled(any);
    delete_->setEnabled(any);
    // With three paths, row 0 can only move down and row 2 only up; with a single path both arrows
    // are off.
    up_->setEnabled(any && selected_ > 0);
    down_->setEnabled(any && selected_ < paths_.GetCount() - 1);
    if (any) {
        list_->setFocus(Qt::OtherFocusReason);
        // The row handler calls this method, so its signal is held back while the row is set.
        const QSignalBlocker block(list_);
        list_->setCurrentRow(selected_);
    }
}

bool CQorEditPreferencesImagePaths::PickFolder(const std::string& start, std::string& folder) {
    CQorEditSelectFolder picker(this, start);
    // Accepting with an empty folder counts as a cancel. The folder argument is written only on
    // success.
    if (QorModalRunner::Run(picker) != QDialog::Accepted || picker.GetFolder().empty())
        return false;
    folder = picker.GetFolder();
    return true;
}

void CQorEditPreferencesImagePaths::OnEdit() {
    if (selected_ < 0 || selected_ >= paths_.GetCount())
        return;
    std::string folder;
    if (!PickFolder(paths_.GetAt(selected_).ToStdString(), folder))
        return;
    paths_.SetAt(selected_, QorString(folder.c_str()));
    Reload();
}

void CQorEditPreferencesImagePaths::OnAdd() {
    std::string folder;
    if (!PickFolder(std::string(), folder))
        return;
    paths_.Add(QorString(folder.c_str()));
    {
        const QSignalBlocker block(list_);
        list_->addItem(QString::fromStdString(folder));
    }
    // Add appends, so the new path has the last index: the third path gets index 2.
    selected_ = paths_.GetCount() - 1;
    UpdateButtons();
}

void CQorEditPreferencesImagePaths::OnDelete() {
    if (selected_ < 0 || selected_ >= paths_.GetCount())
        return;
    paths_.RemoveAt(selected_);
    {
        // takeItem gives up ownership of the item, hence the delete. Without the blocker, the list
        // could make a neighbour current and the row handler would select it.
        const QSignalBlocker block(list_);
        delete list_->takeItem(selected_);
        list_->setCurrentRow(-1);
    }
    selected_ = -1;
    UpdateButtons();
}

void CQorEditPreferencesImagePaths::OnMove(int by) {
    const int other = selected_ + by;
    // With nothing selected, Down gives -1 + 1 = 0, which is a valid index, so selected_ needs its
    // own test. Up on row 0 gives -1 and is dropped.
    if (selected_ < 0 || other < 0 || other >= paths_.GetCount())
        return;
    // A copy is needed because the next line overwrites this slot. Moving row 2 up swaps paths 2
    // and 1 and sets selected_ to 1 before Reload, so the selection follows the path.
    const QorString moved = paths_.GetAt(selected_);
    paths_.SetAt(selected_, paths_.GetAt(other));
    paths_.SetAt(other, moved);
    selected_ = other;
    Reload();
}
