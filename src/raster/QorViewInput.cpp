/*
 * Turns the mouse and key events of a 3D view into selection, tool drags, pending picks, render
 * commands and menus. Most events are offered first to the editor bridge and then to the modifier
 * being edited, and are handled here only when neither takes them. What an event means depends on
 * two things the host holds: the interaction state (idle, rectangle, region, menu) and the cursor,
 * whose idle or drag value tells whether a tool drag is running. A press calls BeginToolDrag,
 * which sets a drag cursor; OnMouseMove picks the drag method by that cursor, and the button's
 * release puts an idle cursor back. Each drag method turns one pointer step into one change of the
 * selected nodes through Step, with remainders and running totals kept between steps.
 */
#include "raster/QorViewInput.h"

#include "core/QorConfigRecords.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "raster/QorNodePicking.h"
#include "raster/QorViewMath.h"
#include "scene/QorConstrain.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorModifier.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorTransformFinite.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <new>

namespace {

// The sender name that Send puts on each message posted from here.
constexpr const char* kSender = "CQorEditView";
// Changes of the selection go out with kParamAll; tool, drag, cursor axis and status messages go
// out with kParamView.
constexpr int32_t kParamView = 1;
constexpr int32_t kParamAll = 255;

// Render buttons of the title strip, right to left from the view's width (bounds excluded).
constexpr int kRenderViewFrom = 109;
// This bound closes the first button and opens the second. Both tests exclude it, so the pixel at
// width - 93 belongs to neither.
constexpr int kRenderViewTo = 93;
constexpr int kRenderSelectedTo = 77;
constexpr int kRegionFrom = 76;
constexpr int kRegionTo = 60;

// Both bounds are distances from the right edge, so from must be the larger one. With a width of
// 400, 109 and 93 accept x from 292 to 306.
bool Inside(int x, int width, int from, int to) {
    return x > width - from && x < width - to;
}

// Holds only while front and side are the lowest and highest of the axis view values, with top
// between them.
bool IsAxisView(int32_t type) {
    return type >= QorViewState::kTypeFront && type <= QorViewState::kTypeSide;
}

} // namespace

// The engine's pointers are treated as optional: a method tests the ones it uses, or its callers
// have done so, as with the view state that MoveDelta reads.
QorViewInput::QorViewInput(QorViewInputHost& host, const QorViewInputEngine& engine) : host_(host), engine_(engine) {}

// --- Small helpers ---

int32_t QorViewInput::IdleCursor(int32_t tool, bool overNode, bool ctrl) {
    // Ctrl overrides the tool's own cursor, because a Ctrl press starts a selection rectangle
    // whatever tool is set.
    if (ctrl)
        return overNode ? kCursorCtrlNode : kCursorCtrl;
    switch (tool) {
    case 0:
        return overNode ? 1 : 0;
    case 1:
        return 5;
    case 2:
        return 7;
    case 3:
        return 6;
    case 4:
        return 8;
    default:
        // Tools 5 to 24 give 9 to 28, which is where the upper bound in IsIdleCursor comes from.
        // An unknown tool falls back to 0.
        return tool >= 5 && tool <= 24 ? tool + 4 : 0;
    }
}

// Returns -1 for a tool without a drag, tool 0 among them; BeginToolDrag stops on that before it
// changes anything.
int32_t QorViewInput::DragCursor(int32_t tool) {
    switch (tool) {
    case 1:
        return kCursorMove;
    case 2:
        return kCursorRotate;
    case 3:
        return kCursorScale;
    case 4:
        return kCursorPivot;
    default:
        // Tools 5 to 24 use 63 to 82.
        return tool >= 5 && tool <= 24 ? tool + 58 : -1;
    }
}

// This is the test for "no tool drag is running", so its range has to cover what IdleCursor
// returns and stay clear of what DragCursor returns. A new tool number needs all three kept in
// step.
bool QorViewInput::IsIdleCursor(int32_t cursor) {
    return (cursor >= 0 && cursor <= 28) || cursor == kCursorCtrl || cursor == kCursorCtrlNode;
}

int32_t QorViewInput::Tool() const {
    return engine_.editing != nullptr ? engine_.editing->GetTool() : 0;
}

QorModifier* QorViewInput::EditingModifier() const {
    return engine_.editing != nullptr ? engine_.editing->GetEditingModifier() : nullptr;
}

// Status senders pass the address of a local variable as data, so a receiver has to read the value
// during the call and must not keep the pointer.
void QorViewInput::Send(int32_t id, int32_t param, intptr_t data) const {
    if (engine_.bus != nullptr)
        engine_.bus->Send(kSender, id, param, data);
}

void QorViewInput::SendStatusZero() const {
    double zero = 0.0;
    Send(QOR_MESSAGE_STATUS_SCALE, kParamView, reinterpret_cast<intptr_t>(&zero));
    Send(QOR_MESSAGE_STATUS_ANGLE, kParamView, reinterpret_cast<intptr_t>(&zero));
}

// The bridge is asked first and, if it takes the event, the modifier never sees it. True tells a
// press handler to stop; the release and double click handlers have nothing left to do and ignore
// the result.
bool QorViewInput::Offer(BridgeCall bridge, ModifierCall modifier, int32_t flags, int32_t x, int32_t y) {
    const QorViewEvent event{0, flags, x, y};
    if (engine_.bridge != nullptr && (engine_.bridge->*bridge)(host_.GetEditorView(), event))
        return true;
    QorModifier* editing = EditingModifier();
    return editing != nullptr && (editing->*modifier)(host_.GetView(), event);
}

// Holding Shift switches from local to world axes. The comparison matters because this runs on
// each idle-state mouse move: without it, every move would ask for a redraw.
void QorViewInput::UpdateManipulatorFlag(int32_t flags) {
    if (engine_.editing == nullptr)
        return;
    const uint8_t local = (flags & kShift) != 0 ? 0 : 1;
    if (local != engine_.editing->localAxes) {
        engine_.editing->localAxes = local;
        Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    }
}

