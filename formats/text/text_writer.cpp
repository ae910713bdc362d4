/*
 * Turns a range of paragraphs into encoded bytes for the output context. WritePlainText settles
 * the range first, stores it in out.Options.Range and then walks the paragraphs; WritePlainTextPar
 * reads that stored range again, so the two must agree. Each paragraph is gathered as UTF-16,
 * label before text, with its control units replaced, and is then encoded and emitted in one
 * piece.
 */
#include "formats/text/text_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/text/text_encodings.h"
#include "foundation/exception.h"
#include "foundation/handles.h"

namespace vlx {

namespace {

// What the units of paragraph i (its plain text, or its list label) stand
// for in plain text, appended to text.
void AppendPlainUnits(DocWriterOutput& out, int32_t i, std::u16string_view units, std::u16string& text) {
    TDoc& doc = *out.Doc;
    const std::u16string_view lineEnd = LineEndUnits(out.Options.LineEnds);
    const bool unicode = !IsCodePageEncoding(out.Options.Encoding);
    for (const char16_t unit : units) {
        if (unit >= 32) {
            text += unit;
            continue;
        }
        switch (unit) {
            case kCharParEnd:
            case kPlainSectionBreak:
            case kCharColumnBreak:
            case kCharLineBreak: text += lineEnd; break;
            case kPlainCellEnd: {
                const bool lastPar = i == doc.Pars.Count - 1;
                // The last-paragraph test comes first so that i + 1 is a valid paragraph. In a row
                // of two cells "a" and "b", "a" gets a tab and "b", which stands before the row
                // end, gets the line end.
                const bool rowEnds = !lastPar && IsRowEndPar(doc, i + 1);
                if (rowEnds)
                    text += lineEnd;
                else
                    text += u'\t';
                break;
            }
            // A row end adds nothing, because the last cell before it has already written the line
            // end.
            case kPlainRowEnd:
            case kCharNoteNumber: break;
            case kCharPageBreak: text += u'\f'; break;
            case kPlainObject: text += u' '; break;
            case kCharNonBreakingSpace: text += u'\u00A0'; break;
            case kCharNonBreakingHyphen:
                // The Unicode forms have the character itself; the code
                // pages lack it and keep the program's own code.
                text += unicode ? u'\u2011' : u'\x10';
                break;
            case kCharOptionalHyphen: text += u'\u00AD'; break;
            default: text += unit;
        }
    }
}

}  // namespace

std::u16string PlainListLabel(TPar& par) {
    if (par.Format.List == 0 || par.IsLabel()) return {};
    // Labels are built by numbering; after opening or editing they wait
    // for it. Numbering clears the mark, so a whole write numbers once.
    if (par.Doc && par.Doc->ListLabelsStale) par.Doc->RenumberLists();
    if (!par.HasListLabel()) return {};
    const TAutoList* list = HandleTo<TAutoList>(THandle(par.Format.List));
    // A handle that no longer leads to a list gives no label.
    if (!list) return {};
    if (list->IsBulletLevel(par.Format.ListLevel)) return u"* ";
    std::u16string label;
    par.ListLabelText(label);
    return label;
}

void WritePlainTextPar(DocWriterOutput& out, int32_t i, int32_t start, int32_t end) {
    TDoc& doc = *out.Doc;
    TPar& par = *doc.Par(i);
    const int32_t length = par.Length;
    start = std::clamp(start, 0, length);
    // Clamping against the settled start keeps the length from going negative: for length 5, start
    // 7 and end 3 both become 5 and no text is written.
    end = std::clamp(end, start, length);
    // WritePlainText may have cut the final mark off the range. With length 4 and end 3 the
    // paragraph still counts as whole and keeps its label.
    const bool trimmedLast = i == out.Options.Range.End.Par && end == length - 1;
    std::u16string text;
    if (out.ToFile() && start == 0 && (end == length || trimmedLast))
        AppendPlainUnits(out, i, PlainListLabel(par), text);
    {
        const TPlainText plain(par);
        AppendPlainUnits(out, i, std::u16string_view(plain.Text + start, size_t(end - start)), text);
    }
    std::string bytes;
    AppendEncoded(text, out.Options.Encoding, bytes);
    out.EmitBytes(bytes.data(), int32_t(bytes.size()));
}

uint8_t WritePlainText(DocWriterOutput& out) {
    try {
        TDoc& doc = *out.Doc;
        TDocRange range = out.Options.Range;
        // An empty document succeeds without output, not even a byte order mark. The clamps below
        // need at least one paragraph, or their upper bound would be -1.
        if (doc.Pars.Count == 0) return kSaveDone;
        range.Start.Par = std::clamp(range.Start.Par, 0, doc.Pars.Count - 1);
        range.End.Par = std::clamp(range.End.Par, range.Start.Par, doc.Pars.Count - 1);
        out.Options.Range = range;
        if (out.ToFile()) {
            out.EmitString(ByteOrderMark(out.Options.Encoding));
            // A text file does not end with a line end for the last
            // paragraph mark.
            TPar& last = *doc.Par(range.End.Par);
            const char16_t endMark = last.LastChar();
            if (range.End.Offset >= last.Length && last.Length > 0 && endMark >= kCharParEnd &&
                endMark <= kPlainRowEnd) {
                range.End.Offset = last.Length - 1;
                // Stored back because WritePlainTextPar compares against Options.Range to
                // recognise the trimmed last paragraph.
                out.Options.Range = range;
            }
        }
        out.ParCount = 0;
        for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
            int32_t from = 0, to = 0;
            RangeInPar(doc, range, i, from, to);
            WritePlainTextPar(out, i, from, to);
            ++out.ParCount;
            out.ReportProgress();
        }
        // Bytes for a file may still sit in the buffer, and the destructor of the output context
        // drops them unwritten. Memory output has already reached its destination.
        if (out.ToFile()) out.FlushOutput();
        return kSaveDone;
    } catch (const std::exception&) {
        return kSaveFailed;
    }
}

}  // namespace vlx
