#pragma once

#include <QDialog>

class QorScriptManager;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The command history (line, result code, result text) with a line to run further commands.
// "Execute" is the default button, so Enter runs the typed line; only "OK" closes the console.
class CQorEditDebugScript : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "DEBUG - Script History";

    explicit CQorEditDebugScript(QorScriptManager& scripts, QWidget* parent = nullptr);

    // Runs the edit's line through the command manager (which records it), empties the edit and
    // refills the list. An empty line runs nothing.
    void Execute();
    void Reset();
    void Fill();

    QTreeWidget* GetList() const { return list_; }
    QLineEdit* GetEdit() const { return edit_; }
    QPushButton* GetExecuteButton() const { return execute_; }
    QPushButton* GetResetButton() const { return reset_; }
    QPushButton* GetOkButton() const { return ok_; }

public slots:
    // Enter outside the edit must not close the console: it only brings the focus back.
    void accept() override;

private:
    QorScriptManager& scripts_;
    QTreeWidget* list_;
    QLineEdit* edit_;
    QPushButton* execute_;
    QPushButton* reset_;
    QPushButton* ok_;
};
