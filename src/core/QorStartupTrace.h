#pragma once

// A hook that hears every engine object of the start-up as it is constructed and destroyed, so a
// test can check both orders. None is installed in the program.
namespace QorStartupTrace {

using Hook = void (*)(const char* object, bool constructed);

void SetHook(Hook hook);
void Note(const char* object, bool constructed);

// Placed right before the member it names: constructed just before it, destroyed just after it.
struct Mark {
    explicit Mark(const char* object) : name(object) { Note(name, true); }
    ~Mark() { Note(name, false); }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    const char* name;
};

} // namespace QorStartupTrace
