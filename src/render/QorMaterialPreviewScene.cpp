/*
 * Assembles a tiny world from scratch for each set of preview options and hands its pixels to the
 * preview thread one at a time. Build runs first: it drops the former scene, makes settings,
 * environment, context and world, adds camera, lights, shape and room, then starts the frame.
 * After that a job calls Prepare once with its size and material, and RenderPixel and RefinePixel
 * read the context it set up. Prepare refuses when there is no built scene, so the pixel calls
 * must follow a Prepare that returned true. The room's resources outlive a rebuild.
 */
#include "render/QorMaterialPreviewScene.h"

#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTeapot.h"
#include "constructors/QorModifierCtrText.h"
#include "constructors/QorModifierCtrTorus.h"
#include "core/QorMatrix.h"
#include "core/QorResourceManager.h"
#include "modifiers/QorModifierMapping.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderHost.h"
#include "render/QorRenderSettings.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderType.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <cstdio>

namespace {

constexpr int32_t kLightAmbient = 0;
constexpr int32_t kLightPoint = 2;
constexpr int32_t kSurfaceSlot = 1;

// Null when the class is not registered or the created modifier is not a T; callers then skip
// their settings and carry on. Nothing is evaluated here, so what a caller writes into the
// constructor still counts when it evaluates the stack.
template <typename T> T* AppendConstructor(QorWorldNode& node, int32_t classId) {
    QorModifierStack& stack = node.GetStack();
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(classId);
    if (descriptor == nullptr)
        return nullptr;
    auto* constructor = dynamic_cast<T*>(descriptor->Create(&stack, 0));
    if (constructor != nullptr)
        stack.Append(constructor, descriptor, -1);
    return constructor;
}

// The parent is named here, but joining its children is a separate AddChild. The scene's top nodes
// do that once their stacks are evaluated.
QorWorldNode* NewNode(QorWorld& world, QorWorldNode* parent, int32_t kind, QorNodeProperties* properties) {
    return new QorWorldNode(&world, parent, kind, QorWorldNode::kRoleLeaf, 0, properties);
}

// The node and its target child at the origin; the caller adds the node to the root.
QorWorldNode* NewTargeted(QorWorld& world, int32_t kind, uint16_t tag, const char* name) {
    QorWorldNode* node = NewNode(world, world.GetRoot(), kind, QorNodeProperties::CreateForTag(tag));
    node->SetName(name);
    node->SetTargetMode(QorWorldNode::kTargetComplex);
    QorWorldNode* target = NewNode(world, node, kind, new QorNodeProperties());
    target->SetName(QorString(name) + " Target");
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    node->AddChild(target);
    node->SetParentMatrix(MatrixIdentity());
    return node;
}

// Keeps pivot and translation on the same point, so a shape scaled or turned about its pivot stays
// where it was placed.
void PlaceNode(QorWorldNode& node, double x, double y, double z) {
    node.GetTransform().SetTranslate(x, y, z, 0.0);
    node.GetTransform().SetPivot(x, y, z, 0.0);
}

void ScaleNode(QorWorldNode& node, double s) {
    node.GetTransform().SetScale(s, s, s, 0.0);
}

} // namespace

QorPreviewOptions QorPreviewOptions::From(const QorStructGlobal& editing) {
    QorPreviewOptions options;
    // A stored value outside the list falls back to the ball: with eight objects 0 to 7 are kept,
    // while -1 or 8 gives kBall.
    options.object = editing.previewValue >= 0 && editing.previewValue < kObjectCount ? editing.previewValue : kBall;
    const auto& f = editing.previewFlags;
    options.background = f[kBackground] != 0;
    options.twoLights = f[kTwoLights] != 0;
    options.ambientLight = f[kAmbientLight] != 0;
    options.uvwMapping = f[kUvwMapping] != 0;
    options.antiAliasing = f[kAntiAliasing] != 0;
    options.halfSize = f[kHalfSize] != 0;
    options.media = f[kMedia] != 0;
    return options;
}

