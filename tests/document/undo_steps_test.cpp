/*
 * Runs the undo steps of a document forward, back and forward again, and compares text dumps taken
 * at each stage. A generator makes random steps that fit the document as it stands; two tests feed
 * these to the history, one in long mixed sequences and one kind by kind. The other tests build
 * chosen steps by hand, run them mostly inside an open operation, and look at the exact paragraph
 * text, the object lists, the counts and the handles. Each test starts from a fresh fixture
 * document, and the generator keeps references into it, so the fixture must outlive the generator.
 */
#include "document/undo_steps.h"

#include <gtest/gtest.h>

#include <random>

#include "document/selection.h"
#include "foundation/handles.h"
#include "graphics/style_sheets.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/document/undo_test_util.h"

namespace vlx {
namespace {

using test::DoInOperation;
using test::Fingerprint;
using test::MakeDelete;
using test::MakeInsert;
using test::TStream;
using test::TUndoDoc;

std::string ParText(TDoc& doc, int32_t i) { return DumpParText(*doc.Par(i)); }

// Empty when equal, else the first line that differs in each.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // Callers pass the text found as a and the text wanted as b; the message swaps them, so that
    // the expected line comes first.
    if (a == b) return {};
    // Ends as the length of the common start of both texts. When one text is the beginning of the
    // other, it stops at the end of the shorter one.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    // On a last line without a line feed find gives npos; npos minus start is still larger than
    // what is left, and substr cuts the count to the end of the text.
    auto line = [&](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
    return "\n  expected: " + line(b) + "\n  actual:   " + line(a);
}

// ---- random sequences of every kind of step ----

// Makes random steps that fit the document as it stands.
class TRandomSteps {
public:
    // D is taken out of the fixture once, so the fixture must keep the same document for as long
    // as the generator is in use.
    TRandomSteps(TUndoDoc& fixture, uint32_t seed) : F(fixture), D(*fixture.Doc), Rng(seed) {}

    // One more than the highest kind Make knows. Kind 33 has no case of its own and falls to the
    // default, so raising this without adding a case would only make more bookmarks.
    static constexpr int32_t kKinds = 34;

    // Returns null when the document has nothing the kind could work on, or when the draw would
    // change nothing; callers skip such a kind. Insertion within a paragraph has three numbers and
    // deletion within one has two, so a uniform draw over 0 to 33 picks them three times and twice
    // as often as a kind with a single number.
    std::unique_ptr<TSubOperation> Make(int32_t kind) {
        switch (kind) {
            case 0:
            case 1:
            case 2: return InsertWithin();
            case 3: return InsertAcross();
            case 4:
            case 5: return DeleteWithin();
            case 6: return DeleteAcross();
            case 7: return TailOfLastStory();
            case 8: return Sort();
            case 9: return Move();
            case 10: return FormatPars();
            case 11: return FormatFont();
            case 12: return FastReplace();
            case 13: return FastReplace2();
            case 14: return FieldMarkers();
            case 15: return EditField();
            case 16: return PageParams();
            case 17: return FormatSect();
            case 18: return ExchangeSect();
            case 19: return AssignSect();
            case 20: return SectHeaders();
            case 21: return SectBreak();
            case 22: return FormatNotes();
            case 23: return std::make_unique<TConvertNotesOperation>(D);
            case 24: return DocumentRecords();
            case 25: return ListLevel();
            case 26: return AutoList();
            case 27: return StyleList();
            case 28: return Tabs();
            case 29: return Rows();
            case 30: return Shapes();
            case 31: return std::make_unique<TNullOperation>(D, Rand(0, 5));
            case 32: return std::make_unique<TDeactivate_OvertypeMulSelection_Operation>(D);
            default: return NewBookmark();
        }
    }

    // Both ends are included and lo must not be above hi, which is why the makers check counts and
    // lengths before they draw. The engine is seeded once, so a failing seed repeats its draws as
    // long as no draw is added, dropped or moved in between.
    int32_t Rand(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(Rng); }

private:
    // Rand gives one of 100 values, 0 to 99, so a percent of 15 holds for the values 0 to 14.
    bool Chance(int32_t percent) { return Rand(0, 99) < percent; }

    // A random paragraph of a story that has one; false when none has.
    bool RandomPar(int32_t& par, int32_t& story) {
        // Empty stories are left out before the draw, so the second draw below has at least one
        // paragraph to choose from.
        std::vector<int32_t> stories;
        for (int32_t s = 0; s < kStoryCount; ++s)
            if (D.StoryParCounts[s] > 0) stories.push_back(s);
        if (stories.empty()) return false;
        story = stories[size_t(Rand(0, int32_t(stories.size()) - 1))];
        // The result is an index into the whole document: the first paragraph of the story plus a
        // draw within the story.
        par = D.StoryFirstPar(story) + Rand(0, D.StoryParCounts[story] - 1);
        return true;
    }

    std::u16string Word() {
        static const char16_t* kWords[] = {u"a", u"be", u"sea", u"dove", u"xyz", u" ", u"Q", u"long words"};
        // The upper bound is the last index of the eight words above and has to change with them.
        return kWords[Rand(0, 7)];
    }

    // Text with some formatting, objects and new bookmarks.
    // Inserted content ends with the format in effect behind the insertion
    // point, as the document's insertion writes it, so that the text after
    // it keeps its look.
    void RestoreFormatAt(TStream& s, int32_t par, int32_t offset) {
        // Reads the format from the document as it is before the insertion, so this must be called
        // while the step is still being built, and after the last text has gone into the stream.
        TCharFormat format;
        D.CharFormatInPar(par, offset, format);
        // Run changes only the attributes from bold to italic and the size, so writing these back
        // is enough. An attribute added to Run has to be added here too, or the text behind the
        // insertion would take it over.
        for (int32_t code = kCharBold; code <= kCharItalic; ++code) s.Code(uint8_t(code), format.Attr[code]);
        s.Code(kCharSize, format.Attr[kCharSize]);
    }

    // Half of the ten draws write a word and the others a format change, a special character, an
    // object or a bookmark. The object and the bookmark are often passed over, so a run can come
    // out empty and the steps have to cope with an empty stream.
    void Run(TStream& s) {
        const int32_t items = Rand(1, 5);
        for (int32_t k = 0; k < items; ++k) {
            switch (Rand(0, 9)) {
                case 0: s.Code(uint8_t(Rand(kCharBold, kCharItalic)), Rand(0, 1)); break;
                case 1: s.Code(kCharSize, Rand(16, 40)); break;
                case 2: s.Code(kEscSpecialChar, Chance(50) ? kCharTab : kCharLineBreak); break;
                case 3:
                    if (Chance(30)) s.Code(kEscObject, int32_t(F.Shape.Handle));
                    break;
                case 4:
                    if (Chance(40)) {
                        // The stream carries the field only as a handle. Both markers name the
                        // same one, which is what makes them a pair around the word.
                        auto* f = new TField(kFieldBookmark, 0);
                        f->Text = u"new";
                        s.Code(kEscFieldStart, int32_t(f->Handle)).Text(Word()).Code(kEscFieldEnd, int32_t(f->Handle));
                    }
                    break;
                default: s.Text(Word()); break;
            }
        }
    }

    // Starts from the format of paragraph 0 so that every value is a defined one, then varies four
    // of them. The indent runs from 0 to 4 times 360, that is up to 1440.
    TParFormat RandomParFormat() {
        TParFormat f = D.Par(0)->Format;
        f.Alignment = int8_t(Rand(0, 3));
        f.LeftIndent = int16_t(Rand(0, 4) * 360);
        f.OutlineLevel = int8_t(Rand(0, 9));
        f.Collapsed = int8_t(Chance(20));
        return f;
    }

    // Writes the end mark first and the break second; content with a break but no mark before it
    // is refused, as the test of bad content shows. Section breaks are drawn for the main story
    // only.
    void EndOfParagraph(TStream& s, int32_t story) {
        if (story == kStoryMain && Chance(15)) {
            auto* section = new TSection(&D);
            section->SetDefaults();
            s.Code(kEscSectionBreak, int32_t(section->Handle));
        } else {
            s.ParEnd();
        }
        // A format handed over with the break belongs to the paragraph that starts behind it.
        // Without one the break carries no format record, so both forms of the stream get tried.
        if (Chance(60)) {
            const TParFormat f = RandomParFormat();
            s.Break(&f);
        } else {
            s.Break();
        }
    }

