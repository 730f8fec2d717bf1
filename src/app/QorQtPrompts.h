#pragma once

#include "platform/QorPrompts.h"

#include <QString>

class QWidget;

// The engine's questions over Qt's standard dialogs: QMessageBox for messages, Qt's own QFileDialog for
// the file and folder pickers, run through the modal runner. A picker answers the path it accepted.
// Dialogs are parented to the given window (may be null).
class QorQtPrompts : public QorPrompts {
public:
    explicit QorQtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    QorPromptAnswer MessageBox(const QorMessageBoxRequest& request) override;
    bool OpenFile(const QorFileRequest& request, std::string& path) override;
    bool SaveFile(const QorFileRequest& request, std::string& path) override;
    bool PickFolder(const QorFolderRequest& request, std::string& path) override;

    // "Text Files (*.txt)|*.txt|All (*.*)|*.*|" as a QFileDialog filter string.
    static QString ToQtFilter(const std::string& filter);

private:
    QWidget* parent_ = nullptr;
};
