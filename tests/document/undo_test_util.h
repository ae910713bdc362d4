/*
 * The helpers build a known document, change it through undo steps and turn it into text, so that
 * two states can be compared as strings. TUndoDoc fills the stories paragraph by paragraph and
 * keeps pointers to the records a test may want to reach. A TStream gathers content together with
 * its count of paragraph breaks; MakeInsert takes both over into a step, while MakeDelete needs
 * just two positions. Neither runs its step: DoInOperation does so and closes the operation,
 * whereas InOperation wraps an arbitrary edit. TUndoDoc must outlive the steps' use of its list
 * and shape, which the paragraphs know by handle.
 */
#pragma once
// A document built in code for the undo tests: every story, a bookmark, a
// note, a section break, a list, a table row and a shape; its fingerprint
// (the model dump plus what the dump leaves out: field records, the list's
// levels, row formats, the default language); and helpers that make content
// streams and run steps inside operations.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo_steps.h"
#include "foundation/format.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"

namespace vlx::test {

// UTF-16 text as the bytes of a content stream.
inline std::vector<uint8_t> Bytes(std::u16string_view s) {
    // Two bytes go out for a UTF-16 unit, in the machine's byte order and without a terminator:
    // "ab" gives 4 bytes. Empty text gives an empty vector, and the copy is skipped because its
    // pointers may then be null.
    std::vector<uint8_t> out(s.size() * 2);
    if (!s.empty()) std::memcpy(out.data(), s.data(), out.size());
    return out;
}

// Runs an edit inside an operation of its own, as the command entry does.
inline void InOperation(TDoc& doc, const std::function<void()>& edit) {
    doc.BeginOperation(kUndoOperation);
    try {
        edit();
    } catch (...) {
        // The operation is closed on this path too before the exception goes on, so a failing edit
        // does not leave it open for the code that follows.
        doc.EndOperation(doc.PopOperation());
        throw;
    }
    doc.EndOperation(doc.PopOperation());
}

// A content stream written item by item.
class TStream {
public:
    TStream& Text(std::u16string_view s) {
        Bytes.AppendWideString(s);
        return *this;
    }
    TStream& Code(uint8_t code, int32_t value) {
        AppendCodeEscape(Bytes, code, value);
        return *this;
    }
    TStream& ParEnd() { return Code(kEscSpecialChar, kCharParEnd); }
    // The counter rises together with the stream, and MakeInsert copies it into ParBreaks. A break
    // appended straight to Bytes would leave the step with too low a count. ParEnd writes a
    // character of the text and leaves the counter alone.
    TStream& Break(const TParFormat* format = nullptr) {
        AppendStreamBreak(Bytes, format);
        ++Breaks;
        return *this;
    }
    TMemory Bytes;
    int32_t Breaks = 0;
};

inline void AddText(TPar& par, std::u16string_view text) { par.AppendText(text); }

class TUndoDoc {
public:
    TUndoDoc() : Doc(std::make_unique<TDoc>()), List(CreateAutoList()) {
        TDoc& d = *Doc;
        d.InitNewDocument();
        d.Pars.Clear();
        // The counts per story are zeroed along with the paragraphs they describe, so the AddPar
        // calls below start from an empty document.
        for (int32_t& c : d.StoryParCounts) c = 0;
        // The length is given because the text begins with a null unit; without it the string
        // would end there and come out empty. The two units are the null and the full stop.
        List->Levels[0].NumberText = std::u16string(u"\x0000.", 2);
        Shape.HorizontalRule = false;

        TPar* p = d.AddPar(kStoryMain);
        AddText(*p, u"Hello ");
        p->AppendCode(kCharBold, 1);
        AddText(*p, u"world");
        p->AppendCode(kCharBold, 0);
        AddText(*p, u" and more text.");
        p->AppendSpecialChar(kCharParEnd);

        p = d.AddPar(kStoryMain);
        AddText(*p, u"Second paragraph with a ");
        Bookmark = NewField(kFieldBookmark);
        Bookmark->Text = u"mark";
        // The start and end codes carry the same field handle, and what stands between them is the
        // field's range, here the word "bookmark".
        p->AppendCode(kEscFieldStart, int32_t(Bookmark->Handle));
        AddText(*p, u"bookmark");
        p->AppendCode(kEscFieldEnd, int32_t(Bookmark->Handle));
        AddText(*p, u" inside");
        NoteMark = NewField(kFieldNoteMark);
        NoteMark->FieldFlags = kFieldAutoNumbered;
        p->AppendCode(kEscFieldStart, int32_t(NoteMark->Handle));
        p->AppendSpecialChar(kCharNoteNumber);
        p->AppendCode(kEscFieldEnd, int32_t(NoteMark->Handle));
        AddText(*p, u".");
        p->AppendSpecialChar(kCharParEnd);

        Section = d.NewSection(0);
        p = d.AddPar(kStoryMain);
        p->AppendCode(kCharItalic, 1);
        AddText(*p, u"End of the first section");
        // This paragraph ends with the section break, which names its section by handle, in place
        // of the usual paragraph end.
        p->AppendCode(kEscSectionBreak, int32_t(Section->Handle));

        for (const char16_t* item : {u"Item one", u"Item two", u"Item three"}) {
            p = d.AddPar(kStoryMain);
            p->Format.List = int32_t(List->Handle);
            // A collapsed heading, whose flag joining paragraphs clears.
            p->Format.OutlineLevel = 1;
            // The sixth character decides: 'o' in "Item one" leaves it expanded, while 't' in both
            // "Item two" and "Item three" makes those two collapsed.
            p->Format.Collapsed = item[5] == u't';
            AddText(*p, item);
            p->AppendSpecialChar(kCharParEnd);
        }

        p = d.AddPar(kStoryMain);
        AddText(*p, u"x");
        p->AppendSpecialChar(kCharTab);
        AddText(*p, u"y");
        p->AppendCode(kEscObject, int32_t(Shape.Handle));
        p->AppendSpecialChar(kCharPageBreak);
        AddText(*p, u"z");
        p->AppendSpecialChar(kCharParEnd);

        p = d.AddPar(kStoryMain);
        p->Format.InTable = 1;
        AddText(*p, u"cell text");
        p->AppendCode(kEscCellEnd, 0);
        // The document's list owns the row from here on; Row is a plain pointer for the tests. The
        // cell's paragraph ends with a cell end, and a paragraph of its own holds the row end with
        // the row's handle.
        Row = d.TableRows.Add(std::make_unique<TTableRow>());
        Row->CellCount = 1;
        Row->Cells[0].RightEdge = 2000;
        p = d.AddPar(kStoryMain);
        p->Format.InTable = 1;
        p->AppendCode(kEscRowEnd, int32_t(Row->Handle));

        p = d.AddPar(kStoryMain);
        p->Format.Alignment = 2;
        AddText(*p, u"Last paragraph of the main text.");
        p->AppendSpecialChar(kCharParEnd);

        p = d.AddPar(kStoryFootnotes);
        NoteText = NewField(kFieldNoteText);
        // Mark and text point at one another, so a step that takes out or brings back one side has
        // a link to keep in order on the other.
        NoteText->Linked = NoteMark;
        NoteMark->Linked = NoteText;
        p->AppendCode(kEscFieldStart, int32_t(NoteText->Handle));
        p->AppendSpecialChar(kCharNoteNumber);
        AddText(*p, u" The note.");
        p->AppendSpecialChar(kCharParEnd);
        // The field closes after the paragraph end, so the mark lies inside the note. The second
        // note paragraph below stands outside the field.
        p->AppendCode(kEscFieldEnd, int32_t(NoteText->Handle));
        p = d.AddPar(kStoryFootnotes);
        p->Format.Collapsed = 1;
        AddText(*p, u"A second note paragraph.");
        p->AppendSpecialChar(kCharParEnd);

        Header = NewField(kFieldHeaderFooter);
        p = d.AddPar(kStoryHeaderFooter);
        p->AppendCode(kEscFieldStart, int32_t(Header->Handle));
        AddText(*p, u"Header text");
        p->AppendSpecialChar(kCharParEnd);
        p->AppendCode(kEscFieldEnd, int32_t(Header->Handle));
        p = d.AddPar(kStoryHeaderFooter);
        AddText(*p, u"Footer text");
        p->AppendSpecialChar(kCharParEnd);
        d.LastSection()->HeaderFooter[kHeaderOdd] = Header;

        d.RenumberParsFrom(0);
        d.SectionsChanged();
        d.Caret = TDocPos{};
    }

