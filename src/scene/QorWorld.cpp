#include "scene/QorWorld.h"

#include "core/QorChunkTags.h"
#include "core/QorReserveMore.h"
#include "core/QorResourceManager.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// Deletions nested deeper than this are queued and run by the outermost one.
constexpr int32_t kImmediateDeleteDepth = 64;

// Byte-wise and case-sensitive, bytes taken as unsigned: "B" before "a".
bool WorldNameLess(const QorString& a, const QorString& b) {
    const size_t common = static_cast<size_t>(std::min(a.GetLength(), b.GetLength()));
    const int order = std::memcmp(a.GetBuffer(), b.GetBuffer(), common);
    return order != 0 ? order < 0 : a.GetLength() < b.GetLength();
}

// Pre-order: a node, then its children's subtrees in list order.
template <typename Visit> void WalkTree(QorWorldNode* top, Visit visit) {
    std::vector<QorWorldNode*> pending{top};
    while (!pending.empty()) {
        QorWorldNode* node = pending.back();
        pending.pop_back();
        visit(node);
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
}

// Whether each node met is out of the scene, each parent chain walked once for a whole table.
class OutOfSceneMemo {
public:
    bool Test(const QorWorldNode* node) {
        chain_.clear();
        bool out = false;
        for (const QorWorldNode* at = node; at != nullptr; at = at->GetParent()) {
            if (auto known = known_.find(at); known != known_.end()) {
                out = known->second;
                break;
            }
            if (at->IsHidden()) {
                out = true;
                break;
            }
            chain_.push_back(at);
        }
        // Only a node with children is ever met again, as an ancestor: most nodes are leaves,
        // and keeping them would cost an allocation each.
        for (const QorWorldNode* at : chain_)
            if (at->GetChildCount() > 0)
                known_.emplace(at, out);
        return out;
    }

private:
    std::vector<const QorWorldNode*> chain_;
    std::unordered_map<const QorWorldNode*, bool> known_;
};

// Stable order by id. Ids are unique and nearly dense in a live world, so each node goes straight
// to its slot: linear, where a comparison sort would read every node's id at random again and
// again. Sparse or repeated ids take the stable sort.
void SortById(std::vector<QorWorldNode*>& nodes) {
    if (nodes.size() < 2)
        return;
    std::vector<std::pair<int32_t, QorWorldNode*>> keyed;
    keyed.reserve(nodes.size());
    int64_t low = INT32_MAX;
    int64_t high = INT32_MIN;
    for (QorWorldNode* node : nodes) {
        const int32_t id = node->GetId();
        keyed.emplace_back(id, node);
        low = std::min<int64_t>(low, id);
        high = std::max<int64_t>(high, id);
    }
    const int64_t span = high - low + 1;
    if (span <= 4 * static_cast<int64_t>(nodes.size()) + 1024) {
        std::vector<QorWorldNode*> slots(static_cast<size_t>(span), nullptr);
        bool unique = true;
        for (const auto& [id, node] : keyed) {
            QorWorldNode*& slot = slots[static_cast<size_t>(id - low)];
            if (slot != nullptr) {
                unique = false;
                break;
            }
            slot = node;
        }
        if (unique) {
            size_t next = 0;
            for (QorWorldNode* node : slots) {
                if (node != nullptr)
                    nodes[next++] = node;
            }
            return;
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        nodes[i] = keyed[i].second;
}

} // namespace

bool QorWorld::IsOutOfScene(const QorWorldNode* node) {
    // Bounded by the tree's depth; a parent chain never loops. A chain that ends below a root
    // belongs to a node whose deleted ancestor was destroyed while a reference kept the node.
    for (const QorWorldNode* at = node; at != nullptr; at = at->GetParent()) {
        if (at->IsHidden())
            return true;
        if (at->GetParent() == nullptr)
            return at->GetRole() != QorWorldNode::kRoleRoot;
    }
    return false;
}

QorWorld::QorWorld() : QorWorld(NoRoot{}, nullptr) {
    followGlobalBus_ = true;
    CreateRoot();
}

QorWorld::QorWorld(QorMessageManager* bus) : QorWorld(NoRoot{}, bus) {
    CreateRoot();
}

QorWorld::QorWorld(NoRoot, QorMessageManager* bus)
    : buckets_(static_cast<size_t>(kBucketCount)), bus_(bus), followGlobalBus_(false) {
    static std::atomic<uint64_t> worlds{0};
    serial_ = ++worlds;
}

QorWorld::~QorWorld() {
    if (root_ != nullptr) {
        QorWorldNode* root = root_;
        root_ = nullptr;
        root->Release();
    }
    CutLooseRemaining();
}

void QorWorld::CreateRoot() {
    auto* root = new QorWorldNode(this, nullptr, QorWorldNode::kKindGroup, QorWorldNode::kRoleRoot, 0,
                                  new QorNodeProperties(QorNodeProperties::kKindGeneric));
    root->AddRef();
    root_ = root;
    root->SetName(kRootName);
    root->SetParentMatrix(MatrixIdentity());
}

int32_t QorWorld::GetBucket(int32_t id) {
    if (id < 0)
        return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(id) * 113137u + 1131u) & 0x3FFFu);
}

