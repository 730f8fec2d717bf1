#pragma once

#include "core/QorColor.h"
#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <cstdint>

class CQorImagePreview;
class CQorPushButton;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QorColorScheme;

// The "UI Colors" page: the scheme in use and the colour of each of the interface's elements, live.
// A scheme recolours every element, edited ones included.
class CQorEditPreferencesColors : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditPreferencesColors";

    explicit CQorEditPreferencesColors(const QorPreferencesContext& context, QWidget* parent = nullptr);

    // Writes the file and refreshes the interface once more, so closing always shows the colours.
    void End() override;

    QComboBox* GetSchemes() const { return schemes_; }
    QTreeWidget* GetTree() const { return tree_; }
    CQorImagePreview* GetSwatch() const { return swatch_; }
    QLineEdit* GetCategoryText() const { return category_; }
    QLineEdit* GetElementText() const { return element_; }
    CQorPushButton* GetChange() const { return change_; }
    CQorPushButton* GetUseDefault() const { return useDefault_; }
    CQorPushButton* GetApply() const { return apply_; }
    int32_t GetSelected() const { return selected_; }
    QorColor GetSwatchColor() const { return swatchColor_; }
    // The tree item of an element, null outside the table.
    QTreeWidgetItem* FindElementItem(int32_t element) const;

private:
    void FillTree();
    void OnItem(QTreeWidgetItem* item);
    void OnScheme(int index);
    void OnChange();
    void OnUseDefault();
    void ShowSwatch();

    QorColorScheme& scheme_;
    QComboBox* schemes_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    CQorImagePreview* swatch_ = nullptr;
    QLineEdit* category_ = nullptr;
    QLineEdit* element_ = nullptr;
    CQorPushButton* change_ = nullptr;
    CQorPushButton* useDefault_ = nullptr;
    CQorPushButton* apply_ = nullptr;
    int32_t selected_ = -1;
    QorColor swatchColor_{0.0f, 0.0f, 0.0f, 1.0f};
};
