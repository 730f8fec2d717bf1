/*
 * Turns a .x file, text or binary, plain or compressed, into a tree of data objects. Parse checks
 * the header, inflates the body if needed and runs a Lexer over it, which gives both forms the
 * same kinds of token. ParseChild and ParseObject call each other down through the nested objects;
 * a finished object goes into store_, and its name into named_, where later references find it. A
 * step that fails leaves its reason in error_ and returns false, which ends the whole parse.
 */
#include "interchange/import/QorXFile.h"

#include "interchange/import/QorByteOrderMark.h"
#include "interchange/import/QorXLayout.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

constexpr size_t kHeaderSize = 16;

// Token ids of the binary form.
enum BinaryToken : uint16_t {
    kName = 1,
    kString = 2,
    kInteger = 3,
    kGuid = 5,
    kIntegerList = 6,
    kFloatList = 7,
    // The ids from here to kDot must stay consecutive and in this order: LexBinary uses their
    // distance from kOpenBrace as an index into a string of the characters.
    kOpenBrace = 10,
    kCloseBrace = 11,
    kOpenParen = 12,
    kCloseParen = 13,
    kOpenBracket = 14,
    kCloseBracket = 15,
    kOpenAngle = 16,
    kCloseAngle = 17,
    kDot = 18,
    kComma = 19,
    kSemicolon = 20,
    kTemplate = 31,
    kFirstKeyword = 40,
    kLastKeyword = 53,
};

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A '-' or '.' inside a name belongs to it, so "arm-1.left" is one token.
bool IsNameCharacter(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Reads little-endian, whatever the machine: the bytes 01 02 00 00 give 513. The casts to uint8_t
// keep a byte above 127 from spreading its sign. The caller checks beforehand that the bytes are
// there.
uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

uint16_t ReadU16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

constexpr const char* kNotFinite = "Not a finite number.";
constexpr const char* kDamagedCompressed = "Damaged compressed data.";

// The words that C libraries print for a float that is no number: never a coordinate.
bool IsNonFiniteWord(const std::string& word) {
    // Letters are lowered by hand, so no locale plays a part. The whole word must match: "NaN" is
    // caught, "nano" is not.
    std::string lower;
    for (const char c : word)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

} // namespace

// One unit of either form, with just the fields of its kind filled in. An identifier carries no
// content, since the parser passes over it. The default kind is kEnd, and the lexer relies on
// that: a fresh stopped_ means that no error has been met.
struct QorXFile::Token {
    enum Kind { kEnd, kError, kName, kString, kNumber, kList, kPunct, kTemplate, kGuid };
    Kind kind = kEnd;
    // A name, a string, or the reason of an error.
    std::string text;
    // kNumber: the number; kList: a binary list's numbers.
    double number = 0.0;
    std::vector<double> numbers;
    char punct = 0;
    // The text line the token starts on; 0 in the binary form.
    size_t line = 0;
};

// Reads the body of a text or binary file one token at a time, as the parser asks: only the few
// tokens looked ahead at are held. An error becomes a token of its own, where the file has it.
class QorXFile::Lexer {
public:
    // The lexer keeps a reference to the bytes, so they must outlive it.
    Lexer(const std::string& bytes, size_t at, bool binary, bool doubles)
        : bytes_(bytes), at_(at), binary_(binary), doubles_(doubles), line_(binary ? 0 : 1) {}

    // Lexes just as far as asked: Peek(1) with nothing held reads two tokens. Adding to the back
    // of a deque leaves references to its elements valid, so a token seen earlier can still be
    // used after looking further, until it is taken.
    const Token& Peek(size_t ahead = 0) {
        while (ahead_.size() <= ahead)
            ahead_.push_back(Lex());
        return ahead_[ahead];
    }
    Token Take() {
        Peek();
        Token token = std::move(ahead_.front());
        ahead_.pop_front();
        // The end token is left out, so that LastLine names the line of the last real token and
        // not the end of the file, which may lie many blank lines below.
        if (token.kind != Token::kEnd)
            lastLine_ = token.line;
        return token;
    }
    // The line of the last token taken: where an unclosed object ran out.
    size_t LastLine() const { return lastLine_; }

private:
    Token Lex() {
        // An error or the end stays where it is: every later look finds it again.
        if (stopped_.kind != Token::kEnd || at_ >= bytes_.size()) {
            Token stop = stopped_;
            // Running out of bytes may leave nothing in stopped_, so the end gets the current line
            // here; a stored error keeps the line it was found on.
            if (stop.kind == Token::kEnd)
                stop.line = line_;
            return stop;
        }
        Token token = binary_ ? LexBinary() : LexText();
        if (token.kind == Token::kError || token.kind == Token::kEnd)
            stopped_ = token;
        return token;
    }

    // The line is the lexer's at the moment of the call. A token that may span lines must
    // therefore be made before CountLines moves line_ on, or it would report its last line instead
    // of its first.
    Token Make(Token::Kind kind) {
        Token token;
        token.kind = kind;
        token.line = line_;
        return token;
    }
    Token Error(const char* text) {
        Token token = Make(Token::kError);
        token.text = text;
        return token;
    }

    Token LexText() {
        const std::string& bytes = bytes_;
        const size_t size = bytes.size();
        while (at_ < size) {
            const char c = bytes[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                line_ += c == '\n' ? 1 : 0;
                ++at_;
            } else if (c == '#' || (c == '/' && at_ + 1 < size && bytes[at_ + 1] == '/')) {
                // Stops on the line end without taking it, so that the next turn of the outer loop
                // counts the line.
                while (at_ < size && bytes[at_] != '\n')
                    ++at_;
            } else if (c == ';' || c == ',') {
                // Separators carry nothing the reader needs: the numbers are read in sequence.
                ++at_;
            } else {
                break;
            }
        }
        if (at_ >= size)
            return Make(Token::kEnd);
        const char c = bytes[at_];
        if (c == '<') {
            const size_t close = bytes.find('>', at_);
            if (close == std::string::npos)
                return Error("Unterminated identifier.");
            Token token = Make(Token::kGuid);
            CountLines(at_, close);
            at_ = close + 1;
            return token;
        }
        if (c == '"') {
            const size_t close = bytes.find('"', at_ + 1);
            if (close == std::string::npos)
                return Error("Unterminated string.");
            Token token = Make(Token::kString);
            token.text = bytes.substr(at_ + 1, close - at_ - 1);
            CountLines(at_, close);
            at_ = close + 1;
            return token;
        }
        // A point starts a number just when a digit follows: ".5" is a number, while a lone "."
        // falls through to the punctuation below.
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' ||
            (c == '.' && at_ + 1 < size && bytes[at_ + 1] >= '0' && bytes[at_ + 1] <= '9')) {
            const char* first = bytes.data() + at_ + (c == '+' ? 1 : 0);
            Token token = Make(Token::kNumber);
            // Takes the longest number it can, in the C locale's form, and stops there: "1.5;"
            // gives 1.5 with the ';' left for the next token. A lone "-" or a value beyond the
            // double range, such as "1e999", comes back as an error.
            const std::from_chars_result result = std::from_chars(first, bytes.data() + size, token.number);
            if (result.ec != std::errc() || result.ptr == first)
                return Error("Malformed number.");
            // In "1.#INF" the number taken is 1 and at_ now stands on the '#', which shows that it
            // was no real number.
            at_ = static_cast<size_t>(result.ptr - bytes.data());
            // "-nan", "inf" after a sign, and the "1.#INF" and "1.#QNAN" of older libraries.
            if (!std::isfinite(token.number) || (at_ < size && bytes[at_] == '#'))
                return Error(kNotFinite);
            return token;
        }
        if (IsNameStart(c)) {
            size_t end = at_;
            while (end < size && IsNameCharacter(bytes[end]))
                ++end;
            Token token = Make(Token::kName);
            token.text = bytes.substr(at_, end - at_);
            at_ = end;
            // The binary form has a token id of its own for this word. Giving it the same kind
            // here lets the parser treat both forms alike.
            if (token.text == "template") {
                token.kind = Token::kTemplate;
                token.text.clear();
            }
            return token;
        }
        // A '<' does not get this far, as it was read as an identifier above, and a '>' on its own
        // is an error in text. The binary form has both as punctuation.
        if (std::strchr("{}()[].", c) != nullptr) {
            Token token = Make(Token::kPunct);
            token.punct = c;
            ++at_;
            return token;
        }
        return Error("Unexpected character.");
    }

    Token LexBinary() {
        const std::string& bytes = bytes_;
        const size_t size = bytes.size();
        // Compares with the bytes left instead of adding to at_, so a huge count from the file
        // cannot wrap around. This holds as long as at_ does not pass size.
        auto has = [&](uint64_t count) { return count <= size - at_; };
        for (;;) {
            if (at_ >= size)
                return Make(Token::kEnd);
            if (!has(2))
                return Error("Truncated token.");
            const uint16_t id = ReadU16(bytes, at_);
            at_ += 2;
            switch (id) {
            case kName:
            case kString: {
                if (!has(4))
                    return Error("Truncated name.");
                const uint32_t length = ReadU32(bytes, at_);
                at_ += 4;
                // A string is followed by two more bytes, which are checked for and passed over.
                // The sum is made in 64 bits: in 32 bits a length of 4294967295 plus 2 would wrap
                // to 1 and pass.
                if (!has(length) || (id == kString && !has(uint64_t{length} + 2)))
                    return Error("Name longer than the file.");
                Token token = Make(id == kName ? Token::kName : Token::kString);
                token.text = bytes.substr(at_, length);
                at_ += length + (id == kString ? 2 : 0);
                return token;
            }
            case kInteger: {
                if (!has(4))
                    return Error("Truncated integer.");
                Token token = Make(Token::kNumber);
                // Integers are unsigned: four bytes of FF give 4294967295, not -1.
                token.number = ReadU32(bytes, at_);
                at_ += 4;
                return token;
            }
            case kGuid:
                if (!has(16))
                    return Error("Truncated identifier.");
                at_ += 16;
                return Make(Token::kGuid);
            case kIntegerList:
            case kFloatList:
                return LexList(id == kIntegerList);
            case kOpenBrace:
            case kCloseBrace:
            case kOpenParen:
            case kCloseParen:
            case kOpenBracket:
            case kCloseBracket:
            case kOpenAngle:
            case kCloseAngle:
            case kDot: {
                Token token = Make(Token::kPunct);
                // Id 10 gives index 0, the '{', and id 18 gives index 8, the '.'.
                token.punct = "{}()[]<>."[id - kOpenBrace];
                return token;
            }
            case kComma:
            case kSemicolon:
                // Leaves the switch but not the loop, so a separator is dropped and the next token
                // is read, as in the text form.
                break;
            case kTemplate:
                return Make(Token::kTemplate);
            default: {
                // Type keywords only appear in template declarations, which are skipped whole.
                if (id < kFirstKeyword || id > kLastKeyword)
                    return Error("Unknown token.");
                Token token = Make(Token::kName);
                token.text = "keyword";
                return token;
            }
            }
        }
    }

    Token LexList(bool integers) {
        const std::string& bytes = bytes_;
        if (bytes.size() - at_ < 4)
            return Error("Truncated list.");
        const uint64_t count = ReadU32(bytes, at_);
        at_ += 4;
        const uint64_t width = integers ? 4 : (doubles_ ? 8 : 4);
        // A 32-bit count times 8 fits easily in 64 bits, so the product cannot overflow. The check
        // must come before the reserve below: it limits the memory asked for to what the file
        // really holds.
        if (count * width > bytes.size() - at_)
            return Error("List longer than the file.");
        Token token = Make(Token::kList);
        token.numbers.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i, at_ += width) {
            if (integers) {
                token.numbers.push_back(ReadU32(bytes, at_));
                continue;
            }
            double value = 0.0;
            if (doubles_) {
                // The low half comes first in the file. The bits are then copied into the double
                // unchanged, not converted as a number.
                const uint64_t raw = ReadU32(bytes, at_) | (uint64_t{ReadU32(bytes, at_ + 4)} << 32);
                std::memcpy(&value, &raw, sizeof(value));
            } else {
                const uint32_t raw = ReadU32(bytes, at_);
                float single = 0.0f;
                std::memcpy(&single, &raw, sizeof(single));
                value = single;
            }
            if (!std::isfinite(value))
                return Error(kNotFinite);
            token.numbers.push_back(value);
        }
        return token;
    }

    // A string or an identifier may run over line ends.
    void CountLines(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            line_ += bytes_[i] == '\n' ? 1 : 0;
    }

    const std::string& bytes_;
    size_t at_;
    const bool binary_;
    const bool doubles_;
    // The text line the lexer stands on (the header's is 1); 0 in the binary form.
    size_t line_;
    size_t lastLine_ = 0;
    std::deque<Token> ahead_;
    // The end or the error the lexer stopped at.
    Token stopped_;
};

