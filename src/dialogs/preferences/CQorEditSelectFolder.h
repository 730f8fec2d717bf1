#pragma once

#include <QFileDialog>

#include <string>

class QLineEdit;

// The folder picker: a file dialog that lists folders only, titled "Select folder", whose name field
// is a folder field that follows the browsing and whose accept button is "Select". A typed folder
// is checked (QorFolderChoice) before the picker ends; a missing one may be created.
class CQorEditSelectFolder : public QFileDialog {
    Q_OBJECT
public:
    // startFolder empty: the dialog's own start.
    explicit CQorEditSelectFolder(QWidget* parent, const std::string& startFolder = std::string());

    // The chosen folder, ending in "/"; empty until the user confirms.
    const std::string& GetFolder() const { return folder_; }
    QLineEdit* GetFolderField() const { return field_; }

    void accept() override;

private:
    std::string folder_;
    QLineEdit* field_ = nullptr;
};
