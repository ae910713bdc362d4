#pragma once
// The message path of the control classes: the message record, the
// framework's own message numbers (0xB000 and up), the reflected numbers
// (0xBC00 + the window message) and the per-class handler tables through
// which a control dispatches a message by its number.
//
// A handler table lists the handlers a class declares; a class's table is
// built once, flattened with its ancestors' (a class's own handler hides an
// inherited one for the same number) and searched by binary search. A
// handler that wants the inherited behaviour calls the base class's handler
// method directly.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace vlx {

class TControl;

// One message: number, parameters and the answer (0 until a handler sets
// it). Parameters and answer are pointer-sized: records and objects travel
// in LParam.
struct TMessage {
    uint32_t Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Typed views of a message's parameters.
inline int16_t MessageX(const TMessage& m) { return int16_t(uint16_t(m.LParam & 0xFFFF)); }
inline int16_t MessageY(const TMessage& m) { return int16_t(uint16_t((m.LParam >> 16) & 0xFFFF)); }
inline uint16_t MessageKey(const TMessage& m) { return uint16_t(m.WParam & 0xFFFF); }
inline LPARAM PointToLParam(int32_t x, int32_t y) {
    return LPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

// ---- the framework's messages
inline constexpr uint32_t FM_BASE = 0xB000;
inline constexpr uint32_t FM_ACTIVATE = 0xB000;
inline constexpr uint32_t FM_DEACTIVATE = 0xB001;
inline constexpr uint32_t FM_CANCELMODE = 0xB004;
inline constexpr uint32_t FM_DIALOGKEY = 0xB005;
inline constexpr uint32_t FM_DIALOGCHAR = 0xB006;
inline constexpr uint32_t FM_FOCUSCHANGED = 0xB007;
inline constexpr uint32_t FM_PARENTCOLORCHANGED = 0xB009;
inline constexpr uint32_t FM_HITTEST = 0xB00A;
inline constexpr uint32_t FM_VISIBLECHANGED = 0xB00B;
inline constexpr uint32_t FM_ENABLEDCHANGED = 0xB00C;
inline constexpr uint32_t FM_COLORCHANGED = 0xB00D;
inline constexpr uint32_t FM_FONTCHANGED = 0xB00E;
inline constexpr uint32_t FM_CURSORCHANGED = 0xB00F;
inline constexpr uint32_t FM_TEXTCHANGED = 0xB012;
inline constexpr uint32_t FM_MOUSEENTER = 0xB013;
inline constexpr uint32_t FM_MOUSELEAVE = 0xB014;
inline constexpr uint32_t FM_MENUCHANGED = 0xB015;
inline constexpr uint32_t FM_APPKEYDOWN = 0xB016;
inline constexpr uint32_t FM_APPSYSCOMMAND = 0xB017;
inline constexpr uint32_t FM_SHOWINGCHANGED = 0xB019;
inline constexpr uint32_t FM_ENTER = 0xB01A;
inline constexpr uint32_t FM_EXIT = 0xB01B;
inline constexpr uint32_t FM_WANTSPECIALKEY = 0xB01E;
inline constexpr uint32_t FM_WINDOWHOOK = 0xB020;
inline constexpr uint32_t FM_RELEASE = 0xB021;
inline constexpr uint32_t FM_SYSCOLORCHANGE = 0xB024;
inline constexpr uint32_t FM_FONTCHANGE = 0xB026;
inline constexpr uint32_t FM_TABSTOPCHANGED = 0xB028;
inline constexpr uint32_t FM_GOTFOCUS = 0xB029;
inline constexpr uint32_t FM_CONTROLLISTCHANGE = 0xB02C;
inline constexpr uint32_t FM_CHILDKEY = 0xB02E;
inline constexpr uint32_t FM_DRAG = 0xB02F;
inline constexpr uint32_t FM_HINTSHOW = 0xB030;
inline constexpr uint32_t FM_RECREATEWND = 0xB033;
inline constexpr uint32_t FM_INVALIDATE = 0xB034;
inline constexpr uint32_t FM_CONTROLCHANGE = 0xB036;
inline constexpr uint32_t FM_CHANGED = 0xB037;

// A window message handed to the child it concerns arrives as FN_BASE plus
// its number, with its parameters; its answer goes back to the sender.
inline constexpr uint32_t FN_BASE = 0xBC00;

// ---- handler tables
using TMessageHandler = void (*)(TControl& control, TMessage& message);

struct TMessageEntry {
    uint32_t Msg;
    TMessageHandler Handler;
};

// The handler of a class method: On<&TWinControl::WMPaint>(WM_PAINT).
template <class T>
struct HandlerClassOf;
template <class C>
struct HandlerClassOf<void (C::*)(TMessage&)> {
    using Class = C;
};

template <auto Method>
TMessageEntry On(uint32_t msg) {
    using C = typename HandlerClassOf<decltype(Method)>::Class;
    return TMessageEntry{msg,
                         [](TControl& control, TMessage& message) { (static_cast<C&>(control).*Method)(message); }};
}

class TMessageTable final {
public:
    // parent: the table of the base class (nullptr for the root).
    TMessageTable(const TMessageTable* parent, std::initializer_list<TMessageEntry> entries);

    // The handler for a message number, the class's own before its
    // ancestors'; nullptr when no class declares one.
    TMessageHandler Find(uint32_t msg) const;

private:
    std::vector<TMessageEntry> flat;  // sorted by number
};

}  // namespace vlx