    std::unique_ptr<TSubOperation> InsertWithin() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        TStream s;
        Run(s);
        // Length counts the end mark, so the last position drawn is the one just in front of that
        // mark and nothing can land behind it.
        const int32_t offset = Rand(0, D.Par(par)->Length - 1);
        RestoreFormatAt(s, par, offset);
        return MakeInsert(D, par, offset, s);
    }

    std::unique_ptr<TSubOperation> InsertAcross() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        TStream s;
        const int32_t breaks = Rand(1, 3);
        for (int32_t k = 0; k < breaks; ++k) {
            Run(s);
            EndOfParagraph(s, story);
        }
        // Text behind the last break has no break of its own: it goes in front of the rest of the
        // split paragraph. Leaving it out in some draws makes that rest start a paragraph by
        // itself.
        if (Chance(70)) Run(s);
        const int32_t offset = Rand(0, D.Par(par)->Length - 1);
        RestoreFormatAt(s, par, offset);
        auto step = MakeInsert(D, par, offset, s);
        // This step adds paragraphs, and they have to be counted in the story they land in.
        // InsertWithin adds none and leaves the story alone.
        step->Story = uint8_t(story);
        return step;
    }

    std::unique_ptr<TSubOperation> DeleteWithin() {
        int32_t par, story;
        // A paragraph of length 1 has only its end mark, and nothing could be deleted without
        // taking the mark as well.
        if (!RandomPar(par, story) || D.Par(par)->Length < 2) return nullptr;
        const int32_t s = Rand(0, D.Par(par)->Length - 2);
        // The end is not part of the range. With a length of 5 the start is 0 to 3 and the end at
        // most 4, so one to four positions go and the end mark at position 4 stays.
        return MakeDelete(D, par, s, par, Rand(s + 1, D.Par(par)->Length - 1));
    }

