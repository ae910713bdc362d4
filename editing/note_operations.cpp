// Footnotes and endnotes: inserting a note, converting notes between the
// two kinds and changing the note settings of sections. A note is three
// fields: the reference mark (class 3) in the main text, the note text
// block (class 2) that encloses the note's paragraphs in the footnote or
// endnote story, and the number mark (class 4) at the start of the block.
// The mark and the block point at each other.

#include "editing/note_operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "editing/style_commands.h"
#include "editing/typing.h"
#include "foundation/char_classes.h"
#include "graphics/format_attributes.h"

namespace vlx {

namespace {

// The built-in style of the note texts of a story (1 footnotes, 2
// endnotes), made sure to exist; -1 when it cannot be.
int32_t NoteTextStyle(TDoc& doc, int32_t story) {
    // The built-in styles' numbers, found once in the fixed list of names.
    static const std::array<int32_t, 2> builtIns = [] {
        std::array<int32_t, 2> found{-1, -1};
        const std::u16string_view names[2] = {u"Footnote Text", u"Endnote Text"};
        for (size_t k = 0; k < 2; ++k) {
            int32_t at = 0;
            if (EnglishStyleNameList().FindW(names[k], at))
                found[k] = int32_t(reinterpret_cast<intptr_t>(EnglishStyleNameList().GetObject(at)));
        }
        return found;
    }();
    const int32_t builtIn = builtIns[story == kStoryEndnotes ? 1 : 0];
    return builtIn < 0 ? -1 : EnsureBuiltInStyle(doc, builtIn);
}

// The mark's text in a content stream: the custom text, or the automatic
// note number character.
void AppendMarkText(TMemory& stream, const std::u16string& custom) {
    if (custom.empty()) {
        AppendCodeEscape(stream, kEscSpecialChar, kCharNoteNumber);
        return;
    }
    for (const char16_t c : custom) stream.AppendWord(uint16_t(c));
}

// Where the field's start and end markers stand in its story; false when
// either is missing.
bool FindFieldInStory(const TDoc& doc, const TField& field, int32_t story, TDocRange& range) {
    const int32_t first = doc.StoryFirstPar(story);
    const int32_t last = first + doc.StoryParCounts[story] - 1;
    if (last < first) return false;
    return FindFieldMarker(doc, field.Handle, kEscFieldStart, first, last, range.Start) &&
           FindFieldMarker(doc, field.Handle, kEscFieldEnd, range.Start.Par, last, range.End);
}

// The paragraph in front of which a new note's text goes straight into a
// story that holds note texts: the first paragraph of the text of the next
// mark of the kind, or, when the new mark is the last one, of the story's
// last text (the sorting then moves the new text behind it). -1 when the
// story's texts do not stand so; the paragraph is then made in the main
// text and moved. Only the fields next to the mark are read.
int32_t NoteTextPlace(TDoc& doc, const TField& mark, int32_t story) {
    if (doc.StoryParCounts[story] <= 0) return -1;
    const int32_t first = doc.StoryFirstPar(story);
    const int32_t last = doc.StoryLastPar(story);
    const int32_t mainLast = doc.StoryLastPar(kStoryMain);
    const TDocRange markRange = doc.FieldRange(mark);
    const TRefList<TField>& fields = doc.Fields;
    const int32_t indexed = std::min(doc.FieldIndex().IndexedCount, fields.Count);
    const int32_t at = doc.FieldIndex().SlotOf(mark);
    if (at < 0 || at >= indexed || fields.Item(at) != &mark || markRange.Start.Par > mainLast) return -1;
    const uint8_t kind = story == kStoryEndnotes ? 1 : 0;
    auto textOf = [&](const TField& f) -> const TField* {
        const TField* text = f.Linked;
        if (f.Class != kFieldNoteMark || !text || text->Class != kFieldNoteText || text->NoteKind != kind ||
            text->Linked != &f)
            return nullptr;
        return text;
    };
    // The paragraph the text starts, its start marker standing first there.
    auto startPar = [&](const TField& text) {
        const TDocPos start = doc.FieldRange(text).Start;
        if (start.Offset != 0 || start.Par < first || start.Par > last) return -1;
        const TMemory& t = *doc.Par(start.Par)->Text;
        if (t.Size < kEscapeSize || ItemSizeAt(t, 0) != kEscapeSize || EscapeCode(t.Data) != kEscFieldStart ||
            EscapeValue(t.Data) != int32_t(text.Handle))
            return -1;
        return start.Par;
    };
    for (int32_t i = at + 1; i < indexed; ++i) {
        const TField& f = *fields.Item(i);
        if (doc.FieldRange(f).Start.Par > mainLast) break;
        if (const TField* text = textOf(f)) return startPar(*text);
    }
    for (int32_t i = at - 1; i >= 0; --i) {
        const TField* text = textOf(*fields.Item(i));
        if (!text) continue;
        const int32_t par = startPar(*text);
        const TDocRange& r = doc.FieldRange(*text);
        const int32_t endPar = r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
        return par >= 0 && endPar == last ? par : -1;
    }
    return -1;
}

void CheckCustomMark(const std::u16string& mark) {
    // Control characters would be read as the stream's own codes.
    for (const char16_t c : mark)
        if (c < 32) throw EEditRefused("A note's mark cannot hold control characters");
}

}  // namespace

void InsertNote(TDoc& doc, const TInsertNote_Options& options) {
    if (options.NoteKind != kStoryFootnotes && options.NoteKind != kStoryEndnotes)
        throw EEditRefused("The kind of note is not known");
    CheckCustomMark(options.CustomMark);
    // A note's reference belongs in the main text: never in a note, a
    // header or a footer, whatever the caller has checked.
    const TDocPos at = doc.HasSelection() ? doc.Selection->GetRange(0)->Start : doc.Caret;
    doc.CheckPos(at);
    if (doc.StoryOfPar(at.Par) != kStoryMain || (doc.HasSelection() && SelectionStory(doc) != kStoryMain))
        throw EEditRefused("A note can only be inserted in the main text");
    const int32_t story = options.NoteKind;
    // Known to stand in order before the note comes in, the note texts are sorted by the new
    // one's neighbours alone.
    const bool inOrder = !doc.HasSelection() && doc.NoteTextsInOrder(story);
    const int32_t style = NoteTextStyle(doc, story);
    if (style < 0) throw EEditRefused("The note text style is not known");

    // The two fields travel in the content streams until the insertions
    // link them into the document; until then they are this function's.
    std::unique_ptr<TField> markOwner = CreateFieldOfClass(kFieldNoteMark);
    std::unique_ptr<TField> blockOwner = CreateFieldOfClass(kFieldNoteText);
    std::unique_ptr<TField> numberOwner = CreateFieldOfClass(kFieldNoteNumber);
    TField* mark = markOwner.get();
    TField* block = blockOwner.get();
    TField* number = numberOwner.get();
    // Once in the text the document frees them with itself, unless an undo
    // step frees them first.
    for (const TField* f : {mark, block, number}) doc.AdoptedFields.Add(f->Handle);
    if (options.CustomMark.empty()) mark->FieldFlags |= kFieldAutoNumbered;
    block->NoteKind = uint8_t(story == kStoryEndnotes ? 1 : 0);
    mark->Linked = block;
    block->Linked = mark;
    const TCharFormat& refFormat = doc.NoteFormats[block->NoteKind];

    // The reference: mark start, the reference format, the mark's text,
    // mark end; the insertion restores the format behind it.
    TMemory reference;
    AppendCodeEscape(reference, kEscFieldStart, int32_t(mark->Handle));
    AppendCharFormatCodes(reference, refFormat, nullptr);
    AppendMarkText(reference, options.CustomMark);
    AppendCodeEscape(reference, kEscFieldEnd, int32_t(mark->Handle));
    {
        TStateFlag noSort(doc, kStateNoNoteSort);
        InsertContentAtCaret(doc, reference, 0, 0);
    }
    markOwner.release();

    // The note's paragraph: block start, number mark around the mark's
    // text, a blank, the paragraph end, block end.
    TMemory text;
    AppendCodeEscape(text, kEscFieldStart, int32_t(block->Handle));
    AppendCodeEscape(text, kEscFieldStart, int32_t(number->Handle));
    AppendMarkText(text, options.CustomMark);
    AppendCodeEscape(text, kEscFieldEnd, int32_t(number->Handle));
    text.AppendWord(u' ');
    AppendCodeEscape(text, kEscSpecialChar, kCharParEnd);
    AppendCodeEscape(text, kEscFieldEnd, int32_t(block->Handle));
    TParFormat parFormat = DefaultParFormat();
    parFormat.Style = int16_t(style);
    AppendParBreakRecord(text, parFormat);

    // The paragraph goes in where the sorting would put it, so that no
    // other note's text moves. A story without paragraphs cannot take an
    // insertion, so the paragraph is then made in front of the main text's
    // last paragraph and moved to the start of the note story from there.
    if (const int32_t place = NoteTextPlace(doc, *mark, story); place >= 0) {
        // In front of the other text's start marker, which stays first in
        // its paragraph; the new paragraph gets its formats below.
        TStateFlag noSort(doc, kStateNoNoteSort);
        doc.InsertContent(text, TDocPos{place, 0, 0, 0}, kInsertFormatAppended | kInsertInFrontOfMarkers,
                          uint8_t(story), 1);
        blockOwner.release();
        numberOwner.release();
    } else {
        TStateFlag blockInsert(doc, kStateStoryBlockInsert);
        TStateFlag noSort(doc, kStateNoNoteSort);
        const int32_t host = doc.StoryLastPar(kStoryMain);
        doc.InsertContent(text, TDocPos{host, 0, 0, 0}, 0, kStoryMain, 1);
        blockOwner.release();
        numberOwner.release();
        auto move = std::make_unique<TMoveParsOperation>(doc);
        move->From = host;
        move->Count = 1;
        move->To = doc.StoryFirstPar(story);
        move->CrossStory = 1;
        move->FromStory = kStoryMain;
        move->ToStory = uint8_t(story);
        TSubOperation::Do(std::move(move));
    }
    doc.SortNoteTexts(inOrder ? block : nullptr);
    const bool sorted = doc.NoteTextsInOrder(story);

    // The index knows where the block went; the story is searched only
    // when its markers are not there.
    TDocRange blockRange = doc.FieldRange(*block);
    const bool known = blockRange.Start.Par >= doc.StoryFirstPar(story) &&
                       blockRange.Start.Par <= doc.StoryLastPar(story) &&
                       EscapePosition(*doc.Par(blockRange.Start.Par), kEscFieldStart, int32_t(block->Handle)) ==
                               blockRange.Start.Offset;
    if (!known && !FindFieldInStory(doc, *block, story, blockRange))
        throw EEditRefused("The note's text was not placed");
    const int32_t markLength = std::max<int32_t>(1, int32_t(options.CustomMark.size()));
    const TDocRange whole{{blockRange.Start.Par, 0, 0, 0}, {blockRange.Start.Par, 2 + markLength, 0, 0}};
    ApplyStyle(doc, nullptr, &whole, nullptr, nullptr, true, style);
    const TDocRange markRange{{blockRange.Start.Par, 0, 0, 0}, {blockRange.Start.Par, markLength, 0, 0}};
    doc.FormatFont(nullptr, &markRange, refFormat);
    // The format goes in at the very start of the paragraph; the block's
    // start stays first, so that text typed at the note's start is the
    // note's.
    doc.MoveFieldMarker(*block, blockRange.Start.Par, 0, 1, 0, 0);
    doc.MoveFieldMarker(*block, blockRange.Start.Par, 0, 0, 0, 0);
    // The formats and the marker moved within the new paragraph: the order
    // of the note texts holds.
    doc.KeepNoteTextOrder(sorted);

    doc.Caret = TDocPos{blockRange.Start.Par, markLength + 1, 0, 0};
    doc.Selection->Clear();
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    post.Selection->Clear();
}

std::vector<TField*> SelectedNoteTexts(TDoc& doc) {
    std::vector<TField*> blocks;
    if (doc.HasSelection()) {
        for (int32_t i = 0; i < doc.Selection->Count(); ++i) {
            const TDocRange r = *doc.Selection->GetRange(i);
            if (doc.StoryOfPar(r.Start.Par) != kStoryMain) continue;
            for (TField* mark : NoteMarksWhollyIn(doc, r.Start, r.End))
                if (mark->Linked && std::find(blocks.begin(), blocks.end(), mark->Linked) == blocks.end())
                    blocks.push_back(mark->Linked);
        }
        if (!blocks.empty()) return blocks;
    }
    const int32_t story = CaretStory(doc);
    if (story != kStoryFootnotes && story != kStoryEndnotes) return blocks;
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        TField* f = doc.Fields.Item(i);
        TDocRange r;
        if (f->Class != kFieldNoteText || !FindFieldInStory(doc, *f, story, r)) continue;
        if (CompareDocPos(r.Start, doc.Caret) <= 0 && CompareDocPos(doc.Caret, r.End) <= 0) {
            blocks.push_back(f);
            break;
        }
    }
    return blocks;
}