size_t QorXFile::InflatedBound(size_t fileSize) {
    // The limit grows with the compressed size, but does not go below kInflatedFloor or above
    // kMaxInflated; as the minimum is applied last, kMaxInflated wins over the other two. The
    // product is made in 64 bits before it is cut down.
    const uint64_t scaled = uint64_t{kInflatedPerByte} * fileSize;
    return static_cast<size_t>(std::min<uint64_t>(kMaxInflated, std::max<uint64_t>(kInflatedFloor, scaled)));
}

bool QorXFile::Inflate(const std::string& compressed, size_t offset, std::string& out, std::string& error) {
    // The body: the inflated size, then blocks of (inflated size, packed size, "CK", deflate
    // data); each block may refer back into the one before it.
    out.clear();
    // Set in advance, so that the plain returns below report damaged data. A refusal with a reason
    // of its own overwrites it, and success clears it at the end.
    error = kDamagedCompressed;
    if (compressed.size() < offset + 4)
        return false;
    const uint64_t total = ReadU32(compressed, offset);
    // Refused before anything is inflated: the size stated is the size the blocks must give.
    const size_t bound = InflatedBound(compressed.size());
    // The header size is allowed on top because the stated total may include it.
    if (total > bound + kHeaderSize) {
        error = "Compressed data that inflates to " + std::to_string(total) + " bytes, past the " +
                std::to_string(bound) + " a compressed file of " + std::to_string(compressed.size()) +
                " bytes may hold.";
        return false;
    }
    // Room for the whole body at once: grown block by block, its last copy would hold it twice.
    out.reserve(static_cast<size_t>(total));
    size_t at = offset + 4;
    std::string previous;
    // When the total includes the header, the output stays 16 bytes short of it, and the loop then
    // ends by running out of input. The check after the loop accepts either case.
    while (at < compressed.size() && out.size() < total) {
        if (compressed.size() - at < 6)
            return false;
        const uint16_t expected = ReadU16(compressed, at);
        const uint16_t packed = ReadU16(compressed, at + 2);
        at += 4;
        // The packed size counts the "CK" too, so it is at least 2: a packed size of 102 means 100
        // bytes of deflate data, starting two bytes further on.
        if (packed < 2 || compressed.size() - at < packed || compressed[at] != 'C' || compressed[at + 1] != 'K')
            return false;
        // The negative window bits tell zlib that the data is raw deflate, without the zlib header
        // and checksum.
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return false;
        // Each block is a deflate stream of its own, so the output before it must be given as the
        // dictionary, or references back into it would fail. The first block has none.
        if (!previous.empty())
            inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(previous.data()),
                                 static_cast<uInt>(previous.size()));
        std::string block(expected, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + at + 2));
        stream.avail_in = static_cast<uInt>(packed - 2);
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        // The output buffer has exactly the stated size, so zlib may stop on a full buffer before
        // it sees an end marker. Z_OK and Z_BUF_ERROR are therefore accepted, and the number of
        // bytes produced decides.
        const int result = inflate(&stream, Z_FINISH);
        const size_t produced = block.size() - stream.avail_out;
        // Released before the result is looked at, so that the failing way out frees the state as
        // well.
        inflateEnd(&stream);
        if ((result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) || produced != expected)
            return false;
        out += block;
        previous = std::move(block);
        at += packed;
    }
    // Writers differ on whether the size counts the 16 header bytes.
    if (out.size() != total && out.size() + kHeaderSize != total)
        return false;
    error.clear();
    return true;
}

