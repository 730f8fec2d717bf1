#pragma once

#include "dialogs/scene/CQorEditProperties.h"

#include <cstdint>
#include <vector>

class CQorCheckButton;
class QButtonGroup;
class QorNodePropertiesObject;

// The properties window of an object node: the counts of its result as they were when it opened,
// its render and illumination switches, and how the views draw it.
class CQorEditPropertiesObject : public CQorEditProperties {
    Q_OBJECT

public:
    static constexpr const char* kClientName = "CQorEditPropertiesObject";

    // The switches in the record's order.
    enum Check : int32_t {
        kRenderable,
        kCastShadows,
        kReceiveShadows,
        kVisibleInSecondaryRays,
        kMotionBlur,
        kNodeColor,
        kTriangles,
        kNormals,
        kVertices,
        kIsoparms,
        kWireframe,
        kReceiveCaustics,
        kGenerateCaustics,
        kGlobalMapTarget,
        kCheckCount
    };

    CQorEditPropertiesObject(QorGlobal& global, QorWorldNode* node, QorNodePropertiesObject* record,
                             QWidget* parent = nullptr);

    // A click stores the control's shown choice, whatever the record held: a click on a radio button
    // already shown as chosen sets it too. Then the displayed surfaces are drawn again, or, for a
    // NURBS quality, the object is built again at it.
    void SwitchClicked(int32_t check);
    void DisplayTypeChosen(int32_t type);
    void QualityChosen(int32_t quality);

    QLineEdit* GetSurfaceCountEdit() const { return surfaces_; }
    QLineEdit* GetTriangleCountEdit() const { return triangles_; }
    QLineEdit* GetVertexCountEdit() const { return vertices_; }
    CQorCheckButton* GetCheck(int32_t check) const { return checks_.at(static_cast<size_t>(check)); }
    QButtonGroup* GetDisplayTypeGroup() const { return displayType_; }
    QButtonGroup* GetQualityGroup() const { return quality_; }

protected:
    void ColorChanged() override;
    void ShowSettings() override;

private:
    QorNodePropertiesObject* Object() const;
    // After the record changed from `before`: what the node's drawing needs, and the views redrawn.
    void Changed(const QorNodeProperties& before);

    QLineEdit* surfaces_;
    QLineEdit* triangles_;
    QLineEdit* vertices_;
    std::vector<CQorCheckButton*> checks_;
    QButtonGroup* displayType_;
    QButtonGroup* quality_;
};