// Overwrites whatever cursor is set, so callers check IsIdleCursor first. Called during a tool
// drag it would end the drag, since OnMouseMove finds the drag method by the cursor.
void QorViewInput::RefreshIdleCursor(bool overNode, int32_t flags) {
    host_.SetViewCursor(IdleCursor(Tool(), overNode, (flags & kCtrl) != 0));
}

bool QorViewInput::LocalAxes() const {
    return engine_.editing == nullptr || engine_.editing->localAxes != 0;
}

// Null when the index yields a negative id or the world has no node of that id, so callers that
// walk the selection must skip nulls.
QorWorldNode* QorViewInput::SelectedNode(int index) const {
    if (engine_.selection == nullptr || engine_.world == nullptr)
        return nullptr;
    const int32_t id = engine_.selection->GetAt(index);
    return id >= 0 ? engine_.world->FindNode(id, false) : nullptr;
}

int32_t QorViewInput::SelectedCount() const {
    return engine_.selection != nullptr ? engine_.selection->GetCount() : 0;
}

// Collected anew for each drag step, so a snap mode or grid changed in the middle of a drag counts
// from the next step. Where the editing state or the grid is absent, the defaults of
// QorSnapSettings stay.
QorSnapSettings QorViewInput::GetSnapSettings() const {
    QorSnapSettings settings;
    if (const QorStructGlobal* editing = engine_.editing) {
        settings.pointMode = editing->GetSnapMode();
        settings.angleMode = editing->GetAngleSnapMode();
        settings.scaleMode = editing->GetScaleSnapMode();
        // The factor that DragScale has multiplied up so far in a middle button drag.
        settings.scaleTotal = editing->scaleFactor;
    }
    if (engine_.grid != nullptr) {
        settings.gridDensity = engine_.grid->primaryDensity;
        settings.gridSubdivisions = engine_.grid->primarySubdivisions;
    }
    settings.bridge = engine_.bridge;
    settings.view = host_.GetEditorView();
    return settings;
}

// --- Picking ---

QorWorldNode* QorViewInput::PickNode(int32_t x, int32_t y) {
    return PickNode(x, y, false);
}

QorWorldNode* QorViewInput::PickNode(int32_t x, int32_t y, bool frontmost) {
    if (engine_.state == nullptr)
        return nullptr;
    // The scene keeps a pointer to this local, so it has to live until the pick has returned.
    const QorViewMath math = host_.GetViewMath();
    QorPickScene scene;
    scene.state = engine_.state;
    scene.math = &math;
    scene.world = engine_.world;
    scene.resources = engine_.resources;
    scene.selectable = engine_.editing != nullptr ? &engine_.editing->selectableFilter : nullptr;
    if (engine_.preferences != nullptr)
        scene.selectScale = engine_.preferences->selectScale;
    scene.editingModifier = EditingModifier();
    scene.bridge = engine_.bridge;
    scene.view = host_.GetView();
    scene.editorView = host_.GetEditorView();
    QorNodePicking picking(scene);
    return picking.PickNode(x, y, frontmost);
}

// --- Selection ---

void QorViewInput::ToggleNodeSelection(const QorWorldNode* node) {
    // A Ctrl click on empty space comes here with null and leaves the selection as it was, which
    // lets the rectangle that follows add to it.
    if (node == nullptr || engine_.selection == nullptr)
        return;
    if (engine_.selection->IsSelected(node->GetId()))
        engine_.selection->Remove(node->GetId());
    else
        engine_.selection->Add(node->GetId());
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, kParamAll, 0);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamAll, 0);
}

void QorViewInput::SelectNodeOnly(const QorWorldNode* node) {
    QorSelectionManager* selection = engine_.selection;
    if (selection == nullptr)
        return;
    // Pressing on the node that is already the whole selection, as at the start of a drag, posts
    // no messages and so causes no needless update.
    if (node != nullptr && selection->GetCount() == 1 && selection->GetAt(0) == node->GetId())
        return;
    // Null means deselect: a click on empty space and the D key both end here.
    if (node != nullptr)
        selection->SelectOnly(node->GetId());
    else
        selection->Clear();
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, kParamAll, 0);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamAll, 0);
}

// Takes pixel corners already sorted by OnMouseMove. The bridge and then the modifier may use the
// rectangle for something of their own, in which case the node selection stays untouched.
void QorViewInput::SelectRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (engine_.bridge != nullptr && engine_.bridge->OnViewSelectRect(host_.GetEditorView(), left, top, right, bottom))
        return;
    if (QorModifier* modifier = EditingModifier();
        modifier != nullptr && modifier->OnViewSelectRect(host_.GetView(), left, top, right, bottom))
        return;
    if (engine_.state == nullptr || engine_.selection == nullptr)
        return;
    const QorViewMath math = host_.GetViewMath();
    QorPickScene scene;
    scene.state = engine_.state;
    scene.math = &math;
    scene.world = engine_.world;
    scene.resources = engine_.resources;
    scene.selectable = engine_.editing != nullptr ? &engine_.editing->selectableFilter : nullptr;
    scene.editingModifier = EditingModifier();
    scene.bridge = engine_.bridge;
    scene.view = host_.GetView();
    scene.editorView = host_.GetEditorView();
    QorNodePicking picking(scene);
    QorPickRequest request;
    // The request needs the corners both in world coordinates and in pixels.
    request.InitRect(math.ScreenToWorld(left, top), math.ScreenToWorld(right, bottom), left, top, right, bottom);
    QorPickList list;
    picking.PickAll(list, request);
    // A rectangle only adds.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        // The cast relies on PickAll filling the list with world nodes only.
        const auto* node = static_cast<const QorWorldNode*>(list.GetObjectAt(i));
        // Each node is added before the next is tested, so a node that the list holds twice is
        // still added once.
        if (node != nullptr && !engine_.selection->IsSelected(node->GetId()))
            engine_.selection->Add(node->GetId());
    }
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, kParamAll, 0);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamAll, 0);
}

