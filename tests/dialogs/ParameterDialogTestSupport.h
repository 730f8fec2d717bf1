/*
 * Builds the scene by running script lines, then gives test bodies ways to open a node's parameter
 * dialog, work its controls and measure the effects. SetUp prepares everything in order: scene,
 * current modifiers, cleared history, panel factory, view focus, active host. Open shows a node
 * and calls Mark, which stores the undo and evaluation counts and empties the event log; Records,
 * Evaluations, Senders and Messages then report only what came after. TearDown takes the fixture's
 * own objects back out of the global state they were installed in.
 */
#pragma once

// A started engine with a scene of one node per modifier and constructor class that has a
// parameter dialog, the interface's edit-panel factory installed, a shown and active test host, a
// recording view focus and what the main frame does on a time change.

#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorAnimationTime.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/ParameterDialogHost.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "scene/QorWorld.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorParameterEdit.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

namespace dialogs_test {

// Gives the focus to the host's stand-in view and counts the requests.
class RecordingViewFocus : public QorViewFocus {
public:
    bool IsExiting() const override { return false; }
    // The request is counted even with no view set, so a test can check it without any widget.
    void FocusView(int32_t) override {
        ++count;
        if (view != nullptr)
            view->setFocus(Qt::OtherFocusReason);
    }
    // Borrowed, not owned: SetUp points it at the host's view.
    QWidget* view = nullptr;
    int count = 0;
};

// The main frame's part in a time change: the scene's animated values at the new time.
class TimeFollower : public QorMessageClient {
public:
    // The bus holds this object from construction to destruction, so the destructor has to remove
    // it before the memory goes.
    explicit TimeFollower(QorGlobal& global) : global_(global) { global_.GetBus().AddClient(this); }
    ~TimeFollower() override { global_.GetBus().RemoveClient(this); }
    int OnMessage(int32_t id, int32_t, intptr_t) override {
        // The new time is read from the shared animation clock, not from the message's arguments,
        // so the clock must already be set when the message is sent.
        if (id == QOR_MESSAGE_ANIMATION_SETTIME && global_.GetWorld() != nullptr)
            global_.GetWorld()->ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
        return 0;
    }
    QorString GetClientName() const override { return "CMainFrame"; }

private:
    QorGlobal& global_;
};

// Tests name a node by its engine class, because the script gives each node that name. Open,
// Modifier and the passes in SetUp all rely on this.
class ParameterDialogFixture : public commands_test::CommandsFixture {
protected:
    // One node per dialog, named after its engine class.
    static std::vector<std::string> SceneScript() {
        // Yields 64 lines for 50 nodes: 14 primitives, 8 sweeps, 10 list constructors and 4
        // analytic ones take one line each, and the 14 modifier nodes take two.
        std::vector<std::string> lines;
        // "Plane" gives "create polyPlane QorModifierCtrPlane"; the next loop gives "create
        // nurbsPlane QorModifierCtrNURBSPlane".
        for (const char* primitive : {"Plane", "Cube", "Cone", "Cylinder", "Sphere", "Torus", "Teapot"})
            lines.push_back(std::string("create poly") + primitive + " QorModifierCtr" + primitive);
        for (const char* primitive : {"Plane", "Cube", "Cone", "Cylinder", "Sphere", "Torus", "Teapot"})
            lines.push_back(std::string("create nurbs") + primitive + " QorModifierCtrNURBS" + primitive);
        for (const auto& [word, name] : SweepWords())
            lines.push_back("create " + word + " " + name);
        for (const auto& [word, name] : ListWords())
            lines.push_back("create " + word + " " + name);
        for (const auto& [word, name] : std::vector<std::pair<std::string, std::string>>{{"bend", "Bend"},
                                                                                         {"skew", "Skew"},
                                                                                         {"stretch", "Stretch"},
                                                                                         {"taper", "Taper"},
                                                                                         {"twist", "Twist"},
                                                                                         {"squeeze", "Squeeze"},
                                                                                         {"xform", "XForm"},
                                                                                         {"mirror", "Mirror"},
                                                                                         {"noise", "Noise"}}) {
            // The trAdd line names no node, so it must directly follow the create line of its own
            // cube. For bend the pair is "create polyCube QorModifierBend", then "trAdd bend".
            lines.push_back("create polyCube QorModifier" + name);
            lines.push_back("trAdd " + word);
        }
        // The analytic primitives, and the modifiers that read or map textures.
        for (const auto& [word, name] : AnalyticWords())
            lines.push_back("create " + word + " " + name);
        for (const auto& [word, name] : TexturingWords()) {
            // Only tessellatenurbs gets a NURBS cube to work on; the other four words go on a poly
            // cube.
            lines.push_back((word == "tessellatenurbs" ? "create nurbsCube QorModifier" : "create polyCube QorModifier") +
                            name);
            lines.push_back("trAdd " + word);
        }
        return lines;
    }

