#pragma once
// Hyperlinks beside the document's own members (document/hyperlinks.cpp):
// the character format new links take, what following a link's address may
// open, the link history's clean-up when a field is freed, and what the
// layers above do for a followed link.
//
// Following a link opens only what cannot start a program by itself: web
// (http, https) and mail addresses go to the desktop's handler; a local
// file only after the user said yes, never a program or script; any other
// scheme (javascript:, data:, ftp: ...) and any address holding a control
// character is refused. Everything is opened through an argument vector,
// without a shell, and the current folder stays as it is.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/position.h"
#include "foundation/handles.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TField;

// The format new hyperlinks take: the underline kind of the setting
// "HLinkULine" and the font colour of "HLinkColor", every other attribute
// undefined.
TCharFormat HyperlinkCharFormat();

// What a hyperlink's address names, as following it treats it.
enum class TLinkTargetKind : uint8_t {
    None,     // no address
    Web,      // an http or https address (or one written without its scheme, "www.example.org")
    Mail,     // a mailto address (or a bare e-mail address)
    File,     // a local file: a path, relative or absolute, or a file address
    Refused,  // another scheme, a file address naming no local file, or a control character
};
struct TLinkTarget {
    TLinkTargetKind Kind = TLinkTargetKind::None;
    // Web and Mail: the address to open, with "#" and the bookmark when one
    // is given; File: the path (a file address decoded); else empty.
    std::u16string Text;
};
// Blanks around the address do not count.
TLinkTarget ClassifyLinkAddress(std::u16string_view address, std::u16string_view bookmark);

// A file that would run as a program when opened: a regular file that may
// be executed, or one whose extension names a program, script, installer
// or launcher.
bool IsProgramFile(std::u16string_view path);

// The hyperlinks the selection meets (at the caret without one), in
// document order.
std::vector<TField*> SelectedHyperlinks(TDoc& doc);
// A hyperlink-history location is left to go back (forward) to.
bool CanGoBackInLinkHistory(TDoc& doc);
bool CanGoForwardInLinkHistory(TDoc& doc);
// Refuses (EEditRefused) an instruction that is not a HYPERLINK one, holds a
// control character, or names neither an address nor a bookmark.
void CheckHyperlinkInstruction(std::u16string_view instruction);

// Hyperlinks whose shown text is their address follow edits of that text:
// made before an insertion at a point (start = end) or a deletion, it notes
// the links of one paragraph that the edit meets and that show their
// address (and "#" and the bookmark); Update, after the edit, gives each
// one still in the document whose text changed that text as its address,
// as one recorded step. A link the deletion takes whole is left alone.
class TAddressLinks {
public:
    TAddressLinks(TDoc& doc, const TDocPos& start, const TDocPos& end);
    void Update();

private:
    TDoc& Doc;
    int32_t Par;  // where the links stand after the edit
    std::vector<THandle> Links;
};

// Takes every entry of the field out of the document's link history (the
// field is being freed), moving the current entry back by one for each
// removed entry at or before it.
void RemoveFromLinkHistory(TDoc& doc, const TField* field);

// Opens a document file in a new window of the program and gives its
// document; none when it cannot. The document dispatcher sets it; while it
// is not set, a linked document is handed to the desktop like other files.
extern std::function<TDoc*(std::u16string_view fileName)> OpenLinkedDocument;

}  // namespace vlx
