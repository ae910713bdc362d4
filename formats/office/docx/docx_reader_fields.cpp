// The DOCX reader's fields and bookmarks: simple fields, complex fields
// (begin, instruction, separate, result, end; nested ones on a bounded
// stack), hyperlinks and bookmarks.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/field_instructions.h"
#include "document/paragraph.h"
#include "formats/office/docx/docx_reader_state.h"

namespace vlx {

namespace {

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return folded;
}

TPar* ParBefore(const TDocxReadState& s) {
    const TOwnedList<TPar>& pars = *s.Read.ParList;
    return pars.Count >= 2 ? pars.Item(pars.Count - 2) : nullptr;
}

bool OuterLevelCollecting(const TDocxReadState& s) {
    const auto& stack = s.FieldStack;
    for (size_t i = 0; i + 1 < stack.size(); ++i)
        if (stack[i].Collecting) return true;
    return false;
}

bool AnyLevelCollecting(const TDocxReadState& s) {
    return std::any_of(s.FieldStack.begin(), s.FieldStack.end(), [](const TDocxFieldLevel& l) { return l.Collecting; });
}

void AppendBounded(std::u16string& to, std::u16string_view text) {
    if (to.size() >= kDocxMaxInstruction) return;
    to.append(text.substr(0, kDocxMaxInstruction - to.size()));
}

// Fields of the kinds a header, footer or pasted text cannot hold are not
// made there.
TField* CreateField(TDocxReadState& s, std::u16string_view instruction) {
    TField* field = CreateFieldFromInstruction(s.Read, instruction);
    if (!field) return nullptr;
    if ((field->Type == kFieldTypeIndexEntry || field->Type == kFieldTypeToc) &&
        (s.InHeaderFooter || s.Doc.OpenOptions.NoBookmarks)) {
        // Take the start marker back out: it is the last escape appended.
        TMemory& t = *s.Read.Par->Text;
        t.Size -= kEscapeSize;
        s.Read.OpenFields.Remove(field);
        s.Doc.ForgetField(field);
        delete field;
        return nullptr;
    }
    return field;
}

// Ends a field: a field with nothing after its start gets a space as its
// result (not an index entry of a complex field); an end met at the start
// of a paragraph the field did not start in goes to the previous one.
void EndField(TDocxReadState& s, TField* field, TPar* startPar, int32_t startLength, bool complex) {
    if (!field || s.Read.OpenFields.IndexOf(field) < 0) return;
    TPar* par = s.Read.Par;
    if (complex && par->Length == 0 && par != startPar) {
        if (TPar* before = ParBefore(s)) par = before;
    } else if (par == startPar && par->Length == startLength && !(complex && field->Type == kFieldTypeIndexEntry)) {
        AppendChar(s.Read, u' ');
    }
    par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
    s.Read.OpenFields.Remove(field);
}

}  // namespace

std::u16string DocxRelationshipTarget(const TXML& part, std::u16string_view id, bool* external) {
    if (external) *external = false;
    const TXML* rels = part.Parent();
    if (!rels || rels->IsNull() || id.empty()) return {};
    for (int32_t i = 0; i < rels->ChildCount(); ++i) {
        const TXML* r = rels->ChildAt(i);
        const char16_t* rid = r->FindAttr("Id");
        if (r->Name != "Relationship" || !rid || std::u16string_view(rid) != id) continue;
        if (external) *external = r->AttrIs("TargetMode", "External");
        const char16_t* target = r->FindAttr("Target");
        return target ? std::u16string(target) : std::u16string();
    }
    return {};
}

// ---------------------------------------------------------------- complex fields

void ReadDocxFieldChar(TDocxReadState& s, const TXML& fldChar) {
    const char16_t* type = fldChar.FindAttr("w:fldCharType");
    const TDocxValue kind = type ? DocxValueCode(type) : TDocxValue::Unknown;
    auto& stack = s.FieldStack;
    switch (kind) {
        case TDocxValue::Begin:
            if (stack.size() >= kDocxFieldLevels || s.FieldOverflow > 0) {
                ++s.FieldOverflow;
                return;
            }
            stack.push_back(TDocxFieldLevel{nullptr, {}, true, s.Read.Par, s.Read.Par->Length});
            return;
        case TDocxValue::Separate: {
            if (s.FieldOverflow > 0 || stack.empty()) return;
            TDocxFieldLevel& top = stack.back();
            if (!top.Collecting) return;  // a second separate
            top.Collecting = false;
            if (OuterLevelCollecting(s)) return;
            top.Field = CreateField(s, top.Instruction);
            top.StartPar = s.Read.Par;
            top.StartLength = s.Read.Par->Length;
            return;
        }
        case TDocxValue::End: {
            if (s.FieldOverflow > 0) {
                --s.FieldOverflow;
                return;
            }
            if (stack.empty()) return;  // an end without a begin
            TDocxFieldLevel& top = stack.back();
            top.Collecting = false;
            if (!OuterLevelCollecting(s)) {
                if (!top.Field) {
                    top.Field = CreateField(s, top.Instruction);
                    top.StartPar = s.Read.Par;
                    top.StartLength = s.Read.Par->Length;
                }
                EndField(s, top.Field, top.StartPar, top.StartLength, true);
            }
            stack.pop_back();
            return;
        }
        default: return;
    }
}

