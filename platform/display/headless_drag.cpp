// Drag and drop with other programs on the headless display. Tests play the
// other program: as a drop target they say which effect its window takes
// and which type it reads on a drop; as a drag source they move data under
// MIME types over the program's windows and drop it.

#include <memory>

#include "platform/display/headless.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"

namespace vlx::platform::headless {

namespace {

TOtherProgramTarget& Target() {
    static TOtherProgramTarget target;
    return target;
}

class THeadlessDesktopDrag final : public display::TDesktopDrag {
public:
    THeadlessDesktopDrag(std::vector<std::string> types, display::TDesktopClipboard::TRender render)
        : Render_(std::move(render)) {
        Target().Offered = std::move(types);
        Target().Overs = 0;
        Target().Received.reset();
        Target().Dropped = false;
    }

    DWORD Over(POINT, DWORD keyState, DWORD allowed) override {
        ++Target().Overs;
        return EffectFor(keyState, allowed);
    }
    void Leave() override { ++Target().Leaves; }
    DWORD Drop(POINT, DWORD keyState, DWORD allowed, uint32_t) override {
        TOtherProgramTarget& t = Target();
        t.Dropped = true;
        // A silent window never answers: the drop times out with no effect.
        if (t.Silent) return DROPEFFECT_NONE;
        const DWORD effect = EffectFor(keyState, allowed);
        if (effect == DROPEFFECT_NONE || t.WantedType.empty() || !Render_) return DROPEFFECT_NONE;
        t.Received = Render_(t.WantedType);
        if (!t.Received || t.FailsDrop) return DROPEFFECT_NONE;
        return effect;
    }

private:
    static DWORD EffectFor(DWORD keyState, DWORD allowed) {
        const TOtherProgramTarget& t = Target();
        DWORD effect = t.Effect;
        // Like most programs: Ctrl asks for a copy.
        if ((keyState & MK_CONTROL) && (effect & DROPEFFECT_COPY)) effect = DROPEFFECT_COPY;
        if (effect & DROPEFFECT_MOVE) effect = DROPEFFECT_MOVE;
        return effect & allowed;
    }

    display::TDesktopClipboard::TRender Render_;
};

std::shared_ptr<ole::TDesktopDragData> gOtherDrag;

DWORD KeyStateNow() {
    DWORD keys = 0;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (GetAsyncKeyState(VK_MENU) < 0) keys |= MK_ALT;
    return keys;
}

}  // namespace

TOtherProgramTarget& OtherProgramTarget() { return Target(); }

DWORD DragFromOtherProgram(POINT screen, std::vector<std::pair<std::string, std::string>> typesAndBytes,
                           DWORD allowed) {
    if (!gOtherDrag || !typesAndBytes.empty()) {
        auto data = std::make_shared<ole::TDesktopDragData>();
        auto shared = std::make_shared<std::vector<std::pair<std::string, std::string>>>(std::move(typesAndBytes));
        for (const auto& [type, bytes] : *shared) data->Types.push_back(type);
        data->Read = [shared](const std::string& mime, size_t limit) -> std::optional<std::string> {
            for (const auto& [type, bytes] : *shared)
                if (type == mime) return bytes.size() <= limit ? std::optional<std::string>(bytes) : std::nullopt;
            return std::nullopt;
        };
        gOtherDrag = std::move(data);
    }
    const DWORD effect = ole::DesktopDragOver(gOtherDrag, screen, KeyStateNow() | MK_LBUTTON, allowed);
    PumpUntilIdle();
    return effect;
}

DWORD DropFromOtherProgram(POINT screen) {
    const DWORD effect = ole::DesktopDrop(screen, KeyStateNow());
    gOtherDrag.reset();
    PumpUntilIdle();
    return effect;
}

void OtherProgramDragLeaves() {
    ole::DesktopDragLeave();
    gOtherDrag.reset();
    PumpUntilIdle();
}

}  // namespace vlx::platform::headless

namespace vlx::platform::display {

std::unique_ptr<TDesktopDrag> TDisplayDriver::BeginDesktopDrag(std::vector<std::string> mimeTypes,
                                                               TDesktopClipboard::TRender render) {
    return std::make_unique<headless::THeadlessDesktopDrag>(std::move(mimeTypes), std::move(render));
}

}  // namespace vlx::platform::display