    std::unique_ptr<TSubOperation> DeleteAcross() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        const int32_t last = D.StoryLastPar(story);
        if (par >= last) return nullptr;
        // The end is held within the story, at most three paragraphs further on; a range that runs
        // into the next story would be refused.
        const int32_t end = Rand(par + 1, std::min(par + 3, last));
        return MakeDelete(D, par, Rand(0, D.Par(par)->Length - 1), end, Rand(0, D.Par(end)->Length - 1));
    }

    // Whole paragraphs taken from the end of the document or appended.
    std::unique_ptr<TSubOperation> TailOfLastStory() {
        const int32_t count = D.StoryParCounts[kStoryHeaderFooter];
        if (count > 0 && Chance(50)) {
            const int32_t first = D.StoryFirstPar(kStoryHeaderFooter);
            // The paragraph index Pars.Count with offset 0 means the place behind the last
            // paragraph, so the range covers whole paragraphs up to the end of the document. When
            // the draw gives 0, the whole story goes.
            auto step = MakeDelete(D, first + Rand(0, count - 1), 0, D.Pars.Count, 0);
            step->Story = kStoryHeaderFooter;
            return step;
        }
        TStream s;
        for (int32_t k = Rand(1, 2); k > 0; --k) {
            Run(s);
            EndOfParagraph(s, kStoryHeaderFooter);
        }
        // No paragraph follows this place, so the content has to end with a break; the loop sees
        // to that by closing each run. There is no text behind it either, and so no format to
        // restore.
        auto step = MakeInsert(D, D.Pars.Count, 0, s);
        step->Story = kStoryHeaderFooter;
        return step;
    }

    std::unique_ptr<TSubOperation> Sort() {
        const int32_t count = D.StoryParCounts[kStoryMain];
        if (count < 2) return nullptr;
        auto step = std::make_unique<TSortParsOperation>(D);
        step->FirstPar = Rand(0, count - 2);
        // LastPar is included in the sort. At least two and at most seven paragraphs take part.
        step->LastPar = Rand(step->FirstPar + 1, std::min(count - 1, step->FirstPar + 6));
        step->Descending = Rand(0, 1);
        return step;
    }

    std::unique_ptr<TSubOperation> Move() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        const int32_t first = D.StoryFirstPar(story);
        const int32_t last = D.StoryLastPar(story);
        auto step = std::make_unique<TMoveParsOperation>(D);
        step->From = par;
        step->Count = Rand(1, last - par + 1);
        // To names a gap between paragraphs, counted before the move, and gaps inside the moved
        // block are left out. For a story of paragraphs 0 to 9, From 3 and Count 2, below is 4
        // (gaps 0 to 3) and above is 6 (gaps 5 to 10). A pick of 3 gives gap 3, a pick of 4 gives
        // gap 5 and a pick of 9 gives gap 10. The two gaps that touch the block leave everything
        // in place, which the step must bear too.
        const int32_t below = par - first + 1;
        const int32_t above = last + 1 - (par + step->Count) + 1;
        const int32_t pick = Rand(0, below + above - 1);
        step->To = pick < below ? first + pick : par + step->Count + (pick - below);
        return step;
    }

    std::unique_ptr<TSubOperation> FormatPars() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        // Values left undefined stay as they are in the paragraph, so only what is drawn below is
        // applied. The same value may be drawn twice, and then the later draw counts.
        TParFormat f = UndefinedParFormat();
        for (int32_t k = Rand(1, 3); k > 0; --k) {
            switch (Rand(0, 6)) {
                case 0: f.Alignment = int8_t(Rand(0, 3)); break;
                case 1: f.LeftIndent = int16_t(Rand(0, 5) * 180); break;
                case 2: f.OutlineLevel = int8_t(Rand(0, 9)); break;
                case 3: f.Collapsed = int8_t(Rand(0, 1)); break;
                case 4: f.List = Chance(50) ? int32_t(F.List->Handle) : 0; break;
                case 5: f.ListLevel = int8_t(Rand(0, 3)); break;
                default: f.SpaceBefore = int16_t(Rand(0, 4) * 60); break;
            }
        }
        auto step = std::make_unique<TFormatParsOperation>(D);
        const int32_t last = std::min(par + Rand(0, 2), D.StoryLastPar(story));
        for (int32_t p = par; p <= last; ++p) step->AddPar(p, f);
        // The drawn format can leave the step with nothing to do; it is then dropped here and not
        // counted as made.
        if (step->Empty()) return nullptr;
        return step;
    }

    std::unique_ptr<TSubOperation> FormatFont() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        const int32_t end = std::min(par + Rand(0, 2), D.StoryLastPar(story));
        auto step = std::make_unique<TFormatFontOperation>(D);
        step->StartPar = par;
        step->StartOffset = Rand(0, D.Par(par)->Length - 1);
        step->EndPar = end;
        // The end may reach Length, so the end mark can be formatted as well. Within one paragraph
        // the draw begins at the start offset, so the range can be empty but never runs backwards.
        step->EndOffset = Rand(end == par ? step->StartOffset : 0, D.Par(end)->Length);
        TCharFormat f = UndefinedCharFormat();
        for (int32_t k = Rand(1, 3); k > 0; --k) {
            const int32_t attr = Rand(0, 3);
            if (attr == 0) f[kCharBold] = Rand(0, 1);
            if (attr == 1) f[kCharItalic] = Rand(0, 1);
            if (attr == 2) f[kCharSize] = Rand(16, 48);
            if (attr == 3) f[kCharColor] = Rand(0, 0xFFFFFF);
        }
        // The step refers to a shared format and not to a copy of its own, so the format has to be
        // complete before it is looked up or added.
        step->AppliedFormat = FindOrAddCharFormat(f);
        return step;
    }

    std::unique_ptr<TSubOperation> FastReplace() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        const int32_t pos = Rand(0, D.Par(par)->Length - 1);
        const TMemory& t = *D.Par(par)->Text;
        int32_t units = 0;
        // Counts the plain text units from the position to the end of the paragraph. Items of two
        // bytes are text; longer ones are escapes and are stepped over by their size. The new text
        // is then at most this long, because a replacement changes units in place and cannot make
        // room for more.
        for (int32_t at = PosBoundary(t, pos); at < t.Size; at += ItemSizeAt(t, at))
            if (ItemSizeAt(t, at) == 2) ++units;
        if (units == 0) return nullptr;
        std::u16string text;
        for (int32_t k = Rand(1, std::min(units, 4)); k > 0; --k) text += char16_t(u'A' + Rand(0, 25));
        return std::make_unique<TFastReplaceOperation>(D, par, pos, text);
    }

    std::unique_ptr<TSubOperation> FastReplace2() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        // A paragraph that ends in another mark, such as a section break, gives no step.
        const char16_t last = D.Par(par)->LastChar();
        if (last != kCharParEnd && last != kPlainCellEnd) return nullptr;
        // An end mark stays an end mark: a paragraph mark or a cell's.
        static const uint8_t kKinds[] = {kCharParEnd, 4};
        return std::make_unique<TFastReplaceOperation2>(D, par, D.Par(par)->Length - 1, kKinds[Rand(0, 1)]);
    }

    // The paragraph and position of a marker, false when it is not in the
    // text.
    bool FindMarker(const TField& f, uint8_t code, TDocPos& pos) {
        // Walks the text item by item and counts the positions in front of the marker; field
        // markers take up none themselves. In the fixture the bookmark's start marker is at
        // position 24 and its end marker at 32, the eight letters between them making the
        // difference.
        for (int32_t p = 0; p < D.Pars.Count; ++p) {
            const TMemory& t = *D.Par(p)->Text;
            int32_t position = 0;
            for (int32_t at = 0; at < t.Size;) {
                const int32_t n = ItemSizeAt(t, at);
                if (n == 2 || IsPositionCode(EscapeCode(t.Data + at))) {
                    ++position;
                } else if (EscapeCode(t.Data + at) == code && THandle(EscapeValue(t.Data + at)) == f.Handle) {
                    MakeDocPos(p, position, pos);
                    return true;
                }
                at += n;
            }
        }
        return false;
    }

    std::unique_ptr<TSubOperation> FieldMarkers() {
        if (D.Fields.Count == 0) return nullptr;
        TField* f = D.Fields.Item(Rand(0, D.Fields.Count - 1));
        auto step = std::make_unique<TInsDelFieldOperation>(D, f->Handle);
        // The two searches also fill in the positions of the step. A field can be in the list with
        // a marker missing from the text, and then no step is made.
        if (!FindMarker(*f, kEscFieldStart, step->StartPos) || !FindMarker(*f, kEscFieldEnd, step->EndPos))
            return nullptr;
        step->Which = uint8_t(Rand(1, 3));
        return step;
    }

    std::unique_ptr<TSubOperation> NewBookmark() {
        int32_t par, story;
        if (!RandomPar(par, story)) return nullptr;
        auto* f = new TField(kFieldBookmark, 0);
        f->Text = u"added";
        auto step = std::make_unique<TInsDelFieldOperation>(D, f->Handle);
        // State 0 stands for markers that are not in the text yet, so doing the step puts them in.
        // FieldMarkers leaves the default, and there doing the step takes them out.
        step->State = 0;
        const int32_t end = std::min(par + Rand(0, 1), D.StoryLastPar(story));
        MakeDocPos(par, Rand(0, D.Par(par)->Length - 1), step->StartPos);
        MakeDocPos(end, Rand(end == par ? step->StartPos.Offset : 0, D.Par(end)->Length - 1), step->EndPos);
        step->StartBefore = TInsDelFieldOperation::kBehindAll;
        step->EndBefore = Rand(0, 1) ? TInsDelFieldOperation::kBehindAll : 0;
        // With both markers at one position, an end marker placed in front of the escapes there
        // would come before its own start marker. Putting both behind all escapes keeps start
        // before end.
        if (SameDocPos(step->StartPos, step->EndPos)) step->EndBefore = TInsDelFieldOperation::kBehindAll;
        return step;
    }

    std::unique_ptr<TSubOperation> EditField() {
        if (D.Fields.Count == 0) return nullptr;
        TField* f = D.Fields.Item(Rand(0, D.Fields.Count - 1));
        if (Chance(50)) return std::make_unique<TEditFieldOperation>(D, f->Handle, Word());
        return std::make_unique<TChangeFieldPropsOperation>(D, f->Handle, uint8_t(Rand(0, 90)), Word());
    }

    // The document must have a section; with an empty list Rand would be asked for a value from 0
    // to -1.
    TSection* RandomSection() { return D.Sections.Item(Rand(0, D.Sections.Count - 1)); }

    std::unique_ptr<TSubOperation> PageParams() {
        auto step = std::make_unique<TChangePageParamsOperation>(D);
        for (int32_t i = 0; i < D.Sections.Count; ++i) {
            if (Chance(40)) continue;
            const TSection* s = D.Sections.Item(i);
            // The step takes a full set of values, so the section's present ones are copied and
            // only two are replaced.
            TPageParams p = s->PageParams;
            p[kMarginLeft] = Rand(1, 4) * 360;
            p[kPageHeight] = Rand(10, 20) * 1000;
            step->Add(*s, p);
        }
        // Each section is passed over in 40 of 100 draws, so it can happen that none was added.
        if (step->Sections.empty()) return nullptr;
        return step;
    }

    std::unique_ptr<TSubOperation> FormatSect() {
        auto step = std::make_unique<TFormatSectOperation>(D);
        step->PageNumbersOnly = uint8_t(Rand(0, 1));
        const TSection* s = RandomSection();
        // Sections, Formats and PageNumbers run side by side: entry i of each belongs to the same
        // section, so each gets exactly one entry here.
        step->Sections.push_back(s->Handle);
        TSectionFormat f = s->Format;
        f.ColumnCount = Rand(1, 3);
        f.ColumnGap = Rand(1, 4) * 180;
        step->Formats.push_back(f);
        step->PageNumbers.push_back({uint8_t(Rand(0, 4)), Rand(-1, 5)});
        return step;
    }

    std::unique_ptr<TSubOperation> ExchangeSect() {
        const TSection* s = RandomSection();
        TSectFormatting copy;
        // The source can be the very section that is changed. The two values drawn below then
        // still make a difference likely, but do not promise one.
        copy.ReadFrom(*RandomSection());
        copy.Format.ColumnLine = Rand(0, 1);
        copy.PageParams[kMarginTop] = Rand(1, 3) * 720;
        return std::make_unique<TExchangeSectFormattingOperation>(D, *s, copy);
    }

    std::unique_ptr<TSubOperation> AssignSect() {
        return std::make_unique<TAssignSectOperation>(D, *RandomSection(), *RandomSection());
    }

    std::unique_ptr<TSubOperation> SectHeaders() {
        THandle refs[kHeaderFooterSlots] = {};
        // The slots are filled one by one with the fixture's header or with nothing, so one header
        // can serve several slots of a section at once.
        for (THandle& h : refs) h = Chance(30) ? F.Header->Handle : kNoHandle;
        return std::make_unique<TChangeSectHeadersOperation>(D, *RandomSection(), refs);
    }

    std::unique_ptr<TSubOperation> SectBreak() {
        // Each section break found is taken with an even chance, so the search can pass over all
        // of them and give no step even though there are some. A caller that needs one has to try
        // more seeds.
        for (int32_t p = 0; p < D.StoryParCounts[kStoryMain]; ++p)
            if (D.Par(p)->LastChar() == kPlainSectionBreak && Chance(50))
                return std::make_unique<TChangeSectBreakOperation>(D, p, Rand(0, 4));
        return nullptr;
    }

    std::unique_ptr<TSubOperation> FormatNotes() {
        auto step = std::make_unique<TFormatNotesOperation>(D);
        step->FirstPar = 0;
        // With no main text the last index would be -1; it is held at 0.
        step->LastPar = std::max(D.StoryParCounts[kStoryMain] - 1, 0);
        // Where endnotes go is one setting for the whole document.
        const int32_t position = D.FirstSection()->EndnoteSettings.Position + Rand(0, 1);
        // Settings needs one pair for each section, in the order of the section list.
        for (int32_t i = 0; i < D.Sections.Count; ++i) {
            TNoteSettings a{Rand(0, 2), Rand(0, 4), Rand(1, 3), uint8_t(Rand(0, 1))};
            TNoteSettings b{position, Rand(0, 4), Rand(1, 3), uint8_t(Rand(0, 1))};
            step->Settings.push_back({a, b});
        }
        step->NoteFormats[0] = D.NoteFormats[0];
        step->NoteFormats[0][kCharBold] = Rand(0, 1);
        step->NoteFormats[1] = D.NoteFormats[1];
        return step;
    }

    std::unique_ptr<TSubOperation> DocumentRecords() {
        switch (Rand(0, 3)) {
            case 0: return std::make_unique<TNoteSeparatorOperation>(D, uint8_t(Rand(0, 3)));
            case 1: {
                THyphOptions h;
                h.Auto = uint8_t(Rand(0, 1));
                h.Zone = Rand(1, 9) * 90;
                return std::make_unique<TChangeHyphOptionsOperation>(D, h);
            }
            case 2: {
                TDocProps p = D.Props;
                p.Title = Word();
                p.Keywords = Word();
                return std::make_unique<TChangeDocPropsOperation>(D, p);
            }
            default: return std::make_unique<TChangeDefLangOperation>(D, Rand(1031, 1036));
        }
    }

    std::unique_ptr<TSubOperation> ListLevel() {
        const int32_t level = Rand(0, kListLevelCount - 1);
        TListLevel l = F.List->Levels[level];
        l.StartAt = Rand(0, 5);
        l.NumberText = Word();
        return std::make_unique<TFormatListLevelOperation>(D, *F.List, level, l);
    }

    std::unique_ptr<TSubOperation> AutoList() {
        // Works on a clone, so the list in the document stays untouched until the step is run and
        // can still supply the old state.
        auto copy = CloneAutoList(*F.List);
        copy->SingleLevel = uint8_t(Rand(0, 1));
        copy->Levels[Rand(0, 8)].NumberStyle = Rand(0, 4);
        return std::make_unique<TFormatAutoListOperation>(D, *F.List, std::move(copy));
    }

    std::unique_ptr<TSubOperation> StyleList() {
        // The step works from a style sheet of its own inside info. OldIndex has to match that
        // sheet entry by entry: for each style it names the index the style had before, so that
        // paragraphs can be moved to the right style.
        auto info = std::make_unique<TFormatStyleListInfo>(D.Styles);
        TStyleList& sheet = *info->Styles;
        // Begins at 1 so that style 0 is neither changed nor deleted; the other styles may be
        // based on it.
        const int32_t k = Rand(1, std::min(sheet.Count - 1, 12));
        switch (Rand(0, 2)) {
            case 0:
                sheet.Style(k)->ParFormat.Alignment = int8_t(Rand(0, 3));
                info->MarkChanged(k);
                break;
            case 1:
                sheet.DeleteStyle(k);
                // The entry goes together with the style. Otherwise each style behind k would be
                // matched with the old index of its neighbour.
                info->OldIndex.erase(info->OldIndex.begin() + k);
                break;
            default: {
                TStyle* s = sheet.AddNewStyle(nullptr);
                s->Name = s->DisplayName = sheet.UniqueNewName();
                // A style the old sheet does not have gets -1, at the end, where AddNewStyle has
                // put the style.
                info->OldIndex.push_back(-1);
                break;
            }
        }
        return std::make_unique<TFormatStyleListOperation>(D, std::move(info));
    }

    std::unique_ptr<TSubOperation> Tabs() {
        auto step = std::make_unique<TFormatTabsOperation>(D);
        step->DefaultTabStop = Rand(1, 4) * 360;
        if (Chance(60)) {
            step->TabTable = 0;
            TDocRange r;
            // Drawn from the whole document and not from one story, so the range can run across
            // the border between two stories.
            const int32_t first = Rand(0, D.Pars.Count - 1);
            MakeDocRange(first, 0, std::min(first + Rand(0, 3), D.Pars.Count - 1), 0, r);
            step->Targets.reset(FragmentFromRange(r));
        }
        return step;
    }

    std::unique_ptr<TSubOperation> Rows() {
        if (D.TableRows.Count == 0) return nullptr;
        const TTableRow* row = D.TableRows.Item(0);
        TTableRow format;
        // Copies every value first, so that the step finds differences only where the two lines
        // below make them.
        for (int32_t i = 0; i < RowFormatValueCount(); ++i) SetRowFormatValue(format, i, GetRowFormatValue(*row, i));
        SetRowFormatValue(format, Rand(0, RowFormatValueCount() - 1), Rand(1, 200));
        format.LeftEdge = Rand(-100, 100);
        TFormatRowsParams params;
        params.Rows.push_back(row->Handle);
        // A pointer to a local variable: format is gone when this method returns, and the step is
        // run only later. The step therefore has to take the values it needs while it is
        // constructed.
        params.NewFormats.push_back(&format);
        params.TablePar = 0;
        auto step = std::make_unique<TFormatRowsOperation>(D, params);
        if (step->Empty()) return nullptr;
        return step;
    }

    std::unique_ptr<TSubOperation> Shapes() {
        switch (Rand(0, 2)) {
            case 0: return std::make_unique<TFormatShapeOperation>(D, F.Shape.Handle, 0);
            case 1: return std::make_unique<TSelShapesOperation>(D);
            default: return std::make_unique<TChangeShapeZOrderOperation>(D, F.Shape.Handle, Rand(0, 3));
        }
    }

    TUndoDoc& F;
    TDoc& D;
    std::mt19937 Rng;
};

