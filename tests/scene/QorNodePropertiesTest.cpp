/*
 * Checks node property records through their saved chunk bytes, script keywords, properties window
 * and handling of damaged input. Many checks compare SaveBytes results, so one comparison covers a
 * record's stored fields and shows whether a refused operation left a trace. ChangedObject
 * supplies the filled record for the chunk tests, and RunWord carries a script line from its
 * tokens through a context into ScriptSet. The window test installs a factory shared by the
 * records and clears it at the end.
 */
#include "scene/QorNodeProperties.h"

#include "command/QorScriptContext.h"
#include "scene/QorNodePropertiesCamera.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::SaveBytes;
using chunk_test::View;
using script_test::TokenizedLine;
using vantor_test::Hex;

// Every field away from its default.
std::unique_ptr<QorNodePropertiesObject> ChangedObject() {
    // The golden chunk test spells out this record's saved form byte by byte, so a value changed
    // here must change there too.
    auto record = std::make_unique<QorNodePropertiesObject>();
    record->renderable = 0;
    record->castsShadows = 0;
    record->receivesShadows = 1;
    record->visibleInSecondaryRays = 0;
    record->motionBlur = 1;
    record->displayType = 3;
    record->displayNodeColor = 1;
    record->displayTriangles = 0;
    record->displayNormals = 1;
    record->displayVertices = 0;
    record->nurbsQuality = 2;
    record->displayIsoparms = 0;
    record->displayWireframe = 1;
    record->receivesCaustics = 0;
    record->generatesCaustics = 1;
    record->globalMapTarget = 0;
    return record;
}

TEST(QorNodeProperties, GoldenChunksOfEveryKind) {
    // A chunk starts with an 8-byte little-endian header: two bytes of tag, two of version, four
    // of length, the header counted in. Here that is 0x8300, version 0 and 12, followed by the
    // four-byte kind code 0.
    const QorNodeProperties base;
    EXPECT_EQ(SaveBytes(base), Hex("00 83 00 00 0C 00 00 00 00 00 00 00"));
    const QorNodePropertiesLight light;
    // A derived chunk embeds the whole base chunk behind its own header, so the length is 8 + 12 =
    // 20 (0x14) and the kind code 2 sits in the embedded part.
    EXPECT_EQ(SaveBytes(light), Hex("20 83 00 00 14 00 00 00 00 83 00 00 0C 00 00 00 02 00 00 00"));
    const QorNodePropertiesCamera camera;
    EXPECT_EQ(SaveBytes(camera), Hex("30 83 00 00 14 00 00 00 00 83 00 00 0C 00 00 00 03 00 00 00"));
    QorNodePropertiesCurves curves;
    curves.quality = 2;
    curves.hidden = 1;
    curves.showStartingPoint = 0;
    EXPECT_EQ(SaveBytes(curves), Hex("40 83 00 00 1A 00 00 00 00 83 00 00 0C 00 00 00 04 00 00 00 02 00 00 00 01 00"));
    // The object's own part takes 22 bytes, giving 8 + 12 + 22 = 42 (0x2A): five switches, the
    // four-byte display type, four switches, the four-byte NURBS quality and five more switches.
    const QorNodePropertiesObject object;
    EXPECT_EQ(SaveBytes(object), Hex("10 83 00 00 2A 00 00 00 00 83 00 00 0C 00 00 00 01 00 00 00"
                                     "01 01 01 01 01 00 00 00 00 00 00 00 00 01 00 00 00 01 00 01 00 01"));
    EXPECT_EQ(SaveBytes(*ChangedObject()), Hex("10 83 00 00 2A 00 00 00 00 83 00 00 0C 00 00 00 01 00 00 00"
                                               "00 00 01 00 01 03 00 00 00 01 00 01 00 02 00 00 00 00 01 00 01 00"));
}

