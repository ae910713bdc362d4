// The start-up sets the hook to the window framework's count of marked
// instances; while it is not set (a start without a screen, tools),
// another instance is a process of the same user that runs the same program
// file.

#include "foundation/single_instance.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vlx {

namespace {

std::string LinkTarget(const std::string& link) {
    std::string buffer(4096, '\0');
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

}  // namespace

std::function<bool()> OtherInstanceHook;

bool IsOtherInstanceRunning() {
    if (OtherInstanceHook) return OtherInstanceHook();
    const std::string self = LinkTarget("/proc/self/exe");
    if (self.empty()) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    const std::string ownPid = std::to_string(getpid());
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == ownPid) continue;
        // Processes of other users cannot be read and do not count.
        if (LinkTarget("/proc/" + name + "/exe") == self) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

}  // namespace vlx
