#pragma once

#include "core/QorMessageClient.h"
#include "ui/bars/CQorDialogToolBar.h"

#include <array>
#include <vector>

class CQorPushButton;
class QorGlobal;

// The narrow vertical bar at the left that opens the editor windows. Its buttons run fixed lines,
// never the command table, and leave the keyboard focus where it is. One section, "Tools", whose
// state lasts as long as the bar.
class CQorEditToolBarTools : public CQorDialogToolBar, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 4;
    static constexpr QSize kButtonSize{24, 24};

    struct Row {
        const char* tooltip;
        const char* line;
        const char* icon;
    };
    static const std::array<Row, kButtonCount>& Rows();

    // Not owned; outlives the bar.
    explicit CQorEditToolBarTools(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditToolBarTools() override;

    // Null out of range.
    CQorPushButton* GetButton(int index) const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditToolBarTools"; }

private:
    QorGlobal& global_;
    std::vector<CQorPushButton*> buttons_;
};
