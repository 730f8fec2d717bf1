#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"
#include "core/QorWorldLookup.h"
#include "scene/QorLinkJournal.h"
#include "scene/QorNodeDirectory.h"
#include "scene/QorSceneServices.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QorResourceManager;
class QorWorldNode;

// The registry and the root of the scene graph. It owns the root node "World", gives every node
// its id, files every live node in a table of 16384 buckets by id, finds nodes by id and by name,
// counts and lists them, evaluates the tree at a time and saves and loads it as chunk 0x1200.
//
// Ids run from 1 upward and are never handed out twice within a world; while a scene is read
// every node is filed under the id stored with it, so every reference by id survives.
//
// Messages: registering a node sends QOR_MESSAGE_WORLD_NODE_ADDED under "QorWorld", param 255,
// the id as data, unless the world is quiet (the material preview's private world). The bus is
// the global one at the moment of sending, or one given; a bus that is destroyed clears the
// global one, so a world that outlives its bus sends nothing.
//
// Chunk 0x1200: header | root present i32 | next id i32 | with a root: root id i32 and the root's
// chunk 0x1210, which holds the whole tree.
//
// No lock: the main thread uses the world, and the render thread while the main thread waits.
class QorWorld : public QorWorldLookup, public QorNodeDirectory {
public:
    static constexpr int32_t kBucketCount = 16384;
    static constexpr int32_t kBroadcastParam = 255;
    // The deepest nesting a scene file may hold below its root; deeper trees are refused as
    // damaged, so that no depth is taken from a file without a bound.
    static constexpr int32_t kMaxDepth = 10000;
    static constexpr const char* kSenderName = "QorWorld";
    static constexpr const char* kRootName = "World";

    // Sends on whatever bus is global when it sends.
    QorWorld();
    // Sends on the given bus; null sends nothing.
    explicit QorWorld(QorMessageManager* bus);
    QorWorld(const QorWorld&) = delete;
    QorWorld& operator=(const QorWorld&) = delete;
    // Releases the root, which destroys the tree unless it is held elsewhere. Nodes still held
    // elsewhere afterwards are cut loose: they no longer reach this world.
    ~QorWorld() override;

    // The bucket of an id: the low 14 bits of id × 113137 + 1131 in wrapping 32-bit arithmetic,
    // 0 for a negative id.
    static int32_t GetBucket(int32_t id);

    // Called by the node constructor: files the node under the stored id while loading, else
    // under the next id; announces it. Returns the id.
    int32_t RegisterNode(QorWorldNode* node);
    // Called by the node's Destroy: role Deleted, out of the table, deleted. Sends nothing.
    void UnregisterNode(QorWorldNode* node);

    // A node is out of the scene when its hidden byte or that of a node on its parent chain is set:
    // a deleted node hides its whole subtree from the look-ups until the delete is undone. A node
    // whose parent chain does not reach a root is out of the scene too.
    static bool IsOutOfScene(const QorWorldNode* node);

    // Whether a node registered under the id is out of the scene: deleted, or kept by an undo
    // record. False for an id no node has.
    bool IsHeldOutOfScene(int32_t id) const;
    // Registered under the id, in the scene or not: for taking down the links a node out of the
    // scene still holds.
    QorWorldNode* FindRegistered(int32_t id) const;

    // The node with the id that is not out of the scene, or null (also for a negative id). With
    // addReference the caller receives a reference it releases.
    QorWorldNode* FindNode(int32_t id, bool addReference) const;
    QorWorldNode* FindNode(int32_t id) const override { return FindNode(id, false); }
    // Case-sensitive; nodes out of the scene are passed over; of several, the last in bucket order
    // wins.
    QorWorldNode* FindNodeByName(const QorString& name, bool addReference) const;
    // Every node filed under the name, in the scene or not, in no order that means anything; null
    // when none bears it. Valid until a node is filed, renamed or unfiled.
    const std::vector<QorWorldNode*>* FindNodesNamed(const QorString& name) const;
    // The root counts. Without includeHidden, nodes out of the scene are left out.
    int32_t GetNodeCount(bool includeHidden) const;
    // In bucket order, then: sort 1 by name (bytes, case-sensitive), 2 by id; both stable.
    std::vector<QorWorldNode*> GetNodes(int sort, bool includeHidden) const;
    std::vector<QorNodeSummary> GetVisibleNodesById() const override;
    // Walks the ids upwards through the table rather than listing and sorting every node.
    void VisitVisibleNodesById(const std::function<bool(const QorNodeSummary&)>& visit) const override;
    bool IsNameFree(const QorString& name) const;
    // The name when it is free, else the name followed by 2, 3, ... (no separator), the first free.
    QorString MakeUniqueName(const QorString& name) const;

