// The read state of opening a document: the read buffer and the reader
// operations that put text into the model.

#include "formats/read_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/document.h"
#include "document/field.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/office/zip/zip.h"
#include "platform/kernel/files.h"
#include "platform/ole/storage.h"

namespace vlx {

// Feeds readers from a buffer that slides over the input, and puts what they decode into the
// current paragraph. For a file, FillReadBuffer keeps the unread tail and reads on behind it; for
// a memory block, LoadMemoryBlock copies the whole input once and marks it as ended. Both finish
// through SetBufferEnd, which renews the padding and the refill mark. The constructor leaves the
// buffer empty and Par unset, so a reader needs a current paragraph before it appends.
TDocReadState::TDocReadState(TDoc& doc, TDocOpeningOptions& options) : Doc(doc), Options(options) {
    Buffer = AcquireMemory();
    Buffer->SetSize(kReadPadding);
    std::memset(Buffer->Data, 0, size_t(kReadPadding));
    Buffer->SetSize(0);
    ReadPtr = DataEnd = RefillMark = Buffer->Data;
    ParList = &doc.Pars;
    vlx::SetDefaultParFormat(DefaultParFormat);
    vlx::SetDefaultCharFormat(DefaultCharFormat);
    InitBorderSet(PendingBorders);
}

TDocReadState::~TDocReadState() {
    if (WordStorage) WordStorage->Release();
    if (Buffer) RecycleMemory(Buffer);
}

namespace {

// The size is raised first so that the padding has room, then lowered so that it counts valid
// bytes alone. With 1000 valid bytes the refill mark is at offset 936; with 20 it is at 0.
void SetBufferEnd(TDocReadState& state, int32_t valid) {
    TMemory& b = *state.Buffer;
    b.SetSize(valid + kReadPadding);
    std::memset(b.Data + valid, 0, size_t(kReadPadding));
    b.SetSize(valid);
    state.DataEnd = b.Data + valid;
    // Offsets, not pointers, so that a short or empty buffer never points
    // before its start.
    state.RefillMark = b.Data + std::max<int32_t>(0, valid - kRefillMargin);
}

}  // namespace

bool FillReadBuffer(TDocReadState& state) {
    if (state.Options.Source == kSourceMemory || state.EndOfInput) return !state.ReadFailed;
    TMemory& b = *state.Buffer;
    uint8_t* const start = b.Data;
    // The read pointer may stand past DataEnd in the padding, so it is clamped and padding is not
    // counted as consumed. With 32768 valid bytes and the pointer at 32710, 58 bytes move to the
    // start and Consumed grows by 32710.
    const int64_t unread = std::max<int64_t>(0, state.DataEnd - std::min(state.ReadPtr, state.DataEnd));
    const int64_t consumedNow = (std::min(state.ReadPtr, state.DataEnd) - start);
    if (unread > 0 && consumedNow > 0) std::memmove(start, start + consumedNow, size_t(unread));
    state.Consumed += consumedNow;
    const int64_t remaining = state.FileSize - state.Consumed - unread;
    const int32_t want = int32_t(std::clamp<int64_t>(remaining, 0, kReadChunkSize));
    b.SetSize(int32_t(unread) + want + kReadPadding);
    // Taken again because SetSize may have moved the block.
    uint8_t* data = b.Data;
    DWORD got = 0;
    if (want > 0) {
        if (!ReadFile(state.File, data + unread, DWORD(want), &got, nullptr)) {
            if (!state.ReadFailed) state.Failure = platform::LastErrorText();
            state.ReadFailed = true;
            got = 0;
        }
    }
    // The moved rest was deciphered when it was read, so just the new bytes go through the cipher.
    if (got > 0 && state.Deciphering) DecipherReadChunk(state, data + unread, int32_t(got));
    SetBufferEnd(state, int32_t(unread) + int32_t(got));
    state.ReadPtr = b.Data;
    // A short read ends the input too, even if the file size promised more, so readers do not
    // refill for ever.
    if (state.ReadFailed || got < DWORD(want) || state.Consumed + unread + got >= state.FileSize)
        state.EndOfInput = true;
    ReadProgress(state);
    return !state.ReadFailed;
}

bool LoadMemoryBlock(TDocReadState& state, const uint8_t* data, int32_t size) {
    if (size < 0 || (size > 0 && !data) || size > TMemory::kMaxCapacity - kReadPadding) return false;
    // A block of exactly the data and the padding, so that a look-ahead
    // beyond the padding reaches no memory of ours (the sanitizer build
    // reports it) rather than spare capacity.
    const int32_t total = size + kReadPadding;
    void* block = std::malloc(size_t(total));
    if (!block) throw EOutOfMemory();
    if (size > 0) std::memcpy(block, data, size_t(size));
    state.Buffer->AttachBuffer(block, total);
    SetBufferEnd(state, size);
    state.ReadPtr = state.Buffer->Data;
    state.Consumed = 0;
    state.FileSize = size;
    state.EndOfInput = true;
    return true;
}

// Keeps the pointer without copying, so the block must stay valid until opening has copied it.
void InitOpenRtfFromMemory(TDocOpeningOptions& options, const uint8_t* data, int32_t size) {
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    options.Size = size;
    options.Data = data;
}

// Units 0 and 1 are dropped here, while AppendChars passes its run on unfiltered.
void AppendChar(TDocReadState& state, char16_t ch) {
    if (ch <= 1) return;
    state.Par->AppendText(std::u16string_view(&ch, 1));
}

void AppendChars(TDocReadState& state, std::u16string_view text) {
    if (!text.empty()) state.Par->AppendText(text);
}

void AppendSpecialChar(TDocReadState& state, uint8_t kind) { state.Par->AppendCode(kEscSpecialChar, kind); }

void CloseOpenFields(TDocReadState& state) {
    for (int32_t i = state.OpenFields.Count - 1; i >= 0; --i) {
        auto* field = state.OpenFields.ItemAs<TField>(i);
        state.Par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
    }
    state.OpenFields.Clear();
    state.Doc.Fields.PackNil();
}

// For example, 9 gives 1033, 1031 stays, and 300 or -1 gives 1024.
int32_t LanguageFromRtf(int32_t value) {
    if (value == 0) return ProgramDefaultLanguage();
    if (value >= 1 && value <= 255) return value + 1024;
    if (value >= 1024) return value;
    return 1024;
}

std::u16string PackageFilePath(std::u16string_view member) {
    std::u16string path;
    path.reserve(member.size());
    for (char16_t c : member) {
        if (c == u'\\') c = u'/';
        if (c == u'/' && !path.empty() && path.back() == u'/') continue;
        path.push_back(c);
    }
    return path;
}

// A package with entries is reused; an empty one is built anew at the next call. A memory block
// must already be in the buffer, since the package is opened over it.
TUnpackedZip* OpenedPackage(TDocReadState& state) {
    if (state.Package && state.Package->GetCount() > 0) return state.Package.get();
    if (state.Options.Source == kSourceMemory)
        state.Package = std::make_unique<TUnpackedZip>(
                std::span<const uint8_t>(state.Buffer->Data, size_t(state.DataEnd - state.Buffer->Data)),
                state.PackageFolder);
    else
        state.Package = std::make_unique<TUnpackedZip>(state.File, state.PackageFolder);
    return state.Package->GetCount() > 0 ? state.Package.get() : nullptr;
}

}  // namespace vlx
