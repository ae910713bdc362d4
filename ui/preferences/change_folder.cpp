/*
 * Defines the hook for the folder question, empty until assigned.
 */
#include "ui/preferences/change_folder.h"

namespace vlx {

std::function<bool(std::u16string_view oldFolder, std::u16string_view newFolder, TChangeFolderChoice& choice)>
        AskChangeSystemFolder;

}  // namespace vlx
