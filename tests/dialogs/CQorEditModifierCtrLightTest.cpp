// The light dialog on the real engine and history, through a shown test host: its four pages and
// their lists, the controls each light type enables, the type change and its one undo step, the
// cone and penumbra kept in order, the sample counts, the texture and object lists, the sky lists
// and the colour.

#include "dialogs/CameraLightDialogTestSupport.h"
#include "dialogs/camera_light/CQorEditModifierCtrLight.h"
#include "constructors/QorModifierCtrLight.h"
#include "scene/QorLight.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <string>
#include <vector>

namespace {

using dialogs_test::CameraLightFixture;
using dialogs_test::Control;

// Helpers for the light dialog tests. A control is addressed by page and id together, because ids
// repeat between pages: 1460 is the object list on page 2 and the up axis on page 3.
class LightDialogTest : public CameraLightFixture {
protected:
    // Reads the engine's light, so a test can compare what is stored with what the dialog shows.
    // The cast needs a light constructor as the current object.
    QorLight* Light() const { return static_cast<QorModifierCtrLight*>(Object())->GetLight(); }
    // The light's first child. Lights that use no target keep it too, but marked as not listed.
    QorWorldNode* Target() const { return node_->GetChild(0); }
    std::vector<std::string> Texts(int page, int32_t id) const {
        std::vector<std::string> texts;
        QComboBox* list = PageList(page, id);
        for (int i = 0; i < list->count(); ++i)
            texts.push_back(list->itemText(i).toStdString());
        return texts;
    }
};

TEST_F(LightDialogTest, FourPagesOnlyTheFirstExpandedWithTheTypeAndDecayLists) {
    CQorEditRollupHost* host = OpenHost("PointLamp");
    ASSERT_NE(host, nullptr);
    // The name comes from Qt's run-time type information, so it shows the class really created
    // behind the base pointer.
    EXPECT_STREQ(host->metaObject()->className(), "CQorEditModifierCtrLight");
    ASSERT_EQ(host->GetPageCount(), 4);
    const char* titles[] = {"General Properties", "Spotlight and Directional Properties",
                            "Area and Object Light Properties", "Global Illumination Properties"};
    const char* classes[] = {"CQorEditModifierCtrLightGeneral", "CQorEditModifierCtrLightSpotDir",
                             "CQorEditModifierCtrLightArea", "CQorEditModifierCtrLightGI"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(host->GetRollup()->GetPage(i)->title.toStdString(), titles[i]);
        EXPECT_EQ(host->GetRollup()->IsPageExpanded(i), i == 0);
        EXPECT_STREQ(Page(i)->metaObject()->className(), classes[i]);
    }
    EXPECT_EQ(Texts(0, 1057), (std::vector<std::string>{"Ambient Light", "Directional Light", "Point Light",
                                                        "Spot Light", "Object Light", "Sky Light"}));
    EXPECT_EQ(Texts(0, 1058), (std::vector<std::string>{"No Decay", "Linear", "Quadratic", "Cubic"}));
    EXPECT_EQ(Texts(3, 1460), (std::vector<std::string>{"+X", "+Y", "+Z", "-X", "-Y", "-Z"}));
    EXPECT_EQ(Texts(3, 2538), (std::vector<std::string>{"Uniform", "Clear Sky", "Partly Cloudy", "Cloudy", "Sphere"}));
    // Entry 2 is "Point Light": the list index is the type number, as it is for the decay and sky
    // model lists.
    EXPECT_EQ(PageList(0, 1057)->currentIndex(), 2);
    EXPECT_EQ(PageList(0, 1058)->currentIndex(), Light()->GetDecay());
    EXPECT_EQ(PageList(3, 2538)->currentIndex(), Light()->GetSkyModel());
    EXPECT_EQ(Records(), 0);
}

TEST_F(LightDialogTest, PagesBindEveryTrackOfTheLightWithItsIds) {
    OpenHost("SpotLamp");
    const QorAnimatable& table = Object()->GetAnimatable();
    // Names of the tracks that have a row on some page, gathered over all four pages and compared
    // with the whole table at the end.
    std::set<std::string> bound;
    for (int p = 0; p < 4; ++p) {
        for (const QorParameterDialogRow& row : Page(p)->GetTemplate().rows) {
            // Only edits and check boxes are bound to a track by their row; other kinds are passed
            // over.
            if (row.kind != QorParameterDialogRow::kEdit && row.kind != QorParameterDialogRow::kCheck)
                continue;
            SCOPED_TRACE(row.parameter);
            const QorController* controller = table.Find(QorString(row.parameter));
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->GetEditControlId(), row.id);
            EXPECT_EQ(controller->GetSliderControlId(), row.glider);
            // A failed insert means that two rows, perhaps on different pages, are bound to one
            // track.
            EXPECT_TRUE(bound.insert(row.parameter).second);
            if (row.glider > 0) {
                ASSERT_NE(PageGlider(p, row.glider), nullptr);
                // Resetting a glider has to lead to the track's default.
                EXPECT_EQ(PageGlider(p, row.glider)->GetResetValue(), controller->GetDefault());
            }
        }
    }
    // Every track with a control has its row; the colour has its swatch instead.
    for (int i = 0; i < table.GetCount(); ++i) {
        const QorController* controller = table.GetAt(i);
        // Checks both directions at once: a track with a control id must have been met on a page,
        // and one without must not.
        EXPECT_EQ(bound.count(controller->GetName().ToStdString()), controller->GetEditControlId() > 0 ? 1u : 0u)
            << controller->GetName().ToStdString();
    }
    // Pins the number of tracks, so a new one makes this test fail until it has been looked at.
    EXPECT_EQ(table.GetCount(), 21);
}

