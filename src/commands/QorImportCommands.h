#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;

// The import words of the file handler that run a reader directly on a "-file" name: "importraw"
// (71, the raw OBJ reader), "import3ds" (69, failing with the reader's own error text), "importase" (70), "importobj"
// (72, Wavefront OBJ with its options), "importstl" (73) and "importx" (74). With "-dialog" the word opens its
// importer dialog instead and always succeeds; a "-file" name and the options are not passed to it.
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
    // Runs the installed dialog factory's importer dialog; 1 whatever happens in it.
    static int RunDialog(int32_t word);
};
