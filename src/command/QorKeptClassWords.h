#pragma once

#include "command/QorScriptDispatch.h"
#include "command/QorScriptManager.h"
#include "core/QorChunk.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The words of a class whose records keep no undo step (the environment, the render settings):
// before each word the records' saved bytes are taken, and a refused word reads them back over the
// records. What they hold is small (settings and their keys), and the copy goes when its line ends.
class QorKeptClassWords : public QorScriptClassObject {
public:
    using PutBack = std::function<void()>;
    using Keep = std::function<PutBack()>;

    QorKeptClassWords(QorScriptClassObject& words, QorScriptManager& scripts, Keep keep)
        : words_(words), scripts_(scripts), keep_(std::move(keep)) {}

    int ScriptCommand(QorScriptContext& context) override {
        if (!context.IsTestMode())
            scripts_.AddLineTakeBack(keep_());
        return words_.ScriptCommand(context);
    }
    void ResetState() override { words_.ResetState(); }

    // Keeps each record's saved bytes; the put-back reads them back in order, then tells.
    template <typename... Records> static Keep Saved(PutBack told, Records&... records) {
        return [told = std::move(told), &records...]() -> PutBack {
            std::vector<std::vector<uint8_t>> bytes;
            bytes.reserve(sizeof...(Records));
            (bytes.push_back(SavedBytes(records)), ...);
            return [told, bytes = std::move(bytes), &records...] {
                size_t i = 0;
                ((records.Load(QorLoadBuffer(bytes[i].data(), static_cast<int32_t>(bytes[i].size())), 0), ++i), ...);
                if (told)
                    told();
            };
        };
    }

private:
    template <typename Record> static std::vector<uint8_t> SavedBytes(const Record& record) {
        std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSaveSize(0)));
        record.Save(bytes.data(), 0);
        return bytes;
    }

    QorScriptClassObject& words_;
    QorScriptManager& scripts_;
    Keep keep_;
};
