/*
 * Checks the global editing record: its reset state, the folders it derives, the button messages
 * its setters send, its generated node names and its saved chunk. A setter stores its value and
 * then tells the tool bars through the global bus, first turning a whole group of buttons off and
 * then the chosen ones on, so most tests compare exact message lists. Building or loading a record
 * also broadcasts, and tests that want only the messages of one call clear the recorder just
 * before it. The chunk tests fill a record, save it and load the bytes, whole or damaged, into
 * another.
 */
#include "scene/QorStructGlobal.h"

#include "core/QorMessageIds.h"
#include "platform/QorPaths.h"

#include "core/ChunkTestSupport.h"
#include "core/GlobalBusGuard.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using vantor_test::GlobalBusGuard;
using vantor_test::Hex;
using vantor_test::SentMessage;

const char* const kGlobalSender = "QorStructGlobal";

// The parameter is 1 in all of them. The data is 0 or 1 for a button that goes up or down, and the
// tool code in the message about the view mode.
SentMessage SentByGlobal(int32_t id, intptr_t data) {
    return {kGlobalSender, id, 1, data};
}

// The tool buttons turned off by every SetTool, in their order.
const int32_t kToolButtonsOff[36] = {
    0x1420, 0x1421, 0x1422, 0x1423, 0x1430, 0x1600, 0x1610, 0x1611, 0x1800, 0x1801, 0x1802, 0x1803,
    0x1810, 0x1811, 0x1812, 0x1813, 0x1814, 0x1815, 0x1816, 0x1817, 0x1818, 0x1819, 0x1820, 0x1821,
    0x1822, 0x1A00, 0x1A10, 0x1A11, 0x1A12, 0x1A13, 0x1A14, 0x1A15, 0x1A16, 0x1A17, 0x1A18, 0x1A19,
};

// Builds the full list one SetTool must send: 36 buttons off, then those of the tool on, then one
// view mode message with the code. With two buttons down that makes 39.
std::vector<SentMessage> ToolMessages(int32_t code, std::vector<int32_t> down) {
    std::vector<SentMessage> expected;
    for (int32_t id : kToolButtonsOff)
        expected.push_back(SentByGlobal(id, 0));
    for (int32_t id : down)
        expected.push_back(SentByGlobal(id, 1));
    expected.push_back(SentByGlobal(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, code));
    return expected;
}

// Sets a variable of the process for one scope and puts the earlier state back at its end, so that
// other tests do not inherit it.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before the new value is set, because the pointer from getenv may not survive a
        // call to setenv.
        old_ = had_ ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        // A variable that did not exist is removed again, not left behind as an empty one.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must live as long as this object; a string literal
    // does.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// --- Reset and folders --------------------------------------------------------------------------

