/*
 * Builds a complete scene in an engine of its own, including shader byte code assembled by hand,
 * so that a benchmark can render it without loading a file. Two functions fill a ShaderCode buffer
 * with instructions, and the ReferenceBox constructor installs their bytes as two sections of one
 * shader, which the material and then the sphere's surface refer to by id. Nodes come from script
 * commands and are found again by name, then sized, evaluated and placed. Ok() tells only whether
 * both shader sections were accepted.
 */
#pragma once

// The global-illumination reference box the benchmarks share: a closed box of six double-sided
// walls (red on the left, green on the right, the rest light grey), a point light under the
// ceiling and a glass sphere that refracts rays and caustics photons, seen by the default camera
// from inside the front wall. The light emits the given number of global photons and twice as
// many caustics photons; GI is on, anti-aliasing off, nothing is saved.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShadeInputs.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderType.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench_support {

// Appends instructions to one byte buffer, with no padding and in the machine's own byte order.
// Each call returns the buffer, so an opcode, its operands and its literal chain in the order they
// are laid down: a float load is three words and a double, 12 + 8 = 20 bytes.
class ShaderCode {
public:
    ShaderCode& Words(std::initializer_list<int32_t> words) {
        for (int32_t w : words) {
            uint8_t b[4];
            std::memcpy(b, &w, 4);
            bytes.insert(bytes.end(), b, b + 4);
        }
        return *this;
    }
    // A float literal takes 8 bytes, as a double, whereas the parts of a colour literal are 4-byte
    // floats.
    ShaderCode& Float(double value) {
        uint8_t b[8];
        std::memcpy(b, &value, 8);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
    // A whole load instruction with its literal: 12 bytes of words and 16 of colour, opaque black,
    // into slot r.
    ShaderCode& Black(int32_t r) {
        Words({QOR_OP_LOAD, QorShaderTypeWord(QOR_SHADER_TYPE_COLOR), r});
        const float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const auto* p = reinterpret_cast<const uint8_t*>(c);
        bytes.insert(bytes.end(), p, p + 16);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// "Surface Ambient" of the glass: the ray refracted by fEta, traced.
inline std::vector<uint8_t> RefractingCode() {
    ShaderCode code;
    code.Words({QOR_OP_LOAD, QorShaderTypeWord(QOR_SHADER_TYPE_FLOAT), 64}).Float(1.0);
    // The first operand receives the result: vRefract writes the direction that cTraceRay follows,
    // and RETC returns the traced colour.
    code.Words({QorShaderOpcode("vRefract"), 64, QorShadeInputs::kNormal, QorShadeInputs::kDir, QorShadeInputs::kEta,
                QorShaderOpcode("cTraceRay"), 64, 64, 64, QOR_OP_RETC, 64, QOR_OP_END});
    return code.bytes;
}

// "GI Photon" of the glass: refracted caustics photons that keep their power and store nothing.
inline std::vector<uint8_t> GlassPhotonCode() {
    ShaderCode code;
    // Bool slot 0 becomes 1 and bool slot 1 becomes 0; a bool literal is one 4-byte word.
    code.Words({QOR_OP_LOAD, QorShaderTypeWord(QOR_SHADER_TYPE_BOOL), 0, 1});
    code.Words({QOR_OP_LOAD, QorShaderTypeWord(QOR_SHADER_TYPE_BOOL), 1, 0});
    code.Words({QorShaderOpcode("vRefract"), QorShadeInputs::kOutPhotonDir, QorShadeInputs::kNormal,
                QorShadeInputs::kDir, QorShadeInputs::kEta});
    // The incoming light colour is copied unchanged, which is how the photon keeps its power.
    code.Words({QOR_OP_MOVE, QorShaderTypeWord(QOR_SHADER_TYPE_COLOR), QorShadeInputs::kOutPhotonContinue,
                QorShadeInputs::kLightColor});
    // The returned colour is black because the photon's direction and power leave through the
    // output slots instead.
    code.Black(64).Words({QOR_OP_RETC, 64, QOR_OP_END});
    return code.bytes;
}

class ReferenceBox {
public:
    // photons is doubled for the caustics count, so it must not exceed 1,073,741,823, or the
    // int32_t product overflows.
    ReferenceBox(int32_t width, int32_t height, int32_t photons)
        : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(width);
        settings.SetHeight(height);
        settings.SetNoSave(true);
        settings.SetSingleFrame(true);
        settings.SetAAEnable(false);
        settings.SetGI(true);
        const QorColor white(0.8f, 0.8f, 0.8f, 1.0f);
        // The walls stand at x = -2 and 2, y = 0 and 4, z = -4 and 2. Each is 0.2 longer than the
        // span it covers (4.2 for 4, 6.2 for 6), so neighbours overlap by 0.1 at the edges and
        // leave no gaps.
        Wall("Floor", 0.0, 0.0, -1.0, 0.0, 0.0, 4.2, 6.2, white);
        Wall("Ceiling", 0.0, 4.0, -1.0, 0.0, 0.0, 4.2, 6.2, white);
        Wall("Red", -2.0, 2.0, -1.0, 0.0, 90.0, 4.2, 6.2, QorColor(0.8f, 0.12f, 0.1f, 1.0f));
        Wall("Green", 2.0, 2.0, -1.0, 0.0, 90.0, 4.2, 6.2, QorColor(0.1f, 0.7f, 0.12f, 1.0f));
        Wall("Back", 0.0, 2.0, 2.0, 90.0, 0.0, 4.2, 4.2, white);
        Wall("Front", 0.0, 2.0, -4.0, 90.0, 0.0, 4.2, 4.2, white);
        QorWorldNode* glass = Create("sphere", "Glass", 0.6, 0.9, 0.2);
        dynamic_cast<QorModifierCtrSphereUniform*>(glass->GetStack().GetEntry(0)->modifier)->radius = 0.5;
        glass->GetStack().Evaluate();
        auto* properties = dynamic_cast<QorNodePropertiesObject*>(glass->GetProperties());
        properties->generatesCaustics = 1;
        properties->castsShadows = 0;

        auto* shader = new QorShader();
        // Added to the resource manager before its id is read, since the material names its shader
        // by id; the material is handled the same way.
        global_.GetResourceManager().Add(shader);
        const std::vector<uint8_t> surface = RefractingCode();
        const std::vector<uint8_t> photon = GlassPhotonCode();
        // The && stops at the first refusal, so the photon section is set only when the surface
        // section was accepted.
        ok_ = shader->SetCode(QOR_SHADER_SECTION_SURFACE_AMBIENT, surface.data(), static_cast<int32_t>(surface.size()),
                              true) &&
              shader->SetCode(QOR_SHADER_SECTION_GI_PHOTON, photon.data(), static_cast<int32_t>(photon.size()), true);
        shader->GetData()->SetInputsChanged(false);
        auto* material = new QorMaterial();
        global_.GetResourceManager().Add(material);
        material->GetData()->SetShaderId(1, shader->GetId());
        material->GetData()->ior = 1.5;
        if (QorObject* object = ObjectOf(glass))
            object->GetSurface(0)->GetSurfaceInfo()->SetMaterialId(material->GetId());

        QorWorldNode* camera = global_.GetWorld()->FindNode(settings.GetCamera(), false);
        // This is 0.2 in front of the front wall at z = -4, so that wall does not block the view.
        Place(camera, 0.0, 2.0, -3.8);
        Place(camera->GetChild(0), 0.0, 1.2, 1.0);
        QorWorldNode* bulb = Create("lightpoint", "Bulb", 0.0, 3.6, -0.6);
        QorLight* light = dynamic_cast<QorModifierCtrLight*>(bulb->GetStack().GetEntry(0)->modifier)->GetLight();
        light->SetColor(QorColor(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetGIGlobalSamples(photons);
        light->SetGICausticsSamples(2 * photons);
        QorPhotonMap& map = *settings.GetPhotonMap(QorPhotonMap::kGlobal);
        map.storedirect = 0;
        map.convex = 0;
        map.searchcount = 200;
        map.searchradius = 0.6;
        settings.GetPhotonMap(QorPhotonMap::kCaustics)->searchradius = 0.2;
    }
    // The history is cleared here, while the engine and its global object still exist; members are
    // destroyed only after this body.
    ~ReferenceBox() { global_.GetHistory().Clear(); }

    bool Ok() const { return ok_; }
    QorGlobal& Global() { return global_; }
    QorEngineRenderHost& Host() { return host_; }
    QorRenderSettings& Settings() { return *global_.GetRenderSettings(); }
    QorWorldNode* Node(const std::string& name) {
        return global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
    }

private:
    // Looks up what the node's stack last produced, so the stack must be evaluated first. Null
    // when that resource is missing or not an object.
    QorObject* ObjectOf(const QorWorldNode* node) {
        return dynamic_cast<QorObject*>(global_.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false));
    }
    // The name goes into the command between double quotes, so it must contain none, and it must
    // be unique in the scene for the lookup to return the new node.
    QorWorldNode* Create(const std::string& word, const std::string& name, double x, double y, double z) {
        global_.GetScriptManager().Execute(QorString(("create " + word + " \"" + name + "\"").c_str()));
        QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        Place(node, x, y, z);
        return node;
    }
    void Wall(const std::string& name, double x, double y, double z, double rx, double rz, double width, double depth,
              const QorColor& colour) {
        QorWorldNode* node = Create("polyplane", name, x, y, z);
        auto* plane = dynamic_cast<QorModifierCtrPlane*>(node->GetStack().GetEntry(0)->modifier);
        plane->width = width;
        plane->depth = depth;
        // Evaluated after the size is set and before ObjectOf, so the surfaces marked double-sided
        // below belong to the resized plane.
        node->GetStack().Evaluate();
        node->GetTransform().SetRotate(rx, 0.0, rz, 0.0);
        node->UpdateTransform();
        node->SetColor(colour);
        QorObject* object = ObjectOf(node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            object->GetSurface(i)->GetSurfaceInfo()->SetDoubleSided(true);
    }
    static void Place(QorWorldNode* node, double x, double y, double z) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        // The pivot moves with the node, so a rotation set later turns a wall in place instead of
        // swinging it round the world origin.
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
    }

    // Declared first because global_ refers into it and the members after it are built from
    // global_; destruction runs in reverse, so the engine goes last.
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    bool ok_ = false;
};

} // namespace bench_support
