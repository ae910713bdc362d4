#pragma once
// The view commands of the block 6000-8999 that work so far: special
// symbols and page margin borders, view modes, white space between pages,
// the zoom commands and the colour modes. The block's other commands say
// that they are not available yet and change nothing.

#include <cstdint>

namespace vlx {

class TDoc;

// Puts these commands in front of the view block's handler.
void InstallViewCommands();

// Runs one of these commands; false for other ids.
bool RunViewCommand(TDoc* doc, int32_t id);

}  // namespace vlx
