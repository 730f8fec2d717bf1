/*
 * Paints the overlays of one view from the scene description it is given. DrawOverlays handles the
 * grid and tripod, then DrawNodeTree recurses from the root, working out each node's highlight and
 * choosing the helper, object or curves drawing for it. The gizmo of the modifier being edited is
 * drawn on the way back up, through a sink that exists only for that call. The scene's state, math
 * and showFilter must be set, as they are used without a null test; its other pointers are tested
 * before they are dereferenced here.
 */
#include "raster/QorOverlayPass.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "raster/QorHelperDisplay.h"
#include "raster/QorManipulatorDisplay.h"
#include "raster/QorNodeDisplay.h"
#include "raster/QorOverlayDrawSink.h"
#include "raster/QorViewGrid.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorCamera.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorLight.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

void QorOverlayPass::DrawOverlays(bool& gridTooLargeShown) {
    const QorViewState& state = *scene_.state;
    const int32_t type = state.viewType;
    // A camera or spotlight view whose node is gone (or hidden) shows its background only.
    if (type == QorViewState::kTypeCamera || type == QorViewState::kTypeSpotlight) {
        const int32_t id = type == QorViewState::kTypeCamera ? state.cameraNodeId : state.lightNodeId;
        // A missing world counts as a missing node, so such a view returns before the grid, the
        // nodes and the manipulators.
        const QorWorldNode* eye = scene_.world != nullptr ? scene_.world->FindNode(id) : nullptr;
        if (eye == nullptr || !eye->GetTransform().IsVisible())
            return;
    }
    const QorDisplayFilter& filter = *scene_.showFilter;
    if (filter.grid != 0 && scene_.grid != nullptr && scene_.scheme != nullptr) {
        // These range tests rest on the numeric order of the view type constants, so a new type
        // must be placed with care. A type outside both ranges gets no grid.
        if (type >= QorViewState::kTypeFront && type <= QorViewState::kTypeSide)
            QorViewGrid::DrawOrthoGrid(out_, *scene_.math, state, *scene_.grid, *scene_.scheme);
        else if (type >= QorViewState::kTypeBall && type <= QorViewState::kTypeOrbit)
            QorViewGrid::DrawPerspectiveGrid(out_, *scene_.math, state, *scene_.grid, *scene_.scheme,
                                             gridTooLargeShown);
    }
    if (filter.axis != 0)
        QorViewGrid::DrawAxisTripod(out_, *scene_.math, state);
    if (scene_.world != nullptr && scene_.world->GetRoot() != nullptr)
        DrawNodeTree(*scene_.world->GetRoot(), false);
    DrawManipulators();
}

// The node's own selection wins over a selected target, and that over a highlighted parent: a
// selected child of a selected node gets kSelected, not kParentHighlighted. Without a selection
// manager only the parent's state counts.
int32_t QorOverlayPass::GetHighlight(const QorWorldNode& node, bool parentHighlighted) const {
    const QorSelectionManager* selection = scene_.selection;
    if (selection != nullptr && selection->IsSelected(node.GetId()))
        return kSelected;
    // The target is the first child; the count is tested first because the child is dereferenced
    // right away.
    if (selection != nullptr && node.GetTargetMode() == QorWorldNode::kTargetComplex && node.GetChildCount() > 0 &&
        selection->IsSelected(node.GetChild(0)->GetId()))
        return kTargetSelected;
    return parentHighlighted ? kParentHighlighted : kPlain;
}

