/*
 * Lets the user run script commands and shows the manager's record of them. The list has no data
 * of its own: Execute and Reset act on the manager first and then call Fill, which rebuilds every
 * row from the history. Closing takes two separate routes, because the overridden accept keeps the
 * window open while the OK button calls the base class version by name.
 */
#include "dialogs/debug/CQorEditDebugScript.h"

#include "command/QorScriptManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CQorEditDebugScript::CQorEditDebugScript(QorScriptManager& scripts, QWidget* parent)
    : QDialog(parent), scripts_(scripts), list_(new QTreeWidget(this)), edit_(new QLineEdit(this)),
      execute_(new QPushButton(QStringLiteral("Execute"), this)), reset_(new QPushButton(QStringLiteral("Reset"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(3);
    list_->setHeaderLabels({QStringLiteral("Script Command"), QStringLiteral("Result"), QStringLiteral("Error Message")});
    list_->header()->resizeSection(0, 280);
    list_->header()->resizeSection(1, 50);
    list_->header()->resizeSection(2, 300);
    list_->setMinimumSize(640, 260);

    execute_->setDefault(true);
    // A focused Reset would otherwise take Enter itself and clear the history instead of leaving
    // the key to Execute.
    reset_->setAutoDefault(false);
    ok_->setAutoDefault(false);
    connect(execute_, &QPushButton::clicked, this, &CQorEditDebugScript::Execute);
    connect(reset_, &QPushButton::clicked, this, &CQorEditDebugScript::Reset);
    // The button closes through the dialog's own acceptance, which Enter never reaches.
    connect(ok_, &QPushButton::clicked, this, [this] { QDialog::accept(); });

    auto* line = new QHBoxLayout;
    line->addWidget(edit_, 1);
    line->addWidget(execute_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(new QLabel(QStringLiteral("Enter a command and press \"Execute\":"), this));
    layout->addLayout(line);
    layout->addLayout(buttons);
    Fill();
    edit_->setFocus();
}

void CQorEditDebugScript::Fill() {
    list_->clear();
    for (int i = 0; i < scripts_.GetHistoryCount(); ++i) {
        // Null entries are skipped, so the list can have fewer rows than the history count, and a
        // row number is not always a history index.
        const QorScriptHistoryEntry* entry = scripts_.GetHistoryEntry(i);
        if (entry == nullptr)
            continue;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(entry->command.ToStdString()));
        item->setText(1, QString::number(entry->code));
        item->setText(2, QString::fromStdString(entry->result.ToStdString()));
    }
    // With no rows the last index would be -1, so there is nothing to scroll to.
    if (list_->topLevelItemCount() > 0)
        list_->scrollToItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
}

void CQorEditDebugScript::Execute() {
    // The text is copied before the edit is cleared. Only a line of no characters is held back;
    // one made of spaces still goes to the manager.
    const std::string line = edit_->text().toStdString();
    edit_->clear();
    if (!line.empty())
        scripts_.Execute(QorString(line));
    Fill();
    edit_->setFocus();
}

void CQorEditDebugScript::Reset() {
    scripts_.ClearHistory();
    Fill();
}

// Leaves out the base call, which would hide the dialog and set its result. As accept is virtual,
// a call through a QDialog pointer also ends here.
void CQorEditDebugScript::accept() {
    setFocus();
}