// --- Keys ---

namespace {

// The tool a view's key chooses (Insert goes between move and move pivot); -1 for none.
int32_t ToolOfKey(int32_t key, int32_t current) {
    switch (key) {
    case QorViewInput::kKeyInsert:
        // From any tool other than 4, rotate and scale included, the first press goes to 4 and the
        // next one to 1.
        return current == 4 ? 1 : 4;
    case 'M':
        return 1;
    case 'C':
        return 0;
    case 'R':
        return 2;
    case 'S':
        return 3;
    case 'P':
        return 4;
    default:
        return -1;
    }
}

// The axis constraint a view's key chooses; -1 for none.
int32_t AxisOfKey(int32_t key) {
    switch (key) {
    case 'X':
        return 0;
    case 'Y':
        return 1;
    case 'Z':
        return 2;
    // Stands for no single axis. A middle button drag with it scales all three axes evenly, as the
    // default case in DragScale shows.
    case 'A':
        return 3;
    default:
        return -1;
    }
}

} // namespace

// The bridge and the modifier may swallow the key. Otherwise the view's own handling runs as one
// lambda, so that the same body can be called directly or inside RunWhole.
void QorViewInput::OnKeyDown(int32_t key, int32_t repeat, int32_t flags) {
    if (engine_.bridge != nullptr && engine_.bridge->OnViewKeyDown(host_.GetEditorView(), key, repeat, flags))
        return;
    if (QorModifier* modifier = EditingModifier();
        modifier != nullptr && modifier->OnViewKeyDown(host_.GetView(), key, repeat, flags))
        return;
    // Both the lambda and the choice below it use this pointer, which may be null; keys that need
    // no editing state, such as D, still work then.
    QorStructGlobal* editing = engine_.editing;
    const auto own = [&] {
        if (editing != nullptr) {
            const int32_t tool = ToolOfKey(key, editing->GetTool());
            if (tool >= 0) {
                editing->SetTool(tool);
                Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
            }
            const int32_t axis = AxisOfKey(key);
            if (axis >= 0 && editing->GetAxisConstraint() != axis) {
                editing->SetAxisConstraint(axis);
                Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
                return;
            }
        }
        if (key == 'D')
            SelectNodeOnly(nullptr);
        if ((flags & kCtrl) != 0 && engine_.history != nullptr) {
            if (key == 'Z')
                engine_.history->Undo();
            else if (key == 'Y')
                engine_.history->Redo();
        }
        // A key event brings no position, so the pick uses the pointer's place from the last mouse
        // move. The cursor is left alone in the middle of a drag or a rectangle.
        if (host_.GetInteractionState() == kIdle && IsIdleCursor(host_.GetViewCursor()))
            RefreshIdleCursor(PickNode(pointer_[0], pointer_[1], (flags & kShift) != 0) != nullptr, flags);
        // Lets a press of Shift alone switch the axes without waiting for the mouse to move.
        UpdateManipulatorFlag(flags);
    };
    // The editing state keeps no undo step: a key that sets the tool or the axis and is refused for
    // memory puts them back.
    if (editing != nullptr && (ToolOfKey(key, editing->GetTool()) >= 0 || AxisOfKey(key) >= 0))
        editing->RunWhole(own);
    else
        own();
}

void QorViewInput::OnKeyUp(int32_t key, int32_t repeat, int32_t flags) {
    if (engine_.bridge != nullptr && engine_.bridge->OnViewKeyUp(host_.GetEditorView(), key, repeat, flags))
        return;
    if (QorModifier* modifier = EditingModifier();
        modifier != nullptr && modifier->OnViewKeyUp(host_.GetView(), key, repeat, flags))
        return;
    // No pick is made here, so the cursor is the one for empty space until the next mouse move
    // looks under the pointer again.
    if (IsIdleCursor(host_.GetViewCursor()))
        RefreshIdleCursor(false, flags);
    UpdateManipulatorFlag(flags);
}

// --- Mouse ---

bool QorViewInput::TakesLeftPressFirst(int32_t y) const {
    // Follows the order of OnLButtonDown, where a waiting region and then a pending pick come
    // before selection and drags. The title strip is left out of the pick case because
    // OnLButtonDown serves its buttons first. A change to that order has to be made here too.
    const int32_t state = host_.GetInteractionState();
    if (state == kRegionWaiting)
        return true;
    return state == kIdle && y >= kTitleHeight && engine_.editing != nullptr && engine_.editing->pickPending != 0;
}