QorXFile::QorXFile() = default;
QorXFile::~QorXFile() = default;

bool QorXFile::Parse(const std::string& bytes) {
    // This destroys the objects of an earlier parse, and pointers to them die with it. objects_
    // and named_ hold such pointers, so they must be emptied together with store_.
    store_.clear();
    objects_.clear();
    named_.clear();
    otherNames_.clear();
    error_.clear();
    errorLine_ = 0;
    bodySize_ = 0;
    const size_t start = QorByteOrderMark::Length(bytes.data(), bytes.size());
    if (bytes.size() < start + kHeaderSize || bytes.compare(start, 4, "xof ") != 0) {
        error_ = "Not a .x file.";
        return false;
    }
    // After a byte order mark, if there is one, the header is four fields of four characters: the
    // "xof " mark, the version, the format and the float size. The length check above guarantees
    // that they are all there.
    const std::string version = bytes.substr(start + 4, 4);
    const std::string format = bytes.substr(start + 8, 4);
    const std::string floats = bytes.substr(start + 12, 4);
    if ((version != "0302" && version != "0303") || (floats != "0032" && floats != "0064")) {
        error_ = "Unknown version or float size.";
        return false;
    }
    size_t body = start + kHeaderSize;
    std::string inflated;
    const std::string* text = &bytes;
    bool binary = false;
    if (format == "txt " || format == "bin ") {
        binary = format == "bin ";
    } else if (format == "tzip" || format == "bzip") {
        if (!Inflate(bytes, body, inflated, error_))
            return false;
        // The inflated body has no header, so reading starts at 0. The string is declared outside
        // the branch because the lexer goes on reading from it.
        text = &inflated;
        body = 0;
        binary = format == "bzip";
    } else {
        error_ = "Unknown format.";
        return false;
    }
    bodySize_ = text->size() - body;
    // The float size matters just for the float lists of the binary form; numbers in text are read
    // the same way for both sizes.
    Lexer lexer(*text, body, binary, floats == "0064");
    for (;;) {
        const Token token = lexer.Take();
        switch (token.kind) {
        case Token::kEnd:
            return true;
        case Token::kError:
            return Fail(token.text, token.line);
        case Token::kTemplate:
            if (!SkipTemplate(lexer))
                return false;
            break;
        case Token::kName:
            if (!ParseChild(lexer, token, nullptr, 1))
                return false;
            break;
        default:
            return Fail("Data object expected.", token);
        }
    }
}

