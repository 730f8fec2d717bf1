#include "support/TestDisplay.h"

#include <cstdlib>
#include <string>

namespace vantor_test {

void UseAllottedDisplay() {
    // ctest names each allotted resource as "id:<id>,slots:<n>"; the pool's ids are display numbers.
    const char* allotted = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (allotted == nullptr)
        return;
    const std::string text(allotted);
    const std::string key = "id:";
    if (text.compare(0, key.size(), key) != 0)
        return;
    const std::string id = text.substr(key.size(), text.find(',') - key.size());
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return;
    setenv("DISPLAY", (":" + id).c_str(), 1);
}

} // namespace vantor_test
