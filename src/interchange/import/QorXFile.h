#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One data object of a .x file: its template, its name, the numbers of its data block in file
// order (integers and floats alike, the separators dropped, so the template's field layout reads
// them in sequence), and its children in file order. A child that is a reference by name points
// to the earlier object of that name.
struct QorXObject {
    std::string type;
    std::string name;
    std::vector<double> numbers;
    std::vector<std::unique_ptr<QorXObject>> owned;
    // Children in file order: inline ones (also in `owned`) and resolved references.
    std::vector<const QorXObject*> children;
};

// Our own reader of .x files: the header "xof 0302" or "0303" (a UTF-8 byte-order mark before it
// is passed over) with the text ("txt ") or binary
// ("bin ") format and float size 0032 or 0064; the compressed forms ("tzip", "bzip") are
// inflated through zlib first. Template declarations are read and skipped; the standard templates
// are known to the importer by their field layouts.
//
// A number that is no finite value ("nan", "inf" and their kin, or such a float in the binary form)
// refuses the file: the engine would carry it into every bound and normal.
//
// The file is hostile: every count and length of the binary form is checked against the bytes
// left, data objects nest at most kMaxDepth deep (deeper ones fail the parse), and the inflated
// size of a compressed file is bounded by the size its header gives and by kMaxInflated.
class QorXFile {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxInflated = size_t{1} << 30;

    // False with the reason in `error` when the bytes are no readable .x file.
    bool Parse(const std::string& bytes);
    const std::vector<std::unique_ptr<QorXObject>>& GetObjects() const { return objects_; }
    const std::string& GetError() const { return error_; }
    // The text line the error was found on; 0 when it has none (the header, the binary form).
    size_t GetErrorLine() const { return errorLine_; }
    // Data objects and numbers of the whole file, each counted once.
    size_t GetSize() const { return size_; }

    // The body of a compressed file inflated; false when it is damaged.
    static bool Inflate(const std::string& compressed, size_t offset, std::string& out);

private:
    struct Token;
    class Lexer;

    bool ParseObject(Lexer& lexer, const std::string& type, int depth, std::unique_ptr<QorXObject>& object);
    bool SkipTemplate(Lexer& lexer);
    bool Fail(const char* text, const Token& at);

    std::vector<std::unique_ptr<QorXObject>> objects_;
    std::vector<const QorXObject*> named_;
    std::string error_;
    size_t errorLine_ = 0;
    size_t size_ = 0;
};
