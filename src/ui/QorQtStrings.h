#pragma once

#include "core/QorString.h"

#include <QString>

// The engine's strings are UTF-8 bytes; the widgets take and give QString.
inline QString ToQString(const QorString& text) {
    return QString::fromUtf8(text.GetBuffer(), text.GetLength());
}

inline QorString ToQorString(const QString& text) {
    return QorString(text.toStdString());
}
