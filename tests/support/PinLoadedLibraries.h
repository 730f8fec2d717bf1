#pragma once

namespace vantor_test {

// Marks every shared library loaded now as never to be unloaded (RTLD_NODELETE). Under LeakSanitizer:
// a library unloaded before the leak check at exit (Mesa's GLX and DRI driver go when the display is
// closed) leaves its blocks with stacks that name no library, so lsan.supp cannot suppress them by
// library, and the blocks its globals still held are reported as lost. Kept, both stay nameable.
void PinLoadedLibraries();

} // namespace vantor_test
