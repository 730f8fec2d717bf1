// The environment window opened by "setupenviorment" through the window registry: one window at a
// time, the gliders' steps, the texture and media lists, keys and auto-key on a chosen colour, and
// every committed edit one "Enviorment Change" step that undo and redo take back and forth.

// Before any Qt header: its slots macro would break the record's templates.
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditEnviormentSetup.h"

#include "app/QorWindowRegistry.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "dialogs/scene/QorSceneWindows.h"
#include "scene/QorStructEnviorment.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

namespace {

// Compares the channels exactly. That suits these tests, where a colour is expected to arrive
// unchanged and not to be calculated again.
bool SameEnvironmentColor(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The main window as the application makes it: the words open their windows through the registry.
class EnvironmentRegistryWindow : public commands_test::RecordingWindow {
public:
    explicit EnvironmentRegistryWindow(QWidget* main) : registry(main) {}
    QorWindowAnswer OpenWindow(int32_t wordId) override { return registry.Open(wordId); }
    // Public so that the fixture can register the windows in it and ask it for the open one.
    QorWindowRegistry registry;
};

class CQorEditEnviormentSetupTest : public commands_test::CommandsFixture {
protected:
    // The main widget is declared before the frame and so exists when the frame's registry
    // receives it. The windows are registered before the handlers are pointed at the frame, so a
    // word cannot reach an empty registry. The history is cleared so that UndoCount() starts from
    // zero.
    CQorEditEnviormentSetupTest() : frame(&main) {
        RegisterSceneWindows(frame.registry, global, engine.GetCommandTable());
        handlers.SetWindow(&frame);
        global.GetHistory().Clear();
    }
    // Takes things down in the reverse sense: the open window goes first, while the record it
    // shows still exists, and deletions that Qt has put off are carried out at once. The handlers
    // then get the base fixture's window back, because the frame is about to be destroyed.
    // Deleting a null pointer does nothing, so a test that closed its window needs no special
    // case.
    ~CQorEditEnviormentSetupTest() override {
        delete frame.registry.GetOpen(53);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        handlers.SetWindow(&window);
        QorNodeProperties::SetWindowFactory(nullptr);
        QorSurfaceMapping::SetEditorFactory(nullptr);
    }

    // Goes through the command word instead of constructing the window, so each test also covers
    // the path from word to registry. 53 is the id under which the registry keeps this window. The
    // result is null if the window is missing or of another type, which the tests assert before
    // using it.
    CQorEditEnviormentSetup* Open() {
        EXPECT_TRUE(Run("setupenviorment").done);
        return dynamic_cast<CQorEditEnviormentSetup*>(frame.registry.GetOpen(53));
    }
    QorStructEnviorment& Environment() { return *global.GetEnvironment(); }
    // Gives -1 for an unknown name, the same value the record holds when no texture is chosen. A
    // check against a named texture therefore needs the texture to be known to exist first.
    int32_t TextureId(const char* name) {
        const QorResource* resource = global.GetResourceManager().FindByName(QorString(name), false);
        return resource != nullptr ? resource->GetId() : -1;
    }
    static std::vector<std::string> Items(const QComboBox& combo) {
        std::vector<std::string> items;
        for (int i = 0; i < combo.count(); ++i)
            items.push_back(combo.itemText(i).toStdString());
        return items;
    }
    // The track has to exist, since the result of the search is used at once; a track without keys
    // counts 0.
    int KeysOn(const char* track) { return Environment().Find(QorString(track))->GetKeyCount(); }
    int32_t UndoCount() { return global.GetHistory().GetUndoCount(); }
    // Replaces the text through key presses alone, with Ctrl+A to select the old text, because a
    // plain widget pointer offers no call for selecting. It does not commit; the caller sends
    // Return for that.
    static void Type(QWidget* edit, const char* text) {
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    QWidget main;
    EnvironmentRegistryWindow frame;
};

TEST_F(CQorEditEnviormentSetupTest, TheWordTwiceLeavesOneWindowFocused) {
    CQorEditEnviormentSetup* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle().toStdString(), "Enviorment Setup");
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(Open(), first);
    // Returning the same pointer would not rule out a second window made on the side, so the
    // visible top-level windows of this type are counted too.
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += dynamic_cast<CQorEditEnviormentSetup*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

TEST_F(CQorEditEnviormentSetupTest, ClosedAndReopenedIsAFreshWindowWithTheRecordsValues) {
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<CQorEditEnviormentSetup> first = Open();
    ASSERT_FALSE(first.isNull());
    QTest::keyClick(first.data(), Qt::Key_Escape);
    // The closed window is deleted later through a posted event. Without sending it by hand the
    // pointer would still be set at the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Changed while no window is open, so the second window can have the value from the record
    // alone and not from an update message.
    Environment().SetFogHalfDistance(42.5);
    CQorEditEnviormentSetup* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetEdit(CQorEditEnviormentSetup::kHalfDistance)->text().toDouble(), 42.5);
}

TEST_F(CQorEditEnviormentSetupTest, GliderSteps) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    const struct {
        CQorEditEnviormentSetup::Row row;
        double step;
    } cases[] = {
        {CQorEditEnviormentSetup::kIor, 0.001},         {CQorEditEnviormentSetup::kHalfDistance, 0.1},
        {CQorEditEnviormentSetup::kTranslucency, 0.01}, {CQorEditEnviormentSetup::kFilter, 0.01},
        {CQorEditEnviormentSetup::kThreshold, 0.01},    {CQorEditEnviormentSetup::kRatio, 0.01},
    };
    // Dragging and clicking must use the same step in each row. The index of refraction has the
    // finest, 0.001, and the fog's half distance the coarsest, 0.1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_DOUBLE_EQ(window->GetGlider(c.row)->GetDragStep(), c.step);
        EXPECT_DOUBLE_EQ(window->GetGlider(c.row)->GetClickStep(), c.step);
    }
}

