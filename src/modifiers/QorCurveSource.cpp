/*
 * Ties a constructor to a source node through a dependency record in the owner's list, and turns a
 * source curve into sample parameters. SetSourceNode and Relink make the link, and the getters
 * follow the live record by its id to the node and its displayed result. Unlink and ResetLink let
 * the link go but keep its numbers, which Relink and TakeLinks use to bring it back for undo. A
 * pick in a view comes in through QorSourcePick, which wraps the change in one undo step.
 */
#include "modifiers/QorCurveSource.h"

#include "scene/QorDependenciesManager.h"
#include "core/QorDependency.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorCurveAlgorithms.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <memory>

void QorCurveSource::SetSourceNode(QorWorldNode& owner, int32_t nodeId) {
    if (linkId_ >= 0)
        owner.GetDependencies().Unlink(linkId_);
    // The flag and the kept numbers are cleared before Relink, so it makes a plain new link.
    // Otherwise the numbers of a former link could be put on a link to another node.
    nodeId_ = nodeId;
    linkId_ = -1;
    unlinked_ = false;
    keptLinkId_ = -1;
    keptMirrorId_ = -1;
    if (nodeId >= 0)
        Relink(owner);
}

void QorCurveSource::Unlink(QorWorldNode& owner) {
    const int32_t id = linkId_;
    // Must come before the manager's Unlink: it reads the mirror's number from the record, which
    // has to be in the list still. It also clears linkId_, hence the copy in id.
    ResetLink(&owner);
    if (id < 0)
        return;
    unlinked_ = true;
    owner.GetDependencies().Unlink(id);
}

void QorCurveSource::ResetLink(const QorWorldNode* owner) {
    if (linkId_ >= 0) {
        const QorDependency* record = owner != nullptr ? owner->GetDependencies().FindOutgoing(linkId_) : nullptr;
        keptLinkId_ = linkId_;
        // Without an owner or a record the mirror number is -1, and Relink then skips Restore and
        // asks for new numbers.
        keptMirrorId_ = record != nullptr ? record->GetLinkId() : -1;
    }
    linkId_ = -1;
    unlinked_ = false;
}

void QorCurveSource::Relink(QorWorldNode& owner) {
    // The kept state is used up here, even when there is no node to link to. Example: Unlink of
    // link 7 with mirror 3 leaves unlinked_ true and 7 and 3 kept, so this call tries Restore with
    // 7 and 3 and turns to new numbers if that yields a negative id.
    const bool given = unlinked_;
    const int32_t kept = keptLinkId_;
    const int32_t keptMirror = keptMirrorId_;
    unlinked_ = false;
    keptLinkId_ = -1;
    keptMirrorId_ = -1;
    if (nodeId_ < 0)
        return;
    QorDependenciesManager& links = owner.GetDependencies();
    auto record = std::make_unique<QorDependency>(nodeId_, kDependencyName, kDependencyType);
    if (!given) {
        linkId_ = links.Link(std::move(record));
        return;
    }
    linkId_ = kept >= 0 && keptMirror >= 0 ? links.Restore(std::move(record), kept, keptMirror) : -1;
    // The numbers were taken meanwhile: the link comes back under new ones.
    if (linkId_ < 0)
        linkId_ = links.Relink(std::make_unique<QorDependency>(nodeId_, kDependencyName, kDependencyType));
}

// Matches first, then drops, then links again. `live` is a copy, since the state already lies over
// the owner's records. Example: live links 4 and 6 both go to node 9 and the state has one record
// that kept 6. The search passes over 4, takes 6 with its number, and 4 is taken down.
void QorCurveSource::TakeLinks(QorWorldNode& owner, std::vector<QorCurveSource> live,
                               const std::vector<QorCurveSource*>& state, bool undo) {
    QorDependenciesManager& links = owner.GetDependencies();
    std::vector<bool> matched(live.size(), false);
    const auto keep = [&](QorCurveSource& wanted, bool byNumber) {
        for (size_t i = 0; i < live.size(); ++i) {
            const QorCurveSource& held = live[i];
            if (matched[i] || held.nodeId_ != wanted.nodeId_ || (byNumber && held.linkId_ != wanted.keptLinkId_))
                continue;
            matched[i] = true;
            wanted.linkId_ = held.linkId_;
            wanted.unlinked_ = false;
            wanted.keptLinkId_ = -1;
            wanted.keptMirrorId_ = -1;
            return true;
        }
        return false;
    };
    // A link is known by its number; a state that kept none (its link refused or dropped) takes
    // what the live record to its node has.
    std::vector<QorCurveSource*> missing;
    for (QorCurveSource* wanted : state) {
        if (wanted->keptLinkId_ >= 0 && !keep(*wanted, true))
            missing.push_back(wanted);
    }
    // Runs after the matching by number, so that a record without a number can't claim a live one
    // that another record names. Records matched above have lost their kept number too, and the
    // test of linkId_ leaves them out here. A live record with no link also matches, and the
    // state's record then stays unlinked.
    for (QorCurveSource* wanted : state) {
        if (wanted->keptLinkId_ < 0 && wanted->linkId_ < 0 && !keep(*wanted, false))
            missing.push_back(wanted);
    }
    std::vector<int32_t> down;
    for (size_t i = 0; i < live.size(); ++i) {
        if (!matched[i] && live[i].linkId_ >= 0)
            down.push_back(live[i].linkId_);
    }
    // Newest first, so that each number given back is the highest still held.
    std::sort(down.rbegin(), down.rend());
    for (int32_t id : down) {
        if (undo)
            links.UnlinkGivingBack(id);
        else
            links.Unlink(id);
    }
    for (QorCurveSource* wanted : missing) {
        // A kept number sends Relink down the restoring path, and a record without one gets a
        // plain link. This follows the drops, so the links taken down no longer stand in the way.
        wanted->unlinked_ = wanted->keptLinkId_ >= 0;
        wanted->Relink(owner);
    }
}

