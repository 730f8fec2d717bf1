// The ASE lexer and the token-stream operations the block parsers walk with.

#include "interchange/import/QorASEKeywords.h"
#include "interchange/import/QorByteOrderMark.h"
#include "interchange/import/QorImportASE.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Turns ASE text into tokens, either held all at once or lexed in small pieces as the parsers ask
// for them. ReadSource runs a counting pass that reports the errors and sets total_; after Rewind,
// Fetch lexes the same bytes again into a sliding window. Tokenize and TokenizeText append tokens
// to a held array instead. The modes share LexLines and ScanLine, which differ by Pass, and
// lastCommand_, which carries the latest command word from one line to the next. The Next, Skip
// and IsBlockEnd readers then move cursor_ over the result.
constexpr int kLinesPerReport = 500;
constexpr int32_t kReadsPerReport = 10000;
constexpr size_t kBytesPerToken = 6;
constexpr size_t kEverything = std::numeric_limits<size_t>::max();

// kNoError has to stay zero and distinct from the rest: LexLines goes on quietly for it and marks
// the text as failed for the others.
enum LineError : int { kNoError, kSyntaxError, kDotsError, kNotFiniteError };

// More digits before the point than this may add up past the largest float.
constexpr int kSafeWholeDigits = 38;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A minus or a dot is not part of a word, so either one ends an unquoted word.
bool IsWordCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '#';
}

// Zero means "not an operator" here and in NextOperator, so no operator code may be zero.
int8_t OperatorCode(char c) {
    switch (c) {
    case '(':
        return QorASEToken::OperatorLeftBracket;
    case ')':
        return QorASEToken::OperatorRightBracket;
    case '{':
        return QorASEToken::OperatorLeftWideBracket;
    case '}':
        return QorASEToken::OperatorRightWideBracket;
    case ':':
        return QorASEToken::OperatorColon;
    case ',':
        return QorASEToken::OperatorComma;
    default:
        return 0;
    }
}

QorString LineErrorText(const char* text, int number) {
    return QorString(text) + std::to_string(number).c_str();
}

// The number's value as the lexer adds it up, digit by digit in single precision, is infinite.
bool AddsUpToInfinity(const char* number, int length, int maxDigits) {
    // These steps mirror the float arithmetic in ScanLine and must change together with it.
    // Thirty-nine nines before the point reach infinity if maxDigits admits them all, while a 1
    // followed by 38 zeros, also 39 digits, stays finite at about 1e38.
    float value = 0.0f;
    float step = 1.0f;
    bool point = false;
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        const char d = number[i];
        if (d == '.') {
            // Short-circuiting keeps dots and minus signs out of the digit count, so the limit
            // covers digits on both sides of the point, as in ScanLine.
            point = true;
        } else if (IsDigit(d) && kept++ < maxDigits) {
            if (point) {
                step *= 0.1f;
                value += static_cast<float>(d - '0') * step;
            } else {
                value = value * 10.0f + static_cast<float>(d - '0');
            }
        }
    }
    return std::isinf(value);
}

} // namespace

void QorImportASE::Report(double fraction) const {
    if (progress_)
        progress_(fraction);
}

// Besides storing the token this keeps lastCommand_ current, which ScanLine reads for the very
// next word to decide whether its text is kept.
void QorImportASE::Append(const QorASEToken& token) {
    if (tokens_.size() >= static_cast<size_t>(capacity_)) {
        // Growth by a third: a capacity of 300 becomes 400. The counting pass repeats this sum so
        // that capacity_ ends the same without an array.
        capacity_ = capacity_ * 4 / 3;
        tokens_.reserve(static_cast<size_t>(capacity_));
    }
    tokens_.push_back(token);
    if (token.kind == QorASEToken::kCommand)
        lastCommand_ = token.command;
}