void ConvertNotes(TDoc& doc, const std::vector<TField*>& blocks) {
    // Every block is checked before anything changes.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TField* b = blocks[i];
        if (!b || doc.Fields.IndexOf(b) < 0 || b->Class != kFieldNoteText)
            throw EEditRefused("A note to convert is not a note of the document");
        if (std::find(blocks.begin(), blocks.begin() + ptrdiff_t(i), b) != blocks.begin() + ptrdiff_t(i))
            throw EEditRefused("A note is named twice");
        TDocRange r;
        if (!FindFieldInStory(doc, *b, b->NoteKind == 1 ? kStoryEndnotes : kStoryFootnotes, r))
            throw EEditRefused("A note's text is not in its note story");
    }
    if (blocks.empty()) return;
    {
        TStateFlag noSort(doc, kStateNoNoteSort);
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            TField& b = **it;
            const int32_t from = b.NoteKind == 1 ? kStoryEndnotes : kStoryFootnotes;
            const int32_t to = from == kStoryEndnotes ? kStoryFootnotes : kStoryEndnotes;
            TDocRange r;
            if (!FindFieldInStory(doc, b, from, r)) throw EEditRefused("A note's text is not in its note story");
            const int32_t style = NoteTextStyle(doc, to);
            if (style >= 0) ApplyStyle(doc, nullptr, &r, nullptr, nullptr, false, style);
            auto move = std::make_unique<TMoveParsOperation>(doc);
            move->From = r.Start.Par;
            move->Count = r.End.Par - r.Start.Par + 1;
            move->To = doc.StoryFirstPar(to);
            move->CrossStory = 1;
            move->FromStory = uint8_t(from);
            move->ToStory = uint8_t(to);
            TSubOperation::Do(std::move(move));
        }
        auto flip = std::make_unique<TConvertNotesOperation>(doc);
        for (const TField* b : blocks) flip->Notes.push_back(b->Handle);
        TSubOperation::Do(std::move(flip));
    }
    doc.SortNoteTexts();
    TDocRange first;
    const TField& b = *blocks.front();
    if (FindFieldInStory(doc, b, b.NoteKind == 1 ? kStoryEndnotes : kStoryFootnotes, first)) {
        doc.Caret = TDocPos{first.Start.Par, first.Start.Offset, 0, 0};
        doc.Selection->Clear();
        TPostActions& post = doc.CurrentPostActions();
        post.Caret = doc.Caret;
        post.Selection->Clear();
    }
}

