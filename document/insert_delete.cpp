// Insertion and deletion of text: the content-stream primitives and plain
// text turned into a stream.

#include "document/insert_delete.h"

#include <cstring>
#include <memory>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/font_manager.h"
#include "foundation/format_attributes.h"
#include "foundation/handles.h"

namespace vlx {

namespace {

uint16_t ReadCodeUnit(const uint8_t* p) {
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
}

// The format in force at the end of a checked stream that starts in
// format; a paragraph break starts the next paragraph in the default format.
void ApplyStreamEscapes(const TMemory& stream, TCharFormat& format) {
    int32_t i = 0;
    while (i + 2 <= stream.Size) {
        const uint16_t u = ReadCodeUnit(stream.Data + i);
        if (u == kStreamParBreak) {
            format = DefaultCharFormat();
            i += 2;
        } else if (u == 0 && i + 9 <= stream.Size) {
            const uint8_t code = stream.Data[i + 2];
            int32_t value;
            std::memcpy(&value, stream.Data + i + 3, 4);
            if (IsAttributeCode(code)) format[code] = value;
            i += 9;
        } else if (u == kStreamParFormat) {
            i += kStreamFormatRecordSize;
        } else {
            i += 2;
        }
    }
}

// Escapes that turn format `from` into `to`.
void AppendFormatChange(TMemory& stream, const TCharFormat& from, const TCharFormat& to) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (from[n] != to[n]) AppendCodeEscape(stream, uint8_t(n), to[n]);
}

void CheckPar(const TDoc& doc, int32_t par) {
    if (par < 0 || par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
}

// The character format in front of the escapes standing at a position,
// and the one behind them (what the text at the position has).
void FormatsAtPos(const TDoc& doc, const TDocPos& pos, TCharFormat& before, TCharFormat& behind) {
    const TMemory& text = *doc.Par(pos.Par)->Text;
    int32_t at = PosBoundary(text, pos.Offset);
    CharFormatAtOffset(text, at, before);
    while (at + 9 <= text.Size && ReadCodeUnit(text.Data + at) == 0 && IsAttributeCode(text.Data[at + 2])) at += 9;
    CharFormatAtOffset(text, at, behind);
}

// Escapes that give text format `to` where it would otherwise have either
// `a` or `b`.
void AppendFormatChange2(TMemory& stream, const TCharFormat& a, const TCharFormat& b, const TCharFormat& to) {
    for (int32_t n = 0; n < kCharAttrCount; ++n)
        if (a[n] != to[n] || b[n] != to[n]) AppendCodeEscape(stream, uint8_t(n), to[n]);
}

int32_t CountBreaks(const TMemory& stream) {
    std::vector<TStreamSegment> segments;
    SplitContentStream(stream, segments);
    return int32_t(segments.size()) - 1;
}

// A range of several paragraphs that meets a table must stay inside one
// cell without taking its last mark, or consist of whole rows.
void CheckTableRange(const TDoc& doc, const TDocPos& start, const TDocPos& end) {
    bool meetsTable = false;
    const int32_t last = end.Offset == 0 && end.Par > start.Par ? end.Par - 1 : end.Par;
    for (int32_t i = start.Par; i <= std::min(end.Par, doc.Pars.Count - 1); ++i)
        if (doc.IsTablePar(i)) meetsTable = true;
    if (!meetsTable) return;
    if (start.Par == end.Par) {
        if (end.Offset >= doc.Par(end.Par)->Length)
            throw EEditRefused("A table cell mark cannot be deleted on its own");
        return;
    }
    if (doc.IsTablePar(start.Par) && end.Par < doc.Pars.Count && doc.IsTablePar(end.Par) &&
        doc.SameCell(start.Par, end.Par) && end.Offset < doc.Par(end.Par)->Length)
        return;
    const bool startsRow = start.Offset == 0 && (!doc.IsTablePar(start.Par) || doc.RowFirstPar(start.Par) == start.Par);
    const bool endsRow = end.Offset == 0 && (!doc.IsTablePar(last) || doc.IsRowEndPar(last));
    if (!startsRow || !endsRow) throw EEditRefused("The deletion would cut a table row apart");
}

// The command's handler asked for edit positions (state flag 111) and no
// smart-space adjustment is running (state flag 138).
uint8_t RecordsEditPositions(const TDoc& doc) { return doc.State(111) && !doc.State(138) ? 1 : 0; }

}  // namespace

TDocPos InsertContent(TDoc& doc, const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                      int32_t parBreaks) {
    CheckPar(doc, pos.Par);
    TPar& par = *doc.Par(pos.Par);
    if (pos.Offset < 0 || pos.Offset >= par.Length) throw EEditRefused("A position lies outside the document");
    if (story >= kStoryCount || doc.StoryOfPar(pos.Par) != story)
        throw EEditRefused("The position lies outside the story");
    // Checks every item of the stream before anything changes.
    if (CountBreaks(content) != parBreaks) throw EEditRefused("The content's paragraph count is wrong");
    if (doc.IsTablePar(pos.Par) && doc.IsRowEndPar(pos.Par))
        throw EEditRefused("Nothing can be inserted at the end of a table row");

    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Content.AssignData(content.Data, content.Size);
    if (!(flags & kInsertFormatAppended)) {
        TCharFormat before;
        TCharFormat behind;
        FormatsAtPos(doc, pos, before, behind);
        TCharFormat after = before;
        ApplyStreamEscapes(content, after);
        AppendFormatChange2(step->Content, after, before, behind);
    }
    step->Mode = 0;
    step->StartPar = pos.Par;
    step->StartOffset = pos.Offset;
    step->ParBreaks = parBreaks;
    step->RelinkObjects = (flags & kInsertKeepObjects) ? 0 : 1;
    step->RecordEditPos = RecordsEditPositions(doc);
    step->Story = story;
    TInsDelOperation* raw = step.get();
    TSubOperation::Do(std::move(step));
    const TDocPos after = raw->PosAfter;
    TDocPos caret;
    caret.Par = after.Par;
    caret.Offset = after.Offset;
    doc.Caret = caret;
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = caret;
    post.Caret.Line = 0;
    if (post.Selection) {
        if (flags & kInsertSelect)
            post.Selection->SetRange(pos.Par, pos.Offset, caret.Par, caret.Offset);
        else
            post.Selection->Clear();
    }
    return caret;
}

bool DeleteRange(TDoc& doc, const TDocPos& startIn, int32_t flags, const TDocPos& endIn) {
    TDocPos start{startIn.Par, startIn.Offset, 0, 0};
    TDocPos end{endIn.Par, endIn.Offset, 0, 0};
    // The end at the paragraph count means the end of the last paragraph.
    if (end.Par == doc.Pars.Count && end.Offset == 0 && doc.Pars.Count > 0) {
        end.Par = doc.Pars.Count - 1;
        end.Offset = doc.Par(end.Par)->Length;
    }
    CheckPar(doc, start.Par);
    CheckPar(doc, end.Par);
    if (start.Offset < 0 || start.Offset >= doc.Par(start.Par)->Length || end.Offset < 0 ||
        end.Offset > doc.Par(end.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    if (end.Par < start.Par || (end.Par == start.Par && end.Offset < start.Offset))
        throw EEditRefused("The range ends before it starts");
    const int32_t story = doc.StoryOfPar(start.Par);
    if (doc.StoryOfPar(end.Par) != story) throw EEditRefused("The range crosses from one story into another");
    if (start.Offset > 0 && !doc.IsTablePar(start.Par) && doc.IsTablePar(end.Par))
        throw EEditRefused("The deletion would cut a table row apart");

    // A range that takes the paragraph mark joins the next paragraph, or
    // keeps the mark of the story's last paragraph.
    if (end.Offset >= doc.Par(end.Par)->Length) {
        if (!(flags & kDeleteNoParMark) && end.Par < doc.StoryLastPar(story)) {
            ++end.Par;
            end.Offset = 0;
        } else {
            end.Offset = doc.Par(end.Par)->Length - 1;
        }
    }
    if (end.Par == start.Par && end.Offset <= start.Offset) return false;
    CheckTableRange(doc, start, end);

    // Joining from inside a paragraph: the joined paragraph keeps the
    // format of the first one.
    if (!(flags & kDeleteKeepLastFormat) && start.Offset > 0 && end.Par > start.Par) {
        auto format = std::make_unique<TFormatParsOperation>(doc);
        if (format->AddPar(end.Par, doc.Par(start.Par)->Format)) TSubOperation::Do(std::move(format));
    }

    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Mode = 1;
    step->StartPar = start.Par;
    step->StartOffset = start.Offset;
    step->EndPar = end.Par;
    step->EndOffset = end.Offset;
    step->ParBreaks = end.Par - start.Par;
    step->RecordEditPos = RecordsEditPositions(doc);
    step->RelinkObjects = (flags & kDeleteKeepObjects) ? 0 : 1;
    step->Story = uint8_t(story);
    TSubOperation::Do(std::move(step));
    doc.Caret = TDocPos{start.Par, start.Offset, 0, 0};
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Clear();
    return true;
}

TDocPos InsertText(TDoc& doc, std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options) {
    CheckPar(doc, pos.Par);
    if (pos.Offset < 0 || pos.Offset >= doc.Par(pos.Par)->Length)
        throw EEditRefused("A position lies outside the document");
    const bool inTable = doc.IsTablePar(pos.Par);
    TMemory stream;
    const TCharFormat& typing = doc.TypingFormat;
    TCharFormat before;
    TCharFormat behind;
    FormatsAtPos(doc, pos, before, behind);
    AppendFormatChange2(stream, before, behind, typing);
    TRegFont* const typingFont = RegFontOf(THandle(typing[kCharFont]));
    TRegFont* currentFont = typingFont;
    int32_t positions = 0;
    int32_t breaks = 0;
    const size_t n = text.size();
    size_t i = 0;
    while (i + 2 <= n) {
        const char16_t u = ReadCodeUnit(text.data() + i);
        i += 2;
        if (u == u'\r' || u == u'\n') {
            // A CR LF or LF CR pair ends one paragraph.
            if (i + 2 <= n) {
                const char16_t next = ReadCodeUnit(text.data() + i);
                if ((next == u'\r' || next == u'\n') && next != u) i += 2;
            }
            AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
            AppendStreamBreak(stream, nullptr);
            ++breaks;
            ++positions;
            AppendFormatChange(stream, DefaultCharFormat(), typing);
            continue;
        }
        if (u < 32) {
            uint8_t kind = 0;
            switch (u) {
            case 9: kind = kCharTab; break;
            case 11: kind = kCharLineBreak; break;
            case 12: kind = kCharPageBreak; break;
            case 14: kind = kCharColumnBreak; break;
            default: break;
            }
            if (kind == kCharPageBreak && !inTable && (options & kTextSectionMarkers) && i + 3 <= n &&
                ReadCodeUnit(text.data() + i) == 0) {
                // A section break from the program's own caller: the marker
                // is whole and names a known kind, else it is refused.
                if (text[i + 2] > 4) throw EEditRefused("The section break kind is not known");
                throw EEditRefused("Inserting section breaks is not available yet");
            }
            if (kind == 0) continue;  // other control characters are dropped
            if (inTable && (kind == kCharPageBreak || kind == kCharColumnBreak)) kind = kCharLineBreak;
            AppendCodeEscape(stream, kEscSpecialChar, kind);
            ++positions;
            continue;
        }
        switch (u) {
        case 0x00A0: AppendCodeEscape(stream, kEscSpecialChar, kCharNonBreakingSpace); break;
        case 0x2011: AppendCodeEscape(stream, kEscSpecialChar, kCharNonBreakingHyphen); break;
        case 0x00AD: AppendCodeEscape(stream, kEscSpecialChar, kCharOptionalHyphen); break;
        default: {
            const char16_t c = u;
            // A character the font lacks switches to a font that has it;
            // back to the typing font as soon as that one covers a character.
            if (currentFont != typingFont && doc.FontCoversChar(typingFont, c)) {
                currentFont = typingFont;
                AppendCodeEscape(stream, kCharFont, int32_t(typingFont->Handle));
            } else if (currentFont && !doc.FontCoversChar(currentFont, c)) {
                if (TRegFont* other = doc.FontForChar(c, currentFont, true); other && other != currentFont) {
                    currentFont = other;
                    AppendCodeEscape(stream, kCharFont, int32_t(other->Handle));
                }
            }
            stream.AppendWideString(std::u16string_view(&c, 1));
        }
        }
        ++positions;
    }
    if (positions == 0) {
        doc.CurrentPostActions().Caret = doc.Caret;
        return pos;
    }
    // InsertContent closes the stream with the format behind the position.
    return InsertContent(doc, stream, pos, uint8_t(flags & ~kInsertFormatAppended), uint8_t(doc.StoryOfPar(pos.Par)),
                         breaks);
}

TDocPos TDoc::InsertContent(const TMemory& content, const TDocPos& pos, uint8_t flags, uint8_t story,
                            int32_t parBreaks) {
    return vlx::InsertContent(*this, content, pos, flags, story, parBreaks);
}

bool TDoc::DeleteRange(const TDocPos& start, int32_t flags, const TDocPos& end) {
    return vlx::DeleteRange(*this, start, flags, end);
}

TDocPos TDoc::InsertText(std::span<const uint8_t> text, const TDocPos& pos, uint8_t flags, uint8_t options) {
    return vlx::InsertText(*this, text, pos, flags, options);
}

}  // namespace vlx
