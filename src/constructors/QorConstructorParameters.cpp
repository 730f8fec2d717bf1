/*
 * Carries a constructor's parameter table through its life. Table entry i and members[i] describe
 * the same value: AddTracks makes the tracks from the pairs, BindTracks ties tracks to the members
 * again by name, and SetFromScript writes a member from a script word. The other functions frame a
 * build: CreateObject comes first, FinishObject last once the geometry is in place, and
 * PostBuildFailure takes the place of a result that cannot be made. Missing nodes, logs and
 * message managers are tolerated by null checks.
 */
#include "constructors/QorConstructorParameters.h"

#include "command/QorScriptContext.h"
#include "core/QorAnimatable.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMatrix.h"
#include "core/QorMessageManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace QorConstructorParameters {

namespace {

constexpr int32_t kStatusKindError = 4;

} // namespace

void AddTracks(QorAnimatable& table, const QorConstructorParameter* parameters, const QorControllerVariable* members,
               int count) {
    for (int i = 0; i < count; ++i) {
        const QorConstructorParameter& p = parameters[i];
        table.Add(new QorController(p.name, p.type, p.editId, p.gliderId, members[i], 0.0f, 0.0f, 0.0f, 1.0f, p.minimum,
                                    p.maximum, p.reset));
    }
}

// Tracks are found by display name and not by position, so a renamed table entry no longer meets a
// track loaded under its old name.
void BindTracks(QorAnimatable& table, const QorConstructorParameter* parameters, const QorControllerVariable* members,
                int count) {
    for (int i = 0; i < count; ++i)
        table.BindVariable(parameters[i].name, members[i]);
}

int SetFromScript(QorScriptContext& context, const QorConstructorParameter* parameters,
                  const QorControllerVariable* members, int count) {
    for (int i = 0; i < count; ++i) {
        const QorConstructorParameter& p = parameters[i];
        // Entries are tried in table order and the first match ends the call, so a keyword listed
        // twice reaches its first entry.
        if (!context.MatchOption(p.keyword))
            continue;
        // Test mode still parses the value, so a bad one gives -1 there too; just the write is
        // skipped.
        const bool store = !context.IsTestMode();
        void* address = members[i].GetAddress();
        // The member's storage picks the parser, not p.type, so that the cast of the address
        // agrees with the variable behind it.
        switch (members[i].GetStorage()) {
        case QorControllerVariable::Storage::Double: {
            double value = 0.0;
            if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
                return -1;
            if (store)
                context.Store(*static_cast<double*>(address), value);
            return 1;
        }
        case QorControllerVariable::Storage::Int32: {
            int32_t value = 0;
            if (!context.GetInt(value, QorScriptContext::kIntExpected))
                return -1;
            if (store)
                context.Store(*static_cast<int32_t*>(address), value);
            return 1;
        }
        case QorControllerVariable::Storage::Byte: {
            bool value = false;
            if (!context.GetBool(value, QorScriptContext::kBoolExpected))
                return -1;
            // A Bool is kept in one byte as exactly 1 or 0.
            if (store)
                context.Store(*static_cast<uint8_t*>(address), static_cast<uint8_t>(value ? 1 : 0));
            return 1;
        }
        default:
            return 0;
        }
    }
    return 0;
}

void LogModify(const char* className) {
    if (QorEventManager* log = QorModifier::GetEventLog())
        log->AddEvent(QorEvent(QOR_EVENT_MODIFIER, 0, className, "Modify", ""));
}

// Accepts the null that GetNodeRecords gives for a modifier without a node, so the two calls can
// be chained; the result is then -1.
int32_t CreateRecord(QorSurfaceInfoList* list, int32_t kind, const char* name) {
    if (list == nullptr)
        return -1;
    return list->Add(new QorSurfaceInfo(list, kind, name));
}

QorSurfaceInfoList* GetNodeRecords(const QorModifier& modifier) {
    QorWorldNode* node = modifier.GetNode();
    return node != nullptr ? &node->GetSurfaceInfos() : nullptr;
}

QorObject* CreateObject(const QorModifierContext& context) {
    QorWorldNode* node = context.GetNode();
    // Without a node the Object is still made, with a null world and the id -1.
    return new QorObject(node != nullptr ? node->GetWorld() : nullptr, node != nullptr ? node->GetId() : -1);
}

void FinishObject(QorModifierContext& context, QorObject* object, int32_t volumeType) {
    // The box is measured here, so geometry added after this call is not covered by the volume. An
    // Object without a generic surface or volume still becomes the result.
    if (QorSurfaceGeneric* generic = object->GetGenericSurface(); generic != nullptr)
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(volumeType, object->GetBoundingBox(MatrixIdentity()));
    context.SetResult(object);
}

void PostError(const char* className, const char* text) {
    // The status line and the event log are served independently: either may be absent without
    // silencing the other.
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->PostStatusText(text, kStatusKindError);
    if (QorEventManager* log = QorModifier::GetEventLog())
        log->AddEvent(QorEvent(QOR_EVENT_ERROR, 0, className, text, ""));
}

void PostBuildFailure(QorModifierContext& context, const char* className, const char* text) {
    PostError(className, text);
    context.ReportCannotBuild(QorString(text));
}

} // namespace QorConstructorParameters
