#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <new>
#include <vector>

class QorNodeXForm;
class QorWorld;
class QorWorldNode;
class QorSceneTool;

// The copies of one source node that the array and spacing tools lay out: clones under the world
// root, made anew whenever their number changes and reused otherwise. The set holds a reference to
// each copy, so a copy it removed is never reached again.
class QorToolCopySet {
public:
    // Above this many copies the user is asked first.
    static constexpr int64_t kAskAbove = 10000;

    QorToolCopySet(QorWorld* world, QorWorldNode* source);
    QorToolCopySet(const QorToolCopySet&) = delete;
    QorToolCopySet& operator=(const QorToolCopySet&) = delete;
    // Lets go of the copies it still holds; they stay in the scene.
    ~QorToolCopySet();

    // Makes the set hold count copies (below 0 counts as 0). A new count above kAskAbove asks
    // "This makes N copies of the node. Continue?" until the user once said Yes; No keeps the copies
    // as they were and returns false. The new copies are made aside and replace the old ones whole:
    // memory that runs out throws std::bad_alloc with the copies as they were.
    bool Resize(int64_t count);
    // Removes every copy from the scene (announced, leaving the selection).
    void Clear();
    // Lays the copies out again with `place` when they were placed, else removes them; memory that
    // runs out leaves no copies rather than part of them. Returns whether copies stand.
    template <class Place> bool PlaceAgain(bool placed, Place&& place) {
        try {
            if (!placed) {
                Clear();
                return false;
            }
            place();
            return true;
        } catch (const std::bad_alloc&) {
            Clear();
            return false;
        }
    }
    int32_t GetCount() const { return static_cast<int32_t>(copies_.size()); }
    // Whether every copy's placement holds finite numbers only (QorTransformFinite::IsSubtreeFinite).
    bool IsFinite() const;
    QorWorldNode* GetAt(int index) const { return copies_[static_cast<size_t>(index)]; }

    // Keeps the copies as one undo step of the kind: moved into a new group named as given (the
    // record holds the group) or left under the root (the record holds every copy). Then the set is
    // empty. A tool that also moved the source names it with the transform it had before: the same
    // step puts it back. Nothing is recorded without copies or a moved source.
    void Commit(const QorSceneTool& tool, int32_t kind, const char* description, bool createGroup,
                const QorString& groupName, QorWorldNode* movedSource = nullptr,
                const QorNodeXForm* sourceBefore = nullptr);

private:
    void Release();

    QorWorld* world_;
    QorWorldNode* source_;
    std::vector<QorWorldNode*> copies_;
    bool confirmed_ = false;
};