// The post-actions lay out the changed text again, and layout resolves the
// runs of what it lays out, dropping escapes that change nothing: the
// fingerprint shows what the escapes do, not how they are written.
std::string Settled(TDoc& doc, TUndoDoc& f) {
    // The field list is in marker order only after a rebuild of the field
    // index; between rebuilds its order follows the history of the edits.
    doc.RebuildFieldIndex();
    // The dump shows what the escapes change and not how they are written, so text that layout has
    // tidied still compares equal.
    std::string out = DumpDocument(doc, kDumpNoTimes | kDumpEscapeChanges);
    // Of the full fingerprint only the part from the first field onward is added, because the text
    // before it would show the escapes as written. Without fields nothing is added.
    const std::string all = Fingerprint(doc, f.List.get());
    const size_t fields = all.find("\nfield 0:");
    if (fields != std::string::npos) out += all.substr(fields + 1);
    return out;
}

// Runs 300 seeds, each on a new document with one to six operations of one to six draws. The state
// is compared after undoing all, redoing all and undoing all once more; the last round shows that
// redo leaves the steps fit to be undone again.
TEST(UndoSteps, RandomSequencesUndoAndRedoExactly) {
    int32_t steps = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        TUndoDoc f;
        TDoc& doc = *f.Doc;
        TRandomSteps random(f, seed);
        const std::string before = Settled(doc, f);
        const int32_t operations = random.Rand(1, 6);
        for (int32_t o = 0; o < operations; ++o) {
            doc.BeginOperation(kUndoOperation);
            for (int32_t k = random.Rand(1, 6); k > 0; --k) {
                const int32_t kind = random.Rand(0, TRandomSteps::kKinds - 1);
                std::unique_ptr<TSubOperation> step = random.Make(kind);
                // A kind that does not fit is not drawn again, so an operation can have fewer
                // steps than planned, or none at all.
                if (!step) continue;
                try {
                    TSubOperation::Do(std::move(step));
                    ++steps;
                } catch (const std::exception& e) {
                    // A throw is reported with the seed and the kind needed to repeat it, and the
                    // sequence goes on, so the undo below also covers an operation in which a step
                    // failed.
                    ADD_FAILURE() << "seed " << seed << ", step kind " << kind << ": " << e.what();
                }
            }
            doc.EndOperation(doc.PopOperation());
        }
        const std::string after = Settled(doc, f);
        doc.UndoAll();
        ASSERT_EQ(FirstDifference(Settled(doc, f), before), "") << "undo, seed " << seed;
        doc.RedoAll();
        ASSERT_EQ(FirstDifference(Settled(doc, f), after), "") << "redo, seed " << seed;
        doc.UndoAll();
        ASSERT_EQ(FirstDifference(Settled(doc, f), before), "") << "undo again, seed " << seed;
    }
    // Guards against a generator that has come to return null too often. With 3.5 operations and
    // 3.5 draws on average, 300 seeds make about 3675 draws, so fewer than half of them need to
    // give a step.
    EXPECT_GT(steps, 1500);
}

// Each kind of step alone, undone and redone.
TEST(UndoSteps, EveryKindUndoesAndRedoes) {
    for (int32_t kind = 0; kind < TRandomSteps::kKinds; ++kind) {
        int32_t made = 0;
        for (uint32_t seed = 1; seed <= 40 && made < 5; ++seed) {
            TUndoDoc f;
            TDoc& doc = *f.Doc;
            // Kinds stay far below 7919, so no two pairs of seed and kind share a random sequence:
            // kind 33 ends at 7952 for seed 1, and seed 2 begins at 15838.
            TRandomSteps random(f, seed * 7919 + uint32_t(kind));
            std::unique_ptr<TSubOperation> step = random.Make(kind);
            if (!step) continue;
            ++made;
            const std::string before = Settled(doc, f);
            DoInOperation(doc, std::move(step));
            const std::string after = Settled(doc, f);
            doc.Undo();
            EXPECT_EQ(FirstDifference(Settled(doc, f), before), "") << "kind " << kind << " seed " << seed;
            doc.Redo();
            EXPECT_EQ(FirstDifference(Settled(doc, f), after), "") << "kind " << kind << " seed " << seed;
        }
        // A kind that found nothing to do in 40 tries would otherwise pass without having been
        // tested.
        EXPECT_GT(made, 0) << "kind " << kind;
    }
}

