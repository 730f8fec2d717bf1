#include "support/PinLoadedLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace vantor_test {

namespace {

int CollectName(dl_phdr_info* info, size_t /*size*/, void* data) {
    // The program itself has no name here; the kernel's vDSO has no file to open.
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (!name.empty() && name.find("linux-vdso") == std::string::npos)
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    return 0;
}

} // namespace

void PinLoadedLibraries() {
    // Names first: dlopen is not called while the loader's list is being walked.
    std::vector<std::string> names;
    dl_iterate_phdr(CollectName, &names);
    for (const std::string& name : names) {
        // NOLOAD only finds the library already there; NODELETE stays after the matching close.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
}

} // namespace vantor_test
