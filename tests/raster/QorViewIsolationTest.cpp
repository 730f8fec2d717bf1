// What a view hides while an editor is open comes from the current bridge and the editing pages'
// switches, read anew each time.

#include "raster/QorViewIsolation.h"

#include "commands/CommandsTestSupport.h"
#include "engine/QorGlobal.h"

#include <gtest/gtest.h>

namespace {

using commands_test::CommandsFixture;

class ViewIsolation : public CommandsFixture {};

// With no bridge active the node id falls back to -1, yet the switch is still reported as set.
// Code that uses the result must therefore look at editorKind before it acts on a switch.
TEST_F(ViewIsolation, NoEditorOpenHidesNothingWhateverTheSwitches) {
    global.showOnlyCurrentObject = 1;
    const QorOverlayIsolation isolation = QorViewIsolationOf(global);
    EXPECT_EQ(isolation.editorKind, QorOverlayIsolation::kNoEditor);
    EXPECT_EQ(isolation.editedNodeId, -1);
    EXPECT_TRUE(isolation.showOnlyCurrentObject);
    EXPECT_FALSE(isolation.showOnlySelectedSurfaces);
    EXPECT_FALSE(isolation.showOnlyNodesCurves);
}

TEST_F(ViewIsolation, TheCurrentBridgeAndEachSwitchAreRead) {
    // The first three rows set one switch each, so a mix-up between switches shows; the last two
    // set all of them and none. As global is reused, the final row also catches a switch left over
    // from the row before.
    const struct {
        int32_t kind;
        uint8_t object, surfaces, curves;
    } cases[] = {{1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {1, 1, 1, 1}, {3, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QorEditorBridge* bridge = global.GetEditorBridge(c.kind);
        // Ids 41, 42 and 43 differ per kind, so reading another kind's bridge would fail. Kind 3
        // gets surface -1, which must come through unchanged.
        bridge->nodeId = 40 + c.kind;
        bridge->surfaceId = c.kind == 3 ? -1 : 7;
        global.SetActiveBridge(bridge);
        global.showOnlyCurrentObject = c.object;
        global.showOnlySelectedSurfaces = c.surfaces;
        global.showOnlyNodesCurves = c.curves;
        const QorOverlayIsolation isolation = QorViewIsolationOf(global);
        EXPECT_EQ(isolation.editorKind, c.kind);
        EXPECT_EQ(isolation.editedNodeId, 40 + c.kind);
        EXPECT_EQ(isolation.editedSurfaceId, c.kind == 3 ? -1 : 7);
        EXPECT_EQ(isolation.showOnlyCurrentObject, c.object != 0);
        EXPECT_EQ(isolation.showOnlySelectedSurfaces, c.surfaces != 0);
        EXPECT_EQ(isolation.showOnlyNodesCurves, c.curves != 0);
    }
    // The bridge still holds its ids here; clearing the active pointer must be enough to bring
    // back kNoEditor.
    global.SetActiveBridge(nullptr);
    EXPECT_EQ(QorViewIsolationOf(global).editorKind, QorOverlayIsolation::kNoEditor);
}

} // namespace
