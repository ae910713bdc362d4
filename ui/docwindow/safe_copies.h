#pragma once
// Safe Copies: while a document has unsaved changes, a copy of it is kept
// in the private temporary folder (compact RTF, or enciphered like the
// document when it is enciphered), written every "Safeguard every" minutes
// and when the program is asked to terminate. A successful save or closing
// the document deletes its copy; after a crash or a kill the next start
// offers the copies left behind (TDocDispatcher::FindSafeCopies).

#include <cstdint>
#include <functional>
#include <string>

namespace vlx {

class TDoc;

// The event sound of a Safe Copy written.
inline constexpr int32_t kSoundSafeguard = 2065;

// Writes the document's Safe Copy when one is due: the document changed
// since its last copy and is modified (or has a copy already). force: also
// when no change happened since the last copy (a modified document only).
// True when a copy was written.
bool WriteSafeCopy(TDoc& doc, bool force = false);
// Closes and deletes the document's Safe Copy, if it has one.
void DeleteSafeCopy(TDoc& doc);
// The document's Safe Copy file; empty when it has none.
std::u16string SafeCopyFileOf(const TDoc& doc);
// A restored Safe Copy stays the document's copy until the document is
// saved or closed.
void AdoptSafeCopy(TDoc& doc, const std::u16string& fileName);

// Whether a Safe Copy found at start-up is one the program can restore:
// the copies it writes are compact RTF whose last group is closed, or
// enciphered documents, of at most kMaxSafeCopyBytes. Anything else (a
// copy cut short, another format, a huge file) is kept for the user.
inline constexpr int64_t kMaxSafeCopyBytes = int64_t(1) << 30;
bool IsRestorableSafeCopy(const std::u16string& fileName);

// One pass over the open documents (the timer's work).
void SafeguardOpenDocuments(bool force = false);

// Starts the handling of the terminate and hang-up signals: the session
// ends (SessionEndingHook, the settings written once), the open documents
// get fresh Safe Copies and the program ends as the signal asks. The
// Safe Copy pass itself runs on the main window's housekeeping timer.
void InstallSafeCopies();
// Called once when a signal ends the session, before the Safe Copies.
extern std::function<void()> SessionEndingHook;
// Stops both (at shutdown and in tests).
void UninstallSafeCopies();

}  // namespace vlx
