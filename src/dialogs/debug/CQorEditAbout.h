#pragma once

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;

// The product's name, version, legal notice and picture, and the libraries the program is built
// on with the notices their licences ask for.
class CQorEditAbout : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "About \"Vantor\"";

    // One outside library as the acknowledgements list it.
    struct Library {
        const char* name;
        const char* notice;
    };
    // Qt and every library the build links, in link order.
    static const std::vector<Library>& Libraries();

    explicit CQorEditAbout(QWidget* parent = nullptr);

    QLabel* GetVersionLabel() const { return version_; }
    QGroupBox* GetLibrariesGroup() const { return libraries_; }

private:
    QLabel* version_;
    QGroupBox* libraries_;
};