void QorViewInput::OnMouseMove(int32_t flags, int32_t x, int32_t y) {
    // The step has to be taken before previous_ is overwritten. Left and middle presses set
    // previous_ as well, so the first step of a drag counts from the press.
    const int32_t dx = x - previous_[0];
    const int32_t dy = y - previous_[1];
    previous_ = {x, y};
    // Kept for OnKeyDown, which has to pick without a position of its own.
    pointer_ = {x, y};
    switch (host_.GetInteractionState()) {
    case kIdle:
        break;
    case kRectangle: {
        // Sorted, so the drag may go in any direction: an anchor of (50, 80) and a pointer at (20,
        // 100) give 20, 80, 50, 100.
        rectangle_ = {std::min(anchor_[0], x), std::min(anchor_[1], y), std::max(anchor_[0], x),
                      std::max(anchor_[1], y)};
        host_.SetSelectionRectangle(rectangle_[0], rectangle_[1], rectangle_[2], rectangle_[3]);
        host_.Invalidate();
        const QorVector world = host_.GetViewMath().ScreenToWorld(x, y);
        Send(QOR_MESSAGE_STATUS_XYZ, kParamView, reinterpret_cast<intptr_t>(&world));
        return;
    }
    case kRegionDragging:
        host_.SetRegionRectangle(std::min(regionAnchor_[0], x), std::min(regionAnchor_[1], y),
                                 std::max(regionAnchor_[0], x), std::max(regionAnchor_[1], y));
        host_.Invalidate();
        return;
    // While a region is awaited or a menu is pending, moves do nothing more. previous_ has been
    // updated by then, so the next step does not jump.
    default:
        return;
    }
    // Runs during tool drags as well, because they keep the state at kIdle. Shift pressed or let
    // go in the middle of a drag therefore changes the axes from this step on.
    UpdateManipulatorFlag(flags);
    // A running drag skips hovering and picking, and so keeps its drag cursor.
    if (IsIdleCursor(host_.GetViewCursor())) {
        if (y < kTitleHeight) {
            host_.HoverNode(nullptr, x, y);
            RefreshIdleCursor(false, flags);
        } else {
            const QorVector world = host_.GetViewMath().ScreenToWorld(x, y);
            Send(QOR_MESSAGE_STATUS_XYZ, kParamView, reinterpret_cast<intptr_t>(&world));
            const QorWorldNode* node = PickNode(x, y, (flags & kShift) != 0);
            host_.HoverNode(node, x, y);
            RefreshIdleCursor(node != nullptr, flags);
        }
    }
    // Measured from the last press. The bridge and the modifier get these totals on each
    // idle-state move, even when no button is down.
    const int32_t totalDx = x - press_[0];
    const int32_t totalDy = y - press_[1];
    const QorViewEvent event{0, flags, x, y};
    if (engine_.bridge != nullptr &&
        engine_.bridge->OnViewMouseMove(host_.GetEditorView(), event, dx, dy, totalDx, totalDy))
        return;
    if (QorModifier* modifier = EditingModifier();
        modifier != nullptr && modifier->OnViewMouseMove(host_.GetView(), event, dx, dy, totalDx, totalDy))
        return;
    // The bridge accepted this drag at its start, so moving the nodes here too would apply the
    // motion twice.
    if (bridgeDrag_)
        return;
    // The cursor serves as the drag's state. The cursors that DragCursor computes for tools 5 to
    // 24 have no case here, so for those tools the move ends with the bridge and the modifier.
    switch (host_.GetViewCursor()) {
    case kCursorMove:
        DragMove(dx, dy, totalDx, totalDy);
        break;
    case kCursorRotate:
        DragRotate(dx, dy, totalDx, totalDy);
        break;
    case kCursorScale:
        DragScale(dx, dy, totalDx, totalDy);
        break;
    case kCursorPivot:
        DragPivot(dx, dy, totalDx, totalDy);
        break;
    default:
        break;
    }
}

// Begins as a single point. If no move widens it, OnLButtonUp can tell a click from a drag by its
// equal corners.
void QorViewInput::StartRectangle(int32_t x, int32_t y) {
    anchor_ = {x, y};
    rectangle_ = {x, y, x, y};
    host_.SetInteractionState(kRectangle);
    host_.SetSelectionRectangle(x, y, x, y);
    host_.Invalidate();
    host_.SetCapture(true);
}

// The order of the tests decides who gets the press: a waiting region, the title strip, a pending
// pick, then Alt, selection and at last the tool drag. The first that applies consumes it.
void QorViewInput::OnLButtonDown(int32_t flags, int32_t x, int32_t y) {
    previous_ = {x, y};
    const int32_t state = host_.GetInteractionState();
    // The second half of a region render: the title button only set the waiting state, and this
    // press places the first corner. It is tested ahead of the title strip, so a region may start
    // there too.
    if (state == kRegionWaiting) {
        regionAnchor_ = {x, y};
        host_.SetRegionRectangle(x, y, x, y);
        host_.SetInteractionState(kRegionDragging);
        host_.Invalidate();
        host_.SetCapture(true);
        return;
    }
    if (state != kIdle)
        return;
    QorStructGlobal* editing = engine_.editing;
    // A press on the strip never reaches picking or selection, even between the buttons.
    if (y < kTitleHeight) {
        const int width = host_.GetViewMath().GetWidth();
        press_ = {x, y};
        if (Inside(x, width, kRenderViewFrom, kRenderViewTo)) {
            host_.RenderView(false, false);
        } else if (Inside(x, width, kRenderViewTo, kRenderSelectedTo)) {
            host_.RenderView(true, false);
        } else if (Inside(x, width, kRegionFrom, kRegionTo)) {
            host_.SetInteractionState(kRegionWaiting);
            host_.Invalidate();
        } else {
            host_.Invalidate();
        }
        return;
    }
    if (editing != nullptr && editing->pickPending != 0) {
        // Cleared before the pick, which may arm the next one; a pick refused for memory leaves
        // it pending, as the scene saves it.
        const uint8_t pending = editing->pickPending;
        editing->pickPending = 0;
        // Only a failed allocation restores the flag. After any other outcome the pick counts as
        // used.
        try {
            Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
            const QorViewEvent event{0, flags, x, y};
            if (engine_.bridge != nullptr && engine_.bridge->OnViewPick(host_.GetEditorView(), event))
                return;
            // The modifier is handed this view's picking, as the constraint is.
            if (QorModifier* modifier = EditingModifier(); modifier != nullptr && modifier->OnViewPick(this, event))
                return;
            if (QorConstrain* constrain = editing->GetEditingConstrain())
                constrain->OnViewPick(this, flags, x, y);
        } catch (const std::bad_alloc&) {
            editing->pickPending = pending;
            throw;
        }
        // The press is spent on the pick even if nobody took it, so it never changes the
        // selection.
        return;
    }
    // A drag cursor means another button's drag is running; a second press must not start one on
    // top of it.
    if (!IsIdleCursor(host_.GetViewCursor()))
        return;
    // Stored before the Alt test, so the totals in OnMouseMove count from this press even when the
    // press itself is left to others.
    press_ = {x, y};
    // Alt with the left button pans: the navigator's.
    if ((flags & kAlt) != 0)
        return;
    // The cursor and the key flag can differ until the next move or key event refreshes the
    // cursor; either one is enough to start a rectangle.
    const bool ctrlCursor =
        host_.GetViewCursor() == kCursorCtrl || host_.GetViewCursor() == kCursorCtrlNode || (flags & kCtrl) != 0;
    if (engine_.bridge != nullptr) {
        // With a bridge, Ctrl goes straight to the rectangle: no node is picked or toggled here.
        if (ctrlCursor) {
            StartRectangle(x, y);
            return;
        }
        if (engine_.bridge->OnViewLButtonDown(host_.GetEditorView(), QorViewEvent{0, flags, x, y}))
            return;
    } else {
        const QorWorldNode* node = PickNode(x, y, (flags & kShift) != 0);
        const bool ctrl = (flags & kCtrl) != 0;
        const bool selects =
            Tool() == 0 || (engine_.preferences != nullptr && engine_.preferences->selectWithLeftButton != 0);
        // With tool 0, or with the preference set, a click selects and Ctrl toggles. Otherwise a
        // plain press keeps the selection, so that a drag begun anywhere moves it, and Ctrl is the
        // way to choose another node.
        if (selects) {
            if (ctrl)
                ToggleNodeSelection(node);
            else
                SelectNodeOnly(node);
        } else if (ctrl) {
            SelectNodeOnly(node);
        }
        if (editing != nullptr)
            editing->FocusActiveView();
        // The toggle above has already happened; the rectangle started here may add more nodes on
        // release.
        if (ctrlCursor) {
            StartRectangle(x, y);
            return;
        }
    }
    // Asked only after the selection has been settled, and fetched again instead of being kept
    // from earlier.
    if (QorModifier* modifier = EditingModifier();
        modifier != nullptr && modifier->OnViewLButtonDown(host_.GetView(), QorViewEvent{0, flags, x, y}))
        return;
    // A bridge may drag things of its own, so with one present an empty selection does not stop
    // the drag.
    if (SelectedCount() > 0 || engine_.bridge != nullptr)
        BeginToolDrag(SelectedNode(0), kLeftDrag);
}