// Writes back what From reads, flag for flag, as exactly 0 or 1: a flag stored as 5 is 1 after a
// round trip. A new option needs its line in both.
void QorPreviewOptions::To(QorStructGlobal& editing) const {
    editing.previewValue = object;
    auto& f = editing.previewFlags;
    f[kBackground] = background ? 1 : 0;
    f[kTwoLights] = twoLights ? 1 : 0;
    f[kAmbientLight] = ambientLight ? 1 : 0;
    f[kUvwMapping] = uvwMapping ? 1 : 0;
    f[kAntiAliasing] = antiAliasing ? 1 : 0;
    f[kHalfSize] = halfSize ? 1 : 0;
    f[kMedia] = media ? 1 : 0;
}

QorMaterialPreviewScene::QorMaterialPreviewScene(QorResourceManager& resources, QorRenderHost* host) : host_(host) {
    own_.SetOuter(&resources, kFirstOwnId);
}

// Release goes first: the room's surfaces name the background material by id and the world still
// points at own_, so the resources may go once no node is left to use them.
QorMaterialPreviewScene::~QorMaterialPreviewScene() {
    Release();
    DropBackgroundResources();
}

void QorMaterialPreviewScene::Clear() {
    Release();
}

void QorMaterialPreviewScene::DropBackgroundResources() {
    for (QorResource* resource : {static_cast<QorResource*>(material_), static_cast<QorResource*>(shader_),
                                  static_cast<QorResource*>(texture_)}) {
        if (resource == nullptr)
            continue;
        // The id is read and the filing removed before Release, which gives back the reference
        // taken with AddRef and may free the object.
        own_.Remove(resource->GetId());
        resource->Release();
    }
    material_ = nullptr;
    shader_ = nullptr;
    texture_ = nullptr;
}

// Ends the frame and drops the context while the settings, environment and world it was started
// with still exist, as it was given bare pointers to them. The node and surface pointers lead into
// the world, so they are cleared along with it. With no scene built the resets find null pointers,
// so Build, Clear and the destructor can call it in any state.
void QorMaterialPreviewScene::Release() {
    if (context_)
        context_->EndFrame();
    context_.reset();
    // The world's nodes first: their stacks' results are filed in the manager.
    world_.reset();
    environment_.reset();
    settings_.reset();
    camera_ = object_ = background_ = nullptr;
    surfaces_.fill(nullptr);
    surfaceCount_ = 0;
}

void QorMaterialPreviewScene::Build(const QorPreviewOptions& options) {
    Release();
    settings_ = std::make_unique<QorRenderSettings>();
    // A size for StartFrame to work with; Prepare puts each job's own width and height in its
    // place before a pixel is rendered.
    settings_->SetWidth(64);
    settings_->SetHeight(64);
    settings_->SetShadows(true);
    settings_->SetMaxRays(6);
    settings_->SetMedia(options.media);
    settings_->SetAAEnable(true);
    settings_->SetAAContrast(0.25);
    settings_->SetAAJitter(true);
    settings_->SetAAMinSamples(1);
    settings_->SetAAMaxSamples(3);
    settings_->SetAARecursive(false);
    environment_ = std::make_unique<QorStructEnviorment>();
    context_ = std::make_unique<QorRenderContext>(nullptr, host_);
    world_ = std::make_unique<QorWorld>(nullptr);
    world_->SetQuiet(true);
    // Set before a node is added, so what the stacks file while they are evaluated goes to own_
    // and not to the user's manager.
    world_->SetResourceManager(&own_);

    camera_ = AddCamera();
    // The settings name the camera by id, so its node has to exist before the frame starts below.
    settings_->SetCamera(camera_->GetId());
    if (options.ambientLight)
        AddLight(kLightAmbient, 0, 0, 0, 0.0);
    AddLight(kLightPoint, 2, 3, -2, kMainIntensity);
    if (options.twoLights)
        AddLight(kLightPoint, -2, 3, -2, kSecondIntensity);
    AddObject(options);
    if (options.background)
        AddBackground();

    // Needs the complete scene, since the set-ups that follow work on the nodes present now.
    // Prepare repeats the tessellation and the subsurface set-up for the material it puts in; the
    // global illumination step runs here alone, once for each Build.
    context_->StartFrame(settings_.get(), environment_.get(), world_.get(), 0.0);
    context_->TessellateScene();
    context_->PrecomputeGlobalIllumination();
    context_->SetupSubsurfaceScattering();
}