// The controls a type enables, page by page ("ADPSOK": ambient, directional, point, spot, object,
// sky; a dot where the control is disabled).
struct EnablingRow {
    int page;
    int32_t id;
    // Six characters, indexed by the light's type number.
    const char* types;
};
// For example, the decay list (page 0, id 1058) has "..PSO.": types 2, 3 and 4 enable it, while
// ambient, directional and sky lights leave it disabled.
const EnablingRow kEnabling[] = {
    {0, 1056, "ADPSOK"}, {0, 1070, "ADPSOK"}, {0, 1057, "ADPSOK"}, {0, 1316, "ADPSOK"}, {0, 2543, "ADPSOK"},
    {0, 1002, "ADPSOK"}, {0, 1058, "..PSO."}, {0, 1613, "..PS.."}, {0, 1619, "..PS.."}, {0, 1612, ".DPSOK"},
    {0, 1618, ".DPSOK"}, {0, 1615, ".DPSOK"}, {0, 2394, ".DPSO."}, {0, 2393, ".DPSO."}, {0, 2395, ".DPSO."},
    {1, 1167, "...S.K"}, {1, 1620, "...S.."}, {1, 1621, "...S.."}, {1, 1622, "...S.."}, {1, 1623, "...S.."},
    {1, 2500, "...S.."}, {1, 2499, "...S.."}, {1, 1634, "...S.."}, {1, 1625, "...S.."}, {2, 2462, "..PSO."},
    {2, 2463, "..PSO."}, {2, 1005, "..PS.."}, {2, 1610, "..PS.."}, {2, 2458, "..PS.."}, {2, 1460, ".D..OK"},
    {2, 2464, ".D..OK"}, {3, 1397, "ADPSOK"}, {3, 1006, "ADPSOK"}, {3, 1608, "ADPSOK"}, {3, 1396, "ADPSOK"},
    {3, 1007, "ADPSOK"}, {3, 1609, "ADPSOK"}, {3, 2539, ".....K"}, {3, 2540, ".....K"}, {3, 1460, ".....K"},
    {3, 2538, ".....K"}, {3, 2586, ".....K"},
};

TEST_F(LightDialogTest, EachTypeEnablesItsControlsOnEveryPage) {
    const std::vector<std::string> lamps = LightNames();
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(lamps[static_cast<size_t>(type)]);
        OpenHost(lamps[static_cast<size_t>(type)]);
        // The names must come in the order of the type numbers. This is asserted first, because
        // the type also picks the character in each row.
        ASSERT_EQ(Light()->GetType(), type);
        for (const EnablingRow& row : kEnabling) {
            QWidget* control = PageControl(row.page, row.id);
            ASSERT_NE(control, nullptr) << row.id;
            EXPECT_EQ(control->isEnabled(), row.types[type] != '.') << "page " << row.page << " id " << row.id;
        }
        // The dialog goes before the next light's is opened.
        host_.Drop();
    }
}

