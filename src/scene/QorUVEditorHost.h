#pragma once

class QorObject;

// The single UV editor window as the engine reaches it. The interface installs one host at
// start-up; while none is installed (headless runs, tests) opening and closing do nothing.
class QorUVEditorHost {
public:
    virtual ~QorUVEditorHost() = default;

    // Focuses the open editor, or makes one for the Object when none is open.
    virtual void Open(QorObject& object) = 0;
    virtual bool IsOpen() const = 0;
    // Closes the open editor as its Cancel does.
    virtual void Close() = 0;

    // The installed host, or null; installing null removes it.
    static void Install(QorUVEditorHost* host);
    static QorUVEditorHost* Get();
    static void OpenFor(QorObject& object);
    // Closes the open editor through the installed host (the side bar does on every tab click);
    // nothing while none is open.
    static void CloseOpen();
};