void QorWorld::SetBus(QorMessageManager* bus) {
    bus_ = bus;
    followGlobalBus_ = false;
}

int32_t QorWorld::RegisterNode(QorWorldNode* node) {
    const int32_t id = loading_ ? storedId_ : nextId_++;
    node->SetId(id);
    node->registeredId_ = id;
    node->registered_ = true;
    highestId_ = std::max(highestId_, id);
    std::vector<Entry>& bucket = buckets_[static_cast<size_t>(GetBucket(id))];
    bucket.push_back({id, node});
    try {
        IndexName(node);
    } catch (...) {
        // A node that could not be named is not registered: its constructor is not finished.
        bucket.pop_back();
        node->registered_ = false;
        if (!loading_)
            nextId_ = id;
        throw;
    }
    if (!quiet_) {
        if (QorMessageManager* bus = GetBus()) {
            try {
                bus->Send(kSenderName, QOR_MESSAGE_WORLD_NODE_ADDED, kBroadcastParam, id);
            } catch (...) {
                // A listener ran out: the node's constructor fails, so the world lets go of it.
                UnindexName(node, node->GetName());
                std::vector<Entry>& held = buckets_[static_cast<size_t>(GetBucket(id))];
                held.erase(std::remove_if(held.begin(), held.end(), [node](const Entry& e) { return e.node == node; }),
                           held.end());
                node->registered_ = false;
                if (!loading_ && nextId_ == id + 1)
                    nextId_ = id;
                throw;
            }
        }
    }
    return id;
}

void QorWorld::UnregisterNode(QorWorldNode* node) {
    node->SetRole(QorWorldNode::kRoleDeleted);
    if (node->registered_) {
        std::vector<Entry>& bucket = buckets_[static_cast<size_t>(GetBucket(node->registeredId_))];
        auto found = std::find_if(bucket.begin(), bucket.end(), [node](const Entry& e) { return e.node == node; });
        if (found != bucket.end())
            bucket.erase(found);
        UnindexName(node, node->GetName());
        node->registered_ = false;
    }
    DeleteNode(node);
}

void QorWorld::DeleteNode(QorWorldNode* node) {
    if (deleteDepth_ >= kImmediateDeleteDepth) {
        // Queued through the nodes themselves: taking a tree down never allocates, also where
        // memory has run out.
        node->pendingNext_ = nullptr;
        if (pendingLast_ != nullptr)
            pendingLast_->pendingNext_ = node;
        else
            pendingFirst_ = node;
        pendingLast_ = node;
        return;
    }
    ++deleteDepth_;
    delete node;
    if (deleteDepth_ == 1) {
        // In the order queued, so siblings go in list order.
        while (pendingFirst_ != nullptr) {
            QorWorldNode* next = pendingFirst_;
            pendingFirst_ = next->pendingNext_;
            if (pendingFirst_ == nullptr)
                pendingLast_ = nullptr;
            delete next;
        }
    }
    --deleteDepth_;
}