TEST(QorNodeProperties, RecordsRoundTripAndCopyByKind) {
    const auto changed = ChangedObject();
    const std::vector<uint8_t> bytes = SaveBytes(*changed);
    QorNodePropertiesObject loaded;
    ASSERT_EQ(loaded.Load(View(bytes), 0), 42);
    EXPECT_EQ(SaveBytes(loaded), bytes);
    // The clone is held through the base type, so equal bytes show that its object part was copied
    // as well.
    std::unique_ptr<QorNodeProperties> clone(changed->Clone());
    EXPECT_EQ(SaveBytes(*clone), bytes);

    QorNodePropertiesCurves curves;
    curves.quality = 0;
    std::unique_ptr<QorNodeProperties> curvesClone(curves.Clone());
    EXPECT_EQ(SaveBytes(*curvesClone), SaveBytes(curves));

    // A record of another kind copies nothing, and a derived record keeps its own kind code
    // whatever the embedded base chunk says.
    QorNodePropertiesObject untouched;
    untouched.CopyFrom(curves);
    EXPECT_EQ(SaveBytes(untouched), SaveBytes(QorNodePropertiesObject()));
    std::vector<uint8_t> mismatched = SaveBytes(QorNodePropertiesLight());
    // Byte 16 is the low byte of the embedded kind code, behind 8 bytes of outer header and 8 of
    // base header.
    mismatched[16] = 7;
    QorNodePropertiesLight light;
    ASSERT_EQ(light.Load(View(mismatched), 0), 20);
    EXPECT_EQ(light.GetKindCode(), QorNodeProperties::kKindLight);
}

TEST(QorNodeProperties, DamageAndForeignChunks) {
    const std::vector<uint8_t> good = SaveBytes(*ChangedObject());
    // Tries each length from the bare header up to one byte short of the full 42. The length byte
    // is set to the cut as well, so header and buffer agree and the failure has to come from the
    // fields running out.
    for (size_t cut = 8; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes = good;
        bytes[4] = static_cast<uint8_t>(cut);
        bytes.resize(cut);
        QorNodePropertiesObject record;
        EXPECT_EQ(record.Load(View(bytes), 0), QOR_LOAD_FAILED) << cut;
        // Fields read before the cut must not reach the record.
        EXPECT_EQ(SaveBytes(record), SaveBytes(QorNodePropertiesObject())) << cut;
    }
    QorNodePropertiesObject record;
    EXPECT_EQ(record.Load(View(Hex("10 83 01 00 0A 00 00 00 FF FF")), 0), 10) << "another version is skipped";
    EXPECT_EQ(SaveBytes(record), SaveBytes(QorNodePropertiesObject()));
}

TEST(QorNodeProperties, UnknownTagsGiveAGenericRecordAndLoadingGoesOn) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, new QorNodePropertiesObject());
    world.GetRoot()->AddChild(node);
    // The length 12 covers the header and four body bytes. The EE lies behind the chunk, and the
    // returned 12 is exactly where it starts.
    const std::vector<uint8_t> bytes = Hex("90 83 00 00 0C 00 00 00 05 00 00 00 EE");
    EXPECT_EQ(node->LoadProperties(View(bytes), 0), 12);
    EXPECT_EQ(node->GetProperties()->GetKindCode(), QorNodeProperties::kKindGeneric);
    EXPECT_EQ(dynamic_cast<QorNodePropertiesObject*>(node->GetProperties()), nullptr);

    const struct {
        uint16_t tag;
        int32_t kind;
    } kinds[] = {{0x8310, 1}, {0x8320, 2}, {0x8330, 3}, {0x8340, 4}, {0x8300, 0}};
    for (const auto& k : kinds) {
        std::unique_ptr<QorNodeProperties> made(QorNodeProperties::CreateForTag(k.tag));
        EXPECT_EQ(made->GetKindCode(), k.kind) << k.tag;
    }
}

TEST(QorNodeProperties, NURBSStepsByQuality) {
    QorNodePropertiesObject record;
    // Qualities 0, 1 and 2 give 1, 4 and 8 steps; values outside that range, such as 3 and -1,
    // fall back to 1.
    const std::pair<int32_t, int32_t> steps[] = {{0, 1}, {1, 4}, {2, 8}, {3, 1}, {-1, 1}};
    for (const auto& [quality, expected] : steps) {
        record.nurbsQuality = quality;
        EXPECT_EQ(record.GetNURBSSteps(), expected) << quality;
    }
    EXPECT_EQ(QorNodePropertiesObject().GetNURBSSteps(), 4);
}

// --- Script keywords ---

struct ScriptRun {
    // 1 when the word was taken, 0 when it is no keyword of the record, -1 when its value could
    // not be read.
    int answer;
    std::string text;
};

