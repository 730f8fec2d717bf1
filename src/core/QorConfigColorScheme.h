#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"

#include <cstdint>

// The interface colours: 86 elements, each with its current colour (what every drawing reads) and
// its colour in each of the two schemes, "Standard" (0) and "Dark Blue" (1).
class QorColorScheme {
public:
    static constexpr int kElementCount = 86;
    static constexpr int kSchemeCount = 2;

    struct Element {
        QorColor current;
        QorColor defaults[kSchemeCount];
        int32_t category = -1;
        int32_t number = -1;
        QorString categoryName;
        QorString elementName;

        // Chunk 0x8011: the three colours, category, number, then both names.
        int32_t GetSaveSize(int flags) const;
        int Save(uint8_t* buffer, int offset) const;
        int Load(const QorLoadBuffer& buffer, int offset);
    };

    // Every element from the table, then the Standard scheme applied.
    QorColorScheme();

    // The current colour; black with alpha 0 outside the elements.
    QorColor GetColor(int element) const;
    // False (nothing changes) outside the elements.
    bool SetColor(int element, float r, float g, float b, float a);
    // Stores the scheme number and copies the scheme's colours into the current ones; false (nothing
    // changes) for a scheme other than 0 and 1.
    bool ApplyScheme(int32_t scheme);
    int32_t GetScheme() const { return scheme_; }
    // A copy of the element; a blank element outside the table.
    Element GetElement(int element) const;

    static QorString GetSchemeName(int32_t scheme);
    static QorString GetCategoryName(int32_t category);
    static QorString GetElementName(int32_t element);

    // Chunk 0x8010: the element count (86), the element chunks in order, then the scheme number.
    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Each element chunk is read into the element of its place in the chunk, and the scheme is not
    // applied again: the current colours are those read. A chunk with more than 86 elements, an
    // element number outside the table or anything running past the chunk fails and changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    Element elements_[kElementCount];
    int32_t scheme_ = 0;
};