// Replacing the cursor is what ends a tool drag. The value is a plain idle one; the next mouse
// move puts in the cursor that fits the tool and the node below.
void QorViewInput::EndDragCursor(int32_t flags) {
    host_.SetViewCursor((flags & kCtrl) != 0 ? kCursorCtrl : 0);
    host_.SetCapture(false);
}

void QorViewInput::OnLButtonUp(int32_t flags, int32_t x, int32_t y) {
    // A pick may arm the next one during the press. The release of that same press then finds it
    // pending and must leave it alone.
    if (engine_.editing != nullptr && engine_.editing->pickPending != 0)
        return;
    switch (host_.GetInteractionState()) {
    // Tool drags run in the idle state, so this branch ends a drag and a plain click alike. The
    // remainders are not cleared here, as BeginToolDrag resets those its tool needs.
    case kIdle:
        EndDragCursor(flags);
        SendStatusZero();
        Offer(&QorEditorBridge::OnViewLButtonUp, &QorModifier::OnViewLButtonUp, flags, x, y);
        break;
    case kRectangle:
        // The state goes back to idle before the selection runs, so whatever the bridge or the
        // modifier does in response finds the view out of its rectangle.
        host_.SetInteractionState(kIdle);
        host_.SetCapture(false);
        // A Ctrl click that never moved was the toggle alone: its point rectangle would put
        // back the node the click just took out.
        if (rectangle_[0] != rectangle_[2] || rectangle_[1] != rectangle_[3])
            SelectRectangle(rectangle_[0], rectangle_[1], rectangle_[2], rectangle_[3]);
        break;
    case kRegionDragging:
        host_.SetCapture(false);
        // The drag rectangle goes first: a redraw after the render would paint over its picture.
        host_.SetInteractionState(kIdle);
        host_.Invalidate();
        host_.RenderView(false, true);
        break;
    default:
        break;
    }
}

// Double clicks on the title strip are offered too, unlike those of the other two buttons.
void QorViewInput::OnLButtonDblClk(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || host_.GetInteractionState() != kIdle)
        return;
    Offer(&QorEditorBridge::OnViewLButtonDblClk, &QorModifier::OnViewLButtonDblClk, flags, x, y);
}

// The middle button never changes the selection. It drags what is selected, along the axis
// constraint, where a left drag follows the plane and directions of the view.
void QorViewInput::OnMButtonDown(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || y < kTitleHeight ||
        host_.GetInteractionState() != kIdle || !IsIdleCursor(host_.GetViewCursor()))
        return;
    press_ = {x, y};
    previous_ = {x, y};
    if ((flags & kAlt) != 0)
        return;
    if (Offer(&QorEditorBridge::OnViewMButtonDown, &QorModifier::OnViewMButtonDown, flags, x, y))
        return;
    // kMiddleDrag is what the drag methods test to follow the constraint.
    if (SelectedCount() > 0 || engine_.bridge != nullptr)
        BeginToolDrag(SelectedNode(0), kMiddleDrag);
}

void QorViewInput::OnMButtonUp(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || host_.GetInteractionState() != kIdle)
        return;
    EndDragCursor(flags);
    snapping_.moveRemainder = QorVector(0.0, 0.0, 0.0, 0.0);
    // Only middle drags multiply scaleFactor, and GetSnapSettings reads it as the running total,
    // so it returns to 1 when such a drag is over.
    if (engine_.editing != nullptr) {
        engine_.editing->secondScaleFactor = 1.0;
        engine_.editing->scaleFactor = 1.0;
    }
    rotationTotal_ = 0.0;
    SendStatusZero();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    Offer(&QorEditorBridge::OnViewMButtonUp, &QorModifier::OnViewMButtonUp, flags, x, y);
}

void QorViewInput::OnMButtonDblClk(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || y < kTitleHeight ||
        host_.GetInteractionState() != kIdle)
        return;
    Offer(&QorEditorBridge::OnViewMButtonDblClk, &QorModifier::OnViewMButtonDblClk, flags, x, y);
}