// ---- insertion and deletion ----

TEST(InsDel, ThreeBreaksSplitTheParagraph) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string original = ParText(doc, 0);
    const TParFormat format = doc.Par(0)->Format;
    const int32_t count = doc.Pars.Count;
    TStream s;
    s.Text(u"one").ParEnd().Break().Text(u"two").ParEnd().Break().Text(u"three").ParEnd().Break().Text(u"rest:");
    DoInOperation(doc, MakeInsert(doc, 0, 5, s));
    ASSERT_EQ(doc.Pars.Count, count + 3);
    // Ten paragraphs of main text before, and three breaks added.
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], 13);
    EXPECT_EQ(ParText(doc, 0), "Helloone{par}");
    EXPECT_EQ(ParText(doc, 1), "two{par}");
    // The text behind offset 5 ends up in the last of the four paragraphs, behind the inserted
    // "rest:". Its space, its bold word and its paragraph mark come along, and the next check
    // shows the same for the paragraph format.
    EXPECT_EQ(ParText(doc, 3), "rest: {bold 1}world{bold 0} and more text.{par}");
    EXPECT_TRUE(SameParFormat(doc.Par(3)->Format, format));
    doc.Undo();
    EXPECT_EQ(doc.Pars.Count, count);
    EXPECT_EQ(ParText(doc, 0), original);
}

TEST(InsDel, DeletionKeepsTheFormatOfTheFollowingText) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    // From offset 0 of the first paragraph into "world", which is bold.
    DoInOperation(doc, MakeDelete(doc, 0, 0, 0, 8));
    // The eight positions taken are "Hello " and "wo". The switch to bold lies inside the range,
    // yet it has to stay, or "rld" would lose its look.
    EXPECT_EQ(ParText(doc, 0), "{bold 1}rld{bold 0} and more text.{par}");
    doc.Undo();
    // Across paragraphs: the text behind the range keeps its italics.
    const std::string third = ParText(doc, 2);
    // The end of the range lies four positions into paragraph 2. What is left of that paragraph
    // joins the front of paragraph 1 and brings its own end mark, the section break.
    DoInOperation(doc, MakeDelete(doc, 1, 0, 2, 4));
    EXPECT_EQ(ParText(doc, 1), "{italic 1}of the first section{section-break S?0}");
    doc.Undo();
    EXPECT_EQ(ParText(doc, 2), third);
}

TEST(InsDel, ContentHoldsWhatTheDesignNames) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto step = MakeDelete(doc, 0, 6, 1, 3);
    // Do takes over the step and the open operation keeps it, so the plain pointer stays good for
    // the checks below. Without an open operation the step would be freed at once.
    TInsDelOperation* raw = step.get();
    doc.BeginOperation(kUndoDeleteText);
    TSubOperation::Do(std::move(step));
    // Tail of the first paragraph, its break and format, head of the next.
    std::vector<TStreamSegment> segments;
    SplitContentStream(raw->Content, segments);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].HasFormat);
    // From offset 6 on these are the five letters of "world", the fifteen units of " and more
    // text." and the paragraph mark.
    EXPECT_EQ(segments[0].Positions, 21);
    EXPECT_EQ(segments[1].Positions, 3);
    EXPECT_EQ(raw->Mode, 0);
    EXPECT_EQ(raw->ParBreaks, 1);
    EXPECT_EQ(raw->PosAfter.Par, 0);
    EXPECT_EQ(raw->PosAfter.Offset, 6);
    doc.EndOperation(doc.PopOperation());
}

TEST(InsDel, FieldMarkersAtTheInsertionPointStay) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    // Position 32 of the second paragraph is just behind the bookmark's end
    // marker: the insertion goes in behind it and the bookmark keeps its
    // text.
    TStream s;
    s.Text(u"++");
    auto step = MakeInsert(doc, 1, 32, s);
    TInsDelOperation* raw = step.get();
    DoInOperation(doc, std::move(step));
    EXPECT_NE(ParText(doc, 1).find("{field F?0}bookmark{/field F?0}++ inside"), std::string::npos);
    ASSERT_EQ(raw->KeptMarkers.size(), 1u);
    EXPECT_EQ(raw->KeptMarkers[0].Code, kEscFieldEnd);
    // Undoing a second time shows that the step still knows which markers to leave alone after it
    // has run in both directions.
    doc.Undo();
    doc.Redo();
    doc.Undo();
    EXPECT_EQ(ParText(doc, 1).find("++"), std::string::npos);
}

TEST(InsDel, DeletedObjectsLeaveTheirListsAndComeBack) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string before = Fingerprint(doc, f.List.get());
    // Paragraphs 1 to 8 hold the bookmark, the note mark, the section
    // break, the shape and the table row.
    DoInOperation(doc, MakeDelete(doc, 1, 0, 9, 0));
    // The fixture begins with two sections. The one whose break was deleted leaves the list, and
    // its text then belongs to the section that follows.
    EXPECT_EQ(doc.Sections.Count, 1);
    EXPECT_EQ(doc.TableRows.Count, 0);
    EXPECT_EQ(doc.Fields.IndexOf(f.Bookmark), -1);
    // The shape object itself stays and is only marked as removed, whereas the bookmark and the
    // row leave their lists.
    EXPECT_TRUE(f.Shape.Flags & kShapeRemoved);
    doc.Undo();
    EXPECT_EQ(doc.Sections.Item(0), f.Section);
    EXPECT_EQ(doc.TableRows.Count, 1);
    EXPECT_FALSE(f.Shape.Flags & kShapeRemoved);
    EXPECT_EQ(Fingerprint(doc, f.List.get()), before);
}

TEST(InsDel, AStepHoldingObjectsFreesThemWithItself) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    // Only the handles are kept, because the fixture's pointers lead nowhere once the objects are
    // freed, while HandleTo gives null for a handle whose object is gone.
    const THandle section = f.Section->Handle;
    const THandle row = f.Row->Handle;
    const THandle bookmark = f.Bookmark->Handle;
    DoInOperation(doc, MakeDelete(doc, 1, 0, 9, 0));
    // After the deletion the step in the history owns what it took out of the document, so
    // throwing the history away has to free the section, the row and the bookmark too.
    doc.DiscardUndo();
    EXPECT_EQ(HandleTo<TSection>(section), nullptr);
    EXPECT_EQ(HandleTo<TTableRow>(row), nullptr);
    EXPECT_EQ(HandleTo<TField>(bookmark), nullptr);
    EXPECT_EQ(doc.Operations.Count, 0);
}

TEST(InsDel, TheDocumentFreesItsOperationsAndTheObjectsTheyHold) {
    // Deleted content in the history and a step of an operation left open:
    // clearing or destroying the document frees the steps while the lists
    // they look into still stand, and the objects they hold with them.
    for (const bool destroy : {false, true}) {
        // Declared outside the inner block so that they can still be looked up after the fixture
        // has been destroyed.
        THandle section = kNoHandle;
        THandle row = kNoHandle;
        {
            TUndoDoc f;
            TDoc& doc = *f.Doc;
            section = f.Section->Handle;
            row = f.Row->Handle;
            DoInOperation(doc, MakeDelete(doc, 1, 0, 9, 0));
            // This operation is never closed, so besides the finished one in the history the
            // document has an open one to free.
            doc.BeginOperation(kUndoPaste);
            TSubOperation::Do(MakeDelete(doc, 0, 0, 0, 3));
            if (!destroy) {
                // The fields left in the list are the fixture's to free.
                std::vector<std::unique_ptr<TField>> kept;
                // These owners live until the end of the block, so the fields are still valid
                // while ClearContent runs and are freed only afterwards.
                for (TField* field : doc.Fields) kept.emplace_back(field);
                doc.ClearContent();
                EXPECT_EQ(doc.Operations.Count + doc.OpenOperations.Count, 0);
                EXPECT_EQ(doc.CurrentOperation, nullptr);
            }
        }
        EXPECT_EQ(HandleTo<TSection>(section), nullptr) << destroy;
        EXPECT_EQ(HandleTo<TTableRow>(row), nullptr) << destroy;
    }
}