void QorCurveSource::DropMissingLink(const QorWorldNode& owner) {
    if (linkId_ >= 0 && owner.GetDependencies().FindOutgoing(linkId_) == nullptr)
        linkId_ = -1;
}

int32_t QorCurveSource::GetSourceNodeId(const QorWorldNode& owner) const {
    if (linkId_ < 0)
        return -1;
    // Asks the record and not nodeId_, because nodeId_ stays set after the link is gone or was
    // refused.
    const QorDependency* record = owner.GetDependencies().FindOutgoing(linkId_);
    return record != nullptr ? record->GetOtherNodeId() : -1;
}

QorWorldNode* QorCurveSource::GetSourceNode(const QorWorldNode& owner) const {
    const int32_t id = GetSourceNodeId(owner);
    QorWorld* world = owner.GetWorld();
    return id >= 0 && world != nullptr ? world->FindNode(id, false) : nullptr;
}

namespace {

// Takes a null source, so callers pass on GetSourceNode's result untested. The check of the kind
// is what makes their static_cast valid; a result of another kind gives null.
QorResource* DisplayedResult(const QorWorldNode* source, int32_t kind) {
    if (source == nullptr || source->GetWorld() == nullptr)
        return nullptr;
    QorResourceManager* resources = source->GetWorld()->GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    QorResource* result = resources->Find(const_cast<QorWorldNode*>(source)->GetStack().GetDisplayedResultId(), false);
    return result != nullptr && result->GetKind() == kind ? result : nullptr;
}

} // namespace

QorCurves* QorCurveSource::GetSourceCurves(const QorWorldNode& owner) const {
    return static_cast<QorCurves*>(DisplayedResult(GetSourceNode(owner), QorResource::kCurves));
}

QorObject* QorCurveSource::GetSourceObject(const QorWorldNode& owner) const {
    return static_cast<QorObject*>(DisplayedResult(GetSourceNode(owner), QorResource::kObject));
}

QorMatrix QorCurveSource::GetSourceMatrix(const QorWorldNode& owner) const {
    const QorWorldNode* source = GetSourceNode(owner);
    return source != nullptr ? source->GetWorldMatrix() : MatrixIdentity();
}