// The camera stands at (1, 1, -2) and its target stays at the origin, about 2.45 units away,
// around which the shapes sit. The field of view is set before the stack is evaluated, so the
// evaluated camera carries it.
QorWorldNode* QorMaterialPreviewScene::AddCamera() {
    QorWorldNode* node = NewTargeted(*world_, QorWorldNode::kKindCamera, QorNodeProperties::kTagCamera, "Camera");
    PlaceNode(*node, 1, 1, -2);
    node->UpdateTransform();
    if (auto* constructor = AppendConstructor<QorModifierCtrCamera>(*node, QorModifierCtrCamera::kClassId))
        if (QorCamera* camera = constructor->GetCamera())
            camera->SetFovHorizontal(kCameraFov);
    node->GetStack().Evaluate();
    world_->GetRoot()->AddChild(node);
    return node;
}

QorWorldNode* QorMaterialPreviewScene::AddLight(int32_t type, double x, double y, double z, double intensity) {
    QorWorldNode* node = NewTargeted(*world_, QorWorldNode::kKindLight, QorNodeProperties::kTagLight, "Light");
    PlaceNode(*node, x, y, z);
    node->UpdateTransform();
    QorModifierStack& stack = node->GetStack();
    const QorModifierDescriptor* descriptor =
        QorModifierStack::GetRegistry().FindByClassId(QorModifierCtrLight::kClassId);
    if (descriptor != nullptr) {
        // Made directly rather than through AppendConstructor, because the light's type is an
        // argument of its constructor.
        auto* constructor = new QorModifierCtrLight(&stack, descriptor, type, 0);
        stack.Append(constructor, descriptor, -1);
        if (QorLight* light = constructor->GetLight()) {
            // The ambient light is a fixed grey of 0.25 a channel that may not overexpose, and it
            // ignores the intensity passed. Point lights keep the colour they were made with, take
            // the intensity (12 for the main one, 6 for the second) and may overexpose.
            if (type == kLightAmbient) {
                light->SetColor(QorColor(0.25f, 0.25f, 0.25f, 1.0f));
                light->SetAllowOverexposure(false);
            } else {
                light->SetIntensity(intensity);
                light->SetAllowOverexposure(true);
            }
        }
    }
    stack.Evaluate();
    world_->GetRoot()->AddChild(node);
    return node;
}

