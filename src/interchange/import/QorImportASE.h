#pragma once

#include "core/QorString.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QorNodeXForm;
class QorScriptManager;
class QorSurfacePolygonal;
class QorWorld;
class QorWorldNode;

// One lexical unit of an ASE file. A number carries both values: an integer also as its float, a
// fraction also truncated toward zero.
struct QorASEToken {
    enum Kind : int32_t { kCommand = 1, kSymbol = 2, kNumber = 3, kOperator = 4 };
    enum Operator : int32_t {
        OperatorLeftBracket = 1,
        OperatorRightBracket = 2,
        OperatorLeftWideBracket = 3,
        OperatorRightWideBracket = 4,
        OperatorColon = 5,
        OperatorComma = 6,
    };
    // Packed to 16 bytes: a large mesh makes tens of millions of tokens.
    int32_t integer = 0;
    float real = 0.0f;
    // Index of the symbol's text in the reader's text pool, -1 when it has none.
    int32_t text = -1;
    int16_t command = 0;
    int8_t kind = 0;
    int8_t op = 0;
};
static_assert(sizeof(QorASEToken) == 16);

// The material made for one entry of the file's material list and those of its sub-materials.
struct QorASEMaterialSlot {
    int32_t materialId = -1;
    int32_t subMaterialCount = 0;
    std::vector<int32_t> subMaterialIds;
};

// The ASE reader: the whole file becomes tokens first, then the block parsers walk them, making
// object nodes with polygonal meshes, lights and cameras with targets, helper and group nodes and
// materials by command lines (sender "QorImportASE").
//
// The file is hostile: a line longer than kMaxLine refuses the file, words are cut at their limit, every count is
// bounded by the tokens still unread before anything is allocated, an index outside its list is ignored (a face with a
// corner past the vertices is dropped), and blocks nest at most kMaxDepth deep through the parsers (deeper blocks are
// skipped without recursion).
class QorImportASE {
public:
    static constexpr const char* kSenderName = "QorImportASE";
    static constexpr const char* kGroupName = "ASE Import";
    static constexpr const char* kSurfaceName = "Triangle Mesh";
    static constexpr const char* kSetShader = "Materials.setshader \"SurfaceGI 3DSSimple\"";
    static constexpr const char* kLoadShader = "Shaders.load \"Shaders/SurfaceGI_3DSSimple.yvs\"";
    static constexpr const char* kOpenFailed = "Failed to open input file.";
    // Followed by the line's number.
    static constexpr const char* kLineTooLong = "Error T0003: Line longer than 2000 characters in line";
    static constexpr int kMaxLine = 2000;
    static constexpr int kMaxWord = 1023;
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr int32_t kMinimumTokens = 16;
    static constexpr int32_t kGroupSlots = 64;
    static constexpr int kMaxDepth = 32;

    // Called with a fraction 0..1 while reading; may be empty.
    using Progress = std::function<void(double)>;

    // The world receives the nodes and the command manager runs the material lines; both may be
    // null for scan runs.
    QorImportASE(QorWorld* world, QorScriptManager* commands, Progress progress = {});
    QorImportASE(const QorImportASE&) = delete;
    QorImportASE& operator=(const QorImportASE&) = delete;

    // Tokenises the file (or, without the flag, reuses the last tokens when at least 16 are
    // kept) and parses; false on an unreadable file, a lexical error, too few kept tokens or a
    // file with no triangle, light or camera (kNoGeometry, the scene left as it was). The two
    // interface messages follow every run.
    bool Import(const QorString& path, bool tokenize);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { scene_.SetWorld(world); }

    // --- Lexer and token stream ---
    // Appends the file's tokens; false when it does not open or a line holds an error.
    bool Tokenize(const QorString& path);
    // Tokens of text, as if read from a file (the lines and messages are the same).
    bool TokenizeText(const std::string& text);
    int32_t NextCommand();
    int32_t NextInt();
    float NextFloat();
    int32_t NextOperator();
    QorString NextSymbol();
    bool IsBlockEnd();
    // Passes over the "{" at the cursor, if there is one: an empty block then ends at its own "}"
    // instead of the walk running on into the records after it.
    void OpenBlock();
    void SkipBlock();

    const std::vector<QorASEToken>& GetTokens() const { return tokens_; }
    int32_t GetCapacity() const { return capacity_; }
    // The text of a symbol token, or null.
    const char* GetText(const QorASEToken& token) const;
    const std::vector<QorASEMaterialSlot>& GetMaterialTable() const { return materials_; }
    // The first top-level group, object, light, camera or helper node made with that name.
    QorWorldNode* FindNode(const QorString& name) const;

    QorImportSettings settings;
    uint8_t importMeshes = 1;
    uint8_t importLights = 1;
    uint8_t importCameras = 1;
    uint8_t createMaterials = 1;
    uint8_t createMainGroup = 1;
    uint8_t resetTransforms = 0;
    uint8_t forceNormals = 0;
    uint8_t duplicateVertices = 1;
    // Helper objects read; the shared settings record has no counter for them.
    int32_t helpers = 0;

private:
    struct Mesh;

    void ScanLine(const char* line, int length, int number, bool& failed);
    void Append(const QorASEToken& token);
    void Report(double fraction) const;

    bool Parse();
    void ParseScene();
    void ParseMaterialList();
    void ParseMaterial(int32_t entry, int32_t subMaterial, int depth);
    void ParseNodeTM(QorNodeXForm& transform);
    void ParseGeomObject(QorWorldNode* parent);
    void ParseMesh(Mesh& mesh);
    void BuildSurface(Mesh& mesh, QorSurfacePolygonal* surface) const;
    void ParseLightObject(QorWorldNode* parent);
    void ParseLightSettings(QorWorldNode* light);
    void ParseCameraObject(QorWorldNode* parent);
    void ParseCameraSettings();
    void ParseHelperObject(QorWorldNode* parent);
    void ParseGroup(QorWorldNode* parent, int depth);
    // Dispatches one of the node records a top level or a group holds; false for another id.
    bool ParseNodeRecord(int32_t id, QorWorldNode* parent, int depth);
    // At most the count, and no more than the tokens still unread allow at `perEntry` each.
    int32_t Bounded(int32_t count, int32_t perEntry) const;
    void Place(QorWorldNode* parent, QorWorldNode* node) const;

    bool Importing() const { return settings.mode == QorImportSettings::kModeImport; }
    bool Building(uint8_t flag) const { return Importing() && flag != 0; }
    bool Counting(uint8_t flag) const { return !Importing() || flag != 0; }

    QorImportScene scene_;
    Progress progress_;
    std::vector<QorASEToken> tokens_;
    std::vector<std::string> texts_;
    int32_t capacity_ = kInitialCapacity;
    size_t cursor_ = 0;
    int32_t commandReads_ = 0;
    int32_t lastCommand_ = 0;
    std::vector<QorASEMaterialSlot> materials_;
    std::vector<QorWorldNode*> made_;
    // Triangles the run built (or, scanning, read).
    int64_t importable_ = 0;
};
