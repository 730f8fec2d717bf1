/*
 * Keeps the single link between a constraint's node and the node it follows. Most methods pass the
 * owning node to link_ and add the names and types from profile_, which is how one implementation
 * serves several kinds. OnViewPick is the interactive way in and ends in SetTarget.
 */
#include "scene/QorConstrainTargeted.h"

#include "core/QorDependency.h"
#include "scene/QorWorldNode.h"

QorConstrainTargeted::QorConstrainTargeted(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor,
                                           const Profile& profile)
    : QorConstrain(owner, descriptor), profile_(profile) {}

QorConstrainTargeted::~QorConstrainTargeted() {
    link_.Remove(GetNode());
}

void QorConstrainTargeted::SetTarget(int32_t nodeId) {
    link_.Set(GetNode(), nodeId, profile_.linkName, profile_.setLinkType);
}

int32_t QorConstrainTargeted::GetTarget() const {
    return link_.GetTargetId(GetNode());
}

QorWorldNode* QorConstrainTargeted::GetTargetNode() const {
    return link_.GetTarget(GetNode());
}

void QorConstrainTargeted::CopyFrom(const QorConstrain& other) {
    if (&other == this)
        return;
    QorConstrain::CopyFrom(other);
    // Between different targeted kinds the link still carries over, as the cast is to this shared
    // base; profile_ stays this object's own.
    if (const auto* targeted = dynamic_cast<const QorConstrainTargeted*>(&other))
        link_ = targeted->link_;
}

void QorConstrainTargeted::RemoveLinks() {
    link_.Remove(GetNode());
}

void QorConstrainTargeted::DetachLinks() {
    link_.Detach();
}

void QorConstrainTargeted::RestoreLinks() {
    link_.Restore(GetNode(), profile_.linkName);
}

bool QorConstrainTargeted::OnViewPick(QorNodePicker* view, int32_t value, int32_t x, int32_t y) {
    QorWorldNode* picked = PickTarget(view, profile_.pickMode, x, y);
    if (picked == nullptr || (profile_.curvesOnly && picked->GetKind() != QorWorldNode::kKindCurves))
        return false;
    // The undo step is recorded before the target changes, so that it holds the old one.
    // Suppression follows at once to keep SetTarget from adding a second step, and the message
    // goes out when the new target is in place.
    RecordUndo();
    SuppressNextUndo();
    SetTarget(picked->GetId());
    PostChanged(profile_.sender);
    return true;
}

int QorConstrainTargeted::SaveTarget(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteInt32(buffer, offset, link_.linkId);
    return QorChunk::WriteInt32(buffer, offset, link_.nodeId);
}

int QorConstrainTargeted::LoadTarget(const QorLoadBuffer& chunk, int offset, QorConstrainLink& link) {
    offset = QorChunk::ReadInt32(chunk, offset, link.linkId);
    return QorChunk::ReadInt32(chunk, offset, link.nodeId);
}
