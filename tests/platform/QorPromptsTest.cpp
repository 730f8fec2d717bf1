/*
 * Checks how questions to the user are answered, with and without an installed set of prompts. The
 * fixture starts each test with none installed, so a question takes its default answer, a picker
 * cancels, and both write to stderr. Later tests install QorScriptedPrompts through a
 * QorPromptsScope, which hand out queued answers and keep each request for inspection. Captures of
 * stderr go in pairs: one must be read before the next is started.
 */
#include "platform/QorPrompts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Whatever another test installed is put back afterwards.
class QorPromptsTest : public testing::Test {
protected:
    // Install returns what was there before, which TearDown hands back. Null means no prompts at
    // all.
    void SetUp() override { previous_ = QorPrompt::Install(nullptr); }
    void TearDown() override { QorPrompt::Install(previous_); }

private:
    QorPrompts* previous_ = nullptr;
};

TEST_F(QorPromptsTest, WithoutPromptsTheDefaultAnswerIsTakenAndLogged) {
    struct Case {
        QorPromptButtons buttons;
        QorPromptAnswer answer;
        const char* word;
    };
    // With no default named, the affirmative button is taken, even where Cancel is offered.
    const Case cases[] = {
        {QorPromptButtons::kOk, QorPromptAnswer::kOk, "OK"},
        {QorPromptButtons::kOkCancel, QorPromptAnswer::kOk, "OK"},
        {QorPromptButtons::kYesNo, QorPromptAnswer::kYes, "Yes"},
        {QorPromptButtons::kYesNoCancel, QorPromptAnswer::kYes, "Yes"},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        EXPECT_EQ(QorPrompt::MessageBox("Question?", "Caption", c.buttons, QorPromptIcon::kExclamation), c.answer);
        const std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("[Caption] Question? -> "), std::string::npos) << log;
        EXPECT_NE(log.find(c.word), std::string::npos) << log;
    }

    QorMessageBoxRequest request;
    request.text = "Are your sure you want to exit \"Vantor?\"";
    request.buttons = QorPromptButtons::kYesNo;
    // The request's own default replaces the usual one: a kYesNo question would otherwise answer
    // Yes, as in the table above.
    request.hasDefaultAnswer = true;
    request.defaultAnswer = QorPromptAnswer::kNo;
    CaptureStderr();
    EXPECT_EQ(QorPrompt::MessageBox(request), QorPromptAnswer::kNo);
    EXPECT_NE(GetCapturedStderr().find("-> No"), std::string::npos);
}

TEST_F(QorPromptsTest, WithoutPromptsThePickersCancel) {
    // A cancelled picker must leave the caller's path alone, so it starts with a value that can be
    // recognised afterwards.
    std::string path = "unchanged";
    CaptureStderr();
    EXPECT_FALSE(QorPrompt::OpenFile(QorFileRequest{"Open", "/scenes", "", "yvf", ""}, path));
    EXPECT_FALSE(QorPrompt::SaveFile(QorFileRequest{"Save", "/scenes", "a.yvf", "yvf", ""}, path));
    EXPECT_FALSE(QorPrompt::PickFolder(QorFolderRequest{"Folder", "/"}, path));
    const std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("open-file dialog"), std::string::npos);
    EXPECT_NE(log.find("save-file dialog"), std::string::npos);
    EXPECT_NE(log.find("folder picker"), std::string::npos);
    EXPECT_EQ(path, "unchanged");
}

TEST_F(QorPromptsTest, ScriptedPromptsAnswerInOrderAndKeepTheQuestions) {
    QorScriptedPrompts prompts;
    // Declared after the prompts, so it is destroyed first and they are no longer installed when
    // they go away.
    QorPromptsScope scope(&prompts);
    EXPECT_EQ(QorPrompt::Installed(), &prompts);
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    prompts.QueuePath("/tmp/a.ysl");

    EXPECT_EQ(QorPrompt::MessageBox("first", "", QorPromptButtons::kYesNo, QorPromptIcon::kQuestion),
              QorPromptAnswer::kNo);
    // The queue is empty: the default answer.
    EXPECT_EQ(QorPrompt::MessageBox("second", "", QorPromptButtons::kYesNo, QorPromptIcon::kQuestion),
              QorPromptAnswer::kYes);
    // Both questions are kept, whether the answer came from the queue or was the default.
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].icon, QorPromptIcon::kQuestion);
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"first", "second"}));

    std::string path;
    // Paths queue apart from answers: the second message box found no answer and took its default,
    // yet the path queued before it is still here.
    EXPECT_TRUE(QorPrompt::OpenFile(QorFileRequest{"Load Script...", "/scripts", "", "ysl", ""}, path));
    EXPECT_EQ(path, "/tmp/a.ysl");
    // The only path has been used, so this picker cancels, but its request is still recorded.
    EXPECT_FALSE(QorPrompt::PickFolder(QorFolderRequest{"Folder", "/"}, path));
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "ysl");
    EXPECT_EQ(prompts.FolderRequests().size(), 1u);
}

TEST_F(QorPromptsTest, ScopeRestoresThePreviousPrompts) {
    QorScriptedPrompts outer;
    QorScriptedPrompts inner;
    QorPromptsScope outerScope(&outer);
    {
        QorPromptsScope innerScope(&inner);
        QorPrompt::MessageBox("inner", "", QorPromptButtons::kOk, QorPromptIcon::kNone);
    }
    // The inner scope has ended, so this question must reach outer again. Each list then holds
    // just its own question.
    QorPrompt::MessageBox("outer", "", QorPromptButtons::kOk, QorPromptIcon::kNone);
    EXPECT_EQ(inner.MessageTexts(), std::vector<std::string>{"inner"});
    EXPECT_EQ(outer.MessageTexts(), std::vector<std::string>{"outer"});
}

} // namespace
