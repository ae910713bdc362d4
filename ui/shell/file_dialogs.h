#pragma once
// The file dialogs behind the Open and Save commands: the framework's open
// and save dialogs with the program's document filters.

namespace vlx {

// Sets the Open command's question (AskOpenFileNames), the save commands'
// dialog (ChooseSaveFileName) and the project and zip commands' dialogs
// (ChooseProjectOpenName, ChooseProjectSaveName, ChooseZipSaveName).
void InstallFileDialogs();

}  // namespace vlx
