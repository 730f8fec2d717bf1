#pragma once

#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QorLoadBuffer;
class QorMatrix;
class QorPOVExportSettings;
class QorResource;
class QorResourceManager;
class QorStructAnimation;
class QorSurface;
class QorSurfaceNURBS;
class QorSurfacePolygonal;
class QorTextWriter;
class QorWorld;
class QorWorldNode;

// Where an export shows how far it has come; the export dialog is one, a headless export has none.
class QorPOVExportProgress {
public:
    virtual ~QorPOVExportProgress() = default;
    virtual void SetProgress(int position) = 0;
    virtual void SetStatus(const QorString& text) = 0;
};

// One shape of the object being written: its surface, whether a mesh include was written for it,
// and the mesh's declared name and include file.
struct QorPOVMeshEntry {
    int32_t surfaceIndex = 0;
    uint8_t included = 0;
    QorString meshName;
    QorString includeFile;
};

// Writes the scene as files of the POV-Ray scene language: per frame a .pov scene, one shared
// include, one mesh include per polygonal or NURBS surface, optionally a Targa image per texture
// and a shell script that renders every frame. Everything it writes is text in the C locale with
// LF line ends; real numbers are fixed-point with the settings' float digits.
//
// It also builds the POV-Ray command as an argument vector (program first) for the preview to
// start without a shell; the script holds the same arguments, each quoted for the shell.
class QorPOVExporter {
public:
    // The settings are read and not owned; the world gives the nodes and the resources; the
    // animation gives the current frame of a single-frame export (null: frame 0).
    QorPOVExporter(QorPOVExportSettings* settings, QorWorld* world, const QorStructAnimation* animation);

    // The folder of the povray program found on PATH, ending with "/"; empty when there is none.
    static QorString GetPOVRayHome();

    // --- The scene (files named folder + name; the folder ends with its separator) ---

    // True when the shared include and every scene file were written; files already written stay.
    bool WriteScene(QorPOVExportProgress* progress, const QorString& folder, const QorString& prefix, bool preview);
    // The export the dialog's Export button makes, without the dialog: the scene into the settings'
    // output folder under their file prefix, then the render script when the settings ask for it.
    bool ExportFromSettings(QorPOVExportProgress* progress);
    // folder + prefix + ".sh": one POV-Ray command per exported frame, made executable.
    bool WriteBatchFile(const QorString& folder, const QorString& prefix);
    // The program (the settings' executable path) and its switches; display asks for POV-Ray's
    // window (+D) instead of none (-D).
    std::vector<QorString> BuildCommandArguments(const QorString& name, bool preview, bool display = false) const;
    // The arguments joined by blanks, each single-quoted for the shell.
    QorString BuildCommandLine(const QorString& name, bool preview) const;
    // The text in single quotes, a quote inside written as '\''.
    static std::string ShellQuote(const std::string& text);

    // --- The blocks of the scene file ---

    void WriteGlobalSettings(QorTextWriter& out);
    void WriteMaterial(QorTextWriter& out, QorResource* material);
    void WriteCamera(QorTextWriter& out, QorWorldNode* node);
    void WriteLight(QorTextWriter& out, QorWorldNode* node);
    // The texture as a square Targa image of the settings' resolution; a failure is passed over.
    void WriteTextureImage(QorResource* texture, const QorString& folder);
    void WriteObject(QorTextWriter& out, QorWorldNode* node, const QorString& folder, int32_t index);
    // True when the include file was written; the names are set in any case.
    bool WriteMeshInclude(const QorSurfacePolygonal& surface, const QorString& surfaceName, int32_t surfaceId,
                          const QorString& folder, const QorString& nodeBaseName, QorString& meshName,
                          QorString& includeFile);
    bool WriteNURBSInclude(const QorSurfaceNURBS& surface, const QorString& surfaceName, int32_t surfaceId,
                           const QorString& folder, const QorString& nodeBaseName, QorString& meshName,
                           QorString& includeFile);
    // The node's world matrix as one matrix line (none for the identity): the engine's own
    // placement, its parents, pivot and constraints included.
    void WriteTransform(QorTextWriter& out, const QorWorldNode* node);

    // --- Writing ---

    void WriteIndent(QorTextWriter& out) const;
    void WriteText(QorTextWriter& out, const QorString& text) const;
    void WriteLine(QorTextWriter& out, const QorString& text) const;
    void WriteNumber(QorTextWriter& out, double value) const;
    void WriteVector(QorTextWriter& out, const QorVector& v) const;
    void WriteAxisVector(QorTextWriter& out, const QorVector& v) const;

    // A name as it may stand in a comment line: CR and LF become blanks.
    static QorString CommentText(const QorString& text);
    // Fixed-point text with the number of decimals, as a C-locale stream writes it.
    static void AppendFixed(std::string& text, double value, int decimals);
    // MakeIdentifier of the name followed by the number; "_" in front when it would begin with a
    // digit, which POV-Ray does not take for a name (an empty or numeric name).
    static QorString Identifier(const QorString& name, int32_t number);
    // The decimal frame number, zero-padded on the left to at least digits.
    static QorString FrameName(const QorString& prefix, int32_t frame, int32_t digits);

    int32_t GetLevel() const { return level_; }

private:
    void WriteSection(QorTextWriter& out, const char* title) const;
    void WriteColor(QorTextWriter& out, float r, float g, float b) const;
    void ApplyFrame(double time);
    // Calls write for the frames of an export in order (single-frame: first alone) until it
    // answers false, which is then the answer.
    bool ForEachFrame(bool singleFrame, int32_t first, const std::function<bool(int32_t)>& write) const;

    QorPOVExportSettings* settings_;
    QorWorld* world_;
    const QorStructAnimation* animation_;
    int32_t level_ = 0;
};
