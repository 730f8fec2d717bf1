// The irradiance cache of the global map: its reset before a frame, its growth, and the
// final-gather file (.yfg) that carries it between runs.

#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Returns false so that a caller can report and give up in a single return statement.
bool Fail(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kError);
    return false;
}

// The order of the fields is the file format. ReadSample must follow it exactly, and
// kCacheSampleBytes must equal the bytes written here, because CacheImage sizes its buffer by it.
int WriteSample(uint8_t* buffer, int offset, const QorIrradianceSample& sample) {
    for (double v : sample.position)
        offset = QorChunk::WriteDouble(buffer, offset, v);
    for (double v : sample.normal)
        offset = QorChunk::WriteDouble(buffer, offset, v);
    for (float v : sample.value)
        offset = QorChunk::WriteFloat(buffer, offset, v);
    for (const auto& gradient : sample.translational)
        for (float v : gradient)
            offset = QorChunk::WriteFloat(buffer, offset, v);
    for (const auto& gradient : sample.rotational)
        for (float v : gradient)
            offset = QorChunk::WriteFloat(buffer, offset, v);
    return QorChunk::WriteDouble(buffer, offset, sample.harmonicDistance);
}

// Each read starts at the offset the one before returned, and LoadCacheBytes tests only the last
// offset, once per record.
int ReadSample(const QorLoadBuffer& buffer, int offset, QorIrradianceSample& sample) {
    for (double& v : sample.position)
        offset = QorChunk::ReadDouble(buffer, offset, v);
    for (double& v : sample.normal)
        offset = QorChunk::ReadDouble(buffer, offset, v);
    for (float& v : sample.value)
        offset = QorChunk::ReadFloat(buffer, offset, v);
    for (auto& gradient : sample.translational)
        for (float& v : gradient)
            offset = QorChunk::ReadFloat(buffer, offset, v);
    for (auto& gradient : sample.rotational)
        for (float& v : gradient)
            offset = QorChunk::ReadFloat(buffer, offset, v);
    return QorChunk::ReadDouble(buffer, offset, sample.harmonicDistance);
}

bool Finite3(const double* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Takes the array by reference so that its length is deduced; a pointer would not compile here.
template <typename T, size_t N> bool AllFinite(const T (&v)[N]) {
    return std::all_of(v, v + N, [](T x) { return std::isfinite(x); });
}

} // namespace

// Decides whether a record from a file may enter the cache: its numbers must be finite, the
// harmonic distance above zero and the normal not the zero vector. One failing record makes
// LoadCacheBytes reject the whole file.
bool QorIsSoundSample(const QorIrradianceSample& sample) {
    if (!AllFinite(sample.position) || !AllFinite(sample.normal) || !AllFinite(sample.value) ||
        !std::isfinite(sample.harmonicDistance) || !(sample.harmonicDistance > 0.0))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!AllFinite(sample.translational[i]) || !AllFinite(sample.rotational[i]))
            return false;
    }
    return sample.normal[0] != 0.0 || sample.normal[1] != 0.0 || sample.normal[2] != 0.0;
}

// Takes ownership of the new tree and deletes the old one, so pointers to samples of the old tree
// must not be used afterwards. Passing the current tree would leave cache_ pointing at freed
// memory.
void QorGlobalMap::ReplaceCache(QorSampleOctree* cache, int32_t count) {
    delete cache_;
    cache_ = cache;
    cacheCount_ = count;
}

// Starts an empty tree around the photons, or around the cube of the given reach when there are
// fewer than 9 photons. The half size is the largest full extent, which leaves a margin: photons
// spanning 4 by 2 by 1 give a cube 8 wide about their centre.
void QorGlobalMap::ResetCache(double reach) {
    double lo[3] = {-reach, -reach, -reach};
    double hi[3] = {reach, reach, reach};
    const QorPhotonArray& photons = GetPhotons();
    if (photons.GetCount() >= 9) {
        for (int axis = 0; axis < 3; ++axis) {
            // Both bounds start at the first photon instead of at the reach, which would otherwise
            // stay in the result; the loop can then begin at 1.
            lo[axis] = hi[axis] = photons.GetPhoton(0).position[axis];
            for (int32_t i = 1; i < photons.GetCount(); ++i) {
                lo[axis] = std::min(lo[axis], static_cast<double>(photons.GetPhoton(i).position[axis]));
                hi[axis] = std::max(hi[axis], static_cast<double>(photons.GetPhoton(i).position[axis]));
            }
        }
    }
    const double half = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    ReplaceCache(new QorSampleOctree((lo[0] + hi[0]) / 2.0, (lo[1] + hi[1]) / 2.0, (lo[2] + hi[2]) / 2.0, half), 0);
}

