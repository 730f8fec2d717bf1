/*
 * Holds the program's default menus as constant rows and turns them into trees of menu items. A
 * menu is a flat list in display order in which a depth number takes the place of nesting. Build
 * makes the top item from the first row, and AddRows hangs the others below it while keeping the
 * chain of items from the top down to the latest one. One block of rows is shared by two menus and
 * is spliced in wherever a marker row stands. Since position and depth alone decide the parent,
 * moving a row can move everything below it to another parent.
 */
#include "command/QorDefaultMenus.h"

#include <span>
#include <vector>

namespace {

// A tree as rows in menu order: each row's depth places it below the last row one level up.
// kCreateGroups stands for the rows of kCreateGroupRows, placed at its depth: the main menu's
// "&Create" category and the view context menu share them.
struct MenuRow {
    // 0 for the top row of a menu. A row may be at most one level deeper than the row before it,
    // because its parent must already be on the path. In kCreateGroupRows the depth counts from
    // the marker row's own depth.
    int depth;
    // One of the QorMenuItem kinds below, or kCreateGroups.
    int32_t kind;
    // Handed to the item unchanged, ampersands included. Names repeat within a menu, so they
    // cannot identify a row.
    const char* name;
    // The command id; -1 on separators and on nearly all groups and categories.
    int32_t id;
    // Applies to this row alone: AddRows passes nothing on from a parent to its children, so each
    // child that needs a flag carries it itself.
    uint32_t flags;
};

constexpr int32_t kCommand = QorMenuItem::kCommand;
constexpr int32_t kSeparator = QorMenuItem::kSeparator;
constexpr int32_t kGroup = QorMenuItem::kGroup;
constexpr int32_t kCategory = QorMenuItem::kCategory;
constexpr int32_t kRoot = QorMenuItem::kRoot;
// Must differ from each QorMenuItem kind above, or AddRows would replace ordinary rows of that
// kind with the shared block.
constexpr int32_t kCreateGroups = 0;

// Flags are joined with |: "&Save" has N | D, so it starts disabled and cannot be deleted, and the
// tool bar rows of "&Display" have N | C.
constexpr uint32_t N = QorMenuItem::kNoDelete;
constexpr uint32_t C = QorMenuItem::kChecked;
constexpr uint32_t D = QorMenuItem::kDisabled;

// Shared by the main menu and the view context menu, so an edit here shows in both. Depth 0 means
// the level of the marker row: "Polygonal Objects" lands at depth 2 in the main menu and at depth
// 1 in the context menu, its commands one deeper. Several captions occur more than once and differ
// only by id, as "Plane" does with 0x1400, 0x1420 and 0x141A. The block must not hold a
// kCreateGroups row itself, since AddRows would then call itself without end.
constexpr MenuRow kCreateGroupRows[] = {
    {0, kGroup, "Polygonal Objects", -1, 0},
    {1, kCommand, "Plane", 0x1400, 0},
    {1, kCommand, "Cube", 0x1401, 0},
    {1, kCommand, "Cone", 0x1402, 0},
    {1, kCommand, "Cylinder", 0x1403, 0},
    {1, kCommand, "Sphere", 0x1404, 0},
    {1, kCommand, "Torus", 0x1405, 0},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Teapot", 0x1406, 0},
    {1, kCommand, "Text", 0x140E, 0},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Bevel", 0x1407, 0},
    {1, kCommand, "Birail", 0x1408, 0},
    {1, kCommand, "Extrude", 0x1409, 0},
    {1, kCommand, "Lathe", 0x140A, 0},
    {1, kCommand, "Loft", 0x140B, 0},
    {1, kCommand, "Planar", 0x140C, 0},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Cookie-Cutter", 0x140D, 0},
    {0, kGroup, "NURBS Objects", -1, 0},
    {1, kCommand, "Plane", 0x1420, 0},
    {1, kCommand, "Cube", 0x1421, 0},
    {1, kCommand, "Cone", 0x1422, 0},
    {1, kCommand, "Cylinder", 0x1423, 0},
    {1, kCommand, "Sphere", 0x1424, 0},
    {1, kCommand, "Torus", 0x1425, 0},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Teapot", 0x1426, 0},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Bevel", 0x1427, 0},
    {1, kCommand, "Birail", 0x1428, 0},
    {1, kCommand, "Extrude", 0x1429, 0},
    {1, kCommand, "Lathe", 0x142A, 0},
    {1, kCommand, "Loft", 0x142B, 0},
    {0, kGroup, "Other Objects", -1, 0},
    {1, kCommand, "Uniform Sphere", 0x1440, 0},
    {1, kCommand, "Quadric", 0x1441, 0},
    {1, kCommand, "Torus", 0x1442, 0},
    {1, kCommand, "Height Field", 0x1443, 0},
    {0, kSeparator, "", -1, 0},
    {0, kGroup, "Polygonal Quick Edit Objects", -1, 0},
    {1, kCommand, "Plane", 0x141A, 0},
    {1, kCommand, "Tetrahedron", 0x141B, 0},
    {1, kCommand, "Cube", 0x141C, 0},
    {0, kSeparator, "", -1, 0},
    {0, kGroup, "Curves", -1, 0},
    {1, kCommand, "NURBS Curve", 0x1450, 0},
    {0, kSeparator, "", -1, 0},
    {0, kGroup, "Morph", -1, 0},
    {1, kCommand, "Curves", 0x1461, 0},
    {1, kCommand, "Objects", 0x1460, 0},
    {0, kSeparator, "", -1, 0},
    {0, kGroup, "Boolean", -1, 0},
    {1, kCommand, "Boolean Tool", 0x1462, 0},
    {0, kSeparator, "", -1, 0},
    {0, kGroup, "Lights", -1, 0},
    {1, kCommand, "Ambient Light", 0x1470, 0},
    {1, kCommand, "Point Light", 0x1471, 0},
    {1, kCommand, "Spot Light", 0x1472, 0},
    {1, kCommand, "Directional Light", 0x1473, 0},
    {1, kCommand, "Object Light", 0x1474, 0},
    {1, kCommand, "Sky Light", 0x1475, 0},
    {0, kGroup, "Cameras", -1, 0},
    {1, kCommand, "Camera", 0x1480, 0},
};

