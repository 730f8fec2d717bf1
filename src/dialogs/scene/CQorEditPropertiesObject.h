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

    // A switch or a display type chosen: the displayed surfaces are drawn again.
    void DisplayChanged();
    // A NURBS quality chosen: the object is built again at it.
    void QualityChosen();

    QLineEdit* GetSurfaceCountEdit() const { return surfaces_; }
    QLineEdit* GetTriangleCountEdit() const { return triangles_; }
    QLineEdit* GetVertexCountEdit() const { return vertices_; }
    CQorCheckButton* GetCheck(int32_t check) const { return checks_.at(static_cast<size_t>(check)); }
    QButtonGroup* GetDisplayTypeGroup() const { return displayType_; }
    QButtonGroup* GetQualityGroup() const { return quality_; }

protected:
    void ColorChanged() override;

private:
    QorNodePropertiesObject* Object() const;
    void ReadControls();

    QLineEdit* surfaces_;
    QLineEdit* triangles_;
    QLineEdit* vertices_;
    std::vector<CQorCheckButton*> checks_;
    QButtonGroup* displayType_;
    QButtonGroup* quality_;
    // What the controls showed when last filled or read: a read writes only the controls that differ.
    std::vector<bool> shownChecks_;
    int32_t shownType_ = -1;
    int32_t shownQuality_ = -1;
};
