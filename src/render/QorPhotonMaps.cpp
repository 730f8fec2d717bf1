/*
 * Gives each kind of map its defaults, packs photons for the store, and saves and loads the
 * settings as tagged chunks. A plain map's chunk wraps one settings chunk; the global map's has
 * the same settings chunk followed by a block of gather values. The photons are not in these
 * chunks but in a file of their own, which saving or loading the settings also writes or reads
 * when the automatic flags ask for it. The loaders read into locals and assign only once
 * everything has been read.
 */
#include "render/QorPhotonMaps.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkValues.h"

namespace {

// Holds just the settings that differ between the maps; the constructor leaves the others at the
// class's own initial values.
struct Defaults {
    uint8_t convex, storedirect, filter, projectionmaps;
    int32_t searchcount;
    double searchradius, searchdensity;
    const char* file;
};

// Global, caustics, media.
constexpr Defaults kDefaults[3] = {
    {1, 1, 0, 0, 512, 0.25, 0.01, "GlobalMap.ypm"},
    {0, 0, 1, 1, 64, 0.1, 0.005, "CausticsMap.ypm"},
    {0, 0, 1, 1, 64, 0.1, 0.005, "MediaMap.ypm"},
};

constexpr uint16_t kFinalGatherTagBase = 0x7100;

} // namespace

// LoadSettings may later replace kind with the value from a chunk, while classKind_ keeps the one
// given here.
QorPhotonMap::QorPhotonMap(int32_t kindOfMap) : kind(kindOfMap), classKind_(kindOfMap) {
    // A kind outside 0 to 2 takes the first row, though the member keeps the number it was given:
    // 7 stays 7 with the global defaults.
    const Defaults& d = kDefaults[kindOfMap >= 0 && kindOfMap <= 2 ? kindOfMap : 0];
    convex = d.convex;
    storedirect = d.storedirect;
    filter = d.filter;
    projectionmaps = d.projectionmaps;
    searchcount = d.searchcount;
    searchradius = d.searchradius;
    searchdensity = d.searchdensity;
    file_ = QorString(d.file);
    photons_.Init(10000);
}

QorPhotonMap::~QorPhotonMap() {
    photons_.Free();
}

void QorPhotonMap::ResetPhotons() {
    photons_.Init(256);
}

// Narrows positions to float and each direction to two bytes. Flags and precomputed values stay as
// QorPhoton's own construction leaves them.
QorPhoton QorPhotonMap::MakePhoton(const double* position, const double* normal, const double* incidence,
                                   const float* power) {
    QorPhoton photon;
    for (int i = 0; i < 3; ++i) {
        photon.position[i] = static_cast<float>(position[i]);
        photon.power[i] = power[i];
    }
    QorPhotonDirection::Encode(normal[0], normal[1], normal[2], photon.normal[0], photon.normal[1]);
    QorPhotonDirection::Encode(incidence[0], incidence[1], incidence[2], photon.incidence[0], photon.incidence[1]);
    return photon;
}

// The searchdensity setting is the merge radius: the distance within which the store may join
// near-duplicates once it is full.
void QorPhotonMap::StorePhoton(const double* position, const double* normal, const double* incidence,
                               const float* power) {
    photons_.Store(MakePhoton(position, normal, incidence, power), searchdensity);
}

// The order and width of the fields are the format, and LoadSettings must read them in step; its
// six-byte read takes the six flags written by the loop. The header goes first with its length, so
// a new field must be counted in GetSettingsSize as well.
int QorPhotonMap::SaveSettings(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kSettingsTag, GetSettingsSize());
    offset = QorChunk::WriteInt32(buffer, offset, kind);
    for (uint8_t flag : {enable, lock, convex, fixed, storedirect, filter})
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    offset = QorChunk::WriteInt32(buffer, offset, searchcount);
    offset = QorChunk::WriteDouble(buffer, offset, searchradius);
    offset = QorChunk::WriteDouble(buffer, offset, searchdensity);
    offset = QorChunk::WriteInt32(buffer, offset, lightiterations);
    offset = QorChunk::WriteDouble(buffer, offset, cooef);
    offset = QorChunk::WriteUInt8(buffer, offset, autoload);
    offset = QorChunk::WriteUInt8(buffer, offset, autosave);
    offset = file_.Save(buffer, offset);
    // Saving the settings thus also writes the photon file. The result is ignored: a failure shows
    // its message, and the chunk and the returned offset stay the same.
    if (autosave != 0 && !file_.IsEmpty())
        SaveFile(file_);
    return offset;
}

