// The constraint dialogs: their parameter rows against the engine's tables, the source lists and
// what they leave out, picks in a view, the scene messages that refill the lists without ever
// recording, and the midpoint's weighted list.

#include "support/TestDisplay.h"
#include "dialogs/ParameterDialogTestSupport.h"
#include "raster/PickTestSupport.h"

#include "dialogs/ConstrainPageHost.h"

#include "dialogs/constraints/CQorEditConstrainNodeAverage.h"
#include "dialogs/constraints/CQorEditConstrains.h"
#include "dialogs/constraints/QorConstrainDialogTemplates.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorStructGlobal.h"
#include "support/UserInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using dialogs_test::Control;

// A view's input whose picking answers with a node the test names.
class StandInInput : public QorViewInput {
public:
    using QorViewInput::QorViewInput;
    // The position is ignored: a click hits whatever node answer names, and no node until a test
    // sets one.
    QorWorldNode* PickNode(int32_t, int32_t) override { return answer; }
    QorWorldNode* answer = nullptr;
};

class ConstrainDialogTest : public commands_test::CommandsFixture {
protected:
    // Self carries the constraints and the other nodes serve as sources: Path and Arc are curves,
    // Mesh and Beacon are not.
    void SetUp() override {
        for (const char* line : {"create curves Self", "create curves Path", "create curves Arc",
                                 "create polyCube Mesh", "create polyCube Beacon"})
            ASSERT_TRUE(Run(line).done) << line;
        // A node below the constrained one moves with it.
        QorWorldNode* self = Node("Self");
        auto* kid = new QorWorldNode(global.GetWorld(), self, QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 3,
                                     nullptr);
        kid->SetName("Kid");
        self->AddChild(kid);
        // The commands above have left steps of their own. The large depth matters as well:
        // Records is a difference of counts, which a history at its limit would spoil.
        global.GetHistory().Clear();
        global.GetHistory().SetDepth(1000);
        QorEditPanelFactory::Install(&factory_);
        focus_.view = host_.View();
        global.GetEditingState()->SetViewFocus(&focus_);
        host_.show();
        // Typed edits are committed when a field loses the keyboard focus, so the window has to be
        // active.
        ASSERT_TRUE(vantor_test::user::Activate(&host_));
    }
    // The page goes first, while the factory and the view focus are still in place. Those two die
    // with the fixture, so the pointers to them are then taken out, and a pick left open is ended.
    void TearDown() override {
        host_.Drop();
        global.GetEditingState()->SetViewFocus(nullptr);
        global.GetEditingState()->pickPending = 0;
        QorEditPanelFactory::Install(nullptr);
    }

    QorWorldNode* Node(const std::string& name) const {
        return global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }
    // Adds the constraint straight in the engine, without a dialog. Create returns the general
    // type, and the cast is sound because Kind made the object.
    template <class Kind> Kind* Constrain(const std::string& name = "Self") {
        QorWorldNode* node = Node(name);
        auto* constraint = static_cast<Kind*>(Kind::Create(&node->GetConstraints()));
        node->GetConstraints().Append(constraint);
        return constraint;
    }
    // Events are processed before Mark, so whatever the opening itself sets off is not counted.
    // The result is null when the dialog is of another class than the one asked for.
    template <class DialogClass = CQorEditParameterDialog> DialogClass* Open(QorConstrain* constraint) {
        host_.Show(constraint);
        QApplication::processEvents();
        Mark();
        return dynamic_cast<DialogClass*>(host_.Dialog());
    }
    CQorEditParameterDialog* Dialog() const { return dynamic_cast<CQorEditParameterDialog*>(host_.Dialog()); }
    // Finds a control by its number in the open dialog. It dereferences the page's dialog, so Open
    // must come first and Drop not yet.
    template <typename Widget> Widget* Get(int32_t id) const { return Control<Widget>(*host_.Dialog(), id); }