    // The count of changes to the tree's order: every change to a child list, a name, a type code
    // or a role of a node of this world (undo and redo and loading change them too).
    uint64_t GetOrderEdits() const { return orderEdits_; }
    void NoteOrderEdit() { ++orderEdits_; }
    // Whether the whole-tree sort under the flags left the tree as it stands: sorted under them
    // since, with nothing changed but renames that put their node in place (MarkSorted again).
    bool IsSortedUnder(int flags) const { return sorted_ && sortedAt_ == orderEdits_ && sortedFlags_ == flags; }
    void MarkSorted(int flags) {
        sorted_ = true;
        sortedAt_ = orderEdits_;
        sortedFlags_ = flags;
    }

    bool HasKeyAt(double time) const;
    void ApplyAtTime(double time);
    // The time the tree was last brought to (0 before any): what an evaluation that depends on
    // the time but not on a key (a boolean's ray jitter) is seeded with, on either thread.
    double GetEvaluationTime() const { return evaluationTime_; }
    // The root's parent matrix; the whole tree's world matrices are recomputed.
    void SetRootMatrix(const QorMatrix& matrix);

    // No reference added.
    QorWorldNode* GetRoot() const { return root_; }
    bool IsQuiet() const { return quiet_; }
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    int32_t GetNextId() const { return nextId_; }
    // This world's own number, never given to another world of the process: what was marked in
    // one scene is not taken for the scene that replaced it, built at the same address.
    uint64_t GetSerial() const { return serial_; }
    // The ids from `nextId` on, given to nodes that a refused word made and destroyed, are given
    // out again: the scene saves as before the word. Nothing when a node still holds one.
    void GiveBackIds(int32_t nextId);
    // The link numbers its nodes gave out while a gesture was guarded.
    QorLinkJournal& GetLinkJournal() { return linkJournal_; }
    const QorLinkJournal& GetLinkJournal() const { return linkJournal_; }
    bool IsLoading() const { return loading_; }
    // The id the next node constructed while loading takes.
    int32_t GetStoredId() const { return storedId_; }
    void SetStoredId(int32_t id) { storedId_ = id; }

