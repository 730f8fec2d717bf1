/*
 * Projects the vertices of a polygonal surface through a gizmo and stores the result as texture
 * coordinates in one channel. The constructor may create a helper node, of which only the id is
 * kept; each pass looks that node up again, takes its inverse matrix and hands it with position
 * and normal to Project. The extents serve projection, scripts and the chunk, and the animation
 * tracks are bound to them, so Load ends by binding the tracks again. The destructor finds the
 * helper the same way and detaches it from its parent.
 */
#include "modifiers/QorModifierMapping.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorMessageManager.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kMappingTypeExpected = "[plane, sphere, cylinder, cube, xyz] type expected.";
constexpr const char* kEventSource = "QorModifierMaping";
// Brings atan2's range of -pi to pi down to -0.5 to 0.5, one full turn per unit of u.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// A zero extent leaves nothing to scale by: the coordinate on that axis is 0.
double Scaled(double value, double extent) {
    // A value of 1 over an extent of 2 gives 0.5, the edge of the gizmo.
    return extent != 0.0 ? value / extent : 0.0;
}

// Zero stays zero.
void Normalize(double& x, double& y, double& z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0) {
        x /= length;
        y /= length;
        z /= length;
    }
}

} // namespace

QorModifierMapping::QorModifierMapping(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                       int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Mapping (Projected Textures)");
    QorWorldNode* node = GetNode();
    // A loaded or undo copy brings its helper back with its node; a new one and a copied node's make one.
    if (creationFlag != 1 && node != nullptr && node->GetWorld() != nullptr) {
        auto* helper = new QorWorldNode(node->GetWorld(), node, QorWorldNode::kKindHelper, QorWorldNode::kRoleLeaf,
                                        kHelperTypeCode, new QorNodeProperties());
        helper->SetName(kHelperName);
        node->AddChild(helper);
        helperNodeId_ = helper->GetId();
    }
    QorAnimatable& table = GetAnimatable();
    // The track names must match those in BindParameters, which finds the tracks again by name.
    table.Add(MakeTrack("Length", 1007, 1826, &length_, 0.0, 10000.0, 1.0));
    table.Add(MakeTrack("Width", 1468, 1569, &width_, 0.0, 10000.0, 1.0));
    table.Add(MakeTrack("Height", 1825, 1568, &height_, 0.0, 10000.0, 1.0));
    QorMessageManager* bus =
        node != nullptr && node->GetWorld() != nullptr ? node->GetWorld()->GetBus() : QorMessageManager::Global();
    if (bus != nullptr)
        bus->Send("QorModifierMapping", QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
}

QorModifierMapping::~QorModifierMapping() {
    // The helper is looked up by id rather than held by pointer, so one that is already gone gives
    // null here and nothing is removed.
    if (QorWorldNode* helper = FindHelper()) {
        if (QorWorldNode* parent = helper->GetParent())
            parent->RemoveChildById(helperNodeId_, false);
    }
    helperNodeId_ = -1;
}

QorModifier* QorModifierMapping::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierMapping(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierMapping::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Length", &length_);
    table.BindVariable("Width", &width_);
    table.BindVariable("Height", &height_);
}

QorWorldNode* QorModifierMapping::FindHelper() const {
    if (helperNodeId_ < 0)
        return nullptr;
    const QorWorldNode* node = GetNode();
    const QorWorld* world = node != nullptr ? node->GetWorld() : nullptr;
    return world != nullptr ? world->FindNode(helperNodeId_, false) : nullptr;
}

QorMatrix QorModifierMapping::GetHelperMatrix() const {
    const QorWorldNode* helper = FindHelper();
    return helper != nullptr ? helper->GetTransform().GetMatrix() : MatrixIdentity();
}

// --- Chunk ---

int32_t QorModifierMapping::GetSaveSize(int flags) const {
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierMapping::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the size to this class's own layout even if a subclass overrides
    // GetSaveSize. Of the 44 bytes, three integers take 12 and three doubles 24, which leaves 8
    // for the header.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierMapping::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, helperNodeId_);
    offset = QorChunk::WriteInt32(buffer, offset, channel_);
    offset = QorChunk::WriteInt32(buffer, offset, type_);
    offset = QorChunk::WriteDouble(buffer, offset, length_);
    offset = QorChunk::WriteDouble(buffer, offset, width_);
    return QorChunk::WriteDouble(buffer, offset, height_);
}

int QorModifierMapping::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over by its end offset, leaving this object unchanged.
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // Reading into locals first keeps a short chunk from leaving this class's members half
    // updated. The single test after the last read relies on a negative offset passing through the
    // remaining reads.
    int32_t helper = -1, channel = 0, type = 0;
    double extents[3] = {0.0, 0.0, 0.0};
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, helper);
    next = QorChunk::ReadInt32(chunk, next, channel);
    next = QorChunk::ReadInt32(chunk, next, type);
    for (double& extent : extents)
        next = QorChunk::ReadDouble(chunk, next, extent);
    if (next < 0)
        return QOR_LOAD_FAILED;
    helperNodeId_ = helper;
    channel_ = channel;
    type_ = type;
    length_ = extents[0];
    width_ = extents[1];
    height_ = extents[2];
    BindParameters();
    return header.end;
}

// --- Copies and words ---

void QorModifierMapping::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* same = dynamic_cast<const QorModifierMapping*>(&other);
    if (same == nullptr)
        return;
    // The helper id stays out: the destructor removes the node with that id, so a shared id would
    // let one copy take away the other's gizmo.
    channel_ = same->channel_;
    type_ = same->type_;
    length_ = same->length_;
    width_ = same->width_;
    height_ = same->height_;
}