    // Sets the zero point for Records, Evaluations and Senders. Evaluations(0) reads the plain
    // count here, as the old mark must not enter the new one.
    void Mark() {
        undoMark_ = global.GetHistory().GetUndoCount();
        logMark_ = global.GetEventLog().GetCount();
        evaluationMark_ = Evaluations(0);
    }
    // A net number: an undo after Mark takes its step off again.
    int Records() const { return global.GetHistory().GetUndoCount() - undoMark_; }
    // Without an argument this is the number of evaluations since Mark, for example 12 - 9 = 3.
    // With an argument of 0 or more it is the total so far, and the argument has no other effect.
    // Only the constraints of Self are counted.
    int64_t Evaluations(int64_t mark = -1) const {
        const int64_t count = Node("Self")->GetConstraints().GetEvaluationCount();
        return mark < 0 ? count - evaluationMark_ : count;
    }
    std::string NewestRecordText() const {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetDescription().ToStdString() : "";
    }
    // One name for each message with this code logged since Mark, repeats included. Comparing with
    // a list of one name therefore also proves that it was sent only once.
    std::vector<std::string> Senders(int32_t id) const {
        std::vector<std::string> senders;
        QorEventManager& log = global.GetEventLog();
        for (int i = logMark_; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MESSAGE && event.GetCode() == id)
                senders.push_back(event.GetSource().ToStdString());
        }
        return senders;
    }
    // Gives the entries in the order shown. A missing list yields the same empty result as a list
    // without entries.
    std::vector<std::string> Entries(int32_t id) const {
        std::vector<std::string> names;
        auto* list = Get<QComboBox>(id);
        for (int i = 0; list != nullptr && i < list->count(); ++i)
            names.push_back(list->itemText(i).toStdString());
        return names;
    }
    // The visible nodes by name but the root and the ones named.
    std::vector<std::string> NodesBut(std::initializer_list<const char*> left) const {
        // Keeps the order of GetNodes, so a comparison with Entries checks the order of the list
        // too.
        std::vector<std::string> names;
        for (QorWorldNode* node : global.GetWorld()->GetNodes(1, false)) {
            const std::string name = node->GetName().ToStdString();
            if (node != global.GetWorld()->GetRoot() &&
                std::none_of(left.begin(), left.end(), [&](const char* l) { return name == l; }))
                names.push_back(name);
        }
        return names;
    }
    void Choose(int32_t id, int index) {
        auto* list = Get<QComboBox>(id);
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(index);
        // Qt sends activated only when a user chooses, not for setCurrentIndex, so the signal is
        // sent by hand.
        emit list->activated(index);
        QApplication::processEvents();
    }
    void Click(int32_t id) {
        auto* button = Get<QPushButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    }
    void TypeAndTab(QLineEdit* edit, const char* text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Selected text is replaced by the typing, where otherwise the new digits would be added
        // to the old ones.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Tab moves the focus away, and that commits the value.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void ClickView(QorWorldNode* node) {
        input_->answer = node;
        input_->OnLButtonDown(0, 100, 100);
        input_->OnLButtonUp(0, 100, 100);
        QApplication::processEvents();
    }
    std::unique_ptr<StandInInput> MakeInput() {
        QorViewInputEngine e;
        e.state = &state_;
        e.world = global.GetWorld();
        e.resources = &global.GetResourceManager();
        e.selection = &global.GetSelection();
        e.history = &global.GetHistory();
        e.editing = global.GetEditingState();
        e.grid = global.GetViewGrid();
        e.preferences = global.GetPreferences();
        e.animation = global.GetAnimation();
        e.bus = &global.GetBus();
        return std::make_unique<StandInInput>(viewHost_, e);
    }
    // Goes through the select and delete commands, so the scene sends the messages that the
    // dialogs listen to.
    void Delete(const char* name) {
        ASSERT_TRUE(Run(std::string("select ") + name).done);
        ASSERT_TRUE(Run("delete").done);
        QApplication::processEvents();
    }

    QorQtEditPanelFactory factory_;
    dialogs_test::RecordingViewFocus focus_;
    dialogs_test::ConstrainPageHost host_;
    QorViewState state_;
    QorViewEye eye_;
    pick_test::FakeHost viewHost_{state_, eye_};
    // Members are set up in the order of declaration, and MakeInput uses state_ and viewHost_, so
    // this one has to stay below them.
    std::unique_ptr<StandInInput> input_ = MakeInput();
    int undoMark_ = 0;
    int logMark_ = 0;
    int64_t evaluationMark_ = 0;
};

