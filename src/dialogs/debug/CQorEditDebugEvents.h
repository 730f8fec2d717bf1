#pragma once

#include <QDialog>

#include <array>

class QorEventManager;
class QCheckBox;
class QPushButton;
class QTreeWidget;

// The event log as a list under 23 filter switches. The switches belong to the log, so they last
// for the whole run; every click on one stores all of them and refills the list.
class CQorEditDebugEvents : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "DEBUG - Event Viewer";
    static constexpr int kSwitchCount = 23;
    // The switch captions in the order of the log's switches.
    static const std::array<const char*, kSwitchCount> kSwitchCaptions;

    explicit CQorEditDebugEvents(QorEventManager& log, QWidget* parent = nullptr);

    void Fill();
    // Drops the events older than the first selected row's; nothing without a selection.
    void DeleteAbove();
    void DeleteAll();

    QTreeWidget* GetList() const { return list_; }
    QCheckBox* GetSwitch(int index) const { return switches_[static_cast<size_t>(index)]; }
    QPushButton* GetDeleteAboveButton() const { return deleteAbove_; }
    QPushButton* GetDeleteAllButton() const { return deleteAll_; }

private:
    void StoreSwitches();

    QorEventManager& log_;
    QTreeWidget* list_;
    std::array<QCheckBox*, kSwitchCount> switches_{};
    QPushButton* deleteAbove_;
    QPushButton* deleteAll_;
};
