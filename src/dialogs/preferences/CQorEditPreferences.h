#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <QDialog>
#include <QTabWidget>

#include <array>
#include <cstdint>

// The tab control of the preferences dialog. It owns the six pages, in tab order; when it goes, each
// page first settles what it owes (CQorEditPreferencesPage::End). The page shown takes the focus
// when its tab is chosen.
class CQorPreferencesTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    enum Page : int { kGeneral, kColors, kGrids, kImagePaths, kKeyboard, kMenus, kPageCount };

    explicit CQorPreferencesTabCtrl(const QorPreferencesContext& context, QWidget* parent = nullptr);
    ~CQorPreferencesTabCtrl() override;

    CQorEditPreferencesPage* GetPage(int index) const;
    int GetShownIndex() const { return shown_; }
    // Selects the tab and shows its page, as a click on it does.
    void ShowPage(int index);

private:
    void OnCurrentChanged(int index);

    std::array<CQorEditPreferencesPage*, kPageCount> pages_{};
    int shown_ = 0;
};

// "Preferences": the one place where the settings records are edited. Every page changes the live
// records at once, nothing is reverted. Enter with the focus on the tab row writes the file and
// refreshes the interface; Escape and the close box write the file and close.
class CQorEditPreferences : public QDialog {
    Q_OBJECT
public:
    // The window word "setuppreferences".
    static constexpr int32_t kWordId = 32;
    // The name the refresh after Enter goes out under.
    static constexpr const char* kSenderName = "CQorEditPreferencesKeyboard";

    explicit CQorEditPreferences(const QorPreferencesContext& context, QWidget* parent = nullptr);

    CQorPreferencesTabCtrl* GetTabs() const { return tabs_; }

    // Enter: writes the file and refreshes; the dialog stays.
    void accept() override;
    // Escape or the close box: writes the file, then closes.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QorPreferencesContext context_;
    CQorPreferencesTabCtrl* tabs_ = nullptr;
};