// The rows of every dialog: edit, label, parameter, range, default, glider and its step.
struct ParameterRow {
    // The class picks the rows for a dialog, and the parameter name finds the track. The label
    // only names the row in a failure message.
    const char* engineClass;
    int32_t edit;
    const char* label;
    const char* parameter;
    double minimum;
    double maximum;
    double defaultValue;
    int32_t glider;
    double step;
};

constexpr double kFar = 1000000.0;
// The first row of each class is the field the test types into, so the order matters. Control
// numbers are unique within a dialog only: 1007 is Translate Z here and the weight field in the
// midpoint's dialog.
const ParameterRow kParameterRows[] = {
    {"QorConstrainLockPosition", 2823, "Position X", "Position X", -kFar, kFar, 0, 2826, 0.01},
    {"QorConstrainLockPosition", 2824, "Position Y", "Position Y", -kFar, kFar, 0, 2827, 0.01},
    {"QorConstrainLockPosition", 2825, "Position Z", "Position Z", -kFar, kFar, 0, 2828, 0.01},
    {"QorConstrainLockXForm", 1005, "Translate X", "Translate X", -kFar, kFar, 0, 1534, 0.01},
    {"QorConstrainLockXForm", 1006, "Translate Y", "Translate Y", -kFar, kFar, 0, 1538, 0.01},
    {"QorConstrainLockXForm", 1007, "Translate Z", "Translate Z", -kFar, kFar, 0, 1537, 0.01},
    {"QorConstrainLockXForm", 1202, "Rotate X", "Rotate X", -kFar, kFar, 0, 1535, 0.1},
    {"QorConstrainLockXForm", 1203, "Rotate Y", "Rotate Y", -kFar, kFar, 0, 1536, 0.1},
    {"QorConstrainLockXForm", 1204, "Rotate Z", "Rotate Z", -kFar, kFar, 0, 1541, 0.1},
    {"QorConstrainLockXForm", 1205, "Scale X", "Scale X", 0, kFar, 1, 1542, 0.01},
    {"QorConstrainLockXForm", 1206, "Scale Y", "Scale Y", 0, kFar, 1, 1539, 0.01},
    {"QorConstrainLockXForm", 1207, "Scale Z", "Scale Z", 0, kFar, 1, 1540, 0.01},
    {"QorConstrainCurve", 2829, "Position on Curve %", "Position", 0, 10000, 0, 2830, 1.0},
    {"QorConstrainNodeOffset", 2833, "Offset X", "Offset X", -kFar, kFar, 0, 2836, 0.01},
    {"QorConstrainNodeOffset", 2834, "Offset Y", "Offset Y", -kFar, kFar, 0, 2837, 0.01},
    {"QorConstrainNodeOffset", 2835, "Offset Z", "Offset Z", -kFar, kFar, 0, 2838, 0.01},
    {"QorConstrainNodeDistance", 2014, "Distance", "Distance", 0, kFar, 1, 2004, 0.01},
};

// Any name not listed gives the midpoint's constraint, the one kind without rows in the table.
QorConstrain* MakeKind(const std::string& engineClass, QorConstrainManager& list) {
    if (engineClass == "QorConstrainLockPosition")
        return QorConstrainLockPosition::Create(&list);
    if (engineClass == "QorConstrainLockXForm")
        return QorConstrainLockXForm::Create(&list);
    if (engineClass == "QorConstrainCurve")
        return QorConstrainCurve::Create(&list);
    if (engineClass == "QorConstrainNodeOffset")
        return QorConstrainNodeOffset::Create(&list);
    if (engineClass == "QorConstrainNodeDistance")
        return QorConstrainNodeDistance::Create(&list);
    return QorConstrainNodeAverage::Create(&list);
}

