#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One data object of a .x file of a template the importer reads: its template, its name, the
// numbers of its data block in file order (integers and floats alike, the separators dropped, so
// the template's field layout reads them in sequence), and its children in file order, inline ones
// and references by name alike. A reference points to the last object of that name closed before
// it, so the children of an object are always closed before it: the objects form no cycle.
struct QorXObject {
    enum Kind : uint8_t {
        kFrame,
        kFrameTransformMatrix,
        kMesh,
        kMeshNormals,
        kMeshTextureCoords,
        kMeshVertexColors,
        kMeshMaterialList,
        kMaterial,
        kVertexDuplicationIndices,
        kOther,
    };

    Kind kind = kOther;
    // Its place in the order the file closes objects (QorXFile::GetClosed).
    uint32_t index = 0;
    // The text line its block opens on; 0 in the binary form.
    size_t line = 0;
    std::string name;
    std::vector<double> numbers;
    std::vector<const QorXObject*> children;

    // The template's name; Kind for a template name, kOther for any other.
    static const char* KindName(Kind kind);
    static Kind KindOf(std::string_view type);
};

// Our own reader of .x files: the header "xof 0302" or "0303" (a UTF-8 byte-order mark before it
// is passed over) with the text ("txt ") or binary
// ("bin ") format and float size 0032 or 0064; the compressed forms ("tzip", "bzip") are
// inflated through zlib first. Template declarations are read and skipped; the standard templates
// are known to the importer by their field layouts (QorXLayout), and a data block of one of them
// whose numbers do not fit that layout refuses the file, with the line the object opens on.
//
// A number that is no finite value ("nan", "inf" and their kin, or such a float in the binary form)
// refuses the file: the engine would carry it into every bound and normal.
//
// The file is hostile: tokens are read as the parser asks for them, and only objects of the
// templates the importer reads are kept (those of other templates are passed over with their
// numbers, their inline children kept), so what is held stays within a small multiple of the
// file. Names are resolved through a table. Every count and length of the binary form is checked
// against the bytes left, and data objects nest at most kMaxDepth deep (deeper ones fail the
// parse). A compressed file inflates to the size its header gives, which must stay within
// InflatedBound of the file's size: deflate packs a run of one number to a six-hundredth, and the
// numbers of the body take up to four times its size.
class QorXFile {
public:
    static constexpr int kMaxDepth = 64;
    // Real meshes pack to a quarter to an eighth of their text or binary body; a body of up to
    // kInflatedFloor, or kInflatedPerByte times the file, is honoured, never more than kMaxInflated.
    static constexpr size_t kMaxInflated = size_t{1} << 30;
    static constexpr size_t kInflatedFloor = size_t{32} << 20;
    static constexpr size_t kInflatedPerByte = 64;

    QorXFile();
    ~QorXFile();
    QorXFile(const QorXFile&) = delete;
    QorXFile& operator=(const QorXFile&) = delete;

    // False with the reason in `error` when the bytes are no readable .x file.
    bool Parse(const std::string& bytes);
    // The top-level objects of the templates the importer reads, in file order.
    const std::vector<const QorXObject*>& GetObjects() const { return objects_; }
    // Every object kept, in the order the file closes them: each after its children.
    size_t GetClosedCount() const { return store_.size(); }
    const QorXObject& GetClosed(size_t index) const { return store_[index]; }
    const std::string& GetError() const { return error_; }
    // The text line the error was found on; 0 when it has none (the header, the binary form).
    size_t GetErrorLine() const { return errorLine_; }
    // The bytes of the body the parse read: after the header, inflated for the compressed forms.
    size_t GetBodySize() const { return bodySize_; }
    // What the parse holds, in bytes (an estimate of its allocations).
    size_t GetHeldBytes() const;

    // The largest body a compressed file of `fileSize` bytes may inflate to.
    static size_t InflatedBound(size_t fileSize);
    // The body of a compressed file inflated; false with the reason in `error` when it is damaged
    // or would inflate past InflatedBound of the whole file (`compressed`).
    static bool Inflate(const std::string& compressed, size_t offset, std::string& out, std::string& error);

private:
    struct Token;
    class Lexer;

    // `object` is null for an object of a template the importer does not read: its tokens are read
    // and its inline children kept, but it keeps nothing of its own except its name, in `otherName`.
    bool ParseObject(Lexer& lexer, QorXObject* object, int depth, std::string* otherName);
    bool ParseChild(Lexer& lexer, const Token& type, QorXObject* parent, int depth);
    bool ParseReference(Lexer& lexer, QorXObject* parent);
    bool SkipTemplate(Lexer& lexer);
    bool Fail(const char* text, const Token& at);
    bool Fail(const std::string& text, size_t line);

    // Deque: the objects stay where they are as more are added, so pointers and names stay valid.
    std::deque<QorXObject> store_;
    std::vector<const QorXObject*> objects_;
    // Names of objects of other templates: a reference to one finds the shared stand-in.
    std::deque<std::string> otherNames_;
    std::unordered_map<std::string_view, const QorXObject*> named_;
    std::string error_;
    size_t errorLine_ = 0;
    size_t bodySize_ = 0;
};
