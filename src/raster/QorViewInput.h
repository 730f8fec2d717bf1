#pragma once

#include "core/QorVector.h"
#include "raster/QorViewSnapping.h"
#include "scene/QorNodePicker.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorViewEvent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CQorEditView;
class QorEditorView;
class QorEditorBridge;
class QorHistoryManager;
class QorMessageManager;
class QorModifier;
class QorResourceManager;
class QorSelectionManager;
class QorStructAnimation;
class QorStructGlobal;
class QorStructGrid;
class QorStructPreferences;
class QorViewMath;
class QorViewState;
class QorWorld;
class QorWorldNode;

// The widget side of a view, as its input handling sees it. The view keeps the interaction state,
// the cursor, the mouse grab and the rectangles it paints.
class QorViewInputHost {
public:
    virtual ~QorViewInputHost() = default;
    virtual int32_t GetInteractionState() const = 0;
    virtual void SetInteractionState(int32_t state) = 0;
    virtual int32_t GetViewCursor() const = 0;
    virtual void SetViewCursor(int32_t index) = 0;
    virtual void SetCapture(bool on) = 0;
    // A repaint, not forced.
    virtual void Invalidate() = 0;
    virtual void SetSelectionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void SetRegionRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // The node under the idle pointer for the hover label; null drops it.
    virtual void HoverNode(const QorWorldNode* node, int32_t x, int32_t y) = 0;
    // Ray-traces the view (region: the region rectangle, else the whole view).
    virtual void RenderView(bool selectedOnly, bool region) = 0;
    // The right button's menus.
    virtual void ShowContextMenu(int32_t flags, int32_t x, int32_t y) = 0;
    virtual void ShowSecondaryMenu(int32_t flags, int32_t x, int32_t y) = 0;
    // The maths of the record at the view's present logical size.
    virtual QorViewMath GetViewMath() const = 0;
    // Handed to the editing modifier; may be null.
    virtual CQorEditView* GetView() { return nullptr; }
    // Handed to the editor bridge; may be null.
    virtual QorEditorView* GetEditorView() { return nullptr; }
};

// The engine a view's input acts on; everything but the record may be missing.
struct QorViewInputEngine {
    QorViewState* state = nullptr;
    QorWorld* world = nullptr;
    QorResourceManager* resources = nullptr;
    QorSelectionManager* selection = nullptr;
    QorHistoryManager* history = nullptr;
    QorStructGlobal* editing = nullptr;
    const QorStructGrid* grid = nullptr;
    const QorStructPreferences* preferences = nullptr;
    const QorStructAnimation* animation = nullptr;
    QorMessageManager* bus = nullptr;
    // The open surface or curves editor, offered every event first.
    QorEditorBridge* bridge = nullptr;
};

// What a view does with keys and mouse buttons, free of any widget: the offer of each event to the
// open editor's bridge, then to the modifier being edited, then the view's own handling; selection
// by click and rectangle; the move, rotate, scale and pivot drags of the selected nodes with their
// snapping and one undo record per drag; the render buttons; and delivery of pick requests.
// Navigation (title buttons and Alt) is the navigator's and reaches this class only as the events
// it left alone. Positions are logical client pixels; bus messages go out as "CQorEditView".
class QorViewInput : public QorNodePicker {
public:
    // Event flags, as the window system reports them with buttons.
    static constexpr int32_t kShift = 0x04;
    static constexpr int32_t kCtrl = 0x08;
    static constexpr int32_t kAlt = 0x20;
    // Virtual-key codes.
    static constexpr int32_t kKeyInsert = 0x2D;

    static constexpr int kTitleHeight = 20;
    static constexpr int32_t kCursorCtrl = 40;
    static constexpr int32_t kCursorCtrlNode = 41;
    static constexpr int32_t kCursorMove = 50;
    static constexpr int32_t kCursorRotate = 53;
    static constexpr int32_t kCursorScale = 57;
    static constexpr int32_t kCursorPivot = 60;
    static constexpr double kRotatePerPixel = 0.5;
    static constexpr double kScalePerPixel = 0.003;
    static constexpr double kMinScaleFactor = 0.1;
    static constexpr int32_t kTransformUndoKind = QorTransformUndo::kKind;

    enum DragButton : int32_t { kLeftDrag = 0, kMiddleDrag = 1 };
    enum State : int32_t { kIdle = 0, kRectangle = 4, kMenuPending = 5, kRegionWaiting = 7, kRegionDragging = 8 };

    // Both must outlive the object.
    QorViewInput(QorViewInputHost& host, const QorViewInputEngine& engine);

    // The engine may change between events (a new scene).
    void SetEngine(const QorViewInputEngine& engine) { engine_ = engine; }

