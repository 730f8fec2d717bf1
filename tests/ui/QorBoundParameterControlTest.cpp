// The lifetimes of controls and controllers: whichever goes first, the other is never reached.

#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorQtControlExchange.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"
#include "core/QorHistoryManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace {

using controls_test::Parameters;
using controls_test::RecordingParent;

// Sends one full click straight to the control, without the event queue, so the handlers have run
// when it returns. The point (6, 4) has to lie inside the control, which the caller's resize must
// see to.
void Click(QWidget& control, Qt::MouseButton button) {
    const QPoint at(6, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, control.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
    // Qt's held-button set describes the state after the event, so a release of the sole button
    // carries NoButton where the press carries the button.
    QMouseEvent release(QEvent::MouseButtonRelease, at, control.mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &release);
}

class Lifetimes : public controls_test::WithBus {};

// Both controls are bound to the same float track, so each has to clear its own pointer in the
// controller when it is deleted.
TEST_F(Lifetimes, DestroyedControlsLeaveTheControllerBeforeAnUndoReachesThem) {
    QorHistoryManager history(&bus_);
    Parameters params;
    RecordingParent panel;
    auto* edit = new CQorParameterEdit(&panel, Parameters::kFloatEdit);
    auto* glider = new CQorGliderControl(&panel, Parameters::kFloatSlider);
    params.table.BindControl(Parameters::kFloatEdit, edit);
    params.table.BindSpinner(Parameters::kFloatSlider, glider, 0.01, 0.01);
    QorQtControlExchange exchange(panel, false);
    params.table.DoDataExchange(exchange);
    QorController* track = params.Track(2);
    ASSERT_EQ(track->GetEditControl(), edit);
    ASSERT_EQ(track->GetSliderControl(), glider);

    // The state is recorded before the key is set, which is why one undo brings the key count back
    // to 0.
    track->RecordChangeForUndo();
    track->SetKeyAtCurrentTime();
    delete edit;
    delete glider;
    EXPECT_EQ(track->GetEditControl(), nullptr);
    EXPECT_EQ(track->GetSliderControl(), nullptr);
    ASSERT_EQ(history.GetUndoCount(), 1);
    // With both controls gone, this undo changes the track while there is nothing left to refresh.
    // A pointer still kept by the controller would be used here.
    history.Undo();
    EXPECT_EQ(track->GetKeyCount(), 0);
}

// The parameters sit in a unique_ptr so that the controllers can be destroyed while the panel and
// its controls live on.
TEST_F(Lifetimes, AControllerThatGoesIsForgottenByItsControls) {
    auto params = std::make_unique<Parameters>();
    RecordingParent panel;
    auto* edit = new CQorParameterEdit(&panel, Parameters::kIntEdit);
    auto* glider = new CQorGliderControl(&panel, Parameters::kIntSlider);
    glider->resize(13, 20);
    panel.Listen(glider);
    params->table.BindControl(Parameters::kIntEdit, edit);
    params->table.BindSpinner(Parameters::kIntSlider, glider, 0.01, 1);
    ASSERT_EQ(glider->GetController(), params->Track(0));
    params.reset();
    EXPECT_EQ(edit->GetController(), nullptr);
    EXPECT_EQ(glider->GetController(), nullptr);
    // The next gesture changes nothing and still reports itself.
    Click(*glider, Qt::LeftButton);
    Click(*glider, Qt::RightButton);
    // Each click gives the same three codes in the same order, whichever button was used and with
    // no controller bound.
    EXPECT_EQ(panel.Codes(), (std::vector<int>{0x100, 0x400, 0x200, 0x100, 0x400, 0x200}));
    // Typing and leaving requests nothing of anybody.
    edit->setText("3");
    delete edit;
}

// Binding to the second table must also clear the first controller's slider pointer. Otherwise two
// controllers would both hold the one glider.
TEST_F(Lifetimes, RebindingMovesTheControlToItsNewController) {
    Parameters first;
    Parameters second;
    CQorGliderControl glider;
    first.table.BindSpinner(Parameters::kDoubleSlider, &glider, 0.01, 0.01);
    second.table.BindSpinner(Parameters::kDoubleSlider, &glider, 0.01, 0.01);
    EXPECT_EQ(first.Track(3)->GetSliderControl(), nullptr);
    EXPECT_EQ(second.Track(3)->GetSliderControl(), &glider);
    EXPECT_EQ(glider.GetController(), second.Track(3));
}

} // namespace
