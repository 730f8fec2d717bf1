#pragma once

#include "core/QorMessageClient.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class CQorPushButton;
class QFrame;
class QLabel;
class QorGlobal;
class QorStructGlobal;

// The bar at the top of the main frame that shows and sets the editing state the application
// keeps (axis constraint, tool, pivot lock, show and selectable filters, snaps), switches the view
// layout, and while a surface editor is open shows that editor's coordinate, element and selection
// buttons. A click only asks: the pressed look of each button comes from its state message and its
// enabled state from its enable message, so the bar mirrors the state whoever changed it.
class CQorEditToolBarStatus : public QWidget, public QorMessageClient {
    Q_OBJECT
public:
    // What a button's click does.
    enum Action : int32_t {
        kAxis,       // the axis constraint to the value, unless current; view update (1, 0)
        kTool,       // the tool to the value; view update (255, 0)
        kLockPivot,  // pivot lock inverted and sent; view update (255, 0)
        kShowAll,    // every show flag to the value; filters broadcast; view update (1, 0)
        kShowKind,   // the show flag of kind value inverted; filters broadcast; view update (1, 0)
        kSelectAll,  // the four selectable kinds' flags to the value; filters broadcast
        kSelectKind, // the selectable flag of kind value inverted; filters broadcast
        kInert,      // nothing
        kPointSnap,  // the snap setters with the value
        kAngleSnap,
        kScaleSnap,
        kEditorRequest, // the value sent as a request (1, 0)
        kViewLayout,    // QOR_MESSAGE_UI_VIEW_SWITCH (1, 0)
    };
    // The editor groups, by the bar mode that shows them.
    enum Group : int32_t { kScene = 0, kPolygon = 1, kNurbs = 2, kCurves = 3 };

    struct Row {
        int32_t group;
        const char* tooltip;
        const char* icon;
        Action action;
        int32_t value;
        int32_t stateId; // 0: none
        int32_t enableId;
        bool large;
    };
    static const std::vector<Row>& Rows();

    // Not owned; outlives the bar.
    explicit CQorEditToolBarStatus(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditToolBarStatus() override;

    // The buttons in the order of Rows.
    int GetButtonCount() const { return static_cast<int>(buttons_.size()); }
    CQorPushButton* GetButton(int index) const;
    // The button whose state message is the id; null when none has it.
    CQorPushButton* FindByState(int32_t stateId) const;
    CQorPushButton* GetLayoutButton() const { return layoutButton_; }
    QLabel* GetShowLabel() const { return showLabel_; }
    QLabel* GetSelectLabel() const { return selectLabel_; }

    // Places the controls and shows the editor group of the mode (1 polygon, 2 NURBS, 3 curves,
    // any other value none).
    void SetToolbarMode(int32_t mode);
    int32_t GetToolbarMode() const { return mode_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CQorEditToolBarStatus"; }

    // Wide enough for the widest mode; the dock may give it less, cutting the right end.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnClick(const Row& row);
    // The editing state's part of a click.
    void SetState(QorStructGlobal& state, const Row& row);
    void SendOwn(int32_t id, int32_t param, intptr_t data);
    QFrame* AddSeparator();
    void Place(int index, int x, int y);

    QorGlobal& global_;
    std::vector<CQorPushButton*> buttons_;
    CQorPushButton* layoutButton_ = nullptr;
    std::vector<QFrame*> separators_;
    QLabel* showLabel_ = nullptr;
    QLabel* selectLabel_ = nullptr;
    int32_t mode_ = 0;
};
