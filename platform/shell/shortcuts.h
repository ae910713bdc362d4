#pragma once
// Shortcuts: links to a program or a document that the desktop understands.
// On Linux a shortcut is a desktop entry file (".desktop"): a link to a
// document is an entry of type "Link" whose URL names the file; a link that
// starts a program (with arguments, a working folder) is of type
// "Application" with the command line in "Exec". Symbolic links need no
// resolving of our own (the system follows them), so they are no shortcuts
// here.

#include <string>
#include <string_view>

namespace vlx::platform {

inline constexpr std::u16string_view kShortcutExtension = u".desktop";

struct TShortcut {
    std::u16string Target;         // the program or document
    std::u16string Arguments;      // given to the program (one argument)
    std::u16string WorkingFolder;  // empty: none
    std::u16string Description;    // empty: none
};

// Reads a shortcut file; false when it is no desktop entry of type Link (to
// a local file or an address) or Application (with a command).
bool ReadShortcut(std::u16string_view linkFile, TShortcut& shortcut);
// Writes a shortcut file (replacing an existing one safely): a Link when
// the target is no program and there are no arguments, else an Application.
// Its "Name" is the link file's name without extension.
bool WriteShortcut(std::u16string_view linkFile, const TShortcut& shortcut);

}  // namespace vlx::platform
