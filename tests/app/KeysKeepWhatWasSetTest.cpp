// Keys set in the main window, whose answer to the animation-update notice runs: each key holds the
// value the user set, and an action that changes no keys of a value leaves that value as the user
// set it until the time changes.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/WindowGestures.h"

#include "app/AnimationEditorInput.h"

#include "command/QorScriptManager.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"
#include "core/QorStructAnimation.h"
#include "dialogs/camera_light/CQorEditModifierCtrLight.h"
#include "dialogs/scene/CQorEditEnviormentSetup.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "scene/QorLight.h"
#include "scene/QorModifier.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "support/UserInput.h"
#include "textures/QorTexture.h"
#include "ui/QorModalRunner.h"
#include "ui/bars/CQorEditToolBarAnimation.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using app_test::EditorSmokeFixture;
namespace user = vantor_test::user;

// Drives the main window by script lines, menu entries and typed fields, then compares what a
// track's variable holds with what its curve would give. The tests share one pattern: go to a
// time, set a value, key it or leave it unkeyed, read it, then move the time away and back so that
// the curve decides. A difference between the two readings shows whether a value was keyed or only
// set. Within a test the scene is kept from one table row to the next, so the order of the rows
// matters.
class KeysKeepWhatWasSet : public EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    // Stops at the first line that fails, so the lines after it are not run and the scene stays
    // half set up; callers assert the result.
    bool RunAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (!Run(line))
                return false;
        return true;
    }
    QorWorldNode* Node(const char* name) { return Global().GetWorld()->FindNodeByName(QorString(name), false); }
    // Reads the variable behind the track, which may differ from the curve while a value is set
    // and not keyed. A missing track or a failed read gives -1e9, far from the values the tests
    // expect, so the comparison fails instead of the test crashing.
    static double Read(const QorController* track) {
        double value = -1e9;
        return track != nullptr && track->ReadVariable(value) ? value : -1e9;
    }
    // Needs a node named Box in the world, since the result of the lookup is used without a check.
    double BoxZ() { return Read(Node("Box")->GetTransform().Find(QorString("Translate Z"))); }
    QLineEdit* TimeField() { return Frame().GetAnimationBar()->GetField(CQorEditToolBarAnimation::kCurrentField); }
};

// Null when the node is missing. The track lookups use the result unchecked, so a case's setup
// lines have to create the node and its modifier first.
QorModifier* CurrentModifier(QorGlobal& global, const char* node) {
    QorWorldNode* found = global.GetWorld()->FindNodeByName(QorString(node), false);
    return found != nullptr ? found->GetStack().GetCurrent() : nullptr;
}

// Null both when no resource has the name and when the one found is of another type, because the
// cast is checked at run time.
template <class T> T* Resource(QorGlobal& global, const char* name) {
    return dynamic_cast<T*>(global.GetResourceManager().FindByName(QorString(name), false));
}

// The material's first input of a number: its surface shader's, whose slot the words address.
QorShaderInput* NumberInput(QorGlobal& global) {
    // The name is fixed, so this finds something only after a case has created Gold and given it a
    // shader with such an input.
    auto* material = Resource<QorMaterial>(global, "Gold");
    QorMaterialData* data = material != nullptr ? material->GetData() : nullptr;
    // Slots 0 to 3 are searched in order and the first match wins. The "$" in a script line and
    // the track that is read back both come through here, so they refer to the same input. Without
    // material data the loop is not entered and the result is null.
    for (int32_t slot = 0; data != nullptr && slot < 4; ++slot)
        for (int32_t i = 0; i < data->GetInputCount(slot); ++i)
            if (data->GetInput(slot, i)->type == QOR_SHADER_TYPE_FLOAT)
                return data->GetInput(slot, i);
    return nullptr;
}

// One row of the table: how to make the owner of a value, set the value, key it and find its track
// again.
struct KindCase {
    const char* kind;
    // Run once, before the first key. A row may rely on what earlier rows made: the shader input
    // row selects the material that the material value row created.
    std::vector<std::string> setup;
    // The line that sets the value; "#" stands for it.
    std::string set;
    const char* key;
    // A function rather than a stored pointer, because the owner does not exist yet when the table
    // is built.
    std::function<QorController*(QorGlobal&)> track;
    // Keyed at time 40, and second at time 60. The two differ in every row, so a key that took the
    // other one's value shows up.
    double first;
    double second;
    // Whether the key word records an undo step: the resource and environment words record none
    // (their editors' key buttons do).
    bool recorded = true;
};

