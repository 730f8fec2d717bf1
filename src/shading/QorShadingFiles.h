#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QorResource;

// The one-resource files of shaders (.yvs, "YVS1", chunk 0x5100) and materials (.yvm, "YVM1",
// chunk 0x5200): a 4-byte magic, the 32-bit length of the chunk, and the resource's chunk.
namespace QorShadingFiles {
constexpr char kShaderMagic[4] = {'Y', 'V', 'S', '1'};
constexpr char kMaterialMagic[4] = {'Y', 'V', 'M', '1'};
// Files beyond this size are refused before they are read.
constexpr int64_t kMaxFileSize = int64_t{256} * 1024 * 1024;

std::vector<uint8_t> Image(const QorResource& resource, const char magic[4]);
// Loads the resource from a file image: the magic, the stated length (within the bytes) and the
// chunk's tag are checked first, and a chunk that fails to load fails the whole. Callers load
// into a fresh resource, so a damaged file changes nothing they hold.
bool Load(QorResource& resource, const uint8_t* data, size_t size, const char magic[4], uint16_t tag);
} // namespace QorShadingFiles
