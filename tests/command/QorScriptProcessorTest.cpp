/*
 * Checks how a line of script is turned into a call. The first tests cover the word tables, where
 * ids start at 1 and 0 means an unknown word. The later ones put a recording fake behind each
 * handler block and class word, tokenize a line, dispatch it, and compare the result, the status
 * text and the tokens left over. Across these tests 1 means handled, 0 not processed and -1
 * failed, and the fixture is rebuilt for each test, so recorded calls never carry over.
 */
#include "command/QorScriptProcessor.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using script_test::Describe;
using script_test::TokenizedLine;

namespace {

// ---- The word tables -------------------------------------------------------------------------

TEST(QorScriptKeywords, CommandTableHas140LowerCaseWordsInBlocks) {
    using namespace QorScriptKeywords;
    // Fatal on purpose: the loop below asks for ids 1 to 140 and would be pointless against a
    // table of another size.
    ASSERT_EQ(GetWordCount(Commands), 140);
    std::set<std::string> words;
    for (int32_t id = 1; id <= 140; ++id) {
        const char* word = GetWord(Commands, id);
        ASSERT_NE(word, nullptr);
        // The stored words must be lower case, while lookups accept other cases: "AniEditor" is
        // found as 140 in the next test.
        for (const char* c = word; *c != 0; ++c)
            EXPECT_FALSE(*c >= 'A' && *c <= 'Z') << word;
        // insert reports false in second when the word is already in the set, so a duplicate fails
        // here. The line after it checks the round trip from id to word and back to the same id.
        EXPECT_TRUE(words.insert(word).second) << word;
        EXPECT_EQ(LookupCommand(QorString(word)), id) << word;
    }
    // The ids on either side of the valid range give a null pointer, so callers must check before
    // using the word as a string.
    EXPECT_EQ(GetWord(Commands, 0), nullptr);
    EXPECT_EQ(GetWord(Commands, 141), nullptr);

    // The blocks follow one another from 1 to 134; 135 to 140 are the class words.
    int32_t next = 1;
    // The sizes add up to 134. Running them from 1 gives the blocks 1-7, 8-27, 28-63, 64-78,
    // 79-104, 105-122, 123-133 and 134 alone. A word added to a block shifts each later id, so
    // this list and the ids in the tests below must change with it.
    const int32_t sizes[HandlerBlockCount] = {7, 20, 36, 15, 26, 18, 11, 1};
    for (int32_t block = 0; block < HandlerBlockCount; ++block) {
        const QorScriptIdRange range = GetBlockRange(static_cast<QorScriptHandlerBlock>(block));
        // Starting exactly where the previous block ended rules out both gaps and overlaps, so an
        // id below the class words belongs to one block only.
        EXPECT_EQ(range.first, next) << block;
        EXPECT_EQ(range.last - range.first + 1, sizes[block]) << block;
        next = range.last + 1;
    }
    // After the last block next is 134 + 1 = 135, which must be the first class word.
    EXPECT_EQ(next, kFirstClassId);
    // The std::string on the right makes this compare characters; two plain char pointers would
    // compare addresses.
    EXPECT_EQ(GetWord(Commands, kCreateId), std::string("create"));
}

// Pins ids at the edges of the blocks and the exact spellings scripts must use. Spellings such as
// "setupenviorment" and "mediarrange" are the accepted words, and "setupenvironment" and
// "mediarange" must give 0. Correcting a spelling in the tables would therefore stop existing
// scripts from matching.
TEST(QorScriptKeywords, SpotIdsAndSpellings) {
    const struct {
        QorScriptKeywords::Table table;
        const char* word;
        int32_t id;
    } cases[] = {
        {QorScriptKeywords::Commands, "time", 1},
        {QorScriptKeywords::Commands, "exit", 7},
        {QorScriptKeywords::Commands, "dir", 8},
        {QorScriptKeywords::Commands, "lighting", 27},
        {QorScriptKeywords::Commands, "undo", 28},
        {QorScriptKeywords::Commands, "setupenviorment", 53},
        {QorScriptKeywords::Commands, "render", 55},
        {QorScriptKeywords::Commands, "crashloadscripts", 63},
        {QorScriptKeywords::Commands, "new", 64},
        {QorScriptKeywords::Commands, "open", 65},
        {QorScriptKeywords::Commands, "exportstl", 78},
        {QorScriptKeywords::Commands, "select", 79},
        {QorScriptKeywords::Commands, "properties", 104},
        {QorScriptKeywords::Commands, "tradd", 110},
        {QorScriptKeywords::Commands, "trupdate", 122},
        {QorScriptKeywords::Commands, "srselectindex", 123},
        {QorScriptKeywords::Commands, "sruvwadjust", 133},
        {QorScriptKeywords::Commands, "create", 134},
        {QorScriptKeywords::Commands, "rendersetup", 135},
        {QorScriptKeywords::Commands, "enviorment", 136},
        {QorScriptKeywords::Commands, "materials", 139},
        {QorScriptKeywords::Commands, "AniEditor", 140},
        {QorScriptKeywords::Commands, "environment", 0},
        {QorScriptKeywords::Commands, "setupenvironment", 0},
        {QorScriptKeywords::Commands, "frobnicate", 0},
        {QorScriptKeywords::Commands, "", 0},
        {QorScriptKeywords::Commands, "-undo", 0},
        {QorScriptKeywords::ShaderCommands, "load", 1},
        {QorScriptKeywords::ShaderCommands, "input", 10},
        {QorScriptKeywords::ShaderCommands, "setvalue", 0},
        {QorScriptKeywords::TextureCommands, "load", 1},
        {QorScriptKeywords::TextureCommands, "type", 8},
        {QorScriptKeywords::TextureCommands, "setvalue", 11},
        {QorScriptKeywords::MaterialCommands, "load", 1},
        {QorScriptKeywords::MaterialCommands, "setvalue", 10},
        {QorScriptKeywords::MaterialCommands, "mediarrange", 22},
        {QorScriptKeywords::MaterialCommands, "mediarange", 0},
        {QorScriptKeywords::MaterialCommands, "submaxerror", 31},
        {QorScriptKeywords::CreateObjects, "polyplane", 1},
        {QorScriptKeywords::CreateObjects, "polyCube", 2},
        {QorScriptKeywords::CreateObjects, "sphere", 31},
        {QorScriptKeywords::CreateObjects, "camera", 45},
        {QorScriptKeywords::CreateObjects, "cube", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QorString word(c.word);
        // Starts at -1, which no case expects, so a table missing from the switch fails the
        // comparison instead of passing as an unknown word with id 0.
        int32_t id = -1;
        // Ids mean something only within their own table: "setvalue" is 11 for textures, 10 for
        // materials and unknown for shaders, so each table needs its own lookup.
        switch (c.table) {
        case QorScriptKeywords::Commands:
            id = QorScriptProcessor::LookupCommand(word);
            break;
        case QorScriptKeywords::ShaderCommands:
            id = QorScriptProcessor::LookupShaderCommand(word);
            break;
        case QorScriptKeywords::TextureCommands:
            id = QorScriptProcessor::LookupTextureCommand(word);
            break;
        case QorScriptKeywords::MaterialCommands:
            id = QorScriptProcessor::LookupMaterialCommand(word);
            break;
        case QorScriptKeywords::CreateObjects:
            id = QorScriptProcessor::LookupCreateCommand(word);
            break;
        }
        EXPECT_EQ(id, c.id);
    }
    EXPECT_EQ(QorScriptKeywords::GetWordCount(QorScriptKeywords::ShaderCommands), 10);
    EXPECT_EQ(QorScriptKeywords::GetWordCount(QorScriptKeywords::TextureCommands), 11);
    EXPECT_EQ(QorScriptKeywords::GetWordCount(QorScriptKeywords::MaterialCommands), 31);
    EXPECT_EQ(QorScriptKeywords::GetWordCount(QorScriptKeywords::CreateObjects), 45);
    // Words longer than any in the tables, or holding bytes above 127, are simply unknown.
    EXPECT_EQ(QorScriptProcessor::LookupCommand(QorString(std::string(5000, 'u'))), 0);
    // The two escaped bytes are one non-ASCII letter in UTF-8. Where char is signed they are
    // negative, so a lookup must not use them directly as an index.
    EXPECT_EQ(QorScriptProcessor::LookupCommand(QorString("und\xC3\xB6")), 0);
}

// ---- Dispatch --------------------------------------------------------------------------------

// Records what reached it and answers as told.
struct FakeHandler : QorScriptCommandHandler {
    // What HandleCommand returns. A negative value also sets an error text, so a test can see both
    // the result and the message come through.
    int answer = 1;
    std::vector<int32_t> ids;
    std::string rest; // the tokens left on the line when it was called
    int HandleCommand(QorScriptContext& context, int32_t id) override {
        ids.push_back(id);
        // Taken at the time of the call, so it shows that the command word was already removed and
        // only its arguments remain.
        rest = Describe(*context.GetLine());
        if (answer < 0)
            return context.SetError(QorString("Handler failed."));
        return answer;
    }
};

// Stands in for the object behind a class word. Unlike the handler fake it gets no id, since the
// object reads its own command from the line, and it leaves the status text alone even when it
// answers -1.
struct FakeClassObject : QorScriptClassObject {
    int answer = 1;
    int calls = 0;
    std::string rest;
    int ScriptCommand(QorScriptContext& context) override {
        ++calls;
        rest = Describe(*context.GetLine());
        return answer;
    }
};

// An interpreter with a fake behind every handler block and every class word.
class DispatchTest : public ::testing::Test {
protected:
    // Registers the addresses of the fixture's own fakes, so a test can change an answer or read a
    // record directly, and can replace or remove a registration with the same setters.
    void SetUp() override {
        for (int32_t b = 0; b < HandlerBlockCount; ++b)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(b), &handlers[b]);
        for (int32_t w = 0; w < ClassWordCount; ++w)
            processor.SetClassObject(static_cast<QorScriptClassWord>(w), &objects[w]);
    }

    struct Outcome {
        int result;
        std::string text;
        std::string rest;
    };

    // Runs one line through a fresh context and returns what is left of it. The context works on
    // tokens.line through a pointer, so tokens must be declared first and outlive it.
    Outcome Dispatch(const std::string& text) {
        TokenizedLine tokens(text);
        // EXPECT rather than ASSERT, because the fatal form can only be used in functions
        // returning void.
        EXPECT_TRUE(tokens.ok) << text;
        // The text starts as "Success", so finding it unchanged afterwards shows that nothing
        // reported an error.
        QorScriptContext context(&tokens.line, false, QorString("Success"));
        const int result = processor.Dispatch(context);
        return {result, context.GetText().ToStdString(), Describe(tokens.line)};
    }

    // Sums over all the blocks, so comparing it before and after a dispatch also catches a call
    // that reached the wrong handler.
    int TotalHandlerCalls() const {
        size_t calls = 0;
        for (const FakeHandler& h : handlers)
            calls += h.ids.size();
        return static_cast<int>(calls);
    }

    int TotalObjectCalls() const {
        int calls = 0;
        for (const FakeClassObject& o : objects)
            calls += o.calls;
        return calls;
    }

    QorScriptProcessor processor;
    FakeHandler handlers[HandlerBlockCount];
    FakeClassObject objects[ClassWordCount];
};

TEST_F(DispatchTest, EveryCommandWordReachesTheHandlerOfItsBlock) {
    // Stops before the class words, which need an operator after them and go to objects instead.
    for (int32_t id = 1; id < QorScriptKeywords::kFirstClassId; ++id) {
        const std::string word = QorScriptKeywords::GetWord(QorScriptKeywords::Commands, id);
        EXPECT_EQ(Dispatch(word + " x").result, 1) << word;
    }
    for (int32_t b = 0; b < HandlerBlockCount; ++b) {
        const QorScriptIdRange range = QorScriptKeywords::GetBlockRange(static_cast<QorScriptHandlerBlock>(b));
        std::vector<int32_t> expected;
        for (int32_t id = range.first; id <= range.last; ++id)
            expected.push_back(id);
        // Ids pile up over the whole loop above, so equality proves that each id arrived once, in
        // order, and at no other block. The rest checked below is only that of the last call.
        EXPECT_EQ(handlers[b].ids, expected) << b;
        EXPECT_EQ(handlers[b].rest, "S[x]");
    }
    EXPECT_EQ(TotalObjectCalls(), 0);
}

// Covers what counts as a command word. A quoted word does, and case is ignored. An unknown word
// is still taken off the line, so "environment.create" leaves "O21 S[create]", while a leading
// number, operator, boolean or directive stays where it was. Dispatch does not split at a
// semicolon: the handler for "OPEN -confirm -dialog; undo" sees everything after the first word.
TEST_F(DispatchTest, CommandLines) {
    const struct {
        const char* line;
        int result;
        int block; // the handler reached, -1 none
        int32_t id;
        const char* rest; // what the handler saw, or what is left when none was called
    } cases[] = {
        {"undo", 1, SystemCommands, 28, ""},
        {"Open -confirm -dialog", 1, FileCommands, 65, "S[-confirm] S[-dialog]"},
        {"OPEN -confirm -dialog; undo", 1, FileCommands, 65, "S[-confirm] S[-dialog] O19 S[undo]"},
        {"viewtype -1 front", 1, ViewCommands, 12, "N-1|-1 S[front]"},
        {"create polyCube", 1, CreateCommand, 134, "S[polyCube]"},
        {"\"select\" -none", 1, NodeCommands, 79, "S[-none]"},
        {"frobnicate", 0, -1, 0, ""},
        {"environment.create", 0, -1, 0, "O21 S[create]"},
        {"5 - 3", 0, -1, 0, "N5|5 N-3|-3"},
        {"( undo", 0, -1, 0, "O1 S[undo]"},
        {"true", 0, -1, 0, "B1"},
        {"#version", 0, -1, 0, "D1"},
        {"", 0, -1, 0, ""},
        {"-undo", 0, -1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int before = TotalHandlerCalls();
        const Outcome outcome = Dispatch(c.line);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.text, "Success");
        if (c.block < 0) {
            EXPECT_EQ(TotalHandlerCalls(), before);
            EXPECT_EQ(outcome.rest, c.rest);
        } else {
            // Fatal, because back() on an empty id list would be undefined behaviour.
            ASSERT_EQ(TotalHandlerCalls(), before + 1);
            EXPECT_EQ(handlers[c.block].ids.back(), c.id);
            EXPECT_EQ(handlers[c.block].rest, c.rest);
        }
    }
    EXPECT_EQ(TotalObjectCalls(), 0);
}

TEST_F(DispatchTest, TheHandlersAnswerIsTheResult) {
    handlers[SystemCommands].answer = -1;
    const Outcome failed = Dispatch("undo");
    EXPECT_EQ(failed.result, -1);
    EXPECT_EQ(failed.text, "Handler failed.");

    // An answer of 0 is passed on as it is, so a handler can decline a word that lies in its own
    // block.
    handlers[SystemCommands].answer = 0;
    EXPECT_EQ(Dispatch("undo").result, 0);
}

TEST_F(DispatchTest, UnregisteredWordsAreNotProcessed) {
    // Registering a null pointer removes the entry; its words then give 0, like unknown ones, and
    // no error text is set.
    processor.SetCommandHandler(SystemCommands, nullptr);
    processor.SetClassObject(ClassMaterials, nullptr);
    const Outcome undo = Dispatch("undo");
    EXPECT_EQ(undo.result, 0);
    EXPECT_EQ(undo.text, "Success");
    const Outcome materials = Dispatch("materials.create");
    EXPECT_EQ(materials.result, 0);
    // The class word and the dot are already gone, so the missing object is noticed only after the
    // operator was read.
    EXPECT_EQ(materials.rest, "S[create]");
    EXPECT_EQ(TotalHandlerCalls() + TotalObjectCalls(), 0);
    // A processor with nothing registered, given a context that was never handed a line, must
    // still answer 0.
    EXPECT_EQ(QorScriptProcessor().Dispatch(*std::make_unique<QorScriptContext>()), 0);
}

// The operator is consumed before the object is called, so the object sees only its command and
// arguments. These keep their case: "MATERIALS.CREATE x" arrives as "S[CREATE] S[x]".
TEST_F(DispatchTest, ClassWordsGoToTheirObjectsAfterAnOperator) {
    const struct {
        const char* line;
        int object;
        const char* rest;
    } cases[] = {
        {"materials.create", ClassMaterials, "S[create]"},
        {"Materials.create", ClassMaterials, "S[create]"},
        {"MATERIALS.CREATE x", ClassMaterials, "S[CREATE] S[x]"},
        // Any operator stands for the dot (lenient, as the language always was).
        {"materials,create", ClassMaterials, "S[create]"},
        {"materials+create", ClassMaterials, "S[create]"},
        {"rendersetup.size 640 480", ClassRenderSetup, "S[size] N640|640 N480|480"},
        {"enviorment.color (1, 0, 0)", ClassEnviorment, "S[color] O1 N1|1 O20 N0|0 O20 N0|0 O2"},
        {"shaders.load", ClassShaders, "S[load]"},
        {"textures.select \"wood\"", ClassTextures, "S[select] S[wood]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const int before = objects[c.object].calls;
        const Outcome outcome = Dispatch(c.line);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(objects[c.object].calls, before + 1);
        EXPECT_EQ(objects[c.object].rest, c.rest);
    }
    EXPECT_EQ(TotalHandlerCalls(), 0);

    // The object's 0 and -1 also come back unchanged, as they do for handlers.
    objects[ClassShaders].answer = 0;
    EXPECT_EQ(Dispatch("shaders.frobnicate").result, 0);
    objects[ClassShaders].answer = -1;
    EXPECT_EQ(Dispatch("shaders.load").result, -1);
}

// The bare "anieditor" fails here too, although no editor query is set. The operator is therefore
// checked before the question whether the editor is open, which would have given 0.
TEST_F(DispatchTest, AClassWordWithoutAnOperatorFails) {
    for (const char* line : {"materials", "materials create", "anieditor"}) {
        SCOPED_TRACE(line);
        const Outcome outcome = Dispatch(line);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(outcome.text, "'.' was expected after class name.");
        EXPECT_EQ(outcome.rest, ""); // "create" was taken by the operator parser
    }
    EXPECT_EQ(TotalObjectCalls(), 0);
}

TEST_F(DispatchTest, TheAnimationEditorAnswersOnlyWhileOpen) {
    // With no query set, the editor counts as closed, even though its object is registered.
    EXPECT_EQ(Dispatch("anieditor.tangents -spline").result, 0);
    bool open = false;
    // The lambda captures open by reference, so the change below takes effect without registering
    // again. This holds only if the processor asks the query at dispatch time rather than keeping
    // an earlier answer.
    processor.SetAnimationEditorQuery([&open] { return open; });
    EXPECT_EQ(Dispatch("AniEditor.tangents -spline").result, 0);
    EXPECT_EQ(objects[ClassAniEditor].calls, 0);
    open = true;
    EXPECT_EQ(Dispatch("AniEditor.tangents -spline").result, 1);
    EXPECT_EQ(objects[ClassAniEditor].rest, "S[tangents] S[-spline]");
}

TEST_F(DispatchTest, AHandlerIsOnlyOfferedItsOwnIds) {
    processor.SetCommandHandler(SystemCommands, nullptr);
    EXPECT_EQ(Dispatch("undo").result, 0);
    EXPECT_EQ(TotalHandlerCalls(), 0);

    // One handler behind two blocks is offered each id once, through the block that holds it.
    FakeHandler shared;
    // Declining with 0 is the telling case: if the dispatcher went on to other blocks after a
    // refusal, id 28 would be recorded twice.
    shared.answer = 0;
    processor.SetCommandHandler(TimeCommands, &shared);
    processor.SetCommandHandler(SystemCommands, &shared);
    EXPECT_EQ(Dispatch("undo").result, 0);
    EXPECT_EQ(shared.ids, std::vector<int32_t>({28}));
}

// Unlike Dispatch, which leaves a leading number in place and answers 0, DispatchCommand treats it
// as an error. It still consumes the token: the first call takes the 5 and fails, so the second
// finds "undo".
TEST_F(DispatchTest, DispatchCommandTakesTheWordItself) {
    TokenizedLine tokens("5 undo");
    QorScriptContext context(&tokens.line, false, QorString("Success"));
    EXPECT_EQ(processor.DispatchCommand(context), -1);
    EXPECT_EQ(context.GetText().ToStdString(), "Symbol or String parameter missing");
    EXPECT_EQ(processor.DispatchCommand(context), 1);
    EXPECT_EQ(handlers[SystemCommands].ids, std::vector<int32_t>({28}));
}

// The value -1 stands for no current surface. Setting 3 first matters, since a Reset that did
// nothing would otherwise pass.
TEST(QorScriptProcessor, ResetClearsTheCurrentSurface) {
    QorScriptProcessor processor;
    EXPECT_EQ(processor.GetCurrentSurface(), -1);
    processor.SetCurrentSurface(3);
    EXPECT_EQ(processor.GetCurrentSurface(), 3);
    processor.Reset();
    EXPECT_EQ(processor.GetCurrentSurface(), -1);
}

} // namespace
