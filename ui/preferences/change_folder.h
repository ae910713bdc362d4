#pragma once
// The question of a start-up that finds another user folder requested:
// "Changing User Folder" with the action (0 switch only, 1 copy, 2 move)
// and whether existing files are overwritten.

#include <functional>
#include <string_view>

namespace vlx {

struct TChangeFolderChoice {
    int32_t Action = 2;  // preselected: move
    bool Overwrite = true;
};

// Asks what to do with the old folder's files; false when cancelled. The
// preferences' dialog answers; until it is set, the question is cancelled
// (nothing moves, the request stays for the next start).
extern std::function<bool(std::u16string_view oldFolder, std::u16string_view newFolder, TChangeFolderChoice& choice)>
        AskChangeSystemFolder;

}  // namespace vlx
