#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QorWorld;

// Link ids compared by what they link, not by their numbers. An undo that links a source again
// (a collapse undone) files the link under the node's next id, so the scene it gives back differs
// from the one before the edit in the ids alone: the records' ids, the mirrors' link ids, the ids
// the constructors' sources and the constraints keep, and the order of the records in their lists.
namespace undo_driver {

// One node's link records, as the live world holds them (also those to nodes held out of the
// scene, which the saved lists leave out but the sources and constraints still name).
struct NodeLinks {
    struct Record {
        int32_t id;
        int32_t otherNode;
        std::string name;
    };
    std::vector<Record> outgoing;
    std::vector<Record> incoming;
};

// Node id → its records, for every node of the tree.
using LinkTable = std::map<int32_t, NodeLinks>;

LinkTable ReadLinks(const QorWorld& world);

// Renames the records of every link list of the saved scene (world chunk at worldAt) by rank: each
// record takes its rank by id among the records of its list to the same node under the same name,
// the mirrors' link ids follow, and the lists are written in the order of other node, name and
// rank. False, with the bytes unchanged, when the node chunks do not read as expected.
bool RenameLinks(std::vector<uint8_t>& bytes, size_t worldAt, const LinkTable& links);

// Where two saved scenes first differ (-1 when nowhere), passing over an int32 that differs as two
// ids of one link do: the ids of a node's outgoing records of the same rank, to the same node,
// whose id follows in both scenes (as it does in every source and constraint that keeps a link).
long FirstDifferenceUpToLinks(const std::vector<uint8_t>& now, const LinkTable& nowLinks,
                              const std::vector<uint8_t>& then, const LinkTable& thenLinks);

} // namespace undo_driver
