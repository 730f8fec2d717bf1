/*
 * Each output operation ignores its arguments and returns 0; the constructor drops its name too,
 * so the indentation level kept by the header's inline methods is the only state.
 */
#include "core/QorLogFile.h"

QorLogFile::QorLogFile(const QorString&) {}

int QorLogFile::Open(const QorString&) {
    return 0;
}
int QorLogFile::Close() {
    return 0;
}
int QorLogFile::Write(int, const char*) {
    return 0;
}
int QorLogFile::Write(int, const QorString&) {
    return 0;
}
int QorLogFile::WriteInt(int, int) {
    return 0;
}
int QorLogFile::WriteFloat(int, double, int) {
    return 0;
}
int QorLogFile::WriteId(int, int) {
    return 0;
}
int QorLogFile::WriteIndent() {
    return 0;
}
int QorLogFile::NewLine() {
    return 0;
}
