#pragma once

#include "scene/QorConstrain.h"
#include "scene/QorConstrainLink.h"

#include <cstdint>

// The base of the kinds that follow one target node (Curve Follow, Node Offset, Node Distance):
// the dependency link to the target, the target picked in a view, and the link's two fields at the
// start of the kind's own fields.
class QorConstrainTargeted : public QorConstrain {
public:
    // What tells the kinds apart here.
    struct Profile {
        const char* linkName;
        // The type of the links SetTarget makes; RestoreLinks always makes type 1.
        int32_t setLinkType;
        int32_t pickMode;
        const char* sender;
        bool curvesOnly;
    };
    // Link id and target node id, i32 each.
    static constexpr int32_t kTargetFieldsSize = 8;

    QorConstrainTargeted(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor, const Profile& profile);
    // Unlinks its link.
    ~QorConstrainTargeted() override;

    // Drops the current link, stores the node id and links to it (-1: no link).
    void SetTarget(int32_t nodeId);
    // The node id of the link's record, or -1.
    int32_t GetTarget() const;
    // The target node the world finds through the link, or null.
    QorWorldNode* GetTargetNode() const;
    const QorConstrainLink& GetLink() const { return link_; }

    using QorConstrain::CopyFrom;
    // The base data and the link fields as they are.
    void CopyFrom(const QorConstrain& other) override;
    void RemoveLinks() override;
    void DetachLinks() override;
    void RestoreLinks() override;
    // With the global pick request at the kind's mode: the node under the press, unless it is the
    // owner, one of its descendants or (Curve Follow) not a Curves node, becomes the target, with
    // one undo step and QOR_MESSAGE_CONSTRAIN_CHANGED.
    bool OnViewPick(QorNodePicker* view, int32_t value, int32_t x, int32_t y) override;

protected:
    int SaveTarget(uint8_t* buffer, int offset) const;
    // Reads the two fields into the link (not this one's: the kind commits when its read is whole).
    static int LoadTarget(const QorLoadBuffer& chunk, int offset, QorConstrainLink& link);
    void SetLink(const QorConstrainLink& link) { link_ = link; }

private:
    Profile profile_;
    QorConstrainLink link_;
};
