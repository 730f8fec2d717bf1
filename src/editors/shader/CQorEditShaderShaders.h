#pragma once

#include "core/QorMessageClient.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>

class CQorColorEditControl;
class CQorEditShader;
class CQorImagePreview;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QorHistoryRecord;
class QorShader;
class QorShaderColorizer;
class QorShaderFunction;
class QorShaderInput;

// The "Shader Editor" page: the scene's shaders, the current one's source in a coloured editor
// with the caret position, the built-ins matching the word at the caret and the help of the first,
// its typed inputs, the compile with its output and error list, and new, copy, delete, rename,
// load and save (.yvs). Every change of a shader is one undo step that the shader undo agent
// carries out; the page refills itself from the agent's messages. Shaders are held by id.
class CQorEditShaderShaders : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditShaderShaders";
    enum Control : int32_t {
        kShaderList = 1685,
        kShaderName = 1694,
        kLoadShader = 1706,
        kSaveShader = 1707,
        kCompileShader = 1665,
        kDeleteShader = 1666,
        kNewShader = 1695,
        kCopyShader = 1696,
        kInputList = 1702,
        kInputType = 1686,
        kInputPrefix = 1705,
        kInputName = 1687,
        kInputValue = 1704,
        kSetValue = 1703,
        kAddInput = 1693,
        kDeleteInput = 1692,
        kMoveDown = 1002,
        kMoveUp = 2436,
        kSubPages = 1716,
        kStatusLight = 1013,
        kStatusText = 1699,
        kLineText = 1700,
        kColumnText = 1007,
        kEditorFrame = 1681,
        kKeywordFrame = 1683,
        kSourceEditor = 7936,
        kKeywordPane = 7937,
    };
    enum SubPage : int32_t { kPageReference = 0, kPageOutput = 1, kPageErrors = 2 };
    static constexpr std::array<int32_t, 9> kSectionLights = {2481, 2482, 1721, 1722, 2480, 2520, 1720, 2612, 2613};
    // The types an input can be declared with, type i + 1 at entry i.
    static constexpr const char* kTypeNames[6] = {"Bool", "Int", "Float", "Color", "Vector", "Texture"};
    static constexpr const char* kChanged = "Changed, Please recompile...";
    static constexpr const char* kUnchanged = "No Changes";
    static constexpr const char* kMaterialsUseIt =
        "There are active materials using this shader. Do you want to continue?";
    static constexpr const char* kCannotOpen = "The shader file couln't not be open.";
    static constexpr const char* kWrongType = "Incorrect file type.";
    static constexpr const char* kFilter = "YVS Files (*.yvs)|*.yvs|All Files (*.*)|*.*||";

    CQorEditShaderShaders(CQorEditShader& host, QWidget* parent = nullptr);
    ~CQorEditShaderShaders() override;

    // Makes the shader current and shows it; null for none.
    void SetShader(QorShader* shader);
    // Caret and anchor to column 0 of the line, scrolled into view, focus to the editor.
    void GoToLine(int32_t line);

    // The sub-pages hand over their controls.
    void SetHelpPane(CQorColorEditControl* pane) { help_ = pane; }
    void SetOutputPane(CQorColorEditControl* pane) { output_ = pane; }
    void SetErrorList(QTableWidget* list) { errors_ = list; }

    // The work of the controls.
    void CompileShader();
    void NewShader();
    void CopyShader();
    void DeleteShader();
    // The name typed for the current shader; a field left without a keystroke writes nothing.
    void RenameShader();
    void LoadShader();
    void SaveShader();
    void AddInput();
    void DeleteInput();
    // The type list's choice or the name typed for the current input: each writes its own value
    // alone, the other kept as the input holds it.
    void ChangeInputType();
    void ChangeInputName();
    void MoveInputDown();
    void MoveInputUp();
    void SetInputValue();
    // The editor's notifications.
    void OnEditorNotify(int code);

    // The shader list and the name field once the window's notices of the burst named shaders
    // (lists: its Lists) or a shader changed (a rename by word, page, Undo or Redo).
    void CatchUp(uint32_t lists);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

    // --- State, for the tests ---
    QWidget* GetControl(int32_t id) const;
    CQorColorEditControl* GetEditor() const { return editor_; }
    CQorColorEditControl* GetKeywordPane() const { return keywords_; }
    CQorColorEditControl* GetHelpPane() const { return help_; }
    CQorColorEditControl* GetOutputPane() const { return output_; }
    QTableWidget* GetErrorList() const { return errors_; }
    QTabWidget* GetSubPages() const { return subPages_; }
    CQorImagePreview* GetStatusLight() const { return light_; }
    QorShader* GetCurrentShader() const;
    // The current input's index, -1 for none.
    int32_t GetCurrentInput() const { return currentInput_; }
    void SelectInput(int32_t index);
    const QorShaderFunction* GetFirstMatch() const { return firstMatch_; }
    const QorShaderColorizer& GetColorizer() const { return *colorizer_; }

private:
    void Build();
    void FillShaderList();
    // The current shader's name into the name field, unless the user is typing there.
    void ShowShaderName();
    void SelectShader(QorShader* shader);
    void FillInputList();
    void AppendInputRow(int32_t index);
    void UpdateInputRow(int32_t index);
    void ShowInput();
    // The current input renamed and retyped as one step; nothing when both are as it holds them.
    void ChangeInput(const QorString& name, int32_t type);
    void ShowShaderStatus(bool changed);
    void LoadSourceIntoEditor(QorShader& shader);
    void StoreSourceFromEditor();
    void UpdateCaretPosition();
    void UpdateKeywordPane();
    void UpdateInstructionReference();
    void EnsureUniqueInputName(QorShader& shader, QorShaderInput& input);
    QorShaderInput* CurrentInput() const;
    // Swaps the inputs at upper and upper + 1 (one undo step); the current input moves along.
    void SwapInputs(int32_t upper);
    // The record "Shader Inputs Change - " with a copy of the shader's block, made before the
    // change; FileInputs files it after the change, with the state the change left.
    QorHistoryRecord* RecordInputs(QorShader& shader);
    void FileInputs(QorHistoryRecord* record);
    void AddShader(QorShader* shader, int32_t kind, const char* description);
    void SendShader(int32_t id, int32_t shaderId);
    void SetText(int32_t id, const QString& text);
    void Enable(int32_t id, bool on);

    CQorEditShader& host_;
    std::map<int32_t, QWidget*> controls_;
    QComboBox* shaders_ = nullptr;
    QLineEdit* name_ = nullptr;
    QTreeWidget* inputs_ = nullptr;
    QComboBox* types_ = nullptr;
    QLineEdit* inputName_ = nullptr;
    CQorColorEditControl* editor_ = nullptr;
    CQorColorEditControl* keywords_ = nullptr;
    CQorColorEditControl* help_ = nullptr;
    CQorColorEditControl* output_ = nullptr;
    QTableWidget* errors_ = nullptr;
    QTabWidget* subPages_ = nullptr;
    CQorImagePreview* light_ = nullptr;
    std::array<QCheckBox*, 9> lights_{};
    QorShaderColorizer* colorizer_ = nullptr;

    int32_t currentId_ = -1;
    int32_t currentInput_ = -1;
    const QorShaderFunction* firstMatch_ = nullptr;
    bool loading_ = false;
    bool filling_ = false;
    // A shader changed in the burst: its name is shown again at the catch-up.
    bool namesDue_ = false;
};
