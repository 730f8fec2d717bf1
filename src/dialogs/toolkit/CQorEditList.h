#pragma once

#include "core/QorString.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

// "Select...": picks one entry of a list of named ids, by clicking or by typing the beginning of
// its text. The list is sorted by text (ignoring case); typing selects the first entry that starts
// with the typed text, ignoring case, and a text that starts none leaves the selection.
class CQorEditList : public QDialog {
    Q_OBJECT
public:
    explicit CQorEditList(QWidget* parent = nullptr);

    void SetTitle(const QorString& title);
    void AddItem(int32_t id, const QorString& text);

    // -1 without a selection.
    int32_t GetSelectedIndex() const { return selectedIndex_; }
    int32_t GetSelectedId() const;

    // Runs the dialog modally; true on OK.
    bool Run();

    QLineEdit* GetSearchEdit() const { return search_; }
    QListWidget* GetList() const { return list_; }
    QPushButton* GetOkButton() const { return ok_; }
    QPushButton* GetCancelButton() const { return cancel_; }

private:
    struct Item {
        int32_t id;
        QorString text;
    };
    void OnSearchChanged(const QString& text);
    void OnSelectionChanged();

    std::vector<Item> items_;
    int32_t selectedIndex_ = -1;
    int32_t selectedId_ = -1;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