// If neither the bridge nor the modifier takes the press, it only marks a menu as pending; the
// menu opens on release, and moves in between are swallowed by OnMouseMove.
void QorViewInput::OnRButtonDown(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || y < kTitleHeight ||
        host_.GetInteractionState() != kIdle || !IsIdleCursor(host_.GetViewCursor()))
        return;
    press_ = {x, y};
    if ((flags & kAlt) != 0)
        return;
    if (Offer(&QorEditorBridge::OnViewRButtonDown, &QorModifier::OnViewRButtonDown, flags, x, y))
        return;
    host_.SetCapture(true);
    host_.SetInteractionState(kMenuPending);
}

void QorViewInput::OnRButtonUp(int32_t flags, int32_t x, int32_t y) {
    if (engine_.editing != nullptr && engine_.editing->pickPending != 0)
        return;
    // Still idle at the release means that the press did not arm a menu, for instance because the
    // bridge took it or Alt was held.
    if (host_.GetInteractionState() == kIdle) {
        EndDragCursor(flags);
        SendStatusZero();
        Offer(&QorEditorBridge::OnViewRButtonUp, &QorModifier::OnViewRButtonUp, flags, x, y);
    } else if (host_.GetInteractionState() == kMenuPending) {
        // Capture and state are given back before a menu opens, so the view is already idle while
        // the menu is up.
        host_.SetCapture(false);
        host_.SetInteractionState(kIdle);
        if ((flags & kShift) != 0)
            host_.ShowSecondaryMenu(flags, x, y);
        else
            host_.ShowContextMenu(flags, x, y);
    }
}

void QorViewInput::OnRButtonDblClk(int32_t flags, int32_t x, int32_t y) {
    if ((engine_.editing != nullptr && engine_.editing->pickPending != 0) || y < kTitleHeight ||
        host_.GetInteractionState() != kIdle)
        return;
    Offer(&QorEditorBridge::OnViewRButtonDblClk, &QorModifier::OnViewRButtonDblClk, flags, x, y);
}

// --- Drags ---

void QorViewInput::PushTransformUndo(QorWorldNode* node) {
    // Called from BeginToolDrag before the first step, so the record is made while the nodes still
    // stand where the drag found them. One record covers the whole drag, not one for each step.
    if (node == nullptr || engine_.history == nullptr)
        return;
    // The Edit menu shows this text: it names the tool of the drag.
    const char* const kToolWords[] = {"XForm ", "XForm Move ", "XForm Rotate ", "XForm Scale ", "XForm Pivot "};
    const int32_t tool = Tool();
    // A move of a node named Box reads "XForm Move Box". Any tool outside 1 to 4 gets the bare
    // word, which also keeps the index inside the table.
    const char* word = tool >= 1 && tool <= 4 ? kToolWords[tool] : kToolWords[0];
    // The node handed in first, then the rest of the selection, so the whole drag is undone.
    std::vector<QorWorldNode*> nodes{node};
    // Skips the node already put in front, so it is not recorded twice, and skips ids that find no
    // node.
    for (int32_t i = 0; i < SelectedCount(); ++i)
        if (QorWorldNode* other = SelectedNode(i); other != nullptr && other != node)
            nodes.push_back(other);
    QorHistoryRecord* record = QorTransformUndo::MakeRecord(QorString(word) + node->GetName(), nodes);
    engine_.history->PushUndo(record);
}

// Starts a drag for either button: it settles who carries it out, saves the undo step, sets the
// cursor that OnMouseMove goes by and clears the totals of the tool. Without a node it goes on
// only if there is a bridge.
void QorViewInput::BeginToolDrag(QorWorldNode* node, int32_t button) {
    const int32_t tool = Tool();
    const int32_t cursor = DragCursor(tool);
    if (cursor < 0)
        return;
    if (node == nullptr && engine_.bridge == nullptr)
        return;
    QorStructGlobal* editing = engine_.editing;
    // Reset at the start of a drag and not at its end, so a value left from an earlier drag cannot
    // hold this one back.
    bridgeDrag_ = false;
    // For tools 1 to 4 the bridge may take over the drag; if it declines, the nodes are changed
    // here and need an undo record. Higher tools are only announced to the bridge: its answer is
    // ignored and no record is made.
    if (tool <= 4) {
        bridgeDrag_ = engine_.bridge != nullptr && engine_.bridge->OnViewToolDragStart(host_.GetEditorView(), tool);
        if (!bridgeDrag_)
            PushTransformUndo(node);
    } else if (engine_.bridge != nullptr) {
        engine_.bridge->OnViewToolDragStart(host_.GetEditorView(), tool);
    }
    host_.SetViewCursor(cursor);
    host_.SetCapture(true);
    dragButton_ = button;
    const auto totals = [editing](bool zoom, bool scale) {
        if (editing == nullptr)
            return;
        if (zoom)
            editing->secondScaleFactor = 1.0;
        if (scale)
            editing->scaleFactor = 1.0;
    };
    // Clears what an earlier drag may have left over, since these values carry on from step to
    // step.
    switch (tool) {
    case 2:
        snapping_.angleRemainder = 0.0;
        rotationTotal_ = 0.0;
        break;
    case 3:
        // Scale factors multiply, so their neutral remainder is 1, where angles and distances
        // start at 0.
        snapping_.scaleRemainder = 1.0;
        totals(true, true);
        break;
    case 9:
        totals(true, false);
        break;
    case 11:
    case 12:
        totals(true, true);
        break;
    default:
        // Tools from 15 up use deformerTotal_; the rest that arrive here, move and pivot among
        // them, begin with no leftover distance.
        if (tool >= 15)
            deformerTotal_ = 0.0;
        else
            snapping_.moveRemainder = QorVector(0.0, 0.0, 0.0, 0.0);
        break;
    }
}

