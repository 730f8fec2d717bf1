#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifier.h"

#include <cstdint>

class QorDrawSink;

// "Mapping (Projected Textures)": writes texture coordinates into one channel of every polygonal
// vertex by projecting its position (and, for the box, its normal) through a gizmo; geometry does
// not move, and other surface kinds pass through as copies. The gizmo is a child Helper node
// "Mapping Helper" of the modifier's node: its local transform places, turns and scales the
// projection, and length, width and height give its extent along its X, Y and Z axes. The
// modifier creates that node when it is new (creation flag 0) and removes it when it goes.
//
// Without the helper node the gizmo sits at the node's origin along the node's axes. A zero
// extent gives coordinate 0 on its axis. A channel outside 0 to 3 (a script may store any) writes
// nothing.
//
// Chunk 0x6209: header | modifier chunk | helper node id i32 | channel i32 | type i32 | length,
// width, height f64.
class QorModifierMapping : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x209;
    static constexpr uint16_t kClassChunkTag = 0x6209;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 44;

    static constexpr int32_t kTypePlane = 0;
    static constexpr int32_t kTypeSphere = 1;
    static constexpr int32_t kTypeCylinder = 2;
    static constexpr int32_t kTypeCube = 3;
    static constexpr int32_t kTypeXYZ = 4;

    // The helper node: kind Helper, role Leaf, this type code.
    static constexpr int32_t kHelperTypeCode = 17;
    static constexpr const char* kHelperName = "Mapping Helper";

    // The gizmo's drawing.
    static constexpr QorDrawColor kLineColor{0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr QorDrawColor kCentreColor{1.0f, 1.0f, 0.0f, 1.0f};
    static constexpr QorDrawColor kCornerColor{0.8f, 0.8f, 0.0f, 1.0f};
    static constexpr float kLineAlpha = 0.35f;
    static constexpr int kRingPoints = 32;
    static constexpr double kMarkerScale = 0.07;
    static constexpr int32_t kShapeCube = 0;
    static constexpr int32_t kShapeSphere = 1;
    static constexpr int32_t kLineWidth = 2;
    static constexpr int32_t kPointSize = 7;

    QorModifierMapping(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    // Removes the helper node from the tree when the world still has it. An undo record that holds
    // a removed modifier also holds its node (the record's target), so the node is there to ask.
    ~QorModifierMapping() override;
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierMapping"; }

    using QorModifier::CopyFrom;
    // Everything but the helper node id: a copy has its own helper, or none.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // channel (any integer), type plane|sphere|cylinder|cube|xyz, length, width, height, and the
    // alignment words, which are accepted and change nothing.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;

    // The (u, v, w) of a vertex at P with normal N (node space) through the gizmo.
    void ProjectUVW(const QorVector& position, const QorVector& normal, float& u, float& v, float& w) const;

    // Always true; a type outside 0 to 4 draws nothing.
    bool DrawGizmo(CQorEditView* view) override;
    bool DrawGizmoTo(QorDrawSink& sink) const;

    int32_t GetHelperNodeId() const { return helperNodeId_; }
    void SetHelperNodeId(int32_t id) { helperNodeId_ = id; }
    int32_t GetChannel() const { return channel_; }
    void SetChannel(int32_t channel) { channel_ = channel; }
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    double GetLength() const { return length_; }
    void SetLength(double length) { length_ = length; }
    double GetWidth() const { return width_; }
    void SetWidth(double width) { width_ = width; }
    double GetHeight() const { return height_; }
    void SetHeight(double height) { height_ = height; }

    // The helper node's local transform, identity without one.
    QorMatrix GetHelperMatrix() const;

protected:
    void BindParameters() override;

private:
    // The helper node as the world has it now, or null.
    QorWorldNode* FindHelper() const;
    // The projection with the gizmo's inverse matrix already at hand.
    void Project(const QorMatrix& inverse, const QorVector& position, const QorVector& normal, float& u, float& v,
                 float& w) const;

    int32_t helperNodeId_ = -1;
    int32_t channel_ = 0;
    int32_t type_ = kTypePlane;
    double length_ = 1.0;
    double width_ = 1.0;
    double height_ = 1.0;
};
