// The plain-text reader: encodings, line ends, bad bytes and chunked input.

#include "formats/text/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/read_state.h"
#include "foundation/encoding.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace vlx {
namespace {

using TBytes = std::vector<uint8_t>;

// A plain literal converts to a view that ends at its first zero byte, so callers with zero bytes
// in their data pass a std::string of explicit length.
TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// The input as one memory block, or in chunks of chunkSize bytes that the
// reader asks for one after the other.
struct TChunkedSource {
    // A chunkSize of 0 hands over everything at once; any other value turns on refilling.
    TChunkedSource(TBytes data, size_t chunkSize) : Data(std::move(data)), ChunkSize(chunkSize) {}
    TBytes Data;
    size_t ChunkSize = 0;
    // Index in Data of the first byte not yet handed out; it only grows.
    size_t Next = 0;
    // Bytes the reader currently sees in chunked mode. The input's Pos and End point into it, so
    // it has to live as long as the reading does.
    TBytes Window;

    // The returned input points into this object, and its refill function captures this, so the
    // source must neither move nor be destroyed while the input is in use.
    TPlainTextInput Input() {
        TPlainTextInput input;
        if (ChunkSize == 0) {
            input.Pos = Data.data();
            input.End = Data.data() + Data.size();
            input.AtEnd = true;
            return input;
        }
        input.AtEnd = false;
        input.Refill = [this](TPlainTextInput& in) {
            // The unread bytes are copied before Window is replaced, because Pos and End point
            // into the old Window. Keeping them lets a character split between chunks be
            // completed: with 2 bytes unread and a chunk of 3, the new window has 5.
            TBytes rest(in.Pos, in.End);
            // The last chunk may be shorter, and once all data is out n is 0 and the window keeps
            // just the unread rest.
            const size_t n = std::min(ChunkSize, Data.size() - Next);
            rest.insert(rest.end(), Data.begin() + Next, Data.begin() + Next + n);
            Next += n;
            Window = std::move(rest);
            in.Pos = Window.data();
            in.End = Window.data() + Window.size();
            // The end is reported together with the last chunk, not by a later empty refill.
            in.AtEnd = Next >= Data.size();
        };
        // Loads the first chunk, so that the reader starts with bytes in hand as it does with a
        // single block.
        input.Refill(input);
        return input;
    }
};

// What a test needs from a read, copied out of the document. The initial values match no
// successful read, so a field left unset shows up in a comparison.
struct TReadResult {
    std::vector<std::u16string> Pars;  // text of each paragraph, its end mark left out
    int32_t Encoding = -1;
    int32_t LineEnd = -1;
    TPlainTextResult Result = TPlainTextResult::Failed;
};

// Removes at most one end mark, and only at the very end, so a mark misplaced inside the text
// still fails the comparison.
std::u16string ParText(TPar& par) {
    const TPlainText text(par);
    std::u16string s(text.Text, size_t(par.Length));
    if (!s.empty() && s.back() == char16_t(kCharParEnd)) s.pop_back();
    return s;
}

// Reads into a new document and copies the results, since the document is gone on return. Only one
// empty paragraph is dropped at the end: "a\n\n" still gives "a" and an empty one. A document
// whose sole paragraph is empty keeps it.
TReadResult ReadText(const TBytes& data, size_t chunkSize = 0, TPlainTextOptions options = {}) {
    ForgetChosenTextEncodings();  // every read is a new open command
    TDoc doc;
    TChunkedSource source{data, chunkSize};
    TPlainTextInput input = source.Input();
    TPar* current = doc.Par(0);
    TReadResult r;
    r.Result = ReadPlainTextInput(doc, current, input, options);
    for (int32_t i = 0; i < doc.Pars.Count; ++i) r.Pars.push_back(ParText(*doc.Par(i)));
    // The empty paragraph after the last line end is what opening removes.
    if (r.Pars.size() > 1 && r.Pars.back().empty()) r.Pars.pop_back();
    r.Encoding = doc.TextEncoding;
    r.LineEnd = doc.TextLineEnd;
    return r;
}

// ---- encoding each sample

std::string Utf8Of(std::u16string_view text) { return WideToAnsi(text, kCodePageUtf8); }

// Builds the bytes of a file in the given encoding, with its mark for codes 1 to 3. It does not
// use the encoder that belongs to the text formats, so the reader is checked against a separate
// conversion.
TBytes Encode(std::u16string_view text, int32_t encoding) {
    TBytes out;
    switch (encoding) {
        // Falls through to share the conversion below, which therefore appends to out; assigning
        // there would lose the mark.
        case 1: out = {0xEF, 0xBB, 0xBF}; [[fallthrough]];
        case 0: {
            const std::string s = Utf8Of(text);
            out.insert(out.end(), s.begin(), s.end());
            break;
        }
        case 2:
        case 3:
            out = encoding == 2 ? TBytes{0xFF, 0xFE} : TBytes{0xFE, 0xFF};
            for (const char16_t u : text) {
                const uint8_t lo = uint8_t(u), hi = uint8_t(u >> 8);
                if (encoding == 2)
                    out.insert(out.end(), {lo, hi});
                else
                    out.insert(out.end(), {hi, lo});
            }
            break;
        default: {
            // Code 4 gives page 1250 and code 11 gives 1257.
            const std::string s = WideToAnsi(text, uint32_t(1246 + encoding));
            out.assign(s.begin(), s.end());
        }
    }
    return out;
}

// Two lines of running text in a language of each code page.
struct TSample {
    int32_t Encoding;
    std::u16string Lines[2];
};
// Tests also pick samples by position: index 1 is the Cyrillic one and index 2 the Western one.
// Reordering the table would change what they read.
const TSample kSamples[] = {
        {4,
         {u"Všichni lidé se rodí svobodní a sobě rovní co do důstojnosti a práv. Jsou nadáni rozumem a svědomím",
          u"a mají spolu jednat v duchu bratrství. Příliš žluťoučký kůň úpěl ďábelské ódy."}},
        {5,
         {u"Все люди рождаются свободными и равными в своем достоинстве и правах.",
          u"Они наделены разумом и совестью и должны поступать в отношении друг друга в духе братства."}},
        {6,
         {u"Tous les êtres humains naissent libres et égaux en dignité et en droits. Ils sont doués de raison",
          u"et de conscience et doivent agir les uns envers les autres dans un esprit de fraternité."}},
        {7,
         {u"Όλοι οι άνθρωποι γεννιούνται ελεύθεροι και ίσοι στην αξιοπρέπεια και τα δικαιώματα.",
          u"Είναι προικισμένοι με λογική και συνείδηση, και οφείλουν να συμπεριφέρονται μεταξύ τους με πνεύμα "
          u"αδελφοσύνης."}},
        {8,
         {u"Bütün insanlar hür, haysiyet ve haklar bakımından eşit doğarlar. Akıl ve vicdana sahiptirler",
          u"ve birbirlerine karşı kardeşlik zihniyeti ile hareket etmelidirler."}},
        {9,
         {u"כל בני האדם נולדו בני חורין ושווים בערכם ובזכויותיהם.",
          u"כולם חוננו בתבונה ובמצפון, לפיכך חובה עליהם לנהוג איש ברעהו ברוח של אחוה."}},
        {10,
         {u"يولد جميع الناس أحرارا متساوين في الكرامة والحقوق.",
          u"وقد وهبوا عقلا وضميرا وعليهم أن يعامل بعضهم بعضا بروح الإخاء."}},
        {11,
         {u"Visi žmonės gimsta laisvi ir lygūs savo orumu ir teisėmis. Jiems suteiktas protas ir sąžinė",
          u"ir jie turi elgtis vienas kito atžvilgiu kaip broliai."}},
};

// The index is the line-end style the reader reports, so the order must stay in step with those
// codes.
const std::u16string_view kLineEnds[4] = {u"\r\n", u"\r", u"\n", u"\n\r"};

TEST(PlainTextReader, EveryEncodingAndLineEndIsRecognised) {
    // UTF-8 and UTF-16 carry the Western and Cyrillic samples; each code
    // page its own language.
    std::vector<std::pair<int32_t, const TSample*>> cases = {
            {0, &kSamples[2]}, {1, &kSamples[2]}, {2, &kSamples[1]}, {3, &kSamples[1]}};
    // Adds codes 4 to 11 to the four Unicode forms, which makes 12 encodings and, with four line
    // ends each, 48 reads.
    for (const TSample& s : kSamples) cases.emplace_back(s.Encoding, &s);
    for (const auto& [encoding, sample] : cases) {
        for (int32_t style = 0; style < 4; ++style) {
            const std::u16string text = sample->Lines[0] + std::u16string(kLineEnds[style]) + sample->Lines[1] +
                                        std::u16string(kLineEnds[style]);
            TPlainTextOptions options;
            options.FromFile = true;
            options.FileName = u"sample.txt";
            const TReadResult r = ReadText(Encode(text, encoding), 0, options);
            SCOPED_TRACE(testing::Message() << "encoding " << encoding << ", line ends " << style);
            ASSERT_EQ(r.Result, TPlainTextResult::Read);
            EXPECT_EQ(r.Encoding, encoding);
            EXPECT_EQ(r.LineEnd, style);
            // The text ends in a line end, so the reader leaves a third, empty paragraph that
            // ReadText has already dropped.
            ASSERT_EQ(r.Pars.size(), 2u);
            EXPECT_EQ(r.Pars[0], sample->Lines[0]);
            EXPECT_EQ(r.Pars[1], sample->Lines[1]);
        }
    }
}

TEST(PlainTextReader, CodePageGuessNeedsNoLineEnds) {
    for (const TSample& s : kSamples) {
        // One line without its line end: the guess has to come from the letters alone.
        const TBytes bytes = Encode(s.Lines[0], s.Encoding);
        EXPECT_EQ(ProposeTextEncoding(bytes, false, -1).Encoding, s.Encoding) << "encoding " << s.Encoding;
    }
}

TEST(PlainTextReader, LineEndStyles) {
    struct TCase {
        std::string_view Text;
        int32_t Style;
        size_t Pars;
    };
    // In the mixed case "a\r\nb\n\nc\r\n" the pairs decide the style, and the doubled line feed
    // still makes an empty paragraph: "a", "b", "" and "c". Text without any line end reports
    // style 0.
    const TCase cases[] = {
            {"a\nb\nc", 2, 3},          // single line feeds, never doubled
            {"a\nb\n\nc\n", 2, 4},      // with a blank line
            {"a\rb\r", 1, 2},           // lone carriage returns
            {"a\r\nb\r\n", 0, 2},       // pairs
            {"a\n\rb\n\r", 3, 2},       // reversed pairs
            {"a\r\nb\n\nc\r\n", 0, 4},  // pairs mixed with doubled line feeds
            {"a\r\n\r\nb", 0, 3},       // a blank line between pairs
            {"abc", 0, 1},              // no line end at all
            {"a\r\r\nb", 0, 3},         // a lone CR, then a pair
    };
    for (const TCase& c : cases) {
        const TReadResult r = ReadText(Bytes(c.Text));
        EXPECT_EQ(r.LineEnd, c.Style) << c.Text;
        EXPECT_EQ(r.Pars.size(), c.Pars) << c.Text;
    }
}

TEST(PlainTextReader, BadUtf8BytesBecomeReplacementCharacters) {
    // Decoded as UTF-8 whatever the first bytes say: a stray continuation
    // byte, a lead byte without its continuation, a cut-off sequence before
    // a line end, an overlong form, a surrogate, a sequence cut off by the
    // end of the input.
    struct TCase {
        std::string_view Bytes;
        std::vector<std::u16string> Pars;
    };
    const TCase cases[] = {
            {"a\x80z\nb", {u"a\uFFFDz", u"b"}},
            {"a\xE9\nb", {u"a\uFFFD", u"b"}},
            {"a\xE2\x82\nb", {u"a\uFFFD", u"b"}},
            {"\xF0\x9F\x98\x80|\xC0\x80", {u"\U0001F600|\uFFFD\uFFFD"}},
            {"\xED\xA0\x80.", {u"\uFFFD\uFFFD\uFFFD."}},
            {"ok\xF0\x9F\x98", {u"ok\uFFFD"}},
            {"\xE2\x82\xAC", {u"\u20AC"}},
    };
    for (const TCase& c : cases) {
        // Size 0 is the whole input at once. Size 1 splits every multi-byte sequence across
        // refills, and the result must not differ.
        for (const size_t chunk : {size_t(0), size_t(1), size_t(3)}) {
            TDoc doc;
            TChunkedSource source{Bytes(c.Bytes), chunk};
            TPlainTextInput input = source.Input();
            TPar* current = doc.Par(0);
            // Calls the paragraph reader directly with encoding 0. Going through detection, a
            // stray byte such as E9 could make the text count as a code page. No empty last
            // paragraph is dropped here, so none of the cases ends in a line end.
            ReadTextParagraphs(doc, current, input, 0, PlainTextStartFormat(nullptr));
            std::vector<std::u16string> pars;
            for (int32_t i = 0; i < doc.Pars.Count; ++i) pars.push_back(ParText(*doc.Par(i)));
            EXPECT_EQ(pars, c.Pars) << c.Bytes << " in chunks of " << chunk;
        }
    }
}

TEST(PlainTextReader, StrayByteAfterTheDetectedPartIsReadAsUtf8) {
    // Ten bytes more than detection looks at, all plain ASCII, so the E9 comes too late to
    // influence the choice of encoding.
    std::string text(kTextDetectionBytes + 10, 'x');
    text += "\xE9\nnext\n";
    const TReadResult r = ReadText(Bytes(text), 4096);
    EXPECT_EQ(r.Encoding, 0);
    ASSERT_EQ(r.Pars.size(), 2u);
    EXPECT_EQ(r.Pars[0].back(), u'\uFFFD');
    EXPECT_EQ(r.Pars[1], u"next");
    EXPECT_EQ(r.LineEnd, 2);
}

TEST(PlainTextReader, ByteOrderMarksAndOddUtf16) {
    EXPECT_EQ(ReadText(Bytes("\xEF\xBB\xBFhi")).Pars, std::vector<std::u16string>{u"hi"});
    // A UTF-16 file of odd length: the last byte is a replacement character.
    const TReadResult odd =
            ReadText(Bytes(std::string("\xFF\xFE"
                                       "A\0\r\0\n\0B\0C",
                                       11)));
    // The 11 bytes are a 2-byte mark, four units (A, CR, LF, B) and a lone "C", which becomes the
    // U+FFFD after "B".
    EXPECT_EQ(odd.Encoding, 2);
    EXPECT_EQ(odd.Pars, (std::vector<std::u16string>{u"A", u"B\uFFFD"}));
    const TReadResult be = ReadText(Bytes(std::string("\xFE\xFF\0A\0\n\0B", 8)));
    EXPECT_EQ(be.Encoding, 3);
    EXPECT_EQ(be.Pars, (std::vector<std::u16string>{u"A", u"B"}));
    // The clipboard's UTF-16 block has no mark.
    TPlainTextOptions clip;
    // Without a mark, only this flag tells the reader that the bytes are UTF-16, low byte first.
    clip.UnicodeBlock = true;
    EXPECT_EQ(ReadText(Bytes(std::string("h\0i\0", 4)), 0, clip).Pars, std::vector<std::u16string>{u"hi"});
}

// The literal is broken after hex escapes because "c", "d" and "e" are hex digits themselves and
// would extend the escape.
TEST(PlainTextReader, ControlCharactersAndTheEndOfText) {
    // Tab, form feed and a non-breaking space become special characters;
    // other control characters are dropped; a NUL ends the text.
    const TReadResult r =
            ReadText(Bytes(std::string("a\tb\x0C"
                                       "c\x01\x1B"
                                       "d\xA0"
                                       "e\0after",
                                       15)));
    // A lone A0 is not valid UTF-8, so the text falls to code 6 (Windows-1252), where that byte is
    // the non-breaking space.
    EXPECT_EQ(r.Encoding, 6);
    ASSERT_EQ(r.Pars.size(), 1u);
    EXPECT_EQ(r.Pars[0], (std::u16string{u'a', char16_t(kCharTab), u'b', char16_t(kCharPageBreak), u'c', u'd',
                                         char16_t(kCharNonBreakingSpace), u'e'}));
}

TEST(PlainTextReader, ChunkBoundariesChangeNothing) {
    std::u16string text;
    // The line mixes characters of one to four UTF-8 bytes, one of them a surrogate pair in
    // UTF-16, and ends in CR LF, so small chunks cut through each kind of unit that must stay
    // together.
    for (int i = 0; i < 200; ++i) text += u"Příliš žluťoučký kůň € \U0001F600\r\n";
    for (const int32_t encoding : {0, 2, 3}) {
        const TBytes bytes = Encode(text, encoding);
        const TReadResult whole = ReadText(bytes);
        // Sizes 1 and 7 are odd and so also split UTF-16 units in half; 64 leaves them whole but
        // still cuts lines.
        for (const size_t chunk : {size_t(1), size_t(7), size_t(64)}) {
            const TReadResult parts = ReadText(bytes, chunk);
            EXPECT_EQ(parts.Pars, whole.Pars) << "encoding " << encoding << " chunk " << chunk;
            // A CR at the end of one chunk and the LF at the start of the next must still count as
            // one pair, or the style would change and empty paragraphs would appear.
            EXPECT_EQ(parts.LineEnd, 0);
        }
        EXPECT_EQ(whole.Pars.size(), 200u);
    }
}

TEST(PlainTextReader, LongLinesAreContinuedInNewParagraphs) {
    // No line end at all: the first paragraph fills up to the limit and the remaining 100
    // characters go on in a second one, none lost at the break.
    const std::string line(kMaxTextParLength + 100, 'a');
    const TReadResult r = ReadText(Bytes(line), 1 << 15);
    ASSERT_EQ(r.Pars.size(), 2u);
    EXPECT_EQ(r.Pars[0].size(), size_t(kMaxTextParLength));
    EXPECT_EQ(r.Pars[1].size(), 100u);
}

TEST(PlainTextReader, SkippedContent) {
    TPlainTextOptions skip;
    skip.SkipContent = true;
    const TReadResult r = ReadText(Bytes("text\n"), 0, skip);
    EXPECT_EQ(r.Result, TPlainTextResult::Read);
    // Skipping still counts as a successful read, and the document keeps its one empty paragraph.
    EXPECT_EQ(r.Pars, std::vector<std::u16string>{u""});
}

// Plain text that other programs wrote (the expected texts of the corpus):
// every file reads, its encoding is UTF-8 exactly when its bytes are, and
// it gives one paragraph per line.
TEST(PlainTextReader, TextFilesOfOtherPrograms) {
    namespace fs = std::filesystem;
    const fs::path corpus(VLX_CORPUS);
    if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not found";
    int32_t files = 0;
    for (const auto& folder : fs::directory_iterator(corpus)) {
        const fs::path expected = folder.path() / "expected";
        if (!fs::is_directory(expected)) continue;
        for (const auto& entry : fs::directory_iterator(expected)) {
            if (entry.path().extension() != ".txt") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The reader ends the text at a zero byte, so the line count below would not fit such
            // a file.
            if (std::find(bytes.begin(), bytes.end(), uint8_t(0)) != bytes.end()) continue;
            const TReadResult r = ReadText(bytes, 4096);
            SCOPED_TRACE(entry.path().string());
            ASSERT_EQ(r.Result, TPlainTextResult::Read);
            const bool bom = bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
            // Bytes that are neither marked nor valid UTF-8 lead to a guessed code page, for which
            // there is no expected value here.
            if (bom || IsValidUtf8(bytes)) {
                EXPECT_EQ(r.Encoding, bom ? 1 : 0);
            }
            // Lines: a CR LF pair counts once.
            size_t lines = 1;
            // An LF always counts, a CR only when no LF follows: "a\r\nb" has 2 lines, and so has
            // "a\rb".
            for (size_t i = 0; i < bytes.size(); ++i)
                if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++lines;
            const bool trailing = !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
            // In style 3 a line ends in LF CR, which the loop above counts as two, so the
            // comparison is left out. Otherwise "a\nb\n" counts 3 lines, less one for the dropped
            // empty paragraph, which gives 2.
            if (r.LineEnd != 3) {
                EXPECT_EQ(r.Pars.size(), trailing ? lines - 1 : lines);
            }
            ++files;
        }
    }
    // Fails if the corpus folder exists but holds no usable text, since the loops would then have
    // checked nothing.
    EXPECT_GT(files, 0);
}

// The reader as opening calls it: through the read state, from a file read
// in chunks and from a memory block.
TEST(PlainTextReader, ReadsThroughTheReadState) {
    std::u16string text;
    for (int i = 0; i < 2000; ++i) text += kSamples[1].Lines[i % 2] + u"\n";
    const TBytes bytes = Encode(text, 5);
    // Ensures that the read needs several refills; a smaller text could pass without using them.
    ASSERT_GT(bytes.size(), size_t(3 * kReadChunkSize));
    const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("vlx_text_" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading.
    std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    ForgetChosenTextEncodings();
    TDoc doc;
    TDocOpeningOptions options;
    options.Source = kSourceFile;
    options.FileName = path.u16string();
    {
        TDocReadState state(doc, options);
        state.File = CreateFileW(options.FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
        ASSERT_NE(state.File, INVALID_HANDLE_VALUE);
        // The test does by hand what must be in place before the reader runs: the open file, its
        // size, the paragraph to start in and a first filled buffer.
        state.FileSize = int64_t(bytes.size());
        state.Par = doc.Par(0);
        ASSERT_TRUE(FillReadBuffer(state));
        EXPECT_EQ(ReadPlainText(state), 1);
        CloseHandle(state.File);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(doc.TextEncoding, 5);
    EXPECT_EQ(doc.TextLineEnd, 2);
    // 2000 lines and the empty paragraph after the last line end, which is still there because
    // ReadText is not used.
    ASSERT_EQ(doc.Pars.Count, 2001);
    // Index 1999 is odd, so the loop above put the sample's second line there.
    EXPECT_EQ(ParText(*doc.Par(1999)), kSamples[1].Lines[1]);

    // The clipboard's UTF-16 block.
    TDoc clip;
    // The flag is set on the document's own options, not on the ones given to the read state.
    clip.OpenOptions.UnicodeTextBlock = 1;
    const std::u16string units = u"one\r\ntwo";
    TDocOpeningOptions memory;
    memory.Source = kSourceMemory;
    TDocReadState state(clip, memory);
    // The size is in bytes: 8 units make 16.
    ASSERT_TRUE(LoadMemoryBlock(state, reinterpret_cast<const uint8_t*>(units.data()), int32_t(units.size() * 2)));
    state.Par = clip.Par(0);
    EXPECT_EQ(ReadPlainText(state), 1);
    // The block is reported as UTF-16 with the low byte first although it has no mark.
    EXPECT_EQ(clip.TextEncoding, 2);
    ASSERT_EQ(clip.Pars.Count, 2);
    EXPECT_EQ(ParText(*clip.Par(1)), u"two");
}

}  // namespace
}  // namespace vlx
