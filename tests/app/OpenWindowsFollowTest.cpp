// Open windows show the scene as it is, in the real program: the Enviorment Setup window and a node's
// Object and Curves Properties windows, read back from their widgets as a user sees them, after each
// value is set by its word, by Edit > Undo and by File > New and Open. A click on a control already
// shown as chosen stores that choice, a properties window closes when its node goes, and a field being
// typed in keeps its text when the window shows a value set elsewhere.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "dialogs/scene/CQorEditEnviormentSetup.h"
#include "dialogs/scene/CQorEditPropertiesCurves.h"
#include "dialogs/scene/CQorEditPropertiesObject.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;

// A colour to two places, as far as the 8 bits a swatch paints it with tell it.
std::string ColourText(double r, double g, double b) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f,%.2f,%.2f", r, g, b);
    return text;
}

// The colour at the middle of the swatch as it is painted.
std::string SwatchShows(CQorImagePreview& swatch) {
    const QImage shown = user::Grab(&swatch);
    const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    return ColourText(c.redF(), c.greenF(), c.blueF());
}

std::string Number(double value) {
    return QString::number(value, 'g', 10).toStdString();
}

// The control brought into sight in its window's scrolled body, as a user scrolls to it.
bool ScrolledTo(QWidget* control) {
    for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            scroll->ensureWidgetVisible(control);
    QApplication::processEvents();
    return user::Reachable(control);
}

void ClickControl(QWidget* control) {
    user::Click(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
}

class OpenWindowsFollow : public app_test::EditorSmokeFixture {
protected:
    void SetUp() override {
        EditorSmokeFixture::SetUp();
        path_ = vantor_test::MakeTempDir("windows-follow") + "/fog.yvf";
    }

    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    QorStructEnviorment& Environment() { return *Global().GetEnvironment(); }
    QorWorldNode* Node(const char* name) { return Global().GetWorld()->FindNodeByName(QorString(name), false); }

    // Edit > Undo or Redo through the main window's menu bar.
    bool FromEditMenu(const char* entry) {
        QApplication::processEvents();
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), "Edit", entry);
    }
    bool NewScene() {
        QApplication::processEvents();
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "New");
    }
    bool OpenScene() {
        QApplication::processEvents();
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        prompts_.QueuePath(path_);
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Open");
    }

    // The Edit menu's Undo entry as the menu bar shows it.
    std::string UndoLabel() {
        QAction* edit = app_test::MenuActionNamed(*Frame().menuBar(), QStringLiteral("Edit"));
        QAction* undo = edit != nullptr && edit->menu() != nullptr
                            ? app_test::MenuActionNamed(*edit->menu(), QStringLiteral("Undo"))
                            : nullptr;
        return undo != nullptr ? undo->text().section(QLatin1Char('\t'), 0, 0).toStdString() : "(no entry)";
    }

    CQorEditEnviormentSetup* OpenEnvironment() {
        return Run("setupenviorment") ? app_test::WaitShownWindow<CQorEditEnviormentSetup>() : nullptr;
    }
    // "parameters" on the node; its window of the kind once it shows.
    template <typename Window> Window* OpenProperties(const char* node) {
        Global().GetSelection().Clear();
        if (!Run(std::string("select ") + node) || !Run("parameters"))
            return nullptr;
        return app_test::WaitShownWindow<Window>();
    }

    std::string path_;
};

// --- The environment window -------------------------------------------------------------------------

// A value of the record, as the window shows it and as the record holds it; how a user edits it in the
// window (one step of the history) and the word that sets it to another value.
struct EnvironmentRow {
    const char* name;
    std::function<std::string(CQorEditEnviormentSetup&)> shown;
    std::function<std::string(const QorStructEnviorment&)> held;
    std::function<void(CQorEditEnviormentSetup&)> edit;
    const char* word;
};

std::string ChosenId(const CQorSortedComboBox& combo) {
    return std::to_string(combo.currentIndex() < 0 ? -1 : combo.currentData().toInt());
}