// Turns a world direction into the space of the node's parent, in which its transform is
// expressed. The w of 0 keeps the parent's position out of it, while its turn and scale count:
// under a parent scaled by 2, a world step of 4 comes back as 2. A node without a parent gets the
// direction unchanged.
QorVector QorViewInput::IntoParent(const QorWorldNode& node, const QorVector& v) {
    const QorVector direction(v.x, v.y, v.z, 0.0);
    const QorWorldNode* parent = node.GetParent();
    return parent != nullptr ? QorMatrix::Transform(parent->GetInverseWorldMatrix(), direction) : direction;
}

// Keys are set before the update, and only with auto key on. Step is the caller, after the change
// has been accepted.
void QorViewInput::AfterChange(QorWorldNode& node) {
    if (engine_.animation != nullptr && engine_.animation->IsAutoKey())
        node.GetTransform().SetKeysAtCurrentTime();
    node.UpdateTransform();
}

// May be shorter than SelectedCount, as ids without a node are dropped.
std::vector<QorWorldNode*> QorViewInput::SelectedNodes() const {
    std::vector<QorWorldNode*> nodes;
    for (int32_t i = 0; i < SelectedCount(); ++i)
        if (QorWorldNode* node = SelectedNode(i))
            nodes.push_back(node);
    return nodes;
}

// One answer covers all the nodes. On false none of them gets keys or an update, and the drag
// methods return without posting messages or adding to their totals.
bool QorViewInput::Step(const std::vector<QorWorldNode*>& nodes, const std::function<void(QorWorldNode&)>& change) {
    if (!QorTransformFinite::Change(nodes, change))
        return false;
    // Keys only from a placement that was taken.
    for (QorWorldNode* node : nodes)
        AfterChange(*node);
    return true;
}

// Gives the world step for one mouse step and, in free, the axes that snapping may work on. The
// view state must not be null; DragMove and DragPivot test it first.
QorVector QorViewInput::MoveDelta(const QorViewMath& math, double dx, double dy, std::array<bool, 3>& free) const {
    free = math.GetFreeAxes();
    // Screen y grows downwards, so it is negated to make an upward drag move up.
    if (dragButton_ == kLeftDrag)
        return math.ScreenDeltaToWorld(dx, -dy);
    // Right and up both count as positive along the one axis: dx of 6 and dy of -4 at a zoom of
    // 0.5 give 5.
    const double a = (dx - dy) * engine_.state->zoom.x;
    switch (engine_.editing != nullptr ? engine_.editing->GetAxisConstraint() : 3) {
    case 0:
        free = {true, false, false};
        return QorVector(a, 0.0, 0.0, 0.0);
    case 1:
        free = {false, true, false};
        return QorVector(0.0, a, 0.0, 0.0);
    case 2:
        free = {false, false, true};
        return QorVector(0.0, 0.0, a, 0.0);
    default:
        // Without a single axis, a middle drag moves only with world axes in a front, top or side
        // view, where it follows the pointer like a left drag. In all other cases the step is
        // zero.
        if (!LocalAxes() && IsAxisView(engine_.state->viewType))
            return math.ScreenDeltaToWorld(dx, -dy);
        return QorVector(0.0, 0.0, 0.0, 0.0);
    }
}

void QorViewInput::DragMove(double dx, double dy, double totalDx, double totalDy) {
    const int32_t count = SelectedCount();
    if (count == 0 || engine_.state == nullptr)
        return;
    const QorViewMath math = host_.GetViewMath();
    std::array<bool, 3> free{};
    const QorVector delta = MoveDelta(math, dx, dy, free);
    const QorSnapSettings settings = GetSnapSettings();
    const bool taken = Step(SelectedNodes(), [&](QorWorldNode& node) {
        // Local axes apply only to a lone node under the middle button, and that step is not
        // snapped. Everything else moves by a world step brought into each node's parent space.
        if (LocalAxes() && dragButton_ == kMiddleDrag && count <= 1) {
            node.GetTransform().TranslateLocal(delta);
        } else {
            QorVector d = IntoParent(node, delta);
            // snapping_ holds a single moveRemainder for the drag, so only a lone node is snapped;
            // several nodes move by the plain step and keep their distances.
            if (count == 1)
                d = snapping_.SnapTranslation(settings, node.GetWorldPosition(), d, free);
            node.GetTransform().Translate(d.x, d.y, d.z);
        }
    });
    if (!taken)
        return;
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, kParamView, 0);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    // The status shows the pointer's way since the press, which can differ from the snapped
    // distance the node has gone.
    const QorVector total = math.ScreenDeltaToWorld(totalDx, -totalDy);
    Send(QOR_MESSAGE_STATUS_XYZ, kParamView, reinterpret_cast<intptr_t>(&total));
}

