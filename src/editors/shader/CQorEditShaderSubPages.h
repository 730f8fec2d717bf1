#pragma once

#include <QWidget>

#include <cstdint>

class CQorColorEditControl;
class CQorEditShaderShaders;
class QModelIndex;
class QTableWidget;

// The three sub-pages under the shader source editor. Each creates its one display control and
// hands it to the source page, which fills it; only the error list acts on its own: a click on a
// row sends the source editor to that row's line.

// "Instruction Reference": the help of the built-in function at the caret.
class CQorEditShaderHelp : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kControl = 1715;
    CQorEditShaderHelp(CQorEditShaderShaders& owner, QWidget* parent);
};

// "Compiler Output": the compiler's lines.
class CQorEditShaderOutput : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kControl = 1682;
    CQorEditShaderOutput(CQorEditShaderShaders& owner, QWidget* parent);
};

// "Error/Warning List": one row per message that has a line; the row's data is the line.
class CQorEditShaderErrors : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kControl = 1717;
    static constexpr const char* kColumns[3] = {"Line", "Category", "Description"};
    static constexpr int kWidths[3] = {80, 150, 460};
    CQorEditShaderErrors(CQorEditShaderShaders& owner, QWidget* parent);

    // The first selected row's line goes to the owner; nothing without a selected row.
    void OnClick();

private:
    CQorEditShaderShaders& owner_;
    QTableWidget* list_ = nullptr;
};
