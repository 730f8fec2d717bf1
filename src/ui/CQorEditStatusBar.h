#pragma once

#include "core/QorMessageClient.h"

#include <QStatusBar>

class QLabel;
class QorMessageManager;

// The main window's status bar as a bus client of the status pair: QOR_MESSAGE_STATUS_INFO carries
// the address of the text, QOR_MESSAGE_STATUS_STATUS the address of its kind (0 ready,
// 2 cancelled or key report, 4 error). Either acts only when bit 0 of the param is set.
class CQorEditStatusBar : public QStatusBar, public QorMessageClient {
    Q_OBJECT
public:
    // Joins the bus (when given) for its whole life; the bus must outlive it.
    explicit CQorEditStatusBar(QorMessageManager* bus, QWidget* parent = nullptr);
    ~CQorEditStatusBar() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditStatusBar"; }

    QString GetText() const;
    int32_t GetKind() const { return kind_; }

private:
    QorMessageManager* bus_ = nullptr;
    QLabel* text_ = nullptr;
    int32_t kind_ = 0;
};