EnvironmentRow FieldRow(const char* name, CQorEditEnviormentSetup::Row row, double (QorStructEnviorment::*get)() const,
                        const char* typed, const char* word) {
    return {
        name, [row](CQorEditEnviormentSetup& w) { return Number(w.GetEdit(row)->text().toDouble()); },
        [get](const QorStructEnviorment& e) { return Number((e.*get)()); },
        [row, typed](CQorEditEnviormentSetup& w) { app_test::TypeInto(*w.GetEdit(row), QString::fromLatin1(typed)); },
        word};
}

// The colour picker opened by the swatch's "..." button, answered with the colour.
void PickColour(CQorEditEnviormentSetup& window, bool fog, const QorColor& colour) {
    bool answered = false;
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        if (auto* picker = dynamic_cast<CQorEditColorPicker*>(&dialog)) {
            picker->SetColor(colour);
            answered = true;
            dialog.accept();
        } else {
            dialog.reject();
        }
        return dialog.result();
    });
    user::Click(window.GetColorButton(fog));
    EXPECT_TRUE(answered);
}

std::vector<EnvironmentRow> EnvironmentRows() {
    using W = CQorEditEnviormentSetup;
    using E = QorStructEnviorment;
    return {
        FieldRow("Index of Refraction", W::kIor, &E::GetMediaIor, "1.25", "enviorment.ior 1.5"),
        FieldRow("Half-Distance", W::kHalfDistance, &E::GetFogHalfDistance, "12", "enviorment.foghalf 7"),
        FieldRow("Translucency Value", W::kTranslucency, &E::GetFogTranslucency, "0.4", "enviorment.fogtrans 0.3"),
        FieldRow("Filter Value", W::kFilter, &E::GetFogFilter, "0.2", "enviorment.fogfilter 0.6"),
        FieldRow("Threshold Value", W::kThreshold, &E::GetFogAxisFadeThreshold, "2.5", "enviorment.foggroundthr -1.5"),
        FieldRow("Fade Ratio", W::kRatio, &E::GetFogAxisFadeRatio, "0.75", "enviorment.foggroundfade 3"),
        {"ground fog axis", [](W& w) { return std::to_string(w.GetAxisGroup()->checkedId()); },
         [](const E& e) { return std::to_string(e.GetFogGroundAxis()); },
         [](W& w) {
             QAbstractButton* x = w.GetAxisGroup()->button(0);
             ASSERT_TRUE(user::Reachable(x)) << "the X Axis button";
             ClickControl(x);
         },
         "enviorment.foggroundaxis z"},
        {"Texture", [](W& w) { return ChosenId(*w.GetTextureCombo()); },
         [](const E& e) { return std::to_string(e.GetBackgroundTextureId()); },
         [](W& w) { EXPECT_TRUE(app_test::ChooseInCombo(*w.GetTextureCombo(), QStringLiteral("Sky"))); },
         "enviorment.texture Dusk"},
        {"Media", [](W& w) { return ChosenId(*w.GetMediaCombo()); },
         [](const E& e) { return std::to_string(e.GetMediaMaterialId()); },
         [](W& w) { EXPECT_TRUE(app_test::ChooseInCombo(*w.GetMediaCombo(), QStringLiteral("Haze"))); },
         "enviorment.media Mist"},
        {"Fog Color", [](W& w) { return SwatchShows(*w.GetSwatch(true)); },
         [](const E& e) { return ColourText(e.GetFogColor().r, e.GetFogColor().g, e.GetFogColor().b); },
         [](W& w) { PickColour(w, true, QorColor(0.2f, 0.4f, 0.6f, 1.0f)); }, "enviorment.fogcolor (1, 0, 0)"},
        {"Background", [](W& w) { return SwatchShows(*w.GetSwatch(false)); },
         [](const E& e) {
             return ColourText(e.GetBackgroundColor().r, e.GetBackgroundColor().g, e.GetBackgroundColor().b);
         },
         [](W& w) { PickColour(w, false, QorColor(0.1f, 0.9f, 0.3f, 1.0f)); }, "enviorment.background (0, 1, 1)"},
    };
}

// Every row's shown value equals the record's.
void ExpectShowsTheRecord(CQorEditEnviormentSetup& window, const QorStructEnviorment& environment, const char* after) {
    QApplication::processEvents();
    for (const EnvironmentRow& row : EnvironmentRows())
        EXPECT_EQ(row.shown(window), row.held(environment)) << row.name << " after " << after;
}

