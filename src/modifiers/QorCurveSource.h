#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"

#include <cstdint>
#include <functional>
#include <vector>

class QorCurve;
class QorCurves;
class QorMessageManager;
class QorModifier;
class QorObject;
class QorWorldNode;

// A constructor's link to a source node of the scene (a profile or path curve, a morph target, a
// boolean operand) and how a source curve is sampled into points. The link is a dependency record
// of the constructor's node, so that evaluating the source re-evaluates the constructor.
//
// Stored raw, 40 bytes: link id, source node id, mode, uniform count, in-between count (i32) |
// 4 reserved | carried double | carried flag u8 | 7 reserved.
class QorCurveSource {
public:
    static constexpr int32_t kStoredSize = 40;
    static constexpr int32_t kModeUniform = 0;
    static constexpr int32_t kModeInBetween = 1;
    static constexpr int32_t kDependencyType = 2;
    static constexpr const char* kDependencyName = "Transformation Curve Source";

    // Drops the current link, then links to the node (-1: none). A refused link (the owner itself,
    // a missing node) leaves the link id -1 but keeps the node id.
    void SetSourceNode(QorWorldNode& owner, int32_t nodeId);
    // Drops the link and keeps the node id, and the link's numbers, for Relink.
    void Unlink(QorWorldNode& owner);
    // Forgets the link id without touching any list: a copied record's id belongs to its original.
    // Given the owner, the copy keeps the link's numbers (its own and its mirror's) for a history
    // record that puts it back (TakeLinks); a copy of a copy keeps what that one kept.
    void ResetLink(const QorWorldNode* owner = nullptr);
    // Links to the kept node again. A link that Unlink dropped comes back even while its node is
    // deleted (switched off until the delete is undone), under the numbers it had while they are
    // free; a source that had no link gets one only to a node in the scene.
    void Relink(QorWorldNode& owner);
    // The owner's live records (`live`) become those of a state a history record kept (`state`,
    // copied into place over them, links reset): a state's record whose kept link the live one still
    // holds, to the same node, keeps that link and number; a live link the state does not keep is
    // taken down, newest first, its numbers given back when `undo` (the edit that made it is
    // undone); a state's link that is gone comes back under its kept numbers, else as Relink.
    static void TakeLinks(QorWorldNode& owner, std::vector<QorCurveSource> live,
                          const std::vector<QorCurveSource*>& state, bool undo);
    // Forgets a link id the owner holds no record of: a copy made while the source was out of the
    // scene has its record dropped, and must not name an id a later link may take.
    void DropMissingLink(const QorWorldNode& owner);

    // The other node of the owner's link record; -1 when the record is gone (its node deleted).
    int32_t GetSourceNodeId(const QorWorldNode& owner) const;
    QorWorldNode* GetSourceNode(const QorWorldNode& owner) const;
    // The source node's displayed result when it is of that kind; null otherwise.
    QorCurves* GetSourceCurves(const QorWorldNode& owner) const;
    QorObject* GetSourceObject(const QorWorldNode& owner) const;
    // The source node's world matrix; the identity without a source.
    QorMatrix GetSourceMatrix(const QorWorldNode& owner) const;

    // Uniform: the uniform count. In-between: the c knot positions of the curve's knot type and
    // the count inserted between neighbours. A curve without control points gives none.
    int32_t GetSampleCount(const QorCurve& curve) const;
    // The curve parameter of sample i: uniform by arc length, or between the knot values.
    double GetSampleParameter(const QorCurve& curve, int32_t index) const;

    int32_t GetLinkId() const { return linkId_; }
    int32_t GetStoredNodeId() const { return nodeId_; }
    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetUniformCount() const { return uniformCount_; }
    void SetUniformCount(int32_t count) { uniformCount_ = count; }
    int32_t GetInBetweenCount() const { return inBetweenCount_; }
    void SetInBetweenCount(int32_t count) { inBetweenCount_ = count; }
    // The tracks of the owning constructor drive the counts through these.
    int32_t* GetUniformCountField() { return &uniformCount_; }
    int32_t* GetInBetweenCountField() { return &inBetweenCount_; }
    double GetCarriedValue() const { return carriedValue_; }
    void SetCarriedValue(double value) { carriedValue_ = value; }
    bool GetCarriedFlag() const { return carriedFlag_ != 0; }
    void SetCarriedFlag(bool flag) { carriedFlag_ = flag ? 1 : 0; }