int QorPhotonMap::LoadSettings(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int at = QOR_LOAD_FAILED;
    if (!QorChunk::Open(buffer, offset, kSettingsTag, header, chunk, at))
        return at;
    // Read whole into a copy first, so a damaged chunk changes nothing.
    int32_t newKind = 0, newCount = 0, newIterations = 0;
    uint8_t flags[6] = {};
    double radius = 0.0, density = 0.0, scale = 0.0;
    uint8_t load = 0, save = 0;
    QorString name;
    // Each read starts where the last one ended, and the position is checked only around the name,
    // so this relies on every reader handing a failed position on.
    at = QorChunk::ReadInt32(chunk, at, newKind);
    at = QorChunk::ReadBytes(chunk, at, flags, 6);
    at = QorChunk::ReadInt32(chunk, at, newCount);
    at = QorChunk::ReadFiniteDouble(chunk, at, radius);
    at = QorChunk::ReadFiniteDouble(chunk, at, density);
    at = QorChunk::ReadInt32(chunk, at, newIterations);
    at = QorChunk::ReadFiniteDouble(chunk, at, scale);
    at = QorChunk::ReadUInt8(chunk, at, load);
    at = QorChunk::ReadUInt8(chunk, at, save);
    if (at != QOR_LOAD_FAILED)
        at = name.Load(chunk, at);
    if (at == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    kind = newKind;
    enable = flags[0];
    lock = flags[1];
    convex = flags[2];
    fixed = flags[3];
    storedirect = flags[4];
    filter = flags[5];
    searchcount = newCount;
    searchradius = radius;
    searchdensity = density;
    lightiterations = newIterations;
    cooef = scale;
    autoload = load;
    autosave = save;
    file_ = name;
    // The file is read after the settings are in place, and its result is ignored: a missing
    // photon file does not make the scene's chunk fail.
    if (followFiles && autoload != 0 && !file_.IsEmpty())
        LoadFile(file_);
    // The chunk's stated end is returned, not the last position read, so a longer chunk is stepped
    // over whole.
    return header.end;
}

int32_t QorPhotonMap::GetSaveSize(int) const {
    return QorChunk::kHeaderSize + GetSettingsSize();
}

// The qualified call bypasses overrides, so the length describes the plain layout written by Save
// above the settings, even for a class that has its own GetSaveSize.
int QorPhotonMap::SaveOuter(uint8_t* buffer, int offset) const {
    return QorChunk::WriteHeader(buffer, offset, GetTag(), QorPhotonMap::GetSaveSize(0));
}

int QorPhotonMap::Save(uint8_t* buffer, int offset) const {
    offset = SaveOuter(buffer, offset);
    return SaveSettings(buffer, offset);
}

int QorPhotonMap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int at = QOR_LOAD_FAILED;
    if (!QorChunk::Open(buffer, offset, GetTag(), header, chunk, at))
        return at;
    // Scenes saved before the maps had settings carry the chunk empty: they keep the defaults.
    if (at == header.end)
        return header.end;
    // Reading goes on at the outer chunk's end, wherever the inner one stopped.
    return LoadSettings(chunk, at) == QOR_LOAD_FAILED ? QOR_LOAD_FAILED : header.end;
}

QorGlobalMap::QorGlobalMap() : QorPhotonMap(kGlobal) {}

