#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;
class QorWorldNode;

// The export words of the file handler: "exportobj" (75) and "exportstl" (78) write one object
// node, "exportase" (77) the whole scene. Both take the single selected node; "-dialog" asks for the file name with a
// save dialog that starts in the models folder. "exportpov" (76) opens the POV-Ray export dialog.
class QorExportCommands : public QorCommandHandler {
public:
    static constexpr int32_t kExportObj = 75;
    static constexpr int32_t kExportPov = 76;
    static constexpr int32_t kExportAse = 77;
    static constexpr int32_t kExportStl = 78;
    static constexpr const char* kSingleExpected = "A single object was expected.";
    static constexpr const char* kNoneSelected = "No single object has been selected.";
    static constexpr const char* kModeMissing = "Either binary or ascii mode must be specified.";
    static constexpr const char* kObjFailed = "Failed to write Wavefront OBJ Object File.";
    static constexpr const char* kStlFailed = "Failed to write  Stereolithography STL File.";
    static constexpr const char* kAseFailed = "Failed to write 3D Studio MAX ASE File.";
    static constexpr const char* kObjFilter = "Wavefront OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*||";
    static constexpr const char* kStlFilter = " Stereolithography Files (*.stl)|*.stl|All Files (*.*)|*.*||";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return Execute(context, id); }
    // 0 for a word that is not one of the two.
    int Execute(QorScriptContext& context, int32_t id);

private:
    int ExportObj(QorScriptContext& context);
    int ExportStl(QorScriptContext& context);
    // The whole scene; "-dialog" runs the ASE exporter dialog and returns 1.
    int ExportAse(QorScriptContext& context);
    // Opens the POV-Ray export dialog and returns 1; it reads nothing and runs in test runs too.
    int ExportPov();
    // The node of the single selected id, or null after the command's error text.
    QorWorldNode* SelectedNode(QorScriptContext& context) const;
    void AskForFile(const char* extension, const char* filter, QorString& name) const;
};