QorWorldNode* QorWorld::FindNode(int32_t id, bool addReference) const {
    if (id < 0)
        return nullptr;
    for (const Entry& entry : buckets_[static_cast<size_t>(GetBucket(id))]) {
        if (entry.id == id && !IsOutOfScene(entry.node)) {
            if (addReference)
                entry.node->AddRef();
            return entry.node;
        }
    }
    return nullptr;
}

bool QorWorld::IsHeldOutOfScene(int32_t id) const {
    const QorWorldNode* node = FindRegistered(id);
    return node != nullptr && IsOutOfScene(node);
}

QorWorldNode* QorWorld::FindRegistered(int32_t id) const {
    if (id < 0)
        return nullptr;
    for (const Entry& entry : buckets_[static_cast<size_t>(GetBucket(id))]) {
        if (entry.id == id)
            return entry.node;
    }
    return nullptr;
}

void QorWorld::IndexName(QorWorldNode* node) {
    const QorString& name = node->GetName();
    const std::string_view key(name.GetBuffer(), static_cast<size_t>(name.GetLength()));
    // Found without making a string: a name whose room was made ahead costs no allocation.
    auto nodes = names_.find(key);
    if (nodes == names_.end())
        nodes = names_.emplace(std::string(key), std::vector<QorWorldNode*>()).first;
    nodes->second.push_back(node);
    node->nameSlot_ = nodes->second.size() - 1;
}

void QorWorld::UnindexName(QorWorldNode* node, const QorString& name) {
    auto found = names_.find(std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength())));
    if (found == names_.end())
        return;
    // The list's order means nothing (a lookup by name chooses by bucket and filing order), so the
    // last node takes the leaving one's slot: many nodes of one name leave in linear time.
    std::vector<QorWorldNode*>& nodes = found->second;
    size_t slot = node->nameSlot_;
    if (slot >= nodes.size() || nodes[slot] != node) {
        slot = static_cast<size_t>(std::find(nodes.begin(), nodes.end(), node) - nodes.begin());
        if (slot == nodes.size())
            return;
    }
    nodes[slot] = nodes.back();
    nodes[slot]->nameSlot_ = slot;
    nodes.pop_back();
    if (nodes.empty())
        names_.erase(found);
}

void QorWorld::RebuildNameIndex() {
    names_.clear();
    for (const std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket)
            IndexName(entry.node);
    }
}

void QorWorld::NodeRenamed(QorWorldNode* node, const QorString& previous) {
    UnindexName(node, previous);
    IndexName(node);
}

const std::vector<QorWorldNode*>* QorWorld::FindNodesNamed(const QorString& name) const {
    auto named = names_.find(std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength())));
    return named != names_.end() ? &named->second : nullptr;
}

QorWorldNode* QorWorld::FindNodeByName(const QorString& name, bool addReference) const {
    // Among the visible nodes of the name, the one the table walk meets last: the highest bucket,
    // and in it the latest filed. A name that one visible node bears needs no place in the table.
    QorWorldNode* found = nullptr;
    int32_t foundBucket = -1;
    size_t foundPosition = 0;
    const auto position = [this](const QorWorldNode* node, int32_t bucket) {
        const std::vector<Entry>& entries = buckets_[static_cast<size_t>(bucket)];
        return static_cast<size_t>(
            std::find_if(entries.begin(), entries.end(), [node](const Entry& e) { return e.node == node; }) -
            entries.begin());
    };
    if (const std::vector<QorWorldNode*>* named = FindNodesNamed(name)) {
        for (QorWorldNode* node : *named) {
            if (IsOutOfScene(node))
                continue;
            if (found == nullptr) {
                found = node;
                continue;
            }
            if (foundBucket < 0) {
                foundBucket = GetBucket(found->registeredId_);
                foundPosition = position(found, foundBucket);
            }
            const int32_t bucket = GetBucket(node->registeredId_);
            if (bucket < foundBucket)
                continue;
            const size_t at = position(node, bucket);
            if (bucket > foundBucket || at > foundPosition) {
                found = node;
                foundBucket = bucket;
                foundPosition = at;
            }
        }
    }
    if (found != nullptr && addReference)
        found->AddRef();
    return found;
}