// The context gets a pointer into tokens, so tokens is declared first and destroyed last. The text
// is copied out before both go away.
ScriptRun RunWord(QorNodeProperties& record, QorWorldNode* node, const std::string& line, bool test = false) {
    TokenizedLine tokens(line);
    QorScriptContext context(&tokens.line, test, QorString("Success"));
    const int answer = record.ScriptSet(node, context);
    return {answer, context.GetText().ToStdString()};
}

TEST(QorNodePropertiesScript, EveryKeywordSetsItsField) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorNodePropertiesObject record;
    // Each row's value is the opposite of the field's default, so a keyword that is accepted but
    // stores nothing fails its row.
    const struct {
        const char* line;
        const uint8_t* field;
        uint8_t value;
    } switches[] = {
        {"renderable false", &record.renderable, 0},
        {"CastShadows false", &record.castsShadows, 0},
        {"receiveshadows false", &record.receivesShadows, 0},
        {"visible false", &record.visibleInSecondaryRays, 0},
        {"motionblur false", &record.motionBlur, 0},
        {"receivecaustics false", &record.receivesCaustics, 0},
        {"generatecaustics true", &record.generatesCaustics, 1},
        {"globalmaptarget false", &record.globalMapTarget, 0},
        {"displaynodecolor true", &record.displayNodeColor, 1},
        {"displaytriangles true", &record.displayTriangles, 1},
        {"displaynormals true", &record.displayNormals, 1},
        {"displayvertices true", &record.displayVertices, 1},
        {"displayisoparms false", &record.displayIsoparms, 0},
        {"displaywireframe true", &record.displayWireframe, 1},
    };
    for (const auto& s : switches) {
        EXPECT_EQ(RunWord(record, node, s.line).answer, 1) << s.line;
        EXPECT_EQ(*s.field, s.value) << s.line;
    }
    // Hide and HIGH here, like CastShadows above, show that letter case does not matter.
    EXPECT_EQ(RunWord(record, node, "displaytype Hide").answer, 1);
    EXPECT_EQ(record.displayType, 3);
    EXPECT_EQ(RunWord(record, node, "displaytype surface").answer, 1);
    EXPECT_EQ(record.displayType, 1);
    EXPECT_EQ(RunWord(record, node, "displaynurbs HIGH").answer, 1);
    EXPECT_EQ(record.nurbsQuality, 2);
    // The colour goes to the node, not the record, which is why ScriptSet receives both. With
    // three components given, alpha becomes 1.
    EXPECT_EQ(RunWord(record, node, "setcolor (0.25, 0.5, 0.75)").answer, 1);
    EXPECT_FLOAT_EQ(node->GetColor().g, 0.5f);
    EXPECT_FLOAT_EQ(node->GetColor().a, 1.0f);
    // An unknown word answers 0, not -1, so a caller can tell it from a keyword with a bad value.
    EXPECT_EQ(RunWord(record, node, "colour 1 1 1").answer, 0);
}

TEST(QorNodePropertiesScript, BadValuesFailWithTheirMessagesAndChangeNothing) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorNodePropertiesObject record;
    const std::vector<uint8_t> before = SaveBytes(record);
    // A wrong value and an absent one end alike: "renderable 3" and a bare "displaywireframe" give
    // the same message.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"renderable 3", "Bool value expected."},
        {"displaywireframe", "Bool value expected."},
        {"setcolor red", "Color value expected."},
        {"displaytype everything", "[all, surface, object, hide] value expected."},
        {"displaytype", "[all, surface, object, hide] value expected."},
        {"displaynurbs medium", "[low, normal, high] value expected."},
    };
    for (const auto& c : cases) {
        const ScriptRun run = RunWord(record, node, c.line);
        EXPECT_EQ(run.answer, -1) << c.line;
        EXPECT_EQ(run.text, c.message) << c.line;
    }
    EXPECT_EQ(SaveBytes(record), before);
}

