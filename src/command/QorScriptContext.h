#pragma once

#include "command/QorScriptLine.h"
#include "command/QorScriptToken.h"
#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// The state of one command while it is carried out: its token line, whether it is only parsed
// (test mode), whether it failed and with which text, and what its parameter parsers last read.
//
// Every parser works on the first token of the line and takes it off whatever it turns out to be,
// so a failing parser has consumed what it looked at. Taking a token unlinks it from the line;
// the token belongs to the runner and is never freed here.
class QorScriptContext {
public:
    // The fixed messages of the keyword setters for a value of the wrong type.
    static constexpr const char* kFloatExpected = "Float value expected.";
    static constexpr const char* kIntExpected = "Int value expected.";
    static constexpr const char* kBoolExpected = "Bool value expected.";
    static constexpr const char* kColorExpected = "Color value expected.";

    // No line, text "None".
    QorScriptContext();
    // The line is not owned: destroying the context leaves it alone.
    QorScriptContext(QorScriptLine* line, bool test, const QorString& text);
    QorScriptContext(const QorScriptContext&) = delete;
    QorScriptContext& operator=(const QorScriptContext&) = delete;
    virtual ~QorScriptContext();

    // Takes a clone of the other's line (which this context then owns and frees), the three flags
    // and the text; the parsed values are not copied. From a context without a line, the copy has
    // no line either.
    virtual void CopyFrom(const QorScriptContext& other);
    virtual QorScriptContext* Clone() const;

    QorScriptLine* GetLine() const { return line_; }

    // The first token of the line, or null; nothing is consumed.
    QorScriptToken* PeekToken() const;
    // The first token, unlinked from the line; null when there is no line or no token.
    QorScriptToken* TakeToken();
    bool IsAtEnd() const { return PeekToken() == nullptr; }

    bool IsTestMode() const { return test_ != 0; }
    bool HasError() const { return error_ != 0; }
    bool HasOption() const { return option_ != 0; }
    // A handler changes anything only when this holds: not in test mode and no error so far.
    bool ShouldExecute() const { return test_ == 0 && error_ == 0; }

    // Sets the text and the error flag; returns -1 so that a handler can return it directly.
    int SetError(const QorString& text);
    // Replaces the text without marking an error (a handler's own result text).
    void SetText(const QorString& text) { text_ = text; }
    QorString GetText() const { return text_; }
    // The text of the last symbol or string parsed.
    QorString GetLastText() const { return string_; }

    // True and the token consumed when the first token is a symbol whose text, lowered, equals
    // word; callers pass lower-case words. A missing or non-symbol token is an error.
    bool MatchSymbol(const char* word);
    // MatchSymbol that also sets the option flag when it consumes the word.
    bool MatchOption(const char* word);

    bool ParseBool();
    // A number that has no integer (QorScriptToken::HasInteger: 1e39, 1e309) fails as a missing
    // one, so that no integer word stores the 0 its conversion would give.
    bool ParseInt();
    bool ParseFloat();
    bool ParseSymbolOrString();
    bool ParseOperator();
    // ( or <, one to four components separated by ',', then ) or >; the brackets need not match.
    // Components left out keep 0, alpha 1.
    bool ParseColor();
    // As the colour, with 0 for every left-out component (w too); a '-' operator may stand before
    // a component.
    bool ParseVector();

    // The parser; on failure the caller's message replaces the text (the error flag stays set).
    bool ExpectBool(const QorString& message);
    bool ExpectInt(const QorString& message);
    bool ExpectFloat(const QorString& message);
    bool ExpectString(const QorString& message);
    bool ExpectOperator(const QorString& message);

    // The parser; on success the value goes into the caller's variable, on failure the variable is
    // left alone and the caller's message replaces the text.
    bool GetBool(bool& value, const QorString& message);
    bool GetInt(int32_t& value, const QorString& message);
    bool GetFloat(double& value, const QorString& message);
    bool GetString(QorString& value, const QorString& message);
    bool GetColor(QorColor& value, const QorString& message);
    bool GetVector(QorVector& value, const QorString& message);
    bool GetOperator(int32_t& value, const QorString& message);

    // The Get parsers for a value that is to be kept: a number that is not finite fails as a
    // malformed one, with the caller's message. An over-long literal (1e309) reads as infinity,
    // which no setting, key or matrix can hold and no scene file may carry; a colour's components
    // are held to the range of its floats. Every integer read refuses such a number already, so
    // GetFiniteInt is GetInt.
    bool GetFiniteInt(int32_t& value, const QorString& message);
    bool GetFiniteFloat(double& value, const QorString& message);
    bool GetFiniteColor(QorColor& value, const QorString& message);
    bool GetFiniteVector(QorVector& value, const QorString& message);

    // A keyword setter stores through Store: a word that keeps no undo step hands a list here
    // (null: none) and the list is given how to put each stored value back, said before the value
    // is stored, so that a refused word changes nothing. They run newest first.
    using PutBacks = std::vector<std::function<void()>>;
    void SetPutBacks(PutBacks* list) { putBacks_ = list; }
    template <typename T> void Store(T& field, const std::type_identity_t<T>& value) {
        if (putBacks_ != nullptr)
            NotePutBack([&field, old = field] { field = old; });
        field = value;
    }
    // Said before a setter changes what Store cannot reach.
    void NotePutBack(std::function<void()> putBack) {
        if (putBacks_ != nullptr)
            putBacks_->push_back(std::move(putBack));
    }

    // What the parsers last read.
    bool GetBoolValue() const { return bool_ != 0; }
    int32_t GetIntValue() const { return int_; }
    double GetFloatValue() const { return float_; }
    const QorColor& GetColorValue() const { return color_; }
    const QorVector& GetVectorValue() const { return vector_; }
    int32_t GetOperatorValue() const { return operator_; }

private:
    bool Fail(const char* message);
    // Whether a value just parsed can be kept; if not, the caller's message and the error flag.
    bool KeepIfFinite(bool finite, const QorString& message);

    QorScriptLine* line_ = nullptr;
    std::unique_ptr<QorScriptLine> ownedLine_; // the clone taken by CopyFrom
    uint8_t test_ = 0;
    uint8_t error_ = 0;
    uint8_t option_ = 0;
    QorString text_;
    uint8_t bool_ = 0;
    int32_t int_ = 0;
    double float_ = 0.0;
    QorString string_;
    QorColor color_;
    QorVector vector_;
    int32_t operator_ = OperatorNone;
    PutBacks* putBacks_ = nullptr;
};
