#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <cstdint>
#include <string>

class CQorPushButton;
class QListWidget;
class QorImagePathList;

// The "Image Maps Paths" page: the folders, in search order, where textures look for an image they
// cannot load from the name they hold. Folders come from the folder picker and end in "/"; the same
// folder may be listed twice.
class CQorEditPreferencesImagePaths : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    CQorEditPreferencesImagePaths(const QorPreferencesContext& context, QorImagePathList& paths,
                                  QWidget* parent = nullptr);

    void End() override;

    QListWidget* GetList() const { return list_; }
    CQorPushButton* GetEdit() const { return edit_; }
    CQorPushButton* GetAdd() const { return add_; }
    CQorPushButton* GetDelete() const { return delete_; }
    CQorPushButton* GetUp() const { return up_; }
    CQorPushButton* GetDown() const { return down_; }
    int32_t GetSelected() const { return selected_; }

private:
    void Reload();
    void UpdateButtons();
    // The folder picker, run modally; false when cancelled.
    bool PickFolder(const std::string& start, std::string& folder);
    void OnEdit();
    void OnAdd();
    void OnDelete();
    void OnMove(int by);

    QorImagePathList& paths_;
    QListWidget* list_ = nullptr;
    CQorPushButton* edit_ = nullptr;
    CQorPushButton* add_ = nullptr;
    CQorPushButton* delete_ = nullptr;
    CQorPushButton* up_ = nullptr;
    CQorPushButton* down_ = nullptr;
    int32_t selected_ = -1;
};