TEST_F(OpenWindowsFollow, TheEnvironmentWindowShowsEachValueSetByItsWordByUndoAndByNewAndOpen) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    for (const char* line :
         {"textures.create Sky", "textures.create Dusk", "materials.create Haze", "materials.create Mist"})
        ASSERT_TRUE(Run(line)) << line;
    // Room for every step, as a user sets the undo levels in the preferences.
    Global().GetHistory().SetDepth(64);
    CQorEditEnviormentSetup* window = OpenEnvironment();
    ASSERT_NE(window, nullptr);
    for (const EnvironmentRow& row : EnvironmentRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(user::Activate(window));
        const std::string before = row.held(Environment());
        const int steps = Global().GetHistory().GetUndoCount();
        row.edit(*window);
        ASSERT_EQ(Global().GetHistory().GetUndoCount(), steps + 1) << "the window's edit is one step";
        ASSERT_NE(row.held(Environment()), before);
        ASSERT_TRUE(Run(row.word));
        const std::string byWord = row.held(Environment());
        EXPECT_EQ(row.shown(*window), byWord) << "after the word";
        ASSERT_TRUE(FromEditMenu("Undo"));
        EXPECT_NE(row.held(Environment()), byWord) << "Undo changed the value";
        EXPECT_EQ(row.shown(*window), row.held(Environment())) << "after Undo";
        ASSERT_TRUE(FromEditMenu("Redo"));
        EXPECT_EQ(row.shown(*window), row.held(Environment())) << "after Redo";
    }
    ExpectShowsTheRecord(*window, Environment(), "the rows");

    // Saved with every value set by its word, then File > New and File > Open.
    for (const EnvironmentRow& row : EnvironmentRows())
        ASSERT_TRUE(Run(row.word)) << row.word;
    std::vector<std::string> saved;
    for (const EnvironmentRow& row : EnvironmentRows())
        saved.push_back(row.held(Environment()));
    ASSERT_TRUE(Run("saveas -file \"" + path_ + "\""));
    ASSERT_TRUE(NewScene());
    EXPECT_EQ(Environment().GetFogHalfDistance(), 10.0);
    ExpectShowsTheRecord(*window, Environment(), "File > New");
    ASSERT_TRUE(OpenScene());
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    ExpectShowsTheRecord(*window, Environment(), "File > Open");
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(EnvironmentRows()[i].shown(*window), saved[i]) << EnvironmentRows()[i].name << " as saved";
    window->close();
}

// A value set elsewhere while the user types in another field, and while the user types in the field
// itself: the typed text stays, and commits when the field is left.
TEST_F(OpenWindowsFollow, AFieldBeingTypedInKeepsItsTextThroughARefresh) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    CQorEditEnviormentSetup* window = OpenEnvironment();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    CQorParameterEdit* half = window->GetEdit(CQorEditEnviormentSetup::kHalfDistance);
    CQorParameterEdit* translucency = window->GetEdit(CQorEditEnviormentSetup::kTranslucency);
    user::Click(half);
    ASSERT_TRUE(user::WaitFor([&] { return half->hasFocus(); }));
    user::Key(half, Qt::Key_A, Qt::ControlModifier);
    user::Type(half, QStringLiteral("12"));
    // A script running meanwhile sets another value and then this one.
    ASSERT_TRUE(Run("enviorment.fogtrans 0.3"));
    EXPECT_DOUBLE_EQ(translucency->text().toDouble(), 0.3);
    ASSERT_TRUE(Run("enviorment.foghalf 7"));
    EXPECT_TRUE(half->hasFocus());
    EXPECT_EQ(half->text(), QStringLiteral("12"));
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    // The typing goes on where it was.
    user::Type(half, QStringLiteral("5"));
    EXPECT_EQ(half->text(), QStringLiteral("125"));
    user::Key(half, Qt::Key_Tab);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 125.0);
    EXPECT_DOUBLE_EQ(Environment().GetFogTranslucency(), 0.3);
    // Not typed in, the field with the focus shows the word's value.
    ASSERT_TRUE(user::WaitFor([&] { return translucency->hasFocus(); }));
    ASSERT_TRUE(Run("enviorment.fogtrans 0.7"));
    EXPECT_DOUBLE_EQ(translucency->text().toDouble(), 0.7);
    window->close();
}

