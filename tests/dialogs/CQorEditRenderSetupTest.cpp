/*
 * Drives the render setup dialog and checks it against the engine objects it edits: the render
 * settings and the global, caustics and media photon maps. The fixture holds references to those
 * live objects, so a test can act on a control and read the result from the object, or set the
 * object and read the control. Controls are found by page and numeric id, and file pickers and
 * messages are answered by the fixture's prompts. Where a test sets an object directly and then
 * checks the page, it does so before building the dialog or follows it with an action that
 * refreshes the pages. The tests cover display, presets, range limits, refusal of infinite
 * numbers, configuration files and opening by command word.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorRenderSetupDialogModel.h"
#include "dialogs/CQorEditRenderSetup.h"
#include "dialogs/CQorEditRenderSetupPages.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/QorQtRenderSetupDialog.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderConfigFile.h"
#include "render/QorRenderSettings.h"
#include "support/UserInput.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using dialogs_test::Control;
using SetupModel = QorRenderSetupDialogModel;

class CQorEditRenderSetupTest : public CommandsFixture {
protected:
    // The members are references bound here, so the settings and the three maps must already exist
    // in global. The global map is also cast to QorGlobalMap, because the gather fields the tests
    // use are reached through that type; a cast that failed would leave a null pointer to
    // dereference.
    CQorEditRenderSetupTest()
        : settings(*global.GetRenderSettings()),
          globalMap(*dynamic_cast<QorGlobalMap*>(global.GetPhotonMap(QorPhotonMap::kGlobal))),
          caustics(*global.GetPhotonMap(QorPhotonMap::kCaustics)), media(*global.GetPhotonMap(QorPhotonMap::kMedia)) {}

    // Looks in one page and not in the whole dialog, because ids repeat between pages: 1006 is the
    // output folder on File Output and the search count on GI Global.
    template <typename Widget> static Widget* On(CQorEditRenderSetup& dialog, SetupModel::Page page, int32_t id) {
        return Control<Widget>(*dialog.GetPage(page), id);
    }
    static std::string Text(CQorEditRenderSetup& dialog, SetupModel::Page page, int32_t id) {
        QLineEdit* edit = On<QLineEdit>(dialog, page, id);
        return edit != nullptr ? edit->text().toStdString() : "<none>";
    }
    // Stands in for a user finishing an edit. The assertion leaves this helper alone, not the
    // calling test, which goes on after a missing field.
    static void Type(CQorEditRenderSetup& dialog, SetupModel::Page page, int32_t id, const char* text) {
        QLineEdit* edit = On<QLineEdit>(dialog, page, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
        // setText does not emit editingFinished, so the signal is raised by hand to make the page
        // take the text.
        emit edit->editingFinished();
    }
    // The preset list; the Render Options page reuses its id for the glow decay list.
    static QComboBox* Preset(CQorEditRenderSetup& dialog) {
        // The id alone would match two boxes, so a box that lies inside the tab widget is passed
        // over. What remains is the one placed outside the pages.
        for (QComboBox* box : dialog.findChildren<QComboBox*>())
            if (box->property("controlId").toInt() == 1460 && !dialog.GetTabs()->isAncestorOf(box))
                return box;
        return nullptr;
    }
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is raised
    // here. It is raised even if the index is already current, which lets a test choose the same
    // entry again.
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // A state unlike the defaults in every object the pages edit.
    void EditEverything() {
        settings.SetFileName(QorString("Shot"));
        settings.SetOutputFolder(QorString("/renders"));
        // Format 8 is the one the File Output list must show as "PNG (png)".
        settings.SetFormat(8);
        settings.SetNoSave(true);
        settings.SetStartFrame(3);
        settings.SetEndFrame(9);
        settings.SetByFrame(2);
        settings.SetWidth(640);
        settings.SetHeight(480);
        // Start column 10, start row 20, end column 300 and end row 200 lie inside the 640 by 480
        // image set just above, so the page can show them unchanged in fields 1012, 1029, 1033 and
        // 1030.
        settings.SetRegion(true, 10, 20, 300, 200);
        settings.SetAAEnable(true);
        settings.SetAAMaxSamples(6);
        settings.SetAAContrast(0.25);
        settings.SetGamma(2.2);
        settings.SetMaxRays(17);
        settings.SetSoftShadows(true);
        settings.SetGlowSize(12.5);
        settings.SetGlowDecayType(QorRenderSettings::kDecayLinear);
        settings.SetMinGridSize(12);
        settings.SetKdDepthLimit(20);
        settings.SetUseSAH(false);
        globalMap.gatherEnable = 1;
        globalMap.samples = 14;
        globalMap.maxangle = 12.5;
        globalMap.direct = 1;
        // Output 1 corresponds to radio button 1388 on the Final Gather page; clicking 1387 gives
        // 0 and 1390 gives 3.
        globalMap.output = 1;
        globalMap.gatherFile = QorString("scene.yfg");
        globalMap.searchcount = 700;
        // The radio buttons on a map page stand for a combination of flags, not one field each.
        // With convex 0 and fixed 1 the GI Global page must check 2581.
        globalMap.convex = 0;
        globalMap.fixed = 1;
        globalMap.irradianceenable = 1;
        caustics.cooef = 4.5;
        // Lock and convex both set must check 2584 on the caustics page. Clicking its neighbour
        // 2585 leaves fixed 1 and convex 0.
        caustics.lock = 1;
        caustics.convex = 1;
        media.mediasteps = 5;
        media.SetFileName(QorString("fog.ypm"));
    }

    // References and not copies: an edit made through the dialog is visible here without fetching
    // the object again.
    QorRenderSettings& settings;
    QorGlobalMap& globalMap;
    QorPhotonMap& caustics;
    QorPhotonMap& media;
};

// Pins the fixed layout: tab order, captions, page ids, the preset list and the two file buttons.
TEST_F(CQorEditRenderSetupTest, PagesPresetsAndButtons) {
    CQorEditRenderSetup dialog(global);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Render Setup");
    QTabWidget* tabs = Control<QTabWidget>(dialog, 1409);
    ASSERT_NE(tabs, nullptr);
    // Must stop the test on a mismatch, because the loop below indexes tabs and both arrays up to
    // 6.
    ASSERT_EQ(tabs->count(), 7);
    const char* captions[7] = {
        "File Output", "Resolution and Anti-Alliasing", "Render Options", "Final Gather", "GI Global", "GI Caustics",
        "GI Media"};
    // Listed in tab order, parallel to the captions. The numbers do not ascend, so a reordered
    // page shows up here even if its caption was moved along with the tab.
    const int32_t resources[7] = {343, 344, 342, 356, 345, 198, 362};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
        EXPECT_EQ(tabs->widget(i)->property("controlId").toInt(), resources[i]);
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    QComboBox* preset = Preset(dialog);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->property("controlId").toInt(), 1460);
    // The count is asserted first because entry 3, the last one, is read next.
    ASSERT_EQ(preset->count(), 4);
    EXPECT_EQ(preset->itemText(3).toStdString(), "Final Render Quality");
    EXPECT_EQ(preset->currentIndex(), 0);
    EXPECT_EQ(Control<QPushButton>(dialog, 1002)->text().toStdString(), "Load Configuration...");
    EXPECT_EQ(Control<QPushButton>(dialog, 2740)->text().toStdString(), "Save Configuration...");
    // Changes take effect at once: there is neither OK nor Cancel.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_NE(button->text().toStdString(), "OK");
        EXPECT_NE(button->text().toStdString(), "Cancel");
    }
}

TEST_F(CQorEditRenderSetupTest, EachPageShowsTheValuesOfItsObject) {
    // Has to come before the dialog is built, so that the pages fill themselves from the edited
    // objects rather than from defaults.
    EditEverything();
    CQorEditRenderSetup dialog(global);

    for (SetupModel::Page page : {SetupModel::kFileOutput, SetupModel::kResolution, SetupModel::kOptions}) {
        // Walks the model's own binding table, so a control added there is checked without a
        // change here. The literal checks after the loop guard against a table that is itself
        // wrong.
        for (const QorSetupBinding& binding : SetupModel::Bindings(page)) {
            SCOPED_TRACE(binding.label);
            const double value = binding.get(settings);
            if (binding.kind == QorSetupControl::kCheck) {
                QCheckBox* box = On<QCheckBox>(dialog, page, binding.id);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text().toStdString(), binding.label);
                EXPECT_EQ(box->isChecked(), value != 0.0);
            } else {
                // Compares as numbers, not as text, so the way a page formats a real value does
                // not matter.
                EXPECT_DOUBLE_EQ(QString::fromStdString(Text(dialog, page, binding.id)).toDouble(), value);
            }
        }
    }
    EXPECT_EQ(Text(dialog, SetupModel::kFileOutput, 1084), "Shot");
    EXPECT_EQ(Text(dialog, SetupModel::kFileOutput, 1006), "/renders");
    EXPECT_EQ(On<QComboBox>(dialog, SetupModel::kFileOutput, 1011)->currentText().toStdString(), "PNG (png)");
    EXPECT_EQ(Text(dialog, SetupModel::kOptions, 1040), "17");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1009), "640");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1010), "480");
    // The width has two controls, line edit 1009 and spin box 2741, and both must show 640.
    EXPECT_EQ(On<QSpinBox>(dialog, SetupModel::kResolution, 2741)->value(), 640);
    EXPECT_EQ(On<QComboBox>(dialog, SetupModel::kResolution, 1018)->currentText().toStdString(), "640 * 480");
    EXPECT_TRUE(On<QCheckBox>(dialog, SetupModel::kResolution, 1032)->isChecked());
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1012), "10");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1029), "20");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1033), "300");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1030), "200");
    EXPECT_EQ(On<QComboBox>(dialog, SetupModel::kOptions, 1460)->currentText().toStdString(), "Linear");

    for (const QorGatherBinding& binding : SetupModel::GatherBindings()) {
        SCOPED_TRACE(binding.label);
        // A gather binding points to a member of the global map through one of three pointers:
        // flag, integer or real. The first that is not null decides the kind of control; real is
        // used when the other two are null.
        if (binding.flag != nullptr)
            EXPECT_EQ(On<QCheckBox>(dialog, SetupModel::kFinalGather, binding.id)->isChecked(),
                      globalMap.*(binding.flag) != 0);
        else if (binding.integer != nullptr)
            EXPECT_EQ(Text(dialog, SetupModel::kFinalGather, binding.id), std::to_string(globalMap.*(binding.integer)));
        else
            EXPECT_DOUBLE_EQ(QString::fromStdString(Text(dialog, SetupModel::kFinalGather, binding.id)).toDouble(),
                             globalMap.*(binding.real));
    }
    EXPECT_EQ(Text(dialog, SetupModel::kFinalGather, 1363), "14");
    EXPECT_EQ(Text(dialog, SetupModel::kFinalGather, 1374), "scene.yfg");
    EXPECT_TRUE(On<QRadioButton>(dialog, SetupModel::kFinalGather, 1388)->isChecked());

    // Pages and maps run in parallel, and the same index picks the control id out of binding.ids.
    // All three orders must agree, or a page would be compared with another page's map.
    const SetupModel::Page mapPages[3] = {SetupModel::kGlobalMap, SetupModel::kCausticsMap, SetupModel::kMediaMap};
    QorPhotonMap* maps[3] = {&globalMap, &caustics, &media};
    for (size_t m = 0; m < 3; ++m) {
        for (const QorMapBinding& binding : SetupModel::MapBindings()) {
            const int32_t id = binding.ids[m];
            SCOPED_TRACE(std::string(binding.label) + " " + std::to_string(id));
            // An id of 0 marks a field that this map's page does not offer, so there is no control
            // to look up.
            if (id == 0)
                continue;
            if (binding.flag != nullptr)
                EXPECT_EQ(On<QCheckBox>(dialog, mapPages[m], id)->isChecked(), (*maps[m]).*(binding.flag) != 0);
            else if (binding.integer != nullptr)
                EXPECT_EQ(Text(dialog, mapPages[m], id), std::to_string((*maps[m]).*(binding.integer)));
            else
                EXPECT_DOUBLE_EQ(QString::fromStdString(Text(dialog, mapPages[m], id)).toDouble(),
                                 (*maps[m]).*(binding.real));
        }
    }
    EXPECT_EQ(Text(dialog, SetupModel::kGlobalMap, 1006), "700");
    EXPECT_TRUE(On<QRadioButton>(dialog, SetupModel::kGlobalMap, 2581)->isChecked());
    EXPECT_TRUE(On<QRadioButton>(dialog, SetupModel::kCausticsMap, 2584)->isChecked());
    EXPECT_TRUE(On<QRadioButton>(dialog, SetupModel::kMediaMap, 2614)->isChecked());
    // The media page has its own ids for these buttons, so the caustics id must find nothing on
    // it.
    EXPECT_EQ(On<QRadioButton>(dialog, SetupModel::kMediaMap, 2584), nullptr);
    EXPECT_EQ(Text(dialog, SetupModel::kMediaMap, 2627), "5");
    EXPECT_EQ(Text(dialog, SetupModel::kMediaMap, 2622), "fog.ypm");
}

TEST_F(CQorEditRenderSetupTest, APresetSetsItsValuesAndTheControlsFollow) {
    CQorEditRenderSetup dialog(global);
    QComboBox* preset = Preset(dialog);
    ASSERT_NE(preset, nullptr);
    // Turned on first so that the later check for false proves the preset switched it off, instead
    // of finding a value that was off anyway.
    settings.SetGI(true);
    Choose(preset, 3);
    EXPECT_TRUE(settings.GetMedia());
    EXPECT_TRUE(settings.GetFocusBlur());
    EXPECT_TRUE(settings.GetMotionBlur());
    EXPECT_TRUE(settings.GetPostProcessing());
    EXPECT_FALSE(settings.GetGI());
    EXPECT_EQ(settings.GetMaxRays(), 8);
    EXPECT_EQ(settings.GetAAMaxLevel(), 5);
    // From here the page is read, not the settings: the controls must follow the preset without an
    // explicit refresh by the caller.
    EXPECT_TRUE(On<QCheckBox>(dialog, SetupModel::kOptions, 1046)->isChecked());
    EXPECT_FALSE(On<QCheckBox>(dialog, SetupModel::kOptions, 1047)->isChecked());
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1005), "5");
    EXPECT_EQ(preset->currentIndex(), 3);

    // Goes from the highest preset to a lower one, so ray depth must fall from 8 to 3; presets
    // overwrite values rather than only raise them.
    Choose(preset, 1);
    EXPECT_EQ(settings.GetMaxRays(), 3);
    EXPECT_EQ(Text(dialog, SetupModel::kOptions, 1040), "3");
    EXPECT_FALSE(On<QCheckBox>(dialog, SetupModel::kOptions, 1615)->isChecked());
    // Custom changes nothing and stays chosen after later edits.
    settings.SetMaxRays(11);
    Choose(preset, 0);
    EXPECT_EQ(settings.GetMaxRays(), 11);
    // The 11 was set behind the dialog's back, so seeing it here shows that choosing Custom still
    // refreshes the pages although it writes no setting.
    EXPECT_EQ(Text(dialog, SetupModel::kOptions, 1040), "11");
}

// Every edit goes into the engine's own objects at once; closing the dialog keeps it.
TEST_F(CQorEditRenderSetupTest, EditsApplyAtOnceAndStayAfterClosing) {
    {
        // The inner block destroys the dialog before the final checks, so those read what remains
        // in the engine objects alone.
        CQorEditRenderSetup dialog(global);
        Type(dialog, SetupModel::kOptions, 1040, "12");
        // A click toggles the box, so the expected true relies on fog being off at the start.
        On<QCheckBox>(dialog, SetupModel::kOptions, 2475)->click();
        Type(dialog, SetupModel::kFileOutput, 1084, "Take2");
        Choose(On<QComboBox>(dialog, SetupModel::kOptions, 1460), 5);
        On<QRadioButton>(dialog, SetupModel::kCausticsMap, 2585)->click();
        On<QRadioButton>(dialog, SetupModel::kFinalGather, 1387)->click();
        Type(dialog, SetupModel::kFinalGather, 1379, "0.75");
        EXPECT_EQ(settings.GetMaxRays(), 12);
        EXPECT_TRUE(settings.GetFog());
        // reject is the route that would normally discard changes. Here nothing is rolled back,
        // since each edit was written when it was made.
        dialog.reject();
    }
    EXPECT_EQ(settings.GetMaxRays(), 12);
    EXPECT_TRUE(settings.GetFog());
    EXPECT_EQ(settings.GetFileName(), QorString("Take2"));
    EXPECT_EQ(settings.GetGlowDecayType(), QorRenderSettings::kDecaySphere);
    EXPECT_EQ(caustics.fixed, 1);
    EXPECT_EQ(caustics.convex, 0);
    EXPECT_EQ(globalMap.output, 0);
    // 0.75 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(globalMap.maxradius, 0.75);
}

// Typed values outside a field's range are brought into it and shown corrected; text that is no
// number leaves the field as it was.
TEST_F(CQorEditRenderSetupTest, TypedValuesAreHeldToTheirRanges) {
    CQorEditRenderSetup dialog(global);
    // One typed text and the text the field must show afterwards. The rows share one dialog and
    // run in order, so a row can depend on the one before it.
    struct Case {
        SetupModel::Page page;
        int32_t id;
        const char* typed;
        const char* shown;
    };
    // "abc" expects 32 because the previous row left 32 there. "1e30" is finite but far beyond
    // int32_t, and must still end at the upper limit. On the resolution page, width 320 comes just
    // before end column 400, which is then held to 319, the last column. Moving these rows changes
    // their results.
    const Case cases[] = {
        {SetupModel::kOptions, 1040, "40", "32"},         {SetupModel::kOptions, 1040, "-1", "0"},
        {SetupModel::kOptions, 1040, "32", "32"},         {SetupModel::kOptions, 1040, "abc", "32"},
        {SetupModel::kOptions, 1040, "1e30", "32"},       {SetupModel::kOptions, 2452, "0", "1"},
        {SetupModel::kOptions, 2453, "-7", "1"},          {SetupModel::kOptions, 2451, "0.2", "1"},
        {SetupModel::kOptions, 2451, "150", "100"},       {SetupModel::kOptions, 2454, "60", "60"},
        {SetupModel::kOptions, 2455, "200", "128"},       {SetupModel::kOptions, 2399, "2", "4"},
        {SetupModel::kOptions, 2400, "33", "32"},         {SetupModel::kOptions, 2400, "0", "1"},
        {SetupModel::kOptions, 2649, "200", "128"},       {SetupModel::kOptions, 1007, "150", "100"},
        {SetupModel::kResolution, 1009, "2", "4"},        {SetupModel::kResolution, 1009, "5000", "4096"},
        {SetupModel::kResolution, 1009, "320", "320"},    {SetupModel::kResolution, 1033, "400", "319"},
        {SetupModel::kResolution, 1037, "20", "16"},      {SetupModel::kResolution, 1036, "0", "0.01"},
        {SetupModel::kResolution, 2547, "0", "0.1"},      {SetupModel::kGlobalMap, 1006, "3", "16"},
        {SetupModel::kCausticsMap, 1335, "9000", "4000"}, {SetupModel::kCausticsMap, 1392, "50", "32"},
        {SetupModel::kMediaMap, 2620, "-2", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        Type(dialog, c.page, c.id, c.typed);
        EXPECT_EQ(Text(dialog, c.page, c.id), c.shown);
    }
    EXPECT_EQ(settings.GetMaxRays(), 32);
    // The minimum grid size is held alone; the maximum stays as typed.
    EXPECT_EQ(settings.GetMinGridSize(), 128);
    EXPECT_EQ(settings.GetMaxGridSize(), 60);

    // A start column after the end column takes the whole row.
    Type(dialog, SetupModel::kResolution, 1012, "200");
    // With start 200 and end 100 the range is inverted, so both ends are reset: 0 to 319 for the
    // width of 320 left by the table.
    Type(dialog, SetupModel::kResolution, 1033, "100");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1012), "0");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1033), "319");
    // A maximum sample grid below the minimum is raised to it.
    Type(dialog, SetupModel::kResolution, 1037, "6");
    // Field 1037 holds the minimum, now 6, and 1034 the maximum. Typing 2 there gives 6, so the
    // maximum moves and the minimum stays.
    Type(dialog, SetupModel::kResolution, 1034, "2");
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1034), "6");
}

// A number that is not finite, typed into a page as a user does or given to the settings word that
// sets the same field, is refused alike: every object keeps its values and the field shows what it
// showed. A finite number reaches the same field both ways.
TEST_F(CQorEditRenderSetupTest, ThePageAndTheWordRefuseANumberThatIsNotFinite) {
    struct Row {
        SetupModel::Page page;
        int32_t id;
        const char* word;
        // Returns double for integer and real fields alike, so one comparison serves each row.
        std::function<double()> field;
    };
    const Row rows[] = {
        {SetupModel::kResolution, 1036, "aacontrast", [this] { return settings.GetAAContrast(); }},
        {SetupModel::kResolution, 1039, "aablur", [this] { return settings.GetAABlur(); }},
        {SetupModel::kResolution, 2547, "gamma", [this] { return settings.GetGamma(); }},
        {SetupModel::kOptions, 2649, "glowsize", [this] { return settings.GetGlowSize(); }},
        {SetupModel::kOptions, 2650, "glowintensity", [this] { return settings.GetGlowIntensity(); }},
        {SetupModel::kOptions, 1007, "glowsourcecolor", [this] { return settings.GetGlowSourceColor(); }},
        {SetupModel::kOptions, 1040, "maxrays", [this] { return settings.GetMaxRays(); }},
        {SetupModel::kFinalGather, 1379, "gi_finalgather.maxradius", [this] { return globalMap.maxradius; }},
        {SetupModel::kFinalGather, 1381, "gi_finalgather.allowedweight", [this] { return globalMap.allowedweight; }},
        {SetupModel::kFinalGather, 1363, "gi_finalgather.samples", [this] { return globalMap.samples; }},
        {SetupModel::kGlobalMap, 1007, "gi_global.searchradius", [this] { return globalMap.searchradius; }},
        {SetupModel::kCausticsMap, 1391, "gi_caustics.cooef", [this] { return caustics.cooef; }},
        {SetupModel::kMediaMap, 2621, "gi_media.searchdensity", [this] { return media.searchdensity; }},
    };
    CQorEditRenderSetup dialog(global);
    // The simulated mouse needs the fields laid out and visible; the size gives the pages room,
    // and Reachable checks it for each field.
    dialog.resize(1200, 900);
    ASSERT_TRUE(vantor_test::user::Activate(&dialog));
    // Takes the configuration image of all four objects as bytes. Comparing two images catches a
    // change in another saved field, not just in the one being typed into.
    const auto state = [this] { return QorRenderConfigFile::Image({&settings, &globalMap, &caustics, &media}); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        QTabBar* bar = dialog.GetTabs()->tabBar();
        // Uses the page value as the tab index, which holds as long as the page enumeration and
        // the tab order agree; the next line asserts it.
        vantor_test::user::Click(bar, Qt::LeftButton, {}, bar->tabRect(row.page).center());
        ASSERT_EQ(dialog.GetTabs()->currentIndex(), row.page);
        QLineEdit* edit = On<QLineEdit>(dialog, row.page, row.id);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(vantor_test::user::Reachable(edit));
        // Follows a user's steps: click for focus, Ctrl+A so the typed text replaces the old, then
        // Tab to leave the field and finish the edit. No signal is raised by hand, unlike in the
        // fixture's Type.
        const auto typeIn = [&](const char* text) {
            vantor_test::user::Click(edit);
            vantor_test::user::Key(edit, Qt::Key_A, Qt::ControlModifier);
            vantor_test::user::Type(edit, QString::fromUtf8(text));
            vantor_test::user::Key(edit, Qt::Key_Tab);
        };
        const std::vector<uint8_t> before = state();
        const std::string shown = edit->text().toStdString();
        // Both lie beyond the largest double, about 1.8e308, so neither can be held as a finite
        // number.
        for (const char* value : {"1e309", "-1e309"}) {
            SCOPED_TRACE(value);
            typeIn(value);
            EXPECT_EQ(state(), before);
            EXPECT_EQ(edit->text().toStdString(), shown);
            EXPECT_FALSE(Run(std::string("rendersetup.") + row.word + " " + value).done);
            EXPECT_EQ(state(), before);
        }
        // The word first: the page, modal in use, shows what it last set.
        EXPECT_TRUE(Run(std::string("rendersetup.") + row.word + " 0").done);
        // The word sets 0 and the page then 1, so the value has to change between the two checks
        // and a route that did nothing would fail. The page is given 1 because it raises some
        // fields: typing 0 into 1036 gives 0.01.
        EXPECT_EQ(row.field(), 0.0);
        typeIn("1");
        EXPECT_EQ(row.field(), 1.0);
    }
}

// The image size can be set from a list, two line edits and two spin boxes, and these must agree
// with one another.
TEST_F(CQorEditRenderSetupTest, SizePresetsAndSpinners) {
    CQorEditRenderSetup dialog(global);
    QComboBox* sizes = On<QComboBox>(dialog, SetupModel::kResolution, 1018);
    Choose(sizes, 4);
    EXPECT_EQ(settings.GetWidth(), 720);
    EXPECT_EQ(settings.GetHeight(), 480);
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1009), "720");

    Choose(sizes, 0);
    Type(dialog, SetupModel::kResolution, 1009, "800");
    Type(dialog, SetupModel::kResolution, 1010, "600");
    // Typing a size does not move the list. It keeps entry 0 until RefreshPages matches 800 by 600
    // against the entries.
    EXPECT_EQ(sizes->currentIndex(), 0);
    dialog.RefreshPages();
    EXPECT_EQ(sizes->currentText().toStdString(), "800 * 600");

    QSpinBox* height = On<QSpinBox>(dialog, SetupModel::kResolution, 1786);
    EXPECT_EQ(height->minimum(), 4);
    EXPECT_EQ(height->maximum(), 4096);
    // Unlike the helpers, this raises no signal by hand: QSpinBox emits valueChanged from setValue
    // itself. The line edit for the height must follow.
    height->setValue(300);
    EXPECT_EQ(settings.GetHeight(), 300);
    EXPECT_EQ(Text(dialog, SetupModel::kResolution, 1010), "300");
}

// Fault: a size of no entry showed the list's first entry, "320 * 240", a size the image did not have.
TEST_F(CQorEditRenderSetupTest, ThePresetShowsTheImagesSizeOrNone) {
    const struct {
        int32_t width;
        int32_t height;
        const char* shown;
    } rows[] = {{400, 300, ""}, {640, 480, "640 * 480"}, {320, 240, "320 * 240"}, {1000, 700, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        settings.SetWidth(row.width);
        settings.SetHeight(row.height);
        // Built anew for each row, after the size is set, so the check covers what a freshly
        // opened dialog shows.
        CQorEditRenderSetup dialog(global);
        QComboBox* sizes = On<QComboBox>(dialog, SetupModel::kResolution, 1018);
        ASSERT_NE(sizes, nullptr);
        EXPECT_EQ(sizes->currentText().toStdString(), row.shown);
        // An empty expected text means no entry is selected, for which Qt gives index -1. So 400
        // by 300 needs a negative index, and 640 by 480 one of 0 or more.
        EXPECT_EQ(sizes->currentIndex() < 0, row.shown[0] == 0);
        // A size typed afterwards shows at the next refresh, whichever list entry showed before.
        Choose(sizes, 2);
        Type(dialog, SetupModel::kResolution, 1009, "400");
        dialog.RefreshPages();
        // Width 400 together with the height of entry 2 matches no entry, so the list must drop
        // its selection rather than keep the one just chosen.
        EXPECT_EQ(sizes->currentIndex(), -1);
        EXPECT_EQ(settings.GetWidth(), 400);
    }
}

TEST_F(CQorEditRenderSetupTest, ConfigurationsAreSavedAndLoadedThroughTheButtons) {
    globalMap.output = 1;
    settings.SetMaxRays(21);
    const std::string path = Path("setup.rcf");
    CQorEditRenderSetup dialog(global);
    // The answer is queued before the click, because the click opens the file picker and needs the
    // path by then.
    prompts.QueuePath(path);
    Control<QPushButton>(dialog, 2740)->click();
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].filter, QorRenderConfigFile::kFilter);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "rcf");
    EXPECT_TRUE(prompts.FileRequests()[0].folder.empty());

    // Moves both saved values away from the file, output from 1 to 3 and rays from 21 to 5, so the
    // load that follows has something to restore.
    On<QRadioButton>(dialog, SetupModel::kFinalGather, 1390)->click();
    Type(dialog, SetupModel::kOptions, 1040, "5");
    EXPECT_EQ(globalMap.output, 3);
    prompts.QueuePath(path);
    Control<QPushButton>(dialog, 1002)->click();
    EXPECT_EQ(globalMap.output, 1);
    EXPECT_EQ(settings.GetMaxRays(), 21);
    EXPECT_TRUE(On<QRadioButton>(dialog, SetupModel::kFinalGather, 1388)->isChecked());
    EXPECT_EQ(Text(dialog, SetupModel::kOptions, 1040), "21");

    // Cancelling the picker does nothing; a file of another kind is refused with its message.
    Control<QPushButton>(dialog, 1002)->click();
    const std::string other = Path("other.rcf");
    // The name ends in the expected extension, so the refusal must come from the content of these
    // eight bytes.
    ASSERT_TRUE(vantor_test::WriteBytes(other, vantor_test::Hex("52 43 46 39 00 00 00 00")));
    prompts.QueuePath(other);
    Control<QPushButton>(dialog, 1002)->click();
    // The list holds the messages of the whole test, so this also shows that the save, the good
    // load and the cancelled picker raised none.
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"Incorrect file type."});
    EXPECT_EQ(settings.GetMaxRays(), 21);
}

// Choosing a photon file stores its path in the map of that page, whether or not there is a file
// to read.
TEST_F(CQorEditRenderSetupTest, PhotonFileButtonsTakeThePathWhateverHappens) {
    CQorEditRenderSetup dialog(global);
    const std::string path = Path("caustics.ypm");
    prompts.QueuePath(path);
    On<QPushButton>(dialog, SetupModel::kCausticsMap, 1361)->click();
    EXPECT_EQ(caustics.GetFileName(), QorString(path));
    EXPECT_EQ(Text(dialog, SetupModel::kCausticsMap, 1362), path);
    EXPECT_EQ(prompts.FileRequests().back().filter, SetupModel::kPhotonFilter);
    EXPECT_EQ(prompts.FileRequests().back().defaultExtension, "ypm");

    const std::string missing = Path("missing.ypm");
    prompts.QueuePath(missing);
    On<QPushButton>(dialog, SetupModel::kMediaMap, 2625)->click();
    // Nothing is written at this path, yet the map keeps it, and after both buttons there is one
    // message in total.
    EXPECT_EQ(media.GetFileName(), QorString(missing));
    EXPECT_EQ(prompts.MessageTexts().size(), 1u);
}

TEST_F(CQorEditRenderSetupTest, TheWordOpensTheDialog) {
    QorQtRenderSetupDialog factory(global);
    // Install returns the factory that was in place. It has to be put back before this test ends,
    // since the new one is a local object and the registered pointer would outlive it.
    QorRenderSetupDialog* previous = QorRenderSetupDialog::Install(&factory);
    bool shown = false;
    // Queued before the command runs, because the command blocks while the modal dialog is open.
    // The timer fires in the dialog's own event loop, records the title and closes it; without the
    // reject the test would hang.
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle() == QStringLiteral("Render Setup");
            dialog->reject();
        }
    });
    EXPECT_TRUE(Run("setuprender").done);
    QorRenderSetupDialog::Install(previous);
    // Stays false if no modal dialog was active when the timer fired, so a command that reports
    // success without opening the dialog still fails.
    EXPECT_TRUE(shown);
}

} // namespace
