/*
 * Ties the named history kinds to the texts that the history manager gives for their numbers. A
 * table pairs each constant with its expected text; the loop looks up the text by number and
 * collects the numbers in a set. The set's size and its two ends then show that the table covers 1
 * to 75 without a gap or a repeat. A constant with a shifted value would fail on its text, its
 * number or both.
 */
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Each named kind is the number whose panel name it bears, and every kind is named once.
TEST(QorHistoryKinds, EachNameIsTheKindThePanelNamesSo) {
    // The texts are literal and cannot be derived from the constant names: kSurfacesMappingChange
    // reads Surface(s) Mapping Change, yet kAttachSurfaces reads Attach Surfaces. Two kinds share
    // the text Resource Delete, so a text does not identify a kind and repeats are looked for by
    // number. The order of the rows does not matter to the checks below. A new kind needs a row
    // here and a change to the totals at the end.
    const struct {
        int32_t kind;
        const char* name;
    } kinds[] = {
        {QorHistoryKind::kControllerChange, "Controller Change"},
        {QorHistoryKind::kResourceDelete, "Resource Delete"},
        {QorHistoryKind::kResourceDeleteOther, "Resource Delete"},
        {QorHistoryKind::kResourceChange, "Resource Change"},
        {QorHistoryKind::kNodeCreate, "Node Create"},
        {QorHistoryKind::kNodeDelete, "Node Delete"},
        {QorHistoryKind::kNodeUndelete, "Node Undelete"},
        {QorHistoryKind::kNodeChangeName, "Node Change Name"},
        {QorHistoryKind::kNodeChangeColor, "Node Change Color"},
        {QorHistoryKind::kNodeChangeXForm, "Node Change XForm"},
        {QorHistoryKind::kNodeMove, "Node Move"},
        {QorHistoryKind::kNodeSwap, "Node Swap"},
        {QorHistoryKind::kNodeCollapse, "Node Collapse"},
        {QorHistoryKind::kNodeCopy, "Node Copy"},
        {QorHistoryKind::kNodeFreezeXForm, "Node Freeze XForm"},
        {QorHistoryKind::kNodeResetXForm, "Node Reset XForm"},
        {QorHistoryKind::kNodeCreateGroup, "Node Create Group"},
        {QorHistoryKind::kNodeChangeProperties, "Node Change Properties"},
        {QorHistoryKind::kNodeChangeLaserSettings, "Node Change Laser Settings"},
        {QorHistoryKind::kTransformationAdd, "Transformation Add"},
        {QorHistoryKind::kTransformationRemove, "Transformation Remove"},
        {QorHistoryKind::kTransformationChangeName, "Transformation Change Name"},
        {QorHistoryKind::kTransformationChange, "Transformation Change"},
        {QorHistoryKind::kTransformationMoveUp, "Transformation Move Up"},
        {QorHistoryKind::kTransformationMoveDown, "Transformation Move Down"},
        {QorHistoryKind::kTransformationCollapse, "Transformation Collapse"},
        {QorHistoryKind::kTransformationUncollapse, "Transformation Uncollapse"},
        {QorHistoryKind::kTransformationEnable, "Transformation Enable"},
        {QorHistoryKind::kTransformationDisable, "Transformation Disable"},
        {QorHistoryKind::kTransformationLightFXChange, "Transformation LightFX Change"},
        {QorHistoryKind::kSurfacesPropertiesChange, "Surface(s) Properties Change"},
        {QorHistoryKind::kSurfacesMappingChange, "Surface(s) Mapping Change"},
        {QorHistoryKind::kSurfacesQualityChange, "Surface(s) Quality Change"},
        {QorHistoryKind::kAttachSurfaces, "Attach Surfaces"},
        {QorHistoryKind::kDeleteSurfaces, "Delete Surfaces"},
        {QorHistoryKind::kDetachSurfaces, "Detach Surfaces"},
        {QorHistoryKind::kConstrainAdd, "Constrain Add"},
        {QorHistoryKind::kConstrainRemove, "Constrain Remove"},
        {QorHistoryKind::kConstrainChangeName, "Constrain Change Name"},
        {QorHistoryKind::kConstrainChangeFilter, "Constrain Change Filter"},
        {QorHistoryKind::kConstrainChange, "Constrain Change"},
        {QorHistoryKind::kConstrainMoveUp, "Constrain Move Up"},
        {QorHistoryKind::kConstrainMoveDown, "Constrain Move Down"},
        {QorHistoryKind::kConstrainEnable, "Constrain Enable"},
        {QorHistoryKind::kConstrainDisable, "Constrain Disable"},
        {QorHistoryKind::kShaderAdd, "Shader Add"},
        {QorHistoryKind::kShaderRemove, "Shader Remove"},
        {QorHistoryKind::kShaderCopy, "Shader Copy"},
        {QorHistoryKind::kShaderChangeName, "Shader Change Name"},
        {QorHistoryKind::kShaderChangeInputs, "Shader Change Inputs"},
        {QorHistoryKind::kTextureAdd, "Texture Add"},
        {QorHistoryKind::kTextureRemove, "Texture Remove"},
        {QorHistoryKind::kTextureCopy, "Texture Copy"},
        {QorHistoryKind::kTextureKey, "Texture Key"},
        {QorHistoryKind::kTextureChangeName, "Texture Change Name"},
        {QorHistoryKind::kTextureChangeType, "Texture Change Type"},
        {QorHistoryKind::kTextureChangeProperties, "Texture Change Properties"},
        {QorHistoryKind::kTextureChangeDefinition, "Texture Change Definition"},
        {QorHistoryKind::kMaterialAdd, "Material Add"},
        {QorHistoryKind::kMaterialRemove, "Material Remove"},
        {QorHistoryKind::kMaterialCopy, "Material Copy"},
        {QorHistoryKind::kMaterialKey, "Material Key"},
        {QorHistoryKind::kMaterialChangeName, "Material Change Name"},
        {QorHistoryKind::kMaterialChangeProperties, "Material Change Properties"},
        {QorHistoryKind::kSelectorChangeMaterial, "Selector Change Material"},
        {QorHistoryKind::kCurveEditorChange, "Curve Editor Change"},
        {QorHistoryKind::kPolyEditorChange, "Poly Editor Change"},
        {QorHistoryKind::kNURBSEditorChange, "NURBS Editor Change"},
        {QorHistoryKind::kToolAlign, "Tool Align"},
        {QorHistoryKind::kToolBoolean, "Tool Boolean"},
        {QorHistoryKind::kToolSpacing, "Tool Spacing"},
        {QorHistoryKind::kToolXForm, "Tool XForm"},
        {QorHistoryKind::kToolArrayCircular, "Tool Array Circular"},
        {QorHistoryKind::kToolArrayCubic, "Tool Array Cubic"},
        {QorHistoryKind::kToolMerge, "Tool Merge"},
    };
    // An ordered set serves two purposes: it refuses a number it already holds, and it keeps the
    // smallest at the front and the largest at the back.
    std::set<int32_t> seen;
    for (const auto& k : kinds) {
        // The number is printed on failure because the text alone would not tell the two Resource
        // Delete rows apart.
        EXPECT_EQ(QorHistoryManager::GetKindName(k.kind), k.name) << k.kind;
        // insert reports false in second when the number is already present, which catches two
        // constants that were given the same value, even if their texts are equal.
        EXPECT_TRUE(seen.insert(k.kind).second) << k.kind;
    }
    // Together these three checks leave no gap: 75 different whole numbers with smallest 1 and
    // largest 75 must be exactly 1 to 75. If one constant moved from 40 to 76, the size would
    // still be 75, but the largest value would give it away.
    EXPECT_EQ(seen.size(), 75u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 75);
}

} // namespace