// The word "template" is already taken. Tokens are dropped until the brace that closes the first
// one opened: in "{ { } }" the level goes 1, 2, 1, 0 and the last brace ends the skip. Names,
// identifiers and member types count for nothing.
bool QorXFile::SkipTemplate(Lexer& lexer) {
    int level = 0;
    for (;;) {
        const Token token = lexer.Take();
        if (token.kind == Token::kEnd)
            return Fail("Unterminated template.", token);
        if (token.kind == Token::kError)
            return Fail(token.text, token.line);
        if (token.kind != Token::kPunct)
            continue;
        if (token.punct == '{') {
            ++level;
        } else if (token.punct == '}' && --level == 0) {
            return true;
        }
    }
}

bool QorXFile::Fail(const char* text, const Token& at) {
    return Fail(std::string(text), at.line);
}

// Returns false so that a caller can record the reason and leave in one statement.
bool QorXFile::Fail(const std::string& text, size_t line) {
    error_ = text;
    errorLine_ = line;
    return false;
}

// Reads one object whose type name is already taken; the lexer stands at its optional name or its
// opening brace. The depth is 1 at the top level and grows by one with each nested object, and the
// limit keeps a deeply nested file from using up the call stack.
bool QorXFile::ParseChild(Lexer& lexer, const Token& type, QorXObject* parent, int depth) {
    if (depth > kMaxDepth) {
        error_ = "Data objects nested too deeply.";
        return false;
    }
    const QorXObject::Kind kind = QorXObject::KindOf(type.text);
    // An object of an unlisted type is still parsed in full, to find its closing brace, but with
    // no object to fill in.
    if (kind == QorXObject::kOther) {
        // Kept as one shared stand-in: a material list numbers its children, whatever they are.
        static const QorXObject other;
        std::string name;
        if (!ParseObject(lexer, nullptr, depth, &name))
            return false;
        if (!name.empty())
            named_[otherNames_.emplace_back(std::move(name))] = &other;
        if (parent != nullptr)
            parent->children.push_back(&other);
        return true;
    }
    // Built as a local and stored after its closing brace, so children come before their parent in
    // store_: a file with one Frame around one Mesh gives the Mesh index 0 and the Frame index 1.
    QorXObject object;
    object.kind = kind;
    object.line = type.line;
    if (!ParseObject(lexer, &object, depth, nullptr))
        return false;
    // Checked before it is stored, so an object that does not fit its template does not enter the
    // tree.
    if (const char* reason = QorXLayout::Check(object)) {
        const std::string name = object.name.empty() ? std::string(" (unnamed)") : " \"" + object.name + "\"";
        return Fail(std::string(QorXObject::KindName(kind)) + name + " does not fit its template: " + reason + ".",
                    object.line);
    }
    object.index = static_cast<uint32_t>(store_.size());
    store_.push_back(std::move(object));
    // This address goes into named_, objects_ and the children of other objects. Whatever
    // container store_ is, it must not move its elements as it grows.
    const QorXObject* made = &store_.back();
    // A repeated name takes over the entry: references read from here on find the newer object,
    // while those already resolved keep the older one.
    if (!made->name.empty())
        named_[made->name] = made;
    // An object without a parent is a root just at depth 1. A Mesh inside an object of an unlisted
    // type has no parent either, but stands at depth 2 or more: it is stored and can be referred
    // to by name, without being listed as a root.
    if (parent != nullptr)
        parent->children.push_back(made);
    else if (depth == 1)
        objects_.push_back(made);
    return true;
}

