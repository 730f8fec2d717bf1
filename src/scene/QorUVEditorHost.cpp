/*
 * Keeps one process-wide host pointer in an atomic and forwards open and close requests to it.
 */
#include "scene/QorUVEditorHost.h"

#include <atomic>

namespace {
std::atomic<QorUVEditorHost*> installedUVEditorHost{nullptr};
} // namespace

void QorUVEditorHost::Install(QorUVEditorHost* host) {
    installedUVEditorHost.store(host);
}

QorUVEditorHost* QorUVEditorHost::Get() {
    return installedUVEditorHost.load();
}

void QorUVEditorHost::OpenFor(QorObject& object) {
    if (QorUVEditorHost* host = installedUVEditorHost.load())
        host->Open(object);
}

void QorUVEditorHost::CloseOpen() {
    // Loaded once, so the null test and both calls use the same host even if another is installed
    // meanwhile.
    QorUVEditorHost* host = installedUVEditorHost.load();
    if (host != nullptr && host->IsOpen())
        host->Close();
}