int32_t QorCurveSource::GetSampleCount(const QorCurve& curve) const {
    if (mode_ == kModeUniform)
        return curve.GetControlPointCount() > 0 && uniformCount_ > 0 ? uniformCount_ : 0;
    if (mode_ != kModeInBetween || curve.GetControlPointCount() == 0)
        return 0;
    // Counted in 64 bits, as a large in-between count overflows 32: 3 positions with 2147483647
    // between make 4294967297, which is cut to INT32_MAX.
    int64_t positions = 0;
    switch (curve.GetKnotType()) {
    case 0:
        positions = static_cast<int64_t>(curve.GetKnotCount()) - curve.GetDegree() - 1;
        break;
    case 1:
        positions = static_cast<int64_t>(curve.GetControlPointCount()) - curve.GetDegree() + 1;
        break;
    case 2:
        positions = static_cast<int64_t>(curve.GetControlPointCount()) + 1;
        break;
    default:
        return 0;
    }
    // Fewer than two positions leave no interval to sample.
    if (positions < 2)
        return 0;
    const int64_t between = inBetweenCount_ > 0 ? inBetweenCount_ : 0;
    // Each of the positions - 1 intervals gets the inserted samples. With knot type 1, 8 control
    // points and degree 3 there are 6 positions, and 2 in between give 6 + 5 * 2 = 16 samples.
    const int64_t count = positions + (positions - 1) * between;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

double QorCurveSource::GetSampleParameter(const QorCurve& curve, int32_t index) const {
    if (mode_ == kModeUniform) {
        // One sample sits at the start: a count of 1 (or a script's 0) must not divide by zero.
        const double u = uniformCount_ > 1 ? static_cast<double>(index) / (uniformCount_ - 1) : 0.0;
        return QorCurveAlgorithms().MapNormalizedParameter(curve, u, true);
    }
    if (mode_ != kModeInBetween)
        return 0.0;
    // Knot records outside the list read as fresh records (value 0).
    if (inBetweenCount_ < 1)
        return curve.GetKnot(index + curve.GetDegree()).weight;
    // Each interval spans d samples, starting at the knot whose index is the degree. With 2 in
    // between and degree 3, sample 7 has d = 3, j = 3 + 2 = 5 and f = 1/3, so it lies a third of
    // the way from knot 5 to knot 6. On the last position f is 0 and knot j + 1 adds nothing.
    const int32_t d = inBetweenCount_ + 1;
    const int32_t j = curve.GetDegree() + index / d;
    const double f = static_cast<double>(index % d) / d;
    return (1.0 - f) * curve.GetKnot(j).weight + f * curve.GetKnot(j + 1).weight;
}

// The order and widths must match Load and add up to kStoredSize: six int32 (24), a double (8), a
// flag byte and 7 zero bytes make 40.
int QorCurveSource::Save(uint8_t* buffer, int offset) const {
    const uint8_t zeros[7] = {};
    offset = QorChunk::WriteInt32(buffer, offset, linkId_);
    offset = QorChunk::WriteInt32(buffer, offset, nodeId_);
    offset = QorChunk::WriteInt32(buffer, offset, mode_);
    offset = QorChunk::WriteInt32(buffer, offset, uniformCount_);
    offset = QorChunk::WriteInt32(buffer, offset, inBetweenCount_);
    offset = QorChunk::WriteInt32(buffer, offset, 0);
    offset = QorChunk::WriteDouble(buffer, offset, carriedValue_);
    offset = QorChunk::WriteUInt8(buffer, offset, carriedFlag_);
    return QorChunk::WriteBytes(buffer, offset, zeros, 7);
}

int QorCurveSource::Load(const QorLoadBuffer& buffer, int offset) {
    if (!buffer.Has(offset, kStoredSize))
        return QOR_LOAD_FAILED;
    // Read into a fresh record, so a failure leaves this one untouched. On success the assignment
    // also resets unlinked_ and the kept numbers, which are not stored.
    QorCurveSource read;
    int32_t reserved = 0;
    offset = QorChunk::ReadInt32(buffer, offset, read.linkId_);
    offset = QorChunk::ReadInt32(buffer, offset, read.nodeId_);
    offset = QorChunk::ReadInt32(buffer, offset, read.mode_);
    offset = QorChunk::ReadInt32(buffer, offset, read.uniformCount_);
    offset = QorChunk::ReadInt32(buffer, offset, read.inBetweenCount_);
    offset = QorChunk::ReadInt32(buffer, offset, reserved);
    offset = QorChunk::ReadDouble(buffer, offset, read.carriedValue_);
    offset = QorChunk::ReadUInt8(buffer, offset, read.carriedFlag_);
    if (offset < 0)
        return QOR_LOAD_FAILED;
    *this = read;
    return offset + 7;
}

// The first entry with the tool mode wins. Every check comes before RecordUndo, so a refused pick
// leaves no undo step.
bool QorSourcePick::Pick(QorModifier& constructor, const char* className, const std::vector<Mode>& modes,
                         int32_t sourceNodeKind, int32_t toolMode, int32_t pickedNodeId, QorMessageManager* bus) {
    const Mode* mode = nullptr;
    for (const Mode& m : modes) {
        if (m.toolMode == toolMode) {
            mode = &m;
            break;
        }
    }
    QorWorldNode* owner = constructor.GetNode();
    if (mode == nullptr || owner == nullptr || owner->GetWorld() == nullptr)
        return false;
    const QorWorldNode* picked = owner->GetWorld()->FindNode(pickedNodeId, false);
    if (picked == nullptr || picked->GetKind() != sourceNodeKind)
        return false;
    // Recorded before apply, so that the step holds the state before the pick. The suppression
    // follows so that apply's own changes add no second step.
    constructor.RecordUndo();
    constructor.SuppressNextUndo();
    try {
        if (mode->apply)
            mode->apply(*owner, pickedNodeId);
        if (bus != nullptr) {
            bus->Send(className, QOR_MESSAGE_MODIFIER_CHANGED, 255, 0);
            bus->Send(className, QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
        }
    } catch (...) {
        // Refused, its record taken back: no page heard of the pick to arm the constructor's next
        // record again, and the next pick would leave no step of its own.
        if (!constructor.IsUndoArmed())
            constructor.RecordUndo();
        throw;
    }
    return true;
}