    QorMessageManager* GetBus() const { return followGlobalBus_ ? QorMessageManager::Global() : bus_; }
    // From now on sends on this bus; null mutes the world (and its nodes and their links).
    void SetBus(QorMessageManager* bus);
    // From now on ids are handed out from `id` on, when that is above the next one: an import
    // builds in a world of its own whose ids follow the scene's, so that they are free there.
    void StartIdsAt(int32_t id);
    // Moves every node below the staging world's root here: the root's children go under this
    // root, after its own, and every node keeps its id, which must be free here (see StartIdsAt).
    // Each is announced as added (QOR_MESSAGE_WORLD_NODE_ADDED) in the order of the ids, the
    // order they were made in. The room it needs is taken first, so memory that runs out before
    // anything moved leaves both worlds as they were. The nodes moved from the staging root.
    std::vector<QorWorldNode*> TakeNodes(QorWorld& staging);
    // Announces every node of the tree as added (QOR_MESSAGE_WORLD_NODE_ADDED), in pre-order:
    // what a read announces, for a world that was read silently and is now the scene's.
    void AnnounceNodes();
    // Never null: without services installed, a base that does nothing.
    QorSceneServices& GetServices() const { return services_ != nullptr ? *services_ : defaultServices_; }
    // Not owned; null removes them. The owner removes them before it destroys them.
    void SetServices(QorSceneServices* services) { services_ = services; }
    // Where the nodes' displayed results are found; null when none.
    QorResourceManager* GetResourceManager() const { return resources_; }
    void SetResourceManager(QorResourceManager* resources) { resources_ = resources; }

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Writes each node's own chunk in turn (its fields, its children's chunks apart) into scratch,
    // grown to the largest: every value Save writes is written, without the whole file in memory.
    void SaveEachNode(std::vector<uint8_t>& scratch) const;
    // Reads chunk 0x1200. Another tag or version is skipped by its length and the world left as
    // it was. The tree is read into a fresh, silent world first; only when it has loaded whole is
    // it taken over: the old root is released (its nodes announced as deleted), the new nodes
    // join this world, each announced as added in tree order, and the next id becomes the stored
    // one, or one above the highest loaded id when that is higher. A damaged chunk (see
    // QorWorldNode::Load; also a root id below 1 or one that disagrees with the root's own chunk)
    // fails with QOR_LOAD_FAILED and leaves the open scene as it was.
    int Load(const QorLoadBuffer& buffer, int offset);

    // One pass of re-evaluating dependent nodes: nested passes share the outermost one's id, so
    // that within it every node is evaluated at most once, also around a loop of links.
    class DependencyPass {
    public:
        explicit DependencyPass(QorWorld& world);
        DependencyPass(const DependencyPass&) = delete;
        DependencyPass& operator=(const DependencyPass&) = delete;
        ~DependencyPass();
        uint64_t GetId() const { return id_; }

    private:
        QorWorld& world_;
        uint64_t id_;
    };

private:
    friend class QorWorldNode;

    struct Entry {
        int32_t id;
        QorWorldNode* node;
    };

    struct NoRoot {};
    // A world without a root, for a scene to be read into.
    QorWorld(NoRoot, QorMessageManager* bus);

    void CreateRoot();
    // Takes the loaded tree of the staging world into this one.
    void TakeOver(QorWorld& staging, int32_t storedNextId);
    // Cuts every node still filed here loose from this world and empties the table.
    void CutLooseRemaining();
    // The name index follows the table: every registered node under its current name.
    void IndexName(QorWorldNode* node);
    void UnindexName(QorWorldNode* node, const QorString& name);
    void RebuildNameIndex();
    // Called by a registered node whose name changed.
    void NodeRenamed(QorWorldNode* node, const QorString& previous);
    // Deletes the node, or queues it when deletions are already nested deep, so that destroying
    // a deep tree never runs out of stack.
    void DeleteNode(QorWorldNode* node);

    std::vector<std::vector<Entry>> buckets_;
    // Hashing by the name's bytes, looked up without making a string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::vector<QorWorldNode*>, NameHash, std::equal_to<>> names_;
    QorWorldNode* root_ = nullptr;
    double evaluationTime_ = 0.0;
    int32_t nextId_ = 1;
    uint64_t serial_ = 0;
    // The largest id ever filed, the end of a walk by id.
    int32_t highestId_ = -1;
    int32_t storedId_ = -1;
    QorLinkJournal linkJournal_;
    bool loading_ = false;
    bool quiet_ = false;

    QorMessageManager* bus_ = nullptr;
    bool followGlobalBus_ = true;
    QorSceneServices* services_ = nullptr;
    mutable QorSceneServices defaultServices_;
    QorResourceManager* resources_ = nullptr;

    uint64_t orderEdits_ = 0;
    bool sorted_ = false;
    uint64_t sortedAt_ = 0;
    int sortedFlags_ = 0;

    uint64_t dependencyPass_ = 0;
    int32_t dependencyPassDepth_ = 0;
    int32_t deleteDepth_ = 0;
    // Nodes waiting to be deleted, oldest first, linked through the nodes.
    QorWorldNode* pendingFirst_ = nullptr;
    QorWorldNode* pendingLast_ = nullptr;
};
