/*
 * Turns the raw bytes of a plain-text input into paragraphs of a document. ReadPlainText wraps the
 * open state's buffer in a refillable window and hands it to ReadPlainTextInput, which settles the
 * encoding from the first bytes, may ask the user, and only then decodes. ReadTextParagraphs
 * decodes in a loop that tops up the window, and passes UTF-16 units one at a time to
 * TParagraphBuilder, which cuts paragraphs and counts line ends. Those counts and the encoding are
 * stored on the document last. Encodings the user picked stay in a static list shared by all calls
 * until ForgetChosenTextEncodings clears it.
 */
#include "formats/text/text_reader.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "formats/text/text_conversion_prompt.h"
#include "foundation/char_classes.h"
#include "foundation/exception.h"
#include "foundation/settings.h"
#include "platform/locale/codepages.h"

namespace vlx {

namespace {

constexpr char16_t kReplacementChar = 0xFFFD;
constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
// The general option (off by default) that shows the file-conversion dialog
// for every plain-text file opened.
constexpr int32_t kFlagsDOffConfirmTextEncoding = 0x20;

// ---------------------------------------------------------------- UTF-8

// The well-formed UTF-8 sequence at p, of which avail bytes are at hand.
// Returns its length with the code point; for an ill-formed start, minus the
// length of its longest well-formed prefix (at least 1), so that a bad byte
// never takes a good one with it; 0 when the bytes at hand are a
// well-formed prefix cut off by their end.
int32_t Utf8Sequence(const uint8_t* p, int32_t avail, char32_t& cp) {
    const uint8_t b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int32_t need = 0;
    // The range lo..hi applies to the second byte alone. Some lead bytes narrow it below, and the
    // loop widens it again to 80..BF once that byte has passed.
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        // Bytes 80..C1 and F5..FF cannot start a sequence, so one of them is consumed by itself.
        return -1;
    }
    for (int32_t i = 1; i <= need; ++i) {
        // Running out of bytes is reported only after the bytes at hand have passed their range
        // checks, so a bad sequence near the end still gives a negative result and not 0.
        if (i >= avail) return 0;
        const uint8_t c = p[i];
        // For E2 82 41 the byte 41 fails at i = 2, so the result is -2 and 41 is read next as a
        // letter.
        if (c < lo || c > hi) return -i;
        lo = 0x80;
        hi = 0xBF;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is
        // U+20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    return need + 1;
}

// ---------------------------------------------------------------- code pages

using TByteTable = std::array<char16_t, 256>;

// The first call fills the tables of all eight pages under call_once, so concurrent first callers
// wait for complete tables and later calls only index. A byte that does not convert to exactly one
// unit becomes U+FFFD. The clamp keeps a wrong encoding inside the array.
const TByteTable& CodePageChars(int32_t encoding) {
    static std::array<TByteTable, kCodePageCandidateCount> tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int32_t t = 0; t < kCodePageCandidateCount; ++t) {
            const UINT codePage = UINT(1250 + t);
            for (int32_t b = 0; b < 256; ++b) {
                const char byte = char(b);
                char16_t ch = kReplacementChar;
                if (MultiByteToWideChar(codePage, 0, &byte, 1, &ch, 1) != 1) ch = kReplacementChar;
                tables[t][b] = ch;
            }
        }
    });
    return tables[std::clamp(encoding - kFirstCodePageEncoding, 0, kCodePageCandidateCount - 1)];
}

// ---------------------------------------------------------------- paragraphs

class TParagraphBuilder {
public:
    // Current must point to a paragraph already, because it gets the starting formats here. It
    // refers to the caller's own pointer, which therefore follows each new paragraph. Start is
    // kept by reference and has to outlive the builder.
    TParagraphBuilder(TDoc& doc, TPar*& current, const TPlainTextStart& start)
        : Doc(doc), Current(current), Start(start) {
        Run.reserve(4096);
        Prepare(*Current);
    }

