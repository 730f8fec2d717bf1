#pragma once

#include "core/QorString.h"

class QorTrueTypeFont;

// Finds the TrueType file of an installed face through fontconfig and reads it. Only the file is
// taken from fontconfig: a match counts only when its family equals the face name (case
// insensitive), so an unknown face gives none instead of a substitute. Lookups run on the main
// thread.
class QorFontLoader {
public:
    QorFontLoader() = default;
    virtual ~QorFontLoader() = default;

    // A new font owned by the caller, or null when the face is not installed or its file cannot be
    // read.
    QorTrueTypeFont* LoadFont(const QorString& faceName, bool bold, bool italic) const;
    // The path of the matching TrueType file, empty when there is none.
    static QorString FindFontFile(const QorString& faceName, bool bold, bool italic);
};