    int Save(uint8_t* buffer, int offset) const;
    // Leaves the record as it was when the 40 bytes are not there.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    int32_t linkId_ = -1;
    // Unlink dropped a link that Relink is to give back.
    bool unlinked_ = false;
    // The numbers of the link a copy or Unlink let go (not saved), its mirror's in the source node.
    int32_t keptLinkId_ = -1;
    int32_t keptMirrorId_ = -1;
    int32_t nodeId_ = -1;
    int32_t mode_ = kModeUniform;
    int32_t uniformCount_ = 16;
    int32_t inBetweenCount_ = 1;
    double carriedValue_ = 0.0;
    uint8_t carriedFlag_ = 0;
};

// The tool modes under which a constructor's panel lets the user pick a source in a view.
struct QorSourcePickModes {
    static constexpr int32_t kPolyLathe = 0x1010;
    static constexpr int32_t kPolyPlanar = 0x1011;
    static constexpr int32_t kPolyExtrudeProfile = 0x1012;
    static constexpr int32_t kPolyExtrudePath = 0x1013;
    static constexpr int32_t kPolyLoftReplace = 0x1014;
    static constexpr int32_t kPolyLoftAppend = 0x1015;
    static constexpr int32_t kPolyBevel = 0x1016;
    static constexpr int32_t kPolyBirailFirst = 0x1017;
    static constexpr int32_t kPolyBirailSecond = 0x1018;
    static constexpr int32_t kPolyBirailReplace = 0x1019;
    static constexpr int32_t kPolyBirailAppend = 0x101A;
    static constexpr int32_t kPolyCookieCutter = 0x101B;
    static constexpr int32_t kNURBSLathe = 0x1020;
    static constexpr int32_t kNURBSExtrudeProfile = 0x1022;
    static constexpr int32_t kNURBSExtrudePath = 0x1023;
    static constexpr int32_t kNURBSLoftReplace = 0x1024;
    static constexpr int32_t kNURBSLoftAppend = 0x1025;
    static constexpr int32_t kNURBSBevel = 0x1026;
    static constexpr int32_t kNURBSBirailFirst = 0x1027;
    static constexpr int32_t kNURBSBirailSecond = 0x1028;
    static constexpr int32_t kNURBSBirailReplace = 0x1029;
    static constexpr int32_t kNURBSBirailAppend = 0x102A;
    static constexpr int32_t kMorphObjectReplace = 0x1080;
    static constexpr int32_t kMorphObjectAppend = 0x1081;
    static constexpr int32_t kMorphCurvesReplace = 0x1082;
    static constexpr int32_t kMorphCurvesAppend = 0x1083;
    static constexpr int32_t kBooleanFirst = 0x1084;
    static constexpr int32_t kBooleanSecond = 0x1085;
};

// A view's pick of a source node for a constructor. The view finds the node under the cursor and
// hands its id here with the editing state's tool mode.
class QorSourcePick {
public:
    struct Mode {
        int32_t toolMode;
        // Sets, replaces or appends the source for the picked node.
        std::function<void(QorWorldNode& owner, int32_t nodeId)> apply;
    };

    // False (nothing recorded) unless the tool mode is one of the modes and the node exists and
    // is of the source kind; otherwise one undo step, the mode applied, then the modifier-changed
    // and view-update messages from className (parameter 255, data 0) on the bus.
    static bool Pick(QorModifier& constructor, const char* className, const std::vector<Mode>& modes,
                     int32_t sourceNodeKind, int32_t toolMode, int32_t pickedNodeId, QorMessageManager* bus);
};