TEST(InsDel, NewSectionsGoInTextOrder) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto* section = new TSection(&doc);
    section->SetDefaults();
    TStream s;
    s.Text(u"A").Code(kEscSectionBreak, int32_t(section->Handle)).Break();
    DoInOperation(doc, MakeInsert(doc, 3, 0, s));
    // The new break ends paragraph 3, inside the last section: the new
    // section comes before that one.
    ASSERT_EQ(doc.Sections.Count, 3);
    // The fixture's first section ends above paragraph 3 and its second runs on behind it, so the
    // new one belongs between them.
    EXPECT_EQ(doc.Sections.Item(1), section);
    // The first and last paragraphs of a section are worked out by this call; without it the two
    // checks below would read values from before the insertion.
    doc.RebuildSectionIndex();
    EXPECT_EQ(section->FirstPar, 3);
    EXPECT_EQ(section->LastPar, 3);
}

TEST(InsDel, AppendingAndTakingWholeParagraphsAtTheEnd) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const int32_t count = doc.Pars.Count;
    TStream s;
    TParFormat centred = DefaultParFormat();
    centred.Alignment = 1;
    s.Text(u"new").ParEnd().Break(&centred).Text(u"too").ParEnd().Break();
    auto step = MakeInsert(doc, count, 0, s);
    step->Story = kStoryHeaderFooter;
    DoInOperation(doc, std::move(step));
    ASSERT_EQ(doc.Pars.Count, count + 2);
    EXPECT_EQ(doc.StoryParCounts[kStoryHeaderFooter], 4);
    // The centred format was given with the break behind "new" and shows on "too", the paragraph
    // which that break starts.
    EXPECT_EQ(doc.Par(count + 1)->Format.Alignment, 1);
    // The range takes the last of the old paragraphs and both new ones, which leaves one paragraph
    // fewer than at the beginning.
    auto take = MakeDelete(doc, count - 1, 0, doc.Pars.Count, 0);
    take->Story = kStoryHeaderFooter;
    DoInOperation(doc, std::move(take));
    EXPECT_EQ(doc.Pars.Count, count - 1);
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.Pars.Count, count);
}

// Damaged or mismatched input is refused before anything changes.
TEST(InsDel, BadContentChangesNothing) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Breaks;
    };
    const std::vector<TCase> cases = {
            {"cut-off escape", {0, 0, 2, 1, 0}, 0},
            {"escape without its end", {0, 0, 2, 1, 0, 0, 0, 0, 0}, 0},
            {"unknown code", {0, 0, 40, 1, 0, 0, 0, 1, 0}, 0},
            {"stray unit 1", {1, 0}, 0},
            {"odd byte", {'a', 0, 'b'}, 0},
            {"format record cut off", {'a', 0, 29, 0, 30, 0, 1, 2, 3}, 1},
            {"lone format mark", {30, 0}, 0},
            {"unannounced break", {'a', 0, 29, 0}, 0},
            {"too few breaks", {'a', 0}, 2},
            {"unknown section", {0, 0, 24, 0x78, 0x56, 0x34, 0x12, 1, 0}, 0},
            {"unknown field", {0, 0, 28, 0x78, 0x56, 0x34, 0x12, 1, 0}, 0},
            {"a break without a paragraph mark", {'a', 0, 29, 0}, 1},
            {"an empty paragraph", {29, 0, 29, 0}, 2},
            {"text behind the paragraph mark", {0, 0, 23, 2, 0, 0, 0, 1, 0, 'a', 0, 29, 0}, 1},
            {"a paragraph mark without its break", {'a', 0, 0, 0, 23, 2, 0, 0, 0, 1, 0}, 0},
    };
    for (const TCase& c : cases) {
        TUndoDoc f;
        TDoc& doc = *f.Doc;
        const std::string before = Fingerprint(doc, f.List.get());
        auto step = std::make_unique<TInsDelOperation>(doc);
        step->StartPar = 0;
        step->StartOffset = 3;
        // The step states how many breaks its content has. A number that does not match the
        // content is itself one of the faults tried here.
        step->ParBreaks = c.Breaks;
        step->Content.AssignData(c.Bytes.data(), int32_t(c.Bytes.size()));
        doc.BeginOperation(kUndoPaste);
        EXPECT_THROW(TSubOperation::Do(std::move(step)), EContentStream) << c.Name;
        // The refused step does not close the operation, so this has to be done by hand. An
        // operation left without steps does not go into the history, as the count below shows.
        doc.EndOperation(doc.PopOperation());
        EXPECT_EQ(Fingerprint(doc, f.List.get()), before) << c.Name;
        EXPECT_EQ(doc.Operations.Count, 0) << c.Name;
    }
}

TEST(InsDel, PositionsOutsideTheDocumentAreRefused) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string before = Fingerprint(doc, f.List.get());
    TStream s;
    s.Text(u"x");
    std::vector<std::unique_ptr<TInsDelOperation>> steps;
    // All steps are built against the same untouched document. Since each one is refused without a
    // change, the positions of the later ones still mean what they meant here.
    steps.push_back(MakeInsert(doc, 0, 500, s));
    steps.push_back(MakeInsert(doc, -1, 0, s));
    steps.push_back(MakeDelete(doc, 0, 5, 0, 900));
    steps.push_back(MakeDelete(doc, 3, 0, 1, 0));
    steps.push_back(MakeDelete(doc, 9, 0, 11, 0));  // crosses into the footnotes
    for (auto& step : steps) EXPECT_THROW(TSubOperation::Do(std::move(step)), EContentStream);
    EXPECT_EQ(Fingerprint(doc, f.List.get()), before);
}

// ---- paragraphs ----

TEST(SortPars, EndOfCellMarksStayInTheirSlots) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    test::ClearStories(doc);
    for (const char16_t* text : {u"pear", u"apple", u"fig"}) {
        TPar* p = doc.AddPar(kStoryMain);
        p->AppendText(text);
        // Three paragraphs end in a cell mark and the last in a paragraph mark. Sorting moves the
        // texts only: "banana" came with a paragraph mark and gets a cell mark in slot 1, while
        // "pear" ends up in slot 3 with the paragraph mark.
        p->AppendCode(kEscCellEnd, 0);
    }
    TPar* p = doc.AddPar(kStoryMain);
    p->AppendText(u"banana");
    p->AppendSpecialChar(kCharParEnd);
    auto step = std::make_unique<TSortParsOperation>(doc);
    step->FirstPar = 0;
    step->LastPar = 3;
    DoInOperation(doc, std::move(step), kUndoSortParagraphs);
    EXPECT_EQ(ParText(doc, 0), "apple{cell}");
    EXPECT_EQ(ParText(doc, 1), "banana{cell}");
    EXPECT_EQ(ParText(doc, 2), "fig{cell}");
    EXPECT_EQ(ParText(doc, 3), "pear{par}");
    doc.Undo();
    EXPECT_EQ(ParText(doc, 0), "pear{cell}");
    EXPECT_EQ(ParText(doc, 3), "banana{par}");
}

TEST(SortPars, UndoRestoresTheOrderWithEqualParagraphs) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    test::ClearStories(doc);
    std::vector<TPar*> order;
    for (const char16_t* text : {u"b", u"a", u"b", u"a", u"c", u"a"}) {
        TPar* p = doc.AddPar(kStoryMain);
        p->AppendText(text);
        p->AppendSpecialChar(kCharParEnd);
        // The pointers tell the three "a" and the two "b" paragraphs apart, which their text could
        // not. Undo has to bring back the same objects in the same places.
        order.push_back(p);
    }
    auto step = std::make_unique<TSortParsOperation>(doc);
    step->FirstPar = 0;
    step->LastPar = 5;
    step->Descending = 1;
    DoInOperation(doc, std::move(step));
    EXPECT_EQ(ParText(doc, 0), "c{par}");
    EXPECT_EQ(ParText(doc, 5), "a{par}");
    doc.Undo();
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(doc.Par(i), order[size_t(i)]) << i;
    doc.Redo();
    doc.Undo();
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(doc.Par(i), order[size_t(i)]) << i;
}

TEST(MovePars, MovingDownAndBack) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    std::vector<TPar*> order;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) order.push_back(doc.Par(i));
    auto step = std::make_unique<TMoveParsOperation>(doc);
    step->From = 1;
    step->Count = 2;
    // To counts paragraphs as they stand before the move. With paragraphs 1 and 2 taken out from
    // in front of gap 6, they land at 4 and 5, and the old paragraph 3 moves up to 1.
    step->To = 6;
    TMoveParsOperation* raw = step.get();
    DoInOperation(doc, std::move(step), kUndoMoveParagraphs);
    EXPECT_EQ(doc.Par(4), order[1]);
    EXPECT_EQ(doc.Par(5), order[2]);
    EXPECT_EQ(doc.Par(1), order[3]);
    // Doing the step turns it into its own reverse: it now moves the block at 4 back to 1.
    EXPECT_EQ(raw->From, 4);
    EXPECT_EQ(raw->To, 1);
    doc.Undo();
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        EXPECT_EQ(doc.Par(i), order[size_t(i)]) << i;
        // Reads the stored value directly and not through Index(), so after this undo the stored
        // values themselves must be right.
        EXPECT_EQ(doc.Par(i)->CachedIndex, i);
    }
}