int32_t QorWorld::GetNodeCount(bool includeHidden) const {
    int32_t count = 0;
    OutOfSceneMemo memo;
    for (const std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            if (includeHidden || !memo.Test(entry.node))
                ++count;
        }
    }
    return count;
}

std::vector<QorWorldNode*> QorWorld::GetNodes(int sort, bool includeHidden) const {
    std::vector<QorWorldNode*> nodes;
    OutOfSceneMemo memo;
    for (const std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            if (includeHidden || !memo.Test(entry.node))
                nodes.push_back(entry.node);
        }
    }
    // A stable sort gives exactly what repeated bubble passes that never swap equal keys give.
    if (sort == 1) {
        // Each name read once rather than at every comparison.
        std::vector<std::pair<QorString, QorWorldNode*>> named;
        named.reserve(nodes.size());
        for (QorWorldNode* node : nodes)
            named.emplace_back(node->GetName(), node);
        std::stable_sort(named.begin(), named.end(),
                         [](const auto& a, const auto& b) { return WorldNameLess(a.first, b.first); });
        for (size_t i = 0; i < named.size(); ++i)
            nodes[i] = named[i].second;
    } else if (sort == 2) {
        SortById(nodes);
    }
    return nodes;
}

std::vector<QorNodeSummary> QorWorld::GetVisibleNodesById() const {
    const std::vector<QorWorldNode*> nodes = GetNodes(2, false);
    std::vector<QorNodeSummary> summaries;
    summaries.reserve(nodes.size());
    for (const QorWorldNode* node : nodes)
        summaries.push_back({node->GetId(), node->GetKind(), node->GetRole()});
    return summaries;
}

void QorWorld::VisitVisibleNodesById(const std::function<bool(const QorNodeSummary&)>& visit) const {
    OutOfSceneMemo memo;
    for (int32_t id = 0; id <= highestId_; ++id) {
        for (const Entry& entry : buckets_[static_cast<size_t>(GetBucket(id))]) {
            if (entry.id != id || memo.Test(entry.node))
                continue;
            const QorWorldNode* node = entry.node;
            if (!visit({node->GetId(), node->GetKind(), node->GetRole()}))
                return;
        }
    }
}

bool QorWorld::IsNameFree(const QorString& name) const {
    return FindNodeByName(name, false) == nullptr;
}

QorString QorWorld::MakeUniqueName(const QorString& name) const {
    // One walk of the table for all candidates, rather than one per candidate.
    std::unordered_set<std::string> taken;
    OutOfSceneMemo memo;
    for (const std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            if (!memo.Test(entry.node))
                taken.insert(entry.node->GetName().ToStdString());
        }
    }
    if (taken.count(name.ToStdString()) == 0)
        return name;
    for (int32_t number = 2;; ++number) {
        QorString candidate = name + QorString(number);
        if (taken.count(candidate.ToStdString()) == 0)
            return candidate;
    }
}

bool QorWorld::HasKeyAt(double time) const {
    return root_ != nullptr && root_->HasKeyAt(time);
}

void QorWorld::ApplyAtTime(double time) {
    evaluationTime_ = time;
    if (root_ != nullptr)
        root_->ApplyAtTime(time);
}

void QorWorld::SetRootMatrix(const QorMatrix& matrix) {
    if (root_ != nullptr)
        root_->SetParentMatrix(matrix);
}

int32_t QorWorld::GetSaveSize(int flags) const {
    if (root_ == nullptr)
        return 16;
    const int32_t tree = root_->GetSaveSize(flags);
    return tree >= 0 && tree <= INT32_MAX - 20 ? tree + 20 : -1;
}

