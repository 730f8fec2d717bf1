#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;

// The time words (ids 1 to 7): the current time and the two ranges, the Delete key and the end of
// the program. The ranges are stored as given, a start after its end included; only a number that
// is not finite is refused. A stored time is announced as an animation update. "exit" quits
// through the bus: the application answers QOR_MESSAGE_QUIT inside the send.
class QorTimeCommands : public QorCommandHandler {
public:
    static constexpr int32_t kTime = 1;
    static constexpr int32_t kTimeStart = 2;
    static constexpr int32_t kTimeEnd = 3;
    static constexpr int32_t kTimePlaybackStart = 4;
    static constexpr int32_t kTimePlaybackEnd = 5;
    static constexpr int32_t kDeleteKey = 6;
    static constexpr int32_t kExit = 7;

    static constexpr const char* kTimeExpected = "Time value expected.";
    static constexpr const char* kExitQuestion = "Are your sure you want to exit \"Vantor?\"";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteTimeCommand(context, id); }
    int ExecuteTimeCommand(QorScriptContext& context, int32_t id);

private:
    int SetTime(QorScriptContext& context, int32_t id);
    void ApplyTime(double time);
    int DeleteKey(QorScriptContext& context);
    int Exit(QorScriptContext& context);
};