// "#" in the line stands for the value, "$" for the name of the material's number input.
std::string WithValue(QorGlobal& global, std::string line, double value) {
    // %g writes the short form without trailing zeros: 2.0 becomes "2" and 0.125 stays "0.125".
    // The result is well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    // Only the first "#" is replaced, and before "$", so a "#" inside an input's name would be
    // left as it is. "move <0, 0, #>" with 2.0 becomes "move <0, 0, 2>".
    if (const size_t at = line.find('#'); at != std::string::npos)
        line.replace(at, 1, text);
    // The name is looked up at the time of the call, so the setup lines that load the shader and
    // give it to the material must have run already.
    if (const size_t at = line.find('$'); at != std::string::npos) {
        const QorShaderInput* input = NumberInput(global);
        line.replace(at, 1, input != nullptr ? input->GetVariableName().ToStdString() : std::string("none"));
    }
    return line;
}

// Fault: each table's update re-evaluated every curve of the scene, so the tracks keyed after the
// first read their old curve values back before they were keyed.
TEST_F(KeysKeepWhatWasSet, EveryKindOfKeyHoldsTheValueSetAndItsUndoMovesTheValueBackAtOnce) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    // The file name is appended directly to this folder in the shader input row, so the folder
    // text has to end with its separator.
    const std::string shaders =
        Global().GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderShaders).ToStdString();
    const std::vector<KindCase> cases = {
        {"node transform",
         {"create polyCube \"Box\"", "select \"Box\""},
         "move <0, 0, #>",
         "key",
         [](QorGlobal& g) {
             return g.GetWorld()->FindNodeByName(QorString("Box"), false)->GetTransform().Find("Translate Z");
         },
         2.0,
         5.0},
        {"node colour",
         {"create polyCube \"Tinted\"", "select \"Tinted\""},
         "color (#, 0, 0)",
         "key",
         [](QorGlobal& g) {
             return g.GetWorld()->FindNodeByName(QorString("Tinted"), false)->GetColorTracks().Find("Color.Red");
         },
         0.25,
         0.75},
        {"modifier parameter",
         {"create polyCube \"Bent\"", "select \"Bent\"", "tradd bend"},
         "trsetvalue angle #",
         "trkey",
         [](QorGlobal& g) { return CurrentModifier(g, "Bent")->GetAnimatable().Find(QorString("Angle")); },
         30.0,
         60.0},
        {"light intensity",
         {"create lightPoint \"Lamp\"", "select \"Lamp\"", "trselectindex 0"},
         "trsetvalue intensity #",
         "trkey",
         [](QorGlobal& g) { return CurrentModifier(g, "Lamp")->GetAnimatable().Find(QorString("Intensity")); },
         2.0,
         5.0},
        {"camera field of view",
         {"create camera \"Cam\"", "select \"Cam\"", "trselectindex 0"},
         "trsetvalue fovx #",
         "trkey",
         [](QorGlobal& g) { return CurrentModifier(g, "Cam")->GetAnimatable().Find(QorString("FOV Horizontal")); },
         40.0,
         70.0},
        {"material value",
         {"materials.create Gold"},
         "materials.ior #",
         "materials.key",
         [](QorGlobal& g) { return Resource<QorMaterial>(g, "Gold")->GetData()->GetParameterTable().Find("IOR"); },
         1.25,
         1.75,
         false},
        {"texture value",
         {"textures.create Wood"},
         "textures.filtersize #",
         "textures.key",
         [](QorGlobal& g) {
             return Resource<QorTexture>(g, "Wood")->GetParameters()->GetParameterTable().Find("Filter Size");
         },
         0.125,
         0.375,
         false},
        {"shader input",
         {"shaders.load \"" + shaders + "SurfaceGI_OBJSimple.yvs\"", "materials.select Gold",
          "materials.setshader \"SurfaceGI OBJSimple\""},
         "materials.setvalue $ #",
         "materials.key",
         [](QorGlobal& g) -> QorController* {
             // The setup only asks for a shader by name; if it brought no number input, the null
             // result stops the test at the check after the setup.
             QorShaderInput* input = NumberInput(g);
             return input != nullptr ? input->GetAt(0) : nullptr;
         },
         0.25,
         0.75,
         false},
        {"environment fog",
         {},
         "enviorment.foghalf #",
         "enviorment.fogkey",
         [](QorGlobal& g) { return g.GetEnvironment()->Find(QorString("Fog Half Distance")); },
         20.0,
         50.0,
         false},
    };
    // The rows share one scene, so the later ones run while the curves of the earlier ones are
    // still there. A notice that replayed curves beyond its own would therefore show in them.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(RunAll(c.setup));
        // The two readers below count on this: the key count is taken from the track without a
        // null check.
        ASSERT_NE(c.track(Global()), nullptr);
        // Looked up at each reading: an undo step may put a copy of the owner in its place.
        const auto value = [&] { return Read(c.track(Global())); };
        const auto keys = [&] { return c.track(Global())->GetKeyCount(); };
        // The time comes before the value, because a time change puts animated values back to
        // their curves and would wipe out a value set earlier.
        ASSERT_TRUE(RunAll({"time 40", WithValue(Global(), c.set, c.first), c.key}));
        ASSERT_TRUE(RunAll({"time 60", WithValue(Global(), c.set, c.second), c.key}));
        EXPECT_NEAR(value(), c.second, 1e-6) << "as keyed";
        // Going to 0 makes the return to 60 a real change of time, so the value now comes from the
        // curve and not from what the set line left in the variable. The count of 2 shows that
        // moving the time added no key.
        ASSERT_TRUE(RunAll({"time 0", "time 60"}));
        EXPECT_EQ(keys(), 2);
        EXPECT_NEAR(value(), c.second, 1e-6) << "the time moved away and back";
        // The key at 40 must still hold its own value after the second one was set: for the node
        // transform 2, not 5.
        ASSERT_TRUE(Run("time 40"));
        EXPECT_NEAR(value(), c.first, 1e-6);
        // Back to 60 before the undo, so that losing the second key changes the value at the
        // current time. The next row also starts from here.
        ASSERT_TRUE(Run("time 60"));
        // For these rows an Undo would not take the key away, so the checks below do not apply.
        if (!c.recorded)
            continue;
        ASSERT_TRUE(ChooseEdit(QStringLiteral("Undo")));
        // With only the key at 40 left, the curve holds its value beyond it: the node transform
        // reads 2 at time 60, where it read 5 before. No time change comes in between, so the undo
        // itself has to bring the value up to date.
        ASSERT_EQ(keys(), 1) << "undone";
        EXPECT_NEAR(value(), c.first, 1e-6) << "the first curve at once";
        ASSERT_TRUE(ChooseEdit(QStringLiteral("Redo")));
        ASSERT_EQ(keys(), 2) << "redone";
        EXPECT_NEAR(value(), c.second, 1e-6) << "the second key's value at once";
    }
}

