/*
 * Routes one command line by its first word, which Dispatch only peeks at. For a class word it
 * takes the word, checks the operator and hands the context to the registered object. Other words
 * stay in place for DispatchCommand, which takes them itself and offers the id to the handler of
 * the matching block.
 */
#include "command/QorScriptProcessor.h"

#include "core/QorReaderPause.h"

QorScriptProcessor::QorScriptProcessor(QorMessageManager* bus) : bus_(bus) {
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

QorScriptProcessor::~QorScriptProcessor() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

void QorScriptProcessor::SetCommandHandler(QorScriptHandlerBlock block, QorScriptCommandHandler* handler) {
    if (block >= 0 && block < HandlerBlockCount)
        handlers_[static_cast<size_t>(block)] = handler;
}

void QorScriptProcessor::SetClassObject(QorScriptClassWord word, QorScriptClassObject* object) {
    if (word >= 0 && word < ClassWordCount)
        classObjects_[static_cast<size_t>(word)] = object;
}

void QorScriptProcessor::SetAnimationEditorQuery(std::function<bool()> isOpen) {
    isAnimationEditorOpen_ = std::move(isOpen);
}

int QorScriptProcessor::Dispatch(QorScriptContext& context) {
    const QorScriptToken* first = context.PeekToken();
    if (first == nullptr || !first->IsSymbol())
        return 0;
    // A line may change a material or shader in place, which the preview threads read unlocked.
    QorReaderPause::PauseAll();
    const int32_t id = LookupCommand(first->text);
    // An unknown word, id 0, goes this way too and ends as not processed, since it matches no
    // block.
    if (id < QorScriptKeywords::kFirstClassId || id > QorScriptKeywords::kLastClassId)
        return DispatchCommand(context);

    context.TakeToken();
    // Any operator will do; the dot is the one written.
    if (!context.ExpectOperator(QorString("'.' was expected after class name.")))
        return -1;
    // Ids 135 to 140 become indexes 0 to 5; the range test above keeps them inside the array.
    const auto word = static_cast<QorScriptClassWord>(id - QorScriptKeywords::kFirstClassId);
    // With no query set, the editor counts as closed.
    if (word == ClassAniEditor && !(isAnimationEditorOpen_ && isAnimationEditorOpen_()))
        return 0;
    QorScriptClassObject* object = classObjects_[static_cast<size_t>(word)];
    return object != nullptr ? object->ScriptCommand(context) : 0;
}

int QorScriptProcessor::DispatchCommand(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int32_t id = LookupCommand(context.GetLastText());
    for (int32_t block = 0; block < HandlerBlockCount; ++block) {
        QorScriptCommandHandler* handler = handlers_[static_cast<size_t>(block)];
        if (handler == nullptr ||
            !QorScriptKeywords::GetBlockRange(static_cast<QorScriptHandlerBlock>(block)).Contains(id))
            continue;
        const int result = handler->HandleCommand(context, id);
        // Both 1 and -1 end the search; only 0 lets it go on to the next block.
        if (result != 0)
            return result;
    }
    return 0;
}
