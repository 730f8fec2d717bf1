#pragma once

#include "scene/QorModifier.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// The frame shared by the deformers that work along one coordinate axis: a weight that blends the
// deformed point with the input, the axis, and an optional band [lower bound, upper bound] of the
// axis coordinate. A class supplies the deformation itself.
//
// The classes interleave these fields with their own, in the parameter table as in their chunks,
// so each class registers the tracks (through the Add helpers, at its places in the table) and
// saves and loads the fields itself. Track names are part of the file format.
class QorModifierAxial : public QorModifier {
public:
    static constexpr int32_t kAxisX = 0;
    static constexpr int32_t kAxisY = 1;
    static constexpr int32_t kAxisZ = 2;

    static constexpr int32_t kWeightEditId = 1487;
    static constexpr int32_t kWeightSpinnerId = 1496;
    static constexpr int32_t kBoundingEditId = 1493;
    static constexpr int32_t kUpperBoundEditId = 1494;
    static constexpr int32_t kUpperBoundSpinnerId = 1499;
    static constexpr int32_t kLowerBoundEditId = 1495;
    static constexpr int32_t kLowerBoundSpinnerId = 1500;

    QorModifierAxial(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);

    using QorModifier::CopyFrom;
    // The base copy, then the frame's fields.
    void CopyFrom(const QorModifier& other) override;

    // The frame's words: weight, axis, bounding, upperbound, lowerbound. A class tries its own
    // words, then hands the context on to this.
    int SetParameterFromScript(QorScriptContext& context) override;

    // Clamps the axis coordinate to the band when bounding is on, lets the class deform the point,
    // then blends: weight 0 gives the input back, weight 1 the full deformation; w is kept.
    QorVector DeformPoint(const QorVector& point) const override;

    double GetWeight() const { return weight_; }
    void SetWeight(double weight) { weight_ = weight; }
    // Not range-checked: the script words and the panel only produce 0, 1 and 2, and a loaded
    // value outside them reads the y coordinate.
    int32_t GetAxis() const { return axis_; }
    void SetAxis(int32_t axis) { axis_ = axis; }
    bool IsBounding() const { return bounding_ != 0; }
    void SetBounding(bool bounding) { bounding_ = bounding ? 1 : 0; }
    double GetUpperBound() const { return upperBound_; }
    void SetUpperBound(double bound) { upperBound_ = bound; }
    double GetLowerBound() const { return lowerBound_; }
    void SetLowerBound(double bound) { lowerBound_ = bound; }

    // The coordinate of the point along the axis.
    double AxisCoordinate(const QorVector& point) const;

protected:
    // The class's deformation of the point. axial is the point's axis coordinate, limited to the
    // band when bounding is on; overshoot is how far the point lay beyond the bound that limited
    // it (0 inside the band or without bounding).
    virtual QorVector DeformAlongAxis(const QorVector& point, double axial, double overshoot) const = 0;
    // True when the class's parameters leave every point exactly where it is, so that DeformPoint
    // returns the input without the rounding of the blend.
    virtual bool LeavesPointsUnchanged() const { return false; }

    // The texts of a failed axis word: no symbol or string after it, and any other value.
    struct AxisMessages {
        const char* missing;
        const char* other;
    };
    virtual AxisMessages GetAxisMessages() const { return {"[x,y,z] expected.", "[x,y,z] expected."}; }

    // The tracks, each added where the class's table order puts it.
    void AddWeightParameter();
    void AddBoundingParameter();
    // "Upper Bound", then "Lower Bound".
    void AddBoundParameters();
    // A track of the class's own, in the black every modifier track draws with.
    void AddDoubleTrack(const char* name, int32_t editId, int32_t spinnerId, double* field, double minimum,
                        double maximum, double defaultValue);
    void AddFlagTrack(const char* name, int32_t editId, uint8_t* field, double defaultValue);

    // The class's own float and bool words: 1 taken, -1 bad value, 0 none of them, so that the
    // class can hand the context on to the frame's words.
    struct FloatWord {
        const char* word;
        double* field;
    };
    struct FlagWord {
        const char* word;
        uint8_t* field;
    };
    static int SetWordsFromScript(QorScriptContext& context, std::initializer_list<FloatWord> floats,
                                  std::initializer_list<FlagWord> flags);

    // Re-binds the frame's tracks; a class binds its own after calling this.
    void BindParameters() override;

    // The class's stored fields around the frame's, in their order. The class chunk is: header |
    // modifier chunk | weight f64 | values f64 | axis i32 | flags u8 | bounding u8 | late flags u8 |
    // upper bound f64 | lower bound f64.
    struct StoredFields {
        std::vector<double*> values;
        std::vector<uint8_t*> flags;
        std::vector<uint8_t*> lateFlags;
    };
    virtual StoredFields GetStoredFields() { return {}; }
    int32_t GetAxialChunkSize() const;
    int SaveAxialChunk(uint8_t* buffer, int offset, uint16_t tag) const;
    // Reads every field before storing any, so that a damaged chunk changes none; then re-binds
    // the tracks.
    int LoadAxialChunk(const QorLoadBuffer& buffer, int offset, uint16_t tag);

private:
    double weight_ = 1.0;
    int32_t axis_ = kAxisY;
    uint8_t bounding_ = 0;
    double upperBound_ = 1.0;
    double lowerBound_ = -1.0;
};