    // One decoded unit; false once the text ends (a character 0).
    bool Put(char16_t u) {
        // A line end closes the paragraph at its first character; the next unit decides whether
        // that was half of a pair. CR LF CR thus makes two new paragraphs, counted as one pair and
        // one lone CR, while LF LF counts two lone LFs. The state survives between calls, so a
        // pair split by a buffer refill is still recognised.
        if (PendingEnd) {
            const char16_t first = PendingEnd;
            PendingEnd = 0;
            if ((u == kCR || u == kLF) && u != first) {
                if (first == kCR)
                    ++Counts.CrLf;
                else
                    ++Counts.LfCr;
                return true;
            }
            NoteLone(first);
        }
        if (u == kCR || u == kLF) {
            NewPar();
            PendingEnd = u;
            return true;
        }
        if (u == 0) return false;
        // This has to precede the test for units below 32, which would drop control characters
        // that have a special code. The flush keeps the special character behind the text
        // collected before it.
        if (const char16_t kind = SpecialCharCode(u)) {
            Flush();
            Current->AppendSpecialChar(TSpecialChar(kind));
            return true;
        }
        if (u < 32) return true;
        // A line too long for one paragraph goes on in the next (never
        // between the halves of a surrogate pair).
        if (Current->Length + int32_t(Run.size()) >= kMaxTextParLength && !(u >= 0xDC00 && u <= 0xDFFF)) NewPar();
        Run.push_back(u);
        if (Run.size() >= 4096) Flush();
        return true;
    }

    // Must follow the last Put, otherwise the text still held in Run is lost and a final line end
    // goes uncounted. Text that ends with a line end leaves an empty last paragraph.
    TLineEndCounts Finish() {
        if (PendingEnd) NoteLone(PendingEnd);
        PendingEnd = 0;
        Flush();
        return Counts;
    }

private:
    void NoteLone(char16_t end) {
        if (end == kCR)
            ++Counts.Cr;
        else
            ++Counts.Lf;
    }
    void Flush() {
        if (Run.empty()) return;
        Current->AppendText(Run);
        Run.clear();
    }
    void Prepare(TPar& par) const {
        par.Format = Start.ParFormat;
        for (const auto& [code, value] : Start.Codes) par.AppendCode(code, value);
    }
    // The collected text and the paragraph mark must reach the old paragraph before Current moves
    // on. Overlong lines come here too, without setting PendingEnd, so such a split is not counted
    // as a line end.
    void NewPar() {
        Flush();
        Current->AppendSpecialChar(kCharParEnd);
        std::unique_ptr<TPar> par = Doc.NewPar();
        Prepare(*par);
        Current = Doc.Pars.Add(std::move(par));
    }

    TDoc& Doc;
    TPar*& Current;
    const TPlainTextStart& Start;
    std::u16string Run;
    // The CR or LF that has already closed a paragraph and may still be joined by its partner; 0
    // when there is none.
    char16_t PendingEnd = 0;
    TLineEndCounts Counts;
};

// Keeps at least 8 bytes in the window while more input follows; false at
// the end of the input.
bool EnsureBytes(TPlainTextInput& input) {
    // Eight bytes exceed the longest character, four bytes in UTF-8, so a character is seen cut
    // off only at the real end of the input.
    while (!input.AtEnd && input.End - input.Pos < 8 && input.Refill) {
        const auto left = input.End - input.Pos;
        input.Refill(input);
        // A refill that brings nothing new ends the input rather than loop.
        if (input.End - input.Pos <= left && !input.AtEnd) input.AtEnd = true;
    }
    return input.Pos < input.End;
}

// Chosen encodings of this open command, by file name.
std::vector<std::pair<std::u16string, int32_t>>& ChosenEncodings() {
    static std::vector<std::pair<std::u16string, int32_t>> chosen;
    return chosen;
}

}  // namespace

// ---------------------------------------------------------------- detection

