/*
 * Reads a command's parameters off the front of its token line and keeps the outcome of the
 * command in one text and one error flag. The work is layered: a Parse method takes tokens and
 * stores the value in a member, an Expect method swaps in the caller's message on failure, and a
 * Get method copies the member into the caller's variable. The GetFinite methods add a check
 * between parsing and copying. Parsing is strictly left to right, so callers must ask for
 * parameters in the order they were typed. A failure sets the flag that ShouldExecute reads, and
 * later successful parsing does not clear it.
 */
#include "command/QorScriptContext.h"

#include <cmath>
#include <cstring>

namespace {

// The colour parser uses this only when tokens run out and names the component when one is not a
// number; the vector parser uses its text for both cases.
const char* const kColorIncomplete = "Color parameter is incomplete.";
const char* const kVectorIncomplete = "Vector parameter is incomplete.";

// text lowered (A to Z only) equals word exactly; word itself is taken as it is.
bool LoweredEquals(const QorString& text, const char* word) {
    // Equal lengths are settled first, so the loop can index both texts with one bound.
    const int32_t n = text.GetLength();
    if (static_cast<size_t>(n) != std::strlen(word))
        return false;
    const char* s = text.GetBuffer();
    for (int32_t i = 0; i < n; ++i) {
        char c = s[i];
        // Only the typed text is folded, independent of the locale: 'S' becomes 's'. A word passed
        // with a capital in it can therefore never match.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// Dereferences the token, so callers rule out null first.
bool IsClosing(const QorScriptToken* token) {
    return token->IsOperator(OperatorRightBracket) || token->IsOperator(OperatorGreater);
}

bool IsOpening(const QorScriptToken* token) {
    return token->IsOperator(OperatorLeftBracket) || token->IsOperator(OperatorLess);
}

} // namespace

QorScriptContext::QorScriptContext() : text_("None") {}

// ownedLine_ stays empty here, which is what keeps the destructor from freeing the caller's line.
QorScriptContext::QorScriptContext(QorScriptLine* line, bool test, const QorString& text)
    : line_(line), test_(test ? 1 : 0), text_(text) {}

QorScriptContext::~QorScriptContext() = default;

void QorScriptContext::CopyFrom(const QorScriptContext& other) {
    if (&other == this)
        return;
    // The clone is made before ownedLine_ is replaced, because the other context may point at the
    // very line this one owns, and the replacement frees it.
    std::unique_ptr<QorScriptLine> clone(other.line_ != nullptr ? other.line_->Clone() : nullptr);
    ownedLine_ = std::move(clone);
    line_ = ownedLine_.get();
    test_ = other.test_;
    error_ = other.error_;
    option_ = other.option_;
    // The put-back list is not taken over: this context keeps the one it had, which for a fresh
    // clone is none.
    text_ = other.text_;
}

// The caller owns the returned context, and through it the cloned line.
QorScriptContext* QorScriptContext::Clone() const {
    QorScriptContext* context = new QorScriptContext;
    context->CopyFrom(*this);
    return context;
}

QorScriptToken* QorScriptContext::PeekToken() const {
    return line_ != nullptr ? line_->GetToken(0) : nullptr;
}

QorScriptToken* QorScriptContext::TakeToken() {
    return line_ != nullptr ? line_->RemoveToken(0) : nullptr;
}

// The latest error wins: a second call replaces the text, while the flag simply stays set.
int QorScriptContext::SetError(const QorString& text) {
    text_ = text;
    error_ = 1;
    return -1;
}

// Lets a bool parser record its error and return false in one statement.
bool QorScriptContext::Fail(const char* message) {
    SetError(QorString(message));
    return false;
}

// A different symbol is no error and stays on the line, so a handler can try one word after
// another on the same token. At the end of the line the attempt is an error, so optional words
// need an IsAtEnd test first.
bool QorScriptContext::MatchSymbol(const char* word) {
    if (line_ == nullptr)
        return false;
    const QorScriptToken* token = PeekToken();
    if (token == nullptr || !token->IsSymbol())
        return Fail("Symbol parameter missing");
    if (!LoweredEquals(token->text, word))
        return false;
    TakeToken();
    return true;
}

bool QorScriptContext::MatchOption(const char* word) {
    if (!MatchSymbol(word))
        return false;
    // Nothing here sets this back to 0, so one matched option marks the rest of the command.
    option_ = 1;
    return true;
}

// The token is gone even when it has the wrong kind, and bool_ then keeps its previous value. The
// other single-value parsers behave alike.
bool QorScriptContext::ParseBool() {
    const QorScriptToken* token = TakeToken();
    if (token == nullptr || token->kind != TokenBool)
        return Fail("Boolean parameter missing");
    bool_ = token->boolValue;
    return true;
}

bool QorScriptContext::ParseInt() {
    const QorScriptToken* token = TakeToken();
    // A number without an integer (1e309) would otherwise read as 0, which no one typed.
    if (token == nullptr || !token->IsNumber() || !token->HasInteger())
        return Fail("Integer parameter missing");
    int_ = token->intValue;
    return true;
}

// Does not ask for HasInteger as ParseInt does, so 1e309 passes here as infinity; GetFiniteFloat
// is the one that refuses it.
bool QorScriptContext::ParseFloat() {
    const QorScriptToken* token = TakeToken();
    if (token == nullptr || !token->IsNumber())
        return Fail("Float parameter missing");
    float_ = token->floatValue;
    return true;
}

bool QorScriptContext::ParseSymbolOrString() {
    const QorScriptToken* token = TakeToken();
    if (token == nullptr || !token->IsSymbol())
        return Fail("Symbol or String parameter missing");
    // Only this parser feeds GetLastText; words consumed by MatchSymbol leave string_ alone.
    string_ = token->text;
    return true;
}

bool QorScriptContext::ParseOperator() {
    const QorScriptToken* token = TakeToken();
    if (token == nullptr || !token->IsOperator())
        return Fail("Operator parameter missing");
    operator_ = token->op;
    return true;
}

bool QorScriptContext::ParseColor() {
    static const char* const missing[4] = {"Color red component missing", "Color green component missing",
                                           "Color blue component missing", "Color alpha component missing"};
    // The defaults go in before anything can fail, so components of an earlier colour never show
    // through. After a failure color_ may hold the components read so far.
    color_ = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    float* const components[4] = {&color_.r, &color_.g, &color_.b, &color_.a};
    if (line_ == nullptr)
        return Fail(kColorIncomplete);
    const QorScriptToken* token = TakeToken();
    if (token == nullptr)
        return Fail(kColorIncomplete);
    if (!IsOpening(token))
        return Fail("Color parameter missing");
    // Each round takes a number and then the token behind it. "(1,0.5)" gives r = 1 and g = 0.5,
    // then the bracket ends it with b = 0 and a = 1. "()" fails on red and "(1,)" on green, since
    // a number must follow the opening bracket and each comma.
    for (int c = 0; c < 4; ++c) {
        token = TakeToken();
        if (token == nullptr)
            return Fail(kColorIncomplete);
        if (!token->IsNumber())
            return Fail(missing[c]);
        *components[c] = static_cast<float>(token->floatValue);
        token = TakeToken();
        if (token == nullptr)
            return Fail(kColorIncomplete);
        if (IsClosing(token))
            return true;
        // After the fourth component only a closing bracket will do, so this test comes before the
        // comma is accepted; otherwise a fifth round would index past components.
        if (c == 3)
            return Fail("Color ')', or '>' was expected");
        if (!token->IsOperator(OperatorComma))
            return Fail("Color ',', ')', or '>' was expected");
    }
    return true; // not reached: the fourth component always returns
}

bool QorScriptContext::ParseVector() {
    vector_ = QorVector(0.0, 0.0, 0.0, 0.0);
    double* const components[4] = {&vector_.x, &vector_.y, &vector_.z, &vector_.w};
    if (line_ == nullptr)
        return Fail(kVectorIncomplete);
    const QorScriptToken* token = TakeToken();
    if (token == nullptr)
        return Fail(kVectorIncomplete);
    if (!IsOpening(token))
        return Fail("Vector parameter missing");
    for (int c = 0; c < 4; ++c) {
        token = TakeToken();
        // Reset for each component, so a minus applies only to the number right behind it:
        // "<1,-2>" with '-' as its own token gives x = 1, y = -2, z = 0, w = 0. A second '-' is
        // not a number and fails.
        bool negative = false;
        if (token != nullptr && token->IsOperator(OperatorSub)) {
            negative = true;
            token = TakeToken();
        }
        if (token == nullptr || !token->IsNumber())
            return Fail(kVectorIncomplete);
        *components[c] = negative ? -token->floatValue : token->floatValue;
        token = TakeToken();
        if (token == nullptr)
            return Fail(kVectorIncomplete);
        if (IsClosing(token))
            return true;
        if (c == 3)
            return Fail("Vector ')', or '>' was expected");
        if (!token->IsOperator(OperatorComma))
            return Fail("Vector ',', ')', or '>' was expected");
    }
    return true; // not reached: the fourth component always returns
}

// The parser has already raised the error flag, so the Expect methods only overwrite the text.
bool QorScriptContext::ExpectBool(const QorString& message) {
    if (ParseBool())
        return true;
    text_ = message;
    return false;
}

bool QorScriptContext::ExpectInt(const QorString& message) {
    if (ParseInt())
        return true;
    text_ = message;
    return false;
}

bool QorScriptContext::ExpectFloat(const QorString& message) {
    if (ParseFloat())
        return true;
    text_ = message;
    return false;
}

bool QorScriptContext::ExpectString(const QorString& message) {
    if (ParseSymbolOrString())
        return true;
    text_ = message;
    return false;
}

bool QorScriptContext::ExpectOperator(const QorString& message) {
    if (ParseOperator())
        return true;
    text_ = message;
    return false;
}

// The Get methods write to value only after success, so a caller can preload it with a default or
// the current setting.
bool QorScriptContext::GetBool(bool& value, const QorString& message) {
    if (!ExpectBool(message))
        return false;
    value = bool_ != 0;
    return true;
}

bool QorScriptContext::GetInt(int32_t& value, const QorString& message) {
    if (!ExpectInt(message))
        return false;
    value = int_;
    return true;
}

bool QorScriptContext::GetFloat(double& value, const QorString& message) {
    if (!ExpectFloat(message))
        return false;
    value = float_;
    return true;
}

bool QorScriptContext::GetString(QorString& value, const QorString& message) {
    if (!ExpectString(message))
        return false;
    value = string_;
    return true;
}

// There is no Expect step for colours and vectors, so the message is swapped in here.
bool QorScriptContext::GetColor(QorColor& value, const QorString& message) {
    if (!ParseColor()) {
        text_ = message;
        return false;
    }
    value = color_;
    return true;
}

bool QorScriptContext::GetVector(QorVector& value, const QorString& message) {
    if (!ParseVector()) {
        text_ = message;
        return false;
    }
    value = vector_;
    return true;
}

bool QorScriptContext::GetOperator(int32_t& value, const QorString& message) {
    if (!ExpectOperator(message))
        return false;
    value = operator_;
    return true;
}

bool QorScriptContext::KeepIfFinite(bool finite, const QorString& message) {
    if (finite)
        return true;
    // The parser succeeded and raised no flag, so SetError is needed here rather than a change of
    // text alone.
    SetError(message);
    return false;
}

bool QorScriptContext::GetFiniteInt(int32_t& value, const QorString& message) {
    return GetInt(value, message);
}

bool QorScriptContext::GetFiniteFloat(double& value, const QorString& message) {
    // Tests float_ before value is written; going through GetFloat would already have stored an
    // infinity in the caller's variable.
    if (!ExpectFloat(message) || !KeepIfFinite(std::isfinite(float_), message))
        return false;
    value = float_;
    return true;
}

bool QorScriptContext::GetFiniteColor(QorColor& value, const QorString& message) {
    // A local takes the parsed colour, so a refused one never reaches value. The check sees the
    // narrowed floats: 1e39 is finite as a double but too large for a float, and is refused.
    QorColor color;
    if (!GetColor(color, message) || !KeepIfFinite(std::isfinite(color.r) && std::isfinite(color.g) &&
                                                       std::isfinite(color.b) && std::isfinite(color.a),
                                                   message))
        return false;
    value = color;
    return true;
}

bool QorScriptContext::GetFiniteVector(QorVector& value, const QorString& message) {
    // Held in a local for the same reason. All four components are checked, and those left out are
    // 0 and pass.
    QorVector vector;
    if (!GetVector(vector, message) || !KeepIfFinite(std::isfinite(vector.x) && std::isfinite(vector.y) &&
                                                         std::isfinite(vector.z) && std::isfinite(vector.w),
                                                     message))
        return false;
    value = vector;
    return true;
}