    static std::vector<std::pair<std::string, std::string>> AnalyticWords() {
        return {{"sphere", "QorModifierCtrSphereUniform"},
                {"quadric", "QorModifierCtrQuadric"},
                {"torus", "QorModifierCtrTorusAlgebraic"},
                {"heightfield", "QorModifierCtrHeightField"}};
    }
    static std::vector<std::pair<std::string, std::string>> TexturingWords() {
        return {{"displacement", "Displacement"}, {"mapping", "Mapping"},
                {"subdivide", "Subdivide"},       {"tessellate", "Tessellate"},
                {"tessellatenurbs", "TessellateNURBS"}};
    }

    // The constructors that sweep source curves, each with the word that creates it.
    static std::vector<std::pair<std::string, std::string>> SweepWords() {
        return {{"polyLathe", "QorModifierCtrLathePoly"},     {"nurbsLathe", "QorModifierCtrLatheNURBS"},
                {"polyExtrude", "QorModifierCtrExtrudePoly"}, {"nurbsExtrude", "QorModifierCtrExtrudeNURBS"},
                {"polyBevel", "QorModifierCtrBevelPoly"},     {"nurbsBevel", "QorModifierCtrBevelNURBS"},
                {"polyCookie", "QorModifierCtrCookiePoly"},   {"polyText", "QorModifierCtrText"}};
    }

    // The constructors that keep lists of other nodes or a finished resource.
    static std::vector<std::pair<std::string, std::string>> ListWords() {
        // The Curves nodes last: a loft or planar object takes the selected curve as its source.
        return {{"polyPlanar", "QorModifierCtrPlanarPoly"},   {"rawPlane", "QorModifierCtrCollapsed"},
                {"polyLoft", "QorModifierCtrLoftPoly"},       {"nurbsLoft", "QorModifierCtrLoftNURBS"},
                {"polyBirail", "QorModifierCtrBirailPoly"},   {"nurbsBirail", "QorModifierCtrBirailNURBS"},
                {"boolean", "QorModifierCtrBoolean"},         {"morphObjects", "QorModifierCtrMorphObjects"},
                {"morphCurves", "QorModifierCtrMorphCurves"}, {"curves", "QorModifierCtrCurves"}};
    }

    void SetUp() override {
        // Time and auto key belong to a shared object that outlives the fixture, so they are set
        // here and again in TearDown to keep one test from affecting the next.
        QorAnimationTime::Get().SetCurrentTime(0.0);
        QorAnimationTime::Get().SetAutoKey(false);
        for (const std::string& line : SceneScript()) {
            const commands_test::Outcome outcome = Run(line);
            // A failed line ends SetUp at once. GoogleTest then skips the test body but still runs
            // TearDown, which must therefore cope with a half-finished setup.
            ASSERT_TRUE(outcome.done) << line << ": " << outcome.text;
        }
        // A new node shows its constructor, as the page does when the entry is chosen.
        for (const char* prefix : {"QorModifierCtr", "QorModifierCtrNURBS"})
            for (const char* primitive : {"Plane", "Cube", "Cone", "Cylinder", "Sphere", "Torus", "Teapot"}) {
                QorModifierStack& stack = Node(std::string(prefix) + primitive)->GetStack();
                // Only a stack without a current modifier is changed. Modifier returns the current
                // one, so without this step it would give null for such a node.
                if (stack.GetCurrent() == nullptr)
                    stack.SetCurrent(stack.GetEntry(0)->modifier);
            }
        for (const auto& [word, name] : Join(SweepWords(), ListWords())) {
            QorModifierStack& stack = Node(name)->GetStack();
            if (stack.GetCurrent() == nullptr)
                stack.SetCurrent(stack.GetEntry(0)->modifier);
        }
        // The nodes made with trAdd are in none of these passes; their current modifier is
        // whatever the script left.
        for (const auto& [word, name] : AnalyticWords()) {
            QorModifierStack& stack = Node(name)->GetStack();
            if (stack.GetCurrent() == nullptr)
                stack.SetCurrent(stack.GetEntry(0)->modifier);
        }
        // Creating the scene must not count as undo records of the test, so the clearing comes
        // after the last script line.
        global.GetHistory().Clear();
        // Room for every record a test makes.
        global.GetHistory().SetDepth(1000);
        // The factory is a member of this fixture, installed by address, and has to be taken out
        // again before the fixture dies.
        QorEditPanelFactory::Install(&factory_);
        focus_.view = host_.View();
        global.GetEditingState()->SetViewFocus(&focus_);
        host_.show();
        // Qt gives keyboard focus only within an active window, and TypeAndTab depends on real
        // focus changes.
        ASSERT_TRUE(vantor_test::user::Activate(&host_));
    }

