#pragma once

#include "command/QorScriptDispatch.h"
#include "commands/QorAnimationChannels.h"
#include "commands/QorAnimationKeyEdit.h"
#include "core/QorMessageClient.h"
#include "raster/QorCurveView.h"

#include <QCursor>
#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CQorCurveViewWidget;
class CQorMultiTreeView;
class CQorPushButton;
class QLineEdit;
class QMouseEvent;
class QMenuBar;
class QModelIndex;
class QorChannelTreeModel;
class QorCommandTable;
class QorController;
class QorControllerKey;
class QorGlobal;
class QorScriptContext;

// The animation curve editor: one modeless top-level window listing every animated parameter of
// the scene as a channel in a tree on its left and drawing the channels selected there as curves
// over a time/value grid on its right, with the key fields and tool buttons above the view. The tree
// shows an item model over the engine's channel listing, whose rows are made only as they are seen.
// Rows, the active channel and the active key are held as channel handles (and a key index),
// resolved at each use, never as engine pointers: a handle that no longer resolves is an empty
// channel.
class CQorEditAnimation : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditAnimation";
    static constexpr const char* kCaption = "Animation Editor";
    // The command-table scope of the editor's keys.
    static constexpr int32_t kKeyScope = 2;
    // Control ids of the buttons.
    enum ButtonId : int32_t {
        kTimeSnapNone = 2705,
        kTimeSnapGrid = 1463,
        kTimeSnapSubGrid = 1464,
        kValueSnapNone = 1449,
        kValueSnapGrid = 1465,
        kValueSnapSubGrid = 1466,
        kAddButton = 1432,
        kJoinButton = 1429,
        kSplineButton = 1002,
        kLineButton = 1427,
        kFlatButton = 1428,
    };
    // The key's joined-tangents flag.
    static constexpr uint32_t kKeyJoined = QorAnimationKeyEdit::kKeyJoined;
    // The time range keys may take, and how far a key stays inside its neighbours.
    static constexpr double kTimeLimit = QorAnimationKeyEdit::kTimeLimit;
    static constexpr double kNeighbourMargin = QorAnimationKeyEdit::kNeighbourMargin;
    // The data role holding a row's image index.
    static constexpr int kImageRole = Qt::UserRole + 10;
    // Pointer shapes: idle over nothing, a curve, a key, a tangent handle; panning, zooming,
    // dragging keys or a channel, dragging a tangent handle.
    enum CursorIndex : int32_t {
        kCursorIdle = 0,
        kCursorCurve = 2,
        kCursorKey = 3,
        kCursorHandle = 4,
        kCursorPan = 42,
        kCursorZoom = 43,
        kCursorDragKeys = 50,
        kCursorDragHandle = 56,
    };
    // The join button's icons.
    static constexpr int32_t kIconJoined = 222;
    static constexpr int32_t kIconBroken = 223;

    CQorEditAnimation(QorGlobal& global, const QorCommandTable& commands, QWidget* parent = nullptr);
    ~CQorEditAnimation() override;

    // Lists the whole channel tree again; no channel row is selected afterwards.
    void RebuildChannelTree();
    // Once the event loop turns, once for a burst: a node is announced while it is made, before it
    // has its place in the tree, and an undone step may give nodes back without announcing them.
    void RebuildLater();
    // Renders the curve view again, writes the key fields and repaints at once.
    void Redraw();
    // kind: QorCurveView::SelectionKind; key: an index of the channel's keys for kinds 1 to 3.
    void Select(int32_t kind, const QorChannelHandle& channel, int32_t key);

    // --- State, for the commands and the tests ---

    QorCurveView& GetView() { return view_; }
    QorCurveView::Display& GetDisplay() { return display_; }
    CQorMultiTreeView* GetTree() const { return tree_; }
    CQorCurveViewWidget* GetCurveWidget() const { return curve_; }
    QLineEdit* GetTimeEdit() const { return timeEdit_; }
    QLineEdit* GetValueEdit() const { return valueEdit_; }
    QMenuBar* GetMenuBar() const { return menuBar_; }
    CQorPushButton* GetButton(int32_t id) const;
    int32_t GetSelectionKind() const { return selection_.kind; }
    const QorChannelHandle& GetActiveChannel() const { return selection_.channel; }
    int32_t GetActiveKey() const { return selection_.key; }
    double GetTimeField() const { return timeField_; }
    double GetValueField() const { return valueField_; }
    int32_t GetTimeSnapping() const { return timeSnapping_; }
    int32_t GetValueSnapping() const { return valueSnapping_; }
    bool IsInsertMode() const { return insertMode_; }
    bool IsSelectedItemsOnly() const { return options_.selectedItemsOnly; }
    bool IsShowingInactiveMembers() const { return options_.showInactiveMembers; }
    void SetTreeOptions(const QorChannelTreeOptions& options);
    // The channel of a tree row; kNone for other rows.
    QorChannelHandle ChannelOf(const QModelIndex& index) const;
    // The tree row of a channel, or an invalid index.
    QModelIndex IndexOf(const QorChannelHandle& channel) const;
    // The channel's track as it is now, or null.
    QorController* Resolve(const QorChannelHandle& channel) const;

    // The "AniEditor." words: 1 done, 0 not a word of the editor, -1 failed (the text is in the
    // context).
    int ExecuteCommand(QorScriptContext& context);
    int32_t GetCursorIndex() const { return cursorIndex_; }
    int32_t GetJoinIcon() const { return joinIcon_; }
    // Whether the editor's menu item of the command id is marked.
    bool IsMarked(int32_t commandId) const;
    const QorController* GetClipboard() const { return clipboard_.get(); }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaves the bus and the class words and deletes the controls, deaf to the editor, before it goes.
    void LetGo();
    void BuildLayout();
    void FillChannelTree(QorChannelTreeItem listing);
    // A key set or removed elsewhere can add or take a channel: the tree is built again when the
    // scene's channels are no longer the ones it lists.
    void FollowChannels();
    // The selected key or channel read again from its controller (an undo replaced its keys): the
    // fields and the limits show what is there now.
    void ReadSelection();
    void SetTimeSnapping(int32_t mode);
    void SetValueSnapping(int32_t mode);
    void ToggleInsertMode();
    void JoinOrBreak();
    void RunLine(const char* line);
    void RunCommand(int32_t commandId);
    // --- Mouse, in pixels of the view's image ---
    bool CurveMouseEvent(QEvent& event);
    void MousePress(Qt::MouseButton button, bool alt, const QPoint& pixel);
    void MouseMove(const QPoint& pixel);
    void MouseRelease();
    void Pick(const QPoint& pixel);
    void Drag(const QPoint& pixel, int dx, int dy);
    void AddKeyAt(const QPoint& pixel);
    bool IsIdle() const;
    void SetCursorIndex(int32_t index);
    // Whether the active channel's row is selected in the tree: drags and added keys need it.
    bool ActiveItemSelected() const;
    double TimeStep() const;
    double ValueStep() const;

    // --- Words ---
    // What the words change outside the undo history (the display, the tree's options and rows, the
    // view's mapping, the pick, the clipboard, the join button, the grid), kept as a word begins: a
    // line refused for memory puts it back once its steps are taken back.
    struct WordState;
    void AddWordTakeBack();
    void PutBack(const WordState& kept);
    // The tree's selected rows, each by its row numbers from the top.
    std::vector<std::vector<int>> SelectedRows() const;
    // The menu's marks that are marks already, as the display, the options and the picked track say:
    // Qt ticks or clears a checkable entry as it is clicked, before its word may be refused.
    void ShowMarks();
    void SetMark(int32_t commandId, bool marked);
    void SetJoinIcon(bool joined);
    void ShowInfinityMarks(const QorController& channel);
    // Takes the channel's row out of the tree unless keyless channels are listed.
    void DropChannelItem(const QorChannelHandle& channel);
    int RunGridDialog();
    void DoubleClicked(const QModelIndex& index);
    // The channels of the selected rows in sight, in visible order.
    std::vector<QorChannelHandle> SelectedChannels() const;
    void CommitTime();
    void CommitValue();
    // Reads both edits into the fields; text that is not a finite number keeps the field.
    void ReadFields();
    void WriteFields();
    void ClearSelection();
    // True when the key is the key the selection names and it still exists.
    QorControllerKey* ActiveKey() const;
    // Records the active channel for undo before a change of its keys.
    void RecordChange(QorController& channel);
    void AnimationChanged();
    // Whether the key press goes to the editor's keys (not inside one of its two edits).
    bool RoutesKeys(QObject* watched) const;
    bool HandleKey(QKeyEvent& event, bool run);

    QorGlobal& global_;
    const QorCommandTable& commands_;
    QorCurveView view_;
    QorCurveView::Display display_;
    QorChannelTreeOptions options_;
    QorCurveView::Selection selection_;
    CQorMultiTreeView* tree_ = nullptr;
    QorChannelTreeModel* model_ = nullptr;
    CQorCurveViewWidget* curve_ = nullptr;
    QLineEdit* timeEdit_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::map<int32_t, CQorPushButton*> buttons_;
    std::unique_ptr<QorScriptClassObject> words_;
    // Shared with the state a word keeps, so that a refused cut or copy gives the old keys back.
    std::shared_ptr<QorController> clipboard_;
    std::map<int32_t, QCursor> cursors_;
    // The tree's images, drawn once per editor.
    std::map<int32_t, QIcon> images_;

    int32_t timeSnapping_ = 1;
    int32_t valueSnapping_ = 2;
    bool insertMode_ = false;
    // Between the two announcements of a reset: the scene is being freed.
    bool sceneGoing_ = false;
    bool rebuildPending_ = false;
    double timeField_ = 0.0;
    double valueField_ = 0.0;
    double timeLow_ = -kTimeLimit;
    double timeHigh_ = kTimeLimit;
    double valueLow_ = 0.0;
    double valueHigh_ = 0.0;

    int32_t cursorIndex_ = kCursorIdle;
    int32_t joinIcon_ = kIconBroken;
    QPoint last_;
    QorAnimationKeyEdit::Accumulator pending_;
    bool dragChanged_ = false;
};
