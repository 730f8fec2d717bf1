#include "dialogs/preferences/CQorEditSelectFolder.h"

#include "dialogs/preferences/QorFolderChoice.h"

#include <QDialog>
#include <QLineEdit>

CQorEditSelectFolder::CQorEditSelectFolder(QWidget* parent, const std::string& startFolder) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    setWindowTitle(QStringLiteral("Select folder"));
    setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    setLabelText(QFileDialog::FileName, QStringLiteral("Folder name"));
    if (!startFolder.empty())
        setDirectory(QString::fromStdString(startFolder));
    field_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field_ != nullptr) {
        field_->setText(QString::fromStdString(startFolder));
        // The field follows the browsing, so that Select takes the folder on show.
        connect(this, &QFileDialog::directoryEntered, field_,
                [this](const QString& folder) { field_->setText(folder); });
    }
}

void CQorEditSelectFolder::accept() {
    const std::string typed = field_ != nullptr ? field_->text().trimmed().toStdString() : std::string();
    std::string chosen;
    if (!QorFolderChoice::Resolve(typed, directory().absolutePath().toStdString(), chosen))
        return;
    folder_ = chosen;
    // The file dialog's own accept would check the name again as a file.
    QDialog::accept();
}
