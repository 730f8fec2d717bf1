#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

class QComboBox;
class QTableWidget;
class QorToolMerge;

// Gathers the objects to merge: a node chosen in the list of objects moves into the sources, and
// "Remove Selected Object" puts it back. Nothing is shown before "OK", which merges the sources
// into one new object; "Cancel", Escape and the close box merge nothing.
class CQorEditToolMerge : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr int32_t kSourcesId = 2532;
    static constexpr int32_t kAddListId = 1460;
    static constexpr int32_t kRemoveId = 1444;

    explicit CQorEditToolMerge(QorToolMerge& tool, QWidget* parent = nullptr);

protected:
    // The merge dialog tells no one: the merge announces itself.
    void Broadcast() override {}
    void OnOk() override;

private:
    void FillSources();
    void FillObjects();
    void OnChosen();
    void OnRemove();

    QorToolMerge& merge_;
    QTableWidget* sources_ = nullptr;
    QComboBox* objects_ = nullptr;
};