bool QorImportASE::ReadSource(const QorString& path) {
    lastCommand_ = 0;
    source_ = QorImportSource::Read(path);
    sourceSize_ = source_ != nullptr ? source_->size() : 0;
    if (source_ == nullptr) {
        settings.AddMessage(QorString(kOpenFailed));
        return false;
    }
    streaming_ = true;
    total_ = 0;
    // The array the held tokens would take, as Tokenize reports it.
    const auto expected = static_cast<int64_t>(sourceSize_ / kBytesPerToken);
    // The estimate only raises capacity_. For a file of 600000 bytes it is 100000 tokens, and a
    // larger capacity from before stays.
    if (expected > capacity_)
        capacity_ = static_cast<int32_t>(std::min<int64_t>(expected, std::numeric_limits<int32_t>::max()));
    bool failed = false;
    size_t at = 0;
    int number = 0;
    openBlocks_ = 0;
    firstOpenLine_ = 0;
    // The counting pass lexes the whole text and keeps no token. It yields total_, reports errors
    // once, and tracks the block depth used below. A false result means an overlong line stopped
    // it; failed means some line had an error but lexing went on.
    const bool whole = LexLines<Pass::kCount>(SourceText(), sourceSize_, at, number, kEverything, failed);
    // The depth is judged only when the lines were read without error, since a line that stops
    // early may have lost brackets and would give a misleading count.
    if (whole && !failed && openBlocks_ > 0) {
        // A file cut short: what it holds would be built as if it were all.
        settings.AddMessage(
            QorString(("The file ends in line " + std::to_string(number) + " with " + std::to_string(openBlocks_) +
                       (openBlocks_ == 1 ? " block open, opened in line " : " blocks open, the first opened in line ") +
                       std::to_string(firstOpenLine_) + ".")
                          .c_str()));
        return false;
    }
    return whole && !failed;
}

// Puts lexing back to the first byte with an empty window. total_ stays, because the text has not
// changed, and cursor_ is left to the caller. lastCommand_ is cleared because a value left from
// the end of the text would change how the first words are kept.
void QorImportASE::Rewind() {
    tokens_.clear();
    texts_.clear();
    base_ = 0;
    lexAt_ = 0;
    lexLine_ = 0;
    lastCommand_ = 0;
}

// Switches from streaming to held tokens by lexing the whole source once more into the window. The
// streaming pass is used because it is silent: ReadSource has already given the messages for this
// text.
void QorImportASE::HoldAll() {
    if (!streaming_)
        return;
    Rewind();
    bool failed = false;
    LexLines<Pass::kStream>(SourceText(), sourceSize_, lexAt_, lexLine_, kEverything, failed);
    // Streaming ends and the bytes are released only after the lexing above, which still reads
    // from them.
    streaming_ = false;
    source_.reset();
    sourceSize_ = 0;
    total_ = 0;
}

// Returns the token at an absolute index, lexing further lines when it lies beyond the window. The
// reference holds only until the next fetch, which may erase from or add to tokens_. An index
// already dropped, or at or past total_, gives an empty token.
const QorASEToken& QorImportASE::Fetch(size_t index) {
    static const QorASEToken kNone;
    if (!streaming_ || index >= total_ || index < base_)
        return kNone;
    // The parsers never look back past the cursor; the passed tokens go once they are at least
    // half the window, so moving the rest stays cheap however far a look ahead ran.
    const size_t drop = std::min(std::min(cursor_, index) - std::min(cursor_, base_), tokens_.size());
    // With base_ 1000, cursor_ 1600 and 1000 tokens held, drop is 600, which is over half, so 400
    // tokens remain and base_ becomes 1600. With cursor_ at 1300 nothing would move yet.
    if (drop > 0 && drop * 2 >= tokens_.size()) {
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(drop));
        base_ += drop;
        // Text offsets rise in token order, so everything in texts_ before the first remaining
        // token's text belonged to dropped tokens. Cutting it shifts the rest, and each remaining
        // offset must shift by the same amount or GetText would return the wrong word.
        const auto firstText =
            std::find_if(tokens_.begin(), tokens_.end(), [](const QorASEToken& t) { return t.text >= 0; });
        if (firstText == tokens_.end()) {
            texts_.clear();
        } else if (firstText->text > 0) {
            const int32_t gone = firstText->text;
            texts_.erase(0, static_cast<size_t>(gone));
            for (auto t = firstText; t != tokens_.end(); ++t)
                if (t->text >= 0)
                    t->text -= gone;
        }
    }
    // One call lexes whole lines until at least streamTokens tokens are made, so it can overshoot;
    // the loop repeats when the index lies further ahead. Line errors are ignored here, having
    // been reported by the counting pass.
    while (index - base_ >= tokens_.size() && lexAt_ < sourceSize_) {
        bool failed = false;
        // An overlong line ends the stream for good. The counting pass stopped at the same line,
        // so total_ holds nothing from beyond it.
        if (!LexLines<Pass::kStream>(SourceText(), sourceSize_, lexAt_, lexLine_, streamTokens, failed))
            lexAt_ = sourceSize_;
    }
    return index - base_ < tokens_.size() ? tokens_[index - base_] : kNone;
}