TEST_F(LightDialogTest, AmbientTypeSetsIntensityUnlistsTheTargetInOneUndoStep) {
    OpenHost("SpotLamp");
    // Moves the intensity away from 1, so that the value set by the ambient type can be seen.
    TypeInto(0, 1612, "5");
    ASSERT_EQ(Track("Intensity"), 5.0);
    ASSERT_FALSE(Target()->IsNotListed());
    // Leaves the typed intensity out of the counts, so the single record below belongs to the type
    // change.
    MarkNode();
    Choose(0, 1057, 0);
    EXPECT_EQ(Light()->GetType(), 0);
    EXPECT_EQ(Track("Intensity"), 1.0);
    // The track and the light are checked separately, since both have to carry the new value.
    EXPECT_EQ(Light()->GetIntensity(), 1.0);
    EXPECT_TRUE(Target()->IsNotListed());
    // Type, intensity and the target's listing change together and must be undone together.
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NodeEvaluations(), 1);
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_WORLD_TREE_UPDATE), std::vector<std::string>{"CQorEditModifierCtrLightGeneral"});
    for (int32_t id : {1058, 1613, 1612, 2394, 2395, 1615})
        EXPECT_FALSE(PageControl(0, id)->isEnabled()) << id;
    EXPECT_FALSE(PageControl(1, 1620)->isEnabled());
    // The disabled field still has to show the new intensity.
    EXPECT_EQ(PageEdit(0, 1612)->text().toStdString(), "1");

    // Marked again, so that the tree message checked below comes from the undo alone.
    MarkNode();
    Undo();
    EXPECT_EQ(Light()->GetType(), 3);
    // Back to the typed 5, not to a default.
    EXPECT_EQ(Light()->GetIntensity(), 5.0);
    EXPECT_FALSE(Target()->IsNotListed());
    // The scene tree shows the target again.
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_WORLD_TREE_UPDATE), std::vector<std::string>{"QorHistoryAgent"});
    global.GetHistory().Redo();
    EXPECT_EQ(Light()->GetType(), 0);
    EXPECT_TRUE(Target()->IsNotListed());
}

TEST_F(LightDialogTest, SpotTypeListsTheTargetAndEnablesTheConeAndProjection) {
    OpenHost("PointLamp");
    // A point light starts with its target unlisted; the change to a spot light has to list it.
    ASSERT_TRUE(Target()->IsNotListed());
    Choose(0, 1057, 3);
    EXPECT_EQ(Light()->GetType(), 3);
    EXPECT_FALSE(Target()->IsNotListed());
    for (int32_t id : {1620, 1621, 1622, 1623, 1167, 2500, 1634})
        EXPECT_TRUE(PageControl(1, id)->isEnabled()) << id;
    EXPECT_EQ(Records(), 1);
}

TEST_F(LightDialogTest, ConeNeverOpensBeyondThePenumbra) {
    OpenHost("SpotLamp");
    // The penumbra is set first because it is the cone's upper limit: a typed cone of 60 is then
    // cut to 40.
    TypeInto(1, 1621, "40");
    TypeInto(1, 1620, "60");
    EXPECT_EQ(Light()->GetConeAngle(), 40.0);
    // The field shows the value that was stored, not the one typed.
    EXPECT_EQ(PageEdit(1, 1620)->text().toStdString(), "40");
    EXPECT_EQ(Senders(QOR_MESSAGE_UI_VIEW_UPDATE).back(), "CQorEditModifierCtrLightSpotDir");

    // Leaves room between the cone at 30 and the penumbra at 40 for the drag to close.
    TypeInto(1, 1620, "30");
    MarkNode();
    GliderDrag(1, 1623, 400); // down: the penumbra closes
    // The drag is long enough to go far below 30, but the penumbra stops at the cone and does not
    // push it further down.
    EXPECT_EQ(Light()->GetPenumbraAngle(), 30.0);
    EXPECT_EQ(Light()->GetConeAngle(), 30.0);
    EXPECT_EQ(Records(), 1);
}

TEST_F(LightDialogTest, AreaSamplesAreAtLeastOneAndInOrder) {
    OpenHost("PointLamp");
    // Both numbers lie below the limit: 0 and -5 each become 1, which also keeps the minimum from
    // passing the maximum.
    TypeInto(2, 2462, "0");
    TypeInto(2, 2463, "-5");
    EXPECT_EQ(Light()->GetMinSamples(), 1);
    EXPECT_EQ(Light()->GetMaxSamples(), 1);
    EXPECT_EQ(PageEdit(2, 2462)->text().toStdString(), "1");
    EXPECT_EQ(PageEdit(2, 2463)->text().toStdString(), "1");
    // One record for each field, with no extra one for the correction.
    EXPECT_EQ(Records(), 2);
}