TEST(QorStructGlobal, ResetGivesEveryFieldItsValue) {
    // Nothing calls Reset here: the constructor alone must give these values.
    QorStructGlobal record;
    EXPECT_EQ(record.GetTool(), 0);
    EXPECT_EQ(record.GetAxisConstraint(), 0);
    EXPECT_EQ(record.editingLevel, 0);
    EXPECT_EQ(record.viewInteractionMode, 0);
    EXPECT_EQ(record.referencePoint.w, 1.0);
    EXPECT_EQ(record.pivotLock, 0);
    EXPECT_EQ(record.activeView, 0);
    EXPECT_FALSE(record.HasEditFocus());
    EXPECT_EQ(record.showFilter, QorDisplayFilter());
    EXPECT_EQ(record.selectableFilter, QorDisplayFilter());
    EXPECT_EQ(record.GetSnapMode(), 0);
    EXPECT_EQ(record.GetAngleSnapMode(), 0);
    EXPECT_EQ(record.GetScaleSnapMode(), 0);
    EXPECT_EQ(record.pickPending, 0);
    EXPECT_EQ(record.pickRequest, 0);
    EXPECT_TRUE(record.pickPrompt.IsEmpty());
    // Counters start at 1 because they hold the next number to be used in a name.
    for (int32_t counter : record.nameCounters)
        EXPECT_EQ(counter, 1);
    for (uint8_t flag : record.toolBarFlags)
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(record.selectedShaderId, -1);
    EXPECT_EQ(record.selectedTextureId, -1);
    EXPECT_EQ(record.selectedMaterialId, -1);
    EXPECT_EQ(record.previewValue, 0);
    EXPECT_EQ(record.previewFlags, (std::array<uint8_t, 7>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(record.treeSortFlags, (std::array<uint8_t, 4>{1, 1, 0, 1}));
    EXPECT_TRUE(record.GetScenePath().IsEmpty());
    EXPECT_EQ(record.scaleFactor, 1.0);
    EXPECT_EQ(record.secondScaleFactor, 1.0);
    EXPECT_EQ(record.GetEditingModifier(), nullptr);
    EXPECT_EQ(record.GetEditingConstrain(), nullptr);
}

TEST(QorStructGlobal, ResetKeepsTheActiveViewAndTheEditFocus) {
    QorStructGlobal record;
    // The active view and the edit focus must survive the Reset below; the prompt, the counter and
    // the scene path set after them must not.
    record.activeView = 3;
    record.SetEditFocus(true, false);
    record.pickPrompt = "Pick a primary boolean object";
    record.nameCounters[5] = 40;
    record.SetScenePath("/tmp/a.yvf");
    record.Reset();
    EXPECT_EQ(record.activeView, 3);
    EXPECT_TRUE(record.HasEditFocus());
    EXPECT_TRUE(record.pickPrompt.IsEmpty());
    EXPECT_EQ(record.nameCounters[5], 1);
    EXPECT_TRUE(record.GetScenePath().IsEmpty());
}

TEST(QorStructGlobal, TwelveDefaultFoldersInTheirOrderBelowTheDataFolder) {
    QorStructGlobal record;
    // The working folder has no trailing slash, while each default folder ends with one.
    const std::string root = QorPaths::DataFolder();
    EXPECT_EQ(record.GetWorkingFolder().ToStdString(), root);
    const char* const names[12] = {"Image Maps", "Exr",     "Fx",     "Hdr",     "Materials", "Models",
                                   "Outputs",    "Photons", "Scenes", "Scripts", "Shaders",   "Textures"};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(record.GetDefaultFolder(i).ToStdString(), root + "/" + names[i] + "/");
    // Ties the constant to the position in the list: Scenes has index 8.
    EXPECT_EQ(record.GetDefaultFolder(QorStructGlobal::kFolderScenes).ToStdString(), root + "/Scenes/");
    // An index outside 0 to 11 gives an empty name.
    EXPECT_TRUE(record.GetDefaultFolder(12).IsEmpty());
    EXPECT_TRUE(record.GetDefaultFolder(-1).IsEmpty());
}

// The folder is taken whole, however long, and without a trailing '/'.
TEST(QorStructGlobal, WorkingFolderHasNoLengthLimit) {
    // 3010 characters, far more than a fixed path buffer would usually take.
    const std::string longFolder = "/tmp/" + std::string(3000, 'v') + "/home";
    {
        // The value ends with two slashes and both must be removed. The variable has to be set
        // before the record is built, as the constructor reads it.
        EnvironmentVariable home("VANTOR_HOME", longFolder + "//");
        QorStructGlobal record;
        EXPECT_EQ(record.GetWorkingFolder().ToStdString(), longFolder);
        EXPECT_EQ(record.GetDefaultFolder(QorStructGlobal::kFolderTextures).ToStdString(), longFolder + "/Textures/");
    }
    // Built after the variable has been restored, so it no longer gets the long folder.
    QorStructGlobal record;
    EXPECT_NE(record.GetWorkingFolder().ToStdString(), longFolder);
}

// --- Tool-bar broadcasts --------------------------------------------------------------------------

TEST(QorStructGlobal, SetToolTurnsEveryToolOffThenItsOwnOn) {
    GlobalBusGuard bus;
    QorStructGlobal record;
    // The index is the tool code, 0 to 14. Code 5 is the one among them that presses two buttons.
    const std::vector<std::vector<int32_t>> down = {
        {0x1420}, {0x1421}, {0x1422}, {0x1423}, {0x1430}, {0x1800, 0x1A00}, {0x1600}, {0x1802},
        {0x1803}, {0x1801}, {0x1820}, {0x1821}, {0x1822}, {0x1610},         {0x1611},
    };
    for (int32_t code = 0; code <= 26; ++code) {
        SCOPED_TRACE(code);
        bus.Forget();
        record.SetTool(code);
        EXPECT_EQ(record.GetTool(), code);
        std::vector<int32_t> expected;
        if (code < 15)
            expected = down[static_cast<size_t>(code)];
        else if (code <= 24)
            expected = {0x1810 + (code - 15), 0x1A10 + (code - 15)};
        EXPECT_EQ(bus.Messages(), ToolMessages(code, expected));
    }
    bus.Forget();
    // A negative code also turns all buttons off and is passed on in the last message.
    record.SetTool(-1);
    EXPECT_EQ(bus.Messages(), ToolMessages(-1, {}));
}

TEST(QorStructGlobal, SetToolFifteenSendsBendOnBothEditors) {
    GlobalBusGuard bus;
    QorStructGlobal record;
    bus.Forget();
    record.SetTool(15);
    // 36 buttons off, two on and the view mode message.
    ASSERT_EQ(bus.Messages().size(), 39u);
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ(bus.Messages()[i].data, 0);
    EXPECT_EQ(bus.Messages()[36], SentByGlobal(0x1810, 1));
    EXPECT_EQ(bus.Messages()[37], SentByGlobal(0x1A10, 1));
    EXPECT_EQ(bus.Messages()[38], SentByGlobal(QOR_MESSAGE_UI_VIEW_MODE_CHANGED, 15));
}

// One of four settings that work alike: a setter, its getter and the four buttons that show it.
struct ChoiceCase {
    const char* what;
    std::function<void(QorStructGlobal&, int32_t)> set;
    std::function<int32_t(const QorStructGlobal&)> get;
    // Id of the first of four consecutive buttons; value v belongs to first + v.
    int32_t first;
};

TEST(QorStructGlobal, AxisAndSnapSettersTurnTheirButtonsOffThenTheChosenOneOn) {
    GlobalBusGuard bus;
    QorStructGlobal record;
    const ChoiceCase cases[] = {
        {"axis", [](auto& r, int32_t v) { r.SetAxisConstraint(v); }, [](auto& r) { return r.GetAxisConstraint(); },
         0x1410},
        {"snap", [](auto& r, int32_t v) { r.SetSnapMode(v); }, [](auto& r) { return r.GetSnapMode(); }, 0x1460},
        {"angle snap", [](auto& r, int32_t v) { r.SetAngleSnapMode(v); }, [](auto& r) { return r.GetAngleSnapMode(); },
         0x1464},
        {"scale snap", [](auto& r, int32_t v) { r.SetScaleSnapMode(v); }, [](auto& r) { return r.GetScaleSnapMode(); },
         0x1468},
    };
    for (const ChoiceCase& c : cases) {
        // 4 and -1 lie outside the four buttons: the value is still stored and the buttons go off,
        // but none comes on.
        for (int32_t value : {0, 2, 3, 4, -1}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(value));
            bus.Forget();
            c.set(record, value);
            EXPECT_EQ(c.get(record), value);
            std::vector<SentMessage> expected;
            for (int32_t i = 0; i < 4; ++i)
                expected.push_back(SentByGlobal(c.first + i, 0));
            if (value >= 0 && value <= 3)
                expected.push_back(SentByGlobal(c.first + value, 1));
            EXPECT_EQ(bus.Messages(), expected);
        }
    }
}

TEST(QorStructGlobal, DisplayFiltersAreBroadcastInTheirOrder) {
    GlobalBusGuard bus;
    QorStructGlobal record;
    // Two kinds are hidden and a third can be seen but not selected, to tell the two filters apart
    // in the messages.
    record.showFilter.curves = 0;
    record.showFilter.grid = 0;
    record.selectableFilter.cameras = 0;
    bus.Forget();
    record.BroadcastDisplayFilters();
    // Each shown kind is reported on two buttons, 0x1442 together with 0x1552 and so on, and the
    // selectable kinds on one each. 0x1453 is 0 because the hidden curves also lose their
    // selectability, and 0x1455 because the cameras were set so.
    const std::vector<SentMessage> expected = {
        SentByGlobal(0x1440, 0), SentByGlobal(0x1441, 0),                                   //
        SentByGlobal(0x1442, 1), SentByGlobal(0x1552, 1), SentByGlobal(0x1443, 0), SentByGlobal(0x1553, 0), //
        SentByGlobal(0x1444, 1), SentByGlobal(0x1554, 1), SentByGlobal(0x1445, 1), SentByGlobal(0x1555, 1), //
        SentByGlobal(0x1446, 1), SentByGlobal(0x1556, 1), SentByGlobal(0x1447, 0), SentByGlobal(0x1557, 0), //
        SentByGlobal(0x1448, 1), SentByGlobal(0x1558, 1),                                   //
        SentByGlobal(0x1450, 0), SentByGlobal(0x1451, 0),                                   //
        SentByGlobal(0x1452, 1), SentByGlobal(0x1453, 0), SentByGlobal(0x1454, 1), SentByGlobal(0x1455, 0), //
        SentByGlobal(0x1456, 0), SentByGlobal(0x1457, 0), SentByGlobal(0x1458, 0),
    };
    EXPECT_EQ(bus.Messages(), expected);
    // The broadcast also writes to the record: hiding curves clears their selectable flag. The
    // hidden grid keeps its own.
    EXPECT_EQ(record.selectableFilter.curves, 0);
    EXPECT_EQ(record.selectableFilter.grid, 1);
}

TEST(QorStructGlobal, HiddenLightsCannotBeSelectedEither) {
    GlobalBusGuard bus;
    QorStructGlobal record;
    record.showFilter.lights = 0;
    // Setting the flag alone sends nothing, so the recorder is empty until the broadcast.
    bus.Forget();
    record.BroadcastDisplayFilters();
    EXPECT_EQ(record.selectableFilter.lights, 0);
    // Of picks the messages with one id, here the button that shows lights; the next line takes
    // the one that makes them selectable.
    EXPECT_EQ(bus.recorder.Of(0x1554), (std::vector<SentMessage>{SentByGlobal(0x1554, 0)}));
    EXPECT_EQ(bus.recorder.Of(0x1454), (std::vector<SentMessage>{SentByGlobal(0x1454, 0)}));
}

TEST(QorStructGlobal, ResetTellsTheToolBarsTheResetState) {
    GlobalBusGuard bus;
    // The bus must exist first, because the constructor already sends the messages examined here.
    QorStructGlobal record;
    std::vector<int32_t> down;
    for (const SentMessage& m : bus.Messages()) {
        EXPECT_EQ(m.sender, kGlobalSender);
        // The view mode message is left out since its data is a tool code, so a 1 there would not
        // mean a pressed button.
        if (m.data == 1 && m.id != QOR_MESSAGE_UI_VIEW_MODE_CHANGED)
            down.push_back(m.id);
    }
    // Selector, axis x, no snaps, and every kind shown and selectable.
    const std::vector<int32_t> expected = {0x1420, 0x1410, 0x1460, 0x1464, 0x1468, 0x1442, 0x1552, 0x1443,
                                           0x1553, 0x1444, 0x1554, 0x1445, 0x1555, 0x1446, 0x1556, 0x1447,
                                           0x1557, 0x1448, 0x1558, 0x1452, 0x1453, 0x1454, 0x1455};
    EXPECT_EQ(down, expected);
}

TEST(QorStructGlobal, WithoutABusNothingIsSentAndNothingBreaks) {
    // Makes sure no bus is installed; the setters must then store their values and skip the
    // sending.
    QorMessageManager::SetGlobal(nullptr);
    QorStructGlobal record;
    record.SetTool(20);
    record.BroadcastDisplayFilters();
    EXPECT_EQ(record.GetTool(), 20);
}

// --- Focus ----------------------------------------------------------------------------------------

class FakeFocus : public QorViewFocus {
public:
    bool exiting = false;
    std::vector<int32_t> focused;
    bool IsExiting() const override { return exiting; }
    void FocusView(int32_t activeView) override { focused.push_back(activeView); }
};

TEST(QorStructGlobal, LeavingAnEditFieldGivesTheActiveViewTheFocusWhenAsked) {
    QorStructGlobal record;
    FakeFocus focus;
    record.SetViewFocus(&focus);
    record.activeView = 2;
    // The first argument says whether an edit field has the focus, the second whether the active
    // view should get it. Entering a field never moves the focus to the view, and leaving does so
    // just when asked, which is why the list is still empty two lines on.
    record.SetEditFocus(true, true);
    record.SetEditFocus(false, false);
    EXPECT_TRUE(focus.focused.empty());
    record.SetEditFocus(false, true);
    EXPECT_EQ(focus.focused, std::vector<int32_t>{2});
    // While the program is exiting the request is dropped, so the count stays at 1.
    focus.exiting = true;
    record.FocusActiveView();
    EXPECT_EQ(focus.focused.size(), 1u);
    // With no focus object set, the call must return without doing anything.
    record.SetViewFocus(nullptr);
    record.FocusActiveView();
}

// --- Editing objects ------------------------------------------------------------------------------

TEST(QorStructGlobal, AnObjectThatGoesAwayForgetsOnlyItself) {
    QorStructGlobal record;
    // Addresses to compare, never read through. The modifier and the constraint share the address
    // of a on purpose: forgetting the modifier must not drop the constraint that has the same
    // address.
    int a = 0, b = 0;
    auto* modifierA = reinterpret_cast<QorModifier*>(&a);
    auto* modifierB = reinterpret_cast<QorModifier*>(&b);
    auto* constrainA = reinterpret_cast<QorConstrain*>(&a);
    record.SetEditingModifier(modifierA);
    record.SetEditingConstrain(constrainA);
    // B is not the one being edited, so the pointer to A must remain.
    record.ForgetModifier(modifierB);
    EXPECT_EQ(record.GetEditingModifier(), modifierA);
    record.ForgetModifier(modifierA);
    EXPECT_EQ(record.GetEditingModifier(), nullptr);
    EXPECT_EQ(record.GetEditingConstrain(), constrainA);
    record.ForgetConstrain(constrainA);
    EXPECT_EQ(record.GetEditingConstrain(), nullptr);
}

TEST(QorStructGlobal, GlobalRecordIsClearedWhenItGoes) {
    {
        QorStructGlobal record;
        QorStructGlobal::SetGlobal(&record);
        EXPECT_EQ(QorStructGlobal::Global(), &record);
        // A second record that was never made global, destroyed in the same scope.
        QorStructGlobal other;
    }
    // The pointer must go back to null with the record it names, or later users would reach a
    // destroyed object.
    EXPECT_EQ(QorStructGlobal::Global(), nullptr);
}

// --- Generated names ------------------------------------------------------------------------------

TEST(QorStructGlobal, BaseNamesOfTheNodeKinds) {
    // The kinds are numbered in groups with gaps between them. A number in a gap, such as 7, 45 or
    // 66, has an empty name, and so has a negative one.
    const std::vector<std::pair<int32_t, const char*>> names = {
        {0, "Poly Plane"},
        {6, "Poly Teapot"},
        {7, ""},
        {10, "Poly Bevel"},
        {17, "Poly Text"},
        {20, "Quick Edit Plane"},
        {22, "Quick Edit Cube"},
        {30, "NURBS Plane"},
        {36, "NURBS Teapot"},
        {40, "NURBS Bevel"},
        {44, "NURBS Loft"},
        {45, ""},
        {50, "Sphere"},
        {53, "HeightField"},
        {60, "Ambient Light"},
        {65, "Sky Light"},
        {66, ""},
        {70, "Camera"},
        {80, "NURBS Curve"},
        {90, "Morph Objects"},
        {91, "Morph Curves"},
        {100, "Boolean"},
        {127, ""},
        {-1, ""},
    };
    for (const auto& [kind, name] : names)
        EXPECT_EQ(QorStructGlobal::GetBaseName(kind).ToStdString(), name) << kind;
}

TEST(QorStructGlobal, GeneratedNameSkipsNamesInUse) {
    QorStructGlobal record;
    const std::set<std::string> taken = {"Poly Cube 1"};
    auto isFree = [&taken](const QorString& name) { return taken.count(name.ToStdString()) == 0; };
    // The counter starts at 1, finds "Poly Cube 1" in use and takes 2. It is then left at 3, the
    // next number to try.
    EXPECT_EQ(record.GenerateNodeName(1, isFree).ToStdString(), "Poly Cube 2");
    EXPECT_EQ(record.nameCounters[1], 3);
    EXPECT_EQ(record.GenerateNodeName(1, isFree).ToStdString(), "Poly Cube 3");
    // Without a test for free names the first number is taken as it is. Kind 7 has no base name,
    // which leaves the space and the number.
    EXPECT_EQ(record.GenerateNodeName(7).ToStdString(), " 1");
    EXPECT_EQ(record.GenerateNodeName(70).ToStdString(), "Camera 1");
}

TEST(QorStructGlobal, GeneratedNamesNeverCollideWithTheWorld) {
    QorStructGlobal record;
    std::set<std::string> world;
    std::mt19937 random(7013);
    // A world that already holds scattered names of the same pattern, some far ahead of the counter.
    for (int i = 0; i < 200; ++i)
        world.insert("Point Light " + std::to_string(1 + random() % 400));
    auto isFree = [&world](const QorString& name) { return world.count(name.ToStdString()) == 0; };
    for (int i = 0; i < 500; ++i) {
        const std::string name = record.GenerateNodeName(62, isFree).ToStdString();
        ASSERT_EQ(world.count(name), 0u) << name;
        // The new name joins the world, so that it counts as taken in the rounds that follow.
        world.insert(name);
    }
}

TEST(QorStructGlobal, GeneratedNameCounterGoesRoundAtTheTopOfItsRange) {
    QorStructGlobal record;
    // The largest number is still used. The counter then starts again at 1, since adding one would
    // overflow a signed integer.
    record.nameCounters[70] = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(record.GenerateNodeName(70).ToStdString(), "Camera 2147483647");
    EXPECT_EQ(record.nameCounters[70], 1);
    // There are 128 kinds, 0 to 127; others get an empty name and have no counter to advance.
    EXPECT_TRUE(record.GenerateNodeName(128).IsEmpty());
    EXPECT_TRUE(record.GenerateNodeName(-3).IsEmpty());
}

// --- Chunk 0x8200 ---------------------------------------------------------------------------------

void FillGlobal(QorStructGlobal& record) {
    // Mostly values that differ from those of Reset, so that a field missing from the chunk shows
    // after loading. The setters also broadcast when a bus is installed.
    record.SetTool(12);
    record.SetAxisConstraint(2);
    record.editingLevel = 1;
    record.viewInteractionMode = 3;
    record.showFilter.grid = 0;
    record.selectableFilter.lights = 0;
    record.SetSnapMode(1);
    record.SetAngleSnapMode(2);
    record.SetScaleSnapMode(3);
    record.pickPending = 1;
    record.pickRequest = 0x1042;
    record.pickPrompt = "Pick";
    record.scaleFactor = 2.5;
    // Counter i holds i + 10, so the last one, 127, holds 137 and its place in the chunk can be
    // recognised.
    for (int32_t i = 0; i < QorStructGlobal::kNameKindCount; ++i)
        record.nameCounters[static_cast<size_t>(i)] = i + 10;
    record.selectedShaderId = 4;
    record.selectedTextureId = 5;
    record.selectedMaterialId = 6;
    record.treeSortFlags = {0, 1, 1, 0};
}

TEST(QorStructGlobal, ChunkLayoutIsPackedInTheTabledOrder) {
    QorStructGlobal record;
    FillGlobal(record);
    const std::vector<uint8_t> bytes = SaveBytes(record);
    // 8 bytes of header and 605 of data. The size depends on the pick prompt, which has four
    // characters here.
    ASSERT_EQ(bytes.size(), 605u + 8u);
    // Little-endian words: the tag 0x8200, the length 0x265, which is 613, then tool 12, axis 2,
    // level 1 and interaction mode 3.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24),
              Hex("00 82 00 00 65 02 00 00 0C 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00"));
    // The show filter: grid before pivots.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 52),
              Hex("10 85 00 00 0E 00 00 00 01 01 01 01 00 01  10 85 00 00 0E 00 00 00 01 01 00 01 01 01"));
    EXPECT_EQ(I32At(bytes, 52), 1);
    EXPECT_EQ(I32At(bytes, 56), 2);
    EXPECT_EQ(I32At(bytes, 60), 3);
    // A single byte, and no padding after it: the following fields start at the odd offset 65.
    EXPECT_EQ(bytes[64], 1);
    EXPECT_EQ(I32At(bytes, 65), 0x1042);
    // The text is stored as its length and its characters, without a terminator. Everything behind
    // it moves with that length.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 69, bytes.begin() + 77), Hex("04 00 00 00 50 69 63 6B"));
    EXPECT_EQ(F64At(bytes, 77), 2.5);
    EXPECT_EQ(I32At(bytes, 85), 10);
    // 128 counters of 4 bytes run from 85 to 597, where the selected ids begin.
    EXPECT_EQ(I32At(bytes, 85 + 127 * 4), 137);
    EXPECT_EQ(I32At(bytes, 597), 4);
    EXPECT_EQ(I32At(bytes, 601), 5);
    EXPECT_EQ(I32At(bytes, 605), 6);
    // Four sort flags of one byte each, from 609 to the end at 613.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 609, bytes.end()), Hex("00 01 01 00"));
}

