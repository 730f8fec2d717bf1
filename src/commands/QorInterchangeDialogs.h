#pragma once

#include <cstdint>

// The option dialogs behind the "-dialog" form of the import words and of "exportase", and
// the POV-Ray export dialog of "exportpov". The engine
// shows no window: the interface installs the factory that builds and runs them modally, tests
// install one that records; with none installed a "-dialog" line opens nothing and still succeeds.
class QorInterchangeDialogs {
public:
    virtual ~QorInterchangeDialogs() = default;
    // The importer dialog of an import word (69 to 74), run modally to its end.
    virtual void RunImportDialog(int32_t word) = 0;
    virtual void RunExportASEDialog() = 0;
    // The POV-Ray export dialog on the engine's POV-Ray settings.
    virtual void RunExportPOVDialog() = 0;

    // Installs a factory (not owned; null uninstalls) and returns the one it replaces.
    static QorInterchangeDialogs* Install(QorInterchangeDialogs* dialogs);
    static QorInterchangeDialogs* Installed();
};