    void OnKeyDown(int32_t key, int32_t repeat, int32_t flags);
    void OnKeyUp(int32_t key, int32_t repeat, int32_t flags);
    void OnMouseMove(int32_t flags, int32_t x, int32_t y);
    void OnLButtonDblClk(int32_t flags, int32_t x, int32_t y);
    void OnLButtonDown(int32_t flags, int32_t x, int32_t y);
    void OnLButtonUp(int32_t flags, int32_t x, int32_t y);
    void OnMButtonDblClk(int32_t flags, int32_t x, int32_t y);
    void OnMButtonDown(int32_t flags, int32_t x, int32_t y);
    void OnMButtonUp(int32_t flags, int32_t x, int32_t y);
    void OnRButtonDblClk(int32_t flags, int32_t x, int32_t y);
    void OnRButtonDown(int32_t flags, int32_t x, int32_t y);
    void OnRButtonUp(int32_t flags, int32_t x, int32_t y);
    // Whether a left press belongs here before navigation looks at it (a pick request, a render
    // region).
    bool TakesLeftPressFirst(int32_t y) const;

    void DragMove(double dx, double dy, double totalDx, double totalDy);
    void DragRotate(double dx, double dy, double totalDx, double totalDy);
    void DragScale(double dx, double dy, double totalDx, double totalDy);
    void DragPivot(double dx, double dy, double totalDx, double totalDy);
    void BeginToolDrag(QorWorldNode* node, int32_t button);

    void SelectRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ToggleNodeSelection(const QorWorldNode* node);
    void SelectNodeOnly(const QorWorldNode* node);
    // One record of every selected node (node the first), so one undo puts them all back.
    void PushTransformUndo(QorWorldNode* node);

    // The node nearest (frontmost with Shift held) to a pixel.
    QorWorldNode* PickNode(int32_t x, int32_t y) override;
    QorWorldNode* PickNode(int32_t x, int32_t y, bool frontmost);

    // The idle cursor of a tool: with Ctrl held 40 (41 over a node), else the tool's own.
    static int32_t IdleCursor(int32_t tool, bool overNode, bool ctrl);
    // The drag cursor of a tool, -1 for none.
    static int32_t DragCursor(int32_t tool);
    static bool IsIdleCursor(int32_t cursor);

    QorViewSnapping& GetSnapping() { return snapping_; }
    QorSnapSettings GetSnapSettings() const;
    double GetRotationTotal() const { return rotationTotal_; }
    int32_t GetDragButton() const { return dragButton_; }

private:
    using BridgeCall = bool (QorEditorBridge::*)(QorEditorView*, const QorViewEvent&);
    using ModifierCall = bool (QorModifier::*)(CQorEditView*, const QorViewEvent&);
    // Bridge first, then the editing modifier; true when one consumed the event.
    bool Offer(BridgeCall bridge, ModifierCall modifier, int32_t flags, int32_t x, int32_t y);
    QorModifier* EditingModifier() const;
    void Send(int32_t id, int32_t param, intptr_t data) const;
    void SendStatusZero() const;
    void UpdateManipulatorFlag(int32_t flags);
    void RefreshIdleCursor(bool overNode, int32_t flags);
    int32_t Tool() const;
    void StartRectangle(int32_t x, int32_t y);
    void EndDragCursor(int32_t flags);
    QorWorldNode* SelectedNode(int index) const;
    int32_t SelectedCount() const;
    void AfterChange(QorWorldNode& node);
    // The selected nodes that exist, in selection order.
    std::vector<QorWorldNode*> SelectedNodes() const;
    // One step of a drag on the nodes, all or none: a step whose result is not finite for any of them
    // (a node near the range of a double scaled further) is refused, so each keeps the placement the
    // drag's last step gave it and nothing not finite is stored or keyed. Whether it was taken.
    bool Step(const std::vector<QorWorldNode*>& nodes, const std::function<void(QorWorldNode&)>& change);
    bool LocalAxes() const;
    // The drag's delta and which axes it may snap along.
    QorVector MoveDelta(const QorViewMath& math, double dx, double dy, std::array<bool, 3>& free) const;
    // A world displacement in the node's parent's frame.
    static QorVector IntoParent(const QorWorldNode& node, const QorVector& v);

    QorViewInputHost& host_;
    QorViewInputEngine engine_;
    QorViewSnapping snapping_;
    int32_t dragButton_ = kLeftDrag;
    // The open editor took the drag: it moves its own elements and records its own undo, so the
    // view moves no node (it recorded none).
    bool bridgeDrag_ = false;
    double rotationTotal_ = 0.0;
    double deformerTotal_ = 0.0;
    std::array<int32_t, 2> press_{0, 0};
    std::array<int32_t, 2> previous_{0, 0};
    std::array<int32_t, 2> anchor_{0, 0};
    std::array<int32_t, 2> regionAnchor_{0, 0};
    std::array<int32_t, 2> pointer_{0, 0};
    std::array<int32_t, 4> rectangle_{0, 0, 0, 0};
};
