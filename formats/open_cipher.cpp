// The enciphered-document steps of opening: settling the password, checking
// the whole file with it, and deciphering what the read buffer reads.

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/document.h"
#include "formats/encrypt/encrypt.h"
#include "formats/open.h"
#include "formats/password_prompt.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {

// Settles which password opens an enciphered file, then turns its bytes into plain ones as they
// are read. PromptDocumentPassword takes a password already set or remembered, or asks for one,
// and has VerifyEncipheredFile run the file through the cipher before accepting it.
// DecipherReadChunk comes later, chunk by chunk in file order, and keys the cipher again from the
// header. The document and RememberedPasswords hold passwords in session form, which is undone for
// the cipher calls.
TRememberedPasswords RememberedPasswords;

namespace {

constexpr int32_t kVerifyChunk = 0x4000;

bool ReadExactly(HANDLE file, uint8_t* data, int32_t size) {
    DWORD got = 0;
    return ReadFile(file, data, DWORD(size), &got, nullptr) && got == DWORD(size);
}

int64_t FilePosition(HANDLE file) {
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(file, zero, &pos, FILE_CURRENT)) return 0;
    return pos.QuadPart;
}

[[nodiscard]] bool SetFilePosition(HANDLE file, int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// Returns false both for a password that does not fit and for a failed read; readError tells the
// two apart. A file shorter than header plus check value is refused before any read.
bool VerifyWithCipher(TDocReadState& state, std::string_view password, bool& readError) {
    readError = false;
    const int64_t size = state.FileSize;
    if (size < kCodHeaderSize + kCodCheckValueSize) return false;
    HANDLE file = state.File;
    uint8_t stored[kCodCheckValueSize];
    if (!SetFilePosition(file, size - kCodCheckValueSize) || !ReadExactly(file, stored, kCodCheckValueSize) ||
        !SetFilePosition(file, 0))
        return readError = true, false;
    TEncryptionManager& em = EncryptionManager();
    std::vector<uint8_t> chunk(static_cast<size_t>(kVerifyChunk));
    // The trailing check value is left out of the deciphering. With 40000 bytes left, the loop
    // reads chunks of 16384, 16384 and 7232.
    int64_t left = size - kCodCheckValueSize;
    bool first = true;
    while (left > 0) {
        const int32_t n = int32_t(std::min<int64_t>(left, kVerifyChunk));
        if (!ReadExactly(file, chunk.data(), n)) return readError = true, false;
        left -= n;
        if (first) {
            if (n < kCodHeaderSize) return false;
            if (!em.OpenHeader(std::span<const uint8_t, kCodHeaderSize>(chunk.data(), kCodHeaderSize), password))
                return false;
            // Deciphering starts right after the header. Decipher is given no position, so chunks
            // must follow in file order without gaps.
            em.Decipher(std::span<uint8_t>(chunk.data() + kCodHeaderSize, size_t(n - kCodHeaderSize)));
            first = false;
        } else {
            em.Decipher(std::span<uint8_t>(chunk.data(), size_t(n)));
        }
        if (OpenProgress.SetProgress) OpenProgress.SetProgress(size - kCodCheckValueSize - left);
    }
    return em.VerifyCheckValue(std::span<const uint8_t, kCodCheckValueSize>(stored, kCodCheckValueSize));
}

}  // namespace

bool VerifyEncipheredFile(TDocReadState& state, std::string_view password) {
    const int64_t position = FilePosition(state.File);
    bool readError = false;
    const bool ok = VerifyWithCipher(state, password, readError);
    // A position that cannot be restored counts as a read error, since the reader would go on from
    // the wrong place.
    if (!SetFilePosition(state.File, position)) readError = true;
    if (readError)
        ShowMsg(Format(Txt(TText::ErrorReadingFile), {Utf16ToUtf8(state.Options.FileName)}), kMsgError, kButtonsOK);
    return ok && !readError;
}

bool PromptDocumentPassword(TDoc& doc, TDocReadState& state) {
    TEncryptionManager& em = EncryptionManager();
    bool supplied = false;
    if (doc.Password.empty()) {
        // A password remembered for exactly this path goes before the last one that worked. If it
        // is empty, the loop below asks as if nothing had been remembered.
        if (!RememberedPasswords.DialogPath.empty() && RememberedPasswords.DialogPath == state.Options.FileName) {
            doc.Password = RememberedPasswords.DialogPassword;
            supplied = true;
        } else if (RememberedPasswords.TryAll && !RememberedPasswords.LastPassword.empty()) {
            doc.Password = RememberedPasswords.LastPassword;
            supplied = true;
        }
    } else {
        supplied = true;
    }
    for (;;) {
        if (doc.Password.empty()) {
            std::u16string typed;
            bool tryAll = false;
            if (!AskDocumentPassword(typed, tryAll)) return false;
            std::string utf8 = Utf16ToUtf8(typed);
            std::fill(typed.begin(), typed.end(), u'\0');
            doc.Password = em.EncipherSessionText(utf8);
            WipeString(utf8);
            RememberedPasswords.TryAll = tryAll;
            supplied = false;
        }
        if (OpenProgress.SetCaption) OpenProgress.SetCaption(TxtW(TText::CrcCheck));
        bool ok;
        {
            const TSecretText password = em.DecipherSessionText(doc.Password);
            ok = VerifyEncipheredFile(state, password.View());
        }
        if (OpenProgress.SetCaption)
            OpenProgress.SetCaption(
                    Utf8ToUtf16(Format(Txt(TText::LoadingDocument), {Utf16ToUtf8(state.Options.FileName)})));
        if (ok) break;
        doc.Password.clear();
        if (state.ReadFailed) return false;
        // A password the user did not type fails without this question and leads to the prompt;
        // after a typed one, Yes prompts again. Clearing the password above makes the next pass
        // ask.
        if (!supplied && ShowMsg(Txt(TText::IncorrectPassword), kMsgConfirmation, kButtonsYesNo) != kResultYes)
            return false;
        supplied = false;
    }
    RememberedPasswords.LastPassword = doc.Password;
    state.PasswordSettled = true;
    return true;
}

// Works in place on newly read bytes. CipherStart must be set before the file's first chunk: with
// a 42-byte header, 32726 of its 32768 bytes are deciphered, and later chunks are deciphered
// whole.
void DecipherReadChunk(TDocReadState& state, uint8_t* data, int32_t size) {
    TEncryptionManager& em = EncryptionManager();
    if (state.CipherStart) {
        // The first chunk: the header keys the cipher and stays as it is.
        state.CipherStart = false;
        if (size < kCodHeaderSize) return;
        const TSecretText password = em.DecipherSessionText(state.Doc.Password);
        em.OpenHeader(std::span<const uint8_t, kCodHeaderSize>(data, kCodHeaderSize), password.View());
        em.Decipher(std::span<uint8_t>(data + kCodHeaderSize, size_t(size - kCodHeaderSize)));
        return;
    }
    em.Decipher(std::span<uint8_t>(data, size_t(size)));
}

}  // namespace vlx