bool IsValidUtf8(std::span<const uint8_t> buffer, bool moreFollows) {
    const uint8_t* p = buffer.data();
    const uint8_t* end = p + buffer.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t cp = 0;
        const int32_t n = Utf8Sequence(p, int32_t(end - p), cp);
        if (n == 0) return moreFollows;
        if (n < 0) return false;
        p += n;
    }
    return true;
}

int32_t CodePageScore(std::span<const uint8_t> buffer, int32_t encoding) {
    const TCodePageStatistics& table = CodePageStatistics(encoding);
    int64_t sum = 0;
    int64_t count = 0;
    for (const uint8_t b : buffer) {
        // Bytes from 65 up to StartByte are counted but add no weight, so they lower the average:
        // a Latin letter and a byte of weight 200 score 100 on a page that starts at 0x81.
        if (b < 65) continue;
        ++count;
        if (b >= table.StartByte) sum += table.Weights[b];
    }
    return count ? int32_t(sum / count) : 0;
}

TEncodingGuess ProposeTextEncoding(std::span<const uint8_t> buffer, bool moreFollows, int32_t defaultEncoding) {
    TEncodingGuess guess;
    const size_t n = buffer.size();
    // The mark is itself well-formed UTF-8, so it must be tested before the general check, which
    // would report encoding 0 and leave the mark in the text.
    if (n > 2 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) return {1, 3};
    if (IsValidUtf8(buffer, moreFollows)) return {0, 0};
    // An odd byte count is read too: its last byte decodes as a replacement
    // character.
    if (n >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFE) return {2, 2};
    if (n >= 2 && buffer[0] == 0xFE && buffer[1] == 0xFF) return {3, 2};
    int32_t scores[kCodePageCandidateCount] = {};
    int32_t best = -1;
    // The walk runs from 11 down to 4 and replaces only on a higher score, so among equal scores
    // the highest code stands unless the rules below choose another.
    for (int32_t e = kFirstCodePageEncoding + kCodePageCandidateCount - 1; e >= kFirstCodePageEncoding; --e) {
        scores[e - kFirstCodePageEncoding] = CodePageScore(buffer, e);
        if (best < 0 || scores[e - kFirstCodePageEncoding] > scores[best - kFirstCodePageEncoding]) best = e;
    }
    const int32_t top = scores[best - kFirstCodePageEncoding];
    const int32_t kWestern = kEncodingCp1252;
    // If 1250 and 1252 both reach the top score of 140, a default of 4 selects 1250, and a default
    // of -1 selects 1252. A default that scores below the top has no influence.
    if (defaultEncoding >= kFirstCodePageEncoding &&
        defaultEncoding < kFirstCodePageEncoding + kCodePageCandidateCount &&
        scores[defaultEncoding - kFirstCodePageEncoding] == top)
        best = defaultEncoding;
    else if (scores[kWestern - kFirstCodePageEncoding] == top)
        best = kWestern;
    guess.Encoding = best;
    return guess;
}

uint8_t TLineEndCounts::Style() const {
    // Mixed line ends, and text with none, fall through to 0: ten CR LF pairs and one lone LF give
    // CR LF.
    const bool crLf = CrLf > 0, lfCr = LfCr > 0, cr = Cr > 0, lf = Lf > 0;
    if (lfCr && !crLf && !cr && !lf) return 3;
    if (cr && !crLf && !lfCr && !lf) return 1;
    if (lf && !crLf && !lfCr && !cr) return 2;
    return 0;
}

// ---------------------------------------------------------------- formats

