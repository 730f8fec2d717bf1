// The ASE lexer and the token-stream operations the block parsers walk with.

#include "interchange/import/QorASEKeywords.h"
#include "interchange/import/QorImportASE.h"

#include "platform/QorFile.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr int kLinesPerReport = 500;
constexpr int32_t kReadsPerReport = 10000;
constexpr size_t kBytesPerToken = 6;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsWordCharacter(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '#';
}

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

QorString LineError(const char* text, int number) {
    return QorString(text) + std::to_string(number).c_str();
}

} // namespace

void QorImportASE::Report(double fraction) const {
    if (progress_)
        progress_(fraction);
}

void QorImportASE::Append(const QorASEToken& token) {
    if (tokens_.size() >= static_cast<size_t>(capacity_)) {
        capacity_ = capacity_ * 4 / 3;
        tokens_.reserve(static_cast<size_t>(capacity_));
    }
    tokens_.push_back(token);
    if (token.kind == QorASEToken::kCommand)
        lastCommand_ = token.command;
}

bool QorImportASE::Tokenize(const QorString& path) {
    lastCommand_ = 0;
    QorFile file;
    std::string bytes;
    bool opened = file.OpenRead(path) == 0;
    const int64_t length = opened ? file.GetLength() : -1;
    if (opened && length > 0) {
        bytes.resize(static_cast<size_t>(length));
        opened = file.Read(length, bytes.data(), nullptr) == 0;
    }
    file.Close();
    if (!opened || length < 0) {
        settings.AddMessage(QorString(kOpenFailed));
        return false;
    }
    return TokenizeText(bytes);
}

bool QorImportASE::TokenizeText(const std::string& text) {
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
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        if (number % kLinesPerReport == 0)
            Report(static_cast<double>(at) / static_cast<double>(size));
        // A line ends at LF, CR LF or a lone CR, whichever program wrote it.
        const size_t start = at;
        while (at < size && text[at] != '\n' && text[at] != '\r')
            ++at;
        const size_t length = at - start;
        if (at < size && text[at] == '\r')
            ++at;
        if (at < size && text[at] == '\n')
            ++at;
        ++number;
        // A cut line would be parsed on from the middle of a word: refused whole instead.
        if (length > static_cast<size_t>(kMaxLine)) {
            settings.AddMessage(LineError(kLineTooLong, number));
            return false;
        }
        ScanLine(text.data() + start, static_cast<int>(length), number, failed);
    }
    return !failed;
}

void QorImportASE::ScanLine(const char* line, int length, int number, bool& failed) {
    std::string word;
    int i = 0;
    while (i < length) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        QorASEToken token;
        word.clear();
        if (c == '*') {
            ++i;
            while (i < length && (IsWordCharacter(line[i]) || line[i] == '"')) {
                if (word.size() < static_cast<size_t>(kMaxWord))
                    word.push_back(line[i]);
                ++i;
            }
            token.kind = QorASEToken::kCommand;
            token.command = static_cast<int16_t>(QorASELookupCommand(word.data(), static_cast<int>(word.size())));
            Append(token);
        } else if (IsLetter(c) || c == '_' || c == '#' || c == '"') {
            bool quoted = false;
            while (i < length) {
                const char d = line[i];
                if (d == '"') {
                    quoted = !quoted;
                } else if (quoted || IsWordCharacter(d)) {
                    if (word.size() < static_cast<size_t>(kMaxWord))
                        word.push_back(d);
                } else {
                    break;
                }
                ++i;
            }
            token.kind = QorASEToken::kSymbol;
            // Face labels are never read; large meshes would keep millions of them.
            if (lastCommand_ != kASECommandMeshFace) {
                token.text = static_cast<int32_t>(texts_.size());
                texts_.push_back(word);
            }
            Append(token);
        } else if (IsDigit(c) || c == '-') {
            bool negative = false;
            bool point = false;
            uint32_t integer = 0;
            float value = 0.0f;
            float step = 1.0f;
            int kept = 0;
            bool error = false;
            while (i < length && (IsDigit(line[i]) || line[i] == '.' || line[i] == '-')) {
                const char d = line[i++];
                if (d == '-') {
                    negative = true;
                    continue;
                }
                if (d == '.') {
                    if (point) {
                        error = true;
                        break;
                    }
                    point = true;
                    continue;
                }
                if (kept++ >= kMaxWord)
                    continue;
                const int digit = d - '0';
                // Unsigned, so an overlong integer wraps instead of overflowing.
                integer = integer * 10u + static_cast<uint32_t>(digit);
                if (point) {
                    step *= 0.1f;
                    value += static_cast<float>(digit) * step;
                } else {
                    value = value * 10.0f + static_cast<float>(digit);
                }
            }
            if (error) {
                settings.AddMessage(LineError("Error T0002: Multiple dots ('.') in a number in line", number));
                failed = true;
                return;
            }
            token.kind = QorASEToken::kNumber;
            if (point) {
                token.real = negative ? -value : value;
                const float truncated = token.real;
                token.integer =
                    truncated > -2147483648.0f && truncated < 2147483648.0f ? static_cast<int32_t>(truncated) : 0;
            } else {
                auto signedValue = static_cast<int32_t>(integer);
                if (negative)
                    signedValue = static_cast<int32_t>(0u - integer);
                token.integer = signedValue;
                token.real = static_cast<float>(signedValue);
            }
            Append(token);
        } else if (const int8_t code = OperatorCode(c); code != 0) {
            token.kind = QorASEToken::kOperator;
            token.op = static_cast<int8_t>(code);
            Append(token);
            ++i;
        } else {
            settings.AddMessage(LineError("Error T0001: Syntax error in line", number));
            failed = true;
            return;
        }
    }
}