TEST_F(ConstrainDialogTest, EveryDialogOpensThroughItsConstraintAndCommitsOneStep) {
    // Runs in step with the list of dialog names below: the same index must mean the same kind.
    const char* const classes[] = {"QorConstrainLockPosition", "QorConstrainLockXForm", "QorConstrainCurve",
                                   "QorConstrainNodeOffset", "QorConstrainNodeDistance", "QorConstrainNodeAverage"};
    const char* const dialogs[] = {"CQorEditConstrainLockPosition", "CQorEditConstrainLockXForm",
                                   "CQorEditConstrainCurve",        "CQorEditConstrainNodeOffset",
                                   "CQorEditConstrainNodeDistance", "CQorEditConstrainNodeAverage"};
    QorConstrainManager& list = Node("Self")->GetConstraints();
    for (size_t k = 0; k < std::size(classes); ++k) {
        SCOPED_TRACE(classes[k]);
        QorConstrain* constraint = MakeKind(classes[k], list);
        // The kinds pile up on Self, so each later dialog is opened with the earlier constraints
        // still in the list.
        list.Append(constraint);
        CQorEditParameterDialog* dialog = Open(constraint);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), dialogs[k]);
        EXPECT_EQ(dialog->GetConstrain(), constraint);
        // The dialog fills the frame but for a border of 2 pixels on every side.
        EXPECT_EQ(dialog->geometry(), host_.Frame()->rect().adjusted(2, 2, -2, -2));
        EXPECT_EQ(global.GetEditingState()->GetEditingConstrain(), constraint);
        for (const ParameterRow& row : kParameterRows) {
            // One side is made a string, because != on two char pointers would compare addresses
            // and not the names.
            if (classes[k] != std::string(row.engineClass))
                continue;
            const QorController* track = constraint->GetAnimatable().Find(QorString(row.parameter));
            ASSERT_NE(track, nullptr) << row.label;
            EXPECT_EQ(track->GetEditControlId(), row.edit) << row.label;
            EXPECT_EQ(track->GetSliderControlId(), row.glider) << row.label;
            EXPECT_EQ(track->GetMinimum(), row.minimum) << row.label;
            EXPECT_EQ(track->GetMaximum(), row.maximum) << row.label;
            EXPECT_EQ(track->GetDefault(), row.defaultValue) << row.label;
            auto* edit = Get<CQorParameterEdit>(row.edit);
            ASSERT_NE(edit, nullptr) << row.label;
            // The widget is also a QorParameterControl, the type under which the track knows it,
            // so the pointer is cast to that side before comparing.
            EXPECT_EQ(track->GetEditControl(), dynamic_cast<QorParameterControl*>(edit)) << row.label;
            auto* glider = Get<CQorGliderControl>(row.glider);
            ASSERT_NE(glider, nullptr) << row.label;
            EXPECT_EQ(glider->GetDragStep(), row.step) << row.label;
            EXPECT_EQ(glider->GetClickStep(), row.step) << row.label;
        }
        // The first field of the table commits one step named after the constraint.
        const auto first = std::find_if(std::begin(kParameterRows), std::end(kParameterRows),
                                        [&](const ParameterRow& row) { return classes[k] == std::string(row.engineClass); });
        // The midpoint has no parameter rows and skips this part; its weights have tests of their
        // own.
        if (first != std::end(kParameterRows)) {
            // 3 lies within the range of every first row and differs from their defaults of 0 and
            // 1, so it is a change for each kind.
            TypeAndTab(Get<CQorParameterEdit>(first->edit), "3");
            EXPECT_EQ(Records(), 1);
            EXPECT_EQ(NewestRecordText(), "Constrain Change - " + constraint->GetName().ToStdString());
            EXPECT_GE(Evaluations(), 1);
            // Exactly one redraw request, sent under the dialog's own class name.
            EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE), std::vector<std::string>{dialogs[k]});
        }
        host_.Drop();
        // The tracks live on after the dialog, so a control left registered would be a dangling
        // pointer.
        for (int i = 0; i < constraint->GetAnimatable().GetCount(); ++i)
            EXPECT_EQ(constraint->GetAnimatable().GetAt(i)->GetEditControl(), nullptr);
    }
    // The offset's check box is bound to its flag.
    auto* offset = Constrain<QorConstrainNodeOffset>();
    Open(offset);
    ASSERT_NE(Get<CQorCheckButton>(1714), nullptr);
    QTest::mouseClick(Get<CQorCheckButton>(1714), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(offset->IsLocalOffset());
    // Open has set a new mark, so the steps of the loop above are not in this count.
    EXPECT_EQ(Records(), 1);
}

