#pragma once

#include "command/QorScriptContext.h"
#include "command/QorScriptDispatch.h"
#include "command/QorScriptKeywords.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"

#include <array>
#include <cstdint>
#include <functional>

// The interpreter: finds a command's first word in the keyword table and hands the context to the
// command handler of its block or, for a class word, to the object behind it. Words are compared
// after lowering. Answers 1 done, 0 not processed, -1 failed (the text is then in the context).
// It is a bus client that acts on no message.
class QorScriptProcessor : public QorMessageClient {
public:
    // Joins the bus (when there is one) for its whole life; the bus must outlive it.
    explicit QorScriptProcessor(QorMessageManager* bus = QorMessageManager::Global());
    QorScriptProcessor(const QorScriptProcessor&) = delete;
    QorScriptProcessor& operator=(const QorScriptProcessor&) = delete;
    ~QorScriptProcessor() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override { return 0; }
    QorString GetClientName() const override { return QorString("QorScriptProcessor"); }

    int Dispatch(QorScriptContext& context);
    // The dispatch of a command word (not a class word): takes the word and offers its id to the
    // handlers.
    int DispatchCommand(QorScriptContext& context);

    static int32_t LookupCommand(const QorString& word) { return QorScriptKeywords::LookupCommand(word); }
    static int32_t LookupShaderCommand(const QorString& word) { return QorScriptKeywords::LookupShaderCommand(word); }
    static int32_t LookupTextureCommand(const QorString& word) { return QorScriptKeywords::LookupTextureCommand(word); }
    static int32_t LookupMaterialCommand(const QorString& word) {
        return QorScriptKeywords::LookupMaterialCommand(word);
    }
    static int32_t LookupCreateCommand(const QorString& word) { return QorScriptKeywords::LookupCreateCommand(word); }

    // No current surface, and the class objects forget their state; called before every script
    // run, never before single commands.
    void Reset() {
        currentSurface_ = -1;
        for (QorScriptClassObject* object : classObjects_) {
            if (object != nullptr)
                object->ResetState();
        }
    }
    int32_t GetCurrentSurface() const { return currentSurface_; }
    void SetCurrentSurface(int32_t index) { currentSurface_ = index; }

    // Registration; null unregisters. The processor does not own what it is given. A handler is
    // only ever offered the ids of its own block.
    void SetCommandHandler(QorScriptHandlerBlock block, QorScriptCommandHandler* handler);
    void SetClassObject(QorScriptClassWord word, QorScriptClassObject* object);
    QorScriptClassObject* GetClassObject(QorScriptClassWord word) const {
        return word >= 0 && word < ClassWordCount ? classObjects_[static_cast<size_t>(word)] : nullptr;
    }
    // Whether an animation editor is open; "anieditor" commands reach their object only then.
    void SetAnimationEditorQuery(std::function<bool()> isOpen);

private:
    QorMessageManager* bus_ = nullptr;
    std::array<QorScriptCommandHandler*, HandlerBlockCount> handlers_{};
    std::array<QorScriptClassObject*, ClassWordCount> classObjects_{};
    std::function<bool()> isAnimationEditorOpen_;
    int32_t currentSurface_ = -1;
};