TPlainTextStart PlainTextStartFormat(const TDoc* templateDoc) {
    TPlainTextStart start;
    if (!templateDoc || templateDoc->Pars.Count == 0) {
        SetDefaultParFormat(start.ParFormat);
        return start;
    }
    const TPar* first = templateDoc->Par(0);
    start.ParFormat = first->Format;
    start.ParFormat.List = 0;
    TCharFormat format = DefaultCharFormat();
    first->RawCharFormatAt(0, format);
    const TCharFormat& base = DefaultCharFormat();
    // The loop stops short of the language attribute, which is taken from the template's default
    // language instead of from its first paragraph.
    for (int32_t a = 0; a < kCharLanguage; ++a)
        if (format[a] != base[a]) start.Codes.emplace_back(uint8_t(a), format[a]);
    if (templateDoc->DefaultLanguage != 0) {
        start.Language = templateDoc->DefaultLanguage;
        start.Codes.emplace_back(uint8_t(kCharLanguage), templateDoc->DefaultLanguage);
    }
    return start;
}

// ---------------------------------------------------------------- decoding

TLineEndCounts ReadTextParagraphs(TDoc& doc, TPar*& current, TPlainTextInput& input, int32_t encoding,
                                  const TPlainTextStart& start) {
    TParagraphBuilder builder(doc, current, start);
    const TByteTable* bytes = encoding >= kFirstCodePageEncoding ? &CodePageChars(encoding) : nullptr;
    while (EnsureBytes(input)) {
        const uint8_t* p = input.Pos;
        const int32_t avail = int32_t(input.End - p);
        bool more = true;
        if (bytes) {
            // The window always holds whole characters; decode it all.
            const uint8_t* end = input.End;
            while (p < end && more) more = builder.Put((*bytes)[*p++]);
        } else if (IsUtf16Encoding(encoding)) {
            // EnsureBytes leaves fewer than two bytes only at the end of the input, so this is an
            // odd last byte.
            if (avail < 2) {
                more = builder.Put(kReplacementChar);
                p += avail;
            } else {
                const char16_t u =
                        encoding == kEncodingUtf16LE ? char16_t(p[0] | (p[1] << 8)) : char16_t((p[0] << 8) | p[1]);
                p += 2;
                more = builder.Put(u);
            }
        } else {
            char32_t cp = 0;
            int32_t n = Utf8Sequence(p, avail, cp);
            if (n == 0) {
                // Cut off by the end of the input.
                cp = kReplacementChar;
                n = avail;
            } else if (n < 0) {
                cp = kReplacementChar;
                n = -n;
            }
            p += n;
            // U+1F600 leaves 0xF600 after the subtraction, whose upper and lower ten bits give the
            // pair D83D DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                more = builder.Put(char16_t(0xD800 + (cp >> 10))) && builder.Put(char16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                more = builder.Put(char16_t(cp));
            }
        }
        input.Pos = p;
        if (!more) break;
    }
    return builder.Finish();
}

// ---------------------------------------------------------------- confirmation

int32_t ConfirmTextEncoding(std::u16string_view fileName, std::span<const uint8_t> sample, int32_t proposed) {
    const bool always = (GeneralOptions.FlagsDOff & kFlagsDOffConfirmTextEncoding) != 0;
    // Both UTF-8 codes are accepted without asking unless the option demands the dialog, which
    // also bypasses the remembered choices.
    if (!always && proposed < 2) return proposed;
    auto& chosen = ChosenEncodings();
    if (!always)
        for (const auto& [name, encoding] : chosen)
            if (name == fileName) return encoding;
    TTextConversionInfo info;
    info.Text = sample.data();
    info.Length = int32_t(sample.size());
    info.Encoding = proposed;
    if (!ShowTextConversionDialog(info)) return -1;
    const int32_t encoding = std::clamp(info.Encoding, 0, kFirstCodePageEncoding + kCodePageCandidateCount - 1);
    // A name keeps one entry, so a new answer replaces the old one; a cancelled dialog has
    // returned earlier and stores nothing.
    auto it = std::find_if(chosen.begin(), chosen.end(), [&](const auto& e) { return e.first == fileName; });
    if (it != chosen.end())
        it->second = encoding;
    else
        chosen.emplace_back(std::u16string(fileName), encoding);
    return encoding;
}

void ForgetChosenTextEncodings() { ChosenEncodings().clear(); }

