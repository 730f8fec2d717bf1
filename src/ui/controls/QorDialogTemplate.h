#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// One control of a panel whose controls are only known at run time: its kind, text, pixel
// rectangle relative to the panel, id and flags. A new item has every flag cleared.
class QorDialogTemplateItem {
public:
    enum Kind : int32_t {
        kLabel = 0,
        kEdit = 1,
        kPushButton = 2,
        kCheckBox = 3,
        kIcon = 4,
        kComboBox = 5,
        kBitmap = 6,
        kImagePreview = 7,
        kGroupBox = 8,
        kGlider = 9,
        kSpinner = 10,
    };

    QorDialogTemplateItem() = default;
    QorDialogTemplateItem(int32_t kind, const QorString& text, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t id);

    int32_t kind = kLabel;
    QorString text;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t id = 0;

    uint8_t visible = 0;
    uint8_t disabled = 0;
    uint8_t border = 0;
    // A flat push button.
    uint8_t style8000 = 0;
    uint8_t staticEdge = 0;
    // Kept for the hosts that set it (an icon button, an edit scrolling down by itself); the
    // toolkit's controls behave so already.
    uint8_t style40 = 0;
    uint8_t multiLine = 0;
    uint8_t readOnly = 0;
    uint8_t sorted = 0;
};

// A panel described as a list of controls and built in one go: the shader editor's typed inputs
// panel adds a frame, a label and a value control per input, then builds the widget. Items are
// placed at their pixel rectangles; each widget carries its id as "controlId".
class QorDialogTemplate {
public:
    QorDialogTemplate(const QorString& caption, int32_t x, int32_t y, int32_t width, int32_t height);

    // Appends the item, which the template then owns, and returns it.
    QorDialogTemplateItem* AddItem(std::unique_ptr<QorDialogTemplateItem> item);
    QorDialogTemplateItem* AddItem(const QorDialogTemplateItem& item);
    int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
    const QorDialogTemplateItem& GetItem(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }

    // The panel with one widget per item in list order: a child of the parent with the child
    // flag, else a window of its own (a tool window with that flag) titled with the caption.
    QWidget* BuildWidget(QWidget* parent) const;
    // The widget of one item, a child of the parent.
    static QWidget* BuildItem(const QorDialogTemplateItem& item, QWidget* parent);

    QorString caption;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    uint8_t visible = 0;
    uint8_t disabled = 0;
    uint8_t child = 0;
    uint8_t toolWindow = 0;
    uint8_t border = 0;
    uint8_t captionBar = 0;
    uint8_t systemMenu = 0;

private:
    std::vector<std::unique_ptr<QorDialogTemplateItem>> items_;
};
