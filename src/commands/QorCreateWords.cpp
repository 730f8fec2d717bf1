/*
 * Holds the fixed table behind the "create" word, one row for each object type, and finds rows by
 * keyword. QorScriptKeywords turns the text into an id and the id gives the position in the table,
 * so the keyword ids and the row order have to stay in step. QorCreateCommand reads the rows to
 * decide what to build.
 */
#include "commands/QorCreateWords.h"

#include "command/QorScriptKeywords.h"

#include <array>

namespace {

using W = QorCreateWord;

// These ids must equal the kClassId of the matching constructors, since both the wired list and
// the registry are searched by them.
constexpr int32_t kLightClass = 0x1A0;
constexpr int32_t kCameraClass = 0x1B0;
constexpr int32_t kCollapsedClass = 0x1C0;

// Fills in what the light rows have in common: node type, class, target and no side bar page. The
// light type comes before the name index here but after it in the row, so Light(42, 3, 63, ...)
// gives name index 63 and light type 3.
constexpr W Light(int32_t id, int32_t type, int32_t nameIndex, bool notListed, W::Place place, double x, double y,
                  double z) {
    return W{id, W::kLight, kLightClass, nameIndex, W::kTarget, type, notListed, place, x, y, z, -1};
}

// The row with id n must stand at index n - 1, as Find does not compare ids. A new word needs its
// keyword id, a larger kWordCount and a row at the end; too many rows do not compile, but a
// missing one would leave a zeroed row. Its class must also be in the wired list of
// QorCreateCommand, or the word is answered with "Unknown object type.".
constexpr std::array<W, QorCreateWords::kWordCount> kWords = {{
    {1, /* polyplane */ W::kObject, 0x100, 0, W::kNoExtra},
    {2, /* polycube */ W::kObject, 0x101, 1, W::kNoExtra},
    {3, /* polycone */ W::kObject, 0x102, 2, W::kNoExtra},
    {4, /* polycylinder */ W::kObject, 0x103, 3, W::kNoExtra},
    {5, /* polysphere */ W::kObject, 0x104, 4, W::kNoExtra},
    {6, /* polytorus */ W::kObject, 0x105, 5, W::kNoExtra},
    {7, /* polyteapot */ W::kObject, 0x106, 6, W::kNoExtra},
    {8, /* polybevel */ W::kObject, 0x114, 10, W::kSourceCurve},
    {9, /* polybirail */ W::kObject, 0x115, 11, W::kNoExtra},
    {10, /* polyextrude */ W::kObject, 0x112, 12, W::kSourceCurve},
    {11, /* polylathe */ W::kObject, 0x110, 13, W::kSourceCurve},
    {12, /* polyloft */ W::kObject, 0x113, 14, W::kLoftSection},
    {13, /* polyplanar */ W::kObject, 0x111, 15, W::kSourceCurve},
    {14, /* polycookie */ W::kObject, 0x116, 16, W::kSourceCurve},
    {15, /* polytext */ W::kObject, 0x130, 17, W::kNoExtra},
    {16, /* rawplane */ W::kObject, kCollapsedClass, 20, W::kQuickPlane, -1, false, W::kPlaceNone, 0, 0, 0,
     QorCreateWords::kEditorsPage},
    {17, /* rawtetra */ W::kObject, kCollapsedClass, 21, W::kQuickTetrahedron, -1, false, W::kPlaceNone, 0, 0, 0,
     QorCreateWords::kEditorsPage},
    {18, /* rawcube */ W::kObject, kCollapsedClass, 22, W::kQuickCube, -1, false, W::kPlaceNone, 0, 0, 0,
     QorCreateWords::kEditorsPage},
    {19, /* nurbsplane */ W::kObject, 0x140, 30, W::kNoExtra},
    {20, /* nurbscube */ W::kObject, 0x141, 31, W::kNoExtra},
    {21, /* nurbscone */ W::kObject, 0x142, 32, W::kNoExtra},
    {22, /* nurbscylinder */ W::kObject, 0x143, 33, W::kNoExtra},
    {23, /* nurbssphere */ W::kObject, 0x144, 34, W::kNoExtra},
    {24, /* nurbstorus */ W::kObject, 0x145, 35, W::kNoExtra},
    {25, /* nurbsteapot */ W::kObject, 0x146, 36, W::kNoExtra},
    {26, /* nurbsbevel */ W::kObject, 0x154, 40, W::kSourceCurve},
    {27, /* nurbsbirail */ W::kObject, 0x155, 41, W::kNoExtra},
    {28, /* nurbsextrude */ W::kObject, 0x152, 42, W::kSourceCurve},
    {29, /* nurbslathe */ W::kObject, 0x150, 43, W::kSourceCurve},
    {30, /* nurbsloft */ W::kObject, 0x153, 44, W::kLoftSection},
    {31, /* sphere */ W::kObject, 0x180, 50, W::kNoExtra},
    {32, /* quadric */ W::kObject, 0x181, 51, W::kNoExtra},
    {33, /* torus */ W::kObject, 0x182, 52, W::kNoExtra},
    {34, /* heightfield */ W::kObject, 0x131, 53, W::kNoExtra},
    {35, /* curves */ W::kCurves, 0x1D0, 80, W::kNewCurves, -1, false, W::kPlaceNone, 0, 0, 0,
     QorCreateWords::kCurvesPage},
    {36, /* morphcurves */ W::kCurves, 0x1E1, 91, W::kNoExtra},
    {37, /* morphobjects */ W::kObject, 0x1E0, 90, W::kNoExtra},
    {38, /* boolean */ W::kObject, 0x1E2, 100, W::kNoExtra},
    Light(39, /* lightambient */ 0, 60, true, W::kPlaceNone, 0, 0, 0),
    Light(40, /* lightdirectional */ 1, 61, false, W::kPlaceTarget, 0, 0, 1),
    Light(41, /* lightpoint */ 2, 62, true, W::kPlaceNone, 0, 0, 0),
    Light(42, /* lightspot */ 3, 63, false, W::kPlaceNode, 0, 2, 0),
    Light(43, /* lightobject */ 4, 64, true, W::kPlaceNone, 0, 0, 0),
    Light(44, /* lightsky */ 5, 65, false, W::kPlaceTarget, 0, 1, 0),
    {45, /* camera */ W::kCamera, kCameraClass, 70, W::kTarget, -1, false, W::kPlaceNode, 0, 2, -2},
}};

} // namespace

// The span refers to static storage, so it stays valid for the whole run.
std::span<const QorCreateWord> QorCreateWords::GetWords() {
    return kWords;
}

const QorCreateWord* QorCreateWords::Find(const QorString& word) {
    const int32_t id = QorScriptKeywords::LookupCreateCommand(word);
    // Ids start at 1 and indices at 0: id 18 gives index 17, the rawcube row. An id outside the
    // table, such as 0, gives null instead of a read out of bounds.
    return id >= 1 && id <= kWordCount ? &kWords[static_cast<size_t>(id - 1)] : nullptr;
}
