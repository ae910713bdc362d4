#pragma once
// The hyperlink operations: making, deactivating and following links,
// their texts shown as addresses, links to missing bookmarks and the walk
// through the link history. The model keeps links that show their address
// following edits (TAddressLinks) and the format of new links
// (HyperlinkCharFormat).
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

namespace vlx {

class TDoc;
class TField;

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

// Each editing one works inside the open operation (TDoc::Perform opens
// it) and only adds steps to it.
//
// The innermost field of the kind (class 0) at the caret, or at the start
// of the first selected range when the caret lies in none of the selected
// ranges; its range is copied to range when given.
TField* FieldAtSelection(TDoc& doc, TDocRange* range, uint8_t kind);
// Removes the hyperlink, its text staying, and gives that text the
// underline and font colour of the text around it: the paragraph style's
// when the link was its whole paragraph, else the text's after it when it
// started its paragraph, else the text's before it. Text typed over a
// whole link removes it so.
void DeactivateHyperlink(TDoc& doc, TField& field);
// Deactivates every hyperlink at the selection, last first; the same text
// stays selected.
void DeactivateSelectedHyperlinks(TDoc& doc);
// Makes a hyperlink of the instruction over each selected range, last
// first. With a shown text, or when nothing is selected, the text is typed
// over the range (at the caret) and the link covers it; none means the
// address (and "#" and the bookmark). The links take HyperlinkCharFormat.
// Refuses an instruction that is not a HYPERLINK one with an address or a
// bookmark.
void InsertHyperlink(TDoc& doc, std::u16string_view instruction, const std::u16string* shownText);
// The text of every hyperlink at the selection becomes its address (and
// "#" and the bookmark); the link keeps its markers and the text's format.
// A link holding a note's last paragraph mark is left with a message.
void HyperlinkTextsToAddresses(TDoc& doc);
// The hyperlinks outside headers and footers that name a bookmark that
// does not exist (and no address): after the user agrees, they become the
// selection. Returns how many there are.
int32_t SelectBrokenHyperlinks(TDoc& doc);
// Follows the hyperlink: to its bookmark in this document (joining the
// link history), or opens its address as said above.
void FollowHyperlink(TDoc& doc, TField& field);
// Back: the caret returns to the link followed last that is still in the
// document. Forward: the next such link is followed again. Both do nothing
// without one.
void LinkHistoryBack(TDoc& doc);
void LinkHistoryForward(TDoc& doc);

// The hyperlinks the selection meets (at the caret without one), in
// document order.
std::vector<TField*> SelectedHyperlinks(TDoc& doc);
// A hyperlink-history location is left to go back (forward) to.
bool CanGoBackInLinkHistory(TDoc& doc);
bool CanGoForwardInLinkHistory(TDoc& doc);
// Refuses (EEditRefused) an instruction that is not a HYPERLINK one, holds a
// control character, or names neither an address nor a bookmark.
void CheckHyperlinkInstruction(std::u16string_view instruction);

// Opens a document file in a new window of the program and gives its
// document; none when it cannot. The document dispatcher sets it; while it
// is not set, a linked document is handed to the desktop like other files.
extern std::function<TDoc*(std::u16string_view fileName)> OpenLinkedDocument;

}  // namespace vlx