TEST_F(LightDialogTest, ObjectListOffersObjectsThatAreNotTargetsSorted) {
    OpenHost("ObjectLamp");
    // -1 stands for no object, and the list then shows no choice.
    ASSERT_EQ(Light()->GetEmittingObjectId(), -1);
    QComboBox* list = PageList(2, 1460);
    EXPECT_EQ(list->currentIndex(), -1);
    std::vector<std::string> names = Texts(2, 1460);
    std::vector<std::string> expected;
    // Builds the expected names from the scene itself, so the test does not depend on which
    // objects the fixture holds.
    for (QorWorldNode* candidate : global.GetWorld()->GetNodes(0, false))
        if (candidate->GetKind() == QorWorldNode::kKindObject &&
            candidate->GetTargetMode() != QorWorldNode::kTargetTarget)
            expected.push_back(candidate->GetName().ToStdString());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Cam"), 0);
    // Two empty lists would also compare equal, so there has to be something in them.
    ASSERT_FALSE(names.empty());

    // Looked up by name, because the position in the sorted list depends on the other objects.
    const int cube = list->findText("QorModifierCtrCube");
    ASSERT_GE(cube, 0);
    Choose(2, 1460, cube);
    // What is stored is the node's id, not its place in the list.
    EXPECT_EQ(Light()->GetEmittingObjectId(), Node("QorModifierCtrCube")->GetId());
    EXPECT_EQ(Records(), 1);
    Undo();
    EXPECT_EQ(Light()->GetEmittingObjectId(), -1);
    // The host may have been built again by the undo.
    EXPECT_EQ(PageList(2, 1460)->currentIndex(), -1);
}

TEST_F(LightDialogTest, TextureListStartsBlankAndShowsNoChoiceWithoutATexture) {
    OpenHost("SpotLamp");
    QComboBox* list = PageList(1, 1167);
    ASSERT_GE(list->count(), 1);
    // The first entry is a single space whose data is -1, the same number the light holds when it
    // has no texture.
    EXPECT_EQ(list->itemText(0).toStdString(), " ");
    EXPECT_EQ(list->itemData(0).toInt(), -1);
    EXPECT_EQ(Light()->GetProjectedTextureId(), -1);
    // With no texture nothing is selected, not even the blank entry at index 0.
    EXPECT_EQ(list->currentIndex(), -1);
    // Choosing the blank entry stores no texture.
    Choose(1, 1167, 0);
    EXPECT_EQ(Light()->GetProjectedTextureId(), -1);
    // Choosing the blank entry counts as a gesture and is recorded, although the stored id stays
    // -1.
    EXPECT_EQ(Records(), 1);
}

TEST_F(LightDialogTest, SkyListsRecordAndEvaluateWithoutAViewUpdate) {
    OpenHost("SkyLamp");
    // Only the first page is open at the start, so the sky page is expanded before its lists are
    // used.
    Host()->GetRollup()->ExpandPage(3, true);
    MarkNode();
    Choose(3, 2538, 1);
    EXPECT_EQ(Light()->GetSkyModel(), 1);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(NodeEvaluations(), 1);
    // The node is evaluated again, and no view update is sent besides.
    EXPECT_EQ(Messages(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    Choose(3, 1460, 2);
    EXPECT_EQ(Light()->GetSkyUp(), 2);
    EXPECT_EQ(Records(), 2);
    Undo();
    // Undo takes back the second choice only: the up axis returns from 2, "+Z", to 1, "+Y".
    EXPECT_EQ(Light()->GetSkyUp(), 1);
}

TEST_F(LightDialogTest, ColourOkWithAutoKeyKeysTheColourTracksCancelRecordsNothing) {
    OpenHost("PointLamp");
    QorAnimationTime::Get().SetAutoKey(true);
    QorAnimationTime::Get().SetCurrentTime(20.0);
    MarkNode();
    {
        // Stands in for the user pressing Cancel; it covers only the click in this block.
        QorModalRunner::ScopedHandler answer([](QDialog&) { return int(QDialog::Rejected); });
        QTest::mouseClick(Control<QPushButton>(*Page(0), 1070), Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Light()->GetColor().r, 1.0f);

    {
        QorModalRunner::ScopedHandler answer([](QDialog& dialog) {
            // The components are exact as floats, so they can be compared for equality below.
            static_cast<CQorEditColorPicker&>(dialog).SetColor(QorColor(0.5f, 0.25f, 0.0f, 1.0f));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(Control<QPushButton>(*Page(0), 1070), Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_EQ(Light()->GetColor().r, 0.5f);
    EXPECT_EQ(Light()->GetColor().g, 0.25f);
    EXPECT_EQ(Records(), 1);
    // One message for the three keys together.
    EXPECT_EQ(Senders(QOR_MESSAGE_ANIMATION_UPDATE), std::vector<std::string>{"CQorEditModifierCtrLightGeneral"});
    for (const char* track : {"Color.Red", "Color.Green", "Color.Blue"}) {
        const QorController* controller = Object()->GetAnimatable().Find(QorString(track));
        ASSERT_EQ(controller->GetKeyCount(), 1) << track;
    }
    // 0.5 * 255 is 127.5, which may round either way.
    EXPECT_NEAR(dynamic_cast<CQorImagePreview*>(Page(0)->GetControl(1056))->GetBuffer().pixelColor(0, 0).red(), 128, 1);
    Undo();
    EXPECT_EQ(Light()->GetColor().r, 1.0f);
}

} // namespace