    // The first list is taken by value, so the caller's list stays as it was; its entries come
    // first in the result, followed by the second's in order.
    template <typename List> static List Join(List first, const List& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    void TearDown() override {
        // The dialog goes first, while the factory and view focus it was opened with are still
        // installed.
        host_.Drop();
        global.GetEditingState()->SetViewFocus(nullptr);
        QorEditPanelFactory::Install(nullptr);
        QorAnimationTime::Get().SetCurrentTime(0.0);
        QorAnimationTime::Get().SetAutoKey(false);
    }

    QorWorldNode* Node(const std::string& engineClass) const {
        return global.GetWorld()->FindNodeByName(QorString(engineClass.c_str()), false);
    }
    // Null both when no such node is found and when its stack has nothing current.
    QorModifier* Modifier(const std::string& engineClass) const {
        QorWorldNode* node = Node(engineClass);
        return node != nullptr ? node->GetStack().GetCurrent() : nullptr;
    }
    // Opens the dialog of the node through the host and marks the counters.
    CQorEditParameterDialog* Open(const std::string& engineClass) {
        // Pending events are run before the marking, so that work caused by opening the dialog is
        // not counted as the test's. The result is null if the host shows no dialog of this type.
        host_.ShowNode(Node(engineClass));
        QApplication::processEvents();
        Mark();
        return dynamic_cast<CQorEditParameterDialog*>(host_.Dialog());
    }
    CQorEditParameterDialog* Dialog() const { return dynamic_cast<CQorEditParameterDialog*>(host_.Dialog()); }

    void Mark() {
        // The log drops its oldest entries when full, which would move a kept index: it starts empty.
        global.GetEventLog().RemoveOldest(global.GetEventLog().GetCount());
        logMark_ = 0;
        undoMark_ = global.GetHistory().GetUndoCount();
        QorModifier* modifier = Dialog() != nullptr ? Dialog()->GetObject() : nullptr;
        // Without a dialog, modifier or stack the mark is 0, and Evaluations makes the same checks
        // before it subtracts.
        evaluationMark_ =
            modifier != nullptr && modifier->GetStack() != nullptr ? modifier->GetStack()->GetEvaluationCount() : 0;
    }
    // Since the mark.
    int Records() const { return global.GetHistory().GetUndoCount() - undoMark_; }
    // Reads the stack of the dialog open now. If another node's dialog was opened without a new
    // Mark, the result would mix the counts of two stacks.
    int64_t Evaluations() const {
        QorModifier* modifier = Dialog() != nullptr ? Dialog()->GetObject() : nullptr;
        return modifier != nullptr && modifier->GetStack() != nullptr
                   ? modifier->GetStack()->GetEvaluationCount() - evaluationMark_
                   : 0;
    }
    // One entry per matching message in log order, so a sender that posted twice appears twice.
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
    int Messages(int32_t id) const { return static_cast<int>(Senders(id).size()); }
    std::string NewestRecordText() const {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        // An empty history gives an empty text instead of a null access.
        return record != nullptr ? record->GetDescription().ToStdString() : "";
    }

    // This and the next two look in the open dialog and dereference it, so Open must have
    // succeeded first.
    CQorParameterEdit* Edit(int32_t id) const { return Control<CQorParameterEdit>(*Dialog(), id); }
    CQorGliderControl* Glider(int32_t id) const { return Control<CQorGliderControl>(*Dialog(), id); }
    CQorCheckButton* Check(int32_t id) const { return Control<CQorCheckButton>(*Dialog(), id); }

    // Types the text into the field and moves the focus on with Tab.
    void TypeAndTab(int32_t id, const char* text) {
        CQorParameterEdit* edit = Edit(id);
        edit->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Selecting comes after the focus change has been processed, so the typed keys replace the
        // old text: "2.5" typed over "10" leaves "2.5" and not a mix of both.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    double Value(const char* parameter) const {
        // The 0.0 remains if ReadVariable writes nothing. The parameter itself must exist, since
        // the result of Find is used unchecked.
        double value = 0.0;
        Dialog()->GetObject()->GetAnimatable().Find(QorString(parameter))->ReadVariable(value);
        return value;
    }
    QorController* Track(const char* parameter) const {
        return Dialog()->GetObject()->GetAnimatable().Find(QorString(parameter));
    }

    // Members are destroyed in reverse order, so host_ goes before the follower, focus and factory
    // declared above it. Keep it below them.
    QorQtEditPanelFactory factory_;
    RecordingViewFocus focus_;
    // Can take global here because the base class is fully built before any member.
    TimeFollower follower_{global};
    ParameterDialogHost host_;
    int logMark_ = 0;
    int undoMark_ = 0;
    int64_t evaluationMark_ = 0;
};

} // namespace dialogs_test

namespace dialogs_test {

// Plain mouse events on a control, as a pointer held down and moved over it would send them.
inline void SendMouse(QWidget& control, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    // The global position is worked out from the local one so that the two agree. By Qt's
    // convention a move passes NoButton as button and the pressed ones in held, while a release no
    // longer lists its button in held.
    QMouseEvent event(type, at, control.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
}

} // namespace dialogs_test