void FormatNotes(TDoc& doc, int32_t first, int32_t last, const TNoteSettings& footnotes, const TNoteSettings& endnotes,
                 const TCharFormat (&formats)[2]) {
    const int32_t mainLast = doc.StoryLastPar(kStoryMain);
    if (first < 0 || last < first || last > mainLast) throw EEditRefused("The sections lie outside the main text");
    // 1. The marks of a kind whose reference format changed take the new
    // one: reference marks everywhere, number marks in that note story.
    for (int32_t kind = 0; kind < 2; ++kind) {
        if (SameCharFormat(formats[kind], doc.NoteFormats[kind])) continue;
        std::vector<TDocRange> ranges;
        const int32_t story = kind == 1 ? kStoryEndnotes : kStoryFootnotes;
        for (int32_t i = 0; i < doc.Fields.Count; ++i) {
            const TField* f = doc.Fields.Item(i);
            TDocRange r;
            if (f->Class == kFieldNoteMark && f->Linked && f->Linked->NoteKind == kind) {
                if (FindFieldInStory(doc, *f, kStoryMain, r)) ranges.push_back(r);
            } else if (f->Class == kFieldNoteNumber && FindFieldInStory(doc, *f, story, r)) {
                ranges.push_back(r);
            }
        }
        for (const TDocRange& r : ranges) doc.FormatFont(nullptr, &r, formats[kind]);
    }
    // 2. The settings of the sections and the formats, as one step when
    // anything differs.
    doc.RebuildSectionIndex();
    auto step = std::make_unique<TFormatNotesOperation>(doc);
    step->FirstPar = first;
    step->LastPar = last;
    const int32_t firstSection = doc.SectionOfPar(first)->Number;
    const int32_t lastSection = doc.SectionOfPar(last)->Number;
    bool changed = false;
    for (int32_t n = firstSection; n <= lastSection && n < doc.SectionLookup.Count; ++n) {
        const TSection* s = doc.SectionLookup.Item(n);
        changed = changed || s->FootnoteSettings != footnotes || s->EndnoteSettings != endnotes;
        step->Settings.emplace_back(footnotes, endnotes);
    }
    for (int32_t kind = 0; kind < 2; ++kind) {
        step->NoteFormats[kind] = formats[kind];
        changed = changed || !SameCharFormat(formats[kind], doc.NoteFormats[kind]);
    }
    if (!changed) return;
    TSubOperation::Do(std::move(step));
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    post.Selection->Assign(*doc.Selection);
}

}  // namespace vlx
