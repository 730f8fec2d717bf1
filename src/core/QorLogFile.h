#pragma once

#include "core/QorString.h"

#include <cstdint>

// The diagnostic trace of the bus, keyboard, commands, importers and shader compiler. Its
// output operations write nothing; only the indentation level is kept, so callers that indent
// around nested work stay balanced.
class QorLogFile {
public:
    QorLogFile() = default;
    explicit QorLogFile(const QorString& name);

    int Open(const QorString& name);
    int Close();
    int Write(int flag, const char* text);
    int Write(int flag, const QorString& text);
    int WriteInt(int flag, int value);
    int WriteFloat(int flag, double value, int decimals);
    int WriteId(int flag, int code);
    int WriteIndent();
    int NewLine();

    void Indent(int step) { indent_ += step; }
    int32_t GetIndent() const { return indent_; }

private:
    int32_t indent_ = 0;
};