TEST_F(CQorEditEnviormentSetupTest, TheListsOfferNoneAndFollowTheResources) {
    // The exact lists below hold only if the scene starts without textures, so that is checked
    // first.
    ASSERT_EQ(global.GetResourceManager().GetCount(QorResource::kTexture, false), 0);
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    CQorSortedComboBox& textures = *window->GetTextureCombo();
    EXPECT_EQ(Items(textures), (std::vector<std::string>{" (none) "}));
    EXPECT_EQ(textures.itemData(0).toInt(), -1);
    // The "none" entry is in the list but nothing is selected at first. Choosing index 0 later is
    // therefore a real change that can be told from the starting state.
    EXPECT_EQ(textures.currentIndex(), -1);

    // A new texture appears without reopening.
    ASSERT_TRUE(Run("textures.create Wood").done);
    EXPECT_EQ(Items(textures), (std::vector<std::string>{" (none) ", "Wood"}));
    // Changing the index from code is enough to commit here, and each of the two changes makes one
    // undo step: the first stores the id of "Wood", the second stores -1 again.
    textures.setCurrentIndex(1);
    EXPECT_EQ(Environment().GetBackgroundTextureId(), TextureId("Wood"));
    EXPECT_EQ(UndoCount(), 1);
    textures.setCurrentIndex(0);
    EXPECT_EQ(Environment().GetBackgroundTextureId(), -1);
    EXPECT_EQ(UndoCount(), 2);
}

TEST_F(CQorEditEnviormentSetupTest, AChosenFogColourIsKeyedOnlyWithAutoKey) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    QorColor chosen(0.2f, 0.4f, 0.6f, 1.0f);
    // Answers the picker in place of the user for as long as the handler is in scope. It captures
    // the colour by reference, so the second click uses the new value assigned in between. The
    // colour is read back from the picker because the picker may round what it was given, and the
    // record is compared with the result.
    QorModalRunner::ScopedHandler choose([&](QDialog& dialog) {
        auto& picker = static_cast<CQorEditColorPicker&>(dialog);
        picker.SetColor(chosen);
        chosen = picker.GetColor();
        return int(QDialog::Accepted);
    });
    const char* tracks[] = {"Fog Color.Red", "Fog Color.Green", "Fog Color.Blue"};
    global.GetAnimation()->SetAutoKey(false);
    window->GetColorButton(true)->click();
    EXPECT_TRUE(SameEnvironmentColor(Environment().GetFogColor(), chosen));
    for (const char* track : tracks)
        EXPECT_EQ(KeysOn(track), 0) << track;
    // The background colour has tracks of its own, and a choice made for the fog must leave them
    // empty.
    EXPECT_EQ(KeysOn("Background Color.Red"), 0);
    EXPECT_EQ(UndoCount(), 1);

    chosen = QorColor(0.7f, 0.1f, 0.3f, 1.0f);
    global.GetAnimation()->SetAutoKey(true);
    window->GetColorButton(true)->click();
    for (const char* track : tracks)
        EXPECT_EQ(KeysOn(track), 1) << track;
    EXPECT_EQ(KeysOn("Fog Half Distance"), 0);
    EXPECT_EQ(KeysOn("Background Color.Red"), 0);
    // The animation belongs to the shared program object, so the switch is put back to off.
    global.GetAnimation()->SetAutoKey(false);
}

