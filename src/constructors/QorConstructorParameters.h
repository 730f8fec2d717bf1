#pragma once

#include "core/QorController.h"

#include <cstdint>

class QorAnimatable;
class QorModifier;
class QorModifierContext;
class QorObject;
class QorScriptContext;
class QorSurfaceInfoList;

// One parameter of a constructor: its track (display name, value type, panel controls, range,
// reset value) and its script word. The display name binds the track after a load.
struct QorConstructorParameter {
    const char* name;
    const char* keyword;
    int32_t type;
    int32_t editId;
    int32_t gliderId;
    double minimum;
    double maximum;
    double reset;
};

// What every constructor does alike with its table of parameters, its surface records and its
// output Object. The members array runs parallel to the table.
namespace QorConstructorParameters {

// The tracks in table order, drawn in black.
void AddTracks(QorAnimatable& table, const QorConstructorParameter* parameters, const QorControllerVariable* members,
               int count);
void BindTracks(QorAnimatable& table, const QorConstructorParameter* parameters, const QorControllerVariable* members,
                int count);
// The keyword setter: the first word of the table that matches, its value parsed by the track's
// type ("Float value expected.", "Int value expected.", "Bool value expected."), stored as given
// unless in test mode. 1 took the word, 0 not a word of the table, -1 bad value.
int SetFromScript(QorScriptContext& context, const QorConstructorParameter* parameters,
                  const QorControllerVariable* members, int count);

// Event type 3, code 0, the class name, "Modify", "".
void LogModify(const char* className);
// A new surface record of the kind and name in the list; -1 without a list.
int32_t CreateRecord(QorSurfaceInfoList* list, int32_t kind, const char* name);
// The surface records of the modifier's node, or null.
QorSurfaceInfoList* GetNodeRecords(const QorModifier& modifier);
// A new Object for the context's node (none when the context has no node).
QorObject* CreateObject(const QorModifierContext& context);
// The Object's bounding volume from its box under the identity, then SetResult.
void FinishObject(QorModifierContext& context, QorObject* object, int32_t volumeType);
// Posts the text as an error on the status line and in the event log.
void PostError(const char* className, const char* text);
// PostError for a constructor that cannot build what it is asked, told to the evaluation too
// (QorModifierContext::ReportCannotBuild), so that a collapse refuses the empty result.
void PostBuildFailure(QorModifierContext& context, const char* className, const char* text);

} // namespace QorConstructorParameters
