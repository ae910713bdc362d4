// The desktop's clipboard inside the process: what the headless display
// (and any driver without a clipboard of its own) exchanges. Tests play the
// other programs: they copy data under MIME types and paste what the
// program offered.

#include <mutex>

#include "platform/display/headless.h"
#include "platform/kernel/native_path.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"

namespace vlx::platform::display {

namespace {

class TInProcessClipboard final : public TDesktopClipboard {
public:
    void Offer(std::vector<std::string> mimeTypes, TRender render) override {
        std::lock_guard guard(Lock_);
        Offered_ = std::move(mimeTypes);
        Render_ = std::move(render);
        Other_.clear();
    }

    std::vector<std::string> Types() override {
        std::lock_guard guard(Lock_);
        std::vector<std::string> types;
        for (const auto& [mime, bytes] : Other_) types.push_back(mime);
        return types;
    }

    std::optional<std::string> Read(const std::string& mime, size_t limit) override {
        std::lock_guard guard(Lock_);
        for (const auto& [type, bytes] : Other_)
            if (type == mime) return bytes.size() <= limit ? std::optional<std::string>(bytes) : std::nullopt;
        return std::nullopt;
    }

    // Another program copies.
    void CopyFromOther(std::vector<std::pair<std::string, std::string>> typesAndBytes) {
        std::lock_guard guard(Lock_);
        Other_ = std::move(typesAndBytes);
        Offered_.clear();
        Render_ = nullptr;
    }

    std::vector<std::string> Offered() {
        std::lock_guard guard(Lock_);
        return Offered_;
    }

    // What another program pasting `mime` gets: the program's offer, else
    // the last other program's copy.
    std::optional<std::string> Paste(const std::string& mime) {
        TRender render;
        {
            std::lock_guard guard(Lock_);
            bool offered = false;
            for (const auto& type : Offered_) offered = offered || type == mime;
            if (!offered) {
                for (const auto& [type, bytes] : Other_)
                    if (type == mime) return bytes;
                return std::nullopt;
            }
            render = Render_;
        }
        // Rendering may send messages to the program's windows: no lock meanwhile.
        return render ? render(mime) : std::nullopt;
    }

private:
    std::mutex Lock_;
    std::vector<std::string> Offered_;
    TRender Render_;
    std::vector<std::pair<std::string, std::string>> Other_;
};

TInProcessClipboard& InProcess() {
    static TInProcessClipboard clipboard;
    return clipboard;
}

}  // namespace

TDesktopClipboard& TDisplayDriver::Clipboard() { return InProcess(); }

}  // namespace vlx::platform::display

namespace vlx::platform::headless {

void CopyFromOtherProgram(std::vector<std::pair<std::string, std::string>> typesAndBytes) {
    display::InProcess().CopyFromOther(std::move(typesAndBytes));
    user::DesktopClipboardChanged();
    PumpUntilIdle();
}

std::vector<std::string> OfferedTypes() { return display::InProcess().Offered(); }

std::optional<std::string> PasteInOtherProgram(const std::string& mime) { return display::InProcess().Paste(mime); }

bool DropFiles(POINT screen, const std::vector<std::string>& paths) {
    std::vector<std::u16string> wide;
    wide.reserve(paths.size());
    for (const auto& p : paths) wide.push_back(FromNativePath(p));
    return DropUriList(screen, user::UriListOfPaths(wide));
}

bool DropUriList(POINT screen, const std::string& uriList) {
    const bool taken = user::DesktopDroppedFiles(screen, uriList);
    PumpUntilIdle();
    return taken;
}

}  // namespace vlx::platform::headless
