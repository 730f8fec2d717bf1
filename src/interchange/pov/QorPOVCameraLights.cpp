// The camera, light and material blocks of the scene file and the texture images beside it.

#include "interchange/pov/QorPOVExporter.h"

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "interchange/export/QorTextWriter.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTexture.h"

#include <cmath>

namespace {

// The target's position: the node's first child, or a unit ahead along the node's own z axis when
// it has none, as the renderer aims such a node.
QorVector TargetPosition(const QorWorldNode* node) {
    const QorWorldNode* target = node->GetChild(0);
    // The w of 1 makes the matrix's translation apply, so the result is a point and not a
    // direction.
    return target != nullptr ? target->GetWorldPosition()
                             : QorMatrix::Transform(node->GetWorldMatrix(), QorVector(0.0, 0.0, 1.0, 1.0));
}

QorVector Normalised(const QorVector& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero, infinite or NaN length yields the zero vector, so no division by it carries NaN into
    // the scene text.
    if (length <= 0.0 || !std::isfinite(length))
        return QorVector(0.0, 0.0, 0.0, 0.0);
    return QorVector(v.x / length, v.y / length, v.z / length, 0.0);
}

} // namespace

// Gives the material's identifier a value through #declare: the user's own lines if there are any,
// else a plain grey texture. A null material writes nothing.
void QorPOVExporter::WriteMaterial(QorTextWriter& out, QorResource* material) {
    if (material == nullptr)
        return;
    WriteIndent(out);
    out << "// Material: ";
    WriteLine(out, CommentText(material->GetName()));
    WriteIndent(out);
    out << "#declare ";
    WriteText(out, Identifier(material->GetName(), material->GetId()));
    out << " = ";
    out.EndLine();
    const auto* shaded = dynamic_cast<const QorMaterial*>(material);
    const QorMaterialData* data = shaded != nullptr ? shaded->GetData() : nullptr;
    if (data != nullptr && data->GetPovTextLineCount() > 0) {
        // The user's own POV-Ray text, exactly as given.
        for (int32_t i = 0; i < data->GetPovTextLineCount(); ++i) {
            WriteIndent(out);
            WriteLine(out, data->GetPovTextLine(i));
        }
        return;
    }
    // The #declare above needs a value after its equals sign, so a resource of another class, or a
    // material without data or text lines, still gets a texture.
    for (const char* line : {"texture {", "\tpigment { color rgb <0.7, 0.7, 0.7> }", "}"}) {
        WriteIndent(out);
        out << line;
        out.EndLine();
    }
}

void QorPOVExporter::WriteCamera(QorTextWriter& out, QorWorldNode* node) {
    const auto* camera = dynamic_cast<const QorCamera*>(node->GetCameraResource());
    // Without a QorCamera resource the view falls back to 60 by 45 degrees.
    const double fovH = camera != nullptr ? camera->GetFovHorizontal() : 60.0;
    const double fovV = camera != nullptr ? camera->GetFovVertical() : 45.0;
    const QorVector position = node->GetWorldPosition();
    const QorVector target = TargetPosition(node);
    const QorVector up = QorCamera::GetDefaultUpVector();

    WriteIndent(out);
    out << "// Camera: ";
    WriteLine(out, CommentText(node->GetName()));
    out << "camera {";
    out.EndLine();
    ++level_;
    WriteIndent(out);
    out << "location     ";
    WriteVector(out, position);
    out.EndLine();
    WriteIndent(out);
    out << "look_at      ";
    WriteVector(out, target);
    out.EndLine();
    WriteIndent(out);
    out << "up           ";
    WriteVector(out, up);
    out.EndLine();
    // up × d points to the image's right in POV-Ray's left-handed frame; d × up would mirror it.
    const QorVector d = Normalised(QorVector(target.x - position.x, target.y - position.y, target.z - position.z, 0.0));
    // With up (0, 1, 0) and d (0, 0, 1) the product is (1, 0, 0). It is normalised because a cross
    // product shortens as the view nears the up vector, while the length of right has to carry the
    // aspect alone.
    QorVector right =
        Normalised(QorVector(up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x, 0.0));
    // The fallback angles give 60 / 45, about 1.333, as the length of right. The test avoids
    // dividing by a zero fovV.
    const double aspect = fovV != 0.0 ? fovH / fovV : 0.0;
    right = QorVector(right.x * aspect, right.y * aspect, right.z * aspect, 0.0);
    WriteIndent(out);
    out << "right        ";
    WriteVector(out, right);
    out.EndLine();
    WriteIndent(out);
    out << "angle        ";
    // POV-Ray takes angle as the horizontal viewing angle in degrees, hence fovH; fovV acts only
    // through the length of right.
    WriteText(out, QorString(static_cast<float>(fovH), 6));
    out.EndLine();
    --level_;
    WriteIndent(out);
    out << "}";
    out.EndLine().EndLine();
}