// A failed read returns before TokenizeText, so tokens held or streamed so far are left as they
// were.
bool QorImportASE::Tokenize(const QorString& path) {
    lastCommand_ = 0;
    const QorImportSource::Bytes bytes = QorImportSource::Read(path);
    if (bytes == nullptr) {
        settings.AddMessage(QorString(kOpenFailed));
        return false;
    }
    return TokenizeText(*bytes);
}

bool QorImportASE::TokenizeText(const std::string& text) {
    // Streamed tokens must become held ones first, so that the new text's tokens are appended
    // behind them in one array.
    HoldAll();
    const bool appending = !tokens_.empty();
    // Otherwise a text that ended in a face record would make the first words of this one lose
    // their text.
    lastCommand_ = 0;
    // The array grows by a third when full, but starts with room for what a file of this size
    // holds (a token takes six bytes or more), so a large file's tokens are not copied over and
    // over while it is read.
    const int64_t expected = static_cast<int64_t>(tokens_.size()) + static_cast<int64_t>(text.size() / kBytesPerToken);
    if (expected > capacity_) {
        capacity_ = static_cast<int32_t>(std::min<int64_t>(expected, std::numeric_limits<int32_t>::max()));
        tokens_.reserve(static_cast<size_t>(capacity_));
    }
    bool failed = false;
    int number = 0;
    size_t at = 0;
    const bool whole = LexLines<Pass::kHold>(text.data(), text.size(), at, number, kEverything, failed);
    // When appending, an earlier failure sticks, since the array still contains the incomplete
    // tokens. When starting from an empty array the old flag is ignored. The return value speaks
    // for this text alone.
    tokensWhole_ = (tokensWhole_ || !appending) && whole && !failed;
    return whole && !failed;
}

template <QorImportASE::Pass kPass>
bool QorImportASE::LexLines(const char* text, size_t size, size_t& at, int& number, size_t want, bool& failed) {
    size_t made = 0;
    // The mark is skipped only at the very start; a resumed call arrives with at beyond it.
    if (at == 0)
        at = QorByteOrderMark::Length(text, size);
    // The wanted count is tested between lines only, so at and number always describe a line start
    // and the caller can resume from them.
    while (at < size && made < want) {
        // The streaming pass reports no progress here; while the parsers run, NextCommand does
        // that from the cursor.
        if (kPass != Pass::kStream && number % kLinesPerReport == 0)
            Report(static_cast<double>(at) / static_cast<double>(size));
        // A line ends at LF, CR LF or a lone CR, whichever program wrote it.
        const size_t start = at;
        while (at < size && text[at] != '\n' && text[at] != '\r')
            ++at;
        const size_t length = at - start;
        // Taking an optional CR and then an optional LF makes CR LF one line end, so line numbers
        // in messages do not double.
        if (at < size && text[at] == '\r')
            ++at;
        if (at < size && text[at] == '\n')
            ++at;
        ++number;
        // A cut line would be parsed on from the middle of a word: refused whole instead.
        if (length > static_cast<size_t>(kMaxLine)) {
            if (kPass != Pass::kStream)
                settings.AddMessage(LineErrorText(kLineTooLong, number));
            return false;
        }
        // Set before the line is scanned, because ScanLine stores it as the line in which an
        // outermost block opens.
        if constexpr (kPass == Pass::kCount)
            countLine_ = number;
        const int error = ScanLine<kPass>(text + start, static_cast<int>(length), made);
        if (error == kNoError)
            continue;
        // A bad line does not stop the pass, so one run names each faulty line up to the end or
        // the first overlong one.
        failed = true;
        if (kPass == Pass::kStream)
            continue;
        if (error == kNotFiniteError)
            settings.AddMessage(
                QorString(("Line " + std::to_string(number) + " holds a number that is not finite.").c_str()));
        else
            settings.AddMessage(LineErrorText(error == kSyntaxError
                                                  ? "Error T0001: Syntax error in line"
                                                  : "Error T0002: Multiple dots ('.') in a number in line",
                                              number));
    }
    return true;
}

