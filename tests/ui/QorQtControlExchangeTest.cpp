// The exchange between a panel's parameter controls and an animatable table: values both ways,
// clamping, unreadable text, key requests and the key-state colours.

#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorColorComboBox.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorQtControlExchange.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"
#include "support/TestDisplay.h"
#include "core/QorMessageIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using controls_test::Parameters;
using controls_test::RecordingParent;

// A panel with an edit for every track but the bool one, which has a check button.
class ExchangePanel : public controls_test::WithBus {
protected:
    // The base set-up runs before the controls are made. Each control is then bound to the table
    // under its id, for the exchange, and watched by the panel, which records the codes it sends.
    void SetUp() override {
        WithBus::SetUp();
        auto* layout = new QVBoxLayout(&panel);
        for (int32_t id :
             {Parameters::kIntEdit, Parameters::kFloatEdit, Parameters::kDoubleEdit, Parameters::kUnclampedEdit}) {
            auto* edit = new CQorParameterEdit(&panel, id);
            layout->addWidget(edit);
            params.table.BindControl(id, edit);
            panel.Listen(edit);
        }
        check = new CQorCheckButton("Enabled", &panel, Parameters::kBoolEdit);
        layout->addWidget(check);
        params.table.BindControl(Parameters::kBoolEdit, check);
        panel.Listen(check);
    }

    // Finds an edit by its controlId property. The bool track's id gives nullptr, because its
    // control is a check button, so Text may be used only with ids that have an edit.
    CQorParameterEdit* Edit(int32_t id) {
        for (auto* edit : panel.findChildren<CQorParameterEdit*>())
            if (edit->property("controlId").toInt() == id)
                return edit;
        return nullptr;
    }
    QString Text(int32_t id) { return Edit(id)->text(); }

    // Fills the controls (false) or reads them (true); the id of a control that could not be read.
    int32_t Exchange(bool reading) {
        // A new exchange is made for each pass, so a failure from an earlier pass cannot show up
        // in this result. 0 means that no control failed.
        QorQtControlExchange exchange(panel, reading);
        params.table.DoDataExchange(exchange);
        return exchange.GetFailedControl();
    }

    // Types into the field and leaves it, as the user does.
    void TypeAndLeave(int32_t id, const QString& text) {
        CQorParameterEdit* edit = Edit(id);
        // With the old text selected, the first key replaces it instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // The focus event is sent directly, so the panel need not be shown or active for the field
        // to be left.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // Members are destroyed in reverse order, so the panel and its controls go while the table
    // they are bound to still exists.
    Parameters params;
    RecordingParent panel;
    CQorCheckButton* check = nullptr;
};

TEST_F(ExchangePanel, FillingShowsEveryTypeInTheCLocale) {
    params.angle = 1.25f;
    params.amount = 0.5;
    EXPECT_EQ(Exchange(false), 0);
    // The 5 here and the 7 below are the values Parameters starts with; only angle and amount were
    // set by the test.
    EXPECT_EQ(Text(Parameters::kIntEdit), "5");
    EXPECT_EQ(Text(Parameters::kFloatEdit), "1.25");
    EXPECT_EQ(Text(Parameters::kDoubleEdit), "0.5");
    EXPECT_EQ(Text(Parameters::kUnclampedEdit), "7");
    EXPECT_FALSE(check->IsChecked());
    // Changing the value alone does not reach the button; the next filling exchange carries it
    // over.
    params.enabled = 1;
    Exchange(false);
    EXPECT_TRUE(check->IsChecked());
}

// Fault: every exchange set each field's colours again and so repainted every field of the page,
// changed or not; a page that shows its values again after each burst of words paid for all.
TEST_F(ExchangePanel, AnExchangeRepaintsOnlyTheFieldsItChanges) {
    // Counts the paint events of the widget it is installed on. Returning false lets the event go
    // on, so the field still paints as usual.
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
        int count = 0;
    };
    panel.show();
    // An unexposed window gets no paint events, and the zero counts below would then prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, vantor_test::kWindowWaitMs));
    Exchange(false);
    // The first fill sets texts and colours, so its paints are worked off before the counters are
    // installed.
    QApplication::processEvents();
    PaintCounter amount;
    PaintCounter angle;
    Edit(Parameters::kDoubleEdit)->installEventFilter(&amount);
    Edit(Parameters::kFloatEdit)->installEventFilter(&angle);
    Exchange(false);
    // Repaints are queued, so they must be processed before the counts mean anything.
    QApplication::processEvents();
    EXPECT_EQ(amount.count, 0);
    EXPECT_EQ(angle.count, 0);
    params.amount = 0.75;
    Exchange(false);
    QApplication::processEvents();
    // How many paints one change causes is left open; it is enough that this field had some and
    // its neighbour had none.
    EXPECT_GT(amount.count, 0);
    EXPECT_EQ(angle.count, 0);
    EXPECT_EQ(Text(Parameters::kDoubleEdit), "0.75");
}

