#include "interchange/import/QorXFile.h"

#include "interchange/import/QorByteOrderMark.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>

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

bool IsNameCharacter(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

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

// The words that C libraries print for a float that is no number: never a coordinate.
bool IsNonFiniteWord(const std::string& word) {
    std::string lower;
    for (const char c : word)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "nan" || lower == "inf" || lower == "infinity";
}

} // namespace

struct QorXFile::Token {
    enum Kind { kEnd, kName, kString, kNumbers, kPunct, kTemplate, kGuid };
    Kind kind = kEnd;
    std::string text;
    std::vector<double> numbers;
    char punct = 0;
    // The text line the token starts on; 0 in the binary form.
    size_t line = 0;
};

// Turns the body of a text or binary file into one list of tokens.
class QorXFile::Lexer {
public:
    std::vector<Token> tokens;
    size_t next = 0;
    std::string error;
    // The text line the lexer stands on (the header's is 1); 0 in the binary form.
    size_t line = 0;

    const Token& Peek(size_t ahead = 0) const {
        static const Token end;
        return next + ahead < tokens.size() ? tokens[next + ahead] : end;
    }
    // The last token, or the end when there is none: where an unclosed object ran out.
    const Token& LastToken() const {
        static const Token end;
        return tokens.empty() ? end : tokens.back();
    }
    const Token& Take() {
        const Token& token = Peek();
        if (next < tokens.size())
            ++next;
        return token;
    }

    bool ReadText(const std::string& bytes, size_t at) {
        const size_t size = bytes.size();
        line = 1;
        while (at < size) {
            const char c = bytes[at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                line += c == '\n' ? 1 : 0;
                ++at;
            } else if (c == '#' || (c == '/' && at + 1 < size && bytes[at + 1] == '/')) {
                while (at < size && bytes[at] != '\n')
                    ++at;
            } else if (c == '<') {
                const size_t close = bytes.find('>', at);
                if (close == std::string::npos)
                    return Fail("Unterminated identifier.");
                Push(Token::kGuid);
                CountLines(bytes, at, close);
                at = close + 1;
            } else if (c == '"') {
                const size_t close = bytes.find('"', at + 1);
                if (close == std::string::npos)
                    return Fail("Unterminated string.");
                Token& token = Push(Token::kString);
                token.text = bytes.substr(at + 1, close - at - 1);
                CountLines(bytes, at, close);
                at = close + 1;
            } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' ||
                       (c == '.' && at + 1 < size && bytes[at + 1] >= '0' && bytes[at + 1] <= '9')) {
                const char* first = bytes.data() + at + (c == '+' ? 1 : 0);
                double value = 0.0;
                const std::from_chars_result result = std::from_chars(first, bytes.data() + size, value);
                if (result.ec != std::errc() || result.ptr == first)
                    return Fail("Malformed number.");
                at = static_cast<size_t>(result.ptr - bytes.data());
                // "-nan", "inf" after a sign, and the "1.#INF" and "1.#QNAN" of older libraries.
                if (!std::isfinite(value) || (at < size && bytes[at] == '#'))
                    return Fail(kNotFinite);
                Number(value);
            } else if (IsNameStart(c)) {
                size_t end = at;
                while (end < size && IsNameCharacter(bytes[end]))
                    ++end;
                std::string word = bytes.substr(at, end - at);
                if (word == "template") {
                    Push(Token::kTemplate);
                } else {
                    Push(Token::kName).text = std::move(word);
                }
                at = end;
            } else if (c == ';' || c == ',') {
                // Separators carry nothing the reader needs: the numbers are read in sequence.
                ++at;
            } else if (std::strchr("{}()[].", c) != nullptr) {
                Push(Token::kPunct).punct = c;
                ++at;
            } else {
                return Fail("Unexpected character.");
            }
        }
        return true;
    }

    bool ReadBinary(const std::string& bytes, size_t at, bool doubles) {
        const size_t size = bytes.size();
        auto has = [&](uint64_t count) { return count <= size - at; };
        while (at < size) {
            if (!has(2))
                return Fail("Truncated token.");
            const uint16_t id = ReadU16(bytes, at);
            at += 2;
            switch (id) {
            case kName:
            case kString: {
                if (!has(4))
                    return Fail("Truncated name.");
                const uint32_t length = ReadU32(bytes, at);
                at += 4;
                if (!has(length) || (id == kString && !has(uint64_t{length} + 2)))
                    return Fail("Name longer than the file.");
                Push(id == kName ? Token::kName : Token::kString).text = bytes.substr(at, length);
                at += length;
                if (id == kString)
                    at += 2;
                break;
            }
            case kInteger:
                if (!has(4))
                    return Fail("Truncated integer.");
                Number(ReadU32(bytes, at));
                at += 4;
                break;
            case kGuid:
                if (!has(16))
                    return Fail("Truncated identifier.");
                Push(Token::kGuid);
                at += 16;
                break;
            case kIntegerList:
            case kFloatList: {
                if (!has(4))
                    return Fail("Truncated list.");
                const uint64_t count = ReadU32(bytes, at);
                at += 4;
                const uint64_t width = id == kIntegerList ? 4 : (doubles ? 8 : 4);
                if (!has(count * width))
                    return Fail("List longer than the file.");
                Token& token = Push(Token::kNumbers);
                token.numbers.reserve(static_cast<size_t>(count));
                for (uint64_t i = 0; i < count; ++i, at += width) {
                    if (id == kIntegerList) {
                        token.numbers.push_back(ReadU32(bytes, at));
                    } else if (doubles) {
                        uint64_t raw = ReadU32(bytes, at) | (uint64_t{ReadU32(bytes, at + 4)} << 32);
                        double value = 0.0;
                        std::memcpy(&value, &raw, sizeof(value));
                        if (!std::isfinite(value))
                            return Fail(kNotFinite);
                        token.numbers.push_back(value);
                    } else {
                        const uint32_t raw = ReadU32(bytes, at);
                        float value = 0.0f;
                        std::memcpy(&value, &raw, sizeof(value));
                        if (!std::isfinite(value))
                            return Fail(kNotFinite);
                        token.numbers.push_back(value);
                    }
                }
                break;
            }
            case kOpenBrace:
            case kCloseBrace:
            case kOpenParen:
            case kCloseParen:
            case kOpenBracket:
            case kCloseBracket:
            case kOpenAngle:
            case kCloseAngle:
            case kDot:
                Push(Token::kPunct).punct = "{}()[]<>."[id - kOpenBrace];
                break;
            case kComma:
            case kSemicolon:
                break;
            case kTemplate:
                Push(Token::kTemplate);
                break;
            default:
                // Type keywords only appear in template declarations, which are skipped whole.
                if (id < kFirstKeyword || id > kLastKeyword)
                    return Fail("Unknown token.");
                Push(Token::kName).text = "keyword";
            }
        }
        return true;
    }

