#pragma once

#include "core/QorList.h"

#include <cstdint>
#include <span>
#include <vector>

class QorNodeDirectory;

// The selected world nodes, by id, newest first: index 0 is the node selected last, which commands
// and panels treat as the current node. An id is held at most once, and an add is refused while
// more than 250 ids are held, so at most 251 are.
//
// Every change is announced on the global bus at the moment of sending (sender
// "QorSelectionManager", param 255, the id as data), and every change but Remove clears the
// editing modifier and constraint of the global editing state when there is one. Ids are not
// checked against the world: a node that leaves the tree is taken out by the scene's services
// (Remove), and every user of an id looks the node up and tolerates its absence.
//
// Main thread only.
class QorSelectionManager {
public:
    static constexpr int32_t kRefuseAbove = 250;
    static constexpr int32_t kMessageParam = 255;
    static constexpr const char* kSenderName = "QorSelectionManager";

    QorSelectionManager();
    QorSelectionManager(const QorSelectionManager&) = delete;
    QorSelectionManager& operator=(const QorSelectionManager&) = delete;
    // Clear, so the bus hears QOR_MESSAGE_SELECT_CLEAN when there still is one.
    ~QorSelectionManager();

    bool IsSelected(int32_t nodeId) const;
    int32_t GetCount() const { return entries_.GetCount(); }
    // -1 outside 0 .. count - 1.
    int32_t GetAt(int index) const;

    // Nothing when the id is held or more than 250 are; else QOR_MESSAGE_SELECT_ADD.
    void Add(int32_t nodeId);
    // The id alone, with one QOR_MESSAGE_SELECT_NEW and no removal messages.
    void SelectOnly(int32_t nodeId);
    // QOR_MESSAGE_SELECT_REMOVE for each entry removed; the editing objects stay.
    void Remove(int32_t nodeId);
    // QOR_MESSAGE_SELECT_CLEAN with data 0, also when nothing was selected.
    void Clear();
    // The ids in the order GetAt gives them; PutBack makes the selection those ids again (Clear,
    // then an add for each) when it differs, and says whether it did: a refused word leaves the
    // selection it found.
    std::vector<int32_t> GetIds() const;
    bool PutBack(std::span<const int32_t> ids);
    // Adds, in increasing id order, every visible node of the kind (any kind for -1) that is not
    // the root and not yet selected, passing over those met while more than 250 are held.
    void SelectAll(int32_t kind, const QorNodeDirectory& nodes);
    // In increasing id order over the visible nodes: a selected node is removed, an unselected node
    // that is not the root is added while at most 250 are held.
    void Invert(const QorNodeDirectory& nodes);

private:
    void Insert(int32_t nodeId);
    void RemoveAllEntries();
    // The sorted ids beside the list, for IsSelected: every frame asks it once per node drawn.
    void Index(int32_t nodeId);
    void Unindex(int32_t nodeId);
    static void ClearEditingObjects();
    static void Send(int32_t id, int32_t data);

    // Owned ids.
    QorList<int32_t> entries_;
    // The same ids, sorted, with room for the most ever held: keeping it never allocates.
    std::vector<int32_t> sorted_;
};