// One typed text and its outcome. expected is a double for each track type, and name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct ReadCase {
    const char* name;
    int32_t id;
    const char* typed;
    double expected;
    // The field afterwards: ints are always shown again, other values only when clamped.
    const char* shown;
    bool fails;
};

// Typing 150 into the int field stores its maximum 100 and shows it. Text that cannot be read
// leaves the value alone: the int field goes back to 5, the others keep what was typed. 1e300 is a
// valid double but too large for a float, so the float track refuses it and stays at 1.
const ReadCase kReadCases[] = {
    {"IntInRange", Parameters::kIntEdit, "42", 42, "42", false},
    {"IntAboveMaximumClamped", Parameters::kIntEdit, "150", 100, "100", false},
    {"IntBelowMinimumClamped", Parameters::kIntEdit, "-3", 0, "0", false},
    {"IntOverflowKept", Parameters::kIntEdit, "99999999999", 5, "5", true},
    {"IntFractionKept", Parameters::kIntEdit, "2.5", 5, "5", true},
    {"FloatClamped", Parameters::kFloatEdit, "-20", -10, "-10", false},
    {"FloatBeyondFloatKept", Parameters::kFloatEdit, "1e300", 1, "1e300", true},
    {"FloatCommaIsNoDecimalPoint", Parameters::kFloatEdit, "2,5", 1, "2,5", true},
    {"DoubleRead", Parameters::kDoubleEdit, " 0.25 ", 0.25, " 0.25 ", false},
    {"DoubleNaNKept", Parameters::kDoubleEdit, "nan", 0.5, "nan", true},
    {"DoubleInfinityKept", Parameters::kDoubleEdit, "inf", 0.5, "inf", true},
    {"DoubleLettersKept", Parameters::kDoubleEdit, "abc", 0.5, "abc", true},
    {"UnclampedAsTyped", Parameters::kUnclampedEdit, "-12345", -12345, "-12345", false},
};

class ExchangeReading : public ExchangePanel, public testing::WithParamInterface<ReadCase> {};