TEST_F(CQorEditEnviormentSetupTest, ACancelledColourChangesAndRecordsNothing) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    // The colour is copied before the click, so the comparison is with the earlier value and not
    // with the record itself.
    const QorColor before = Environment().GetBackgroundColor();
    QorModalRunner::ScopedHandler cancel([](QDialog&) { return int(QDialog::Rejected); });
    window->GetColorButton(false)->click();
    EXPECT_TRUE(SameEnvironmentColor(Environment().GetBackgroundColor(), before));
    EXPECT_EQ(UndoCount(), 0);
}

// One press of the fog key sets a key on eight tracks and must still be a single undo step. The
// media track next to them stays without keys.
TEST_F(CQorEditEnviormentSetupTest, TheFogKeyKeysTheFogParametersAndIsOneStep) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    // Marks the end of the messages sent so far, so that an animation update from opening the
    // window cannot satisfy the check below.
    const size_t mark = listener->messages.size();
    window->GetKeyButton(CQorEditEnviormentSetup::kKeyFog)->click();
    for (const char* track : {"Fog Half Distance", "Fog Translucency", "Fog Filter", "Fog Color.Red", "Fog Color.Green",
                              "Fog Color.Blue", "Fog Axis Fade Threshold", "Fog Axis Fade Ratio"})
        EXPECT_EQ(KeysOn(track), 1) << track;
    EXPECT_EQ(KeysOn("Media IOR"), 0);
    bool sent = false;
    for (size_t i = mark; i < listener->messages.size(); ++i)
        sent = sent || (listener->messages[i].id == QOR_MESSAGE_ANIMATION_UPDATE && listener->messages[i].param == 255);
    EXPECT_TRUE(sent);
    ASSERT_EQ(UndoCount(), 1);
    global.GetHistory().Undo();
    EXPECT_EQ(KeysOn("Fog Half Distance"), 0);
}

TEST_F(CQorEditEnviormentSetupTest, EnterCommitsTheHalfDistanceAsOneStepThatUndoAndRedoTakeBackAndForth) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    // Key presses go by the focus, and the edit gets that reliably when its window is active.
    ASSERT_TRUE(vantor_test::user::Activate(window));
    const double before = Environment().GetFogHalfDistance();
    CQorParameterEdit* edit = window->GetEdit(CQorEditEnviormentSetup::kHalfDistance);
    Type(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    // Return in a dialog commonly presses the default button, so this makes sure that committing a
    // field does not close the window.
    EXPECT_TRUE(window->isVisible());
    EXPECT_DOUBLE_EQ(Environment().GetFogHalfDistance(), 5.0);
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), 76);
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Enviorment Change");

    global.GetHistory().Undo();
    EXPECT_DOUBLE_EQ(Environment().GetFogHalfDistance(), before);
    // Undo must also refresh the open window, not just the record; the same edit is read again
    // without reopening.
    EXPECT_EQ(edit->text().toDouble(), before);
    global.GetHistory().Redo();
    EXPECT_DOUBLE_EQ(Environment().GetFogHalfDistance(), 5.0);
    EXPECT_EQ(edit->text().toDouble(), 5.0);
}

TEST_F(CQorEditEnviormentSetupTest, TheGroundFogAxisIsOneStep) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    // The buttons' ids are the axis numbers themselves, so the group's checked id can be compared
    // directly with the record. The undo further down shows that the axis started at 1.
    EXPECT_EQ(window->GetAxisGroup()->checkedId(), Environment().GetFogGroundAxis());
    window->GetAxisGroup()->button(2)->click();
    EXPECT_EQ(Environment().GetFogGroundAxis(), 2);
    EXPECT_EQ(UndoCount(), 1);
    global.GetHistory().Undo();
    EXPECT_EQ(Environment().GetFogGroundAxis(), 1);
    EXPECT_EQ(window->GetAxisGroup()->checkedId(), 1);
}

TEST_F(CQorEditEnviormentSetupTest, ATimeChangeRefreshesTheSwatchesAndFields) {
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    Environment().SetFogColor(1.0f, 0.0f, 0.0f, 1.0f);
    Environment().SetMediaIor(2.5);
    // Sent after both values are changed, since this message is what has to make the open window
    // read the record again.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_ANIMATION_SETTIME, 255, 0);
    CQorImagePreview reference;
    // The swatch is compared by its pixels with a second preview showing the same colour. The
    // buffer depends on the widget's size, so the two must match in size first.
    reference.resize(window->GetSwatch(true)->size());
    reference.ShowColor(QorColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(window->GetSwatch(true)->GetBuffer(), reference.GetBuffer());
    EXPECT_EQ(window->GetEdit(CQorEditEnviormentSetup::kIor)->text().toDouble(), 2.5);
}

} // namespace