void QorViewInput::DragRotate(double dx, double dy, double totalDx, double totalDy) {
    const int32_t count = SelectedCount();
    if (count == 0 || engine_.state == nullptr)
        return;
    const int32_t type = engine_.state->viewType;
    double p = (dx - dy) * kRotatePerPixel;
    // A left drag in a view type below kTypeBall turns freely; the others go through the angle
    // snap, so p may then differ from the raw step.
    if (dragButton_ == kMiddleDrag || type >= QorViewState::kTypeBall)
        p = snapping_.SnapAngle(GetSnapSettings(), p);
    QorVector rotation(0.0, 0.0, 0.0, 0.0);
    if (dragButton_ == kMiddleDrag) {
        switch (engine_.editing != nullptr ? engine_.editing->GetAxisConstraint() : 3) {
        case 0:
            rotation.x = p;
            break;
        case 1:
            rotation.y = p;
            break;
        case 2:
            rotation.z = p;
            break;
        default:
            break;
        }
    } else {
        // The larger mouse movement picks the axis, and a tie counts as horizontal. In the front
        // view dx of 5 and dy of 2 turn about y; dx of 2 and dy of 5 turn about x.
        const bool horizontal = std::abs(dx) >= std::abs(dy);
        switch (type) {
        case QorViewState::kTypeFront:
            rotation = horizontal ? QorVector(0.0, -p, 0.0, 0.0) : QorVector(p, 0.0, 0.0, 0.0);
            break;
        case QorViewState::kTypeTop:
            rotation = horizontal ? QorVector(0.0, 0.0, -p, 0.0) : QorVector(p, 0.0, 0.0, 0.0);
            break;
        case QorViewState::kTypeSide:
            rotation = horizontal ? QorVector(0.0, -p, 0.0, 0.0) : QorVector(0.0, 0.0, -p, 0.0);
            break;
        default: {
            // The other views have no fixed axis facing the viewer, so the turn is about the
            // view's own up vector or the side vector made from direction and up.
            const QorVector& d = engine_.state->direction;
            const QorVector& u = engine_.state->up;
            const QorVector r = QorVector::Cross(d, u).Normalized();
            rotation = horizontal ? QorVector::Scale(u, -p) : QorVector::Scale(r, -p);
            // The vector is a direction, so no w may come along from up.
            rotation.w = 0.0;
            break;
        }
        }
    }
    // All selected nodes turn about this one point, which DragPivot moves when several are
    // selected. Without an editing state it is the origin.
    const QorVector centre =
        engine_.editing != nullptr ? engine_.editing->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
    const bool taken = Step(SelectedNodes(), [&](QorWorldNode& node) {
        if (LocalAxes() && dragButton_ == kMiddleDrag && count <= 1)
            node.GetTransform().RotateLocal(rotation);
        else
            node.GetTransform().RotateAboutPoint(IntoParent(node, rotation), centre);
    });
    if (!taken)
        return;
    // Added only after the step was taken, so a refused step does not show up in the reported
    // angle.
    rotationTotal_ += p;
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    Send(QOR_MESSAGE_STATUS_ANGLE, kParamView, reinterpret_cast<intptr_t>(&rotationTotal_));
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, kParamView, 0);
}

void QorViewInput::DragScale(double dx, double dy, double totalDx, double totalDy) {
    const int32_t count = SelectedCount();
    if (count == 0 || engine_.state == nullptr)
        return;
    // Right and up enlarge, left and down shrink.
    const double d = dx - dy;
    double factor = 1.0;
    if (d > 0)
        factor = 1.0 + kScalePerPixel * d;
    else if (d < 0)
        factor = 1.0 / (1.0 + kScalePerPixel * -d);
    if (factor < kMinScaleFactor)
        factor = kMinScaleFactor;
    const double f = snapping_.SnapScale(GetSnapSettings(), factor);
    // Axes that are not chosen keep a factor of 1 and so their size.
    QorVector s(1.0, 1.0, 1.0, 0.0);
    if (dragButton_ == kMiddleDrag) {
        switch (engine_.editing != nullptr ? engine_.editing->GetAxisConstraint() : 3) {
        case 0:
            s.x = f;
            break;
        case 1:
            s.y = f;
            break;
        case 2:
            s.z = f;
            break;
        default:
            s = QorVector(f, f, f, 0.0);
            break;
        }
    } else {
        // The stronger mouse direction picks the axis lying that way on the screen: x or y in
        // front, x or z from the top, z or y from the side. Other views scale evenly.
        const bool horizontal = std::abs(dx) >= std::abs(dy);
        switch (engine_.state->viewType) {
        case QorViewState::kTypeFront:
            (horizontal ? s.x : s.y) = f;
            break;
        case QorViewState::kTypeTop:
            (horizontal ? s.x : s.z) = f;
            break;
        case QorViewState::kTypeSide:
            (horizontal ? s.z : s.y) = f;
            break;
        default:
            s = QorVector(f, f, f, 0.0);
            break;
        }
    }
    const QorVector centre =
        engine_.editing != nullptr ? engine_.editing->transformCentre : QorVector(0.0, 0.0, 0.0, 1.0);
    // Every node gets the same factors about the same centre, so a group also spreads or closes up
    // around it.
    if (!Step(SelectedNodes(), [&](QorWorldNode& node) { node.GetTransform().ScaleAboutPoint(s.x, s.y, s.z, centre); }))
        return;
    double total = 1.0;
    if (engine_.editing != nullptr) {
        if (dragButton_ == kMiddleDrag)
            engine_.editing->scaleFactor *= f;
        total = engine_.editing->scaleFactor;
    }
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    Send(QOR_MESSAGE_STATUS_SCALE, kParamView, reinterpret_cast<intptr_t>(&total));
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, kParamView, 0);
}

void QorViewInput::DragPivot(double dx, double dy, double totalDx, double totalDy) {
    const int32_t count = SelectedCount();
    if (count == 0 || engine_.state == nullptr)
        return;
    const QorViewMath math = host_.GetViewMath();
    std::array<bool, 3> free{};
    const QorVector delta = MoveDelta(math, dx, dy, free);
    // One node moves its own pivot, snapped unless the step is local. With several nodes the
    // pivots stay, and the shared centre that DragRotate and DragScale use moves instead.
    if (count == 1) {
        const bool taken = Step(SelectedNodes(), [&](QorWorldNode& node) {
            if (LocalAxes() && dragButton_ == kMiddleDrag) {
                node.GetTransform().MovePivotLocal(delta);
            } else {
                const QorVector d = snapping_.SnapTranslation(GetSnapSettings(), node.GetWorldPosition(),
                                                              IntoParent(node, delta), free);
                node.GetTransform().MovePivot(d.x, d.y, d.z);
            }
        });
        if (!taken)
            return;
    } else if (engine_.editing != nullptr) {
        // The shared centre is refused as a node's pivot is: every turn and scale about it would be.
        QorVector centre = engine_.editing->transformCentre;
        // Worked out on a copy, so the stored centre keeps its last finite value when the sum
        // overflows.
        centre.AddTo(delta);
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z))
            return;
        engine_.editing->transformCentre = centre;
    }
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kParamView, 0);
    const QorVector total = math.ScreenDeltaToWorld(totalDx, totalDy);
    Send(QOR_MESSAGE_STATUS_XYZ, kParamView, reinterpret_cast<intptr_t>(&total));
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, kParamView, 0);
}