TEST_P(ExchangeReading, ReadsClampsOrKeepsTheValue) {
    const ReadCase& c = GetParam();
    Exchange(false);
    Edit(c.id)->setText(c.typed);
    // The other fields still hold what the fill wrote, so a failure can only come from the field
    // under test.
    const int32_t failed = Exchange(true);
    double value = 0;
    // Picks the member that belongs to the control's id; the default branch is the unclamped edit,
    // stored in seed.
    switch (c.id) {
    case Parameters::kIntEdit:
        value = params.count;
        break;
    case Parameters::kFloatEdit:
        value = params.angle;
        break;
    case Parameters::kDoubleEdit:
        value = params.amount;
        break;
    default:
        value = params.seed;
        break;
    }
    EXPECT_DOUBLE_EQ(value, c.expected);
    EXPECT_EQ(Text(c.id), QString(c.shown));
    EXPECT_EQ(failed, c.fails ? c.id : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeReading, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangePanel, AnUnreadableFieldNamesItselfAndTheOthersAreStillRead) {
    Exchange(false);
    Edit(Parameters::kDoubleEdit)->setText("abc");
    Edit(Parameters::kIntEdit)->setText("12");
    Edit(Parameters::kFloatEdit)->setText("x");
    // Made here instead of through the helper because the failed widget is asked for as well as
    // the id.
    QorQtControlExchange exchange(panel, true);
    params.table.DoDataExchange(exchange);
    EXPECT_TRUE(exchange.HasFailed());
    // Two fields are unreadable but one is reported, the float, although the double's text was set
    // first. The int is still read as 12, and the two failed tracks keep 1 and 0.5.
    EXPECT_EQ(exchange.GetFailedControl(), Parameters::kFloatEdit);
    EXPECT_EQ(exchange.GetFailedWidget(), Edit(Parameters::kFloatEdit));
    EXPECT_EQ(params.count, 12);
    EXPECT_FLOAT_EQ(params.angle, 1.0f);
    EXPECT_DOUBLE_EQ(params.amount, 0.5);
}

TEST_F(ExchangePanel, TheCheckButtonIsReadIntoTheByte) {
    Exchange(false);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    Exchange(true);
    // The button was filled as unchecked, so the click turns it on and the reading pass stores
    // that as 1.
    EXPECT_EQ(params.enabled, 1);
}

TEST_F(ExchangePanel, KeyColoursFollowTheTimeOnEveryExchange) {
    CQorParameterEdit* edit = Edit(Parameters::kIntEdit);
    // Never exchanged: yellow on blue.
    EXPECT_EQ(edit->GetBackColor(), QColor(255, 255, 0));
    EXPECT_EQ(edit->GetTextColor(), QColor(0, 0, 255));
    EXPECT_EQ(check->GetBackColor(), QColor(255, 255, 0));

    struct Step {
        double time;
        bool reading;
        QColor expected;
    };
    Exchange(false);
    // This is the colour of a track without a key; it replaces the yellow at the first exchange
    // and is also written into the palette, which Qt paints from.
    EXPECT_EQ(edit->GetBackColor(), QColor(255, 232, 172));
    EXPECT_EQ(edit->GetTextColor(), QColor(Qt::black));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 232, 172));
    EXPECT_EQ(check->GetBackColor(), QColor(255, 232, 172));

    params.Track(0)->SetKeyAtCurrentTime();
    // The key is set before the time moves. Times 0.0, 0.25 and 0.4 count as on the key, 0.5 and
    // -0.7 as off it, so the match has a tolerance. Reading and filling passes are mixed because
    // both must update the colour, and the last step shows that it changes back.
    const Step steps[] = {
        {0.0, false, QColor(255, 128, 64)}, {0.4, true, QColor(255, 128, 64)},   {0.5, false, QColor(255, 180, 80)},
        {-0.7, true, QColor(255, 180, 80)}, {0.25, false, QColor(255, 128, 64)},
    };
    for (const Step& step : steps) {
        // The time has to be moved before the exchange, which is where the colour is chosen.
        QorAnimationTime::Get().SetCurrentTime(step.time);
        Exchange(step.reading);
        EXPECT_EQ(edit->GetBackColor(), step.expected) << step.time;
    }
    // The other tracks have no key.
    EXPECT_EQ(Edit(Parameters::kFloatEdit)->GetBackColor(), QColor(255, 232, 172));
}

