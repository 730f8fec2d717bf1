#include "commands/QorTimeCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"

int QorTimeCommands::ExecuteTimeCommand(QorScriptContext& context, int32_t id) {
    switch (id) {
    case kTime:
    case kTimeStart:
    case kTimeEnd:
    case kTimePlaybackStart:
    case kTimePlaybackEnd:
        return SetTime(context, id);
    case kDeleteKey:
        return DeleteKey(context);
    case kExit:
        return Exit(context);
    default:
        return 0;
    }
}

int QorTimeCommands::SetTime(QorScriptContext& context, int32_t id) {
    double value = 0.0;
    // No key or range could hold a time that is not finite.
    if (!context.GetFiniteFloat(value, QorString(kTimeExpected)))
        return -1;
    QorStructAnimation* animation = global_.GetAnimation();
    if (context.IsTestMode() || animation == nullptr)
        return 1;
    // None keeps an undo step: a refusal puts the times back itself, and the scene at its time.
    global_.GetScriptManager().AddTakeBack([this, animation, start = animation->GetStart(), end = animation->GetEnd(),
                                            playbackStart = animation->GetPlaybackStart(),
                                            playbackEnd = animation->GetPlaybackEnd(),
                                            time = animation->GetCurrentTime(), moved = id == kTime] {
        animation->SetStart(start);
        animation->SetEnd(end);
        animation->SetPlaybackStart(playbackStart);
        animation->SetPlaybackEnd(playbackEnd);
        animation->SetCurrentTime(time);
        if (moved)
            ApplyTime(time);
        Send(QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
    });
    switch (id) {
    case kTime:
        animation->SetCurrentTime(value);
        ApplyTime(value);
        break;
    case kTimeStart:
        animation->SetStart(value);
        break;
    case kTimeEnd:
        animation->SetEnd(value);
        break;
    case kTimePlaybackStart:
        animation->SetPlaybackStart(value);
        break;
    default:
        animation->SetPlaybackEnd(value);
        break;
    }
    // The time fields show the record again on this notice; without it a pass through them would
    // find the old values there.
    Send(QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
    return 1;
}

void QorTimeCommands::ApplyTime(double time) {
    // The animated values are written at the new time before the matrices are worked out again;
    // no time broadcast.
    global_.SetTime(time);
    if (QorWorld* world = global_.GetWorld()) {
        world->ApplyAtTime(time);
        world->SetRootMatrix(MatrixIdentity());
    }
}

int QorTimeCommands::DeleteKey(QorScriptContext& context) {
    if (context.IsTestMode())
        return 1;
    const QorStructGlobal* editing = global_.GetEditingState();
    const int32_t level = editing != nullptr ? editing->editingLevel : 0;
    // The nested line reports its own outcome; the key itself always succeeds.
    if (level == 0)
        global_.GetScriptManager().Execute(QorString("delete"));
    if (level == 1)
        Send(QOR_MESSAGE_UI_DELETE_ELEMENT, 1, 0);
    return 1;
}

int QorTimeCommands::Exit(QorScriptContext& context) {
    Options options;
    if (!ReadOptions(context, kOptionConfirm, options))
        return -1;
    if (context.IsTestMode())
        return 1;
    if (options.confirm && !Confirm(kExitQuestion))
        return 1;
    global_.ExitRequested().store(1);
    Send(QOR_MESSAGE_QUIT, QorGlobal::kBroadcastParam, 0);
    return 1;
}