// An action against the value the user set and has not keyed: lines in the main window, then what a
// user does through a window.
struct PendingCase {
    const char* action;
    std::vector<std::string> lines;
    // Empty when the lines are the whole action. Otherwise it runs after them and returns false
    // when a step could not be done or did not take effect, so that a row cannot pass without its
    // action.
    std::function<bool()> then;
};

// Fault: every sender of the animation-update notice had the main window apply the current time to
// the whole scene, which put every animated value back to its curve.
TEST_F(KeysKeepWhatWasSet, NoActionButATimeChangePutsBackAValueSetAndNotKeyed) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    // Each kind of value gets a key at 40, so the actions below meet curves that could be
    // replayed. Box has the single key 2 on Translate Z, which its curve gives at every time; a
    // reading of 5 can then only be the value set by hand.
    ASSERT_TRUE(RunAll({"time 40",
                        "create polyCube \"Other\"",
                        "select \"Other\"",
                        "tradd bend",
                        "trsetvalue angle 10",
                        "trkey",
                        "key",
                        "create lightPoint \"Lamp\"",
                        "materials.create Gold",
                        "materials.ior 1.25",
                        "materials.key",
                        "textures.create Wood",
                        "textures.filtersize 0.125",
                        "textures.key",
                        "enviorment.foghalf 20",
                        "enviorment.fogkey",
                        "create polyCube \"Box\"",
                        "select \"Box\"",
                        "move <0, 0, 2>",
                        "key"}));
    // Picks a colour for Lamp through its page. The light's modifier must be selected before the
    // page is shown and its button looked for.
    const auto lightColour = [this] {
        Run("select \"Lamp\"");
        Run("trselectindex 0");
        ShowSidePage(1);
        auto* page = Frame().findChild<CQorEditModifierCtrLightGeneral*>();
        QWidget* button = page != nullptr ? page->GetControl(1070) : nullptr;
        if (button == nullptr || !user::WaitFor([&] { return user::Reachable(button); }))
            return false;
        // Answers the modal colour dialog in place of a user. It has to stand before the click,
        // which would otherwise wait on the open dialog.
        QorModalRunner::ScopedHandler answer([](QDialog& dialog) {
            static_cast<CQorEditColorPicker&>(dialog).SetColor(QorColor(0.5f, 0.25f, 0.0f, 1.0f));
            return int(QDialog::Accepted);
        });
        user::Click(button);
        QApplication::processEvents();
        auto* constructor = dynamic_cast<QorModifierCtrLight*>(CurrentModifier(Global(), "Lamp"));
        // 0.25 is exact in a float, so plain equality is enough to show that the pick reached the
        // light.
        return constructor != nullptr && constructor->GetLight()->GetColor().g == 0.25f;
    };
    const auto otherChannelEdited = [this] {
        CQorEditAnimation* editor = app_test::OpenAnimationEditor(Frame());
        if (editor == nullptr || !app_test::ChooseChannel(*editor, "Other", "Translate X"))
            return false;
        // Translate X has its first key from the setup's "key" line on Other; the field is
        // expected to bring that key to 3.
        Enter(editor->GetValueEdit(), QStringLiteral("3"));
        // Left open: closing the editor announces a time change.
        return Node("Other")->GetTransform().Find(QorString("Translate X"))->GetKey(0)->GetValue() == 3.0;
    };
    // Auto-key turned on with the animation bar's button; Other's Translate Y typed into the Nodes
    // page, which keys it as the field is committed.
    const auto autoKeyedField = [this] {
        Run("select \"Other\"");
        CQorEditSideToolBarXForm* page = ShowNodesPage();
        CQorPushButton* autoKey = Frame().GetAnimationBar()->GetButton(CQorEditToolBarAnimation::kAutoKey);
        if (page == nullptr || !user::Reachable(autoKey))
            return false;
        user::Click(autoKey);
        // The typing waits until auto-key is really on, since a field committed before that would
        // only set the value.
        if (!user::WaitFor([&] { return Global().GetAnimation()->IsAutoKey(); }))
            return false;
        Enter(page->GetEdit(1), QStringLiteral("0.75"));
        // Turned off again because the rows share the scene: left on, the next row's move of Box
        // could be keyed, and Box would no longer return to 2.
        user::Click(autoKey);
        const QorController* y = Node("Other")->GetTransform().Find(QorString("Translate Y"));
        // Asks the curve at the current time 60, not the variable, so the result shows that the
        // field was keyed and not merely set.
        return y->Evaluate(60.0) == 0.75 && !Global().GetAnimation()->IsAutoKey();
    };
    const std::vector<PendingCase> cases = {
        {"key on another object", {"select \"Other\"", "key"}, nullptr},
        {"materials.key", {"materials.key"}, nullptr},
        {"textures.key", {"textures.key"}, nullptr},
        {"trkey on another object's modifier", {"select \"Other\"", "trkey"}, nullptr},
        {"enviorment.fogkey", {"enviorment.fogkey"}, nullptr},
        {"timeend", {"timeend 120"}, nullptr},
        {"timeplaybackend", {"timeplaybackend 90"}, nullptr},
        {"color on another object", {"select \"Other\"", "color (0, 1, 0)"}, nullptr},
        {"delete of another object", {"create polyCube \"Gone\"", "select \"Gone\"", "delete"}, nullptr},
        {"freezexform on another object", {"select \"Other\"", "freezexform"}, nullptr},
        {"textures.type", {"textures.type 2dchecker"}, nullptr},
        {"undo of an unrelated colour change",
         {"select \"Other\"", "color (0, 0, 1)"},
         [this] { return ChooseEdit(QStringLiteral("Undo")); }},
        {"the light page's colour pick", {}, lightColour},
        {"an auto-keyed field of another object on the Nodes page", {}, autoKeyedField},
        {"the animation editor's edit of another channel", {}, otherChannelEdited},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.action);
        // Sets up the pending value anew: the curve of Box says 2 and the move puts it at 5,
        // unkeyed. The move sets the place and does not add to it. Box is left selected, so a row
        // that acts on another object has to select that one itself.
        ASSERT_TRUE(RunAll({"time 60", "select \"Box\"", "move <0, 0, 5>"}));
        ASSERT_TRUE(RunAll(c.lines));
        if (c.then) {
            ASSERT_TRUE(c.then());
        }
        // Lets queued events run first, so that a late answer to a notice is caught as well.
        QApplication::processEvents();
        EXPECT_NEAR(BoxZ(), 5.0, 1e-9) << "as set";
        // Shows that the action did not key Box by accident: a key of 5 at time 60 would make it
        // read 5 here instead of 2. It also clears the pending value for the next row.
        ASSERT_TRUE(RunAll({"time 0", "time 60"}));
        EXPECT_NEAR(BoxZ(), 2.0, 1e-9) << "nothing was keyed";
    }
}