private:
    Token& Push(Token::Kind kind) {
        tokens.emplace_back();
        tokens.back().kind = kind;
        tokens.back().line = line;
        return tokens.back();
    }
    // A string or an identifier may run over line ends.
    void CountLines(const std::string& bytes, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            line += bytes[i] == '\n' ? 1 : 0;
    }
    // Consecutive numbers share one token, so a long list is one record.
    void Number(double value) {
        if (tokens.empty() || tokens.back().kind != Token::kNumbers)
            Push(Token::kNumbers);
        tokens.back().numbers.push_back(value);
    }
    bool Fail(const char* text) {
        error = text;
        return false;
    }
};

bool QorXFile::Inflate(const std::string& compressed, size_t offset, std::string& out) {
    // The body: the inflated size, then blocks of (inflated size, packed size, "CK", deflate
    // data); each block may refer back into the one before it.
    if (compressed.size() < offset + 4)
        return false;
    const uint64_t total = ReadU32(compressed, offset);
    if (total > kMaxInflated)
        return false;
    size_t at = offset + 4;
    out.clear();
    std::string previous;
    while (at < compressed.size() && out.size() < total) {
        if (compressed.size() - at < 6)
            return false;
        const uint16_t expected = ReadU16(compressed, at);
        const uint16_t packed = ReadU16(compressed, at + 2);
        at += 4;
        if (packed < 2 || compressed.size() - at < packed || compressed[at] != 'C' || compressed[at + 1] != 'K')
            return false;
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return false;
        if (!previous.empty())
            inflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(previous.data()),
                                 static_cast<uInt>(previous.size()));
        std::string block(expected, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + at + 2));
        stream.avail_in = static_cast<uInt>(packed - 2);
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        const int result = inflate(&stream, Z_FINISH);
        const size_t produced = block.size() - stream.avail_out;
        inflateEnd(&stream);
        if ((result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) || produced != expected)
            return false;
        out += block;
        previous = std::move(block);
        at += packed;
    }
    // Writers differ on whether the size counts the 16 header bytes.
    return out.size() == total || out.size() + kHeaderSize == total;
}