int QorWorld::Save(uint8_t* buffer, int offset) const {
    // The length patched in afterwards, so the node tree is not sized a second time.
    const int start = offset;
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_WORLD, 0);
    offset = QorChunk::WriteInt32(buffer, offset, root_ != nullptr ? 1 : 0);
    offset = QorChunk::WriteInt32(buffer, offset, nextId_);
    if (root_ != nullptr) {
        offset = QorChunk::WriteInt32(buffer, offset, root_->GetId());
        offset = root_->Save(buffer, offset);
    }
    QorChunk::PatchLength(buffer, start, offset);
    return offset;
}

void QorWorld::SaveEachNode(std::vector<uint8_t>& scratch) const {
    if (root_ == nullptr)
        return;
    std::vector<const QorWorldNode*> pending{root_};
    while (!pending.empty()) {
        const QorWorldNode* node = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < node->GetChildCount(); ++i)
            pending.push_back(node->GetChild(i));
        const int32_t size = node->GetOwnSaveSize(0);
        if (size <= 0)
            continue;
        if (scratch.size() < static_cast<size_t>(size)) {
            // Released first: the old and the new block are never held together.
            std::vector<uint8_t>().swap(scratch);
            scratch.resize(static_cast<size_t>(size));
        }
        const QorChunk::WriteOwner owner(node);
        node->SaveOwn(scratch.data(), 0, size);
    }
}

int QorWorld::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_WORLD, header, chunk, next))
        return next;
    int32_t rootPresent = 0;
    int32_t storedNextId = 1;
    next = QorChunk::ReadInt32(chunk, next, rootPresent);
    next = QorChunk::ReadInt32(chunk, next, storedNextId);
    if (next < 0)
        return QOR_LOAD_FAILED;

    // Read silently into a world of its own; on failure it takes every node read with it.
    QorWorld staging(NoRoot{}, nullptr);
    staging.resources_ = resources_;
    if (rootPresent != 0) {
        int32_t rootId = -1;
        next = QorChunk::ReadInt32(chunk, next, rootId);
        if (next < 0 || rootId < 1)
            return QOR_LOAD_FAILED;
        staging.loading_ = true;
        staging.storedId_ = rootId;
        auto* root = new QorWorldNode(&staging, nullptr, QorWorldNode::kKindGroup, QorWorldNode::kRoleRoot, 0,
                                      new QorNodeProperties(QorNodeProperties::kKindGeneric));
        root->AddRef();
        staging.root_ = root;
        next = root->Load(chunk, next);
        staging.loading_ = false;
        if (next < 0 || root->GetId() != rootId)
            return QOR_LOAD_FAILED;
    }
    TakeOver(staging, storedNextId);
    return header.end;
}

void QorWorld::TakeOver(QorWorld& staging, int32_t storedNextId) {
    if (root_ != nullptr) {
        QorWorldNode* oldRoot = root_;
        root_ = nullptr;
        oldRoot->Release();
    }
    // Old nodes that undo records or lookups still hold must not answer for the new ones' ids.
    CutLooseRemaining();
    NoteOrderEdit();

    buckets_.swap(staging.buckets_);
    staging.names_.clear();
    root_ = staging.root_;
    staging.root_ = nullptr;
    int32_t highest = 0;
    for (const std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            entry.node->world_ = this;
            entry.node->dependencyPass_ = 0;
            highest = std::max(highest, entry.id);
        }
    }
    nextId_ = highest < INT32_MAX ? std::max(storedNextId, highest + 1) : storedNextId;
    highestId_ = highest;
    RebuildNameIndex();
    // The stacks evaluated while their nodes were read made their results for the staging world.
    if (resources_ != nullptr)
        resources_->MoveToWorld(&staging, this);

    AnnounceNodes();
}

void QorWorld::GiveBackIds(int32_t nextId) {
    if (nextId < 1 || nextId >= nextId_)
        return;
    for (int32_t id = nextId; id < nextId_; ++id) {
        if (FindNode(id, false) != nullptr)
            return;
    }
    nextId_ = nextId;
}

