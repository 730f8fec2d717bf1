/*
 * Performs one undo or redo step for shaders, textures, materials and the material assignment of
 * surfaces. A step arrives as a history record on the message bus; OnMessage checks its kind and
 * the services and hands it to Perform. Perform first copies the present state into an opposite
 * record, then restores what the given record holds, files the opposite on the other history list
 * and announces the change to the editors. Adding and removing are the same operation in opposite
 * directions and only hide or show the resource. The bus, the history and the resource manager are
 * set from outside and may be null.
 */
#include "shading/QorShaderUndoRedoAgent.h"

#include "core/QorAnimationTime.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorReaderPause.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"
#include "scene/QorSurfaceInfo.h"
#include "shading/QorChangedParts.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kBroadcastParam = 255;

// Gives the start of the history text; Perform appends the resource name. The material assignment
// has no single resource, so its text, the default, is used whole.
const char* DescriptionOf(int32_t kind) {
    switch (kind) {
    case QorHistoryKind::kShaderAdd:
        return "Shader Added - ";
    case QorHistoryKind::kShaderRemove:
        return "Shader Removed - ";
    case QorHistoryKind::kShaderCopy:
        return "Shader Copy - ";
    case QorHistoryKind::kShaderChangeName:
        return "Shader Name Change - ";
    case QorHistoryKind::kShaderChangeInputs:
        return "Shader Inputs Change - ";
    case QorHistoryKind::kTextureAdd:
        return "Texture Added - ";
    case QorHistoryKind::kTextureRemove:
        return "Texture Removed - ";
    case QorHistoryKind::kTextureCopy:
        return "Texture Copy - ";
    case QorHistoryKind::kTextureKey:
        return "Texture Key - ";
    case QorHistoryKind::kTextureChangeName:
        return "Texture Name Change - ";
    case QorHistoryKind::kTextureChangeType:
        return "Texture Type Change - ";
    case QorHistoryKind::kTextureChangeProperties:
        return "Texture Properties Change - ";
    case QorHistoryKind::kTextureChangeDefinition:
        return "Texture Defintion Change - ";
    case QorHistoryKind::kMaterialAdd:
        return "Material Added - ";
    case QorHistoryKind::kMaterialRemove:
        return "Material Removed - ";
    case QorHistoryKind::kMaterialCopy:
        return "Material Copy - ";
    case QorHistoryKind::kMaterialKey:
        return "Material Key - ";
    case QorHistoryKind::kMaterialChangeName:
        return "Material Name Change - ";
    case QorHistoryKind::kMaterialChangeProperties:
        return "Material Properties Change - ";
    default:
        return "Surface(s) Material Change";
    }
}

// The added, deleted and update-all messages of the three resource families.
struct Family {
    int32_t added;
    int32_t deleted;
    int32_t updateAll;
};

// Relies on the kinds being numbered shaders first, then textures, then materials, with the two
// kinds compared here as the last of their groups. A new kind placed outside its group's range
// would announce the wrong family.
Family FamilyOf(int32_t kind) {
    if (kind <= QorHistoryKind::kShaderChangeInputs)
        return {QOR_MESSAGE_SHADER_ADDED, QOR_MESSAGE_SHADER_DELETED, QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_ALL};
    if (kind <= QorHistoryKind::kTextureChangeDefinition)
        return {QOR_MESSAGE_TEXTURE_ADDED, QOR_MESSAGE_TEXTURE_DELETED, QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_ALL};
    return {QOR_MESSAGE_MATERIAL_ADDED, QOR_MESSAGE_MATERIAL_DELETED, QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_ALL};
}

// A copy counts as an add, since undoing it takes the new resource out in the same way.
bool IsAddKind(int32_t kind) {
    return kind == QorHistoryKind::kShaderAdd || kind == QorHistoryKind::kShaderCopy ||
           kind == QorHistoryKind::kTextureAdd || kind == QorHistoryKind::kTextureCopy ||
           kind == QorHistoryKind::kMaterialAdd || kind == QorHistoryKind::kMaterialCopy;
}

bool IsRemoveKind(int32_t kind) {
    return kind == QorHistoryKind::kShaderRemove || kind == QorHistoryKind::kTextureRemove ||
           kind == QorHistoryKind::kMaterialRemove;
}

// The resource's parameter block as the record kinds that keep a block copy store it.
QorResourceParameters* BlockOf(QorResource& resource, int32_t kind) {
    // What is edited on a texture is its filter, so that takes the place of the general
    // parameters. The result can be null, and the callers test it.
    if (auto* texture = dynamic_cast<QorTexture*>(&resource))
        return texture->GetFilter();
    return resource.GetParameters();
}

} // namespace

// The bus would otherwise keep a pointer to a destroyed client. After a shutdown message bus_ is
// already null and nothing is left to do.
QorShaderUndoRedoAgent::~QorShaderUndoRedoAgent() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

