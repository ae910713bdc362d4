#pragma once
// The plain-text reader: it settles the text encoding of a file (byte-order
// marks, a UTF-8 check, a guess of the Windows code page from letter
// statistics, the user's confirmation), cuts the text into paragraphs at its
// line ends, gives every paragraph the starting formats of the default
// template, and records the encoding and the line-end style on the document
// so that saving writes the file back the same way.
//
// Encodings and line-end styles are the codes of the text writer: 0 UTF-8,
// 1 UTF-8 with byte-order mark, 2 UTF-16 little-endian, 3 UTF-16
// big-endian, 4..11 the code pages 1250..1257; line ends 0 CR LF, 1 CR, 2 LF,
// 3 LF CR.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/text/text_encodings.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TPar;
struct TDocReadState;

inline constexpr int32_t kCodePageCandidateCount = 8;  // 1250..1257
// Bytes the encoding check looks at: the first chunk of the read buffer.
inline constexpr int32_t kTextDetectionBytes = 0x8000;
// A line longer than this is continued in a new paragraph, so that no
// paragraph grows beyond what layout can break into lines.
inline constexpr int32_t kMaxTextParLength = 0x100000;
// Files longer than this are not read as text (the reader fails).
inline constexpr int64_t kMaxPlainTextBytes = int64_t(256) << 20;

// One code-page statistics table: the weight (0..255) of every byte as a
// letter of the code page's languages; bytes below StartByte weigh nothing.
struct TCodePageStatistics {
    uint32_t CodePage = 0;
    uint8_t StartByte = 0;
    uint8_t Weights[256] = {};
};
// The table of encoding 4..11 (others are kept inside that range).
const TCodePageStatistics& CodePageStatistics(int32_t encoding);

// Every byte of 0x80 and above starts a well-formed UTF-8 sequence (no
// overlong forms, surrogates or values beyond U+10FFFF). A sequence cut off
// by the end of the buffer counts as well-formed when more input follows.
bool IsValidUtf8(std::span<const uint8_t> buffer, bool moreFollows = false);
// The average weight of the buffer's bytes of 65 and above in the table of
// encoding 4..11 (integer division); 0 when there are none.
int32_t CodePageScore(std::span<const uint8_t> buffer, int32_t encoding);

// The encoding the reader proposes for the first bytes of a text, and the
// length of its byte-order mark. defaultEncoding (the program's setting,
// -1 automatic) wins a tie of the code-page scores.
struct TEncodingGuess {
    int32_t Encoding = -1;
    int32_t MarkLength = 0;
};
TEncodingGuess ProposeTextEncoding(std::span<const uint8_t> buffer, bool moreFollows, int32_t defaultEncoding);

// Line ends as the reader meets them; Style gives the line-end code: 3 when
// only LF CR pairs were met, 1 only lone CRs, 2 only lone LFs, else 0.
struct TLineEndCounts {
    int32_t CrLf = 0;
    int32_t LfCr = 0;
    int32_t Cr = 0;
    int32_t Lf = 0;
    uint8_t Style() const;
};

// The bytes the reader decodes: a window onto the read buffer. Refill is
// called when fewer than 8 bytes are left and AtEnd is not set; it moves the
// unread rest to the buffer's start, reads more and updates the window.
struct TPlainTextInput {
    const uint8_t* Pos = nullptr;
    const uint8_t* End = nullptr;
    bool AtEnd = true;
    std::function<void(TPlainTextInput&)> Refill;
};

// What every paragraph starts with: the template's first paragraph format
// (list cleared) and the codes of the template's character format at its
// start that differ from the program's default.
struct TPlainTextStart {
    TParFormat ParFormat{};
    std::vector<std::pair<uint8_t, int32_t>> Codes;
    int32_t Language = 0;  // the template's own default language, 0 none
};
TPlainTextStart PlainTextStartFormat(const TDoc* templateDoc);

// Decodes the input in the encoding into paragraphs: each line end closes
// the current paragraph with a paragraph mark and appends a new one (given
// the starting formats) to the document's paragraphs. Reading ends at the
// end of the input or at a character 0. Returns the line ends met.
TLineEndCounts ReadTextParagraphs(TDoc& doc, TPar*& current, TPlainTextInput& input, int32_t encoding,
                                  const TPlainTextStart& start);

// What the caller of the reader tells it.
struct TPlainTextOptions {
    bool SkipContent = false;   // the document is opened empty
    bool UnicodeBlock = false;  // the input is UTF-16 little-endian text (the clipboard's)
    bool FromFile = false;      // the input is a file, whose encoding the user may be asked to confirm
    std::u16string FileName;
    int32_t DefaultEncoding = -1;       // the program's text encoding setting, -1 automatic
    const TDoc* TemplateDoc = nullptr;  // the default template, when one was loaded
};
enum class TPlainTextResult : uint8_t { Read, Cancelled, Failed };

// The whole reader on a window of input: settles the encoding (confirmed
// by the user for files where the setting or the guess asks for it), reads
// the paragraphs and records encoding, line-end style and default language
// on the document.
TPlainTextResult ReadPlainTextInput(TDoc& doc, TPar*& current, TPlainTextInput& input,
                                    const TPlainTextOptions& options);

// The encoding the user confirms in the file-conversion dialog; -1 when
// the dialog is cancelled.
int32_t ConfirmTextEncoding(std::u16string_view fileName, std::span<const uint8_t> sample, int32_t proposed);

// Forgets the encodings the user chose for files during an open command.
void ForgetChosenTextEncodings();

// ReadPlainText (formats/read_state.h), the reader as opening calls it for
// format 6 and up and whatever detection could not place, runs
// ReadPlainTextInput on the read buffer. Nonzero on success; a cancelled
// encoding choice fails with the document's SuppressOpenError set, and a
// file beyond kMaxPlainTextBytes is not read.

}  // namespace vlx
