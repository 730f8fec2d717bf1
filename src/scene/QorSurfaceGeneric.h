#pragma once

#include "scene/QorSurface.h"

// The empty surface of kind 0 that every Object and Curves resource carries; it adds nothing to
// the base.
//
// Chunk 0x2230: header (length: the base chunk's + 8) | the complete base chunk 0x2100.
class QorSurfaceGeneric : public QorSurface {
public:
    explicit QorSurfaceGeneric(QorSurfaceInfoList* list);
    ~QorSurfaceGeneric() override;

    using QorSurface::CopyFrom;

    QorSurfaceGeneric* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length; damage fails with
    // QOR_LOAD_FAILED and leaves the surface as it was.
    int Load(const QorLoadBuffer& buffer, int offset) override;
};