TEST_F(ConstrainDialogTest, TheCurveListHoldsOtherCurvesOnlyAndTheNodeListsEveryOtherNode) {
    auto* curve = Constrain<QorConstrainCurve>();
    Open(curve);
    // Self and Kid are curves as well but are left out, the one as the constrained node and the
    // other as its child. Arc comes first although Path was made earlier.
    EXPECT_EQ(Entries(1460), (std::vector<std::string>{"Arc", "Path"}));
    // No source is set yet, so the list shows no choice.
    EXPECT_EQ(Get<QComboBox>(1460)->currentIndex(), -1);
    host_.Drop();
    // The type is spelled out because the two pointers differ in type, and a bare list in braces
    // could not settle on one.
    for (QorConstrain* targeted :
         std::initializer_list<QorConstrain*>{Constrain<QorConstrainNodeOffset>(), Constrain<QorConstrainNodeDistance>()}) {
        Open(targeted);
        const std::vector<std::string> entries = Entries(2831);
        EXPECT_EQ(entries, NodesBut({"Self", "Kid"}));
        // Names the expected nodes outright, so this does not depend on what NodesBut collects.
        for (const char* name : {"Arc", "Beacon", "Mesh", "Path"})
            EXPECT_EQ(std::count(entries.begin(), entries.end(), name), 1) << name;
    }
}

TEST_F(ConstrainDialogTest, ChoosingASourceIsOneStepThatUndoTakesBack) {
    auto* offset = Constrain<QorConstrainNodeOffset>();
    Open(offset);
    // The entries carry the node's id as data, so the test finds Beacon whatever its place in the
    // list.
    Choose(2831, Get<QComboBox>(2831)->findData(Node("Beacon")->GetId()));
    EXPECT_EQ(offset->GetTarget(), Node("Beacon")->GetId());
    EXPECT_EQ(Records(), 1);
    EXPECT_GE(Evaluations(), 1);
    global.GetHistory().Undo();
    QApplication::processEvents();
    // -1 means that no source is set, the state before the choice.
    EXPECT_EQ(offset->GetTarget(), -1);
}

TEST_F(ConstrainDialogTest, APickOnAMeshChangesNothingAndAPickOnACurveIsOneStep) {
    auto* curve = Constrain<QorConstrainCurve>();
    Open(curve);
    QorStructGlobal* editing = global.GetEditingState();
    Click(1002);
    EXPECT_EQ(editing->pickPending, 1);
    // Each kind of source asks under a number of its own: 0x1100 here, 0x1101 to 0x1103 in the
    // next test.
    EXPECT_EQ(editing->pickRequest, 0x1100);
    EXPECT_EQ(editing->pickPrompt.ToStdString(), "Pick a curve you wish to constrain to.");
    // A node of the wrong kind uses up the pick: nothing is pending afterwards, and nothing is set
    // or recorded. The button has to be clicked again for the next try.
    ClickView(Node("Mesh"));
    EXPECT_EQ(editing->pickPending, 0);
    EXPECT_EQ(curve->GetTarget(), -1);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Get<QComboBox>(1460)->currentIndex(), -1);

    Click(1002);
    // Marked after the button, so that only the pick itself is counted.
    Mark();
    ClickView(Node("Path"));
    EXPECT_EQ(editing->pickPending, 0);
    EXPECT_EQ(curve->GetTarget(), Node("Path")->GetId());
    EXPECT_EQ(Get<QComboBox>(1460)->currentText(), QStringLiteral("Path"));
    EXPECT_GE(Evaluations(), 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NewestRecordText(), "Constrain Change - " + curve->GetName().ToStdString());
    // The next edit is a step of its own.
    TypeAndTab(Get<CQorParameterEdit>(2829), "50");
    // Two since the mark: the pick and the typed value. Had the edit been merged into the pick,
    // one undo would take both back.
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(curve->GetPosition(), 50.0);
}

