#pragma once

#include "core/QorChunk.h"
#include "core/QorString.h"

#include <cstdint>
#include <memory>

// One half of a link between two world nodes: the outgoing record sits in the node that depends
// on another, its mirror in the node depended upon, and each names the other by link id.
//
// Chunk 0x4100: header | link id i32 | other node id i32 | name (save form). State and type are
// not saved: a loaded record has both 0.
class QorDependency {
public:
    static constexpr int32_t kTypeUndefined = 0;
    static constexpr int32_t kTypeConstraint = 1;
    static constexpr int32_t kTypeCurveSource = 2;

    // The names of the links, as the user sees them.
    static constexpr const char* kCurveFollowConstrain = "Curve Follow Constrain";
    static constexpr const char* kNodesMidpoint = "Nodes Midpoint";
    static constexpr const char* kNodeDistanceConstrain = "Node Distance Constrain";
    static constexpr const char* kNodeOffsetConstrain = "Node Offset Constrain";
    static constexpr const char* kTransformationCurveSource = "Transformation Curve Source";

    // Everything -1 or 0, the name "Undefined": a record about to be read.
    QorDependency();
    QorDependency(int32_t otherNodeId, const QorString& name, int32_t type);
    QorDependency(const QorDependency&) = delete;
    QorDependency& operator=(const QorDependency&) = delete;

    // A copy with the link id, other node id, state, name and type of this one, and id -1.
    std::unique_ptr<QorDependency> MakeCopy() const;

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetLinkId() const { return linkId_; }
    void SetLinkId(int32_t id) { linkId_ = id; }
    int32_t GetOtherNodeId() const { return otherNodeId_; }
    void SetOtherNodeId(int32_t id) { otherNodeId_ = id; }
    // 1 while the link is active, 0 otherwise.
    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    const QorString& GetName() const { return name_; }
    void SetName(const QorString& name) { name_ = name; }
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the record kept; damage
    // fails with QOR_LOAD_FAILED and leaves it as it was.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    int32_t id_ = -1;
    int32_t linkId_ = -1;
    int32_t otherNodeId_ = -1;
    int32_t state_ = 0;
    QorString name_;
    int32_t type_ = kTypeUndefined;
};