void QorOverlayPass::DrawNodeTree(const QorWorldNode& node, bool parentHighlighted) {
    // A hidden node hides its subtree and the gizmo of a modifier edited on it.
    if (!node.GetTransform().IsVisible())
        return;
    // Every state but kPlain reaches the children as a highlighted parent. With a selected node, a
    // child that is not selected gets kParentHighlighted and hands the same on to its own
    // children, so the mark runs down the whole visible subtree.
    const int32_t s = GetHighlight(node, parentHighlighted);
    const QorDisplayFilter& filter = *scene_.showFilter;
    const int32_t kind = node.GetKind();
    const int32_t mode = node.GetTargetMode();
    // Only a group selected itself gets the box; one highlighted through its parent does not.
    if (kind == QorWorldNode::kKindGroup && s == kSelected)
        DrawGroupBox(node);
    if (kind == QorWorldNode::kKindCamera && mode != QorWorldNode::kTargetTarget && filter.cameras != 0)
        DrawCameraHelper(node, node.GetCameraResource(), s);
    if (kind == QorWorldNode::kKindLight && mode != QorWorldNode::kTargetTarget && filter.lights != 0)
        DrawLightHelper(node, node.GetLightResource(), s);
    // The target of a camera or light is shown by its owner's helper alone.
    if (mode != QorWorldNode::kTargetTarget) {
        // This is independent of the helpers above, so a camera or light node whose stack displays
        // an object or curves shows both.
        const QorResource* resource = FindDisplayedResource(node);
        if (resource != nullptr && resource->GetKind() == QorResource::kObject && filter.objects != 0)
            DrawObjectNode(node, *resource, s);
        else if (resource != nullptr && resource->GetKind() == QorResource::kCurves && filter.curves != 0)
            DrawCurvesNode(node, *resource, s);
    }
    // The count is read again after each child: a drawing may change the tree.
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const QorWorldNode* child = node.GetChild(i))
            DrawNodeTree(*child, s != kPlain);
    // The owner is found by comparing stack addresses, so the gizmo is drawn at the node whose own
    // stack holds the modifier. It comes after the children so that it lies over them.
    QorModifier* modifier = scene_.editingModifier;
    if (modifier != nullptr && modifier->GetStack() == &node.GetStack())
        DrawGizmos(node, *modifier);
}

// A negative id means the stack displays nothing. Callers must be ready for null, which also comes
// back when there is no resource manager.
const QorResource* QorOverlayPass::FindDisplayedResource(const QorWorldNode& node) const {
    const int32_t id = node.GetStack().GetDisplayedResultId();
    // No reference taken: the busy word keeps the scene still while the pass runs.
    return id >= 0 && scene_.resources != nullptr ? scene_.resources->Find(id, false) : nullptr;
}

void QorOverlayPass::DrawGroupBox(const QorWorldNode& node) {
    if (scene_.scheme != nullptr)
        QorNodeDisplay::DrawGroupBox(out_, node, scene_.scheme->GetColor(kSelectedItem));
}

void QorOverlayPass::DrawObjectNode(const QorWorldNode& node, const QorResource& object, int32_t highlight) {
    QorNodeDisplay::DrawObjectNode(out_, scene_, node, object, highlight);
}

void QorOverlayPass::DrawCurvesNode(const QorWorldNode& node, const QorResource& curves, int32_t highlight) {
    QorNodeDisplay::DrawCurvesNode(out_, scene_, node, curves, highlight);
}

void QorOverlayPass::DrawCameraHelper(const QorWorldNode& node, const QorResource* camera, int32_t highlight) {
    // The cast gives null both for a null resource and for one of another class, so neither draws
    // anything. The light helper relies on the same.
    if (const auto* c = dynamic_cast<const QorCamera*>(camera))
        QorHelperDisplay::DrawCameraHelper(out_, scene_, node, *c, highlight);
}

void QorOverlayPass::DrawLightHelper(const QorWorldNode& node, const QorResource* light, int32_t highlight) {
    if (const auto* l = dynamic_cast<const QorLight*>(light))
        QorHelperDisplay::DrawLightHelper(out_, scene_, node, *l, highlight);
}

void QorOverlayPass::DrawManipulators() {
    if (scene_.editing != nullptr)
        QorManipulatorDisplay::DrawManipulators(out_, scene_, *scene_.editing);
}

void QorOverlayPass::DrawGizmos(const QorWorldNode& node, QorModifier& modifier) {
    // Puts an identity transform ahead of whatever the modifier appends, so its commands start
    // from a known frame.
    if (out_.IsCommandPath())
        out_.AppendTransform(MatrixIdentity());
    QorOverlayDrawSink sink(out_, scene_);
    // Declared after the sink and so destroyed before it: the previous sink is back in place
    // before this one goes away.
    const QorOverlayDrawSink::Scope scope(sink);
    // The stack is the node's; drawing does not change it, but its interface is not const.
    const_cast<QorModifierStack&>(node.GetStack()).DrawModifier(scene_.view, &modifier);
}
