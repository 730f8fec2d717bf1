/*
 * Gives each character black; swapping with a temporary releases an empty line's old storage.
 */
#include "ui/codeedit/QorColorEditColorizer.h"

void QorColorEditColorizer::ColorLine(const std::u32string& line, QorColorEditColors& colors) {
    if (line.empty()) {
        QorColorEditColors().swap(colors);
        return;
    }
    colors.assign(line.size(), 0x000000u);
}
