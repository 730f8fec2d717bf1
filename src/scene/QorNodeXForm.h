#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

// The transform block of a scene node: translate, rotate (degrees) and scale, the pivot that
// rotation and scaling operations turn about, and the visible flag, each component an animatable
// track; plus the matrices derived from them. The local matrix is L = T × Rx × Ry × Rz × S: a
// point is scaled, turned about Z, then Y, then X, then moved. The pivot does not enter L.
//
// The matrices are rebuilt only by UpdateMatrices; the setters and the move, rotate and scale
// operations change the parameters alone.
//
// Chunk 0x1220: header | track table 0x9000 | translate, rotate, scale, pivot (4 f64 each) |
// visible u8 | local, inverse local, rotation, inverse rotation matrices (16 f64 row by row each).
class QorNodeXForm : public QorAnimatable {
public:
    // The bytes that follow the track table in the chunk.
    static constexpr int32_t kFieldsSize = 4 * 32 + 1 + 4 * 128;

    QorNodeXForm();
    ~QorNodeXForm() override;

    void SetTranslate(double x, double y, double z, double w);
    void SetRotate(double x, double y, double z, double w);
    void SetScale(double x, double y, double z, double w);
    void SetPivot(double x, double y, double z, double w);
    void SetVisible(bool visible) { visible_ = visible ? 1 : 0; }
    // Drops the keys of every track but the visible one: for a placement baked into the geometry,
    // which the old keys would otherwise lay on top of again at the next time applied.
    void ClearPlacementKeys();

    const QorVector& GetTranslate() const { return translate_; }
    const QorVector& GetRotate() const { return rotate_; }
    const QorVector& GetScale() const { return scale_; }
    const QorVector& GetPivot() const { return pivot_; }
    bool IsVisible() const { return visible_ != 0; }

    QorMatrix GetMatrix() const { return local_; }
    QorMatrix GetInverseMatrix() const { return inverseLocal_; }
    QorMatrix GetRotationMatrix() const { return rotation_; }
    QorMatrix GetInverseRotationMatrix() const { return inverseRotation_; }

    // Rebuilds the four matrices from the parameters. A local matrix that cannot be inverted (a
    // scale of 0 on an axis) gets the inverse that undoes what can be undone: the zero scale
    // factors stay 0, so nothing downstream ever meets an infinity or NaN.
    void UpdateMatrices();

    // Moves the node and its pivot.
    void Translate(double dx, double dy, double dz);
    // The offset turned by the current rotation (the node's own axes) moves node and pivot.
    void TranslateLocal(const QorVector& offset);
    void MovePivot(double dx, double dy, double dz);
    void MovePivotLocal(const QorVector& offset);

    // Turns by the angles (degrees) about the world axes around the pivot; the position swings
    // around it.
    void Rotate(const QorVector& angles);
    // The same about the node's own axes.
    void RotateLocal(const QorVector& angles);
    // About the world axes around the given centre.
    void RotateAboutPoint(const QorVector& angles, const QorVector& centre);

    // Multiplies the scale factors and moves the position away from (or toward) the centre; the
    // translate w takes the centre's w.
    void ScaleAboutPivot(double sx, double sy, double sz);
    void ScaleAboutPoint(double sx, double sy, double sz, const QorVector& centre);

    // What the transform holds outside its tracks' keys, as CopyFrom takes it: the four vectors
    // (the values the tracks drive), the visible flag and the four matrices.
    struct Fields {
        QorVector translate, rotate, scale, pivot;
        uint8_t visible = 1;
        QorMatrix local, inverseLocal, rotation, inverseRotation;
    };
    Fields GetFields() const;
    void SetFields(const Fields& fields);

    // The tracks, the four vectors, the visible flag and the four matrices; the tracks drive this
    // transform's own fields afterwards.
    void CopyFrom(const QorNodeXForm& other);
    // The tracks' keys and the fields exchanged with the other's, allocating nothing; each table
    // keeps its tracks, bound to its own fields.
    void Swap(QorNodeXForm& other) noexcept;
    QorNodeXForm* Clone() const;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the transform kept. A damaged chunk (cut
    // short, a damaged track table, a value that is not a finite number) fails with
    // QOR_LOAD_FAILED and leaves the transform as it was. The stored matrices are taken as they
    // are, and the loaded tracks are bound to the fields again by name.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    void BindTracks();

    QorVector translate_{0.0, 0.0, 0.0, 0.0};
    QorVector rotate_{0.0, 0.0, 0.0, 0.0};
    QorVector scale_{1.0, 1.0, 1.0, 0.0};
    QorVector pivot_{0.0, 0.0, 0.0, 1.0};
    uint8_t visible_ = 1;
    QorMatrix local_ = MatrixIdentity();
    QorMatrix inverseLocal_ = MatrixIdentity();
    QorMatrix rotation_ = MatrixIdentity();
    QorMatrix inverseRotation_ = MatrixIdentity();
};
