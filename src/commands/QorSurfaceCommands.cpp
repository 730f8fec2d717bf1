/*
 * Runs the script words that choose surface records of the selected node and change them.
 * ExecuteSurfaceCommand finds the node and its record list, then hands over to a method for that
 * kind of word. The setting words resolve the current index through CurrentRecord and register how
 * to restore the old values before they write. The index lives in the interpreter, so a choice
 * made by one word holds for the words after it. Material and flag words finish in Changed, the
 * mapping word marks its records in ApplyMapping, and a rename marks nothing and sends no message.
 */
#include "commands/QorSurfaceCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorHeldNode.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// Every record when none is current.
void ForEach(QorSurfaceInfoList& list, QorSurfaceInfo* record, const std::function<void(QorSurfaceInfo&)>& apply) {
    if (record != nullptr) {
        apply(*record);
        return;
    }
    // Null entries are skipped, so apply can take a reference without a test of its own.
    for (QorSurfaceInfo* each : list.Snapshot()) {
        if (each != nullptr)
            apply(*each);
    }
}

// The record, or every record when none is current.
std::vector<QorSurfaceInfo*> Records(QorSurfaceInfoList& list, QorSurfaceInfo* record) {
    // Collected once, so that saving the old values and writing the new ones go over the same
    // records in the same order. With no current record and an empty list the result is empty,
    // which callers accept.
    std::vector<QorSurfaceInfo*> records;
    ForEach(list, record, [&records](QorSurfaceInfo& each) { records.push_back(&each); });
    return records;
}

// The field of a record that a flag word sets.
uint8_t GetFlag(const QorSurfaceInfo& info, int32_t id) {
    // Flag passes only ids 129 to 132, so what is left after the three tests is kShowBox. A new
    // flag word needs a branch here and in SetFlag, or it would act on the box display.
    if (id == QorSurfaceCommands::kSmooth)
        return info.IsSmooth() ? 1 : 0;
    if (id == QorSurfaceCommands::kFlipNormals)
        return info.IsFlipNormals() ? 1 : 0;
    if (id == QorSurfaceCommands::kDoubleSided)
        return info.IsDoubleSided() ? 1 : 0;
    return info.IsDisplayAsBox() ? 1 : 0;
}

// The branches must match those of GetFlag: putting a flag back reads with one and writes with the
// other under the same id.
void SetFlag(QorSurfaceInfo& info, int32_t id, bool on) {
    if (id == QorSurfaceCommands::kSmooth)
        info.SetSmooth(on);
    else if (id == QorSurfaceCommands::kFlipNormals)
        info.SetFlipNormals(on);
    else if (id == QorSurfaceCommands::kDoubleSided)
        info.SetDoubleSided(on);
    else
        info.SetDisplayAsBox(on);
}

// The words of the surfaces keep no undo step: each record's value as `get` reads it now is put
// back with `set` when the line is refused, so that a refused word changes nothing.
template <class Get, class Set>
void PutBackWhenRefused(QorScriptManager& scripts, QorWorldNode& node, const std::vector<QorSurfaceInfo*>& records,
                        Get get, Set set) {
    // The element type is what get returns, without const or reference, so the vector holds
    // copies: a QorString for names, an int32_t for material ids. records.front() stands inside
    // decltype and is never evaluated, so an empty list does no harm.
    std::vector<std::decay_t<decltype(get(*records.front()))>> before;
    before.reserve(records.size());
    for (const QorSurfaceInfo* each : records)
        before.push_back(get(*each));
    // before[i] belongs to records[i]. The records are bare pointers taken from the node's list,
    // which is why the closure carries a hold on the node although its body never reads it.
    scripts.AddTakeBack([held = QorHoldNode(node), records, before = std::move(before), set] {
        for (size_t i = 0; i < records.size(); ++i)
            set(*records[i], before[i]);
    });
}

} // namespace

int QorSurfaceCommands::ExecuteSurfaceCommand(QorScriptContext& context, int32_t id) {
    // An id outside the range, such as 122 or 134, gives 0 without setting an error; a word that
    // succeeds gives 1.
    if (id < kSelectIndex || id > kUVWAdjust)
        return 0;
    // Answered before the node is looked up, so choosing all records works with no node selected.
    if (id == kSelectAll) {
        if (context.IsTestMode())
            return 1;
        SetCurrentIndex(-1);
        return 1;
    }
    // GetSelectedNode takes the world by reference, so the pointer is tested first. No world and
    // no selected node end in the same message.
    QorWorldNode* node = global_.GetWorld() != nullptr
                             ? QorNodeHierarchy::GetSelectedNode(*global_.GetWorld(), global_.GetSelection())
                             : nullptr;
    if (node == nullptr)
        return context.SetError(QorString(kNoNode));
    QorSurfaceInfoList& list = node->GetSurfaceInfos();
    switch (id) {
    case kSelectIndex:
    case kSelectId:
    case kSelectName:
        return Select(context, list, id);
    case kRename:
        return Rename(context, *node, list);
    case kMaterial:
        return Material(context, *node, list);
    case kUVWAdjust:
        return UVWAdjust(context, *node, list);
    // Only the four flag words are left: the range check above and the other cases have taken
    // every other id.
    default:
        return Flag(context, *node, list, id);
    }
}

