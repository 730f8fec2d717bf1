#pragma once

#include "dialogs/textures/CQorEditTextureDialog.h"

// The layouts of the texture dialogs: their rows, preview and commit style, written once.
namespace QorTextureDialogTemplates {

extern const QorTextureDialogTemplate kBitmap;
extern const QorTextureDialogTemplate kHDR;
extern const QorTextureDialogTemplate kEXR;
extern const QorTextureDialogTemplate kHeightMap;
extern const QorTextureDialogTemplate kMovie;
extern const QorTextureDialogTemplate kChecker;
extern const QorTextureDialogTemplate kRamp;
extern const QorTextureDialogTemplate kTile;
extern const QorTextureDialogTemplate kWaves;
extern const QorTextureDialogTemplate kNoise;
extern const QorTextureDialogTemplate kNoise3D;
extern const QorTextureDialogTemplate kTurbulence;
extern const QorTextureDialogTemplate kColorMap;
extern const QorTextureDialogTemplate kChecker3D;
extern const QorTextureDialogTemplate kMarble3D;
extern const QorTextureDialogTemplate kGranite3D;
extern const QorTextureDialogTemplate kWood3D;
// The rows of the noise family that edit the noise block.
extern const std::vector<QorParameterDialogRow> kNoiseRows;
// The rows of the Waves dialog that edit the current wave.
extern const std::vector<QorParameterDialogRow> kWaveRows;

// The file choices of the image dialogs: default extension and filter.
struct FileChoice {
    const char* extension;
    const char* filter;
};
extern const FileChoice kBitmapFiles;
extern const FileChoice kHDRFiles;
extern const FileChoice kEXRFiles;
extern const FileChoice kMovieFiles;
extern const FileChoice kHeightMapFiles;

} // namespace QorTextureDialogTemplates