// As a user animates: the time typed into the time field, a place into the Nodes page's Translate X
// field, the page's key button pressed; again at other times. The views show the object where it
// was keyed at each time, and Edit > Undo takes the last key away.
TEST_F(KeysKeepWhatWasSet, ThreePlacesKeyedWithTheNodesPageShowAtTheirTimesAndUndoTakesTheLastKeyAway) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(RunAll({"create polyCube \"Box\"", "select \"Box\""}));
    CQorEditSideToolBarXForm* page = ShowNodesPage();
    ASSERT_NE(page, nullptr);
    QLineEdit* translateX = page->GetEdit(0);
    // The field is fetched by its index, so this makes sure that index 0 is the one meant.
    ASSERT_EQ(translateX->objectName(), QStringLiteral("Translate X"));
    ASSERT_TRUE(user::WaitFor([&] { return user::Reachable(translateX) && user::Reachable(page->GetKeyButton()); }));
    QorController* x = Node("Box")->GetTransform().Find(QorString("Translate X"));
    // Time, place, key button, in this order: entering the time replays the curve, which would
    // replace a place typed before it.
    const auto keyAt = [&](const char* time, const char* place) {
        Enter(TimeField(), QString::fromLatin1(time));
        Enter(translateX, QString::fromLatin1(place));
        user::Click(page->GetKeyButton());
        QApplication::processEvents();
    };
    // Three places at 0, 30 and 60, as in a first animation.
    keyAt("0", "-1");
    keyAt("30", "0.5");
    keyAt("60", "1.5");
    ASSERT_EQ(x->GetKeyCount(), 3);
    EXPECT_DOUBLE_EQ(Read(x), 1.5) << "as keyed";
    // One picture for each keyed time, in the order 0, 30, 60; the later comparisons use these
    // indexes.
    std::vector<QImage> shown;
    for (const auto& [time, place] : {std::pair{"0", -1.0}, std::pair{"30", 0.5}, std::pair{"60", 1.5}}) {
        SCOPED_TRACE(time);
        Enter(TimeField(), QString::fromLatin1(time));
        EXPECT_DOUBLE_EQ(Read(x), place);
        EXPECT_NEAR(Node("Box")->GetWorldMatrix().m[0][3], place, 1e-9);
        // The number is written in the same short form as it was typed, "-1", "0.5" and "1.5", so
        // the texts can be compared directly.
        EXPECT_EQ(translateX->text(), QString::number(place));
        shown.push_back(FrontView());
    }
    // The three pictures must differ from one another, or matching one of them later would not
    // tell where the cube stands.
    EXPECT_TRUE(shown[0] != shown[1]);
    EXPECT_TRUE(shown[1] != shown[2]);
    EXPECT_TRUE(shown[0] != shown[2]);
    Enter(TimeField(), QStringLiteral("15"));
    // Checks only that the value lies strictly between -1 and 0.5, so the test does not depend on
    // how the curve runs between its keys.
    EXPECT_GT(Read(x), -1.0) << "on the way between the first two places";
    EXPECT_LT(Read(x), 0.5);
    Enter(TimeField(), QStringLiteral("60"));
    EXPECT_TRUE(FrontView() == shown[2]) << "the time moved away and back";

    // The key at 60 taken away: the cube stands at once where the key at 30 holds it.
    ASSERT_TRUE(ChooseEdit(QStringLiteral("Undo")));
    EXPECT_EQ(x->GetKeyCount(), 2);
    EXPECT_DOUBLE_EQ(Read(x), 0.5);
    // The time is still 60, but with the key at 30 now the last one the cube stands at 0.5, as in
    // the picture taken at 30.
    EXPECT_TRUE(FrontView() == shown[1]);
}