TEST(QorStructGlobal, SavedRecordLoadsBackAndTellsTheToolBars) {
    GlobalBusGuard bus;
    QorStructGlobal original;
    FillGlobal(original);
    const std::vector<uint8_t> bytes = SaveBytes(original);

    QorStructGlobal loaded;
    // Drops what the two constructors and the filling have sent, leaving only the messages of
    // Load.
    bus.Forget();
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetTool(), 12);
    // The level and the pending pick are written to the chunk, as 1 each here, but a loaded record
    // always starts with 0. The text of the prompt is kept.
    EXPECT_EQ(loaded.editingLevel, 0);
    EXPECT_EQ(loaded.pickPending, 0);
    EXPECT_EQ(loaded.pickPrompt.ToStdString(), "Pick");
    EXPECT_EQ(loaded.nameCounters[127], 137);
    EXPECT_EQ(loaded.showFilter.grid, 0);
    // Written with level 0 and no pick pending, the rest as the original.
    original.editingLevel = 0;
    original.pickPending = 0;
    EXPECT_EQ(SaveBytes(loaded), SaveBytes(original));
    // Tool 12 belongs to button 0x1822. One off and one on show that Load sent the tool state
    // exactly once.
    EXPECT_EQ(bus.recorder.Of(0x1822), (std::vector<SentMessage>{SentByGlobal(0x1822, 0), SentByGlobal(0x1822, 1)}));
    EXPECT_EQ(bus.recorder.Of(0x1412), (std::vector<SentMessage>{SentByGlobal(0x1412, 0), SentByGlobal(0x1412, 1)}));
    // The hidden grid is reported once, as off.
    EXPECT_EQ(bus.recorder.Of(0x1447), (std::vector<SentMessage>{SentByGlobal(0x1447, 0)}));
}