void QorMaterialPreviewScene::AddObject(const QorPreviewOptions& options) {
    QorWorldNode* node = NewNode(*world_, world_->GetRoot(), QorWorldNode::kKindObject,
                                 QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
    node->SetName("Preview Object");
    node->SetParentMatrix(MatrixIdentity());
    // Zero leaves the mapping as the constructor made it; a value above zero reaches the channel
    // below. The ball asks for 2 along u, the torus for 4, the floor for 10 both ways.
    double uScale = 0.0;
    double vScale = 0.0;
    switch (options.object) {
    case QorPreviewOptions::kCube:
        if (auto* c = AppendConstructor<QorModifierCtrCube>(*node, QorModifierCtrCube::kClassId))
            c->widthSegments = c->heightSegments = c->depthSegments = 16;
        ScaleNode(*node, 0.5);
        break;
    case QorPreviewOptions::kFloor:
        if (auto* c = AppendConstructor<QorModifierCtrPlane>(*node, QorModifierCtrPlane::kClassId))
            c->widthSegments = c->depthSegments = 32;
        ScaleNode(*node, 10);
        // Matches the node's scale of 10 in both directions; change one together with the other.
        uScale = vScale = 10;
        break;
    case QorPreviewOptions::kTeapot:
        AppendConstructor<QorModifierCtrTeapot>(*node, QorModifierCtrTeapot::kClassId);
        ScaleNode(*node, 0.6);
        node->GetTransform().SetRotate(0, 180, 0, 0.0);
        break;
    case QorPreviewOptions::kCone:
        if (auto* c = AppendConstructor<QorModifierCtrCone>(*node, QorModifierCtrCone::kClassId)) {
            c->height = 1.5;
            c->radiusSegments = 32;
            c->heightSegments = 8;
            c->capSegments = 8;
        }
        PlaceNode(*node, 0, 0.2, 0);
        ScaleNode(*node, 0.8);
        node->GetTransform().SetRotate(0, 180, 0, 0.0);
        uScale = 2;
        break;
    case QorPreviewOptions::kCylinder:
        if (auto* c = AppendConstructor<QorModifierCtrCylinder>(*node, QorModifierCtrCylinder::kClassId)) {
            c->radiusSegments = 32;
            c->heightSegments = 8;
            c->capsSegments = 8;
        }
        ScaleNode(*node, 0.6);
        uScale = 2;
        break;
    case QorPreviewOptions::kTorus:
        if (auto* c = AppendConstructor<QorModifierCtrTorus>(*node, QorModifierCtrTorus::kClassId)) {
            c->majorSegments = 32;
            c->minorSegments = 24;
        }
        ScaleNode(*node, 0.7);
        uScale = 4;
        break;
    case QorPreviewOptions::kText:
        AppendConstructor<QorModifierCtrText>(*node, QorModifierCtrText::kClassId);
        PlaceNode(*node, -0.9, -0.2, 0);
        ScaleNode(*node, 0.9);
        break;
    // Covers kBall, which has no case of its own, and any value the list does not hold, so there
    // is a shape for every option.
    default:
        if (auto* c = AppendConstructor<QorModifierCtrSphere>(*node, QorModifierCtrSphere::kClassId))
            c->verticalSegments = c->horizontalSegments = 24;
        ScaleNode(*node, 0.7);
        uScale = 2;
        break;
    }
    node->UpdateTransform();
    // Goes on the stack after the constructor, so it maps the shape already made. It takes the
    // place of the per-shape scales, which are skipped below when it is asked for.
    if (options.uvwMapping) {
        QorModifierStack& stack = node->GetStack();
        const QorModifierDescriptor* descriptor =
            QorModifierStack::GetRegistry().FindByClassId(QorModifierMapping::kClassId);
        if (descriptor != nullptr) {
            auto* mapping = new QorModifierMapping(&stack, descriptor, 0);
            mapping->SetType(kMappingXyz);
            mapping->SetLength(kMappingSize);
            mapping->SetWidth(kMappingSize);
            mapping->SetHeight(kMappingSize);
            stack.Append(mapping, descriptor, -1);
        }
    }
    node->GetStack().Evaluate();
    // The records exist once the constructor has run.
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    // The cube gives up to six records to the previewed material, the other shapes just their
    // first. Both limits stay within kMaxSurfaces, and the count starts at 0 because Build
    // released the former scene. Without any record the loop ends at once and Prepare has no
    // surface to change.
    const int32_t wanted = options.object == QorPreviewOptions::kCube ? 6 : 1;
    for (int32_t i = 0; i < records.GetCount() && surfaceCount_ < wanted; ++i)
        surfaces_[surfaceCount_++] = records.GetAt(i);
    // The first surface is enough: the shapes that set a scale keep one surface, and the cube sets
    // none.
    if (!options.uvwMapping && surfaceCount_ > 0) {
        QorMappingChannel* channel = surfaces_[0]->GetMapping().GetChannel(0);
        if (channel != nullptr && uScale > 0)
            channel->SetScale(0, uScale);
        if (channel != nullptr && vScale > 0)
            channel->SetScale(1, vScale);
    }
    world_->GetRoot()->AddChild(node);
    object_ = node;
}

// Runs its body once and keeps the three resources for later builds; material_ stands for all of
// them in the test. Each gets a reference of the scene's own beside its filing in own_, and
// DropBackgroundResources gives back both. Texture and shader are filed before the material, which
// refers to them by id.
void QorMaterialPreviewScene::MakeBackgroundResources() {
    if (material_ != nullptr)
        return;
    texture_ = new QorTexture();
    texture_->AddRef();
    texture_->SetHidden(true);
    auto* checker = new QorTextureChecker(texture_);
    const QorColor light(0.6f, 0.6f, 0.6f, 1.0f);
    const QorColor dark(0.2f, 0.2f, 0.2f, 1.0f);
    // Equal colours sit at fields 0 and 3 and at 1 and 2, the two diagonals, so the pattern
    // alternates both ways when it repeats.
    checker->fieldColour[0] = light;
    checker->fieldColour[1] = dark;
    checker->fieldColour[2] = dark;
    checker->fieldColour[3] = light;
    texture_->SetDefinition(checker);
    own_.Add(texture_);

    shader_ = new QorShader();
    shader_->AddRef();
    shader_->SetHidden(true);
    shader_->GetData()->AddInput(new QorShaderInput(QOR_SHADER_TYPE_TEXTURE, QorString(kBackgroundInput)));
    // The source reads the texture input declared just above and multiplies both coordinates by 10
    // before taking the remainder: u = 0.37 gives 3.7 and then 0.7, so the checker repeats ten
    // times for each unit of u and v.
    for (const char* line : kBackgroundSource)
        shader_->GetData()->AddSourceLine(QorString(line));
    own_.Add(shader_);
    // A failed compile is reported and goes no further: the room is still built with this
    // material.
    if (shader_->Compile() != 1)
        std::fprintf(stderr, "The material preview's background shader did not compile.\n");

    material_ = new QorMaterial();
    material_->AddRef();
    material_->SetHidden(true);
    own_.Add(material_);
    // The order matters: the shader's id goes in, UpdateInputs brings the slot's inputs in line
    // with that shader, and then the texture input can be found and pointed at the checker. Run
    // earlier, the loop would have no such input to fill.
    material_->GetData()->SetShaderId(kSurfaceSlot, shader_->GetId());
    material_->UpdateInputs(kSurfaceSlot);
    for (int32_t i = 0; i < material_->GetData()->GetInputCount(kSurfaceSlot); ++i) {
        QorShaderInput* input = material_->GetData()->GetInput(kSurfaceSlot, i);
        if (input != nullptr && input->type == QOR_SHADER_TYPE_TEXTURE)
            input->textureId = texture_->GetId();
    }
    // The machines read the values' snapshot, not the inputs.
    material_->GetData()->RefreshValues();
}

void QorMaterialPreviewScene::AddBackground() {
    MakeBackgroundResources();
    QorWorldNode* node = NewNode(*world_, world_->GetRoot(), QorWorldNode::kKindObject,
                                 QorNodeProperties::CreateForTag(QorNodeProperties::kTagObject));
    node->SetName("Preview Background");
    node->SetParentMatrix(MatrixIdentity());
    AppendConstructor<QorModifierCtrCube>(*node, QorModifierCtrCube::kClassId);
    ScaleNode(*node, 10);
    node->UpdateTransform();
    node->GetStack().Evaluate();
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    // The camera stands inside this cube, so the normals are flipped to face it. These surfaces
    // are not entered in surfaces_, so Prepare leaves the checkered material on them.
    for (int32_t i = 0; i < records.GetCount(); ++i) {
        records.GetAt(i)->SetMaterialId(material_->GetId());
        records.GetAt(i)->SetFlipNormals(true);
    }
    world_->GetRoot()->AddChild(node);
    background_ = node;
}

// False before the first Build, after Clear, and when the camera cannot be set up; the surfaces
// then keep the material they had.
bool QorMaterialPreviewScene::Prepare(int32_t width, int32_t height, int32_t materialId) {
    if (!settings_ || !context_)
        return false;
    settings_->SetWidth(width);
    settings_->SetHeight(height);
    if (!context_->SetupCamera(*settings_))
        return false;
    // Another material needs just new ids on the kept surfaces, not a new scene. Tessellation and
    // the subsurface set-up come after the swap, so they see the surfaces as they will be
    // rendered.
    for (int32_t i = 0; i < surfaceCount_; ++i)
        surfaces_[i]->SetMaterialId(materialId);
    context_->TessellateScene();
    context_->SetupSubsurfaceScattering();
    return true;
}

// The glow is an extra result the preview drops. The context is used unchecked, so neither Clear
// nor Build may run while a job renders.
QorColor QorMaterialPreviewScene::RenderPixel(double x, double y) {
    QorColor glow;
    return context_->RenderPixel(x, y, glow);
}

// Gets the first-pass colours of the whole image, not of its own pixel alone, so the caller must
// leave that buffer unchanged until the second pass is through.
QorColor QorMaterialPreviewScene::RefinePixel(int32_t x, int32_t y, int32_t width, int32_t height,
                                              const float* colours) {
    QorColor glow(0.0f, 0.0f, 0.0f, 1.0f);
    return context_->RenderPixelAdaptive(x, y, width, height, colours, nullptr, glow);
}
