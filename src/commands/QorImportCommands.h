#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;

// The import words of the file handler that run a reader directly on a "-file" name: "importraw"
// (71, the raw OBJ reader), "import3ds" (69, failing with the reader's own error text), "importase" (70), "importobj"
// (72, Wavefront OBJ with its options) and "importstl" (73). The import dialogs are not part of the program yet:
// "-dialog" is accepted, and without a "-file" name the command fails as a cancelled dialog does, with "Filename
// missing.".
class QorImportCommands : public QorCommandHandler {
public:
    static constexpr int32_t kImport3ds = 69;
    static constexpr int32_t kImportAse = 70;
    static constexpr int32_t kImportRaw = 71;
    static constexpr int32_t kImportObj = 72;
    static constexpr int32_t kImportStl = 73;
    static constexpr int32_t kImportX = 74;
    static constexpr const char* kScaleMissing = "Scale missing.";
    static constexpr const char* kRawFailed = "Failed to parse Raw OBJ Object File.";
    static constexpr const char* kObjFailed = "Failed to parse Wavefront OBJ Object File.";
    static constexpr const char* kStlFailed = "Failed to parse STL File.";
    static constexpr const char* kAseFailed = "Failed to parse 3DS Max ASE File.";
    static constexpr const char* kXFailed = "X File Parser Failed";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return Execute(context, id); }
    // 0 for a word that is not one of the two.
    int Execute(QorScriptContext& context, int32_t id);

private:
    int Import3ds(QorScriptContext& context);
    int ImportAse(QorScriptContext& context);
    int ImportX(QorScriptContext& context);
    int ImportRaw(QorScriptContext& context);
    int ImportObj(QorScriptContext& context);
    int ImportStl(QorScriptContext& context);
};
