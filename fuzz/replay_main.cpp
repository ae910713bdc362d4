// The driver that links a fuzz target into the test build without libFuzzer:
// it runs the target's entry point once over every file named on the command
// line, and over every file of every folder named there (in name order, so
// that runs repeat). A crash or a sanitizer report fails the run as it
// would under the fuzzer; a missing file or folder fails it too, so that a
// regression input cannot silently drop out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that prepare the process once.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool Replay(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    // A block of the input's own size (never a null pointer, even when
    // empty), as libFuzzer hands an input over, so that a read past its end
    // is caught.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.get());
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int32_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(arg, ec))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                ok = Replay(file) && ok;
                ++count;
            }
        } else if (fs::is_regular_file(arg, ec)) {
            ok = Replay(arg) && ok;
            ++count;
        } else {
            std::fprintf(stderr, "replay: no file or folder %s\n", argv[i]);
            ok = false;
        }
    }
    std::fprintf(stderr, "replay: %d inputs\n", count);
    return ok ? 0 : 1;
}
