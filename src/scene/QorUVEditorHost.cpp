#include "scene/QorUVEditorHost.h"

#include <atomic>

namespace {
std::atomic<QorUVEditorHost*> installed{nullptr};
} // namespace

void QorUVEditorHost::Install(QorUVEditorHost* host) {
    installed.store(host);
}

QorUVEditorHost* QorUVEditorHost::Get() {
    return installed.load();
}

void QorUVEditorHost::OpenFor(QorObject& object) {
    if (QorUVEditorHost* host = installed.load())
        host->Open(object);
}

void QorUVEditorHost::CloseOpen() {
    QorUVEditorHost* host = installed.load();
    if (host != nullptr && host->IsOpen())
        host->Close();
}