// The main window answers the words' notice as it answers the key words': it works out only what
// changed keys, so a keyed track keeps the value the word set, and the views are drawn again.
TEST_F(OpenWindowsFollow, TheMainWindowKeepsAKeyedValueTheWordSetAndRedraws) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    CQorEditEnviormentSetup* window = OpenEnvironment();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run("enviorment.fogkey"));
    ASSERT_EQ(Environment().Find(QorString("Fog Half Distance"))->GetKeyCount(), 1);
    const size_t redraws = SendersOf(QOR_MESSAGE_UI_VIEW_UPDATE).size();
    ASSERT_TRUE(Run("enviorment.foghalf 7"));
    QApplication::processEvents();
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    EXPECT_EQ(window->GetEdit(CQorEditEnviormentSetup::kHalfDistance)->text().toDouble(), 7.0);
    const std::vector<std::string> senders = SendersOf(QOR_MESSAGE_UI_VIEW_UPDATE);
    ASSERT_GT(senders.size(), redraws);
    EXPECT_EQ(senders.back(), "CMainFrame");
    window->close();
}

// --- The node properties windows ---------------------------------------------------------------------

using Object = QorNodePropertiesObject;

// A value of the object record, the word that sets it and how the window shows it.
struct ObjectRow {
    const char* word;
    std::function<int(const Object&)> held;
    std::function<int(CQorEditPropertiesObject&)> shown;
    // Where the window hears nothing of it.
    std::function<void(Object&, int)> set;
};

std::vector<ObjectRow> ObjectRows() {
    using W = CQorEditPropertiesObject;
    struct Switch {
        const char* word;
        uint8_t Object::*flag;
        int32_t check;
    };
    const Switch switches[] = {
        {"renderable", &Object::renderable, W::kRenderable},
        {"castshadows", &Object::castsShadows, W::kCastShadows},
        {"receiveshadows", &Object::receivesShadows, W::kReceiveShadows},
        {"visible", &Object::visibleInSecondaryRays, W::kVisibleInSecondaryRays},
        {"motionblur", &Object::motionBlur, W::kMotionBlur},
        {"displaynodecolor", &Object::displayNodeColor, W::kNodeColor},
        {"displaytriangles", &Object::displayTriangles, W::kTriangles},
        {"displaynormals", &Object::displayNormals, W::kNormals},
        {"displayvertices", &Object::displayVertices, W::kVertices},
        {"displayisoparms", &Object::displayIsoparms, W::kIsoparms},
        {"displaywireframe", &Object::displayWireframe, W::kWireframe},
        {"receivecaustics", &Object::receivesCaustics, W::kReceiveCaustics},
        {"generatecaustics", &Object::generatesCaustics, W::kGenerateCaustics},
        {"globalmaptarget", &Object::globalMapTarget, W::kGlobalMapTarget},
    };
    std::vector<ObjectRow> rows;
    for (const Switch& s : switches) {
        uint8_t Object::*flag = s.flag;
        const int32_t check = s.check;
        rows.push_back({s.word, [flag](const Object& r) { return int(r.*flag); },
                        [check](W& w) { return w.GetCheck(check)->IsChecked() ? 1 : 0; },
                        [flag](Object& r, int v) { r.*flag = static_cast<uint8_t>(v); }});
    }
    const auto type = [](W& w) { return w.GetDisplayTypeGroup()->checkedId(); };
    const auto quality = [](W& w) { return w.GetQualityGroup()->checkedId(); };
    for (const char* word : {"displaytype surface", "displaytype object", "displaytype hide", "displaytype all"})
        rows.push_back({word, [](const Object& r) { return int(r.displayType); }, type,
                        [](Object& r, int v) { r.displayType = v; }});
    for (const char* word : {"displaynurbs high", "displaynurbs low", "displaynurbs normal"})
        rows.push_back({word, [](const Object& r) { return int(r.nurbsQuality); }, quality,
                        [](Object& r, int v) { r.nurbsQuality = v; }});
    return rows;
}

