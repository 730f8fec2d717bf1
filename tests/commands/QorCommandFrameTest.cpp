// The contract between the word dispatch and the handlers: ranges, untouched contexts for words
// of other handlers, and the words they own.

#include "command/QorScriptContext.h"
#include "command/QorScriptKeywords.h"
#include "commands/CommandsTestSupport.h"
#include "commands/QorExportCommands.h"
#include "commands/QorImportCommands.h"
#include "commands/QorCreateWords.h"

#include <gtest/gtest.h>

namespace {

using commands_test::CommandsFixture;

// Walks every command id and counts the handler blocks whose range holds it. Ids from
// kFirstClassId up belong to no block.
TEST(CommandFrameTest, EveryCommandWordBelongsToExactlyOneHandler) {
    for (int32_t id = 1; id <= QorScriptKeywords::kCommandCount; ++id) {
        int owners = 0;
        // Summed over all blocks and not stopped at the first hit, so an overlap shows as 2 and a
        // gap as 0.
        for (int32_t block = 0; block < HandlerBlockCount; ++block)
            owners += QorScriptKeywords::GetBlockRange(static_cast<QorScriptHandlerBlock>(block)).Contains(id) ? 1 : 0;
        EXPECT_EQ(owners, id < QorScriptKeywords::kFirstClassId ? 1 : 0) << id;
    }
    // Ties the spelling of the words to the handlers' constants; a word inserted or moved in the
    // table alone would shift these ids.
    EXPECT_EQ(QorScriptKeywords::LookupCommand("new"), QorFileCommands::kNew);
    EXPECT_EQ(QorScriptKeywords::LookupCommand("open"), QorFileCommands::kOpen);
    EXPECT_EQ(QorScriptKeywords::LookupCommand("save"), QorFileCommands::kSave);
    EXPECT_EQ(QorScriptKeywords::LookupCommand("saveas"), QorFileCommands::kSaveAs);
    EXPECT_EQ(QorScriptKeywords::LookupCommand("runscript"), QorFileCommands::kRunScript);
    EXPECT_EQ(QorScriptKeywords::LookupCommand("create"), QorCreateCommand::kCreate);
}

// Checks the way from a row's id to its word and from the word back to the row.
TEST(CommandFrameTest, TheCreateTableFollowsTheCreateWords) {
    ASSERT_EQ(QorCreateWords::GetWords().size(), static_cast<size_t>(QorCreateWords::kWordCount));
    for (const QorCreateWord& row : QorCreateWords::GetWords()) {
        const char* word = QorScriptKeywords::GetWord(QorScriptKeywords::CreateObjects, row.id);
        ASSERT_NE(word, nullptr) << row.id;
        // Compares addresses, so a word that leads to a different row with equal contents fails
        // too. This needs Find to hand out rows of the very table that GetWords returns.
        EXPECT_EQ(QorCreateWords::Find(QorString(word)), &row) << word;
        // Every default name has a base name.
        EXPECT_FALSE(QorStructGlobal::GetBaseName(row.nameIndex).IsEmpty()) << word;
    }
    // The lookup ignores case, and a word outside the table gives null.
    EXPECT_EQ(QorCreateWords::Find("LIGHTSPOT")->lightType, 3);
    EXPECT_EQ(QorCreateWords::Find("box"), nullptr);
}

class HandlerRangeTest : public CommandsFixture {};

// A word of another handler: 0, nothing read, no error, nothing sent.
TEST_F(HandlerRangeTest, WordsOfOtherHandlersLeaveTheContextAlone) {
    QorCommandHandler* handlers_[] = {&handlers.GetFileCommands(), &handlers.GetCreateCommand()};
    for (QorCommandHandler* handler : handlers_) {
        // Starts at 0 and ends one past the last command, so ids just outside the table must be
        // declined as well.
        for (int32_t id = 0; id <= QorScriptKeywords::kCommandCount + 1; ++id) {
            // Words a handler owns are skipped, since it would act on them: create for the one,
            // and for the other ids 64 to 68 with the listed import and export words.
            const bool own = handler == &handlers.GetCreateCommand()
                                 ? id == QorCreateCommand::kCreate
                                 : (id >= 64 && id <= 68) || id == QorImportCommands::kImport3ds ||
                                       id == QorImportCommands::kImportAse || id == QorImportCommands::kImportX ||
                                       id == QorImportCommands::kImportRaw || id == QorImportCommands::kImportObj ||
                                       id == QorImportCommands::kImportStl || id == QorExportCommands::kExportObj ||
                                       id == QorExportCommands::kExportPov || id == QorExportCommands::kExportAse ||
                                       id == QorExportCommands::kExportStl;
            if (own)
                continue;
            // A fresh line for every id, with an option, a word and a quoted name on it. Whatever
            // a handler tried to read too early would be there to take, and the token count would
            // fall.
            script_test::TokenizedLine line("-confirm polyplane \"x\"");
            // The text starts as None, so a handler that sets or clears it for a foreign word is
            // noticed.
            QorScriptContext context(&line.line, false, QorString("None"));
            const int tokens = line.line.GetTokenCount();
            listener->messages.clear();
            EXPECT_EQ(handler->HandleCommand(context, id), 0) << id;
            EXPECT_EQ(line.line.GetTokenCount(), tokens) << id;
            EXPECT_FALSE(context.HasError()) << id;
            EXPECT_EQ(context.GetText().ToStdString(), "None") << id;
            EXPECT_TRUE(listener->messages.empty()) << id;
        }
    }
}

} // namespace