TEST(QorStructGlobal, LoadLeavesTheFieldsThatAreNotSaved) {
    QorStructGlobal original;
    FillGlobal(original);
    const std::vector<uint8_t> bytes = SaveBytes(original);

    QorStructGlobal loaded;
    // These fields are not in the chunk. Each gets a value unlike the reset one, so a Load that
    // started with a full reset would be noticed.
    loaded.referencePoint = QorVector(1, 2, 3, 1);
    loaded.pivotLock = 1;
    loaded.activeView = 2;
    loaded.SetEditFocus(true, false);
    loaded.toolBarFlags[4] = 0;
    loaded.previewValue = 9;
    loaded.previewFlags[1] = 1;
    loaded.SetScenePath("/scenes/x.yvf");
    loaded.secondScaleFactor = 0.5;
    ASSERT_GT(loaded.Load(View(bytes), 0), 0);
    EXPECT_EQ(loaded.referencePoint.y, 2.0);
    EXPECT_EQ(loaded.pivotLock, 1);
    EXPECT_EQ(loaded.activeView, 2);
    EXPECT_TRUE(loaded.HasEditFocus());
    EXPECT_EQ(loaded.toolBarFlags[4], 0);
    EXPECT_EQ(loaded.previewValue, 9);
    EXPECT_EQ(loaded.previewFlags[1], 1);
    EXPECT_EQ(loaded.GetScenePath().ToStdString(), "/scenes/x.yvf");
    // The first scale factor is saved, the second is not.
    EXPECT_EQ(loaded.secondScaleFactor, 0.5);
    EXPECT_EQ(loaded.GetWorkingFolder().ToStdString(), QorPaths::DataFolder());
}