bool QorXFile::ParseReference(Lexer& lexer, QorXObject* parent) {
    // The name (and an identifier) between braces.
    std::string name;
    if (lexer.Peek().kind == Token::kName)
        name = lexer.Take().text;
    if (lexer.Peek().kind == Token::kGuid)
        lexer.Take();
    // Name and identifier are both optional, so "{ }" passes. Its empty name finds nothing below,
    // because empty names are not entered in named_.
    if (lexer.Peek().kind != Token::kPunct || lexer.Peek().punct != '}')
        return Fail("Malformed reference.", lexer.Peek());
    lexer.Take();
    if (parent == nullptr)
        return true;
    // References are resolved at once, against objects already closed. An object is entered after
    // its own closing brace, so it cannot refer to itself or to an object around it, and the tree
    // has no cycles. An unknown name, or one defined further down, is passed over without an
    // error.
    const auto found = named_.find(name);
    if (found != named_.end())
        parent->children.push_back(found->second);
    return true;
}

// Reads the optional name and the body up to and including the closing brace. When object is null,
// the contents are dropped and the name goes to otherName, which must then be given.
bool QorXFile::ParseObject(Lexer& lexer, QorXObject* object, int depth, std::string* otherName) {
    if (lexer.Peek().kind == Token::kName) {
        Token name = lexer.Take();
        if (object != nullptr)
            object->name = std::move(name.text);
        else
            *otherName = std::move(name.text);
    }
    if (lexer.Peek().kind != Token::kPunct || lexer.Peek().punct != '{')
        return Fail("Opening brace expected.", lexer.Peek());
    lexer.Take();
    if (lexer.Peek().kind == Token::kGuid)
        lexer.Take();
    for (;;) {
        const Token token = lexer.Take();
        switch (token.kind) {
        case Token::kEnd:
            return Fail(std::string("Data object not closed."), lexer.LastLine());
        case Token::kError:
            return Fail(token.text, token.line);
        // The numbers of a body end up in one flat sequence, whatever form they came in: the text
        // "3;1;2;" and a binary list of three values both give 3, 1, 2. Fields are told apart
        // later by position alone.
        case Token::kNumber:
            if (object != nullptr)
                object->numbers.push_back(token.number);
            break;
        case Token::kList:
            if (object != nullptr)
                object->numbers.insert(object->numbers.end(), token.numbers.begin(), token.numbers.end());
            break;
        case Token::kPunct:
            if (token.punct == '}')
                return true;
            // A brace without a type name before it opens a reference to an object defined
            // earlier. Other punctuation is passed over.
            if (token.punct == '{' && !ParseReference(lexer, object))
                return false;
            break;
        case Token::kName: {
            // A word begins a nested object when "{" follows it, or a name and then "{": "Mesh {"
            // or "Mesh body {". These tokens are looked at without being taken, since ParseObject
            // reads them itself.
            const bool named =
                lexer.Peek().kind == Token::kName && lexer.Peek(1).kind == Token::kPunct && lexer.Peek(1).punct == '{';
            const bool inline_ = lexer.Peek().kind == Token::kPunct && lexer.Peek().punct == '{';
            // A word among the numbers is passed over, but not one that stands for a number: the
            // numbers after it would fill the wrong fields.
            if (!named && !inline_ && IsNonFiniteWord(token.text))
                return Fail(kNotFinite, token);
            if ((named || inline_) && !ParseChild(lexer, token, object, depth + 1))
                return false;
            break;
        }
        case Token::kTemplate:
            return Fail("Template inside a data object.", token);
        // Strings and identifiers end up here and add nothing to the object.
        default:
            break;
        }
    }
}