const char* QorImportASE::GetText(const QorASEToken& token) const {
    return token.text >= 0 && static_cast<size_t>(token.text) < texts_.size()
               ? texts_[static_cast<size_t>(token.text)].c_str()
               : nullptr;
}

int32_t QorImportASE::NextCommand() {
    ++commandReads_;
    if (commandReads_ % kReadsPerReport == 0 && !tokens_.empty())
        Report(static_cast<double>(cursor_) / static_cast<double>(tokens_.size()));
    while (cursor_ < tokens_.size()) {
        const QorASEToken& token = tokens_[cursor_++];
        if (token.kind == QorASEToken::kCommand)
            return token.command;
    }
    return 0;
}

int32_t QorImportASE::NextInt() {
    if (cursor_ >= tokens_.size()) {
        ++cursor_;
        return 0;
    }
    const QorASEToken& token = tokens_[cursor_++];
    return token.kind == QorASEToken::kNumber ? token.integer : 0;
}

float QorImportASE::NextFloat() {
    if (cursor_ >= tokens_.size()) {
        ++cursor_;
        return 0.0f;
    }
    const QorASEToken& token = tokens_[cursor_++];
    return token.kind == QorASEToken::kNumber ? token.real : 0.0f;
}

int32_t QorImportASE::NextOperator() {
    if (cursor_ >= tokens_.size()) {
        ++cursor_;
        return 0;
    }
    const QorASEToken& token = tokens_[cursor_++];
    return token.kind == QorASEToken::kOperator ? token.op : 0;
}

QorString QorImportASE::NextSymbol() {
    if (cursor_ >= tokens_.size()) {
        ++cursor_;
        return QorString("NO TOKEN");
    }
    const QorASEToken& token = tokens_[cursor_++];
    if (token.kind != QorASEToken::kSymbol)
        return QorString("NOT A SYMBOL");
    const char* text = GetText(token);
    return text != nullptr ? QorImportScene::CutName(text, std::char_traits<char>::length(text))
                           : QorString("SYMBOL MISSING TEXT");
}

bool QorImportASE::IsBlockEnd() {
    if (cursor_ >= tokens_.size())
        return true;
    const QorASEToken& token = tokens_[cursor_];
    if (token.kind == QorASEToken::kOperator && token.op == QorASEToken::OperatorRightWideBracket) {
        ++cursor_;
        return true;
    }
    return false;
}

void QorImportASE::OpenBlock() {
    if (cursor_ < tokens_.size() && tokens_[cursor_].kind == QorASEToken::kOperator &&
        tokens_[cursor_].op == QorASEToken::OperatorLeftWideBracket)
        ++cursor_;
}

void QorImportASE::SkipBlock() {
    while (cursor_ < tokens_.size()) {
        const QorASEToken& token = tokens_[cursor_++];
        if (token.kind == QorASEToken::kOperator && token.op == QorASEToken::OperatorLeftWideBracket)
            break;
    }
    int level = 0;
    while (cursor_ < tokens_.size()) {
        const QorASEToken& token = tokens_[cursor_++];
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

int32_t QorImportASE::Bounded(int32_t count, int32_t perEntry) const {
    if (count <= 0)
        return 0;
    const size_t left = cursor_ < tokens_.size() ? tokens_.size() - cursor_ : 0;
    const size_t most = left / static_cast<size_t>(perEntry > 0 ? perEntry : 1);
    return static_cast<size_t>(count) < most ? count : static_cast<int32_t>(most);
}