void ExpectShowsTheRecord(CQorEditPropertiesObject& window, const Object& record, const char* after) {
    for (const ObjectRow& row : ObjectRows())
        EXPECT_EQ(row.shown(window), row.held(record)) << row.word << " after " << after;
}

// A click on the first switch (the window's own edit), then every other switch set by its word to what
// it did not hold, each display type and quality in turn; then Edit > Undo of the opening's step gives
// back the clicked switch alone, the words' values stay, and Redo gives the click again; the colour by
// its word and its Undo. The window shows the record throughout and stays open.
TEST_F(OpenWindowsFollow, TheObjectPropertiesWindowShowsEachValueSetByItsWordAndByUndo) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create nurbsCube Box"));
    auto* window = OpenProperties<CQorEditPropertiesObject>("Box");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    const QPointer<CQorEditPropertiesObject> open(window);
    auto* record = dynamic_cast<Object*>(Node("Box")->GetProperties());
    ASSERT_NE(record, nullptr);
    const std::unique_ptr<QorNodeProperties> opening(record->Clone());
    const auto* before = static_cast<const Object*>(opening.get());
    const std::vector<ObjectRow> rows = ObjectRows();
    const ObjectRow& clicked = rows[CQorEditPropertiesObject::kRenderable];
    CQorCheckButton* check = window->GetCheck(CQorEditPropertiesObject::kRenderable);
    ASSERT_TRUE(ScrolledTo(check));
    ClickControl(check);
    ASSERT_NE(clicked.held(*record), clicked.held(*before)) << "the click stores the switch";
    const auto isClicked = [&clicked](const ObjectRow& row) { return std::string(row.word) == clicked.word; };
    for (const ObjectRow& row : rows) {
        if (isClicked(row))
            continue;
        SCOPED_TRACE(row.word);
        std::string line = std::string("properties.") + row.word;
        // A switch's word sets what the switch did not hold.
        if (line.find(' ') == std::string::npos)
            line += row.held(*record) != 0 ? " false" : " true";
        ASSERT_TRUE(Run(line));
        EXPECT_EQ(row.shown(*window), row.held(*record));
    }
    ExpectShowsTheRecord(*window, *record, "the words");
    for (const ObjectRow& row : rows) {
        if (std::string(row.word).find(' ') == std::string::npos) {
            ASSERT_NE(row.held(*record), row.held(*before)) << row.word;
        }
    }
    const std::unique_ptr<QorNodeProperties> worded(record->Clone());
    const auto* words = static_cast<const Object*>(worded.get());

    ASSERT_TRUE(FromEditMenu("Undo"));
    ASSERT_FALSE(open.isNull());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(Node("Box")->GetProperties(), record) << "the window's record stays the node's";
    for (const ObjectRow& row : rows) {
        if (isClicked(row))
            EXPECT_EQ(row.held(*record), row.held(*before)) << row.word << ": Undo gave back the opening's value";
        else
            EXPECT_EQ(row.held(*record), row.held(*words)) << row.word << ": the word's value stays";
    }
    ExpectShowsTheRecord(*window, *record, "Undo");
    ASSERT_TRUE(FromEditMenu("Redo"));
    for (const ObjectRow& row : rows)
        EXPECT_EQ(row.held(*record), row.held(*words)) << row.word << " after Redo";
    ExpectShowsTheRecord(*window, *record, "Redo");

    // The node's colour by its word and by Undo.
    CQorImagePreview& swatch = *window->GetSwatch();
    const QorColor was = Node("Box")->GetColor();
    ASSERT_TRUE(Run("color (1, 0, 0)"));
    QApplication::processEvents();
    EXPECT_EQ(SwatchShows(swatch), ColourText(1, 0, 0));
    ASSERT_TRUE(FromEditMenu("Undo"));
    QApplication::processEvents();
    EXPECT_EQ(SwatchShows(swatch), ColourText(was.r, was.g, was.b));
    // A new name shows in the field and the title.
    ASSERT_TRUE(Run("rename Crate"));
    EXPECT_EQ(window->GetNameEdit()->text(), QStringLiteral("Crate"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Object Properties - Crate"));
    window->close();
}

// The window's step holds its own changes only. Opened, it takes no step and the Edit menu still names
// the step before; a word run before the first click stays through Edit > Undo of the click's step; a
// word between two clicks ends the first click's step, so Undo takes back the second click alone.
TEST_F(OpenWindowsFollow, TheObjectPropertiesWindowsStepHoldsOnlyItsOwnChanges) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create polyCube Box"));
    QorHistoryManager& history = Global().GetHistory();
    const int32_t steps = history.GetUndoCount();
    const std::string created = UndoLabel();
    ASSERT_EQ(created, "Undo - Create Box");
    auto* window = OpenProperties<CQorEditPropertiesObject>("Box");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    auto* record = dynamic_cast<Object*>(Node("Box")->GetProperties());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(history.GetUndoCount(), steps) << "opening takes no step";
    EXPECT_EQ(UndoLabel(), created);

    ASSERT_TRUE(Run("properties.displaytype hide"));
    ASSERT_EQ(record->displayType, Object::kDisplayHide);
    EXPECT_EQ(UndoLabel(), created);
    CQorCheckButton* renderable = window->GetCheck(CQorEditPropertiesObject::kRenderable);
    ASSERT_TRUE(ScrolledTo(renderable));
    ClickControl(renderable);
    ASSERT_EQ(record->renderable, 0);
    EXPECT_EQ(history.GetUndoCount(), steps + 1);
    EXPECT_EQ(UndoLabel(), "Undo - Properties Change of Box");

    ASSERT_TRUE(FromEditMenu("Undo"));
    EXPECT_EQ(record->renderable, 1) << "Undo takes back the click";
    EXPECT_EQ(record->displayType, Object::kDisplayHide) << "the word's value stays";
    EXPECT_EQ(window->GetDisplayTypeGroup()->checkedId(), Object::kDisplayHide);
    EXPECT_TRUE(renderable->IsChecked());
    EXPECT_EQ(UndoLabel(), created);
    ASSERT_TRUE(FromEditMenu("Redo"));
    EXPECT_EQ(record->renderable, 0);
    EXPECT_EQ(record->displayType, Object::kDisplayHide);
    EXPECT_FALSE(renderable->IsChecked());

    ASSERT_TRUE(user::Activate(window));
    ClickControl(renderable);
    ASSERT_EQ(record->renderable, 1);
    ASSERT_TRUE(Run("properties.castshadows false"));
    CQorCheckButton* normals = window->GetCheck(CQorEditPropertiesObject::kNormals);
    ASSERT_TRUE(ScrolledTo(normals));
    ClickControl(normals);
    ASSERT_EQ(record->displayNormals, 1);
    ASSERT_TRUE(FromEditMenu("Undo"));
    EXPECT_EQ(record->displayNormals, 0) << "Undo takes back the second click";
    EXPECT_EQ(record->renderable, 1) << "the first click is a step of its own";
    EXPECT_EQ(record->castsShadows, 0) << "the word's value stays";
    EXPECT_FALSE(normals->IsChecked());
    window->close();
}

