// A word that runs out of memory is refused with the memory text and changes nothing: the scene
// saves to the bytes it saved before the word, the history walks the same steps, and the next word
// answers. Staged as it happens, in a copy of this test under an address limit, for the words that
// build big things on a collapsed plane.

#include "commands/BooleanOperandsTestSupport.h"
#include "commands/CommandsTestSupport.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptProcessor.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "platform/QorMemoryRoom.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using commands_test::PickBooleanOperands;
using vantor_test::AddressSpace;
using vantor_test::LiftAddressLimit;
using vantor_test::SetAddressLimit;

constexpr rlim_t kMB = rlim_t{1} << 20;

struct WordRow {
    const char* name;
    std::vector<std::string> setup; // after a collapsed plane "P" was made and selected
    std::string word;               // "%" stands for the test's folder, in the setup too
    bool collapsed = true;          // false: the plane keeps its constructor
    const char* texture = nullptr;  // a texture the word must leave as it was (its pixels are not saved)
    // After the setup: what no word sets (a boolean's operands, which a view's pick sets).
    void (*prepare)(QorGlobal&) = nullptr;
};

// A cube that crosses the plane inside its edges, and a boolean of the two, selected.
const std::vector<std::string> kBoolean = {"create polycube \"C\"", "scale <0.5, 0.5, 0.5> local",
                                           "create boolean \"B\""};

void PrintTo(const WordRow& row, std::ostream* out) {
    *out << row.name;
}

const WordRow kWords[] = {
    {"trcollapse", {}, "trcollapse", false},
    {"trcollapseall", {}, "trcollapseall", false},
    {"copy", {}, "copy"},
    {"tradd_bend", {}, "tradd bend"},
    {"tradd_subdivide", {}, "tradd subdivide"},
    {"tradd_tessellate", {}, "tradd tessellate"},
    {"tradd_noise", {}, "tradd noise"},
    {"trcollapse_after_noise", {"tradd noise"}, "trcollapse"},
    {"trupdate_after_subdivide", {"tradd subdivide"}, "trupdate"},
    {"freezexform", {"scale <2, 2, 2> local"}, "freezexform"},
    {"group_then_copy", {"group \"G\""}, "copy"},
    {"exportase", {}, "exportase -file \"%/p.ase\""},
    {"exportstl", {}, "exportstl -binary -file \"%/p.stl\""},
    {"textures_resample",
     {"textures.create T", "textures.type 2dbitmap", "textures.setvalue load \"%/picture/t.png\""},
     "textures.setvalue resample 8000 8000",
     true,
     "T"},
    {"boolean_trupdate", kBoolean, "trupdate", true, nullptr, PickBooleanOperands},
    {"boolean_trcollapse", kBoolean, "trcollapse", true, nullptr, PickBooleanOperands},
};

// Rooms above what the process maps, smallest first: the first ones too small for the word.
size_t FilesIn(const std::string& folder) {
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    return files;
}

const rlim_t kRooms[] = {kMB / 2, 2 * kMB, 8 * kMB, 32 * kMB, 128 * kMB};

class QorWordOutOfMemoryDeathTest : public CommandsFixture,
                                    public testing::WithParamInterface<WordRow>,
                                    protected vantor_test::ChildChecks {
protected:
    bool MakePlane(int segments, bool collapse) {
        const std::string count = std::to_string(segments);
        bool made = Run("create polyplane \"P\"").done && Run("trselectctr").done &&
                    Run("trsetvalue widthsegments " + count).done && Run("trsetvalue depthsegments " + count).done;
        if (collapse)
            made = made && Run("trcollapse").done;
        return made && Run("select \"P\"").done;
    }
    std::string Line(const std::string& word) const {
        std::string line = word;
        const size_t at = line.find('%');
        if (at != std::string::npos)
            line.replace(at, 1, folder);
        return line;
    }
    // The texture's definition and its picture's size, as the word must leave them.
    std::string TextureState(const char* name) {
        const auto* texture =
            dynamic_cast<const QorTexture*>(global.GetResourceManager().FindByName(QorString(name), false));
        if (texture == nullptr)
            return "none";
        const auto definition = texture->GetDefinition();
        const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(definition.get());
        return std::to_string(reinterpret_cast<uintptr_t>(definition.get())) + " " +
               (bitmap != nullptr ? std::to_string(bitmap->GetWidth()) + "x" + std::to_string(bitmap->GetHeight())
                                  : std::string("-"));
    }
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        const QorHistoryManager& history = global.GetHistory();
        for (int i = 0; i < history.GetUndoCount(); ++i)
            steps.push_back("undo " + history.GetUndoAt(i)->GetDescription().ToStdString());
        for (int i = 0; i < history.GetRedoCount(); ++i)
            steps.push_back("redo " + history.GetRedoAt(i)->GetDescription().ToStdString());
        return steps;
    }
};