TEST_F(ConstrainDialogTest, ThePickPromptsOfTheOtherSourcesAndAPickEndingWithItsDialog) {
    struct Case {
        QorConstrain* constraint;
        int32_t pick;
        int32_t mode;
        const char* prompt;
    };
    // All three constraints are made on Self before the loop starts, and each dialog is then
    // opened in turn.
    const Case cases[] = {
        {Constrain<QorConstrainNodeOffset>(), 2832, 0x1101, "Pick a node you wish to offset from."},
        {Constrain<QorConstrainNodeDistance>(), 2832, 0x1102, "Pick a node you wish to distance from."},
        {Constrain<QorConstrainNodeAverage>(), 2847, 0x1103, "Pick a node you wish to add."},
    };
    QorStructGlobal* editing = global.GetEditingState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        Open(c.constraint);
        Click(c.pick);
        EXPECT_EQ(editing->pickPending, 1);
        EXPECT_EQ(editing->pickRequest, c.mode);
        EXPECT_EQ(editing->pickPrompt.ToStdString(), c.prompt);
        // Closing the dialog must end its pick, or the next click in a view would answer a dialog
        // that is gone.
        host_.Drop();
        EXPECT_EQ(editing->pickPending, 0);
    }
    // A pick of the midpoint adds the node with weight 1.
    auto* average = static_cast<QorConstrainNodeAverage*>(cases[2].constraint);
    Open(average);
    // Here the pick is carried through to a click, where the loop above broke it off.
    Click(2847);
    ClickView(Node("Mesh"));
    ASSERT_EQ(average->GetSourceCount(), 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Get<QTableWidget>(2845)->rowCount(), 1);
    EXPECT_EQ(Get<QTableWidget>(2845)->item(0, 0)->text(), QStringLiteral("Mesh"));
}

// A drag in a view sends node messages at every step: they must neither record nor evaluate.
TEST_F(ConstrainDialogTest, FloodOfUnrelatedNodeMessagesRecordsAndEvaluatesNothing) {
    auto* curve = Constrain<QorConstrainCurve>();
    // Set in the engine before the dialog opens, so the list starts on Path and no step is
    // recorded.
    curve->SetTarget(Node("Path")->GetId());
    Open(curve);
    const int32_t mesh = Node("Mesh")->GetId();
    for (int i = 0; i < 50; ++i) {
        // Mesh is neither the constrained node nor the source, and the third message comes in the
        // name of another constraint. That makes 150 messages in all, none of which concerns this
        // dialog.
        global.GetBus().Send("QorWorldNode", QOR_MESSAGE_WORLD_NODE_CHANGED, 0, mesh);
        global.GetBus().Send("QorWorldNode", QOR_MESSAGE_WORLD_NODE_ADDED, 0, mesh);
        global.GetBus().Send("QorConstrainNodeOffset", QOR_MESSAGE_CONSTRAIN_CHANGED, 255, 0);
    }
    QApplication::processEvents();
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Evaluations(), 0);
    // The list still shows its source after the flood.
    EXPECT_EQ(Get<QComboBox>(1460)->currentText(), QStringLiteral("Path"));
    // Deleting any node fills the list again.
    Delete("Arc");
    EXPECT_EQ(Entries(1460), std::vector<std::string>{"Path"});
    // Deleting the source leaves no selection and evaluates once it is gone.
    const int64_t before = Evaluations();
    Delete("Path");
    EXPECT_TRUE(Entries(1460).empty());
    EXPECT_EQ(Get<QComboBox>(1460)->currentIndex(), -1);
    // Measured from just before this deletion, as removing Arc may have caused evaluations of its
    // own.
    EXPECT_GT(Evaluations(), before);
}

