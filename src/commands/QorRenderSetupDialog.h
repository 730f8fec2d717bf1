#pragma once

// The render setup dialog behind "setuprender". The engine shows no window: the interface
// installs the factory that builds and runs it modally, tests install one that records; with none
// installed the word opens nothing and still succeeds.
class QorRenderSetupDialog {
public:
    virtual ~QorRenderSetupDialog() = default;
    // Runs the dialog on the engine's render settings and photon maps to its end.
    virtual void Run() = 0;

    // Installs a factory (not owned; null uninstalls) and returns the one it replaces.
    static QorRenderSetupDialog* Install(QorRenderSetupDialog* dialog);
    static QorRenderSetupDialog* Installed();
};
