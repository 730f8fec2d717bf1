/*
 * Lets the user name the new object and detach the selected surfaces into it. The name lives in
 * the tool as UTF-8: Fill shows it, and StoreName writes it back when editing ends, when a pending
 * edit is committed, or just before Detach. The line edit's modified flag marks text that has not
 * reached the tool yet.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolDetachSurfaces.h"

#include "scenetools/QorSurfaceToolDetachSurfaces.h"
#include "ui/controls/CQorPushButton.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <string>

CQorEditSurfaceToolDetachSurfaces::CQorEditSurfaceToolDetachSurfaces(QorSurfaceToolDetachSurfaces& tool,
                                                                     CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolDetachSurfaces"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* group = new QGroupBox(QStringLiteral("New Object Name"), this);
    auto* groupLayout = new QVBoxLayout(group);
    name_ = new QLineEdit(group);
    name_->setProperty("controlId", 1148);
    groupLayout->addWidget(name_);
    outer->addWidget(group);
    auto* button = new CQorPushButton(QStringLiteral("Detach Surfaces"), this, 2531);
    outer->addWidget(button);
    connect(name_, &QLineEdit::editingFinished, this, [this] { StoreName(); });
    connect(button, &QPushButton::clicked, this, [this] {
        if (IsLocked())
            return;
        // The button keeps the focus away from the field: a name still being typed goes first.
        if (name_->isModified())
            StoreName();
        Tool().Detach();
    });
    FillLocked();
}

QorSurfaceToolDetachSurfaces& CQorEditSurfaceToolDetachSurfaces::Tool() const {
    return static_cast<QorSurfaceToolDetachSurfaces&>(GetTool());
}

// Clearing the modified flag marks the shown text as the tool's own, so neither CommitPending nor
// the button stores it again.
void CQorEditSurfaceToolDetachSurfaces::Fill() {
    const QSignalBlocker block(name_);
    const QorString& name = Tool().newNodeName;
    name_->setText(QString::fromUtf8(name.GetBuffer(), name.GetLength()));
    name_->setModified(false);
}

void CQorEditSurfaceToolDetachSurfaces::CommitPending() {
    if (name_->hasFocus() && name_->isModified())
        StoreName();
}

// The flag is cleared only after the lock test, so text refused by a lock still counts as unsaved.
// The byte count is passed along because UTF-8 can be longer than the text: a name of three
// letters with one umlaut takes four bytes.
void CQorEditSurfaceToolDetachSurfaces::StoreName() {
    if (IsLocked())
        return;
    name_->setModified(false);
    const QByteArray typed = name_->text().toUtf8();
    Tool().newNodeName = QorString{std::string(typed.constData(), static_cast<size_t>(typed.size()))};
}
