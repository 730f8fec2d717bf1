/*
 * Registers callbacks with the script manager that restore a resource's name, its key tables or a
 * written file. Each function captures the old state itself, so call it before making the change.
 */
#include "commands/QorResourcePutBack.h"

#include "command/QorScriptManager.h"
#include "core/QorAnimatable.h"
#include "platform/QorFile.h"
#include "platform/QorReplacedFiles.h"

#include <utility>

void QorPutBackNameWhenRefused(QorScriptManager& scripts, QorResource& resource, std::function<void()> notice) {
    scripts.AddTakeBack([held = QorHoldCounted(&resource), name = resource.GetName(), notice = std::move(notice)] {
        held->SetName(name);
        if (notice)
            notice();
    });
}

void QorPutBackKeysWhenRefused(QorScriptManager& scripts, QorResource& resource,
                               const std::vector<QorAnimatable*>& tables) {
    using Kept = std::vector<std::pair<QorAnimatable*, std::unique_ptr<QorAnimatable>>>;
    // Shared because the clones are unique_ptrs, which would make the lambda impossible to copy.
    // The table pointers are not owned and must stay valid until the callback runs.
    auto kept = std::make_shared<Kept>();
    kept->reserve(tables.size());
    for (QorAnimatable* table : tables)
        kept->emplace_back(table, std::unique_ptr<QorAnimatable>(table->Clone()));
    scripts.AddLineTakeBack([held = QorHoldCounted(&resource), kept] {
        for (const auto& [table, keys] : *kept)
            table->CopyFrom(*keys);
    });
}

bool QorWriteFileTakenBackWhenRefused(QorScriptManager& scripts, const std::string& path,
                                      const std::vector<uint8_t>& bytes) {
    auto files = std::make_shared<QorReplacedFiles>();
    // Registered before the write, so a write that fails partway is covered too.
    scripts.AddLineTakeBack([files] { files->TakeBack(); });
    const QorReplacedFiles::Scope noting(*files);
    QorReplacedFiles::NoteWrite(path);
    return QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}