// Opens every test with a midpoint constraint on Self. The base SetUp has to run first, because it
// creates that node.
class MidpointDialogTest : public ConstrainDialogTest {
protected:
    void SetUp() override {
        ConstrainDialogTest::SetUp();
        average = Constrain<QorConstrainNodeAverage>();
    }
    CQorEditConstrainNodeAverage* OpenAverage() { return Open<CQorEditConstrainNodeAverage>(average); }
    // Choosing a node in the drop-down list is what adds it, so each call gives a new source.
    void Add(const char* name) { Choose(2846, Get<QComboBox>(2846)->findData(Node(name)->GetId())); }
    QTableWidget* Rows() const { return Get<QTableWidget>(2845); }
    // A cell without an item reads as empty text, so a wrong row fails the comparison and does not
    // crash the test.
    QString Cell(int row, int column) const {
        return Rows()->item(row, column) != nullptr ? Rows()->item(row, column)->text() : QString();
    }
    void SelectRow(int row) {
        Rows()->selectRow(row);
        QApplication::processEvents();
    }

    QorConstrainNodeAverage* average = nullptr;
};

TEST_F(MidpointDialogTest, ANodeAddedTwiceGivesTwoRowsOfWeightOne) {
    CQorEditConstrainNodeAverage* dialog = OpenAverage();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> entries = Entries(2846);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), " (none) ");
    // The entry that stands for no node is taken off, so the rest can be compared with the scene.
    entries.erase(entries.begin());
    EXPECT_EQ(entries, NodesBut({"Self", "Kid"}));
    Add("Beacon");
    Add("Beacon");
    ASSERT_EQ(Rows()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Cell(row, 0), QStringLiteral("Beacon"));
        EXPECT_EQ(Cell(row, 1), QStringLiteral("1.000"));
    }
    EXPECT_EQ(Records(), 2);
    // The list goes back to its first entry after each addition, ready for the same node to be
    // chosen again.
    EXPECT_EQ(Get<QComboBox>(2846)->currentIndex(), 0);
    // " (none) " adds nothing.
    Choose(2846, 0);
    EXPECT_EQ(average->GetSourceCount(), 2);
    EXPECT_EQ(Records(), 2);
}

TEST_F(MidpointDialogTest, WithoutASelectedRowTheWeightControlsAreOff) {
    // Added directly in the engine before Open, so it is not counted as a step.
    average->AddSource(Node("Mesh")->GetId());
    OpenAverage();
    // The remove button, the weight slider and the weight field, in that order.
    for (int32_t id : {2849, 2536, 1007})
        EXPECT_FALSE(Get<QWidget>(id)->isEnabled()) << id;
    SelectRow(0);
    // The selection is held by the constraint too, as an index into its sources, and has to follow
    // the table.
    EXPECT_EQ(average->GetSelectedSource(), 0);
    for (int32_t id : {2849, 2536, 1007})
        EXPECT_TRUE(Get<QWidget>(id)->isEnabled()) << id;
    Rows()->clearSelection();
    QApplication::processEvents();
    EXPECT_EQ(average->GetSelectedSource(), -1);
    for (int32_t id : {2849, 2536, 1007})
        EXPECT_FALSE(Get<QWidget>(id)->isEnabled()) << id;
}

TEST_F(MidpointDialogTest, TheWeightShowsOnTheSliderAndATypedWeightIsClamped) {
    average->AddSource(Node("Mesh")->GetId());
    average->AddSource(Node("Beacon")->GetId());
    average->GetSource(1)->weight = 0.257;
    OpenAverage();
    SelectRow(1);
    // 0.257 is 25.7 on the slider's scale of hundredths and is cut to 25, not rounded to 26.
    EXPECT_EQ(Get<QSlider>(2536)->value(), 25);
    EXPECT_EQ(Get<QLineEdit>(1007)->text(), QStringLiteral("0.257"));
    // Showing the weight must not write it back, or selecting the row would turn 0.257 into 0.25
    // and leave a step.
    EXPECT_EQ(Records(), 0);
    // The largest weight is 1, so 2 becomes 1. The field then shows it short, while the table
    // keeps three decimals.
    TypeAndTab(Get<QLineEdit>(1007), "2");
    EXPECT_EQ(Get<QLineEdit>(1007)->text(), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1.000"));
    EXPECT_EQ(average->GetSource(1)->weight, 1.0);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE), std::vector<std::string>{"CQorEditConstrainNodeAverage"});
}

