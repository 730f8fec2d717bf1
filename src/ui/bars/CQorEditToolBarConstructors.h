#pragma once

#include "core/QorMessageClient.h"
#include "ui/bars/CQorDialogToolBar.h"

#include <array>
#include <cstdint>
#include <vector>

class CQorPushButton;
class QorCommandTable;
class QorGlobal;

// The horizontal bar of create buttons at the top of the main window. A button runs whatever line
// its command-table entry holds when it is clicked, so an entry edited in the keyboard preferences
// changes what the button does; the keyboard focus then goes back to the active view. Each
// section's expanded state lives in the editing state's tool-bar bytes, so a rebuilt bar shows the
// sections as they were left.
class CQorEditToolBarConstructors : public CQorDialogToolBar, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr int kSectionCount = 9;
    static constexpr int kButtonCount = 45;
    static constexpr QSize kButtonSize{22, 22};

    // A button, or a gap in its section when tooltip is null.
    struct Row {
        int section;
        const char* tooltip;
        int32_t commandId;
        const char* icon;
    };
    static const std::array<const char*, kSectionCount>& SectionTitles();
    // The bar's content in order: 45 buttons and the gaps between them.
    static const std::vector<Row>& Rows();

    // Neither is owned; both outlive the bar.
    CQorEditToolBarConstructors(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorEditToolBarConstructors() override;

    // The first command-table entry with the id runs; nothing when the table has none.
    void RunCommand(int32_t commandId);
    // In table order; null out of range.
    CQorPushButton* GetButton(int index) const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditToolBarConstructors"; }

private:
    QorGlobal& global_;
    const QorCommandTable& commands_;
    std::vector<CQorPushButton*> buttons_;
};