bool CollectDocxInstruction(TDocxReadState& s, std::u16string_view text) {
    // The result of a field nested in an instruction becomes part of that
    // instruction: the innermost level still collecting takes it. Text of
    // a field still collecting its own instruction stays text.
    if (s.FieldStack.empty() || s.FieldStack.back().Collecting || s.FieldOverflow > 0) return false;
    for (auto it = s.FieldStack.rbegin(); it != s.FieldStack.rend(); ++it)
        if (it->Collecting) {
            AppendBounded(it->Instruction, text);
            return true;
        }
    return false;
}

void ReadDocxInstrText(TDocxReadState& s, const TXML& instrText) {
    if (AnyLevelCollecting(s)) {
        AppendBounded(s.FieldStack.back().Instruction, instrText.Text);
        return;
    }
    // The instruction of a field nested too deep is kept as result text.
    if (s.FieldOverflow > 0) AppendChars(s.Read, instrText.Text);
}

// ---------------------------------------------------------------- simple fields and hyperlinks

void ReadDocxSimpleField(TDocxReadState& s, const TXML& fldSimple) {
    const char16_t* instr = fldSimple.FindAttr("w:instr");
    if (AnyLevelCollecting(s) || !instr) {
        ReadDocxChildren(s, fldSimple);
        return;
    }
    TField* field = CreateField(s, instr);
    TPar* startPar = s.Read.Par;
    const int32_t startLength = startPar->Length;
    ReadDocxChildren(s, fldSimple);
    EndField(s, field, startPar, startLength, false);
}

void ReadDocxHyperlink(TDocxReadState& s, const TXML& hyperlink) {
    std::u16string address;
    if (const char16_t* id = hyperlink.FindAttr("r:id")) address = DocxRelationshipTarget(*s.CurrentPart, id);
    const char16_t* anchor = hyperlink.FindAttr("w:anchor");
    const char16_t* tip = hyperlink.FindAttr("w:tooltip");
    if (AnyLevelCollecting(s) || (address.empty() && (!anchor || !*anchor))) {
        ReadDocxChildren(s, hyperlink);
        return;
    }
    std::u16string instr;
    BuildHyperlinkField(address, anchor ? anchor : u"", tip ? tip : u"", instr);
    TField* field = CreateField(s, instr);
    TPar* startPar = s.Read.Par;
    const int32_t startLength = startPar->Length;
    ReadDocxChildren(s, hyperlink);
    EndField(s, field, startPar, startLength, false);
}

// ---------------------------------------------------------------- bookmarks

void ReadDocxBookmarkStart(TDocxReadState& s, const TXML& start) {
    if (s.InHeaderFooter || s.Doc.OpenOptions.NoBookmarks) return;
    const char16_t* name = start.FindAttr("w:name");
    const char16_t* id = start.FindAttr("w:id");
    if (!name || !*name || !id) return;
    if (!s.BookmarkNames.insert(FoldName(name)).second) return;
    TField* field = s.Doc.AdoptField(CreateBookmark(name));
    s.Read.OpenFields.Add(field);
    s.Read.Par->AppendCode(kEscFieldStart, int32_t(field->Handle));
    s.OpenBookmarks[id] = field;
}

void ReadDocxBookmarkEnd(TDocxReadState& s, const TXML& end) {
    if (s.InHeaderFooter || s.Doc.OpenOptions.NoBookmarks) return;
    const char16_t* id = end.FindAttr("w:id");
    if (!id) return;
    const auto it = s.OpenBookmarks.find(id);
    if (it == s.OpenBookmarks.end()) return;
    TField* field = it->second;
    s.OpenBookmarks.erase(it);
    if (s.Read.OpenFields.IndexOf(field) < 0) return;
    TPar* par = s.Read.Par;
    if (par->Length == 0 && !FieldStartsInCurrentPar(s.Read, field))
        if (TPar* before = ParBefore(s)) par = before;
    par->AppendCode(kEscFieldEnd, int32_t(field->Handle));
    s.Read.OpenFields.Remove(field);
}

}  // namespace vlx
