#include "ui/shell/hot_key_manager.h"

#include "platform/user/user_api.h"

namespace vlx {

THotKeyManager& HotKeyManager() {
    static THotKeyManager* manager = [] {
        static THotKeyManager made;
        SetFrameworkHotKeys(&made);
        return &made;
    }();
    return *manager;
}

void THotKeyManager::RegisterEscHotKey() {
    if (escRegistered) return;
    escRegistered = RegisterHotKey(nullptr, kEscHotKeyId, 0, VK_ESCAPE) != 0;
}

void THotKeyManager::UnregisterEscHotKey() {
    if (!escRegistered) return;
    UnregisterHotKey(nullptr, kEscHotKeyId);
    escRegistered = false;
}

void THotKeyManager::KeyDown(TMessage& message) {
    Calls.push_back({"KeyDown", MessageKey(message)});
    message.Result = 0;
}

void THotKeyManager::SysKeyDown(TMessage& message) {
    Calls.push_back({"SysKeyDown", MessageKey(message)});
    message.Result = 0;
}

void THotKeyManager::SysChar(TMessage& message) {
    Calls.push_back({"SysChar", MessageKey(message)});
    message.Result = 0;
}

}  // namespace vlx
