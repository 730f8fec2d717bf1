#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

class QorGlobal;

// The stand-in of a side-bar page this build does not have yet: an empty page on the bus under
// the class name of the page it stands for, answering nothing.
class CQorEditSideToolBarEmptyPage : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    CQorEditSideToolBarEmptyPage(QorGlobal& global, const char* className, QWidget* parent = nullptr);
    ~CQorEditSideToolBarEmptyPage() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return name_; }

private:
    QorGlobal& global_;
    QorString name_;
};
