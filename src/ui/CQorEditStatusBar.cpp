#include "ui/CQorEditStatusBar.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"

#include <QLabel>
#include <QThread>

CQorEditStatusBar::CQorEditStatusBar(QorMessageManager* bus, QWidget* parent) : QStatusBar(parent), bus_(bus) {
    setObjectName(QStringLiteral("CQorEditStatusBar"));
    // A permanent label, so menu hover tips (which use the temporary message) never wipe the text.
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("StatusText"));
    addWidget(text_, 1);
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

CQorEditStatusBar::~CQorEditStatusBar() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

QString CQorEditStatusBar::GetText() const {
    return text_->text();
}

int CQorEditStatusBar::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if ((param & 1) == 0 || data == 0)
        return 0;
    if (id == QOR_MESSAGE_STATUS_INFO) {
        // The text lives only for the call; a send from a worker thread is shown on ours.
        const QString text = QString::fromUtf8(reinterpret_cast<const QorString*>(data)->ToStdString());
        if (QThread::currentThread() == thread())
            text_->setText(text);
        else
            QMetaObject::invokeMethod(
                text_, [label = text_, text] { label->setText(text); }, Qt::QueuedConnection);
        return 1;
    }
    if (id == QOR_MESSAGE_STATUS_STATUS) {
        kind_ = *reinterpret_cast<const int32_t*>(data);
        return 1;
    }
    return 0;
}
