/*
 * Checks the message id table from three sides: its own shape, the names that the running lookup
 * answers with, and sample values typed in by hand. The table is expanded once from the shared
 * .def list into id and name pairs; the structural tests walk it directly and the lookup tests go
 * through QorMessageManager::GetMessageName. The typed numbers do not come from that list, so they
 * catch a renumbering inside a range that the other tests would simply follow. Adding an id means
 * raising its range count and the total of 545 as well.
 */
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct IdEntry {
    int32_t id;
    std::string name;
};

// Built on the first call and then shared by the tests as a constant, so the reference stays valid
// for the whole run. The entries keep the order of the .def list, which the ordering test relies
// on.
const std::vector<IdEntry>& Table() {
    // Each entry of the list becomes a pair such as {value, "QOR_MESSAGE_IDLE"}. The text is made
    // from the identifier itself, so an odd spelling in the list is carried into the name
    // unchanged.
    static const std::vector<IdEntry> table = {
#define QOR_MESSAGE_ID(name, value) {value, #name},
#include "core/QorMessageIds.def"
#undef QOR_MESSAGE_ID
    };
    return table;
}

std::string NameOf(int32_t id) {
    return QorMessageManager::GetMessageName(id).ToStdString();
}

TEST(QorMessageIds, TableHas545DistinctIdsInValueOrder) {
    const auto& table = Table();
    EXPECT_EQ(table.size(), 545u);
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i) {
        ids.insert(table[i].id);
        names.insert(table[i].name);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test; a match further inside the name gives npos and fails.
        EXPECT_EQ(table[i].name.rfind("QOR_MESSAGE_", 0), 0u) << table[i].name;
        // The first entry has no predecessor. Comparing neighbours with a strict less-than is
        // enough to prove the whole table sorted and free of equal ids.
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id) << table[i].name;
        }
    }
    // Names have no required order, so a duplicate among them shows only here, as a set smaller
    // than the table.
    EXPECT_EQ(ids.size(), table.size());
    EXPECT_EQ(names.size(), table.size());
}

TEST(QorMessageIds, CountPerRange) {
    struct Range {
        const char* what;
        int32_t first, last;
        size_t count;
    };
    // Both ends of a range are inclusive, and the ranges follow one another without gap or overlap
    // from 0x0000 to 0x1BFF. An id is therefore counted once at most.
    const Range ranges[] = {
        {"system", 0x0000, 0x00FF, 6},
        {"resources", 0x0100, 0x01FF, 2},
        {"nodes", 0x0200, 0x02FF, 15},
        {"selection", 0x0300, 0x03FF, 4},
        {"shaders, materials, textures", 0x0400, 0x06FF, 9},
        {"polygon editing", 0x0700, 0x07FF, 54},
        {"NURBS editing", 0x0800, 0x08FF, 36},
        {"curve editing", 0x0900, 0x09FF, 30},
        {"undo and redo updates", 0x0A00, 0x0AFF, 15},
        {"interface updates", 0x0B00, 0x11FF, 23},
        {"status fields", 0x1200, 0x12FF, 8},
        {"animation", 0x1300, 0x13FF, 2},
        {"status tool bar states", 0x1400, 0x14FF, 69},
        {"status tool bar enabling", 0x1500, 0x15FF, 68},
        {"curve modelling states", 0x1600, 0x16FF, 23},
        {"curve modelling enabling", 0x1700, 0x17FF, 23},
        {"polygon modelling states", 0x1800, 0x18FF, 47},
        {"polygon modelling enabling", 0x1900, 0x19FF, 47},
        {"NURBS modelling states", 0x1A00, 0x1AFF, 32},
        {"NURBS modelling enabling", 0x1B00, 0x1BFF, 32},
    };
    size_t total = 0;
    for (const Range& range : ranges) {
        size_t count = 0;
        for (const IdEntry& entry : Table())
            if (entry.id >= range.first && entry.id <= range.last)
                ++count;
        EXPECT_EQ(count, range.count) << range.what;
        total += count;
    }
    // The counts above add up to 545, the size of the table. An id placed outside the ranges, say
    // at 0x1C00, would leave the range counts right but make this sum fall short of the table size
    // checked in the first test.
    EXPECT_EQ(total, 545u);
}