// Without an interpreter the answer is -1, which the setting words read as all records, not as
// none.
int32_t QorSurfaceCommands::CurrentIndex() const {
    const QorScriptProcessor* interpreter = global_.GetInterpreter();
    return interpreter != nullptr ? interpreter->GetCurrentSurface() : -1;
}

void QorSurfaceCommands::SetCurrentIndex(int32_t index) const {
    if (QorScriptProcessor* interpreter = global_.GetInterpreter())
        interpreter->SetCurrentSurface(index);
}

// The index may have been chosen on another node, so it is checked against this list: index 5
// fails on a node with 3 records. Callers must test the result before the pointer, because null
// comes both with success (all records) and with failure.
bool QorSurfaceCommands::CurrentRecord(QorSurfaceInfoList& list, QorSurfaceInfo*& record) const {
    const int32_t index = CurrentIndex();
    record = nullptr;
    if (index == -1)
        return true;
    record = index >= 0 && index < list.GetCount() ? list.GetAt(index) : nullptr;
    return record != nullptr;
}

void QorSurfaceCommands::Changed(QorSurfaceInfoList& list, QorSurfaceInfo* record) const {
    // The marks are set before the message goes out, so whoever handles it finds them in place.
    // One message covers all the records.
    ForEach(list, record, [](QorSurfaceInfo& each) { each.SetChanged(true); });
    Send(QOR_MESSAGE_SURFACE_CHANGED, 1, 0);
}

int QorSurfaceCommands::Select(QorScriptContext& context, QorSurfaceInfoList& list, int32_t id) {
    int32_t found = -1;
    if (id == kSelectIndex) {
        int32_t index = 0;
        if (!context.GetInt(index, QorString("Index expected.")))
            return -1;
        // Zero-based: with 3 records, 0 to 2 pass. -1 is refused, so this word can not be used to
        // return to all records.
        if (index < 0 || index >= list.GetCount())
            return context.SetError(QorString("Invalid index."));
        found = index;
    } else if (id == kSelectId) {
        int32_t wanted = 0;
        if (!context.GetInt(wanted, QorString("ID expected.")))
            return -1;
        // The last record with the id.
        found = list.LastIndexOfId(wanted);
        if (found < 0)
            return context.SetError(QorString("Invalid ID."));
    } else {
        QorString name;
        if (!context.GetString(name, QorString("Surface name expected.")))
            return -1;
        // The last record with the name.
        found = list.LastIndexOfName(name);
        if (found < 0)
            return context.SetError(QorString("Invalid Name."));
    }
    // The lookups above run in test mode too, so a wrong index, id or name is reported there; only
    // the move of the current index is left out.
    if (context.IsTestMode())
        return 1;
    SetCurrentIndex(found);
    return 1;
}

int QorSurfaceCommands::Rename(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list) {
    QorString name;
    if (!context.GetString(name, QorString("Surface name expected.")))
        return -1;
    QorSurfaceInfo* record = nullptr;
    // A name goes to one record only. When all records are current, CurrentRecord succeeds with
    // null, and that is refused with the same message as a bad index.
    if (!CurrentRecord(list, record) || record == nullptr)
        return context.SetError(QorString(kSurfaceNotFound));
    if (context.IsTestMode())
        return 1;
    // The old name is read inside this call, so it has to come before SetName.
    PutBackWhenRefused(
        global_.GetScriptManager(), node, {record}, [](const QorSurfaceInfo& each) { return each.GetName(); },
        [](QorSurfaceInfo& each, const QorString& was) { each.SetName(was); });
    record->SetName(name);
    return 1;
}

int QorSurfaceCommands::Material(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list) {
    QorString name;
    if (!context.GetString(name, QorString("Material name expected.")))
        return -1;
    // The material is looked up before the record and before the test mode exit: it must exist
    // when the line is tested, and a wrong material name is reported ahead of a missing surface.
    const QorResource* material = global_.GetResourceManager().FindByName(name, false);
    if (material == nullptr)
        return context.SetError(QorString("No material with that name has been found."));
    // The search goes by name alone, so it can return a resource of another kind.
    if (material->GetKind() != QorResource::kMaterial)
        return context.SetError(QorString("The found element does not appear to be a material."));
    QorSurfaceInfo* record = nullptr;
    if (!CurrentRecord(list, record))
        return context.SetError(QorString(kSurfaceNotFound));
    if (context.IsTestMode())
        return 1;
    const int32_t materialId = material->GetId();
    const std::vector<QorSurfaceInfo*> records = Records(list, record);
    PutBackWhenRefused(
        global_.GetScriptManager(), node, records, [](const QorSurfaceInfo& each) { return each.GetMaterialId(); },
        [](QorSurfaceInfo& each, int32_t was) { each.SetMaterialId(was); });
    for (QorSurfaceInfo* each : records)
        each->SetMaterialId(materialId);
    // When the list is empty nothing was written, yet the message is still sent and the word
    // succeeds.
    Changed(list, record);
    return 1;
}