void QorWorld::StartIdsAt(int32_t id) {
    nextId_ = std::max(nextId_, id);
}

std::vector<QorWorldNode*> QorWorld::TakeNodes(QorWorld& staging) {
    QorWorldNode* from = staging.root_;
    if (from == nullptr || root_ == nullptr || from->children_.Empty())
        return {};
    std::vector<QorWorldNode*> tops = from->children_.ToVector();
    std::vector<QorWorldNode*> moving;
    for (const std::vector<Entry>& bucket : staging.buckets_)
        for (const Entry& entry : bucket)
            if (entry.node != from)
                moving.push_back(entry.node);
    std::sort(moving.begin(), moving.end(),
              [](const QorWorldNode* a, const QorWorldNode* b) { return a->registeredId_ < b->registeredId_; });

    // Room first, for every bucket and name the nodes go into and for the root's children.
    std::vector<uint32_t> perBucket(static_cast<size_t>(kBucketCount), 0);
    std::unordered_map<std::string_view, size_t> perName;
    for (const QorWorldNode* node : moving) {
        ++perBucket[static_cast<size_t>(GetBucket(node->registeredId_))];
        const QorString& name = node->GetName();
        ++perName[std::string_view(name.GetBuffer(), static_cast<size_t>(name.GetLength()))];
    }
    for (size_t bucket = 0; bucket < perBucket.size(); ++bucket)
        if (perBucket[bucket] > 0)
            QorReserveMore(buckets_[bucket], perBucket[bucket]);
    for (const auto& [name, count] : perName) {
        auto nodes = names_.find(name);
        if (nodes == names_.end())
            nodes = names_.emplace(std::string(name), std::vector<QorWorldNode*>()).first;
        QorReserveMore(nodes->second, count);
    }
    root_->children_.Reserve(tops.size());

    // Nothing below allocates until the transforms.
    for (QorWorldNode* node : moving) {
        const int32_t id = node->registeredId_;
        staging.UnindexName(node, node->GetName());
        buckets_[static_cast<size_t>(GetBucket(id))].push_back({id, node});
        IndexName(node);
        node->world_ = this;
        node->dependencyPass_ = 0;
        highestId_ = std::max(highestId_, id);
    }
    for (std::vector<Entry>& bucket : staging.buckets_)
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [from](const Entry& e) { return e.node != from; }),
                     bucket.end());
    nextId_ = std::max(nextId_, staging.nextId_);
    for (QorWorldNode* top : tops) {
        root_->LinkChild(top);
        top->SetParent(root_);
    }
    // The staging root's references go: this root holds its own.
    from->children_.TakeAll();
    for (QorWorldNode* top : tops)
        top->Release();
    for (QorWorldNode* top : tops)
        top->UpdateTransform();

    QorMessageManager* bus = GetBus();
    if (!quiet_ && bus != nullptr)
        for (const QorWorldNode* node : moving)
            bus->Send(kSenderName, QOR_MESSAGE_WORLD_NODE_ADDED, kBroadcastParam, node->GetId());
    return tops;
}

void QorWorld::AnnounceNodes() {
    QorMessageManager* bus = GetBus();
    if (root_ != nullptr && !quiet_ && bus != nullptr) {
        WalkTree(root_, [bus](QorWorldNode* node) {
            bus->Send(kSenderName, QOR_MESSAGE_WORLD_NODE_ADDED, kBroadcastParam, node->GetId());
        });
    }
}

void QorWorld::CutLooseRemaining() {
    for (std::vector<Entry>& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            entry.node->world_ = nullptr;
            entry.node->registered_ = false;
        }
        bucket.clear();
    }
    names_.clear();
}

QorWorld::DependencyPass::DependencyPass(QorWorld& world) : world_(world) {
    if (world_.dependencyPassDepth_++ == 0)
        ++world_.dependencyPass_;
    id_ = world_.dependencyPass_;
}

QorWorld::DependencyPass::~DependencyPass() {
    --world_.dependencyPassDepth_;
}
