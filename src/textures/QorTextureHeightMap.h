#pragma once

#include "core/QorString.h"
#include "textures/QorTextureDefinition.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint16_t QOR_CHUNK_TEXTURE_HEIGHT_MAP = 0x5085;

// A grid of heights, row after row, column index fastest.
struct QorHeightGrid {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> heights;
};

// "2D Height Map": a height file shown as grey values, each height divided by the largest. The
// file's extension chooses the reader: "tga" (a 16-bit height as G + 256 · R), "ter" (Terragen,
// the red component) or "hdr" (a text header "width height" beside a raw little-endian float32
// array in the file of the same name ending in "bin").
//
// Chunk 0x5085: header | definition chunk 0x6000 | file name | path | width i32 | height i32.
// Length = definition size + both strings' sizes + 16. The heights are read from the file again
// when the chunk is loaded or the definition copied.
//
// The grid in memory is never changed: a new file makes a new grid and swaps it in.
class QorTextureHeightMap : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x104;

    explicit QorTextureHeightMap(QorTexture* owner);
    ~QorTextureHeightMap() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    // Shares the loaded heights instead of reading the file again.
    QorTextureDefinition* Duplicate(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length; a damaged one changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "load" file [path]; answers 1 even when the file could not be read.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override;
    QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples, bool acrossU,
                              bool acrossV) const override;

    // Clears the names, then reads the file named by fileName alone (a relative name is taken in
    // the data folder; the path is only stored). On success the new grid replaces the old one, the
    // names are stored as given and the heights are divided by the largest (left as read when
    // that is 0 or below). On failure the old grid stays.
    bool LoadHeights(const QorString& fileName, const QorString& path);
    // The reading alone, for any of the three formats; false for an unknown extension or a file
    // that is missing, damaged, or larger than the picture limit.
    static bool ReadHeights(const std::string& file, QorHeightGrid& grid);

    const QorString& GetFileName() const { return fileName_; }
    const QorString& GetPath() const { return path_; }
    int32_t GetWidth() const { return grid_ != nullptr ? grid_->width : 0; }
    int32_t GetHeight() const { return grid_ != nullptr ? grid_->height : 0; }
    std::shared_ptr<const QorHeightGrid> GetGrid() const { return grid_; }

private:
    std::shared_ptr<const QorHeightGrid> grid_;
    QorString fileName_;
    QorString path_;
};