int QorSurfaceCommands::Flag(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list, int32_t id) {
    bool on = false;
    if (!context.GetBool(on, QorString("Boolean parameter missing")))
        return -1;
    QorSurfaceInfo* record = nullptr;
    if (!CurrentRecord(list, record))
        return context.SetError(QorString(kSurfaceNotFound));
    if (context.IsTestMode())
        return 1;
    const std::vector<QorSurfaceInfo*> records = Records(list, record);
    // Saves one value per record: if smooth was 1, 0, 1 and the word turns it off, a refused line
    // restores 1, 0, 1. Both lambdas capture id so that they work on the same flag.
    PutBackWhenRefused(
        global_.GetScriptManager(), node, records, [id](const QorSurfaceInfo& each) { return GetFlag(each, id); },
        [id](QorSurfaceInfo& each, uint8_t was) { SetFlag(each, id, was != 0); });
    for (QorSurfaceInfo* each : records)
        SetFlag(*each, id, on);
    Changed(list, record);
    return 1;
}

int QorSurfaceCommands::UVWAdjust(QorScriptContext& context, QorWorldNode& node, QorSurfaceInfoList& list) {
    QorSurfaceInfo* record = nullptr;
    if (!CurrentRecord(list, record))
        return context.SetError(QorString(kSurfaceNotFound));
    if (!context.ExpectOperator(QorString("'.' was expected after class name.")))
        return -1;
    // Each record's placement as it was: a line that is refused (memory that ran out at a later
    // record, or while telling the views) puts every one back, so that it changes nothing.
    const std::vector<QorSurfaceInfo*> records = Records(list, record);
    // Placements are saved only when the line really runs. ApplyMapping is called either way,
    // because the mapping itself reads the tokens after the dot.
    if (context.ShouldExecute()) {
        // Shared, because a closure that held a vector of unique_ptr directly could not be copied.
        auto before = std::make_shared<std::vector<std::unique_ptr<QorSurfaceMapping>>>();
        before->reserve(records.size());
        for (const QorSurfaceInfo* each : records) {
            before->push_back(std::make_unique<QorSurfaceMapping>());
            before->back()->CopyFrom(each->GetMapping());
        }
        global_.GetScriptManager().AddTakeBack([held = QorHoldNode(node), records, before] {
            for (size_t i = 0; i < before->size(); ++i)
                records[i]->GetMapping().CopyFrom(*(*before)[i]);
        });
    }
    return ApplyMapping(context, records, record != nullptr);
}

int QorSurfaceCommands::ApplyMapping(QorScriptContext& context, const std::vector<QorSurfaceInfo*>& records,
                                     bool single) {
    // The views' caches keep a surface's texture placement until its record says it changed.
    std::vector<QorSurfaceInfo*> changed;
    // Marks only the records whose mapping answered 1 and sends one message for them all. If two
    // of three answered 1, two are marked; if none did, nothing is sent.
    const auto finish = [&] {
        if (context.IsTestMode() || changed.empty())
            return;
        for (QorSurfaceInfo* each : changed)
            each->SetChanged(true);
        Send(QOR_MESSAGE_SURFACE_CHANGED, 1, 0);
    };
    if (single) {
        // single means that a current record was found, so records has exactly one entry. It reads
        // from the context itself, not from a clone.
        const int result = records.front()->GetMapping().SetParameterFromScript(context);
        if (result == 1)
            changed.push_back(records.front());
        finish();
        return result;
    }
    // Each record reads the same remaining tokens from a copy of its own.
    int result = 0;
    QorString error;
    for (QorSurfaceInfo* each : records) {
        // Reading from the shared context would use up the tokens on the first record and leave
        // none for the second.
        std::unique_ptr<QorScriptContext> copy(context.Clone());
        result = each->GetMapping().SetParameterFromScript(*copy);
        // An error is set on the copy, which is gone at the end of this pass, so its text is taken
        // out here and handed to the real context after the loop.
        error = copy->GetText();
        if (result == 1)
            changed.push_back(each);
    }
    // Comes before the result is judged, so records that did change are marked even when the last
    // one failed.
    finish();
    // The last record's answer is the word's.
    return result < 0 ? context.SetError(error) : result;
}
