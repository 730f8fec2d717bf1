#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>

// One entry of the command table: a command id joined to a line of the command language, a
// caption, a category, a scope and an optional shortcut (a key with Ctrl, Alt and Shift).
class QorCommand {
public:
    // Scopes: whose shortcut the entry is.
    static constexpr int32_t kScopeMainWindow = 0;
    static constexpr int32_t kScopeAnimationEditor = 2;

    // A blank entry (id -1, category -2, caption "Undefined"), as the table's loader starts it.
    QorCommand();
    // The key code and key text follow from the key index, the category text from the category.
    QorCommand(int32_t scope, int32_t category, QorString caption, QorString script, int32_t keyIndex, bool ctrl,
               bool alt, bool shift, int32_t id);

    // Sets the key index, its code and its text; the modifiers stay as they are.
    void SetKey(int32_t keyIndex);
    // The keyboard preference page writes the modifiers apart from the key.
    void SetModifiers(bool ctrl, bool alt, bool shift);

    // "" without a key; otherwise "Ctrl+", "Alt+", "Shift+" (in this order, as set) and the key text.
    QorString GetShortcutText() const;

    QorString GetCaption() const { return caption_; }
    QorString GetCategoryName() const { return categoryText_; }
    QorString GetScript() const { return script_; }
    QorString GetKeyText() const { return keyText_; }
    void SetCaption(const QorString& caption) { caption_ = caption; }
    void SetScript(const QorString& script) { script_ = script; }

    int32_t GetKeyIndex() const { return keyIndex_; }
    uint8_t GetCtrl() const { return ctrl_; }
    uint8_t GetAlt() const { return alt_; }
    uint8_t GetShift() const { return shift_; }
    int32_t GetVirtualKey() const { return virtualKey_; }
    int32_t GetId() const { return id_; }
    int32_t GetCategory() const { return category_; }
    int32_t GetScope() const { return scope_; }

    // Chunk 0xA000: 31 bytes of fields, then the key text, category text, caption and command line.
    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Every field is taken as stored, nothing is recomputed. A chunk of another kind is skipped and
    // leaves the entry as it was; a damaged one fails and leaves it as it was too.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    int32_t keyIndex_ = 0;
    uint8_t ctrl_ = 0;
    uint8_t alt_ = 0;
    uint8_t shift_ = 0;
    int32_t virtualKey_ = -1;
    int32_t id_ = -1;
    int32_t category_ = -2;
    int32_t scope_ = kScopeMainWindow;
    QorString keyText_;
    QorString categoryText_;
    QorString caption_;
    QorString script_;
};
