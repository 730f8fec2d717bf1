/*
 * Numbers the undo records so that code and the history panel agree on what each one is. The
 * values are positions as well as labels: GetKindName looks up its text at kind - 1, so inserting
 * or reordering a constant gives later kinds the wrong name. Numbers outside the table, such as 0
 * or 77, read "Undefined".
 */
#pragma once

#include <cstdint>

// The kinds of undo records, by the names the history panel gives them
// (QorHistoryManager::GetKindName); kinds 2 and 3 share "Resource Delete".
namespace QorHistoryKind {

// The kind QorHistoryManager performs itself, in PerformControllerChange: slot 0 of the record
// holds the live controller, slot 1 the copy to restore from. Its OnMessage does nothing with the
// record of another kind.
inline constexpr int32_t kControllerChange = 1;
inline constexpr int32_t kResourceDelete = 2;
// Has its own entry in the name table, so merging it with kind 2 would shift the names of all
// later kinds.
inline constexpr int32_t kResourceDeleteOther = 3;
inline constexpr int32_t kResourceChange = 4;
inline constexpr int32_t kNodeCreate = 5;
inline constexpr int32_t kNodeDelete = 6;
inline constexpr int32_t kNodeUndelete = 7;
inline constexpr int32_t kNodeChangeName = 8;
inline constexpr int32_t kNodeChangeColor = 9;
inline constexpr int32_t kNodeChangeXForm = 10;
inline constexpr int32_t kNodeMove = 11;
inline constexpr int32_t kNodeSwap = 12;
inline constexpr int32_t kNodeCollapse = 13;
inline constexpr int32_t kNodeCopy = 14;
inline constexpr int32_t kNodeFreezeXForm = 15;
inline constexpr int32_t kNodeResetXForm = 16;
inline constexpr int32_t kNodeCreateGroup = 17;
inline constexpr int32_t kNodeChangeProperties = 18;
inline constexpr int32_t kNodeChangeLaserSettings = 19;
inline constexpr int32_t kTransformationAdd = 20;
inline constexpr int32_t kTransformationRemove = 21;
inline constexpr int32_t kTransformationChangeName = 22;
inline constexpr int32_t kTransformationChange = 23;
inline constexpr int32_t kTransformationMoveUp = 24;
inline constexpr int32_t kTransformationMoveDown = 25;
inline constexpr int32_t kTransformationCollapse = 26;
inline constexpr int32_t kTransformationUncollapse = 27;
inline constexpr int32_t kTransformationEnable = 28;
inline constexpr int32_t kTransformationDisable = 29;
// For example, 30 reads kNames[29], "Transformation LightFX Change".
inline constexpr int32_t kTransformationLightFXChange = 30;
inline constexpr int32_t kSurfacesPropertiesChange = 31;
inline constexpr int32_t kSurfacesMappingChange = 32;
inline constexpr int32_t kSurfacesQualityChange = 33;
inline constexpr int32_t kAttachSurfaces = 34;
inline constexpr int32_t kDeleteSurfaces = 35;
inline constexpr int32_t kDetachSurfaces = 36;
// The spelling follows the panel's text, "Constrain Add" at kNames[36].
inline constexpr int32_t kConstrainAdd = 37;
inline constexpr int32_t kConstrainRemove = 38;
inline constexpr int32_t kConstrainChangeName = 39;
inline constexpr int32_t kConstrainChangeFilter = 40;
inline constexpr int32_t kConstrainChange = 41;
inline constexpr int32_t kConstrainMoveUp = 42;
inline constexpr int32_t kConstrainMoveDown = 43;
inline constexpr int32_t kConstrainEnable = 44;
inline constexpr int32_t kConstrainDisable = 45;
inline constexpr int32_t kShaderAdd = 46;
inline constexpr int32_t kShaderRemove = 47;
inline constexpr int32_t kShaderCopy = 48;
inline constexpr int32_t kShaderChangeName = 49;
inline constexpr int32_t kShaderChangeInputs = 50;
inline constexpr int32_t kTextureAdd = 51;
inline constexpr int32_t kTextureRemove = 52;
inline constexpr int32_t kTextureCopy = 53;
inline constexpr int32_t kTextureKey = 54;
inline constexpr int32_t kTextureChangeName = 55;
inline constexpr int32_t kTextureChangeType = 56;
inline constexpr int32_t kTextureChangeProperties = 57;
inline constexpr int32_t kTextureChangeDefinition = 58;
inline constexpr int32_t kMaterialAdd = 59;
inline constexpr int32_t kMaterialRemove = 60;
inline constexpr int32_t kMaterialCopy = 61;
inline constexpr int32_t kMaterialKey = 62;
inline constexpr int32_t kMaterialChangeName = 63;
inline constexpr int32_t kMaterialChangeProperties = 64;
inline constexpr int32_t kSelectorChangeMaterial = 65;
inline constexpr int32_t kCurveEditorChange = 66;
inline constexpr int32_t kPolyEditorChange = 67;
inline constexpr int32_t kNURBSEditorChange = 68;
inline constexpr int32_t kToolAlign = 69;
inline constexpr int32_t kToolBoolean = 70;
inline constexpr int32_t kToolSpacing = 71;
inline constexpr int32_t kToolXForm = 72;
inline constexpr int32_t kToolArrayCircular = 73;
inline constexpr int32_t kToolArrayCubic = 74;
// The name table goes one further: 76 is "Enviorment Change", so that number is taken. A new kind
// from 77 on needs its text at the table's end, a larger array and a higher upper bound in
// GetKindName, or it shows as "Undefined".
inline constexpr int32_t kToolMerge = 75;

} // namespace QorHistoryKind