TEST_P(QorWordOutOfMemoryDeathTest, AWordShortOfMemoryIsRefusedAndChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const WordRow& row = GetParam();
    const auto run = [&] {
        stage_ = "the scene";
        Expect(MakePlane(200, row.collapsed), "the plane is made");
        if (row.texture != nullptr) {
            // A picture in a folder of its own: an export's folder holds only its file.
            QorPicture picture;
            std::filesystem::create_directories(folder + "/picture");
            Expect(picture.Allocate(64, 48) && QorImageIO::SaveImage(folder + "/picture/t.png", picture),
                   "the picture is written");
        }
        for (const std::string& setup : row.setup)
            Expect(Run(Line(setup)).done, "\"" + setup + "\" answers");
        if (row.prepare != nullptr)
            row.prepare(global);
        const std::string line = Line(row.word);
        const std::string file = row.word.find('%') != std::string::npos
                                     ? line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1)
                                     : std::string();
        // An export replaces a file that was there: a refused one leaves it as it was.
        if (!file.empty())
            vantor_test::WriteBytes(file, std::vector<uint8_t>{'o', 'l', 'd'});
        int refusals = 0;
        for (const rlim_t room : kRooms) {
            stage_ = row.word + " with " + std::to_string(room / 1024) + " KiB of room";
            const std::vector<uint8_t> before = Scene();
            const std::vector<std::string> steps = Steps();
            const std::string texture = row.texture != nullptr ? TextureState(row.texture) : std::string();
            SetAddressLimit(AddressSpace() + room);
            const Outcome outcome = Run(line);
            LiftAddressLimit();
            if (outcome.done)
                break;
            ++refusals;
            Expect(outcome.text == QorMemoryRoom::kNoMemory, "the word answers \"" + outcome.text + "\"");
            const std::vector<uint8_t> after = Scene();
            Expect(after == before, "the scene saves as before the word; first difference at " +
                                        std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                        std::to_string(before.size()));
            Expect(Steps() == steps, "the history holds the same steps");
            if (row.texture != nullptr)
                Expect(TextureState(row.texture) == texture,
                       "the texture is as it was: " + texture + " became " + TextureState(row.texture));
            const auto& history = global.GetScriptManager();
            const QorScriptHistoryEntry* last = history.GetHistoryEntry(history.GetHistoryCount() - 1);
            Expect(last != nullptr && last->code == -1 && last->result.ToStdString() == QorMemoryRoom::kNoMemory,
                   "the command history records the refusal");
            if (!file.empty())
                Expect(vantor_test::ReadBytes(file) == std::vector<uint8_t>{'o', 'l', 'd'} && FilesIn(folder) == 1,
                       "the old file is as it was, alone");
            if (!steps.empty()) {
                const int32_t undo = global.GetHistory().GetUndoCount();
                const int32_t redo = global.GetHistory().GetRedoCount();
                Expect(Run("undo").done && Run("redo").done, "undo and redo answer");
                Expect(global.GetHistory().GetUndoCount() == undo && global.GetHistory().GetRedoCount() == redo,
                       "undo and redo walk the same steps");
            }
        }
        Expect(refusals > 0, "the word is refused at some room");
        stage_ = row.word + " with memory";
        const std::string texture = row.texture != nullptr ? TextureState(row.texture) : std::string();
        Expect(Run(line).done, "the word answers with memory");
        if (row.texture != nullptr)
            Expect(TextureState(row.texture) != texture, "the word with memory changes the texture");
        if (!file.empty())
            Expect(FilesIn(folder) == 1, "no partial file is left beside the export");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// The time words answered by a stand-in that makes a node through a nested line and then throws:
// what a word that runs out part way leaves behind.
class ThrowingTimeWords : public QorScriptCommandHandler {
public:
    ThrowingTimeWords(QorGlobal& global, bool lengthError) : global_(global), lengthError_(lengthError) {}
    int HandleCommand(QorScriptContext& context, int32_t) override {
        if (context.IsTestMode())
            return 1;
        global_.GetScriptManager().Execute(QorString("create polycube \"Partial\""));
        if (lengthError_)
            std::vector<int>().reserve(std::vector<int>().max_size() + 1);
        throw std::bad_alloc();
    }

private:
    QorGlobal& global_;
    bool lengthError_;
};

class QorWordRefusedTest : public CommandsFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        global.GetInterpreter()->SetCommandHandler(TimeCommands, &throwing_);
        ASSERT_TRUE(Run("create polyplane \"P\"").done);
    }
    void TearDown() override { global.GetInterpreter()->SetCommandHandler(TimeCommands, &handlers.GetTimeCommands()); }
    int ErrorEvents() {
        int count = 0;
        QorEventManager& log = global.GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i)
            count += log.GetEvent(i).GetType() == QOR_EVENT_ERROR ? 1 : 0;
        return count;
    }
    bool StatusSaid(const std::string& text) const {
        for (const auto& m : listener->messages) {
            if (m.id == QOR_MESSAGE_STATUS_INFO && m.text == text)
                return true;
        }
        return false;
    }
    ThrowingTimeWords throwing_{global, GetParam()};
};

