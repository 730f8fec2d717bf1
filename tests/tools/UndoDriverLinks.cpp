#include "UndoDriverLinks.h"

#include "scene/QorDependenciesManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

namespace undo_driver {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kManagerTag = 0x4110u;
// After a node's colour tracks: world position and pivot, parent and world matrices, type code,
// expanded flag; then the child count.
constexpr size_t kNodeTail = 64 + 256 + 4 + 1;

int32_t I32At(const Bytes& b, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutI32(Bytes& b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Old id → rank (from 1) among the records of the list to the same node under the same name, by
// id: a record that comes or goes leaves the ranks of the links to other nodes as they were.
std::map<int32_t, int32_t> Ranks(const std::vector<NodeLinks::Record>& records) {
    std::map<int32_t, int32_t> ranks;
    for (const NodeLinks::Record& record : records) {
        int32_t rank = 1;
        for (const NodeLinks::Record& other : records)
            if (other.otherNode == record.otherNode && other.name == record.name && other.id < record.id)
                ++rank;
        ranks.emplace(record.id, rank);
    }
    return ranks;
}

class Renamer {
public:
    Renamer(Bytes& bytes, const LinkTable& links) : bytes_(bytes) {
        for (const auto& [node, records] : links) {
            outgoingRanks_[node] = Ranks(records.outgoing);
            incomingRanks_[node] = Ranks(records.incoming);
        }
    }

    bool World(size_t at) {
        if (at + 20 > bytes_.size())
            return false;
        const size_t end = at + static_cast<uint32_t>(I32At(bytes_, at + 4));
        if (end > bytes_.size())
            return false;
        return I32At(bytes_, at + 8) == 0 || Node(at + 20, end);
    }

private:
    // The chunk at at within end; its end in next.
    bool Chunk(size_t at, size_t end, size_t& next) const {
        if (at + 8 > end)
            return false;
        const int32_t length = I32At(bytes_, at + 4);
        if (length < 8 || at + static_cast<size_t>(length) > end)
            return false;
        next = at + static_cast<size_t>(length);
        return true;
    }

    static int32_t Renamed(const std::map<int32_t, std::map<int32_t, int32_t>>& table, int32_t node, int32_t id) {
        const auto ranks = table.find(node);
        if (ranks == table.end())
            return id;
        const auto rank = ranks->second.find(id);
        return rank != ranks->second.end() ? rank->second : id;
    }

    bool Node(size_t at, size_t end) {
        size_t chunkEnd = 0;
        if (!Chunk(at, end, chunkEnd))
            return false;
        size_t p = at + 8;
        size_t next = 0;
        // The base chunk: header, name (length and bytes), id, two flags.
        if (!Chunk(p, chunkEnd, next) || p + 12 > next)
            return false;
        const size_t idAt = p + 12 + static_cast<uint32_t>(I32At(bytes_, p + 8));
        if (idAt + 4 > next)
            return false;
        const int32_t node = I32At(bytes_, idAt);
        p = next + 32; // colour and four ints
        // Transform, properties, links, stack, surface records, constraints, colour tracks.
        size_t parts[8] = {p};
        for (int i = 0; i < 7; ++i)
            if (!Chunk(parts[i], chunkEnd, parts[i + 1]))
                return false;
        if (!Links(parts[2], parts[3], node))
            return false;
        p = parts[7] + kNodeTail;
        if (p + 4 > chunkEnd)
            return false;
        const int32_t children = I32At(bytes_, p);
        p += 4;
        for (int32_t i = 0; i < children; ++i) {
            p += 4; // the child's id
            if (!Node(p, chunkEnd) || !Chunk(p, chunkEnd, p))
                return false;
        }
        return p == chunkEnd;
    }

    // Chunk 0x4110: both lists renamed and written in rank order.
    bool Links(size_t at, size_t end, int32_t node) {
        if (static_cast<uint32_t>(I32At(bytes_, at)) != kManagerTag)
            return false;
        size_t p = at + 8;
        for (const bool outgoing : {true, false}) {
            if (p + 4 > end)
                return false;
            const int32_t count = I32At(bytes_, p);
            p += 4;
            if (count < 0)
                return false;
            // Written in the order of other node, name and rank.
            std::vector<std::pair<std::tuple<int32_t, std::string, int32_t>, Bytes>> records;
            const size_t first = p;
            for (int32_t i = 0; i < count; ++i) {
                size_t next = 0;
                if (!Chunk(p + 4, end, next) || p + 20 > next)
                    return false;
                Bytes record(bytes_.begin() + static_cast<std::ptrdiff_t>(p),
                             bytes_.begin() + static_cast<std::ptrdiff_t>(next));
                const int32_t id = Renamed(outgoing ? outgoingRanks_ : incomingRanks_, node, I32At(record, 0));
                // The twin lies in the other node's other list.
                const int32_t other = I32At(record, 16);
                PutI32(record, 0, id);
                PutI32(record, 12, Renamed(outgoing ? incomingRanks_ : outgoingRanks_, other, I32At(record, 12)));
                const size_t nameLength = static_cast<uint32_t>(I32At(record, 20));
                if (24 + nameLength > record.size())
                    return false;
                std::string name(record.begin() + 24, record.begin() + 24 + static_cast<std::ptrdiff_t>(nameLength));
                records.emplace_back(std::tuple{other, std::move(name), id}, std::move(record));
                p = next;
            }
            std::stable_sort(records.begin(), records.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            size_t to = first;
            for (const auto& record : records) {
                std::copy(record.second.begin(), record.second.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(to));
                to += record.second.size();
            }
        }
        // The next id ends the chunk.
        return p + 4 == end;
    }

    Bytes& bytes_;
    std::map<int32_t, std::map<int32_t, int32_t>> outgoingRanks_;
    std::map<int32_t, std::map<int32_t, int32_t>> incomingRanks_;
};

void Read(const QorWorldNode* node, LinkTable& table) {
    const QorDependenciesManager& manager = node->GetDependencies();
    NodeLinks& links = table[node->GetId()];
    for (int i = 0; i < manager.GetOutgoingCount(); ++i) {
        const QorDependency* record = manager.GetOutgoing(i);
        links.outgoing.push_back({record->GetId(), record->GetOtherNodeId(), record->GetName().ToStdString()});
    }
    for (int i = 0; i < manager.GetIncomingCount(); ++i) {
        const QorDependency* record = manager.GetIncoming(i);
        links.incoming.push_back({record->GetId(), record->GetOtherNodeId(), record->GetName().ToStdString()});
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        Read(node->GetChild(i), table);
}

// The rank and the other node of a node's outgoing record, when the id names one.
bool OutgoingRank(const LinkTable& links, int32_t node, int32_t id, int32_t& rank, int32_t& other) {
    const auto found = links.find(node);
    if (found == links.end())
        return false;
    const std::map<int32_t, int32_t> ranks = Ranks(found->second.outgoing);
    const auto at = ranks.find(id);
    if (at == ranks.end())
        return false;
    rank = at->second;
    for (const NodeLinks::Record& record : found->second.outgoing)
        if (record.id == id)
            other = record.otherNode;
    return true;
}

// Whether the int32s at q differ as the ids of one link of some node do: of the same rank, to the
// same node, whose id follows in both.
bool SameLink(const Bytes& now, const LinkTable& nowLinks, const Bytes& then, const LinkTable& thenLinks, size_t q) {
    if (q + 8 > now.size() || q + 8 > then.size() || I32At(now, q + 4) != I32At(then, q + 4))
        return false;
    const int32_t follows = I32At(now, q + 4);
    for (const auto& [node, records] : nowLinks) {
        int32_t nowRank = 0;
        int32_t nowOther = -1;
        int32_t thenRank = 0;
        int32_t thenOther = -1;
        if (OutgoingRank(nowLinks, node, I32At(now, q), nowRank, nowOther) &&
            OutgoingRank(thenLinks, node, I32At(then, q), thenRank, thenOther) && nowRank == thenRank &&
            nowOther == follows && thenOther == follows)
            return true;
    }
    return false;
}

} // namespace

LinkTable ReadLinks(const QorWorld& world) {
    LinkTable table;
    if (world.GetRoot() != nullptr)
        Read(world.GetRoot(), table);
    return table;
}

long FirstDifferenceUpToLinks(const std::vector<uint8_t>& now, const LinkTable& nowLinks,
                              const std::vector<uint8_t>& then, const LinkTable& thenLinks) {
    const size_t common = now.size() < then.size() ? now.size() : then.size();
    for (size_t i = 0; i < common; ++i) {
        if (now[i] == then[i])
            continue;
        // A differing byte inside a link id: the id starts up to three bytes before it.
        bool passed = false;
        for (size_t back = 0; back < 4 && back <= i && !passed; ++back) {
            const size_t q = i - back;
            if (SameLink(now, nowLinks, then, thenLinks, q)) {
                i = q + 3;
                passed = true;
            }
        }
        if (!passed)
            return static_cast<long>(i);
    }
    return now.size() == then.size() ? -1 : static_cast<long>(common);
}

bool RenameLinks(std::vector<uint8_t>& bytes, size_t worldAt, const LinkTable& links) {
    Bytes renamed = bytes;
    Renamer renamer(renamed, links);
    if (!renamer.World(worldAt))
        return false;
    bytes = std::move(renamed);
    return true;
}

} // namespace undo_driver
