#include "core/QorLogFile.h"

QorLogFile::QorLogFile(const std::string&) {}

int QorLogFile::Open(const std::string&) {
    return 0;
}
int QorLogFile::Close() {
    return 0;
}
int QorLogFile::Write(int, const char*) {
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