// Leaves the old bus before joining the new one, so the agent is registered with one bus at a
// time; null just leaves.
void QorShaderUndoRedoAgent::JoinBus(QorMessageManager* bus) {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
    bus_ = bus;
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

void QorShaderUndoRedoAgent::SetServices(QorHistoryManager* history, QorResourceManager* resources) {
    history_ = history;
    resources_ = resources;
}

// The record comes as a pointer in data. The answer for an undo message is 1 even if the record is
// null, of another kind, or cannot be performed because the services are not set.
int QorShaderUndoRedoAgent::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_SHUTDOWN) {
        JoinBus(nullptr);
        return 0;
    }
    if (id != QOR_MESSAGE_UNDOREDO)
        return 0;
    auto* record = reinterpret_cast<QorHistoryRecord*>(data);
    // Perform uses history_ and resources_ without further tests, so this condition is its
    // precondition. The kind range covers everything from the first shader kind to the material
    // assignment.
    if (record != nullptr && record->GetKind() >= QorHistoryKind::kShaderAdd &&
        record->GetKind() <= QorHistoryKind::kSelectorChangeMaterial && history_ != nullptr && resources_ != nullptr)
        Perform(*record);
    return 1;
}

// Sends two messages in a fixed order: first the one that carries the data, usually the resource
// id, then the editors' refresh with no data. Without a bus the step is still performed, only
// silently.
void QorShaderUndoRedoAgent::Announce(int32_t first, intptr_t data, int32_t second) {
    if (bus_ == nullptr)
        return;
    bus_->Send(GetClientName(), first, kBroadcastParam, data);
    bus_->Send(GetClientName(), second, kBroadcastParam, 0);
}

void QorShaderUndoRedoAgent::PutBack(QorResource& resource) {
    resource.SetHidden(false);
    // Compares the object found, not just the id, so a resource that is already registered is not
    // added twice. It returns under its old id, which keeps references by id valid.
    if (resources_->Find(resource.GetId(), false) != &resource)
        resources_->AddWithId(&resource, resource.GetId());
}

void QorShaderUndoRedoAgent::TakeOut(QorResource& resource) {
    resource.SetHidden(true);
    // Removes the entry only if the id leads to this very object; another resource under the same
    // id stays. The opposite record, filed before, still points to the object for the way back.
    if (resources_->Find(resource.GetId(), false) == &resource)
        resources_->Remove(resource.GetId());
}

// Fills index 1 of the record with the state after the edit; index 0 holds the state before it.
// Perform calls it on its own opposite record too, where the restoring step is the edit. Kinds not
// handled here are left without a second state.
void QorShaderUndoRedoAgent::NoteEditDone(QorHistoryRecord& record) {
    QorResource* resource = record.GetResource(0);
    if (resource == nullptr)
        return;
    auto* texture = dynamic_cast<QorTexture*>(resource);
    switch (record.GetKind()) {
    case QorHistoryKind::kShaderChangeInputs:
    case QorHistoryKind::kMaterialKey:
    case QorHistoryKind::kMaterialChangeProperties:
    case QorHistoryKind::kTextureChangeProperties:
    case QorHistoryKind::kTextureKey:
        if (QorResourceParameters* block = BlockOf(*resource, record.GetKind()))
            record.SetResourceCopy(1, QorChangedParts::Copy(*block));
        break;
    default:
        break;
    }
    // A texture key can touch both the filter and the definition, so it gets both copies. A type
    // change is missing on purpose of the logic in Perform, which swaps its definition whole.
    if (texture != nullptr && (record.GetKind() == QorHistoryKind::kTextureKey ||
                               record.GetKind() == QorHistoryKind::kTextureChangeDefinition))
        if (const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition())
            record.SetDefinitionCopy(1, definition->Duplicate(texture));
}