// One page of the shading editor that keys what it shows: the tab, its button that makes a new
// resource, the field typed into, its key button, and the track behind the field.
struct ShadingPageCase {
    const char* page;
    int32_t tab;
    // Finds a control by its id on the row's own page; the create, field and key ids below are
    // meaningful only through it.
    std::function<QWidget*(CQorEditShader&, int32_t)> control;
    int32_t create;
    int32_t field;
    int32_t key;
    // Null while the page has no current resource, which the test uses to wait for the new one.
    std::function<QorController*(CQorEditShader&)> track;
    // Kept as text because it is typed, compared with the field's text and converted for the
    // number check; it must be written the way the field shows it.
    const char* first;
    const char* second;
};

// The same through the material and the texture pages of the shading editor: a field and the
// page's key button.
TEST_F(KeysKeepWhatWasSet, AValueKeyedWithAShadingPageHoldsWhatWasTypedAndUndoTakesTheKeyAway) {
    using Materials = CQorEditShaderMaterials;
    using Textures = CQorEditShaderTextures;
    const std::vector<ShadingPageCase> cases = {
        {"material", CQorEditShader::kPageMaterials,
         [](CQorEditShader& s, int32_t id) { return s.GetMaterials()->GetControl(id); }, Materials::kNewMaterial,
         Materials::kIorEdit, Materials::kKey,
         [](CQorEditShader& s) {
             QorMaterial* material = s.GetMaterials()->GetCurrentMaterial();
             return material != nullptr ? material->GetData()->GetParameterTable().Find(QorString("IOR")) : nullptr;
         },
         "1.25", "1.75"},
        {"texture", CQorEditShader::kPageTextures,
         [](CQorEditShader& s, int32_t id) { return s.GetTextures()->GetControl(id); }, Textures::kNewTexture,
         Textures::kFilterSize, Textures::kKey,
         [](CQorEditShader& s) {
             QorTexture* texture = s.GetTextures()->GetCurrentTexture();
             return texture != nullptr ? texture->GetParameters()->GetParameterTable().Find(QorString("Filter Size"))
                                       : nullptr;
         },
         "0.125", "0.375"},
    };
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("windowshader"));
    CQorEditShader* shader = app_test::WaitShownWindow<CQorEditShader>();
    ASSERT_NE(shader, nullptr);
    for (const ShadingPageCase& c : cases) {
        SCOPED_TRACE(c.page);
        QTabWidget& tabs = *shader->GetTabs();
        ASSERT_TRUE(user::Activate(shader));
        // Clicks the middle of the tab itself, then waits for the page to change, since the page's
        // controls cannot be used before that.
        user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(c.tab).center());
        ASSERT_TRUE(user::WaitFor([&] { return tabs.currentIndex() == c.tab; }));
        user::Click(c.control(*shader, c.create));
        ASSERT_TRUE(user::WaitFor([&] { return c.track(*shader) != nullptr; }));
        auto* field = qobject_cast<QLineEdit*>(c.control(*shader, c.field));
        QWidget* key = c.control(*shader, c.key);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(user::WaitFor([&] { return user::Reachable(field) && user::Reachable(key); }));
        // A failed assertion in here leaves only this lambda, not the test; the key count checked
        // after the two calls then stops it.
        const auto keyAt = [&](const char* time, const char* value) {
            ASSERT_TRUE(Run(std::string("time ") + time));
            // The editor is made the active window before typing, as the script line and the menu
            // choices of the previous row go through the main window.
            ASSERT_TRUE(user::Activate(shader));
            Enter(field, QString::fromLatin1(value));
            user::Click(key);
            QApplication::processEvents();
        };
        const auto value = [&] { return Read(c.track(*shader)); };
        keyAt("40", c.first);
        keyAt("60", c.second);
        ASSERT_EQ(c.track(*shader)->GetKeyCount(), 2);
        EXPECT_DOUBLE_EQ(value(), std::atof(c.second)) << "as keyed";
        ASSERT_TRUE(RunAll({"time 0", "time 60"}));
        EXPECT_DOUBLE_EQ(value(), std::atof(c.second)) << "the time moved away and back";
        EXPECT_EQ(field->text(), QString::fromLatin1(c.second));

        // Unlike the script words for materials and textures, the page's key button records a
        // step, so one Undo takes away the key at 60. The field has to follow along with the
        // track: 1.75 goes back to 1.25 for the material.
        ASSERT_TRUE(ChooseEdit(QStringLiteral("Undo")));
        EXPECT_EQ(c.track(*shader)->GetKeyCount(), 1);
        EXPECT_DOUBLE_EQ(value(), std::atof(c.first)) << "the first curve at once";
        EXPECT_EQ(field->text(), QString::fromLatin1(c.first));
        ASSERT_TRUE(ChooseEdit(QStringLiteral("Redo")));
        EXPECT_EQ(c.track(*shader)->GetKeyCount(), 2);
        EXPECT_DOUBLE_EQ(value(), std::atof(c.second));
    }
}