// The tokens of one line; an error ends the line, keeping the tokens before it.
template <QorImportASE::Pass kPass> int QorImportASE::ScanLine(const char* line, int length, size_t& made) {
    auto emit = [&](const QorASEToken& token) {
        // Every pass must make the same tokens from the same line: total_ comes from the counting
        // pass and is the limit for indexes that the streaming pass fills. A new rule that drops
        // or adds a token therefore has to hold in all passes.
        ++made;
        if constexpr (kPass == Pass::kHold) {
            Append(token);
        } else if constexpr (kPass == Pass::kCount) {
            // The array's growth as the held tokens would have it.
            if (total_ >= static_cast<size_t>(capacity_))
                capacity_ = capacity_ * 4 / 3;
            ++total_;
        } else {
            tokens_.push_back(token);
            if (token.kind == QorASEToken::kCommand)
                lastCommand_ = token.command;
        }
    };
    int i = 0;
    while (i < length) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        QorASEToken token;
        if (c == '*') {
            const int start = ++i;
            // A quote is taken as part of the command word, so one that touches it does not open a
            // quoted text.
            while (i < length && (IsWordCharacter(line[i]) || line[i] == '"'))
                ++i;
            token.kind = QorASEToken::kCommand;
            // The counting pass needs only the number of tokens, so it skips the lookup.
            if constexpr (kPass != Pass::kCount)
                token.command = static_cast<int16_t>(QorASELookupCommand(line + start, std::min(i - start, kMaxWord)));
            emit(token);
        } else if (IsLetter(c) || c == '_' || c == '#' || c == '"') {
            // Face labels are never kept as text; large meshes would keep millions of them. A face's
            // corner labels are told by a code instead.
            const bool keep = kPass != Pass::kCount && lastCommand_ != kASECommandMeshFace;
            const int wordStart = i;
            const size_t offset = texts_.size();
            int kept = 0;
            bool quoted = false;
            while (i < length) {
                const char d = line[i];
                // Quotes switch the mode and are not stored, and inside them any character belongs
                // to the word. So ab"c d"e is one symbol with the text abc de, and brackets inside
                // quotes are not operators. A quote left open ends with the line.
                if (d == '"') {
                    quoted = !quoted;
                } else if (quoted || IsWordCharacter(d)) {
                    // Characters beyond the limit are consumed but not stored; stopping there
                    // would turn the rest of a long name into another token.
                    if (keep && kept < kMaxWord) {
                        texts_.push_back(d);
                        ++kept;
                    }
                } else {
                    break;
                }
                ++i;
            }
            token.kind = QorASEToken::kSymbol;
            // Only one-letter labels get a code: in "A: 4 B: 5 C: 6 AB: 1" the letters A, B and C
            // become 1, 2 and 3, while AB gets none. ParseFace finds the corners by these codes.
            if (kPass != Pass::kCount && lastCommand_ == kASECommandMeshFace && i - wordStart == 1 &&
                line[wordStart] >= 'A' && line[wordStart] <= 'C')
                token.integer = line[wordStart] - 'A' + 1;
            // The terminator lets GetText hand out a plain C string from the shared buffer. An
            // offset too large for the field is not stored.
            if (keep) {
                texts_.push_back('\0');
                if (offset <= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                    token.text = static_cast<int32_t>(offset);
            }
            emit(token);
        } else if (IsDigit(c) || c == '-') {
            const int start = i;
            int whole = 0;
            bool negative = false;
            bool point = false;
            [[maybe_unused]] uint32_t integer = 0;
            [[maybe_unused]] float value = 0.0f;
            [[maybe_unused]] float step = 1.0f;
            [[maybe_unused]] int kept = 0;
            while (i < length && (IsDigit(line[i]) || line[i] == '.' || line[i] == '-')) {
                const char d = line[i++];
                if (d == '-') {
                    negative = true;
                    continue;
                }
                if (d == '.') {
                    if (point)
                        return kDotsError;
                    point = true;
                    continue;
                }
                // Counted in every pass, unlike the value, because the check for infinity below
                // must reject the same lines in each of them.
                if (!point)
                    ++whole;
                if constexpr (kPass != Pass::kCount) {
                    // Surplus digits are still consumed, so a long number remains one token, but
                    // they no longer change its value.
                    if (kept++ >= kMaxWord)
                        continue;
                    const int digit = d - '0';
                    // Unsigned, so an overlong integer wraps instead of overflowing.
                    integer = integer * 10u + static_cast<uint32_t>(digit);
                    // For 1.25 the value goes from 1 to 1.2 with step 0.1, then to 1.25 with step
                    // 0.01, within single precision.
                    if (point) {
                        step *= 0.1f;
                        value += static_cast<float>(digit) * step;
                    } else {
                        value = value * 10.0f + static_cast<float>(digit);
                    }
                }
            }
            // An infinite vertex would reach the bounds, the picking and the renderer. Only a point
            // makes the value a float; an integer wraps.
            if (point && whole > kSafeWholeDigits && AddsUpToInfinity(line + start, i - start, kMaxWord))
                return kNotFiniteError;
            token.kind = QorASEToken::kNumber;
            if constexpr (kPass != Pass::kCount) {
                if (point) {
                    token.real = negative ? -value : value;
                    // Converting a float outside the range of int32_t is undefined in C++, so such
                    // values give the integer 0. Inside it the fraction is cut: -1.75 gives -1.
                    const float truncated = token.real;
                    token.integer =
                        truncated > -2147483648.0f && truncated < 2147483648.0f ? static_cast<int32_t>(truncated) : 0;
                } else {
                    // Negating while unsigned avoids signed overflow: -2147483648 is collected as
                    // 2147483648 and becomes the smallest int32_t. An overlong 4294967297 wraps to
                    // 1.
                    auto signedValue = static_cast<int32_t>(integer);
                    if (negative)
                        signedValue = static_cast<int32_t>(0u - integer);
                    token.integer = signedValue;
                    token.real = static_cast<float>(signedValue);
                }
            }
            emit(token);
        } else if (const int8_t code = OperatorCode(c); code != 0) {
            if constexpr (kPass == Pass::kCount) {
                // The line is noted each time the depth leaves zero, so it names the outermost
                // block still open at the end. A closing bracket with nothing open leaves the
                // depth at zero.
                if (code == QorASEToken::OperatorLeftWideBracket && openBlocks_++ == 0)
                    firstOpenLine_ = countLine_;
                else if (code == QorASEToken::OperatorRightWideBracket && openBlocks_ > 0)
                    --openBlocks_;
            }
            token.kind = QorASEToken::kOperator;
            token.op = static_cast<int8_t>(code);
            emit(token);
            ++i;
        } else {
            return kSyntaxError;
        }
    }
    return kNoError;
}

