#pragma once

#include "core/QorString.h"

#include <QString>
#include <QValidator>

// Command lines that carry a node's name in double quotes ("rename", "parent"). The tokenizer
// flips a quoted run at every double quote and has no escape, so a name holding one (or a line
// break) cannot travel on a line: such names make no line, and the name fields refuse those
// characters as they are typed.
namespace QorNodeNameLine {

bool CanTravel(const QString& name);
// The word, a blank and the quoted name; empty when the name cannot travel.
QorString Make(const char* word, const QString& name);

} // namespace QorNodeNameLine

// Refuses double quotes and line breaks.
class QorNodeNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};