void QorPOVExporter::WriteLight(QorTextWriter& out, QorWorldNode* node) {
    WriteIndent(out);
    out << "// Light: ";
    WriteLine(out, CommentText(node->GetName()));
    const auto* light = dynamic_cast<const QorLight*>(node->GetLightResource());
    // A missing light counts as ambient, so the early return below also guarantees that light is
    // not null in the rest of the method.
    const int32_t type = light != nullptr ? light->GetType() : QorLight::kTypeAmbient;
    if (type == QorLight::kTypeAmbient) {
        WriteIndent(out);
        out << "// * Ignored - Ambient Light *";
        out.EndLine().EndLine();
        return;
    }
    WriteIndent(out);
    out << "light_source {";
    out.EndLine();
    ++level_;
    WriteIndent(out);
    WriteVector(out, node->GetWorldPosition());
    out.EndLine();
    const QorColor color = light->GetColor();
    WriteIndent(out);
    out << "color rgb\t";
    WriteColor(out, color.r, color.g, color.b);
    out.EndLine();
    const int32_t decay = light->GetDecay();
    // The decay value itself is written as the exponent. With a distance of 100 and a power of 2,
    // POV-Ray's factor 2 / (1 + (d / 100)^2) is 1 at 100 units and 0.4 at 200. A value out of
    // range writes neither line, which leaves the light without fading.
    if (decay >= QorLight::kDecayNone && decay <= QorLight::kDecayCubic) {
        WriteIndent(out);
        out << "fade_distance\t100";
        out.EndLine();
        WriteIndent(out);
        out << "fade_power\t" << static_cast<int>(decay);
        out.EndLine();
    }
    // POV-Ray lights cast shadows by default, so only the off case needs a keyword.
    if (!light->GetShadows()) {
        WriteIndent(out);
        out << "shadowless";
        out.EndLine();
    }
    // Types other than spot and directional take neither branch and so stay plain point lights.
    if (type == QorLight::kTypeSpot) {
        WriteIndent(out);
        out << "spotlight";
        out.EndLine();
        WriteIndent(out);
        out << "point_at\t";
        WriteVector(out, TargetPosition(node));
        out.EndLine();
        WriteIndent(out);
        out << "radius\t";
        WriteText(out, QorString(static_cast<float>(light->GetConeAngle()), 6));
        out.EndLine();
        WriteIndent(out);
        out << "falloff\t";
        WriteText(out, QorString(static_cast<float>(light->GetPenumbraAngle()), 6));
        out.EndLine();
    } else if (type == QorLight::kTypeDirectional) {
        // The rays run parallel to the line from the light's location to point_at, so the target
        // sets their direction here.
        WriteIndent(out);
        out << "parallel";
        out.EndLine();
        WriteIndent(out);
        out << "point_at\t";
        WriteVector(out, TargetPosition(node));
        out.EndLine();
    }
    --level_;
    WriteIndent(out);
    out << "}";
    out.EndLine().EndLine();
}

void QorPOVExporter::WriteTextureImage(QorResource* resource, const QorString& folder) {
    const auto* texture = dynamic_cast<const QorTexture*>(resource);
    if (texture == nullptr)
        return;
    // The upper limit below, 65535, is the most a TGA header's 16-bit width and height can hold.
    // The range is tested first, so Allocate is not called with a size outside it.
    const int32_t n = settings_->textureResolution;
    QorPicture picture;
    // A resolution that no image can have (only a loaded scene holds one) writes no image.
    if (n < 1 || n > 0xFFFF || !picture.Allocate(n, n))
        return;
    for (int32_t r = 0; r < n; ++r) {
        // Rows run down from v = 1: with n = 4 they sample 1, 0.75, 0.5 and 0.25, while the
        // columns sample 0, 0.25, 0.5 and 0.75.
        const double v = 1.0 - static_cast<double>(r) / n;
        for (int32_t c = 0; c < n; ++c)
            picture.At(c, r) = texture->Evaluate(static_cast<double>(c) / n, v).ToARGB();
    }
    // The folder is joined as it stands, so it must already end in a separator. The id tells apart
    // textures whose names give the same identifier.
    const QorString path =
        folder + MakeIdentifier(texture->GetName()) + QorString(texture->GetId()) + QorString(".tga");
    QorImageIO::WriteTGA(path.ToStdString(), picture);
}