TEST_F(MidpointDialogTest, ASliderDragIsOneStepThatUndoTakesBack) {
    average->AddSource(Node("Mesh")->GetId());
    OpenAverage();
    SelectRow(0);
    QSlider* slider = Get<QSlider>(2536);
    // While the slider counts as held down, the positions that follow are parts of one drag.
    // Letting go ends it.
    slider->setSliderDown(true);
    for (int position : {80, 60, 40, 30})
        slider->setSliderPosition(position);
    slider->setSliderDown(false);
    QApplication::processEvents();
    // The last position, 30 of 100, is the weight that stays.
    EXPECT_EQ(average->GetSource(0)->weight, 0.3);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("0.300"));
    EXPECT_EQ(Records(), 1);
    global.GetHistory().Undo();
    QApplication::processEvents();
    ASSERT_EQ(average->GetSourceCount(), 1);
    // Undo goes back to the weight before the drag, not to 0.4, the position before the last.
    EXPECT_EQ(average->GetSource(0)->weight, 1.0);
}

TEST_F(MidpointDialogTest, RemovingTheSelectedRowIsOneStep) {
    average->AddSource(Node("Mesh")->GetId());
    average->AddSource(Node("Beacon")->GetId());
    OpenAverage();
    SelectRow(0);
    Click(2849);
    ASSERT_EQ(average->GetSourceCount(), 1);
    // Beacon moves up from row 1 to row 0.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Beacon"));
    // The selection is cleared and does not pass to the row that moved up, so a second click on
    // the button can't remove Beacon unasked.
    EXPECT_EQ(average->GetSelectedSource(), -1);
    EXPECT_EQ(Records(), 1);
}

TEST_F(MidpointDialogTest, TheSelectionSurvivesAnUnrelatedMessageAndAMissingNodeShowsDashes) {
    average->AddSource(Node("Mesh")->GetId());
    average->AddSource(Node("Beacon")->GetId());
    OpenAverage();
    SelectRow(1);
    // Arc is no source of this midpoint, so the message may refill the table but must not lose the
    // selected row.
    global.GetBus().Send("QorWorldNode", QOR_MESSAGE_WORLD_NODE_CHANGED, 0, Node("Arc")->GetId());
    QApplication::processEvents();
    EXPECT_EQ(average->GetSelectedSource(), 1);
    // The constraint's index and the row marked in the table are checked separately, since a
    // refill could restore one and forget the other.
    ASSERT_FALSE(Rows()->selectedItems().isEmpty());
    EXPECT_EQ(Rows()->selectedItems().front()->row(), 1);
    EXPECT_EQ(Records(), 0);
    Delete("Mesh");
    // Deleting a node does not delete its source. The row stays with dashes for a name, so the
    // rows below keep their indexes.
    EXPECT_EQ(Cell(0, 0), QStringLiteral("---"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Beacon"));
}

TEST(ConstrainDialogFactory, OnlyTheSixKindsHaveADialog) {
    QWidget parent;
    // A known class name is not enough: without a constraint there is no dialog.
    EXPECT_EQ(QorConstrainDialogs::Create(QorString("QorConstrainLockPosition"), nullptr, &parent), nullptr);
    QorConstrainManager list(nullptr);
    // Belongs to a list without a node and is never appended to it, so the test has to destroy it
    // itself at the end.
    QorConstrain* bare = QorConstrainLockXForm::Create(&list);
    // The name decides, not the object: the constraint passed is of a kind that has a dialog, but
    // the name of the base class has none.
    EXPECT_EQ(QorConstrainDialogs::Create(QorString("QorConstrain"), bare, &parent), nullptr);
    bare->Destroy();
}

} // namespace
