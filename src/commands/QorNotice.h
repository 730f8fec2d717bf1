#pragma once

#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"

#include <cstdint>

// The notices the command words broadcast after a change, by short names, and the parameter every
// such broadcast carries.
namespace QorNotice {

constexpr int32_t kParam = QorGlobal::kBroadcastParam;
constexpr int32_t kTree = QOR_MESSAGE_UI_WORLD_TREE_UPDATE;
constexpr int32_t kSide = QOR_MESSAGE_UI_SIDE_BAR_UPDATE;
constexpr int32_t kView = QOR_MESSAGE_UI_VIEW_UPDATE;
constexpr int32_t kAnim = QOR_MESSAGE_ANIMATION_UPDATE;
constexpr int32_t kXForm = QOR_MESSAGE_UI_XFORM_UPDATE;
constexpr int32_t kModifier = QOR_MESSAGE_UI_MODIFIER_UPDATE;

} // namespace QorNotice