// Refused with the memory text in the history and the status bar; the node the nested line made
// is taken back with its step; a length past what a container holds also logs where.
TEST_P(QorWordRefusedTest, AWordThatRunsOutIsTakenBackAndAnswered) {
    const int32_t undo = global.GetHistory().GetUndoCount();
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    const int errors = ErrorEvents();
    const Outcome outcome = Run("time 5");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, QorMemoryRoom::kNoMemory);
    EXPECT_TRUE(StatusSaid(QorMemoryRoom::kNoMemory));
    EXPECT_EQ(global.GetWorld()->FindNodeByName(QorString("Partial"), false), nullptr);
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undo);
    const QorScriptManager& scripts = global.GetScriptManager();
    const QorScriptHistoryEntry* last = scripts.GetHistoryEntry(scripts.GetHistoryCount() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->command.ToStdString(), "time 5");
    EXPECT_EQ(last->code, -1);
    EXPECT_EQ(last->result.ToStdString(), QorMemoryRoom::kNoMemory);
    EXPECT_EQ(ErrorEvents(), errors + (GetParam() ? 1 : 0));
    if (GetParam()) {
        const QorEventManager& log = global.GetEventLog();
        bool named = false;
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            named = named || (event.GetType() == QOR_EVENT_ERROR &&
                              event.GetDescription().ToStdString().find("vector::reserve") != std::string::npos &&
                              event.GetData().ToStdString() == "time 5");
        }
        EXPECT_TRUE(named) << "the Error entry names where the length was refused";
    }
    EXPECT_TRUE(Run("undo").done);
    EXPECT_TRUE(Run("redo").done);
    EXPECT_TRUE(Run("create polycube \"Next\"").done);
}

// Inside a script the refused statement is reported as any failing one and the run goes on.
TEST_P(QorWordRefusedTest, AScriptGoesOnAfterARefusedStatement) {
    const std::string script = Path("run.ysl");
    const std::string text = "time 5;\ncreate polycube \"After\";\n";
    ASSERT_TRUE(vantor_test::WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end())));
    const Outcome outcome = Run("runscript -file \"" + script + "\"");
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, "The script executed with errors...");
    EXPECT_EQ(global.GetWorld()->FindNodeByName(QorString("Partial"), false), nullptr);
    EXPECT_NE(global.GetWorld()->FindNodeByName(QorString("After"), false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BadAllocOrLengthError, QorWordRefusedTest, testing::Bool());

INSTANTIATE_TEST_SUITE_P(Words, QorWordOutOfMemoryDeathTest, testing::ValuesIn(kWords),
                         [](const testing::TestParamInfo<WordRow>& info) { return std::string(info.param.name); });

} // namespace