// Each kind of window opened and closed by Escape with no change, or with a click on what it shows
// chosen already: no step, and the Edit menu names the step before.
TEST_F(OpenWindowsFollow, APropertiesWindowThatChangesNothingLeavesNoStep) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    for (const char* line : {"create polyCube Box", "create curves Path", "create camera Cam", "create lightPoint Lamp",
                             "select -none", "group Pack"})
        ASSERT_TRUE(Run(line)) << line;
    QorHistoryManager& history = Global().GetHistory();
    struct Case {
        const char* node;
        // A click on a control shown as chosen, when the kind has one.
        std::function<QWidget*(CQorEditProperties&)> shownChoice;
    };
    const Case cases[] = {
        {"Box",
         [](CQorEditProperties& w) -> QWidget* {
             auto& object = dynamic_cast<CQorEditPropertiesObject&>(w);
             return object.GetDisplayTypeGroup()->checkedButton();
         }},
        {"Path",
         [](CQorEditProperties& w) -> QWidget* {
             return dynamic_cast<CQorEditPropertiesCurves&>(w).GetQualityGroup()->checkedButton();
         }},
        {"Cam", nullptr},
        {"Lamp", nullptr},
        {"Pack", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const int32_t steps = history.GetUndoCount();
        const std::string label = UndoLabel();
        auto* window = OpenProperties<CQorEditProperties>(c.node);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(user::Activate(window));
        EXPECT_EQ(history.GetUndoCount(), steps);
        EXPECT_EQ(UndoLabel(), label);
        if (c.shownChoice) {
            QWidget* chosen = c.shownChoice(*window);
            ASSERT_NE(chosen, nullptr);
            ASSERT_TRUE(ScrolledTo(chosen));
            ClickControl(chosen);
            EXPECT_EQ(history.GetUndoCount(), steps) << "a click that changes nothing";
        }
        const QPointer<CQorEditProperties> open(window);
        user::Key(window, Qt::Key_Escape);
        ASSERT_TRUE(user::WaitFor([&] { return open.isNull() || !open->isVisible(); }));
        EXPECT_EQ(history.GetUndoCount(), steps);
        EXPECT_EQ(UndoLabel(), label);
    }
}