// Owns the sample from the call on, whatever it returns: after false the sample is gone and the
// caller must not touch it.
bool QorGlobalMap::InsertSample(QorIrradianceSample* sample) {
    if (cache_ == nullptr || cacheCount_ >= kMaxCacheSamples) {
        delete sample;
        return false;
    }
    // Insert has already released a sample it refuses, so deleting it here would free it twice.
    if (!cache_->Insert(sample))
        return false;
    // A split at the depth limit may drop an entry; the count is then one high, which only makes
    // the cap come a sample early.
    ++cacheCount_;
    return true;
}

bool QorGlobalMap::CacheImage(std::vector<uint8_t>& bytes) const {
    if (cache_ == nullptr)
        return false;
    // Counted afresh from the tree, because cacheCount_ can be higher than what the tree holds,
    // and a reader requires the count to match the file size exactly.
    const int32_t count = cache_->CountSamples();
    std::vector<QorIrradianceSample*> samples;
    cache_->CollectSamples(samples);
    if (static_cast<size_t>(count) != samples.size() || count > kMaxCacheSamples)
        return false;
    // The header written below takes 40 bytes: 4 for the magic, 4 for the count and 32 for the
    // centre and half size as four doubles. kCacheHeaderBytes has to agree.
    bytes.assign(static_cast<size_t>(kCacheHeaderBytes) + static_cast<size_t>(kCacheSampleBytes) * samples.size(), 0);
    int offset = QorChunk::WriteUInt32(bytes.data(), 0, kCacheFileMagic);
    offset = QorChunk::WriteUInt32(bytes.data(), offset, static_cast<uint32_t>(count));
    for (int axis = 0; axis < 3; ++axis)
        offset = QorChunk::WriteDouble(bytes.data(), offset, cache_->GetCentre()[axis]);
    offset = QorChunk::WriteDouble(bytes.data(), offset, cache_->GetHalfSize());
    for (const QorIrradianceSample* sample : samples)
        offset = WriteSample(bytes.data(), offset, *sample);
    return true;
}

bool QorGlobalMap::SaveCache(const QorString& name) const {
    std::vector<uint8_t> bytes;
    if (!CacheImage(bytes))
        return false;
    // Written whole to a temporary file and renamed, so a failed save leaves the old file.
    if (name.IsEmpty() || !QorWriteWholeFile(name.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size())))
        return Fail("The file couln't not be open.");
    return true;
}

bool QorGlobalMap::LoadCache(const QorString& name) {
    std::vector<uint8_t> bytes;
    // A file larger than the biggest cache is refused before it is read.
    if (name.IsEmpty() || !QorReadWholeFile(name.ToStdString(), bytes, kMaxCacheFileSize))
        return Fail("The file couln't not be open.");
    return LoadCacheBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The size is bounded before it is narrowed to 32 bits for the buffer. On a false return the
// present cache is untouched.
bool QorGlobalMap::LoadCacheBytes(const uint8_t* data, int64_t size) {
    if (size < 0 || size > kMaxCacheFileSize)
        return Fail("Incorrect file type.");
    const QorLoadBuffer buffer(data, static_cast<int32_t>(size));
    uint32_t magic = 0, count = 0;
    if (QorChunk::ReadUInt32(buffer, 0, magic) == QOR_LOAD_FAILED || magic != kCacheFileMagic)
        return Fail("Incorrect file type.");
    if (QorChunk::ReadUInt32(buffer, 4, count) == QOR_LOAD_FAILED)
        return Fail("Incorrect file type.");
    // An empty cache file fails without a message box, unlike the other refusals here.
    if (count == 0)
        return false;
    // The count must be what the file holds, exactly; only then is anything allocated.
    if (count > static_cast<uint32_t>(kMaxCacheSamples) ||
        size != kCacheHeaderBytes + int64_t{kCacheSampleBytes} * static_cast<int64_t>(count))
        return Fail("Incorrect file type.");
    double root[4] = {};
    int offset = 8;
    for (double& v : root)
        offset = QorChunk::ReadDouble(buffer, offset, v);
    if (offset == QOR_LOAD_FAILED || !Finite3(root) || !std::isfinite(root[3]))
        return Fail("Incorrect file type.");

    // Built apart and swapped in at the end, so a damaged record leaves the old cache.
    auto cache = std::make_unique<QorSampleOctree>(root[0], root[1], root[2], root[3]);
    int32_t filed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The pointer frees the sample if the record is rejected; release hands it to Insert only
        // after the checks have passed.
        auto sample = std::make_unique<QorIrradianceSample>();
        offset = ReadSample(buffer, offset, *sample);
        if (offset == QOR_LOAD_FAILED || !QorIsSoundSample(*sample))
            return Fail("Incorrect file type.");
        // Records that cannot be filed are dropped (Insert releases them).
        if (cache->Insert(sample.release()))
            ++filed;
    }
    // The count is that of the samples actually filed, which may be lower than the header's.
    ReplaceCache(cache.release(), filed);
    return true;
}
