#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantor_test {

// Polls done every pollMs until it answers true; false once milliseconds have passed without.
bool WaitFor(const std::function<bool()>& done, int milliseconds, int pollMs = 10);

// The text of a file ("" when there is none).
std::string ReadText(const std::string& path);

// A program a test starts and watches, as the crash tests do: started without a shell, with the
// test's environment less the variables named in drop and plus set ("NAME=value"), its error
// output into errorsPath. Killed and reaped at the end when it still runs; every wait has a
// deadline.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& drop,
                 const std::vector<std::string>& set, const std::string& errorsPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Alive();
    // The wait status of the ended program, -1 when it did not end in time.
    int EndStatus(int milliseconds, int pollMs = 10);
    // The signal that ended the program, 0 when it did not end in time or ended otherwise.
    int EndSignal(int milliseconds, int pollMs = 10);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

} // namespace vantor_test