// The case the user met: the word hides the cube, and a click on "Display All Surfaces" brings it back.
// Then, for each radio button and switch, the record set where the window hears nothing of it (as
// before any notice) while the control shows the other choice: a click on the control shown as chosen
// stores it.
TEST_F(OpenWindowsFollow, AClickOnTheObjectWindowsControlStoresItsShownChoice) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create polyCube Box"));
    auto* window = OpenProperties<CQorEditPropertiesObject>("Box");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    auto* record = dynamic_cast<Object*>(Node("Box")->GetProperties());
    ASSERT_NE(record, nullptr);

    ASSERT_TRUE(Run("properties.displaytype hide"));
    ASSERT_EQ(record->displayType, 3);
    QAbstractButton* all = window->GetDisplayTypeGroup()->button(0);
    ASSERT_TRUE(ScrolledTo(all));
    ClickControl(all);
    EXPECT_EQ(record->displayType, 0) << "the cube shows again";

    struct Group {
        QButtonGroup* group;
        int32_t Object::*field;
    };
    for (const Group& g : {Group{window->GetDisplayTypeGroup(), &Object::displayType},
                           Group{window->GetQualityGroup(), &Object::nurbsQuality}}) {
        for (QAbstractButton* button : g.group->buttons()) {
            const int id = g.group->id(button);
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(ScrolledTo(button));
            ClickControl(button);
            ASSERT_EQ(record->*g.field, id);
            ASSERT_TRUE(button->isChecked());
            record->*g.field = id == 0 ? 1 : 0;
            ClickControl(button);
            EXPECT_EQ(record->*g.field, id);
        }
    }
    // A switch's click shows the other choice: the record already set to it where the window hears
    // nothing, the click still stores what it shows.
    const std::vector<ObjectRow> rows = ObjectRows();
    for (int32_t i = 0; i < CQorEditPropertiesObject::kCheckCount; ++i) {
        CQorCheckButton* check = window->GetCheck(i);
        const ObjectRow& row = rows[static_cast<size_t>(i)];
        SCOPED_TRACE(check->GetCaption().toStdString());
        ASSERT_TRUE(ScrolledTo(check));
        const bool shown = check->IsChecked();
        ASSERT_EQ(row.held(*record), shown ? 1 : 0);
        row.set(*record, shown ? 0 : 1);
        ClickControl(check);
        EXPECT_NE(check->IsChecked(), shown);
        EXPECT_EQ(row.held(*record), check->IsChecked() ? 1 : 0);
        // And back, from the record as the window shows it.
        ClickControl(check);
        EXPECT_EQ(check->IsChecked(), shown);
        EXPECT_EQ(row.held(*record), shown ? 1 : 0);
    }
    window->close();
}

