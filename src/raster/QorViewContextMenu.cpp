/*
 * Brings a view's right-button menu tree in line with the current modes and scene, then turns a
 * chosen id back into a change of the view record. Prepare sets the check marks, empties the
 * generated sub-menus and refills them, noting the node ids of the listed cameras and spot lights
 * in cameras_ and spots_. Choose looks ids up by position in those same vectors, so it has to run
 * on the object that prepared the tree, before the next Prepare replaces the lists.
 */
#include "raster/QorViewContextMenu.h"

#include "command/QorMenuItem.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorLight.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

// A run of consecutive ids of which the one at the current value is marked.
struct Group {
    // The ids run from first to first + count - 1, and value is a zero-based offset into them; a
    // value outside that range leaves the whole group unmarked.
    int32_t first;
    int32_t count;
    int32_t value;
};

// An id the tree lacks is skipped, so a tree may carry just some of the entries.
void Mark(QorMenuItem& tree, int32_t id, bool on) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetFlag(QorMenuItem::kChecked, on);
}

// Clears the whole run before marking, because the tree may still hold the mark of an earlier
// mode. With {8496, 4, 2}, 8496 to 8499 are cleared and then 8498 is checked.
void MarkGroup(QorMenuItem& tree, const Group& g) {
    for (int32_t i = 0; i < g.count; ++i)
        Mark(tree, g.first + i, false);
    if (g.value >= 0 && g.value < g.count)
        Mark(tree, g.first + g.value, true);
}

void MarkFilter(QorMenuItem& tree, int32_t first, const QorDisplayFilter& f, bool withPivotsAndGrid) {
    // The order here fixes which id each flag marks: with first at 8546, objects is 8546 and grid
    // 8551. The shorter form starting at 8562 ends with cameras at 8565.
    const uint8_t flags[6] = {f.objects, f.curves, f.lights, f.cameras, f.pivots, f.grid};
    for (int i = 0; i < (withPivotsAndGrid ? 6 : 4); ++i)
        Mark(tree, first + i, flags[i] != 0);
}

// Emptying the sub-menu keeps a repeated Prepare from listing nodes twice. The result is null when
// the tree has no such sub-menu, and callers must test for that.
QorMenuItem* Emptied(QorMenuItem& tree, int32_t id) {
    QorMenuItem* menu = tree.FindById(id);
    if (menu != nullptr)
        menu->RemoveAllChildren();
    return menu;
}

} // namespace

void QorViewContextMenu::Prepare(QorMenuItem& tree, const QorViewState& state, const QorStructGlobal& editing,
                                 const QorWorld& world) {
    const Group groups[] = {
        {8192, 5, editing.GetTool()},          {8496, 4, editing.GetSnapMode()}, {8512, 4, editing.GetAngleSnapMode()},
        {8528, 4, editing.GetScaleSnapMode()}, {8576, 3, state.lightingMode},    {8592, 3, state.shadingMode},
    };
    for (const Group& g : groups)
        MarkGroup(tree, g);
    Mark(tree, 8480, state.freeze != 0);
    Mark(tree, 8597, state.specular != 0);
    Mark(tree, 8598, state.edgedFaces != 0);
    Mark(tree, 8599, state.laserOutput != 0);
    Mark(tree, 8600, state.laserOverlay != 0);
    MarkFilter(tree, 8546, editing.showFilter, true);
    MarkFilter(tree, 8562, editing.selectableFilter, false);

    // The id vectors are reset together with the sub-menus, since entry n of a menu has to match
    // element n - 1 of its vector.
    cameras_.clear();
    spots_.clear();
    QorMenuItem* cameraMenu = Emptied(tree, kSelectCamera);
    QorMenuItem* spotMenu = Emptied(tree, kSelectSpotLight);
    QorMenuItem* orbitMenu = Emptied(tree, kSelectOrbitNode);
    for (const QorWorldNode* node : world.GetNodes(0, true)) {
        if (node == nullptr || node->GetTargetMode() == QorWorldNode::kTargetTarget)
            continue;
        if (node->GetKind() == QorWorldNode::kKindCamera && cameras_.size() < size_t(kMaxListed)) {
            // The id is stored before the command is added, so size() is already the one-based
            // position: the first camera gets 8705 and the 255th gets 8959, just below
            // kSelectSpotLight. A higher kMaxListed would run into the spot light ids.
            cameras_.push_back(node->GetId());
            if (cameraMenu != nullptr)
                cameraMenu->AddCommand(node->GetName(), kSelectCamera + int32_t(cameras_.size()), 0);
        }
        // The cast gives null for a resource that is not a QorLight, which drops the node from the
        // list.
        const auto* light = node->GetKind() == QorWorldNode::kKindLight
                                ? dynamic_cast<const QorLight*>(node->GetLightResource())
                                : nullptr;
        if (light != nullptr && light->GetType() == QorLight::kTypeSpot && spots_.size() < size_t(kMaxListed)) {
            spots_.push_back(node->GetId());
            if (spotMenu != nullptr)
                spotMenu->AddCommand(node->GetName(), kSelectSpotLight + int32_t(spots_.size()), 0);
        }
    }
    if (orbitMenu != nullptr) {
        const QorWorldNode* orbit = world.FindNode(state.orbitNodeId);
        orbitMenu->AddCommand(orbit != nullptr ? orbit->GetName() : QorString("World Origin"), kOrbitNodeName,
                              QorMenuItem::kDisabled);
        orbitMenu->AddSeparator();
        orbitMenu->AddCommand(QorString("Set Current Node"), kSetCurrentNode, 0);
        orbitMenu->AddCommand(QorString("Set World Origin"), kSetWorldOrigin, 0);
    }
}

QorViewContextMenu::Outcome QorViewContextMenu::Choose(int32_t id, QorViewState& state,
                                                       const QorSelectionManager* selection) const {
    if (id == 0)
        return kNothing;
    // Both entries reset the centre and direction too, so the earlier orbit position is not kept.
    if (id == kSetCurrentNode || id == kSetWorldOrigin) {
        state.viewType = QorViewState::kTypeOrbit;
        // The -1 stays in place when the world origin is chosen, or when the selection is null or
        // empty; otherwise the first selected node replaces it.
        state.orbitNodeId = -1;
        if (id == kSetCurrentNode && selection != nullptr && selection->GetCount() > 0)
            state.orbitNodeId = selection->GetAt(0);
        state.centre = QorVector(kOrbitDistance, 0.0, 0.0, 1.0);
        state.direction = QorVector(0.0, 0.0, 1.0, 0.0);
        return kViewChanged;
    }
    if (id > kSelectCamera && id <= kSelectCamera + int32_t(cameras_.size())) {
        state.viewType = QorViewState::kTypeCamera;
        // Undoes the one-based numbering of Prepare: 8706 reads cameras_[1].
        state.cameraNodeId = cameras_[size_t(id - kSelectCamera - 1)];
        return kViewChanged;
    }
    if (id > kSelectSpotLight && id <= kSelectSpotLight + int32_t(spots_.size())) {
        state.viewType = QorViewState::kTypeSpotlight;
        state.lightNodeId = spots_[size_t(id - kSelectSpotLight - 1)];
        return kViewChanged;
    }
    // The sub-menus themselves and the orbit node's name choose nothing.
    if (id == kSelectCamera || id == kSelectSpotLight || id == kSelectOrbitNode || id == kOrbitNodeName ||
        (id > kSelectCamera && id < kSelectSpotLight + kMaxListed + 1))
        return kNothing;
    // A list id beyond the current entries, such as 8710 with three cameras, has already returned
    // kNothing above, so it does not reach the command table.
    return kCommand;
}