// The fog's key button of the Enviorment Setup window, opened from the Rendering menu.
TEST_F(KeysKeepWhatWasSet, FogKeyedWithTheEnviormentSetupHoldsWhatWasTypedAndUndoTakesTheKeyAway) {
    using Setup = CQorEditEnviormentSetup;
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), QStringLiteral("Rendering"),
                                            QStringLiteral("Enviorment Setup...")));
    Setup* setup = nullptr;
    // The window is looked up again on each try, as it may not exist yet just after the menu
    // choice; being found is not enough, it must also be visible.
    ASSERT_TRUE(user::WaitFor([&] {
        setup = Frame().findChild<Setup*>();
        return setup != nullptr && setup->isVisible();
    }));
    QLineEdit* field = setup->GetEdit(Setup::kHalfDistance);
    QPushButton* key = setup->GetKeyButton(Setup::kKeyFog);
    ASSERT_TRUE(user::WaitFor([&] { return user::Reachable(field) && user::Reachable(key); }));
    // Used only up to the undo; after it the track is asked from the environment again.
    const QorController* track = Global().GetEnvironment()->Find(QorString("Fog Half Distance"));
    const auto keyAt = [&](const char* time, const char* value) {
        ASSERT_TRUE(Run(std::string("time ") + time));
        ASSERT_TRUE(user::Activate(setup));
        Enter(field, QString::fromLatin1(value));
        user::Click(key);
        QApplication::processEvents();
    };
    keyAt("40", "20");
    keyAt("60", "50");
    ASSERT_EQ(track->GetKeyCount(), 2);
    EXPECT_DOUBLE_EQ(Read(track), 50.0) << "as keyed";
    ASSERT_TRUE(RunAll({"time 0", "time 60"}));
    EXPECT_DOUBLE_EQ(Read(track), 50.0) << "the time moved away and back";

    ASSERT_TRUE(ChooseEdit(QStringLiteral("Undo")));
    // The key at 40 is left, so at time 60 the fog reads 20 instead of 50, and the window's open
    // field must show the same without a time change.
    EXPECT_EQ(Global().GetEnvironment()->Find(QorString("Fog Half Distance"))->GetKeyCount(), 1);
    EXPECT_DOUBLE_EQ(Read(Global().GetEnvironment()->Find(QorString("Fog Half Distance"))), 20.0)
        << "the first curve at once";
    EXPECT_EQ(field->text(), QStringLiteral("20"));
}

} // namespace