// Paragraphs put in and taken out move the indexes behind them lazily:
// every paragraph's index is right whenever it is read, after a few steps
// or after many (more than the shifts kept before all are renumbered),
// and after undoing and redoing them all.
TEST(InsDel, ParagraphIndexesFollowTheStepsWhenRead) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    uint32_t seed = 7;
    // A small generator of its own gives the same steps with every standard library. It uses the
    // upper 16 bits of the state and returns 0 to n - 1, so n must be above 0.
    auto next = [&seed](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 16) % uint32_t(n));
    };
    // A failed ASSERT leaves only this lambda and not the test. The negative numbers passed
    // further down just mark the rounds after undo and redo in the message.
    auto check = [&doc](int32_t step) {
        for (int32_t i = 0; i < doc.Pars.Count; ++i) ASSERT_EQ(doc.Par(i)->Index(), i) << "step " << step;
    };
    // The paragraphs made stand in front of the first one, which the steps
    // leave as it is.
    int32_t made = 0;
    for (int32_t step = 0; step < 400; ++step) {
        // Two draws in three insert, so the made paragraphs grow in number. With none left the
        // step has to insert, since next(0) would divide by zero.
        if (next(3) > 0 || made == 0) {
            TStream s;
            s.Text(u"new").ParEnd().Break();
            // made + 1 gaps are open, from the very front to just before the fixture's first
            // paragraph.
            DoInOperation(doc, MakeInsert(doc, next(made + 1), 0, s));
            ++made;
        } else {
            const int32_t at = next(made);
            DoInOperation(doc, MakeDelete(doc, at, 0, at + 1, 0));
            --made;
        }
        // A few paragraphs read now; the others wait many steps.
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t i = next(doc.Pars.Count);
            ASSERT_EQ(doc.Par(i)->Index(), i) << "step " << step;
        }
        // The full check reads every index, so it runs only at steps 0, 97, 194, 291 and 388; in
        // between, shifts that nobody has read can pile up.
        if (step % 97 == 0) check(step);
    }
    check(400);
    doc.UndoAll();
    check(-1);
    doc.RedoAll();
    check(-2);
}

TEST(MovePars, BetweenStories) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    // The first footnote paragraph moves to the end of the main text.
    const int32_t main = doc.StoryParCounts[kStoryMain];
    auto step = std::make_unique<TMoveParsOperation>(doc);
    step->From = main;
    step->Count = 1;
    // Source and target are the same index, as the first footnote paragraph stands right behind
    // the main text. No paragraph changes its place; only the border between the stories moves,
    // and the story numbers are needed to say so.
    step->To = main;
    step->CrossStory = 1;
    step->FromStory = kStoryFootnotes;
    step->ToStory = kStoryMain;
    DoInOperation(doc, std::move(step));
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], main + 1);
    EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], 1);
    doc.Undo();
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], main);
    EXPECT_EQ(doc.StoryParCounts[kStoryFootnotes], 2);
}

TEST(FormatPars, BodyTextClearsTheCollapsedFlagAndUndoBringsItBack) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    doc.Par(0)->Format.OutlineLevel = 1;
    doc.Par(0)->Format.Collapsed = 1;
    TParFormat body = UndefinedParFormat();
    body.OutlineLevel = 9;
    // Without an open operation the step runs and is freed.
    EXPECT_TRUE(FormatParRange(doc, 0, 0, body));
    // The format applied leaves Collapsed undefined, so it is the change of the outline level to 9
    // that clears the flag.
    EXPECT_EQ(doc.Par(0)->Format.Collapsed, 0);
    EXPECT_EQ(doc.Operations.Count, 0);
    // The first run left nothing in the history to undo, so the starting state is set again by
    // hand.
    doc.Par(0)->Format.OutlineLevel = 1;
    doc.Par(0)->Format.Collapsed = 1;
    doc.BeginOperation(kUndoFormatParagraph);
    EXPECT_TRUE(FormatParRange(doc, 0, 0, body));
    doc.EndOperation(doc.PopOperation());
    EXPECT_EQ(doc.Par(0)->Format.OutlineLevel, 9);
    doc.Undo();
    EXPECT_EQ(doc.Par(0)->Format.OutlineLevel, 1);
    EXPECT_EQ(doc.Par(0)->Format.Collapsed, 1);
    EXPECT_TRUE(doc.StateFlags[kStateCollapsedBlocksStale]);
}

TEST(FormatFont, AppliesToTheRangeAndKeepsTheRest) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string original = ParText(doc, 0);
    TCharFormat italic = UndefinedCharFormat();
    italic[kCharItalic] = 1;
    italic[kCharBold] = 0;
    auto step = std::make_unique<TFormatFontOperation>(doc);
    step->StartPar = 0;
    step->StartOffset = 8;
    step->EndPar = 0;
    step->EndOffset = 14;
    step->AppliedFormat = FindOrAddCharFormat(italic);
    TFormatFontOperation* raw = step.get();
    DoInOperation(doc, std::move(step), kUndoFontFormat);
    // Positions 8 to 13 are "rld an". Bold now ends at 8 instead of behind "world", and italic has
    // to be switched off at 14 so that the rest of the text stays upright.
    EXPECT_EQ(ParText(doc, 0), "Hello {bold 1}wo{bold 0}{italic 1}rld an{italic 0}d more text.{par}");
    TCharFormat end;
    LoadSharedCharFormat(raw->EndFormat, end);
    EXPECT_EQ(end[kCharBold], 0);
    doc.Undo();
    EXPECT_EQ(ParText(doc, 0), original);
}

// Applying a value the text already has adds no escape that changes
// nothing, so run resolution finds nothing to drop, and undo after it
// still gives back the exact text.
TEST(FormatFont, ValuesAlreadyInForceAddNoEscapesAndUndoStaysExact) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string before = Fingerprint(doc, f.List.get());
    TCharFormat plain = UndefinedCharFormat();
    plain[kCharBold] = 0;
    auto step = std::make_unique<TFormatFontOperation>(doc);
    step->StartPar = 0;
    step->EndPar = 1;
    step->EndOffset = 3;
    step->AppliedFormat = FindOrAddCharFormat(plain);
    DoInOperation(doc, std::move(step), kUndoFontFormat);
    const std::string formatted = Fingerprint(doc, f.List.get());
    // Taken after the formatting: if the step had written an escape without effect, ResolveRuns
    // would drop it and the size would shrink.
    const int32_t size = doc.Par(0)->Text->Size;
    // The first round resolves the text as the step made it, the second the text as redo made it;
    // undo must be exact from both.
    for (int32_t round = 0; round < 2; ++round) {
        for (int32_t p = 0; p < doc.Pars.Count; ++p) doc.Par(p)->ResolveRuns();
        EXPECT_EQ(doc.Par(0)->Text->Size, size);
        doc.Undo();
        EXPECT_EQ(FirstDifference(Fingerprint(doc, f.List.get()), before), "") << round;
        doc.Redo();
        EXPECT_EQ(FirstDifference(Fingerprint(doc, f.List.get()), formatted), "") << round;
    }
}

TEST(FastReplace, ExchangesTextAndSpecialCharacters) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    DoInOperation(doc, std::make_unique<TFastReplaceOperation>(doc, 0, 0, u"J"));
    DoInOperation(doc, std::make_unique<TFastReplaceOperation2>(doc, 0, doc.Par(0)->Length - 1, kCharPageBreak));
    EXPECT_EQ(ParText(doc, 0), "Jello {bold 1}world{bold 0} and more text.{page-break}");
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(ParText(doc, 0).substr(0, 5), "Hello");
    // Text that is too short, or a character that is no special character,
    // is refused.
    doc.BeginOperation(0);
    // The paragraph has 27 positions with its end mark, so position 30 already lies behind its
    // end.
    EXPECT_THROW(TSubOperation::Do(std::make_unique<TFastReplaceOperation>(doc, 0, 30, u"abcdefgh")), EContentStream);
    // Position 0 holds an ordinary letter, and this step exchanges only special characters.
    EXPECT_THROW(TSubOperation::Do(std::make_unique<TFastReplaceOperation2>(doc, 0, 0, kCharPageBreak)),
                 EContentStream);
    EXPECT_THROW(TSubOperation::Do(std::make_unique<TFastReplaceOperation>(doc, 0, 0, std::u16string(1, u'\0'))),
                 EContentStream);
    doc.EndOperation(doc.PopOperation());
    EXPECT_EQ(ParText(doc, 0).substr(0, 5), "Hello");
}

