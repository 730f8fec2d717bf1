#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor_test {

// The temporary folder of this test run (created on first use).
const std::string& TestRoot();
void RemoveTestRoot();

// A fresh, empty folder below the test root, unique per call.
std::string MakeTempDir(const std::string& hint = "t");

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Bytes from a hex text such as "10 10 00 00"; blanks are ignored.
std::vector<uint8_t> Hex(const std::string& text);

// A path the build wrote beside this test program ("<program>.<key>": cases, program, crash_probe, …).
// Read at run time, so no object file holds the clone's folder and every clone shares the compiler cache.
const std::string& BuildPath(const std::string& key);

// A file that once broke a reader, kept under tests/<folder>/cases, by its name.
inline std::string CasePath(const std::string& name) { return BuildPath("cases") + "/" + name; }

} // namespace vantor_test
