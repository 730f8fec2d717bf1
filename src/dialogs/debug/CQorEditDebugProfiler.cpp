/*
 * Shows the profiler's sections as a tree and passes the user's reset and save on to the profiler.
 * Fill is the single path from the profiler to the tree: the constructor, the expand and collapse
 * buttons and ResetResults all end in it, so each of them shows the figures as they stand at that
 * moment. Saving does not read the tree; the profiler writes the file itself. The dialog keeps
 * only a reference, so the profiler must outlive it.
 */
#include "dialogs/debug/CQorEditDebugProfiler.h"

#include "core/QorProfiler.h"
#include "platform/QorPrompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

CQorEditDebugProfiler::CQorEditDebugProfiler(QorProfiler& profiler, QWidget* parent)
    : QDialog(parent), profiler_(profiler), tree_(new QTreeWidget(this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    tree_->setColumnCount(4);
    tree_->setHeaderLabels({QStringLiteral("Profile Name"), QStringLiteral("Iteration Count"),
                            QStringLiteral("Time (Cycles)"), QStringLiteral("Time (Seconds)")});
    const int widths[] = {450, 100, 150, 100};
    for (int column = 0; column < 4; ++column)
        tree_->header()->resizeSection(column, widths[column]);
    tree_->setMinimumSize(600, 300);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [&](const char* caption, auto handler) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        // Push buttons in a dialog are auto-default unless told otherwise, and the focused one
        // would then take Enter. With this off, Enter goes to OK, which is made the default below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    addButton("Reset Profiler Results", [this] { ResetResults(); });
    addButton("Expand All Results", [this] { Fill(true); });
    addButton("Collapse All Results", [this] { Fill(false); });
    addButton("Save Profiler Results", [this] { SaveResults(); });
    buttons->addStretch();
    QPushButton* ok = addButton("OK", [this] { accept(); });
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    Fill(false);
}

void CQorEditDebugProfiler::Fill(bool expanded) {
    tree_->clear();
    // The visit gives each section after its parent; the item of every depth's last section is
    // the parent of the next deeper one.
    std::vector<QTreeWidgetItem*> path;
    profiler_.VisitTree([&](int index, int depth) {
        const QorProfilerSection* section = profiler_.GetSection(index);
        // Cuts the path back to the ancestors of this section. For depths 0, 1, 2, 1 the path
        // holds three items when the last section comes; it shrinks to one, and the new item
        // becomes the root's second child. A section may be at most one level deeper than the one
        // before it, since a larger jump would pad the path with null parents.
        path.resize(static_cast<size_t>(depth));
        auto* item = depth == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(path.back());
        item->setText(0, QString::fromStdString(section->GetName().ToStdString()));
        item->setText(1, QString::number(section->GetRuns()));
        item->setText(2, QString::number(static_cast<qlonglong>(section->GetTotal())));
        // Fixed notation with eight decimals keeps very short sections readable: 0.0000025 seconds
        // shows as 0.00000250, not in exponent form.
        item->setText(3, QString::number(profiler_.TicksToSeconds(section->GetTotal()), 'f', 8));
        for (int column = 1; column < 4; ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        path.push_back(item);
    });
    if (expanded)
        tree_->expandAll();
    else
        tree_->collapseAll();
}

void CQorEditDebugProfiler::ResetResults() {
    profiler_.ResetResults();
    Fill(false);
}

bool CQorEditDebugProfiler::SaveResults() {
    QorFileRequest request;
    request.caption = "Save Profiler Results";
    request.defaultExtension = "txt";
    request.filter = "TXT Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    std::string path;
    // Without a path nothing has been tried, so this returns without a message; only a write that
    // fails is reported.
    if (!QorPrompt::SaveFile(request, path))
        return false;
    if (profiler_.SaveResults(QorString(path)))
        return true;
    QorPrompt::MessageBox("The profiler results could not be written to \"" + path + "\".", "", QorPromptButtons::kOk,
                          QorPromptIcon::kError);
    return false;
}

// The caption is the key, compared exactly with the button's text, so changing a caption in the
// constructor also changes what callers must ask for. Null when no button matches.
QPushButton* CQorEditDebugProfiler::GetButton(const QString& caption) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}
