/*
 * Keeps one process-wide pointer to the installed host, not owned, and closes its window on
 * request only when it reports being open.
 */
#include "ui/QorUVEditorHost.h"

namespace {

QorUVEditorHost*& Installed() {
    static QorUVEditorHost* host = nullptr;
    return host;
}

} // namespace

void QorUVEditorHost::Install(QorUVEditorHost* host) {
    Installed() = host;
}

QorUVEditorHost* QorUVEditorHost::Get() {
    return Installed();
}

void QorUVEditorHost::CloseOpen() {
    QorUVEditorHost* host = Installed();
    if (host != nullptr && host->IsOpen())
        host->Close();
}
