#pragma once
// Records the programs that would be started instead of starting them.

#include <string>
#include <vector>

#include "platform/shell/shell_open.h"

namespace vlx::test {

class TLaunchRecorder final {
public:
    TLaunchRecorder() {
        previous = platform::SetProgramLauncher([this](const std::vector<std::string>& arguments, bool) {
            Calls.push_back(arguments);
            return Result;
        });
    }
    ~TLaunchRecorder() { platform::SetProgramLauncher(previous); }
    TLaunchRecorder(const TLaunchRecorder&) = delete;
    TLaunchRecorder& operator=(const TLaunchRecorder&) = delete;

    std::vector<std::vector<std::string>> Calls;
    DWORD Result = ERROR_SUCCESS;  // what each start reports

private:
    platform::TProgramLauncher previous;
};

}  // namespace vlx::test
