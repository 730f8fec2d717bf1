#pragma once

// The open UV editor window as the rest of the interface reaches it: the editor installs a host
// while it can be open, and whoever must close it (the side bar on every tab click) asks the host.
// Without a host installed there is no UV editor to close.
class QorUVEditorHost {
public:
    virtual ~QorUVEditorHost() = default;
    virtual bool IsOpen() const = 0;
    // Closes the window as its Cancel does.
    virtual void Close() = 0;

    // Not owned; null removes it.
    static void Install(QorUVEditorHost* host);
    static QorUVEditorHost* Get();
    // Closes the open editor through the installed host; nothing without one.
    static void CloseOpen();
};