// The curves window has no words: its values are set by its own clicks and given back by Undo of the
// opening's step; a click on the quality shown as chosen stores it.
TEST_F(OpenWindowsFollow, TheCurvesPropertiesWindowShowsUndoAndStoresAClickOnItsShownQuality) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create curves Path"));
    auto* window = OpenProperties<CQorEditPropertiesCurves>("Path");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user::Activate(window));
    auto* record = dynamic_cast<QorNodePropertiesCurves*>(Node("Path")->GetProperties());
    ASSERT_NE(record, nullptr);
    const auto shows = [&] {
        return window->GetQualityGroup()->checkedId() == record->quality &&
               window->GetHideCheck()->IsChecked() == (record->hidden != 0) &&
               window->GetStartCheck()->IsChecked() == (record->showStartingPoint != 0);
    };
    const int quality = record->quality;
    const uint8_t hidden = record->hidden;
    const uint8_t start = record->showStartingPoint;
    QAbstractButton* high = window->GetQualityGroup()->button(2);
    ASSERT_NE(quality, 2);
    for (QWidget* control : {static_cast<QWidget*>(high), static_cast<QWidget*>(window->GetHideCheck()),
                             static_cast<QWidget*>(window->GetStartCheck())}) {
        ASSERT_TRUE(ScrolledTo(control));
        ClickControl(control);
    }
    ASSERT_EQ(record->quality, 2);
    ASSERT_NE(record->hidden, hidden);
    ASSERT_NE(record->showStartingPoint, start);
    ASSERT_TRUE(FromEditMenu("Undo"));
    EXPECT_EQ(record->quality, quality);
    EXPECT_EQ(record->hidden, hidden);
    EXPECT_EQ(record->showStartingPoint, start);
    EXPECT_TRUE(shows()) << "after Undo";
    ASSERT_TRUE(FromEditMenu("Redo"));
    EXPECT_EQ(record->quality, 2);
    EXPECT_TRUE(shows()) << "after Redo";

    // Set where the window hears nothing of it: the shown "High Quality" clicked stores High.
    ASSERT_TRUE(user::Activate(window));
    record->quality = 0;
    ASSERT_TRUE(high->isChecked());
    ASSERT_TRUE(ScrolledTo(high));
    ClickControl(high);
    EXPECT_EQ(record->quality, 2);
    window->close();
}

// Deleted by its word, its group deleted, or its creation undone: the node's window closes and the
// record forgets it; the window of an undone properties step stays.
TEST_F(OpenWindowsFollow, ThePropertiesWindowClosesWhenItsNodeGoes) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create polyCube Box"));
    ASSERT_TRUE(Run("create polyCube Lid"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("group Pack"));
    ASSERT_TRUE(Run("select Lid"));
    ASSERT_TRUE(Run("parent Pack"));
    ASSERT_EQ(Node("Lid")->GetParent(), Node("Pack"));
    struct Case {
        const char* name;
        const char* node;
        const char* deleted;
    };
    for (const Case& c : {Case{"deleted", "Box", "Box"}, Case{"its group deleted", "Lid", "Pack"}}) {
        SCOPED_TRACE(c.name);
        auto* window = OpenProperties<CQorEditPropertiesObject>(c.node);
        ASSERT_NE(window, nullptr);
        QorWorldNode* node = Node(c.node);
        const QPointer<CQorEditPropertiesObject> open(window);
        Global().GetSelection().Clear();
        ASSERT_TRUE(Run(std::string("select ") + c.deleted));
        ASSERT_TRUE(Run("delete"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
        EXPECT_EQ(node->GetProperties()->GetDialog(), nullptr);
        // Undone, the node is back, and its window opens anew.
        ASSERT_TRUE(FromEditMenu("Undo"));
        ASSERT_NE(Node(c.node), nullptr);
    }

    ASSERT_TRUE(Run("create polyCube Spare"));
    auto* window = OpenProperties<CQorEditPropertiesObject>("Spare");
    ASSERT_NE(window, nullptr);
    const QPointer<CQorEditPropertiesObject> open(window);
    // The window's step comes with its first change.
    ASSERT_TRUE(user::Activate(window));
    CQorCheckButton* renderable = window->GetCheck(CQorEditPropertiesObject::kRenderable);
    ASSERT_TRUE(ScrolledTo(renderable));
    ClickControl(renderable);
    ASSERT_TRUE(FromEditMenu("Undo"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(open.isNull()) << "the undone properties step keeps the window";
    EXPECT_TRUE(open->isVisible());
    ASSERT_TRUE(FromEditMenu("Undo"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull()) << "the undone creation takes it";
}

} // namespace