// The map owns its cache; deleting a null pointer does nothing, so a map without one needs no
// test.
QorGlobalMap::~QorGlobalMap() {
    delete cache_;
}

// Of the 66 bytes, 58 are the fixed fields Save writes around the file name: 8 flags, 4 for
// samples, 40 for five doubles, 2 more flags and 4 for output. A new field must raise the
// constant, or the stated length falls short.
int32_t QorGlobalMap::GetSaveSize(int) const {
    return GetSettingsSize() + gatherFile.GetSaveSize(0) + 66;
}

// The gather block follows the settings chunk directly, in the order Load reads it. The settings
// may write the photon file on the way, and the cache file comes last.
int QorGlobalMap::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kFinalGatherTagBase, GetSaveSize(0));
    offset = SaveSettings(buffer, offset);
    for (uint8_t flag :
         {irradianceenable, irradiancelock, gatherEnable, gatherLock, viewcache, gradients, direct, photonmap})
        offset = QorChunk::WriteUInt8(buffer, offset, flag);
    offset = QorChunk::WriteInt32(buffer, offset, samples);
    for (double value : {allowedweight, requiredweight, mindistance, maxangle, maxradius})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    offset = QorChunk::WriteUInt8(buffer, offset, gatherAutoload);
    offset = QorChunk::WriteUInt8(buffer, offset, gatherAutosave);
    offset = gatherFile.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, output);
    // A failed cache file shows its message and leaves the chunk as written.
    if (gatherAutosave != 0 && !gatherFile.IsEmpty())
        SaveCache(gatherFile);
    return offset;
}

int QorGlobalMap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int at = QOR_LOAD_FAILED;
    if (!QorChunk::Open(buffer, offset, kFinalGatherTagBase, header, chunk, at))
        return at;
    if (at == header.end)
        return header.end;
    // The block behind the settings is read before either part is taken.
    QorChunkHeader inner;
    // This header is read only to learn where the settings chunk ends, which is where the gather
    // block starts; LoadSettings opens the same chunk again from its beginning.
    if (QorChunk::ReadHeader(chunk, at, inner) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    int block = inner.end;
    uint8_t flags[8] = {};
    int32_t newSamples = 0, newOutput = 0;
    double weights[5] = {};
    uint8_t load = 0, save = 0;
    QorString name;
    block = QorChunk::ReadBytes(chunk, block, flags, 8);
    block = QorChunk::ReadInt32(chunk, block, newSamples);
    for (double& value : weights)
        block = QorChunk::ReadFiniteDouble(chunk, block, value);
    block = QorChunk::ReadUInt8(chunk, block, load);
    block = QorChunk::ReadUInt8(chunk, block, save);
    if (block != QOR_LOAD_FAILED)
        block = name.Load(chunk, block);
    block = QorChunk::ReadInt32(chunk, block, newOutput);
    // LoadSettings assigns members and may read the photon file, so it runs last and only if the
    // block was sound. Called earlier, it would leave new settings beside old gather values when
    // the block turned out damaged. Nothing after this point can make the load fail.
    if (block == QOR_LOAD_FAILED || LoadSettings(chunk, at) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    irradianceenable = flags[0];
    irradiancelock = flags[1];
    gatherEnable = flags[2];
    gatherLock = flags[3];
    viewcache = flags[4];
    gradients = flags[5];
    direct = flags[6];
    photonmap = flags[7];
    samples = newSamples;
    allowedweight = weights[0];
    requiredweight = weights[1];
    mindistance = weights[2];
    maxangle = weights[3];
    maxradius = weights[4];
    gatherAutoload = load;
    gatherAutosave = save;
    gatherFile = name;
    output = newOutput;
    // As with the photon file, a cache that cannot be read does not fail the chunk.
    if (followFiles && gatherAutoload != 0 && !gatherFile.IsEmpty())
        LoadCache(gatherFile);
    return header.end;
}