// The rows follow the display order, not the ids: "DirectX (.x)" with 0x1015 stands before "Raw
// OBJ (.obj)" with 0x1012, and 0x1024 before 0x1023. "Select All by Type" is a category inside a
// category, which the depth scheme allows like a group. The flags show why they are set row by
// row: "&File" has none, yet "&New" and "&Open" below it have kNoDelete, while "Open and &Run
// Script" has not. "&Create" gets its content from the marker row alone.
constexpr MenuRow kMainMenu[] = {
    {0, kRoot, "Main Menu", -1, 0},
    {1, kCategory, "&File", -1, 0},
    {2, kCommand, "&New", 0x1000, N},
    {2, kCommand, "&Open", 0x1001, N},
    {2, kCommand, "&Save", 0x1002, N | D},
    {2, kCommand, "Save &As...", 0x1003, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Open and &Run Script", 0x1004, 0},
    {2, kSeparator, "", -1, 0},
    {2, kGroup, "Import", -1, 0},
    {3, kCommand, "3D Studio (.3ds)", 0x1010, 0},
    {3, kCommand, "3D Studio MAX (.ase)", 0x1011, 0},
    {3, kCommand, "DirectX (.x)", 0x1015, 0},
    {3, kCommand, "Raw OBJ (.obj)", 0x1012, 0},
    {3, kCommand, "Stereolithography (.stl)", 0x1014, 0},
    {3, kCommand, "Wavefront OBJ (.obj)", 0x1013, 0},
    {2, kGroup, "Export", -1, 0},
    {3, kCommand, "POV Scene (.pov)", 0x1021, 0},
    {3, kCommand, "3D Studio MAX (.ase)", 0x1022, 0},
    {2, kGroup, "Export Selected", -1, 0},
    {3, kCommand, "Wavefront OBJ (.obj)", 0x1020, 0},
    {3, kCommand, "Stereolithography Binary (.stl)", 0x1024, 0},
    {3, kCommand, "Stereolithography ASCII (.stl)", 0x1023, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "E&xit", 0x1005, N},
    {1, kCategory, "&Edit", -1, N},
    {2, kCommand, "Undo", 0x1100, N},
    {2, kCommand, "Redo", 0x1101, N},
    {2, kCommand, "Clear History", 0x1102, N},
    {2, kCommand, "Recent Commands...", 0x1103, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Copy (Duplicate)", 0x1110, N},
    {2, kCommand, "Delete", 0x1111, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Select All", 0x1120, N},
    {2, kCategory, "Select All by Type", -1, 0},
    {3, kCommand, "Objects", 0x1121, N},
    {3, kCommand, "Curves", 0x1122, N},
    {3, kCommand, "Lights", 0x1123, N},
    {3, kCommand, "Cameras", 0x1124, N},
    {2, kCommand, "Select None", 0x1125, N},
    {2, kCommand, "Select Invert", 0x1126, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Preferences...", 0x1130, N},
    {1, kCategory, "&Tools", -1, 0},
    {2, kCommand, "XForm Type-In...", 0x1200, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Array Tool (Cubic)...", 0x1210, N},
    {2, kCommand, "Array Tool (Circular)...", 0x1211, N},
    {2, kCommand, "Align Tool...", 0x1212, N},
    {2, kCommand, "Spacing Tool...", 0x1213, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Objects Merge Tool...", 0x1220, N},
    {2, kCommand, "Objects Boolean Tool...", 0x1221, N},
    {1, kCategory, "&Create", -1, 0},
    {2, kCreateGroups, "", -1, 0},
    {1, kCategory, "&Display", -1, N},
    {2, kCommand, "Enable/Disable ToolBar Docking", 0x1310, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Show/Hide ToolBox", 0x1320, N | C},
    {2, kCommand, "Show/Hide Status ToolBar", 0x1321, N | C},
    {2, kCommand, "Show/Hide Modeling ToolBar", 0x1322, N | C},
    {2, kCommand, "Show/Hide Animation ToolBar", 0x1323, N | C},
    {2, kCommand, "Show/Hide Status Bar", 0x1324, N | C},
    {2, kCommand, "Show/Hide Side ToolBar", 0x1325, N | C},
    {1, kCategory, "&Window", -1, 0},
    {2, kCommand, "Shader Editor...", 0x1500, 0},
    {2, kCommand, "Animation Editor...", 0x1501, 0},
    {2, kCommand, "Outliner...", 0x1502, 0},
    {2, kCommand, "Script Editor...", 0x1503, 0},
    {1, kCategory, "&Rendering", -1, 0},
    {2, kCommand, "Render Setup...", 0x1600, 0},
    {2, kCommand, "Enviorment Setup...", 0x1601, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "View Photon Maps...", 0x1602, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Render...", 0x1603, 0},
    {1, kCategory, "&Help", -1, 0},
    {2, kCommand, "About", 0x1700, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "DEBUG - D3D Enabled", 0x1710, N},
    {2, kCommand, "DEBUG - Nodes and Resources", 0x1711, 0},
    {2, kCommand, "DEBUG - Event", 0x1712, 0},
    {2, kCommand, "DEBUG - Script History", 0x1713, 0},
    {2, kCommand, "DEBUG - Profiler", 0x1714, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "CRASH REPORT - Load Event History", 0x1720, 0},
    {2, kCommand, "CRASH REPORT - Load Script History", 0x1721, 0},
};

// In each set of alternatives exactly one row starts checked: "Always" under "Keys", "On Active
// Keys" under "Tangents", "Constant" for both infinities and "High" for "Smoothness". Keep it at
// one when changing a default, because Build copies the flags without comparing rows. "Infinity",
// "Show Grid" and "Show Coordinates" are single switches that start checked. The horizontal and
// vertical grid groups reuse captions under other ids: "Set to 30/6" is 0x3124 in the first and
// 0x3128 in the second.
constexpr MenuRow kAnimationMenu[] = {
    {0, kRoot, "Animation Menu", -1, 0},
    {1, kCategory, "&Edit", -1, 0},
    {2, kCommand, "Delete", 0x3100, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Cut", 0x3101, 0},
    {2, kCommand, "Copy", 0x3102, 0},
    {2, kCommand, "Paste", 0x3103, 0},
    {2, kCommand, "Paste (Front)", 0x3104, 0},
    {2, kCommand, "Paste (Behind)", 0x3105, 0},
    {1, kCategory, "&View", -1, N},
    {2, kCommand, "Selected Items Only", 0x3110, N},
    {2, kCommand, "Show Inactive Members", 0x3111, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Frame All", 0x3112, 0},
    {2, kCommand, "Frame Selection", 0x3113, 0},
    {2, kSeparator, "", -1, 0},
    {2, kGroup, "Keys", -1, N},
    {3, kCommand, "Always", 0x3114, N | C},
    {3, kCommand, "Never", 0x3115, N},
    {3, kCommand, "Active Only", 0x3116, N},
    {2, kGroup, "Tangents", -1, N},
    {3, kCommand, "Always", 0x3117, N},
    {3, kCommand, "Never", 0x3118, N},
    {3, kCommand, "On Active Keys", 0x3119, N | C},
    {3, kCommand, "On Active Curve", 0x311A, N},
    {2, kCommand, "Infinity", 0x311B, N | C},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Refresh", 0x311C, 0},
    {1, kCategory, "&Display", -1, N},
    {2, kCommand, "Setup Grid...", 0x3120, N},
    {2, kSeparator, "", -1, 0},
    {2, kGroup, "Set Horizontal Grid", -1, 0},
    {3, kCommand, "Set to 1/10", 0x3121, 0},
    {3, kCommand, "Set to 24/4", 0x3122, 0},
    {3, kCommand, "Set to 24/24", 0x3123, 0},
    {3, kCommand, "Set to 30/6", 0x3124, 0},
    {3, kCommand, "Set to 30/30", 0x3125, 0},
    {2, kGroup, "Set Vertical Grid", -1, 0},
    {3, kCommand, "Set to 1/10", 0x3126, 0},
    {3, kCommand, "Set to 10/10", 0x3127, 0},
    {3, kCommand, "Set to 30/6", 0x3128, 0},
    {3, kCommand, "Set to 30/30", 0x3129, 0},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Show Grid", 0x312A, C},
    {2, kCommand, "Show Coordinates", 0x312B, C},
    {1, kCategory, "&Curves", -1, N},
    {2, kGroup, "Pre Infinity", -1, 0},
    {3, kCommand, "Constant", 0x3130, N | C},
    {3, kCommand, "Linear", 0x3131, N},
    {2, kGroup, "Post Infinity", -1, 0},
    {3, kCommand, "Constant", 0x3132, N | C},
    {3, kCommand, "Linear", 0x3133, N},
    {2, kSeparator, "", -1, 0},
    {2, kGroup, "Smoothness", -1, N},
    {3, kCommand, "Low", 0x3134, N},
    {3, kCommand, "Medium", 0x3135, N},
    {3, kCommand, "High", 0x3136, N | C},
    {1, kCategory, "&Keys", -1, 0},
    {2, kCommand, "Break Tangents", 0x3140, 0},
    {2, kCommand, "Unify Tangents", 0x3141, 0},
    {1, kCategory, "&Tangents", -1, 0},
    {2, kCommand, "Spline", 0x3150, 0},
    {2, kCommand, "Linear", 0x3151, 0},
    {2, kCommand, "Flat", 0x3152, 0},
};

// The top is a category, not a root as in the two menus before. "Select Camera", "Select Spot
// Light" and "Select Orbit Node" are groups with an id of their own and no rows below them, so
// Build leaves them without children; the other groups have -1. No row starts checked, not even in
// sets such as "Snap To" or "Shading". The marker at the end has depth 1, which puts the shared
// groups directly under the top item.
constexpr MenuRow kViewContextMenu[] = {
    {0, kCategory, "View Context Menu", -1, 0},
    {1, kGroup, "Quick Mode Change", -1, N},
    {2, kCommand, "Select", 0x2000, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Translate", 0x2001, N},
    {2, kCommand, "Rotate", 0x2002, N},
    {2, kCommand, "Scale", 0x2003, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Move Pivot", 0x2004, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Select View Type", -1, N},
    {2, kCommand, "X-Y (Front)", 0x2100, N},
    {2, kCommand, "X-Z (Top)", 0x2101, N},
    {2, kCommand, "Z-Y (Side)", 0x2102, N},
    {2, kCommand, "Ortho-Ball", 0x2103, N},
    {1, kGroup, "Select Camera", 0x2200, N},
    {1, kGroup, "Select Spot Light", 0x2300, N},
    {1, kGroup, "Select Orbit Node", 0x21A0, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Freeze View Updates", -1, N},
    {2, kCommand, "Enable", 0x2120, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Snap To", -1, N},
    {2, kCommand, "None", 0x2130, N},
    {2, kCommand, "Points", 0x2131, N},
    {2, kCommand, "Grid", 0x2132, N},
    {2, kCommand, "Subdivided Grid", 0x2133, N},
    {1, kGroup, "Snap Angles", -1, N},
    {2, kCommand, "None", 0x2140, N},
    {2, kCommand, "To 1 Degree", 0x2141, N},
    {2, kCommand, "To 5 Degree", 0x2142, N},
    {2, kCommand, "To 15 Degree", 0x2143, N},
    {1, kGroup, "Snap Scale", -1, N},
    {2, kCommand, "None", 0x2150, N},
    {2, kCommand, "To 0.01", 0x2151, N},
    {2, kCommand, "To 0.05", 0x2152, N},
    {2, kCommand, "To 0.1", 0x2153, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Show", -1, N},
    {2, kCommand, "All", 0x2160, N},
    {2, kCommand, "None", 0x2161, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Objects", 0x2162, N},
    {2, kCommand, "Curves", 0x2163, N},
    {2, kCommand, "Lights", 0x2164, N},
    {2, kCommand, "Cameras", 0x2165, N},
    {2, kCommand, "Pivots", 0x2166, N},
    {2, kCommand, "Grid", 0x2167, N},
    {2, kCommand, "Axis", 0x2168, N},
    {1, kGroup, "Selectable", -1, N},
    {2, kCommand, "All", 0x2170, N},
    {2, kCommand, "None", 0x2171, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Objects", 0x2172, N},
    {2, kCommand, "Curves", 0x2173, N},
    {2, kCommand, "Lights", 0x2174, N},
    {2, kCommand, "Cameras", 0x2175, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Lighting", -1, N},
    {2, kCommand, "Use Default", 0x2180, N},
    {2, kCommand, "Use All", 0x2181, N},
    {2, kCommand, "Use Selected", 0x2182, N},
    {1, kGroup, "Shading", -1, N},
    {2, kCommand, "Wireframe", 0x2190, N},
    {2, kCommand, "Flat", 0x2191, N},
    {2, kCommand, "Gouraud", 0x2192, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Show Specular Highlights", 0x2195, N},
    {2, kCommand, "Show Edged Faces", 0x2196, N},
    {1, kSeparator, "", -1, 0},
    {1, kCreateGroups, "", -1, 0},
};

// A top item with a single childless group, whose caption fills the otherwise empty menu.
constexpr MenuRow kViewSecondaryMenu[] = {
    {0, kCategory, "View Secondary Menu", -1, 0},
    {1, kGroup, "Empty - Add Commands", -1, 0},
};

// All rows but the separators have kNoDelete. The commands directly under the top come first in
// display order, so 0x3001 precedes 0x3000; those under "Sorting" are one level deeper.
constexpr MenuRow kOutlinerMenu[] = {
    {0, kCategory, "Outliner (Nodes) Menu", -1, N},
    {1, kCommand, "Copy Node", 0x3001, N},
    {1, kCommand, "Delete Node", 0x3000, N},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Collapse Group", 0x3003, N},
    {1, kCommand, "Swap Items", 0x3004, N},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Create Group", 0x3002, N},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "CSG ADD", 0x3005, N},
    {1, kCommand, "CSG SUB", 0x3006, N},
    {1, kCommand, "CSG AND", 0x3007, N},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Reset XForm", 0x3008, N},
    {1, kCommand, "Freeze XForm", 0x3009, N},
    {1, kSeparator, "", -1, 0},
    {1, kCommand, "Node Parameters...", 0x300A, N},
    {1, kSeparator, "", -1, 0},
    {1, kGroup, "Sorting", -1, N},
    {2, kCommand, "Class Sort", 0x3010, N},
    {2, kCommand, "Alphabetical Sort", 0x3011, N},
    {2, kCommand, "Reverse Sort", 0x3012, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Autosort", 0x3013, N},
    {2, kSeparator, "", -1, 0},
    {2, kCommand, "Sort List", 0x3014, N},
};

// On entry to each step path[d] is the latest item at depth d, with the top item at index 0. After
// "&File" and "&New" the path is top, "&File", "&New". "Import" at depth 2 cuts it to top and
// "&File", becomes a child of "&File" and is put at index 2, where its own rows at depth 3 find it
// as their parent. depthOffset is added to each row's depth and is 0 except inside the shared
// block.
void AddRows(std::span<const MenuRow> rows, int depthOffset, std::vector<QorMenuItem*>& path) {
    for (const MenuRow& row : rows) {
        const int depth = row.depth + depthOffset;
        if (row.kind == kCreateGroups) {
            // The marker makes no item. Its full depth becomes the offset, so with the main menu's
            // marker at 2 a shared row of depth 1 ends up at 3.
            AddRows(kCreateGroupRows, depth, path);
            continue;
        }
        // Drops the items at this depth and deeper, leaving the parent last. Depth must be at
        // least 1, or the path would be empty and have no back. It must not exceed the path's size
        // either, because resize would then fill in null pointers and the parent would be null.
        path.resize(static_cast<size_t>(depth));
        QorMenuItem* item = new QorMenuItem(row.kind, QorString(row.name), row.id, row.flags);
        path.back()->AddChild(item);
        // Added for commands and separators too; the next row at the same or a smaller depth
        // removes it again.
        path.push_back(item);
    }
}

// Needs at least one row, and the first must be a real item: its kind is used as it stands, so a
// marker there would not be expanded. Its depth is not read.
std::unique_ptr<QorMenuItem> Build(std::span<const MenuRow> rows) {
    const MenuRow& top = rows.front();
    auto root = std::make_unique<QorMenuItem>(top.kind, QorString(top.name), top.id, top.flags);
    // The path only points to the items; the top item stays owned by root, which goes to the
    // caller.
    std::vector<QorMenuItem*> path{root.get()};
    // Starts behind the first row, which is already the top item. All rows left must have depth 1
    // or more.
    AddRows(rows.subspan(1), 0, path);
    return root;
}

} // namespace

namespace QorDefaultMenus {

// Each call makes a new tree from the constant rows, so changes to one tree do not show in the
// next. The same holds for the builders below.
std::unique_ptr<QorMenuItem> BuildMainMenu() {
    return Build(kMainMenu);
}
std::unique_ptr<QorMenuItem> BuildAnimationMenu() {
    return Build(kAnimationMenu);
}
std::unique_ptr<QorMenuItem> BuildViewContextMenu() {
    return Build(kViewContextMenu);
}
std::unique_ptr<QorMenuItem> BuildViewSecondaryMenu() {
    return Build(kViewSecondaryMenu);
}
std::unique_ptr<QorMenuItem> BuildOutlinerMenu() {
    return Build(kOutlinerMenu);
}

} // namespace QorDefaultMenus
