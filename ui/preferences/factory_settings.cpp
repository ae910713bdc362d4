/*
 * Defines the dialog's hook, empty until assigned; test before calling.
 */
#include "ui/preferences/factory_settings.h"

namespace vlx {

std::function<bool()> FactorySettingsDialogHook;

}  // namespace vlx
