// The surface words: every answer in one table, then the current record across nodes and scripts,
// the material and flags on one record or all, and the mapping words.

#include "command/QorScriptProcessor.h"
#include "commands/WordTableTestSupport.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace commands_test;

// Sent once for each word that changes how surfaces look, however many records it touched.
// Selecting and renaming do not send it.
constexpr int32_t CHANGED = QOR_MESSAGE_SURFACE_CHANGED;
// Box's own six records plus the two added by the fixture, so valid indices run from 0 to 7.
constexpr int kCount = 8;

// The interpreter holds one current surface index, and the surface words apply it to the selected
// node; -1 stands for all records. Tests select a node, choose a record or all, run a word, then
// read the records back through Record and the messages through the listener. Both the index and
// the messages outlive a single word, so Restore resets them between cases.
class SurfaceCommandsTest : public WordTableFixture {
protected:
    // Box's six records get two more, both named "Side", and the first is named "Top"; a
    // material "Gold" and a texture "Wood" join the resources.
    SurfaceCommandsTest() {
        QorSurfaceInfoList& list = Node("Box")->GetSurfaceInfos();
        list.GetAt(0)->SetName("Top");
        // The two equal names land at indices 6 and 7, which lets the tests see which of them a
        // search by name returns.
        list.Add(new QorSurfaceInfo(&list, 1, "Side"));
        list.Add(new QorSurfaceInfo(&list, 1, "Side"));
        QorResourceManager& resources = global.GetResourceManager();
        resources.Add(new QorResource(QorResource::kMaterial, "Gold", nullptr, -1, nullptr));
        resources.Add(new QorResource(QorResource::kTexture, "Wood", nullptr, -1, nullptr));
        Restore();
    }
    // The base restores first, so that messages caused by that work are dropped with the rest. The
    // index goes back to -1, or a record chosen in one case would limit the words of the next.
    void Restore() override {
        WordTableFixture::Restore();
        global.GetInterpreter()->SetCurrentSurface(-1);
        listener->messages.clear();
    }
    QorSurfaceInfo& Record(int i) const { return *Node("Box")->GetSurfaceInfos().GetAt(i); }
    int32_t Current() const { return global.GetInterpreter()->GetCurrentSurface(); }
};

TEST_F(SurfaceCommandsTest, EveryAnswer) {
    ASSERT_EQ(Node("Box")->GetSurfaceInfos().GetCount(), kCount);
    const std::vector<std::string> none = {"select -none"};
    const std::vector<std::string> box = {"select Box"};
    // Index 7 is valid on Box and then carried over to Ball, which has fewer records, so a word
    // there finds no surface.
    const std::vector<std::string> far = {"select Box", "srselectindex 7", "select Ball"};
    // A row holds the lines run first, the line under test, whether it succeeds, its answer,
    // whether it alters a record, and the messages sent. With Box selected and no record chosen,
    // the flag and material words work on all records, but srrename is refused because it needs a
    // single one. Names are matched by letter case, so "side" does not find "Side".
    Check({
        {none, "srselectindex 0", false, "No node is selected.", false, {}},
        {none, "srselectid 0", false, "No node is selected.", false, {}},
        {none, "srselectname Top", false, "No node is selected.", false, {}},
        {none, "srrename X", false, "No node is selected.", false, {}},
        {none, "srmaterial Gold", false, "No node is selected.", false, {}},
        {none, "srsmooth true", false, "No node is selected.", false, {}},
        {none, "srflipnormals true", false, "No node is selected.", false, {}},
        {none, "srdoublesided true", false, "No node is selected.", false, {}},
        {none, "srshowbox true", false, "No node is selected.", false, {}},
        {none, "sruvwadjust.scaleu 0 2", false, "No node is selected.", false, {}},

        {box, "srselectindex", false, "Index expected.", false, {}},
        {box, "srselectindex 8", false, "Invalid index.", false, {}},
        {box, "srselectindex -1", false, "Invalid index.", false, {}},
        {box, "srselectid", false, "ID expected.", false, {}},
        {box, "srselectid 99", false, "Invalid ID.", false, {}},
        {box, "srselectname", false, "Surface name expected.", false, {}},
        {box, "srselectname side", false, "Invalid Name.", false, {}},
        {box, "srrename", false, "Surface name expected.", false, {}},
        {box, "srrename Front", false, "Surface not found.", false, {}},
        {box, "srmaterial", false, "Material name expected.", false, {}},
        {box, "srmaterial Lead", false, "No material with that name has been found.", false, {}},
        {box, "srmaterial Wood", false, "The found element does not appear to be a material.", false, {}},
        {box, "srsmooth", false, "Boolean parameter missing", false, {}},
        {box, "srflipnormals 2.5", false, "Boolean parameter missing", false, {}},
        {box, "srdoublesided", false, "Boolean parameter missing", false, {}},
        {box, "srshowbox", false, "Boolean parameter missing", false, {}},
        {box, "sruvwadjust scaleu 0 2", false, "'.' was expected after class name.", false, {}},
        {box, "sruvwadjust.scaleu 9 2", false, "Invalid channel.", false, {}},
        {far, "srsmooth false", false, "Surface not found.", false, {}},
        {far, "srmaterial Gold", false, "Surface not found.", false, {}},
        {far, "sruvwadjust.scaleu 0 2", false, "Surface not found.", false, {}},
        // A word the mapping does not know: not processed.
        {box, "sruvwadjust.turn 0 2", false, kNotProcessed, false, {}},
        {{"select Pair"}, "sruvwadjust.scaleu 0 2", false, kNotProcessed, false, {}},

        {box, "srselectindex 1", true, "Success", false, {}},
        {box, "srselectid 1", true, "Success", false, {}},
        {box, "srselectname Side", true, "Success", false, {}},
        {none, "srselectall", true, "Success", false, {}},
        {{"select Box", "srselectindex 0"}, "srrename Front", true, "Success", true, {}},
        {box, "srmaterial Gold", true, "Success", true, {CHANGED}},
        {box, "srsmooth false", true, "Success", true, {CHANGED}},
        {box, "srflipnormals true", true, "Success", true, {CHANGED}},
        {box, "srdoublesided true", true, "Success", true, {CHANGED}},
        {box, "srshowbox true", true, "Success", true, {CHANGED}},
        {box, "sruvwadjust.scaleu 0 2", true, "Success", true, {CHANGED}},
    });
}

