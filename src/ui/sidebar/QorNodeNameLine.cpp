/*
 * Builds command lines around a quoted name and applies one character test both there and to names
 * being typed.
 */
#include "ui/sidebar/QorNodeNameLine.h"

namespace QorNodeNameLine {

bool CanTravel(const QString& name) {
    for (const QChar c : name)
        if (c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return false;
    return true;
}

QorString Make(const char* word, const QString& name) {
    if (!CanTravel(name))
        return QorString();
    QorString line(word);
    line.AppendChar(' ');
    line.Append(QuoteString(QorString(name.toUtf8().constData())));
    return line;
}

} // namespace QorNodeNameLine

// Never answers Intermediate, so a refused character is rejected at once; an empty name is
// acceptable.
QValidator::State QorNodeNameValidator::validate(QString& input, int&) const {
    return QorNodeNameLine::CanTravel(input) ? Acceptable : Invalid;
}