size_t QorXFile::GetHeldBytes() const {
    // An estimate, not a measurement: each entry of named_ is charged four pointers and a size_t.
    size_t held = store_.size() * sizeof(QorXObject) + named_.size() * (sizeof(void*) * 4 + sizeof(size_t));
    // A string with a capacity of up to 15 is taken to keep its characters inside itself and adds
    // nothing; a capacity of 30 adds 31, with the terminator.
    for (const QorXObject& object : store_)
        held += object.numbers.capacity() * sizeof(double) + object.children.capacity() * sizeof(void*) +
                (object.name.capacity() > 15 ? object.name.capacity() + 1 : 0);
    for (const std::string& name : otherNames_)
        held += sizeof(std::string) + (name.capacity() > 15 ? name.capacity() + 1 : 0);
    return held + objects_.capacity() * sizeof(void*);
}

namespace {

struct KindRow {
    QorXObject::Kind kind;
    const char* name;
};

// Read in both directions, by KindName and by KindOf. kOther has no row: it is what KindOf answers
// when no name matches, and its KindName is empty. A new kind needs a row here, or objects of its
// type are treated as kOther and lose their contents.
constexpr KindRow kKinds[] = {
    {QorXObject::kFrame, "Frame"},
    {QorXObject::kFrameTransformMatrix, "FrameTransformMatrix"},
    {QorXObject::kMesh, "Mesh"},
    {QorXObject::kMeshNormals, "MeshNormals"},
    {QorXObject::kMeshTextureCoords, "MeshTextureCoords"},
    {QorXObject::kMeshVertexColors, "MeshVertexColors"},
    {QorXObject::kMeshMaterialList, "MeshMaterialList"},
    {QorXObject::kMaterial, "Material"},
    {QorXObject::kVertexDuplicationIndices, "VertexDuplicationIndices"},
};

} // namespace

const char* QorXObject::KindName(Kind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return row.name;
    return "";
}

// The match is exact, including case: "Mesh" gives kMesh, but "mesh" gives kOther.
QorXObject::Kind QorXObject::KindOf(std::string_view type) {
    for (const KindRow& row : kKinds)
        if (type == row.name)
            return row.kind;
    return kOther;
}
