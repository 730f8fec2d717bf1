/*
 * An empty dialog that registers with the message bus for as long as it lives, answers each
 * message with 0 and uses the given class name as its object name.
 */
#include "ui/sidebar/CQorEditSideToolBarEmptyPage.h"

#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"

CQorEditSideToolBarEmptyPage::CQorEditSideToolBarEmptyPage(QorGlobal& global, const char* className, QWidget* parent)
    : CQorEditDialog(parent), global_(global), name_(className) {
    setObjectName(QString::fromLatin1(className));
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarEmptyPage::~CQorEditSideToolBarEmptyPage() {
    global_.GetBus().RemoveClient(this);
}

int CQorEditSideToolBarEmptyPage::OnMessage(int32_t, int32_t, intptr_t) {
    return 0;
}
