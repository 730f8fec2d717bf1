/*
 * Maps a view's cursor index to a resource id and to a standard Qt shape. The id comes from a
 * linear search of a constant table, and the shape lookup falls back on the same search for an
 * index without a case of its own.
 */
#include "viewport/QorViewCursors.h"

namespace {

struct Entry {
    int index;
    int32_t id;
};

// The indices have gaps (29 to 39 and 45 to 49), so a row is found by its index field, not by its
// position.
constexpr Entry kTable[] = {
    {0, 104},  {1, 178},  {2, 266},  {3, 267},  {4, 268},  {5, 248},  {6, 250},  {7, 249},  {8, 251},  {9, 252},
    {10, 261}, {11, 395}, {12, 399}, {13, 253}, {14, 254}, {15, 255}, {16, 397}, {17, 264}, {18, 265}, {19, 384},
    {20, 390}, {21, 389}, {22, 388}, {23, 386}, {24, 385}, {25, 393}, {26, 391}, {27, 392}, {28, 387}, {40, 246},
    {41, 247}, {42, 162}, {43, 163}, {44, 164}, {50, 169}, {51, 171}, {52, 170}, {53, 172}, {54, 174}, {55, 173},
    {56, 269}, {57, 175}, {58, 177}, {59, 176}, {60, 179}, {61, 180}, {62, 181}, {63, 256}, {64, 260}, {65, 394},
    {66, 398}, {67, 257}, {68, 258}, {69, 259}, {70, 396}, {71, 262}, {72, 263}, {73, 374}, {74, 375}, {75, 376},
    {76, 382}, {77, 378}, {78, 377}, {79, 381}, {80, 383}, {81, 380}, {82, 379},
};

} // namespace

int32_t QorViewCursors::GetResourceId(int index) {
    for (const Entry& entry : kTable)
        if (entry.index == index)
            return entry.id;
    return 0;
}

Qt::CursorShape QorViewCursors::GetShape(int index) {
    switch (index) {
    case 1:
    case 41:
        return Qt::PointingHandCursor;
    case 5:
    case 42:
    case 50:
        return Qt::SizeAllCursor;
    case 6:
    case 43:
    case 57:
        return Qt::SizeBDiagCursor;
    case 7:
    case 44:
    case 53:
        return Qt::ClosedHandCursor;
    case 40:
        return Qt::CrossCursor;
    default:
        // Index 9 has an id and gives the cross; 2 has one but lies below 8 and gives the arrow,
        // as does 30, which has no row.
        return GetResourceId(index) != 0 && index >= 8 ? Qt::CrossCursor : Qt::ArrowCursor;
    }
}