// ---- fields ----

TEST(FieldMarkers, RemovingAndPuttingBackKeepsTheirPlaces) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    const std::string original = ParText(doc, 1);
    auto step = std::make_unique<TInsDelFieldOperation>(doc, f.Bookmark->Handle);
    MakeDocPos(1, 24, step->StartPos);
    MakeDocPos(1, 32, step->EndPos);
    step->Options = TInsDelFieldOperation::kKeepField;
    DoInOperation(doc, std::move(step), kUndoRemoveFields);
    EXPECT_EQ(doc.Fields.IndexOf(f.Bookmark), -1);
    EXPECT_NE(ParText(doc, 1).find("with a bookmark inside"), std::string::npos);
    doc.Undo();
    EXPECT_EQ(ParText(doc, 1), original);
    // Compares the pointer, so it must be the same field object that returns to its old place in
    // the list.
    EXPECT_EQ(doc.Fields.IndexOf(f.Bookmark), 0);
}

TEST(FieldMarkers, AMarkerThatIsNotThereIsRefused) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto step = std::make_unique<TInsDelFieldOperation>(doc, f.Bookmark->Handle);
    // Nothing is marked at position 3, while the end position is right. The step has to find this
    // out before it takes the end marker away.
    MakeDocPos(1, 3, step->StartPos);
    MakeDocPos(1, 32, step->EndPos);
    step->Options = TInsDelFieldOperation::kKeepField;
    const std::string original = ParText(doc, 1);
    EXPECT_THROW(TSubOperation::Do(std::move(step)), EContentStream);
    EXPECT_EQ(ParText(doc, 1), original);
}

TEST(FieldMarkers, ANewEmptyBookmarkAndItsRemovalFreesTheField) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto* bookmark = new TField(kFieldBookmark, 0);
    const THandle handle = bookmark->Handle;
    auto step = std::make_unique<TInsDelFieldOperation>(doc, handle);
    step->State = 0;
    MakeDocPos(0, 2, step->StartPos);
    MakeDocPos(0, 2, step->EndPos);
    step->StartBefore = step->EndBefore = TInsDelFieldOperation::kBehindAll;
    DoInOperation(doc, std::move(step), kUndoInsertField);
    // The first 36 characters reach just past the next escape's name: 2 for "He", 11 and 12 for
    // the markers, 4 for "llo " and 7 for the bold escape. The start marker comes first although
    // both went in behind all escapes.
    EXPECT_EQ(ParText(doc, 0).substr(0, 36), "He{field F?0}{/field F?0}llo {bold 1");
    doc.Undo();
    // The redo tail goes with the next operation, and the field with it.
    DoInOperation(doc, std::make_unique<TChangeDefLangOperation>(doc, 1031));
    EXPECT_EQ(HandleTo<TField>(handle), nullptr);
}

// Layout drops the escapes without effect that an insertion brings; redoing
// the insertion brings them back. A marker inserted behind them must come
// back behind them, not behind as many escapes as undo found in the
// resolved text.
TEST(FieldMarkers, AMarkerComesBackInPlaceBehindEscapesThatLayoutDropped) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto* bookmark = new TField(kFieldBookmark, 0);
    doc.BeginOperation(kUndoInsertField);
    // Italic 0 is in force at the start already: run resolution drops it.
    TSubOperation::Do(MakeInsert(doc, 0, 0, TStream().Code(kCharItalic, 0).Code(kCharBold, 1).Text(u"X")));
    auto step = std::make_unique<TInsDelFieldOperation>(doc, bookmark->Handle);
    step->State = 0;
    MakeDocPos(0, 0, step->StartPos);
    MakeDocPos(0, 1, step->EndPos);
    step->StartBefore = step->EndBefore = TInsDelFieldOperation::kBehindAll;
    TSubOperation::Do(std::move(step));
    doc.EndOperation(doc.PopOperation());
    // Leaves one escape in front of the marker where the insertion wrote two. Redo writes both
    // again, so a marker put back behind just one would land between italic and bold.
    doc.Par(0)->ResolveRuns();
    const std::string done = ParText(doc, 0);
    EXPECT_EQ(done.substr(0, 34), "{bold 1}{field F?0}X{/field F?0}He");
    doc.Undo();
    doc.Redo();
    doc.Par(0)->ResolveRuns();
    EXPECT_EQ(ParText(doc, 0), done);
}

// ---- stale references ----

TEST(UndoSteps, StepsWhoseObjectIsGoneChangeNothing) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    auto list = CreateAutoList();
    auto level = std::make_unique<TFormatListLevelOperation>(doc, *list, 0, TListLevel{});
    auto field = std::make_unique<TEditFieldOperation>(doc, kNoHandle, u"x");
    // Frees the list after the step was made for it, so the step is left with a handle that leads
    // to nothing.
    list.reset();
    const std::string before = Fingerprint(doc, f.List.get());
    DoInOperation(doc, std::move(level));
    DoInOperation(doc, std::move(field));
    EXPECT_EQ(Fingerprint(doc, f.List.get()), before);
}

TEST(UndoSteps, AStepWithoutAnOpenOperationRunsAndIsFreed) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    TSubOperation::Do(std::make_unique<TChangeDefLangOperation>(doc, 1036));
    EXPECT_EQ(doc.DefaultLanguage, 1036);
    EXPECT_EQ(doc.Operations.Count, 0);
    EXPECT_FALSE(doc.CanUndo());
}

TEST(FormatRows, KeepsRowsByHandleAndExchangesTheirFormats) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    TTableRow format;
    for (int32_t i = 0; i < RowFormatValueCount(); ++i) SetRowFormatValue(format, i, GetRowFormatValue(*f.Row, i));
    format.LeftEdge = 120;
    format.Cells[0].Borders[2].Width = 15;
    TFormatRowsParams params;
    params.Rows = {f.Row->Handle};
    params.NewFormats = {&format};
    params.UndoScroll = {1, 2};
    params.RedoScroll = {3, 4};
    auto step = std::make_unique<TFormatRowsOperation>(doc, params);
    EXPECT_EQ(step->Changes.size(), 6u);  // two (value, index) pairs and the (count, row) pair
    DoInOperation(doc, std::move(step), kUndoFormatTable);
    EXPECT_EQ(f.Row->LeftEdge, 120);
    EXPECT_EQ(f.Row->Cells[0].Borders[2].Width, 15);
    // Doing the step hands on the first value of RedoScroll; after the undo further down it is the
    // first value of UndoScroll.
    EXPECT_EQ(doc.PostActions->ScrollX, 3);
    doc.Undo(false);
    EXPECT_EQ(f.Row->LeftEdge, 0);
    EXPECT_EQ(f.Row->Cells[0].Borders[2].Width, 0);
    EXPECT_EQ(doc.PostActions->ScrollX, 1);
}

TEST(StyleList, DeletingAStyleMovesItsParagraphs) {
    TUndoDoc f;
    TDoc& doc = *f.Doc;
    doc.Par(0)->Format.Style = 2;  // Heading 2, based on Normal
    doc.Par(1)->Format.Style = 3;
    // Read before the deletion. The checks below make sure the base stands in front of style 2, so
    // that its index is the same in the new sheet.
    const int32_t base = doc.Styles.Style(2)->BaseStyle;
    ASSERT_GE(base, 0);
    ASSERT_LT(base, 2);
    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    info->Styles->DeleteStyle(2);
    info->OldIndex.erase(info->OldIndex.begin() + 2);
    const int32_t count = doc.Styles.Count;
    DoInOperation(doc, std::make_unique<TFormatStyleListOperation>(doc, std::move(info)), kUndoFormatStyles);
    EXPECT_EQ(doc.Styles.Count, count - 1);
    EXPECT_EQ(doc.Par(0)->Format.Style, base);
    // Nothing happened to this paragraph's style itself; it moved from 3 to 2 when the gap closed,
    // and the paragraph has to follow.
    EXPECT_EQ(doc.Par(1)->Format.Style, 2);
    doc.Undo();
    EXPECT_EQ(doc.Styles.Count, count);
    EXPECT_EQ(doc.Par(0)->Format.Style, 2);
    EXPECT_EQ(doc.Par(1)->Format.Style, 3);
}

}  // namespace
}  // namespace vlx