    ~TUndoDoc() {
        // The document does not own its fields: those in its list go after
        // it; those held by undo steps go with the steps.
        std::vector<TField*> fields;
        // The pointers are copied out first, because the list that holds them goes with the
        // document.
        for (int32_t i = 0; i < Doc->Fields.Count; ++i) fields.push_back(Doc->Fields.Item(i));
        Doc.reset();
        for (TField* f : fields) delete f;
    }

    // The field is owned by nobody but the list's cleanup in the destructor, so it has to stay
    // listed or be held by an undo step.
    TField* NewField(uint8_t fieldClass) {
        auto* f = new TField(fieldClass, 0);
        Doc->Fields.Add(f);
        return f;
    }

    std::unique_ptr<TDoc> Doc;
    // List and Shape are members, so they are destroyed after the destructor's body has already
    // released the document whose paragraphs refer to them.
    std::unique_ptr<TAutoList> List;
    TShape Shape;
    TField* Bookmark = nullptr;
    TField* NoteMark = nullptr;
    TField* NoteText = nullptr;
    TField* Header = nullptr;
    TSection* Section = nullptr;
    TTableRow* Row = nullptr;
};

// The model dump and what it leaves out.
inline std::string Fingerprint(TDoc& doc, const TAutoList* list) {
    std::string out = DumpDocument(doc, kDumpNoTimes);
    for (int32_t i = 0; i < doc.Fields.Count; ++i) {
        // Fields are written in list order with their index, so a field put back at another place
        // changes the result as well.
        const TField& f = *doc.Fields.Item(i);
        out += Format("field %d: class %d type %d kind %d flags %d text ",
                      {i, int(f.Class), int(f.Type), int(f.NoteKind), int(f.FieldFlags)});
        out += Utf16ToUtf8(f.Text);
        out += '\n';
    }
    if (list) {
        out += Format("list: single %d\n", {int(list->SingleLevel)});
        for (const TListLevel& l : list->Levels) {
            out += Format("  level start %d style %d align %d follow %d text ",
                          {l.StartAt, l.NumberStyle, int(l.LabelAlignment), int(l.FollowChar)});
            out += Utf16ToUtf8(l.NumberText);
            out += '\n';
        }
    }
    // Rows are compared with a fresh one and just the differing values are written, as
    // index=value. A row with default formats gives the bare "row 0:".
    const TTableRow blank;
    for (int32_t i = 0; i < doc.TableRows.Count; ++i) {
        const TTableRow& r = *doc.TableRows.Item(i);
        out += Format("row %d:", {i});
        for (int32_t k = 0; k < RowFormatValueCount(); ++k)
            if (const int32_t v = GetRowFormatValue(r, k); v != GetRowFormatValue(blank, k))
                out += Format(" %d=%d", {k, v});
        out += '\n';
    }
    out += Format("language %d, overtype %d, props ",
                  {doc.DefaultLanguage, int(doc.StateFlags[kStateOvertypeMultiSelection])});
    out += Utf16ToUtf8(doc.Props.Title);
    out += '\n';
    return out;
}

// Runs one step inside an operation of its own and closes the operation.
inline void DoInOperation(TDoc& doc, std::unique_ptr<TSubOperation> step, uint8_t kind = kUndoOperation) {
    doc.BeginOperation(kind);
    TSubOperation::Do(std::move(step));
    doc.EndOperation(doc.PopOperation());
}

inline std::unique_ptr<TInsDelOperation> MakeInsert(TDoc& doc, int32_t par, int32_t offset, const TStream& stream) {
    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Mode = 0;
    step->StartPar = par;
    step->StartOffset = offset;
    step->ParBreaks = stream.Breaks;
    // An insertion may point one past the last paragraph: with 10 paragraphs, par 10 takes the
    // story of paragraph 9. Story numbers above 3 are stored as 3.
    step->Story = uint8_t(std::min(doc.StoryOfPar(std::min(par, doc.Pars.Count - 1)), 3));
    step->Content.AssignData(stream.Bytes.Data, stream.Bytes.Size);
    return step;
}

inline std::unique_ptr<TInsDelOperation> MakeDelete(TDoc& doc, int32_t startPar, int32_t startOffset, int32_t endPar,
                                                    int32_t endOffset) {
    auto step = std::make_unique<TInsDelOperation>(doc);
    step->Mode = 1;
    step->StartPar = startPar;
    step->StartOffset = startOffset;
    step->EndPar = endPar;
    step->EndOffset = endOffset;
    // A range from paragraph 2 to paragraph 4 spans two breaks, one inside a single paragraph
    // none. The start must not lie after the end, and it must name an existing paragraph, as it is
    // not clamped here.
    step->ParBreaks = endPar - startPar;
    step->Story = uint8_t(std::min(doc.StoryOfPar(startPar), 3));
    return step;
}

}  // namespace vlx::test