struct GlobalDamaged {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    // What Load must return: the full size for a foreign chunk that is stepped over, or the
    // failure code.
    int expected;
};

TEST(QorStructGlobal, ForeignChunksAreSkippedAndDamagedOnesRefusedWithTheRecordKept) {
    QorStructGlobal source;
    FillGlobal(source);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    const int size = static_cast<int>(bytes.size());
    // The offsets come from the layout test. The prompt's length is at 69, where 0xFFFFFFF0 reads
    // as -16 when signed. A cut at 300 falls into the counters, which fill 85 to 597. A length of
    // size - 2 ends in the middle of the four sort flags. Offset 28 is the length of the show
    // filter, where 10 leaves room for two flags in place of six.
    const GlobalDamaged cases[] = {
        {"another version", [](auto& b) { b[2] = 1; }, size},
        {"another tag", [](auto& b) { b[1] = 0x83; }, size},
        {"a pick prompt longer than the chunk", [](auto& b) { PutU32(b, 69, 0x10000); }, QOR_LOAD_FAILED},
        {"a negative pick prompt length", [](auto& b) { PutU32(b, 69, 0xFFFFFFF0u); }, QOR_LOAD_FAILED},
        {"cut inside the counters", [](auto& b) { b.resize(300); }, QOR_LOAD_FAILED},
        {"length short of the sort flags", [size](auto& b) { PutU32(b, 4, static_cast<uint32_t>(size - 2)); },
         QOR_LOAD_FAILED},
        {"a show filter chunk cut short", [](auto& b) { PutU32(b, 28, 10); }, QOR_LOAD_FAILED},
    };
    for (const GlobalDamaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged);
        // A plain reset record, while the chunk comes from a filled one, so even a partly stored
        // load would change its bytes.
        QorStructGlobal keeper;
        const std::vector<uint8_t> before = SaveBytes(keeper);
        EXPECT_EQ(keeper.Load(View(damaged), 0), c.expected);
        EXPECT_EQ(SaveBytes(keeper), before);
    }
}