// The order matters: the opposite record has to take its copies before anything is restored, or it
// would hold the restored state and lead nowhere. Expects history_ and resources_ to be set.
void QorShaderUndoRedoAgent::Perform(QorHistoryRecord& record) {
    // The records change shaders and materials in place, which the preview threads read unlocked.
    QorReaderPause::PauseAll();
    const int32_t kind = record.GetKind();
    const bool redo = record.GetRedoFlag() != 0;

    if (kind == QorHistoryKind::kSelectorChangeMaterial) {
        // Each surface gets the material of its own slot; a record with one material for all keeps
        // it at index 0.
        auto* opposite = new QorHistoryRecord(kind, QorString(DescriptionOf(kind)));
        const int32_t storedCount = record.GetIntCount();
        // The wanted ids are put aside first, -1 standing for none. With three surfaces and one
        // stored id, slots 0, 1 and 2 all read index 0; with three stored ids each slot reads its
        // own.
        std::vector<int32_t> wanted(static_cast<size_t>(std::max(record.GetSurfaceInfoCount(), 0)), -1);
        for (int32_t i = 0; i < record.GetSurfaceInfoCount(); ++i) {
            wanted[static_cast<size_t>(i)] = record.GetInt(i < storedCount ? i : 0);
            QorSurfaceInfo* info = record.GetSurfaceInfo(i);
            if (info == nullptr)
                continue;
            // This pass only reads the present ids; they are written in the next loop. A surface
            // that appears in two slots is therefore recorded with its old material in both.
            opposite->SetInt(i, info->GetMaterialId());
            // A record-owned copy changes hands; a live one is shared.
            if (info->IsOwnedByRecord())
                record.SetSurfaceInfo(i, nullptr);
            opposite->SetSurfaceInfo(i, info);
        }
        for (int32_t i = 0; i < opposite->GetSurfaceInfoCount(); ++i) {
            const int32_t material = wanted[static_cast<size_t>(i)];
            // The material may have been removed since the record was made; the surface then gets
            // -1 instead of an id that leads nowhere.
            if (QorSurfaceInfo* info = opposite->GetSurfaceInfo(i))
                info->SetMaterialId(material >= 0 && resources_->Find(material, false) != nullptr ? material : -1);
        }
        if (redo)
            history_->PushUndo(opposite);
        else
            history_->PushRedo(opposite);
        Announce(QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR, 0,
                 QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL);
        return;
    }

    QorResource* resource = record.GetResource(0);
    if (resource == nullptr)
        return;
    // The description takes the name as it is before the step, which for a name change is the name
    // being replaced.
    auto* opposite = new QorHistoryRecord(kind, QorString(DescriptionOf(kind)) + resource->GetName());
    opposite->SetResource(0, resource);
    auto* texture = dynamic_cast<QorTexture*>(resource);
    // Saves the present state, as far as this kind will change it. Add, copy and remove need only
    // the resource pointer.
    switch (kind) {
    case QorHistoryKind::kShaderChangeName:
    case QorHistoryKind::kTextureChangeName:
    case QorHistoryKind::kMaterialChangeName:
        opposite->SetString(0, resource->GetName());
        break;
    case QorHistoryKind::kShaderChangeInputs:
    case QorHistoryKind::kMaterialKey:
    case QorHistoryKind::kMaterialChangeProperties:
    case QorHistoryKind::kTextureChangeProperties:
        if (QorResourceParameters* block = BlockOf(*resource, kind))
            opposite->SetResourceCopy(0, QorChangedParts::Copy(*block));
        break;
    case QorHistoryKind::kTextureKey:
    case QorHistoryKind::kTextureChangeType:
    case QorHistoryKind::kTextureChangeDefinition:
        if (texture != nullptr) {
            // The filter is saved for a key only; the definition copy below is taken for all three
            // kinds.
            if (kind == QorHistoryKind::kTextureKey)
                if (QorResourceParameters* filter = texture->GetFilter())
                    opposite->SetResourceCopy(0, filter->Clone());
            // The definition in use may still be read by an evaluation elsewhere, so the opposite
            // step keeps a copy of it rather than the object itself.
            if (const std::shared_ptr<QorTextureDefinition> current = texture->GetDefinition())
                opposite->SetDefinitionCopy(0, kind == QorHistoryKind::kTextureChangeType ? current->Duplicate(texture)
                                                                                          : current->Clone(texture));
        }
        break;
    default:
        break;
    }
    // A redone step can be undone again and an undone one redone, so the opposite always goes to
    // the other list.
    const auto file = [this, redo](QorHistoryRecord* step) {
        if (redo)
            history_->PushUndo(step);
        else
            history_->PushRedo(step);
    };

    const Family family = FamilyOf(kind);
    const intptr_t id = resource->GetId();
    if (IsAddKind(kind) || IsRemoveKind(kind)) {
        file(opposite);
        // Redoing an add and undoing a remove both put the resource back: true equals true, and
        // false equals false. Undoing an add or redoing a remove gives unequal values and takes it
        // out.
        const bool putBack = IsAddKind(kind) == redo;
        if (putBack)
            PutBack(*resource);
        else
            TakeOut(*resource);
        Announce(putBack ? family.added : family.deleted, id, family.updateAll);
        return;
    }
    switch (kind) {
    case QorHistoryKind::kShaderChangeName:
    case QorHistoryKind::kTextureChangeName:
    case QorHistoryKind::kMaterialChangeName:
        resource->SetName(record.GetString(0));
        break;
    case QorHistoryKind::kShaderChangeInputs:
    case QorHistoryKind::kMaterialKey:
    case QorHistoryKind::kMaterialChangeProperties:
        // Copy 0 is the state to return to and copy 1 the state the edit left. With both, only
        // what differs between them is written, so later changes to other parameters survive; with
        // copy 0 alone the whole block is overwritten.
        if (QorResourceParameters* copy = record.GetResourceCopy(0))
            if (QorResourceParameters* block = resource->GetParameters()) {
                if (const QorResourceParameters* edited = record.GetResourceCopy(1))
                    QorChangedParts::WriteBlock(*block, *copy, *edited);
                else
                    block->CopyFrom(*copy);
            }
        // Has to follow the writing of the block, or the material would refresh from the old
        // parameters. A shader, which shares this branch, is passed over by the cast.
        if (auto* material = dynamic_cast<QorMaterial*>(resource))
            material->GetData()->RefreshValues();
        break;
    case QorHistoryKind::kTextureChangeProperties:
    case QorHistoryKind::kTextureKey:
    case QorHistoryKind::kTextureChangeType:
    case QorHistoryKind::kTextureChangeDefinition:
        if (texture == nullptr)
            break;
        // A key step runs through this part and the definition part below; a properties step stops
        // after the filter.
        if (kind == QorHistoryKind::kTextureChangeProperties || kind == QorHistoryKind::kTextureKey)
            if (QorResourceParameters* copy = record.GetResourceCopy(0)) {
                const QorResourceParameters* edited = record.GetResourceCopy(1);
                // The change is made inside EditFilter instead of through the pointer from
                // GetFilter. Both captured copies still belong to the record.
                texture->EditFilter([copy, edited](QorTextureFilter& filter) {
                    if (edited != nullptr)
                        QorChangedParts::WriteBlock(filter, *copy, *edited);
                    else
                        filter.CopyFrom(*copy);
                });
            }
        if (kind != QorHistoryKind::kTextureChangeProperties)
            if (QorTextureDefinition* stored = record.GetDefinitionCopy(0)) {
                QorTextureDefinition* edited = record.GetDefinitionCopy(1);
                const std::shared_ptr<QorTextureDefinition> live = texture->GetDefinition();
                // The merge takes three states: the definition in use, the one before the edit and
                // the one after it. A null result leaves the texture's definition as it is.
                if (kind != QorHistoryKind::kTextureChangeType && edited != nullptr && live != nullptr) {
                    if (QorTextureDefinition* merged =
                            QorChangedParts::MergeDefinition(texture, *live, *stored, *edited))
                        texture->SetDefinition(merged);
                } else {
                    // Here the stored object itself goes to the texture. The slot is emptied first
                    // so that the record and the texture do not both hold it; the record then has
                    // no definition left to give.
                    record.SetDefinitionCopy(0, nullptr);
                    texture->SetDefinition(stored);
                }
            }
        break;
    default:
        break;
    }
    // Keys put back or taken away show at once at the current time; a value the user set and has
    // not keyed keeps what the step put back.
    {
        // The setting has to be alive during ApplyAtTime; the braces end it right after, before
        // the state is copied for the opposite record.
        const QorController::ChangedKeysOnly changedOnly;
        resource->ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
    }
    // The opposite step keeps what this one left, so that it too gives back only what this changed.
    NoteEditDone(*opposite);
    // Filed only now, when the record holds the state before and after the step.
    file(opposite);
    int32_t second = 0;
    switch (kind) {
    case QorHistoryKind::kShaderChangeName:
        second = QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_NAME;
        break;
    case QorHistoryKind::kShaderChangeInputs:
        second = QOR_MESSAGE_UNDOREDO_SHADERS_UPDATE_INPUTS;
        break;
    case QorHistoryKind::kTextureKey:
        second = 0xA22; // the editors' texture key update, which has no name of its own
        break;
    case QorHistoryKind::kTextureChangeName:
        second = QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_NAME;
        break;
    case QorHistoryKind::kTextureChangeType:
        second = QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE;
        break;
    case QorHistoryKind::kTextureChangeProperties:
        second = QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_PROPERTIES;
        break;
    case QorHistoryKind::kTextureChangeDefinition:
        second = QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_DEFINITION;
        break;
    case QorHistoryKind::kMaterialKey:
        second = QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_KEY;
        break;
    case QorHistoryKind::kMaterialChangeName:
        second = QOR_MESSAGE_UNDOREDo_MATERIALS_UPDATE_NAME;
        break;
    default:
        // Of the kinds that get this far, only the material properties change is left for the
        // default; adds, removes and assignments have returned above.
        second = QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_PROPERTIES;
        break;
    }
    // Uses the same order of kinds as FamilyOf and has to change with it.
    const int32_t first = kind <= QorHistoryKind::kShaderChangeInputs        ? QOR_MESSAGE_SHADER_CHANGED
                          : kind <= QorHistoryKind::kTextureChangeDefinition ? QOR_MESSAGE_TEXTURE_CHANGED
                                                                             : QOR_MESSAGE_MATERIAL_CHANGED;
    Announce(first, id, second);
}
