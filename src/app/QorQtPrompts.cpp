#include "app/QorQtPrompts.h"

#include "ui/QorModalRunner.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString StartPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty())
        return FromUtf8(fileName);
    if (fileName.empty())
        return FromUtf8(folder);
    return FromUtf8(folder) + QLatin1Char('/') + FromUtf8(fileName);
}

// The default extension on an accepted name that has none. Qt's own would test the typed name for a
// folder against the working folder, not the dialog's, and make "name/.yvf" of "name/"; a path that
// ends in a separator stays as it is, naming no file.
QString WithDefaultSuffix(const QString& file, const QString& suffix) {
    const QFileInfo info(file);
    const QString name = info.fileName();
    if (suffix.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('.')) || info.isDir())
        return file;
    return file + QLatin1Char('.') + suffix;
}

// The path the dialog accepted, and that it accepted, both taken as it accepts: keys queued behind the
// accepting Return still reach the dialog as it closes, and would change its name field or turn its
// result into a rejection afterwards.
bool RunFileDialog(QFileDialog& dialog, std::string& path, const QString& suffix = QString()) {
    // Qt's own dialog: a native one answers only after it has closed.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QString accepted;
    bool taken = false;
    QObject::connect(&dialog, &QFileDialog::fileSelected, &dialog, [&](const QString& file) {
        if (taken)
            return;
        taken = true;
        accepted = file;
    });
    QorModalRunner::Run(dialog);
    if (!taken || accepted.isEmpty())
        return false;
    path = WithDefaultSuffix(accepted, suffix).toStdString();
    return true;
}

} // namespace

QString QorQtPrompts::ToQtFilter(const std::string& filter) {
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() || parts[i + 1].isEmpty())
            continue;
        QString description = parts[i];
        // The pattern list of the pair replaces whatever the description already says about it.
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        // "*.*" means every file; globbing here is case-sensitive, so each pattern also comes in
        // upper case.
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (pattern == QStringLiteral("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << pattern;
            if (pattern.toUpper() != pattern)
                patterns << pattern.toUpper();
        }
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QorPromptAnswer QorQtPrompts::MessageBox(const QorMessageBoxRequest& request) {
    QMessageBox box(parent_);
    box.setText(FromUtf8(request.text));
    box.setWindowTitle(request.caption.empty() ? QStringLiteral("Vantor") : FromUtf8(request.caption));
    switch (request.icon) {
    case QorPromptIcon::kError:
        box.setIcon(QMessageBox::Critical);
        break;
    case QorPromptIcon::kExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case QorPromptIcon::kInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case QorPromptIcon::kQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case QorPromptIcon::kNone:
        break;
    }
    switch (request.buttons) {
    case QorPromptButtons::kOk:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case QorPromptButtons::kOkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case QorPromptButtons::kYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case QorPromptButtons::kYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return QorPromptAnswer::kOk;
    case QMessageBox::Yes:
        return QorPromptAnswer::kYes;
    case QMessageBox::No:
        return QorPromptAnswer::kNo;
    case QMessageBox::Cancel:
        return QorPromptAnswer::kCancel;
    default:
        // A box closed by its title bar: the escape button's answer, as the window system gives.
        return request.buttons == QorPromptButtons::kYesNo ? QorPromptAnswer::kNo : QorPromptAnswer::kCancel;
    }
}

bool QorQtPrompts::OpenFile(const QorFileRequest& request, std::string& path) {
    QFileDialog dialog(parent_, FromUtf8(request.caption), StartPath(request.folder, request.fileName),
                       ToQtFilter(request.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, path);
}

bool QorQtPrompts::SaveFile(const QorFileRequest& request, std::string& path) {
    QFileDialog dialog(parent_, FromUtf8(request.caption), StartPath(request.folder, request.fileName),
                       ToQtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to the accepted name here, not by the dialog: see WithDefaultSuffix.
    QString suffix = FromUtf8(request.defaultExtension);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return RunFileDialog(dialog, path, suffix);
}

bool QorQtPrompts::PickFolder(const QorFolderRequest& request, std::string& path) {
    QFileDialog dialog(parent_, FromUtf8(request.caption), FromUtf8(request.folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog, path);
}
