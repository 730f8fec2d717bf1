#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"

#include <cstdint>

// Every option of the POV-Ray export, saved with the scene so that the options travel with it;
// the program's path alone is not saved, since it describes the machine and not the scene. The
// writers and the export dialog read and change the fields directly; the record keeps no limits.
//
// Chunk 0x8700: header | output folder, file prefix (save form) | 371 option bytes, the fields
// below from currentFrameOnly on, in their order, packed: flags u8, integers i32, reals f64,
// colours 4 × f32.
class QorPOVExportSettings {
public:
    // The header and the option bytes; the two strings come on top.
    static constexpr int32_t kFixedSize = 379;
    static constexpr int32_t kOptionSize = kFixedSize - QorChunk::kHeaderSize;

    // The starting values; the program is looked for where POV-Ray installs.
    QorPOVExportSettings();

    // Every field back to its starting value.
    void Reset() { *this = QorPOVExportSettings(); }

    QorString GetExecutablePath() const { return executablePath_; }
    void SetExecutablePath(const QorString& path) { executablePath_ = path; }

    int32_t GetSaveSize(int flags) const;
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length. A chunk too short for its strings and
    // options (scenes saved before the exporter carry an empty one) keeps the record as it was;
    // bytes after the options are passed over. Only a damaged header fails.
    int Load(const QorLoadBuffer& buffer, int offset);

    // Calls visit on every saved option field in chunk order.
    template <typename Visit> void VisitOptions(Visit&& visit);

    QorString outputFolder;
    QorString filePrefix;
    uint8_t currentFrameOnly = 1;
    uint8_t createBatchFile = 1;
    int32_t startFrame = 0;
    int32_t endFrame = 100;
    int32_t frameStep = 1;
    int32_t indexDigits = 5;
    uint8_t generateTextures = 1;
    int32_t textureResolution = 256;
    int32_t nurbsTessellation = 4;
    int32_t cameraId = -1;
    int32_t floatDigits = 6;
    int32_t width = 320;
    int32_t height = 240;
    int32_t regionEndX = 320;
    int32_t regionEndY = 240;
    int32_t regionStartX = 1;
    int32_t regionStartY = 1;
    uint8_t renderRegion = 0;
    uint8_t antialiasing = 1;
    double antialiasingThreshold = 0.3;
    double antialiasingJitter = 1.0;
    int32_t antialiasingMethod = 0;
    int32_t antialiasingRays = 3;
    int32_t quality = 9;
    double adcBailout = 0.00392;
    double assumedGamma = 1.0;
    int32_t maxIntersections = 64;
    int32_t maxTraceLevel = 5;
    int32_t numberOfWaves = 10;
    int32_t characterSet = 0;
    int32_t noiseGenerator = 2;
    QorColor ambientLight{1.0f, 1.0f, 1.0f, 1.0f};
    QorColor backgroundColor{0.0f, 0.0f, 1.0f, 1.0f};
    QorColor iridWavelength{0.25f, 0.18f, 0.14f, 1.0f};
    uint8_t heightFields16 = 0;
    uint8_t radiosity = 0;
    double radiosityAdcBailout = 0.01;
    double radiosityBrightness = 1.0;
    int32_t radiosityCount = 35;
    double radiosityErrorBound = 1.8;
    double radiosityGrayThreshold = 0.0;
    double radiosityLowErrorFactor = 0.5;
    double radiosityMaxSample = -1.0;
    double radiosityMinimumReuse = 0.015;
    int32_t radiosityNearestCount = 5;
    int32_t radiosityRecursionLimit = 1;
    double radiosityPretraceStart = 0.08;
    double radiosityPretraceEnd = 0.04;
    uint8_t radiosityAlwaysSample = 1;
    uint8_t radiosityMedia = 0;
    uint8_t radiosityNormal = 0;
    uint8_t photons = 0;
    double photonSpacing = 1.0;
    int32_t photonCount = 0;
    int32_t photonGatherMin = 20;
    int32_t photonGatherMax = 100;
    int32_t photonMediaSteps = 0;
    double photonMediaFactor = 1.0;
    double photonJitter = 0.4;
    int32_t photonMaxTraceLevel = 5;
    double photonAdcBailout = 0.01;
    double photonAutostop = 0.5;
    double photonExpandPercent = 0.2;
    double photonExpandMin = 35.0;
    double photonRadius = 0.0;
    double photonRadiusMultiplier = 1.0;
    double photonMediaRadius = 0.0;
    double photonMediaRadiusMultiplier = 1.0;

private:
    QorString executablePath_;
};

template <typename Visit> void QorPOVExportSettings::VisitOptions(Visit&& visit) {
    visit(currentFrameOnly);
    visit(createBatchFile);
    visit(startFrame);
    visit(endFrame);
    visit(frameStep);
    visit(indexDigits);
    visit(generateTextures);
    visit(textureResolution);
    visit(nurbsTessellation);
    visit(cameraId);
    visit(floatDigits);
    visit(width);
    visit(height);
    visit(regionEndX);
    visit(regionEndY);
    visit(regionStartX);
    visit(regionStartY);
    visit(renderRegion);
    visit(antialiasing);
    visit(antialiasingThreshold);
    visit(antialiasingJitter);
    visit(antialiasingMethod);
    visit(antialiasingRays);
    visit(quality);
    visit(adcBailout);
    visit(assumedGamma);
    visit(maxIntersections);
    visit(maxTraceLevel);
    visit(numberOfWaves);
    visit(characterSet);
    visit(noiseGenerator);
    visit(ambientLight);
    visit(backgroundColor);
    visit(iridWavelength);
    visit(heightFields16);
    visit(radiosity);
    visit(radiosityAdcBailout);
    visit(radiosityBrightness);
    visit(radiosityCount);
    visit(radiosityErrorBound);
    visit(radiosityGrayThreshold);
    visit(radiosityLowErrorFactor);
    visit(radiosityMaxSample);
    visit(radiosityMinimumReuse);
    visit(radiosityNearestCount);
    visit(radiosityRecursionLimit);
    visit(radiosityPretraceStart);
    visit(radiosityPretraceEnd);
    visit(radiosityAlwaysSample);
    visit(radiosityMedia);
    visit(radiosityNormal);
    visit(photons);
    visit(photonSpacing);
    visit(photonCount);
    visit(photonGatherMin);
    visit(photonGatherMax);
    visit(photonMediaSteps);
    visit(photonMediaFactor);
    visit(photonJitter);
    visit(photonMaxTraceLevel);
    visit(photonAdcBailout);
    visit(photonAutostop);
    visit(photonExpandPercent);
    visit(photonExpandMin);
    visit(photonRadius);
    visit(photonRadiusMultiplier);
    visit(photonMediaRadius);
    visit(photonMediaRadiusMultiplier);
}
