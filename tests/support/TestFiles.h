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

#ifdef VANTOR_TEST_CASES
// A file that once broke a reader, kept under tests/<folder>/cases, by its name.
inline std::string CasePath(const std::string& name) {
    return std::string(VANTOR_TEST_CASES) + "/" + name;
}
#endif

} // namespace vantor_test