TEST_F(SurfaceCommandsTest, CurrentRecordOrAll) {
    RunAll({"select Box", "srselectname Side"});
    // Records 6 and 7 are both called "Side"; the last one wins.
    EXPECT_EQ(Current(), 7);
    RunAll({"srselectid 1", "srselectindex 1", "srsmooth false", "srrename Back"});
    EXPECT_EQ(Record(1).GetSmooth(), 0);
    // With record 1 current its neighbour must keep its smoothing, which shows that the word did
    // not reach all records.
    EXPECT_EQ(Record(0).GetSmooth(), 1);
    EXPECT_EQ(Record(1).GetName().ToStdString(), "Back");
    EXPECT_TRUE(Record(1).IsChanged());

    RunAll({"srselectall", "srshowbox true", "srmaterial Gold", "sruvwadjust.offsetu 1 0.5"});
    const int32_t gold = global.GetResourceManager().FindByName("Gold", false)->GetId();
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(Record(i).IsDisplayAsBox()) << i;
        EXPECT_EQ(Record(i).GetMaterialId(), gold) << i;
        double u = 0.0;
        double v = 0.0;
        // The mapping changes u and v in place. From 0, an offset of 0.5 on channel 1 must move u
        // away from 0 in each record.
        Record(i).GetMapping().TransformUV(1, u, v);
        EXPECT_NE(u, 0.0) << i;
    }
    // srselectall put the index back to -1, so there is no single record left to rename, although
    // one called "Top" exists.
    EXPECT_EQ(Run("srrename Top").text, "Surface not found.");
    // None of the surface words run here makes an undo record, not even the rename.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
}

