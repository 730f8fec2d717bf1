#pragma once

#include "core/QorString.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorImportSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    // A symbol of a "MESH_FACE" record: 1, 2 or 3 for the corner labels "A", "B" and "C", else 0.
    int32_t integer = 0;
    float real = 0.0f;
    // Offset of the symbol's text in the reader's text pool, -1 when it has none.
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

// The ASE reader: the block parsers walk the file's tokens, making object nodes with polygonal
// meshes, lights and cameras with targets, helper and group nodes and materials by command lines
// (sender "QorImportASE").
//
// An import checks and counts the whole file's tokens first (a lexical error anywhere stops it
// before anything is built), then lexes again while the parsers walk, holding only a window of
// tokens: a large mesh makes tens of millions of them, and writing them all out and reading them
// back cost more than lexing twice.
//
// The file is hostile: a line longer than kMaxLine refuses the file, words are cut at their limit, every count is
// bounded by the tokens still unread before anything is allocated, an index outside its list is ignored (a face with a
// corner past the vertices is dropped, one without its corners refuses the file), and blocks nest at most kMaxDepth
// deep through the parsers (deeper blocks are skipped without recursion).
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
    // Filled in with the face's place in its list and the mesh's in the file, both from 0.
    static constexpr const char* kFaceWithoutCorners = "the face %d of mesh %d lacks its corners";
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
    // kept: the file's text is kept for that) and parses; false on an unreadable file, a lexical error, a file that
    // ends inside an open block (a line says where), a face without its corners (the scene left as it was), too few
    // kept tokens, kept tokens of a file the lexer refused, or a
    // file with no triangle, light or camera (kNoGeometry, the scene left as it was). The two interface messages follow
    // every run.
    bool Import(const QorString& path, bool tokenize);
    // The world later runs build into (the engine replaces its world on "new").
    void SetWorld(QorWorld* world) { scene_.SetWorld(world); }

    // --- Lexer and token stream ---
    // Appends the file's tokens, all of them held; false when it does not open or a line holds
    // an error.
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
    // Passes over the values of the record just read (numbers, symbols, ':' and ',') and then its
    // block, when a "{" comes next.
    void SkipBlock();

    // The tokens held: all of them after Tokenize, the parse's last window after an import.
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
    // Tokens an import lexes at a time while it parses (tests make it small to move the window
    // often).
    size_t streamTokens = 4096;

private:
    struct Mesh;

    // How a lexing pass treats what it finds: held tokens (the array grows by a third when
    // full), counted tokens (the check before an import), or the window of an import.
    enum class Pass { kHold, kCount, kStream };

    // Lexes lines from `at` (`number` lines done) until `want` tokens were made or the text
    // ends; false when a line over the limit ends the text. Errors are reported by the holding
    // and counting passes, each line that has one sets `failed`.
    template <Pass kPass>
    bool LexLines(const char* text, size_t size, size_t& at, int& number, size_t want, bool& failed);
    // The tokens of one line; an error code when one ends the line early, 0 otherwise.
    template <Pass kPass> int ScanLine(const char* line, int length, size_t& made);
    void Append(const QorASEToken& token);
    void Report(double fraction) const;
    // Reads the file into the kept text and counts its tokens; false as Tokenize.
    bool ReadSource(const QorString& path);
    // Puts the window and the lexer back at the kept text's first token.
    void Rewind();
    // An import's kept text lexed whole into the held array, so that Tokenize after an import
    // appends to every token of the file.
    void HoldAll();
    // The kept tokens end; tokens before the cursor may be gone from the window.
    size_t End() const { return streaming_ ? total_ : tokens_.size(); }
    // The token at an index below End(), lexed into the window when it is not there yet.
    const QorASEToken& At(size_t index) {
        const size_t inWindow = index - base_;
        return inWindow < tokens_.size() ? tokens_[inWindow] : Fetch(index);
    }
    const QorASEToken& Fetch(size_t index);

    bool Parse();
    void ParseScene();
    void ParseMaterialList();
    void ParseMaterial(int32_t entry, int32_t subMaterial, int depth);
    void ParseNodeTM(QorNodeXForm& transform);
    void ParseGeomObject(QorWorldNode* parent);
    void ParseMesh(Mesh& mesh);
    // Reads one "MESH_FACE" entry from its own tokens, those before the next "MESH_FACE" or the
    // list's "}"; false when it lacks a corner.
    bool ParseFace(Mesh& mesh);
    // Stops the walk: the file is refused with this message.
    void Damaged(const QorString& message);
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
    // The held tokens, or the window of an import: tokens_[0] is token base_ of the file.
    std::vector<QorASEToken> tokens_;
    size_t base_ = 0;
    // The symbols' texts, each ended by a zero byte.
    std::string texts_;
    // The counting pass's blocks still open, the line the first of them opened in and the line
    // being lexed: a file that ends inside a block is refused.
    int64_t openBlocks_ = 0;
    int firstOpenLine_ = 0;
    int countLine_ = 0;
    int32_t capacity_ = kInitialCapacity;
    // An import's file text, its token count and where the window's lexer stands in it.
    // The import source's bytes, read in place.
    QorImportSource::Bytes source_;
    size_t sourceSize_ = 0;
    const char* SourceText() const { return source_ != nullptr ? source_->data() : nullptr; }
    bool streaming_ = false;
    // The kept tokens are those of whole files: no line of them was refused.
    bool tokensWhole_ = false;
    size_t total_ = 0;
    size_t lexAt_ = 0;
    int lexLine_ = 0;
    size_t cursor_ = 0;
    int32_t commandReads_ = 0;
    int32_t lastCommand_ = 0;
    std::vector<QorASEMaterialSlot> materials_;
    std::vector<QorWorldNode*> made_;
    // Triangles the run built (or, scanning, read).
    int64_t importable_ = 0;
    // Meshes read so far, and the damage that stopped the walk (empty when none).
    int32_t meshesRead_ = 0;
    QorString damage_;
};