// ---------------------------------------------------------------- the reader

TPlainTextResult ReadPlainTextInput(TDoc& doc, TPar*& current, TPlainTextInput& input,
                                    const TPlainTextOptions& options) {
    if (options.SkipContent) return TPlainTextResult::Read;
    EnsureBytes(input);
    const size_t windowSize = size_t(std::max<ptrdiff_t>(input.End - input.Pos, 0));
    const std::span<const uint8_t> first(input.Pos, std::min<size_t>(windowSize, kTextDetectionBytes));
    // Input beyond the sample counts as following, so a UTF-8 sequence cut by the sample's edge
    // does not make the text look ill-formed.
    const bool moreFollows = !input.AtEnd || windowSize > first.size();
    int32_t encoding = kEncodingUtf16LE;
    if (!options.UnicodeBlock) {
        const TEncodingGuess guess = ProposeTextEncoding(first, moreFollows, options.DefaultEncoding);
        encoding = guess.Encoding;
        // The mark is skipped by the guess, before the user may pick another encoding. The sample
        // was taken earlier and still includes it.
        input.Pos += guess.MarkLength;
        if (options.FromFile) encoding = ConfirmTextEncoding(options.FileName, first, encoding);
    }
    // A cancelled choice returns before the document is changed.
    if (encoding < 0) return TPlainTextResult::Cancelled;
    const TPlainTextStart start = PlainTextStartFormat(options.TemplateDoc);
    if (options.TemplateDoc) doc.DefaultLanguage = options.TemplateDoc->DefaultLanguage;
    const TLineEndCounts ends = ReadTextParagraphs(doc, current, input, encoding, start);
    doc.TextEncoding = encoding;
    doc.TextLineEnd = ends.Style();
    return TPlainTextResult::Read;
}

// ---------------------------------------------------------------- opening

int32_t ReadPlainText(TDocReadState& state) {
    TDoc& doc = state.Doc;
    try {
        if (state.FileSize > kMaxPlainTextBytes) return 0;
        bool readFailed = false;
        TPlainTextInput input;
        input.Pos = state.ReadPtr;
        input.End = state.DataEnd;
        input.AtEnd = state.EndOfInput;
        // The open state owns the buffer, so the position goes back to it before filling and the
        // window is copied again afterwards, since the unread bytes may have moved.
        input.Refill = [&state, &readFailed](TPlainTextInput& in) {
            state.ReadPtr = const_cast<uint8_t*>(in.Pos);
            if (!FillReadBuffer(state)) {
                readFailed = true;
                // Ending the input here stops the decoding loop; the text read so far stays in the
                // document, but readFailed makes the result 0.
                state.EndOfInput = true;
            }
            in.Pos = state.ReadPtr;
            in.End = state.DataEnd;
            in.AtEnd = state.EndOfInput;
        };
        TPlainTextOptions options;
        options.SkipContent = doc.OpenOptions.SkipTextContent != 0;
        options.UnicodeBlock = doc.OpenOptions.UnicodeTextBlock != 0;
        options.FromFile = state.Options.Source == kSourceFile;
        options.FileName = state.Options.FileName;
        options.DefaultEncoding = LoadSaveOptions.TxtEncoding;
        options.TemplateDoc = state.TemplateDoc;
        if (!state.Par) state.Par = doc.Par(doc.Pars.Count - 1);
        const TPlainTextResult result = ReadPlainTextInput(doc, state.Par, input, options);
        state.ReadPtr = const_cast<uint8_t*>(input.Pos);
        if (result == TPlainTextResult::Cancelled) {
            doc.OpenOptions.SuppressOpenError = 1;
            return 0;
        }
        return result == TPlainTextResult::Read && !readFailed && !state.ReadFailed ? 1 : 0;
    } catch (const EAbort&) {
        return 0;
    } catch (const std::exception& e) {
        state.Failure = e.what();
        return 0;
    }
}

}  // namespace vlx