// The views rebuild a surface's texture placement only for a record marked changed: the mapping
// word marks the records it changed, as the flag words do, and no other.
TEST_F(SurfaceCommandsTest, AMappingWordMarksTheRecordsItChanged) {
    struct Case {
        std::vector<std::string> before;
        const char* line;
        std::vector<int> changed;
        std::vector<int32_t> sent;
    };
    // One chosen record gives one mark, no choice gives all eight, and either way a single message
    // goes out. A bad channel or an unknown mapping word marks nothing and sends nothing.
    const Case cases[] = {
        {{"select Box", "srselectindex 1"}, "sruvwadjust.scaleu 0 4", {1}, {CHANGED}},
        {{"select Box"}, "sruvwadjust.scalev 0 4", {0, 1, 2, 3, 4, 5, 6, 7}, {CHANGED}},
        {{"select Box", "srselectindex 1"}, "sruvwadjust.scaleu 9 4", {}, {}},
        {{"select Box", "srselectindex 1"}, "sruvwadjust.turn 0 4", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RunAll(c.before);
        // Marks left by the fixture or by an earlier case would otherwise be counted as this
        // word's.
        for (int i = 0; i < kCount; ++i)
            Record(i).SetChanged(false);
        listener->messages.clear();
        // The outcome is not checked here, because two of the lines are meant to fail; what counts
        // is what they marked.
        Run(c.line);
        std::vector<int> changed;
        for (int i = 0; i < kCount; ++i) {
            if (Record(i).IsChanged())
                changed.push_back(i);
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(Watch(), c.sent);
        // Without this, index 1 from the first case would still be current in the second, which
        // expects all eight records.
        Restore();
    }
}

TEST_F(SurfaceCommandsTest, TheIndexStaysAcrossNodesAndScriptsStartWithAll) {
    RunAll({"select Box", "srselectindex 7", "select Ball"});
    // The test means something only if index 7 is out of range on Ball: the index has to survive a
    // node that cannot use it.
    ASSERT_LT(Node("Ball")->GetSurfaceInfos().GetCount(), 8);
    EXPECT_EQ(Current(), 7);
    const std::string path = Path("surfaces.txt");
    // The script chooses no record itself. Had it taken over index 7, only the last record would
    // lose its smoothing; all eight losing it shows that a script starts with -1.
    const std::string script = "select Box;\nsrsmooth false;\n";
    ASSERT_TRUE(vantor_test::WriteBytes(path, std::vector<uint8_t>(script.begin(), script.end())));
    RunAll({"runscript -file \"" + path + "\""});
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(Record(i).GetSmooth(), 0) << i;
}

// "srselectname" answers from the list's name index: held to the walk (the last record with the name)
// after renames by the word, a frozen node's undo and redo (the node's records copied back) and a
// scene saved and opened again.
TEST_F(SurfaceCommandsTest, SelectNameAnswersAsTheWalkThroughRenamesUndoAndOpen) {
    // "Side" and "side" differ only in letter case, so an index that ignored case would give a
    // wrong answer. Names that no record carries at a given step test the failing search.
    const std::vector<std::string> names = {"Side", "side", "Top", "Front", "Back"};
    const std::string path = Path("names.yvf");
    // A fixed seed gives the same steps on each run, so the step number in a failure message is
    // enough to find it again.
    std::mt19937 random(162);
    const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    RunAll({"select Box"});
    for (int step = 0; step < 200; ++step) {
        // Values 0 to 2 rename, so about half of the steps change a name; the other three kinds
        // get about a sixth each.
        const size_t op = pick(6);
        std::string done;
        if (op <= 2) {
            const size_t index = pick(static_cast<size_t>(Node("Box")->GetSurfaceInfos().GetCount()));
            const std::string name = names[pick(names.size())];
            RunAll({"srselectindex " + std::to_string(index), "srrename " + name});
            done = "renamed " + std::to_string(index) + " " + name;
        } else if (op == 3) {
            // The undo copies the node's records back, which may leave a name index describing
            // records that have been replaced.
            RunAll({"freezexform", "undo"});
            done = "frozen and undone";
        } else if (op == 4) {
            // A redo is there only after an earlier freeze was undone. Undoing it again keeps it
            // available for later steps.
            if (global.GetHistory().GetRedoCount() > 0)
                RunAll({"redo", "undo"});
            done = "redone and undone";
        } else {
            // Opening the file replaces the scene, so Box has to be selected again before the next
            // words.
            RunAll({"saveas -file \"" + path + "\"", "open -file \"" + path + "\"", "select Box"});
            done = "saved and opened";
        }
        // Fetched anew at each step, since opening a scene replaces the node that owned the
        // earlier list.
        const QorSurfaceInfoList& list = Node("Box")->GetSurfaceInfos();
        for (const std::string& name : names) {
            int32_t walked = -1;
            // The walk does not stop at a match, so the highest index with the name remains, or -1
            // if there is none.
            for (int i = 0; i < list.GetCount(); ++i) {
                if (list.GetAt(i)->GetName() == QorString(name.c_str()))
                    walked = i;
            }
            // A failed search leaves the index alone. Starting from -1 makes that case equal to
            // the walk's -1, and hides no answer left from the previous name.
            global.GetInterpreter()->SetCurrentSurface(-1);
            const Outcome outcome = Run("srselectname " + name);
            ASSERT_EQ(outcome.done, walked >= 0) << "step " << step << ", " << done << ": " << name;
            ASSERT_EQ(Current(), walked) << "step " << step << ", " << done << ": " << name;
        }
    }
}

TEST_F(SurfaceCommandsTest, TestRunsChangeNothing) {
    RunAll({"select Box"});
    // Taken after the selection, so that the selection itself cannot count as a difference.
    const std::vector<uint8_t> before = Scene();
    listener->messages.clear();
    for (const char* line :
         {"srselectindex 1", "srselectid 1", "srselectname Side", "srselectall", "srmaterial Gold", "srsmooth false",
          "srflipnormals true", "srdoublesided true", "srshowbox true", "sruvwadjust.scaleu 0 2"}) {
        EXPECT_TRUE(Test(line).done) << line;
    }
    // The selecting words were only tested, so the index is still the -1 set by the fixture.
    EXPECT_EQ(Current(), -1);
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
    // A test run still checks its arguments: 9 is beyond the last index, 7, and gets the same
    // answer as a real run.
    EXPECT_EQ(Test("srselectindex 9").text, "Invalid index.");
}

} // namespace