TEST(QorStructGlobal, FuzzedChunksFailCleanlyOrLoad) {
    QorStructGlobal source;
    FillGlobal(source);
    const std::vector<uint8_t> bytes = SaveBytes(source);
    // The fixed seed repeats the same damage in every run.
    std::mt19937 random(40961);
    QorStructGlobal reader;
    int loaded = 0;
    for (int n = 0; n < 1500; ++n) {
        std::vector<uint8_t> damaged = bytes;
        Damage(damaged, random);
        // One reader serves all rounds, so it has to return to a known state before each.
        reader.Reset();
        const std::vector<uint8_t> before = SaveBytes(reader);
        const int result = reader.Load(View(damaged), 0);
        if (result == QOR_LOAD_FAILED) {
            // A refused chunk must leave the record as it was, even when the damage lies near the
            // end of the data.
            ASSERT_EQ(SaveBytes(reader), before);
            continue;
        }
        ASSERT_GT(result, 0);
        // Load may not claim more bytes than it was given.
        ASSERT_LE(result, static_cast<int>(damaged.size()));
        ASSERT_EQ(reader.editingLevel, 0);
        // A loaded counter can hold any number the damage produced, and making a name from it must
        // still come to an end. The kind stays within 0 to 127.
        reader.GenerateNodeName(static_cast<int32_t>(random() % 128));
        ++loaded;
    }
    // At least one chunk must get through, or the checks on a loaded record were never run.
    EXPECT_GT(loaded, 0);
}

} // namespace
