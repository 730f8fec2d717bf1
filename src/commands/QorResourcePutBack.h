#pragma once

#include "commands/QorHeld.h"
#include "core/QorResource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QorAnimatable;
class QorScriptManager;

// The class words (materials., textures., shaders.) keep no undo step: what one changes in a
// resource is said first, with how to put it back should its line be refused for memory.

// The name the resource has now comes back, and then the notice (when given) that it changed.
void QorPutBackNameWhenRefused(QorScriptManager& scripts, QorResource& resource, std::function<void()> notice);

// The keys of the tables, kept for their own line: a key word that sets keys on every track of a
// resource puts back the keys they had. Each table keeps its tracks and takes its old keys.
void QorPutBackKeysWhenRefused(QorScriptManager& scripts, QorResource& resource,
                               const std::vector<QorAnimatable*>& tables);

// Writes a resource's file for a save word: should its line be refused for memory, the old file is
// in place again, or no file where there was none. False when the file could not be written.
bool QorWriteFileTakenBackWhenRefused(QorScriptManager& scripts, const std::string& path,
                                      const std::vector<uint8_t>& bytes);