// The pointer is good only until texts_ changes, which a later fetch can cause, so copy the text
// before moving on.
const char* QorImportASE::GetText(const QorASEToken& token) const {
    return token.text >= 0 && static_cast<size_t>(token.text) < texts_.size() ? texts_.c_str() + token.text : nullptr;
}

// Passes over everything that is not a command word, brackets included, so callers must test for
// the end of a block before calling it. Zero means that no command is left.
int32_t QorImportASE::NextCommand() {
    ++commandReads_;
    if (commandReads_ % kReadsPerReport == 0 && End() > 0)
        Report(static_cast<double>(cursor_) / static_cast<double>(End()));
    while (cursor_ < End()) {
        const QorASEToken& token = At(cursor_++);
        if (token.kind == QorASEToken::kCommand)
            return token.command;
    }
    return 0;
}

// Consumes exactly one token whatever its kind, so a wrong token costs one value, read as 0, and
// the fields after it keep their places. Past the end the cursor still advances and may therefore
// exceed End().
int32_t QorImportASE::NextInt() {
    if (cursor_ >= End()) {
        ++cursor_;
        return 0;
    }
    const QorASEToken& token = At(cursor_++);
    return token.kind == QorASEToken::kNumber ? token.integer : 0;
}

float QorImportASE::NextFloat() {
    if (cursor_ >= End()) {
        ++cursor_;
        return 0.0f;
    }
    const QorASEToken& token = At(cursor_++);
    // ScanLine fills real for integers too, so "5" and "5.0" both read as 5.
    return token.kind == QorASEToken::kNumber ? token.real : 0.0f;
}

