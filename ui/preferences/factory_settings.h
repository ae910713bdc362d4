#pragma once
// The Factory Settings dialog: it tells what going back to the settings the
// program comes with means and asks whether to do it.

#include <functional>

namespace vlx {

// Shows the dialog; true when the user answered Yes. Not set while the
// dialog does not exist: the command that opens it then says it is not
// available.
extern std::function<bool()> FactorySettingsDialogHook;

}  // namespace vlx
