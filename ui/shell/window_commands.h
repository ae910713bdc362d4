#pragma once
// The window commands (block 90000-92999): cascading and tiling the
// document windows, minimising them all and putting them back, activating a
// document, and two documents side by side with synchronised scrolling.
// The help commands (block 100000-102999): help topics, the program's web
// pages, the update check and the About box.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

class TDoc;

// Bits of the general option word ("Flags" of GeneralOptions) that side by
// side keeps.
inline constexpr int32_t kGeneralSyncScrolling = 0x1000;          // the two windows scroll together
inline constexpr int32_t kGeneralSideBySideHorizontal = 0x80000;  // one above the other, else side by side

// The list the document commands choose from ("Activate Window", "View Side
// by Side With ..."): the chosen index or -1. The framework's list dialog
// by default; tests set their own.
extern std::function<int32_t(std::string_view caption, const std::vector<std::u16string>& items, int32_t initial,
                             int32_t helpContext)>
        ChooseDocumentFromList;

// The update check on demand and the About box; not set yet: the command
// says it is not available yet.
extern std::function<void()> CheckForUpdatesNow;
extern std::function<void()> ShowAboutBox;

// Runs a window command; false for ids that are not one.
bool RunWindowCommand(TDoc* doc, int32_t id);
// Runs a help command; false for ids that are not one.
bool RunHelpCommand(int32_t id);

// "Undo minimize all" has windows to put back.
bool MinimizedWindowsMarked();

// Side by side with synchronised scrolling: the other document of the pair
// follows a scroll of this one, keeping the difference recorded when
// synchronised scrolling started.
void FollowSideBySideScroll(TDoc& scrolled);

// The web address of a help command (101120-101125, the support page of
// 100090); empty for other ids.
std::u16string WebPageAddress(int32_t id);
// Opens an http or https address with the desktop's handler; anything else
// (a file, a program, another scheme) is refused. True when it opened.
bool OpenWebPage(std::u16string_view address);

// Puts these commands in front of the window and help blocks' handlers and
// takes the synchronised-scrolling option from the settings.
void InstallWindowCommands();

}  // namespace vlx