int32_t QorImportASE::NextOperator() {
    if (cursor_ >= End()) {
        ++cursor_;
        return 0;
    }
    const QorASEToken& token = At(cursor_++);
    return token.kind == QorASEToken::kOperator ? token.op : 0;
}

// The fixed texts stand in for a name that cannot be read, so the caller still gets a non-empty
// string.
QorString QorImportASE::NextSymbol() {
    if (cursor_ >= End()) {
        ++cursor_;
        return QorString("NO TOKEN");
    }
    const QorASEToken& token = At(cursor_++);
    if (token.kind != QorASEToken::kSymbol)
        return QorString("NOT A SYMBOL");
    const char* text = GetText(token);
    return text != nullptr ? QorImportScene::CutName(text, std::char_traits<char>::length(text))
                           : QorString("SYMBOL MISSING TEXT");
}

// Consumes the closing bracket when it finds one and otherwise leaves the cursor alone. The end of
// the tokens also counts as a block end, so loops of the form while (!IsBlockEnd()) finish on a
// truncated text.
bool QorImportASE::IsBlockEnd() {
    if (cursor_ >= End())
        return true;
    const QorASEToken& token = At(cursor_);
    if (token.kind == QorASEToken::kOperator && token.op == QorASEToken::OperatorRightWideBracket) {
        ++cursor_;
        return true;
    }
    return false;
}

// The bracket is optional: any other token stays for the next reader.
void QorImportASE::OpenBlock() {
    if (cursor_ >= End())
        return;
    const QorASEToken& token = At(cursor_);
    if (token.kind == QorASEToken::kOperator && token.op == QorASEToken::OperatorLeftWideBracket)
        ++cursor_;
}

void QorImportASE::SkipBlock() {
    // A record's block is its own only when it follows the record's values: a record without one
    // must not take the block of the record after it.
    while (cursor_ < End()) {
        const QorASEToken& token = At(cursor_);
        const bool value = token.kind == QorASEToken::kNumber || token.kind == QorASEToken::kSymbol ||
                           (token.kind == QorASEToken::kOperator &&
                            (token.op == QorASEToken::OperatorColon || token.op == QorASEToken::OperatorComma));
        if (!value)
            break;
        ++cursor_;
    }
    if (cursor_ >= End())
        return;
    const QorASEToken& next = At(cursor_);
    if (next.kind != QorASEToken::kOperator || next.op != QorASEToken::OperatorLeftWideBracket)
        return;
    ++cursor_;
    // The level counts blocks nested inside the one just entered. For "{ { } }" the first bracket
    // is already consumed, the second makes it 1, the next returns it to 0, and the last closes
    // the block.
    int level = 0;
    while (cursor_ < End()) {
        const QorASEToken& token = At(cursor_++);
        if (token.kind != QorASEToken::kOperator)
            continue;
        if (token.op == QorASEToken::OperatorLeftWideBracket) {
            ++level;
        } else if (token.op == QorASEToken::OperatorRightWideBracket) {
            if (level == 0)
                return;
            --level;
        }
    }
}

// Limits a count announced by the file to what the remaining tokens could hold, so it is fit for
// loops and allocations. With 100 tokens left and 5 per entry, an announced million becomes 20.
// Zero and negative counts give 0.
int32_t QorImportASE::Bounded(int32_t count, int32_t perEntry) const {
    if (count <= 0)
        return 0;
    // The cursor can stand past the end after a failed read, and the unsigned difference would
    // then wrap to a huge number.
    const size_t left = cursor_ < End() ? End() - cursor_ : 0;
    const size_t most = left / static_cast<size_t>(perEntry > 0 ? perEntry : 1);
    return static_cast<size_t>(count) < most ? count : static_cast<int32_t>(most);
}