QorModifier* QorModifierMapping::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    // The constructor may give the copy a helper of its own, and CopyFrom then fills in the fields
    // without touching that id.
    auto* copy = new QorModifierMapping(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierMapping::SetParameterFromScript(QorScriptContext& context) {
    // The result is 1 for a word handled here, 0 for an unknown one and -1 when a value cannot be
    // read. In test mode values are still parsed and checked but not stored.
    const bool store = !context.IsTestMode();
    if (context.MatchOption("channel")) {
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (store)
            context.Store(channel_, value);
        return 1;
    }
    if (context.MatchOption("type")) {
        QorString text;
        if (!context.GetString(text, kMappingTypeExpected))
            return -1;
        text.MakeLower();
        // The position in this list is the stored type, so the order has to follow kTypePlane to
        // kTypeXYZ; cube is 3.
        const char* names[] = {"plane", "sphere", "cylinder", "cube", "xyz"};
        int32_t type = -1;
        for (int32_t i = 0; i < 5; ++i) {
            if (text == QorString(names[i]))
                type = i;
        }
        if (type < 0)
            return context.SetError(kMappingTypeExpected);
        if (store)
            context.Store(type_, type);
        return 1;
    }
    double* extents[] = {&length_, &width_, &height_};
    const char* words[] = {"length", "width", "height"};
    for (int i = 0; i < 3; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(*extents[i], value);
        return 1;
    }
    for (const char* word : {"alignx", "aligny", "alignz", "alignnormal", "alignview", "bbcenter", "bbfit"}) {
        if (context.MatchOption(word))
            return 1;
    }
    return 0;
}

// --- Projection ---

void QorModifierMapping::ProjectUVW(const QorVector& position, const QorVector& normal, float& u, float& v,
                                    float& w) const {
    const QorWorldNode* helper = FindHelper();
    Project(helper != nullptr ? helper->GetTransform().GetInverseMatrix() : MatrixIdentity(), position, normal, u, v,
            w);
}

void QorModifierMapping::Project(const QorMatrix& inverse, const QorVector& position, const QorVector& normal, float& u,
                                 float& v, float& w) const {
    // The fourth component is 1 for a point, so the helper's translation applies, and 0 for the
    // normal, which is only turned and scaled.
    const QorVector p = QorMatrix::Transform(inverse, QorVector(position.x, position.y, position.z, 1.0));
    const QorVector n = QorMatrix::Transform(inverse, QorVector(normal.x, normal.y, normal.z, 0.0));
    double x = Scaled(p.x, length_);
    double y = Scaled(p.y, width_);
    double z = Scaled(p.z, height_);
    const double nx = Scaled(n.x, length_);
    const double ny = Scaled(n.y, width_);
    const double nz = Scaled(n.z, height_);
    // Each coordinate is rounded to a float before the half is added or taken away.
    const auto f = [](double value) { return static_cast<float>(value); };
    // Clearing first leaves w at 0 for all but the xyz type, and gives three zeros for an unknown
    // type.
    u = v = w = 0.0f;
    switch (type_) {
    case kTypePlane:
        // With length 2, x from -1 to 1 gives u from 0 to 1; v runs the other way, 0 at the +Y
        // edge.
        u = f(x) + 0.5f;
        v = 0.5f - f(y);
        break;
    case kTypeSphere:
        // The vector is made unit length after scaling, so acos reads the angle from +Z: (0, 1, 0)
        // gives u 0.25 and v 0.5. The centre stays zero and gives v 0.5.
        Normalize(x, y, z);
        u = f(std::atan2(y, x) / kTwoPi);
        // Rounding may take a unit z a hair past 1.
        v = f(std::acos(std::clamp(z, -1.0, 1.0)) / kPi);
        break;
    case kTypeCylinder: {
        v = f(z) + 0.5f;
        // A zero in place of z keeps the height out of the length, so the angle around the axis
        // comes from x and y alone.
        double c = 0.0;
        Normalize(x, y, c);
        u = f(std::atan2(y, x) / kTwoPi);
        break;
    }
    case kTypeCube: {
        const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
        // Equal components favour X, then Y, so exactly one side is chosen for each normal; a zero
        // normal takes the X side.
        if (ax >= ay && ax >= az) {
            u = f(y) + 0.5f;
            v = f(z) + 0.5f;
        } else if (ay >= ax && ay >= az) {
            u = f(x) + 0.5f;
            v = f(z) + 0.5f;
        } else {
            u = f(x) + 0.5f;
            v = 0.5f - f(y);
        }
        break;
    }
    case kTypeXYZ:
        u = f(x) + 0.5f;
        v = f(y) + 0.5f;
        w = f(z) + 0.5f;
        break;
    default:
        break;
    }
}

QorSurface* QorModifierMapping::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent(kEventSource, "ModifySurfacePolygonal", surface);
    QorSurfacePolygonal* copy = surface.Clone();
    // The channel indexes uvw below, so a value outside the array must leave before the loop.
    if (channel_ < 0 || channel_ >= QorPolyVertex::kChannelCount)
        return copy;
    const QorWorldNode* helper = FindHelper();
    const QorMatrix inverse = helper != nullptr ? helper->GetTransform().GetInverseMatrix() : MatrixIdentity();
    for (QorPolyVertex& vertex : copy->GetVertices()) {
        QorPolyTexCoord& target = vertex.uvw[channel_];
        Project(inverse, vertex.position, vertex.normal, target.u, target.v, target.w);
    }
    return copy;
}