TEST_F(ExchangePanel, TypingAndLeavingWithAutoKeySetsAKeyAtTheNextSavingExchange) {
    QorAnimationTime::Get().SetAutoKey(true);
    QorAnimationTime::Get().SetCurrentTime(3.0);
    Exchange(false);
    TypeAndLeave(Parameters::kFloatEdit, "2.5");
    // Leaving the edited field only marks the track; the key count is still 0 until a reading
    // exchange stores the value.
    EXPECT_TRUE(params.Track(2)->GetFlags() & QorController::kFlagKeyOnChange);
    EXPECT_EQ(params.Track(2)->GetKeyCount(), 0);
    Exchange(true);
    // The reading pass stores 2.5 and then has it keyed at the current time 3.0, with one update
    // message. A further pass without new typing adds no second message.
    ASSERT_EQ(params.Track(2)->GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(params.Track(2)->GetKey(0)->GetValue(), 2.5f);
    EXPECT_FLOAT_EQ(params.Track(2)->GetKey(0)->GetTime(), 3.0f);
    EXPECT_EQ(SendersOf(QOR_MESSAGE_ANIMATION_UPDATE), std::vector<std::string>{"QorAnimatable"});
    // The request is used up.
    Exchange(true);
    EXPECT_EQ(SendersOf(QOR_MESSAGE_ANIMATION_UPDATE).size(), 1u);
    // The current time is still 3.0, the time of the key, so the field has the on-key colour.
    EXPECT_EQ(Edit(Parameters::kFloatEdit)->GetBackColor(), QColor(255, 128, 64));
}

TEST_F(ExchangePanel, LeavingAnUntouchedFieldRequestsNoKey) {
    QorAnimationTime::Get().SetAutoKey(true);
    Exchange(false);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(Edit(Parameters::kIntEdit), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Edit(Parameters::kIntEdit), &out);
    // Auto key is on and the field was left, yet the count stays 0: it takes an edit, not just a
    // focus change, to request a key.
    Exchange(true);
    EXPECT_EQ(params.Track(0)->GetKeyCount(), 0);
    EXPECT_TRUE(SendersOf(QOR_MESSAGE_ANIMATION_UPDATE).empty());
    // Focus in and out are the field's gesture.
    EXPECT_EQ(panel.received,
              (std::vector<std::pair<int, int>>{{Parameters::kIntEdit, 0x100}, {Parameters::kIntEdit, 0x200}}));
}

TEST_F(ExchangePanel, EnterInAFieldRequestsNothingUntilTheFocusGoes) {
    QorAnimationTime::Get().SetAutoKey(true);
    Exchange(false);
    CQorParameterEdit* edit = Edit(Parameters::kIntEdit);
    edit->selectAll();
    QTest::keyClicks(edit, "9");
    QTest::keyClick(edit, Qt::Key_Return);
    // Return neither requests a key nor clears the edited mark. Both happen at the focus loss
    // below, so an entry confirmed and then left asks once.
    EXPECT_FALSE(params.Track(0)->GetFlags() & QorController::kFlagKeyOnChange);
    EXPECT_TRUE(edit->IsEdited());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_TRUE(params.Track(0)->GetFlags() & QorController::kFlagKeyOnChange);
    EXPECT_FALSE(edit->IsEdited());
    // The typed change was reported once.
    EXPECT_EQ(panel.Codes(), (std::vector<int>{0x300, 0x200}));
}

TEST_F(ExchangePanel, WithoutAutoKeyNothingIsRequested) {
    Exchange(false);
    TypeAndLeave(Parameters::kIntEdit, "9");
    Exchange(true);
    // The typed value is stored as usual; auto key decides only whether a key goes with it.
    EXPECT_EQ(params.count, 9);
    EXPECT_EQ(params.Track(0)->GetKeyCount(), 0);
}

TEST_F(ExchangePanel, ControlsFoundByIdWhenTheTableBoundNone) {
    // A second table with the same ids but no bound controls. The exchange must then find each
    // control in the panel by its id, which is how 77 reaches the int field.
    Parameters other;
    QorQtControlExchange exchange(panel, false);
    other.count = 77;
    other.table.DoDataExchange(exchange);
    EXPECT_EQ(Text(Parameters::kIntEdit), "77");
    // Coloured, but it does not take a controller that does not keep it.
    EXPECT_EQ(Edit(Parameters::kIntEdit)->GetController(), params.Track(0));
}

TEST_F(ExchangePanel, AnEditableComboBoxIsColouredAndAsksForAKeyLikeAnEdit) {
    QorAnimationTime::Get().SetAutoKey(true);
    RecordingParent other;
    // This parent holds one control, so the table's other tracks have none here and the exchange
    // must pass over them.
    auto* combo = new CQorColorComboBox(&other, Parameters::kUnclampedEdit);
    combo->setEditable(true);
    other.Listen(combo);
    Parameters table;
    table.table.BindControl(Parameters::kUnclampedEdit, combo);
    EXPECT_EQ(combo->GetBackColor(), QColor(255, 255, 0));
    QorQtControlExchange fill(other, false);
    table.table.DoDataExchange(fill);
    EXPECT_EQ(combo->currentText(), "7");
    EXPECT_EQ(combo->GetBackColor(), QColor(255, 232, 172));
    EXPECT_EQ(combo->palette().color(QPalette::Base), QColor(255, 232, 172));
    combo->lineEdit()->selectAll();
    // Keys go to the inner line edit, while the focus loss is sent to the combo box itself, as
    // that is the control that requests the key.
    QTest::keyClicks(combo->lineEdit(), "-40");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(combo, &out);
    EXPECT_TRUE(table.Track(4)->GetFlags() & QorController::kFlagKeyOnChange);
    QorQtControlExchange read(other, true);
    table.table.DoDataExchange(read);
    // The track has no limits, so -40 is stored as typed, and the same pass sets the requested
    // key.
    EXPECT_EQ(table.seed, -40);
    EXPECT_EQ(table.Track(4)->GetKeyCount(), 1);
    EXPECT_EQ(other.Codes().back(), 0x200);
}

} // namespace
