// The test programs run document commands as the program does once its
// start-up has installed their handlers.

#include "editing/commands.h"

namespace {

const bool kCommandsInstalled = (vlx::InstallDocCommands(), true);

}  // namespace
