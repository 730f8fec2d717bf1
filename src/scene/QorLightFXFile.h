#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QorLightFX;

// Light-effect files (.yfx): the magic "YFX1", the little-endian unsigned 32-bit length L of what
// follows, then exactly the light's effect chunk as QorLightFX::Save writes it. No trailing byte,
// no checksum.
//
// A file is read and checked whole before the settings change: a length beyond the data, a chunk
// of another tag or version, a chunk whose own length is not L or a damaged chunk all refuse the
// file and leave the settings as they were.
namespace QorLightFXFile {

enum class Result : int32_t { kOk, kCannotOpen, kIncorrectType };

constexpr char kMagic[4] = {'Y', 'F', 'X', '1'};
constexpr int32_t kHeaderSize = 8;
// Far above any real effect table with keys, so that a damaged length never drives an allocation.
constexpr int64_t kMaxFileSize = int64_t(64) << 20;

// The message boxes' texts.
constexpr const char* kCannotOpenText = "The LightFX file couln't not be open.";
constexpr const char* kIncorrectTypeText = "Incorrect file type.";
// The file dialogs' filter, in the prompts' '|' form.
constexpr const char* kFilter = "YFX Files (*.yfx)|*.yfx|All Files (*.*)|*.*||";

// The message for a failed result; null for kOk.
const char* GetMessage(Result result);

std::vector<uint8_t> Encode(const QorLightFX& effects);
// kOk with the file's settings and tracks in effects; kIncorrectType with effects unchanged.
Result Decode(const uint8_t* data, size_t size, QorLightFX& effects);

// kCannotOpen when the file cannot be read (or is larger than kMaxFileSize).
Result Read(const std::string& path, QorLightFX& effects);
// Written to a temporary file and renamed over the target, so a failed write keeps the old file;
// kCannotOpen when it fails.
Result Write(const std::string& path, const QorLightFX& effects);

} // namespace QorLightFXFile