bool QorXFile::Parse(const std::string& bytes) {
    objects_.clear();
    named_.clear();
    size_ = 0;
    errorLine_ = 0;
    const size_t start = QorByteOrderMark::Length(bytes.data(), bytes.size());
    if (bytes.size() < start + kHeaderSize || bytes.compare(start, 4, "xof ") != 0) {
        error_ = "Not a .x file.";
        return false;
    }
    const std::string version = bytes.substr(start + 4, 4);
    const std::string format = bytes.substr(start + 8, 4);
    const std::string floats = bytes.substr(start + 12, 4);
    if ((version != "0302" && version != "0303") || (floats != "0032" && floats != "0064")) {
        error_ = "Unknown version or float size.";
        return false;
    }
    const size_t body = start + kHeaderSize;
    Lexer lexer;
    bool read = false;
    if (format == "txt " || format == "bin ") {
        read = format == "txt " ? lexer.ReadText(bytes, body) : lexer.ReadBinary(bytes, body, floats == "0064");
    } else if (format == "tzip" || format == "bzip") {
        std::string inflated;
        if (!Inflate(bytes, body, inflated)) {
            error_ = "Damaged compressed data.";
            return false;
        }
        read = format == "tzip" ? lexer.ReadText(inflated, 0) : lexer.ReadBinary(inflated, 0, floats == "0064");
    } else {
        error_ = "Unknown format.";
        return false;
    }
    if (!read) {
        error_ = lexer.error;
        errorLine_ = lexer.line;
        return false;
    }
    while (lexer.Peek().kind != Token::kEnd) {
        const Token& token = lexer.Take();
        if (token.kind == Token::kTemplate) {
            if (!SkipTemplate(lexer))
                return false;
            continue;
        }
        if (token.kind == Token::kPunct && (token.punct == ';' || token.punct == ','))
            continue;
        if (token.kind != Token::kName)
            return Fail("Data object expected.", token);
        std::unique_ptr<QorXObject> object;
        if (!ParseObject(lexer, token.text, 1, object))
            return false;
        objects_.push_back(std::move(object));
    }
    return true;
}

bool QorXFile::SkipTemplate(Lexer& lexer) {
    int level = 0;
    while (lexer.Peek().kind != Token::kEnd) {
        const Token& token = lexer.Take();
        if (token.kind != Token::kPunct)
            continue;
        if (token.punct == '{') {
            ++level;
        } else if (token.punct == '}' && --level == 0) {
            return true;
        }
    }
    return Fail("Unterminated template.", lexer.Peek());
}

bool QorXFile::Fail(const char* text, const Token& at) {
    error_ = text;
    errorLine_ = at.line;
    return false;
}

bool QorXFile::ParseObject(Lexer& lexer, const std::string& type, int depth, std::unique_ptr<QorXObject>& object) {
    if (depth > kMaxDepth) {
        error_ = "Data objects nested too deeply.";
        return false;
    }
    object = std::make_unique<QorXObject>();
    object->type = type;
    if (lexer.Peek().kind == Token::kName)
        object->name = lexer.Take().text;
    if (lexer.Peek().kind != Token::kPunct || lexer.Peek().punct != '{')
        return Fail("Opening brace expected.", lexer.Peek());
    lexer.Take();
    if (lexer.Peek().kind == Token::kGuid)
        lexer.Take();
    for (;;) {
        const Token& token = lexer.Take();
        switch (token.kind) {
        case Token::kEnd:
            return Fail("Data object not closed.", lexer.LastToken());
        case Token::kNumbers:
            object->numbers.insert(object->numbers.end(), token.numbers.begin(), token.numbers.end());
            break;
        case Token::kPunct:
            if (token.punct == '}') {
                if (!object->name.empty())
                    named_.push_back(object.get());
                size_ += 1 + object->numbers.size();
                return true;
            }
            if (token.punct == '{') {
                // A reference: the name (and an identifier) between braces.
                std::string name;
                if (lexer.Peek().kind == Token::kName)
                    name = lexer.Take().text;
                if (lexer.Peek().kind == Token::kGuid)
                    lexer.Take();
                if (lexer.Peek().kind != Token::kPunct || lexer.Peek().punct != '}')
                    return Fail("Malformed reference.", lexer.Peek());
                lexer.Take();
                for (auto it = named_.rbegin(); it != named_.rend(); ++it)
                    if ((*it)->name == name) {
                        object->children.push_back(*it);
                        break;
                    }
            }
            break;
        case Token::kName: {
            const bool named =
                lexer.Peek().kind == Token::kName && lexer.Peek(1).kind == Token::kPunct && lexer.Peek(1).punct == '{';
            const bool inline_ = lexer.Peek().kind == Token::kPunct && lexer.Peek().punct == '{';
            // A word among the numbers is passed over, but not one that stands for a number: the
            // numbers after it would fill the wrong fields.
            if (!named && !inline_ && IsNonFiniteWord(token.text))
                return Fail(kNotFinite, token);
            if (!named && !inline_)
                break;
            std::unique_ptr<QorXObject> child;
            if (!ParseObject(lexer, token.text, depth + 1, child))
                return false;
            object->children.push_back(child.get());
            object->owned.push_back(std::move(child));
            break;
        }
        case Token::kTemplate:
            return Fail("Template inside a data object.", token);
        default:
            break;
        }
    }
}