// Ties the runtime lookup to the list: an id that the lookup misses comes back as UNKNOWN and
// differs from the table's text.
TEST(QorMessageIds, EveryIdIsNamedByItsTableName) {
    for (const IdEntry& entry : Table())
        EXPECT_EQ(NameOf(entry.id), entry.name);
}

// Pinned by hand, so an edit of the table that shifts a value or a spelling shows up here.
TEST(QorMessageIds, GoldenSampleOfEveryRange) {
    // The constant supplies the id and the string beside it the expected spelling. Irregular names
    // such as QOR_MESSAGE_UNDOREDo_MATERIALS_UPDATE_NAME are pinned exactly as they stand, so
    // tidying one up breaks this test.
    const IdEntry golden[] = {
        {QOR_MESSAGE_IDLE, "QOR_MESSAGE_IDLE"},
        {QOR_MESSAGE_QUIT, "QOR_MESSAGE_QUIT"},
        {QOR_MESSAGE_UNDOREDO, "QOR_MESSAGE_UNDOREDO"},
        {QOR_MESSAGE_RESOURCE_DELETED, "QOR_MESSAGE_RESOURCE_DELETED"},
        {QOR_MESSAGE_CONSTRAIN_CHANGED, "QOR_MESSAGE_CONSTRAIN_CHANGED"},
        {QOR_MESSAGE_DEPENDENCY_CHANGED, "QOR_MESSAGE_DEPENDENCY_CHANGED"},
        {QOR_MESSAGE_SELECT_CLEAN, "QOR_MESSAGE_SELECT_CLEAN"},
        {QOR_MESSAGE_SELECT_REMOVE, "QOR_MESSAGE_SELECT_REMOVE"},
        {QOR_MESSAGE_SHADER_ADDED, "QOR_MESSAGE_SHADER_ADDED"},
        {QOR_MESSAGE_TEXTURE_CHANGED, "QOR_MESSAGE_TEXTURE_CHANGED"},
        {QOR_MESSAGE_EDITPOLY_SET_WORLD, "QOR_MESSAGE_EDITPOLY_SET_WORLD"},
        {QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_EXECUTE, "QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_EXECUTE"},
        {QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC, "QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC"},
        {QOR_MESSAGE_EDITCURVES_SET_CURVES_ATTACH, "QOR_MESSAGE_EDITCURVES_SET_CURVES_ATTACH"},
        {QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE, "QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE"},
        {QOR_MESSAGE_UNDOREDo_MATERIALS_UPDATE_NAME, "QOR_MESSAGE_UNDOREDo_MATERIALS_UPDATE_NAME"},
        {QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE, "QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE"},
        {QOR_MESSAGE_UI_REFRESH, "QOR_MESSAGE_UI_REFRESH"},
        {QOR_MESSAGE_UI_XFORM_UPDATE, "QOR_MESSAGE_UI_XFORM_UPDATE"},
        {QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE, "QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE"},
        {QOR_MESSAGE_STATUS_INFO, "QOR_MESSAGE_STATUS_INFO"},
        {QOR_MESSAGE_STATUS_TOOL, "QOR_MESSAGE_STATUS_TOOL"},
        {QOR_MESSAGE_STATUS_FOCUS, "QOR_MESSAGE_STATUS_FOCUS"},
        {QOR_MESSAGE_ANIMATION_UPDATE, "QOR_MESSAGE_ANIMATION_UPDATE"},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, "QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE"},
        {QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_01, "QOR_MESSAGE_STATUS_TOOLBAR_SET_SNAP_SCALE_01"},
        {QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_TOGGLE, "QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_TOGGLE"},
        {QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_X, "QOR_MESSAGE_STATUS_TOOLBAR_ENABLE_X"},
        {QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_ENABLE_PATCHES, "QOR_MESSAGE_STATUS_TOOLBAR_EDITNURBS_ENABLE_PATCHES"},
        {QOR_MESSAGE_MODELING_CURVES_SET_MOVE_TANGENT, "QOR_MESSAGE_MODELING_CURVES_SET_MOVE_TANGENT"},
        {QOR_MESSAGE_MODELING_CURVES_SET_CURVES_OPEN, "QOR_MESSAGE_MODELING_CURVES_SET_CURVES_OPEN"},
        {QOR_MESSAGE_MODELING_CURVES_SET_CLAMPED, "QOR_MESSAGE_MODELING_CURVES_SET_CLAMPED"},
        {QOR_MESSAGE_MODELING_CURVES_SET_ATTACH, "QOR_MESSAGE_MODELING_CURVES_SET_ATTACH"},
        {QOR_MESSAGE_MODELING_CURVES_ENABLE_CURVES_OPEN, "QOR_MESSAGE_MODELING_CURVES_ENABLE_CURVES_OPEN"},
        {QOR_MESSAGE_MODELING_CURVES_ENABLE_CLOSED, "QOR_MESSAGE_MODELING_CURVES_ENABLE_CLOSED"},
        {QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL, "QOR_MESSAGE_MODELING_POLY_SET_MOVE_NORMAL"},
        {QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_ITERATIONS, "QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_ITERATIONS"},
        {QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_LOOP_CUT, "QOR_MESSAGE_MODELING_POLY_ENABLE_EDGE_LOOP_CUT"},
        {QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE, "QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_DELETE"},
        {QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_EXTRACT, "QOR_MESSAGE_MODELING_POLY_ENABLET_FACE_EXTRACT"},
        {QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLATTEN, "QOR_MESSAGE_MODELING_POLY_ENABLE_FACE_FLATTEN"},
        {QOR_MESSAGE_MODELING_NURBS_SET_MOVE_NORMAL, "QOR_MESSAGE_MODELING_NURBS_SET_MOVE_NORMAL"},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_DEC, "QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_DEC"},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_VORTEX, "QOR_MESSAGE_MODELING_NURBS_ENABLE_VORTEX"},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_REVERSE, "QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_REVERSE"},
    };
    // Runs parallel to the list above, position by position: the third entry,
    // QOR_MESSAGE_UNDOREDO, belongs to the third number, 0x0005. A row inserted in one list needs
    // its partner at the same place in the other.
    const int32_t values[] = {
        0x0000, 0x0001, 0x0005, 0x0101, 0x0232, 0x0242, 0x0301, 0x0304, 0x0400, 0x0602, 0x0700, 0x0796,
        0x0856, 0x0978, 0x0A23, 0x0A31, 0x0A40, 0x1100, 0x1107, 0x1141, 0x1200, 0x1206, 0x1207, 0x1310,
        0x1400, 0x146B, 0x1499, 0x1510, 0x1583, 0x1600, 0x1660, 0x1661, 0x1669, 0x1760, 0x1762, 0x1800,
        0x1880, 0x1951, 0x1960, 0x1961, 0x1962, 0x1A00, 0x1A5B, 0x1B19, 0x1B63,
    };
    // Stops the build if one list grows without the other, which would otherwise let the loop read
    // past the shorter one.
    static_assert(std::size(golden) == std::size(values));
    for (size_t i = 0; i < std::size(golden); ++i) {
        EXPECT_EQ(golden[i].id, values[i]) << golden[i].name;
        // Looks the name up by the typed number, not by the constant, so the lookup is checked
        // independently of the header.
        EXPECT_EQ(NameOf(values[i]), golden[i].name);
    }
}

// Mixes negative values, gaps inside ranges, values just past a range's last id and the extremes
// of int32_t. 0x1106 lies directly below the named 0x1107, and 0x0300 and 0x1500 open a range yet
// have no name. 0x10000 has the low 16 bits of 0x0000, so a lookup that cut ids to 16 bits would
// wrongly answer QOR_MESSAGE_IDLE.
TEST(QorMessageIds, UnnamedValuesAreUnknown) {
    const int32_t unnamed[] = {0x1106, 0x0A22, 0x2000, -1,     0x0006, 0x0102, 0x0203,  0x0300,    0x0797,   0x0A02,
                               0x1208, 0x1301, 0x1500, 0x1601, 0x1B64, 0x1C00, 0x10000, INT32_MIN, INT32_MAX};
    for (int32_t id : unnamed)
        EXPECT_EQ(NameOf(id), "UNKNOWN") << std::hex << id;
}

} // namespace
