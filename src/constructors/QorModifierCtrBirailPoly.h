#pragma once

#include "constructors/QorModifierCtrSourceList.h"

#include <cstdint>

// Sweeps the first curves of its profile Curves nodes between the first curves of two rail
// Curves nodes into one polygonal surface ("Birail Body"). Each profile keeps its position along the rails (0 to 1) and
// a reverse flag in its record.
//
// Chunk 0x6115: header | modifier chunk 0x6000 | first and second rail records (40 each) | profile
// count u32 | profile records (40 each) | Rail Samples, Profile Samples i32 | smooth, proportional, weld seams, flip
// normals u8 | record id i32.
class QorModifierCtrBirailPoly : public QorModifierCtrSourceList {
public:
    static constexpr int32_t kClassId = 0x115;
    static constexpr const char* kDisplayName = "Polygonal Birail Constructor";
    static constexpr const char* kClassName = "QorModifierCtrBirailPoly";
    static constexpr int kFirstRail = 0;
    static constexpr int kSecondRail = 1;

    QorModifierCtrBirailPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    QorCurveSource* GetFirstRail() { return GetFixed(kFirstRail); }
    QorCurveSource* GetSecondRail() { return GetFixed(kSecondRail); }
    int GetProfileCount() const { return GetSourceCount(); }
    QorCurveSource* GetProfile(int index) { return GetSource(index); }
    QorCurveSource* AddProfile(int32_t nodeId) { return AddSource(nodeId); }
    bool RemoveProfile(int index) { return RemoveSource(index); }
    void RemoveAllProfiles() { RemoveAllSources(); }

    int32_t railSamples = 16;
    int32_t profileSamples = 16;
    uint8_t smooth = 1;
    uint8_t proportional = 1;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
