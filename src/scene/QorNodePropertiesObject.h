#pragma once

#include "scene/QorNodeProperties.h"

// The record of an object node: its render switches and how the views draw it.
//
// Chunk 0x8310, 42 bytes: header | base chunk 0x8300 | renderable, casts shadows, receives
// shadows, visible in secondary rays, motion blur u8 | display type i32 (offset 25) | node colour,
// triangles, normals, vertices u8 | NURBS quality i32 (offset 33) | isoparms, wireframe, receives
// caustics, generates caustics, global map target u8.
class QorNodePropertiesObject : public QorNodeProperties {
public:
    enum DisplayType : int32_t { kDisplayAll = 0, kDisplaySurfaceBoxes = 1, kDisplayObjectBox = 2, kDisplayHide = 3 };
    enum Quality : int32_t { kQualityLow = 0, kQualityNormal = 1, kQualityHigh = 2 };

    QorNodePropertiesObject() : QorNodeProperties(kKindObject) {}

    void CopyFrom(const QorNodeProperties& other) override;
    QorNodeProperties* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // renderable, castshadows, receiveshadows, visible, motionblur, receivecaustics,
    // generatecaustics, globalmaptarget, displaynodecolor, displaytriangles, displaynormals,
    // displayvertices, displayisoparms, displaywireframe (Booleans), displaytype
    // all|surface|object|hide, displaynurbs low|normal|high, setcolor (the node's colour).
    int ScriptSet(QorWorldNode* node, QorScriptContext& context) override;
    int32_t GetDialogTemplate() const override { return 179; }
    // A display switch or the display type differs: the displayed surfaces are marked for the
    // views' caches. The NURBS quality differs: the stack is evaluated at the new one.
    void ShowChange(QorWorldNode& node, const QorNodeProperties& before) override;
    // Marks every surface of the node's displayed result changed, so that the views build it again.
    static void MarkDisplayedSurfaces(QorWorldNode& node);

    // Display subdivisions per NURBS span: low 1, normal 4, high 8, anything else 1.
    int32_t GetNURBSSteps() const;
    // The steps of the node's record when it is an object record, else those of normal quality.
    static int32_t GetNURBSStepsOf(const QorWorldNode* node);

    uint8_t renderable = 1;
    uint8_t castsShadows = 1;
    uint8_t receivesShadows = 1;
    uint8_t visibleInSecondaryRays = 1;
    uint8_t motionBlur = 1;
    int32_t displayType = kDisplayAll;
    uint8_t displayNodeColor = 0;
    uint8_t displayTriangles = 0;
    uint8_t displayNormals = 0;
    uint8_t displayVertices = 0;
    int32_t nurbsQuality = kQualityNormal;
    uint8_t displayIsoparms = 1;
    uint8_t displayWireframe = 0;
    uint8_t receivesCaustics = 1;
    uint8_t generatesCaustics = 0;
    uint8_t globalMapTarget = 1;
};
