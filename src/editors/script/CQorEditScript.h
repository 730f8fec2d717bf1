#pragma once

#include "command/QorScript.h"
#include "editors/script/QorScriptColorizer.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>

class CQorColorEditControl;
class QLineEdit;
class QPlainTextEdit;
class QorGlobal;

// The modal "Script Editor": command lines in a coloured editor, loaded and saved as .ysl files,
// tested (parsed only) or run as a whole through the command language, with the runner's report
// below. The document lives as long as the window; every button first takes the editor's text
// into it. Enter does nothing; Escape and the close box close the window.
class CQorEditScript : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditScript";
    static constexpr const char* kCaption = "Script Editor";
    enum Control : int32_t {
        kLoadScript = 2644,
        kSaveScript = 2645,
        kNewScript = 1449,
        kTestScript = 1463,
        kRunScript = 1464,
        kEditorFrame = 1681,
        kEditor = 7952,
        kCaretStatus = 1699,
        kOutput = 2642,
    };
    static constexpr const char* kFilter = "YSL Files (*.ysl)|*.ysl|All Files (*.*)|*.*||";
    static constexpr const char* kResetQuestion = "The script will be reseted. Are you sure ? ";
    static constexpr const char* kLoadFailed = "The script file could not be loaded.";
    static constexpr const char* kSaveFailed = "The script file couldn't be save.";

    explicit CQorEditScript(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditScript() override;

    void FillEditorFromScript();
    void CopyEditorToScript();
    void AppendOutput(const QorString& text);
    void UpdateCaretStatus();

    // The buttons' work.
    void LoadScript();
    void SaveScript();
    void NewScript();
    void TestScript();
    void RunScript();

    // --- State, for the tests ---
    QWidget* GetControl(int32_t id) const;
    CQorColorEditControl* GetEditor() const { return editor_; }
    QPlainTextEdit* GetOutput() const { return output_; }
    const QorScript& GetScript() const { return script_; }
    QString GetStatusText() const;

    // Enter does nothing.
    void accept() override {}

private:
    void ClearOutput();

    QorGlobal& global_;
    QorScriptColorizer colorizer_;
    QorScript script_;
    std::map<int32_t, QWidget*> controls_;
    CQorColorEditControl* editor_ = nullptr;
    QLineEdit* status_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
};