TEST(QorNodePropertiesScript, TestModeParsesAndStoresNothing) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), 2, 3, 3, nullptr);
    world.GetRoot()->AddChild(node);
    // Copied before the run, because setcolor acts on the node and would not show in the record's
    // saved bytes.
    const QorColor colour = node->GetColor();
    QorNodePropertiesObject record;
    const std::vector<uint8_t> before = SaveBytes(record);
    // A stored value would show: "renderable false" would turn 1 into 0, and "displaytype hide"
    // would turn 0 into 3.
    for (const char* line :
         {"renderable false", "displaytype hide", "displaynurbs low", "setcolor (0, 0, 0, 0)", "generatecaustics true"})
        EXPECT_EQ(RunWord(record, node, line, true).answer, 1) << line;
    EXPECT_EQ(SaveBytes(record), before);
    EXPECT_FLOAT_EQ(node->GetColor().r, colour.r);
    EXPECT_FLOAT_EQ(node->GetColor().a, colour.a);

    // Only the object kind has keywords.
    QorNodePropertiesCurves curves;
    QorNodePropertiesLight light;
    QorNodeProperties base;
    for (QorNodeProperties* other :
         {static_cast<QorNodeProperties*>(&curves), static_cast<QorNodeProperties*>(&light), &base})
        EXPECT_EQ(RunWord(*other, node, "renderable false").answer, 0);
}

// --- The window seam ---

struct CountingWindow : QorPropertiesWindow {
    // The counts are static because they have to outlive the windows, which the record deletes.
    static int made;
    static int focused;
    static int deleted;
    static int32_t lastTemplate;
    ~CountingWindow() override { ++deleted; }
    void Focus() override { ++focused; }
};
int CountingWindow::made = 0;
int CountingWindow::focused = 0;
int CountingWindow::deleted = 0;
int32_t CountingWindow::lastTemplate = 0;

QorPropertiesWindow* MakeCountingWindow(int32_t templateId, QorWorldNode* node, QorNodeProperties* record) {
    ++CountingWindow::made;
    CountingWindow::lastTemplate = templateId;
    return new CountingWindow();
}

TEST(QorNodeProperties, OpeningTwiceShowsOneWindowDeletedOnce) {
    QorNodeProperties::SetWindowFactory(&MakeCountingWindow);
    {
        QorNodePropertiesObject record;
        // The first call makes a window; the second finds it open and only focuses it, so made
        // stays at 1.
        record.OpenDialog(nullptr);
        record.OpenDialog(nullptr);
        EXPECT_EQ(CountingWindow::made, 1);
        EXPECT_EQ(CountingWindow::focused, 1);
        EXPECT_EQ(CountingWindow::lastTemplate, 179);
        record.CloseDialog();
        EXPECT_EQ(CountingWindow::deleted, 1);
        record.OpenDialog(nullptr);
        // A window going away by itself is only forgotten.
        QorPropertiesWindow* window = record.GetDialog();
        // Forgetting drops the pointer without deleting, so the test's own delete is the only one
        // and deleted reaches 2. Otherwise the next OpenDialog would meet a pointer to a dead
        // window.
        record.ForgetDialog();
        delete window;
        record.OpenDialog(nullptr);
    }
    // One window was closed by CloseDialog, one deleted by the test and one deleted with the
    // record at the end of the block.
    EXPECT_EQ(CountingWindow::made, 3);
    EXPECT_EQ(CountingWindow::deleted, 3) << "the record's end deletes its open window";
    // The factory is static state, so it is cleared for tests that run later in the same process.
    QorNodeProperties::SetWindowFactory(nullptr);
    const int32_t templates[] = {QorNodeProperties().GetDialogTemplate(), QorNodePropertiesLight().GetDialogTemplate(),
                                 QorNodePropertiesCamera().GetDialogTemplate(),
                                 QorNodePropertiesCurves().GetDialogTemplate()};
    EXPECT_EQ(std::vector<int32_t>(std::begin(templates), std::end(templates)),
              (std::vector<int32_t>{324, 261, 262, 290}));
}

TEST(QorNodeProperties, FuzzedRecordsFailCleanlyOrLoad) {
    std::vector<std::vector<uint8_t>> seeds = {SaveBytes(*ChangedObject()), SaveBytes(QorNodePropertiesCurves()),
                                               SaveBytes(QorNodePropertiesCamera())};
    // The fixed seed repeats the same random numbers on each run. The 600 rounds take the three
    // seed chunks in turn, 200 each.
    std::mt19937 random(8310u);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        Damage(bytes, random);
        if (bytes.size() < 8)
            continue;
        // The tag is read low byte first from the damaged bytes, 10 83 giving 0x8310, so a changed
        // tag hands the same body to another kind of record.
        std::unique_ptr<QorNodeProperties> record(
            QorNodeProperties::CreateForTag(static_cast<uint16_t>(bytes[0] | bytes[1] << 8)));
        EXPECT_LE(record->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

} // namespace
