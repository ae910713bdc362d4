/*
 * Brings a document that a reader has just filled into a consistent state by editing its
 * paragraphs, fields, lists, styles, shapes and table rows in place. The repairs come as general
 * functions with plain arguments; the overloads at the end take those arguments out of
 * TDocReadState and pass them on. Paragraph text is a byte buffer of plain items and fixed-size
 * escapes, so places in it are found by stepping with ItemSizeAt, and a paragraph's Length has to
 * be adjusted along with the bytes. Repairs that rely on field ranges rebuild the field index
 * first. Formats and text name lists and shapes by handle, so references to a merged list are
 * redirected before it is deleted.
 */
#include "formats/repairs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/bookmark_names.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/table_geometry.h"
#include "formats/read_state.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "graphics/format_attributes.h"
#include "platform/locale/nls.h"

namespace vlx {

namespace {

constexpr uint8_t kFieldTypeIncludePicture = 67;
// LoadSave flags: pictures linked from the Web are downloaded.

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    // The views need not end in a zero, so their lengths are passed along. Comparing the sizes
    // first also keeps out pairs of different length that the locale's rules could call equal.
    return a.size() == b.size() && CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()),
                                                  b.data(), int(b.size())) == CSTR_EQUAL;
}

// The byte offset of a field's start marker in paragraph par; -1 when not there.
int32_t StartMarkerOffset(const TPar& par, const TField& field) {
    const TMemory& t = *par.Text;
    // Steps from item to item rather than byte by byte, so that the value bytes inside an escape
    // cannot be mistaken for a start marker.
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscFieldStart &&
            EscapeValue(t.Data + at) == int32_t(field.Handle))
            return at;
        at += size;
    }
    return -1;
}

// The readers and the repairs before this one change the text without
// marking the field index stale: the ranges are read afresh.
void RebuildFieldIndexAfterReading(TDoc& doc) {
    doc.FieldIndex().MarkStale();
    doc.RebuildFieldIndex();
}

std::vector<TField*> FieldsOfClass(const TDoc& doc, uint8_t fieldClass) {
    // The result is a separate list of pointers, so a caller can go on looping over it while it
    // removes fields from the document. Empty slots in the field table are skipped.
    std::vector<TField*> list;
    for (int32_t i = 0; i < doc.Fields.Count; ++i)
        if (auto* f = doc.Fields.Item(i); f && f->Class == fieldClass) list.push_back(f);
    return list;
}

// ---- bookmark renaming

bool NameTaken(std::u16string_view name, const TDoc& doc, const TField* self, const TBookmarkNameTaken& target) {
    // The target is asked first, then the document's own bookmarks, ignoring case. The bookmark
    // being renamed is left out through self, as it would otherwise clash with its own present
    // name.
    if (target(name)) return true;
    for (const TField* f : FieldsOfClass(doc, kFieldBookmark))
        if (f != self && SameNameIgnoringCase(f->Text, name)) return true;
    return false;
}

// The name without a "_vlx" + number suffix of an earlier renaming.
std::u16string RenameBase(const std::u16string& name) {
    // Counts the digits at the end, then looks for "_vlx" right before them. "Intro_vlx12" has 2
    // digits and gives "Intro"; "Intro_vlx0" stays whole because its number is not positive.
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= u'0' && name[name.size() - 1 - digits] <= u'9')
        ++digits;
    // At least five characters must stand before the digits, four for the suffix and one for the
    // base. "_vlx3" is therefore returned whole and the base never becomes empty.
    if (digits == 0 || name.size() - digits < 5) return name;
    bool positive = false;
    for (size_t i = name.size() - digits; i < name.size(); ++i) positive |= name[i] != u'0';
    if (!positive || name.compare(name.size() - digits - 4, 4, u"_vlx") != 0) return name;
    return name.substr(0, name.size() - digits - 4);
}

// Matches case exactly and returns the first entry. The pointer leads into the vector, so it holds
// only as long as no entry is added.
const TBookmarkRename* FindRename(const std::vector<TBookmarkRename>& renames, std::u16string_view old) {
    for (const auto& r : renames)
        if (r.Old == old) return &r;
    return nullptr;
}

// Replaces old by new at its first occurrence after a space, or failing
// that after a double quote.
bool ReplaceBookmarkName(std::u16string& instr, const std::u16string& old, const std::u16string& now) {
    // The whole instruction is searched with a leading space before the quote is tried, so a
    // spaced match wins even when a quoted one stands earlier. The lead character is part of the
    // search key but stays in the text, hence at + 1.
    for (const char16_t lead : {u' ', u'"'}) {
        const std::u16string key = std::u16string(1, lead) + old;
        const size_t at = instr.find(key);
        if (at != std::u16string::npos) {
            instr.replace(at + 1, old.size(), now);
            return true;
        }
    }
    return false;
}

// ---- styles

// The style index that index becomes when the style at normal moves to 0.
int32_t MovedIndex(int32_t index, int32_t normal) {
    // With normal at 3, index 3 becomes 0, indexes 0 to 2 become 1 to 3, and 4 and above stay.
    // Negative values also pass through unchanged.
    if (index == normal) return 0;
    if (index >= 0 && index < normal) return index + 1;
    return index;
}

void MoveNormalFirst(TDoc& doc) {
    TStyleList& styles = doc.Styles;
    const int32_t normal = styles.IndexOfBuiltIn(kStyleNormal);
    // Zero means the style is in place already, a negative index that the list has none; either
    // way no index needs to change.
    if (normal <= 0) return;
    TStyle* s = styles.Style(normal);
    // The same object is inserted again at the front, so this step relies on Delete unlinking the
    // style without destroying it.
    styles.Delete(normal);
    styles.Insert(0, s);
    // At this point the base and next indexes still count in the old order. Each is mapped exactly
    // once; a second mapping would shift them again. A style's own paragraph format carries its
    // new index.
    for (int32_t i = 0; i < styles.Count; ++i) {
        TStyle* st = styles.Style(i);
        st->BaseStyle = MovedIndex(st->BaseStyle, normal);
        st->NextStyle = MovedIndex(st->NextStyle, normal);
        st->ParFormat.Style = int16_t(i);
    }
    // Paragraphs refer to styles by index too, so they go through the same mapping. Without it
    // they would silently take on a neighbouring style.
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        TPar* par = doc.Par(p);
        par->Format.Style = int16_t(MovedIndex(par->Format.Style, normal));
    }
}

// ---- paragraphs

// A paragraph of one position ending in a row end: the fixed row-end
// format, and no attribute codes in front of the mark.
void TidyRowEndPar(TPar& par) {
    // Length counts positions, not bytes, so a paragraph with several codes in front of its
    // row-end mark still has length 1 and is handled here.
    if (par.Length != 1 || par.LastChar() != kPlainRowEnd) return;
    const bool inTable = par.Format.InTable;
    par.Format = DefaultParFormat();
    // The default format would take the row end out of its table, so the table mark is carried
    // over, reduced to 0 or 1.
    par.Format.InTable = inTable ? 1 : 0;
    TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size;) {
        const int32_t size = ItemSizeAt(t, at);
        // After a deletion the next item lies at the same offset, so at does not advance. Escapes
        // with a higher code that take no position are stepped over and kept; the walk stops at
        // plain text or at the first code that takes a position, which is the mark.
        if (size == kEscapeSize && EscapeCode(t.Data + at) < kEscSpecialChar) {
            t.Delete(at, size);
            continue;
        }
        if (size != kEscapeSize || IsPositionCode(EscapeCode(t.Data + at))) break;
        at += size;
    }
}

// ---- pictures

std::u16string SchemeOf(std::u16string_view address) {
    size_t i = 0;
    while (i < address.size() &&
           ((address[i] >= u'a' && address[i] <= u'z') || (address[i] >= u'A' && address[i] <= u'Z')))
        ++i;
    if (i == 0 || i >= address.size() || address[i] != u':') return {};
    std::u16string scheme(address.substr(0, i));
    for (auto& c : scheme)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return scheme;
}

// A local path for a "file" address, an address without scheme or with a
// drive letter; empty for any other address.
std::u16string LocalPathOf(std::u16string_view address) {
    const std::u16string scheme = SchemeOf(address);
    // A scheme of one letter is a drive letter, so such an address is already a path and is
    // returned untouched, as is one without a scheme.
    if (scheme.empty() || scheme.size() == 1) return std::u16string(address);
    if (scheme != u"file") return {};
    std::u16string_view rest = address.substr(5);
    while (rest.size() >= 2 && rest.substr(0, 2) == u"//") rest.remove_prefix(2);
    // "file:///path" leaves "/path"; "file://host/path" is not local.
    if (!rest.empty() && rest[0] != u'/') {
        const size_t slash = rest.find(u'/');
        if (slash == std::u16string_view::npos || rest.substr(0, slash) != u"localhost") return {};
        rest.remove_prefix(slash);
    }
    while (rest.size() >= 2 && rest[0] == u'/' && rest[1] == u'/') rest.remove_prefix(1);
    return std::u16string(rest);
}

}  // namespace

// ============================================================== bookmarks

int32_t ResolvePictureBullets(TDoc& doc, std::span<TAutoList* const> lists) {
    TField* mark = nullptr;
    // The name must match exactly, and only the first such bookmark is used. Without one the
    // function returns before it touches the lists, so their deferred picture numbers stay set.
    for (TField* f : FieldsOfClass(doc, kFieldBookmark))
        if (f->Text == u"_PictureBullets") {
            mark = f;
            break;
        }
    if (!mark) return 0;
    // The bookmark's Range is read next, and it is reliable only after the rebuild.
    RebuildFieldIndexAfterReading(doc);
    const int32_t parIndex = mark->Range.Start.Par;
    int32_t resolved = 0;
    if (parIndex >= 0 && parIndex < doc.Pars.Count) {
        // The pictures between the start marker and the end marker (or the
        // paragraph's end) in the bookmark's first paragraph.
        TPar& par = *doc.Par(parIndex);
        TMemory& t = *par.Text;
        std::vector<TShape*> pictures;
        // Stays -1 when the start marker is not in this paragraph. The picture list is then empty
        // and no text is cut, but the deferred numbers below are still cleared and the bookmark is
        // still removed.
        int32_t from = StartMarkerOffset(par, *mark);
        int32_t to = from;
        if (from >= 0) {
            to = from + kEscapeSize;
            while (to < t.Size) {
                const int32_t size = ItemSizeAt(t, to);
                if (size == kEscapeSize) {
                    const uint8_t code = EscapeCode(t.Data + to);
                    // The handle is compared because end markers of other fields may stand in
                    // between; those are passed over like other escapes that take no position.
                    if (code == kEscFieldEnd && EscapeValue(t.Data + to) == int32_t(mark->Handle)) break;
                    if (code == kEscObject)
                        if (auto* shape = HandleTo<TShape>(THandle(EscapeValue(t.Data + to))))
                            pictures.push_back(shape);
                    if (IsPositionCode(code) && code != kEscObject) break;  // the paragraph's end
                }
                to += size;
            }
        }
        for (TAutoList* list : lists) {
            if (!list) continue;
            for (TListLevel& level : list->Levels) {
                // DeferredPicture is a zero-based index into the pictures in text order: 2 takes
                // the third one. An index beyond the end leaves the level without a picture but is
                // reset like the rest, so a later call does not apply it again.
                if (level.DeferredPicture < 0) continue;
                if (size_t(level.DeferredPicture) < pictures.size()) {
                    level.PictureBullet = pictures[size_t(level.DeferredPicture)];
                    ++resolved;
                }
                level.DeferredPicture = -1;
            }
        }
        // The pictures leave the text with everything else the bookmark
        // holds in that paragraph; other paragraphs it spans stay.
        if (from >= 0) {
            TStateFlag hold(doc, kStateProgramEdit);
            // Counts positions, not items: a plain item of two bytes counts one, an escape only if
            // its code takes a position. Length must shrink by this number, since markers and
            // attribute codes were never part of it.
            int32_t removed = 0;
            for (int32_t at = from + kEscapeSize; at < to;) {
                const int32_t size = ItemSizeAt(t, at);
                if (size == 2 || IsPositionCode(EscapeCode(t.Data + at))) ++removed;
                at += size;
            }
            // The cut starts behind the start marker and ends before the end marker, so both are
            // still in the text when RemoveField is called.
            t.Delete(from + kEscapeSize, to - from - kEscapeSize);
            par.Length -= removed;
            // The text has changed, so what the layout and the runs recorded about this paragraph
            // no longer holds.
            par.Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
        }
    }
    doc.RemoveField(mark);
    return resolved;
}

TReservedBookmarks ConsumeReservedBookmarks(TDoc& doc) {
    TReservedBookmarks found;
    // The collapsed-heading case below reads Range.Start.Par, so the ranges have to be fresh
    // before the loop.
    RebuildFieldIndexAfterReading(doc);
    bool caretDone = false;
    bool targetDone = false;
    for (TField* f : FieldsOfClass(doc, kFieldBookmark)) {
        // This is a reference into the field itself. It must not be used after RemoveField; the
        // parts are copies for that reason and may outlive it.
        const std::u16string& name = f->Text;
        // Splits at every underscore, and the leading one yields an empty first part.
        // "_CursorPos_3_12" becomes "", "CursorPos", "3" and "12", which is why four parts are
        // expected and the numbers stand at 2 and 3.
        const std::vector<std::u16string> parts = [&] {
            std::vector<std::u16string> p;
            size_t start = 0;
            for (size_t i = 0; i <= name.size(); ++i)
                if (i == name.size() || name[i] == u'_') {
                    p.emplace_back(name.substr(start, i - start));
                    start = i + 1;
                }
            return p;
        }();
        auto number = [](const std::u16string& s, int32_t& v) {
            // Ten characters at most keep the sum well inside 64 bits; the range check afterwards
            // rejects values such as 9999999999. On failure v is left as it was.
            if (s.empty() || s.size() > 10) return false;
            int64_t n = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                if (s[i] == u'-' && i == 0) continue;
                if (s[i] < u'0' || s[i] > u'9') return false;
                n = n * 10 + (s[i] - u'0');
            }
            if (s[0] == u'-') n = -n;
            if (n < INT32_MIN || n > INT32_MAX) return false;
            v = int32_t(n);
            return true;
        };
        if (!caretDone && name.starts_with(u"_CursorPos_")) {
            // Set before the numbers are parsed, so even a malformed first bookmark is used up and
            // removed. Later ones with the same prefix stay in the document as ordinary bookmarks.
            caretDone = true;
            // If the second number fails, CaretPar may already be filled in. HasCaret is what says
            // that both values count, and the target values below work the same way with
            // HasWritingTarget.
            if (parts.size() == 4 && number(parts[2], found.CaretPar) && number(parts[3], found.CaretOffset))
                found.HasCaret = true;
            doc.RemoveField(f);
        } else if (!targetDone && name.starts_with(u"_WritingTarget_")) {
            targetDone = true;
            if (parts.size() == 5 && number(parts[2], found.TargetType) && number(parts[3], found.TargetValue) &&
                number(parts[4], found.TargetRelativeTo))
                found.HasWritingTarget = true;
            doc.RemoveField(f);
        } else if (name.starts_with(u"_collapsedh_")) {
            // Unlike the two cases above, this one applies to every matching bookmark. One whose
            // paragraph is out of range is removed as well but not counted.
            const int32_t par = f->Range.Start.Par;
            if (par >= 0 && par < doc.Pars.Count) {
                doc.Par(par)->Format.Collapsed = 1;
                ++found.CollapsedHeadings;
            }
            doc.RemoveField(f);
        }
    }
    return found;
}

std::vector<TBookmarkRename> MakeBookmarkNamesUnique(TDoc& doc, const TBookmarkNameTaken* targetTaken) {
    std::vector<TBookmarkRename> renames;
    // Works in three passes: names are made valid, names that clash with the target get a numbered
    // suffix, and then field instructions are changed to match. The instructions come last because
    // they need the final new names.
    const std::vector<TField*> bookmarks = FieldsOfClass(doc, kFieldBookmark);
    for (TField* f : bookmarks) {
        std::u16string name = f->Text;
        if (MakeValidBookmarkName(name)) {
            // The pair is recorded before the field is changed, while f->Text still holds the old
            // name.
            renames.push_back({f->Text, name});
            f->Text = name;
        }
    }
    if (targetTaken) {
        // The counter runs on across bookmarks instead of restarting. If "A" and "B" both clash
        // and the numbers are free, they become "A_vlx1" and "B_vlx2".
        int32_t counter = 1;
        for (TField* f : bookmarks) {
            if (!(*targetTaken)(f->Text)) continue;
            // An earlier suffix is dropped first, so "A_vlx1" is renamed to something like
            // "A_vlx2" and suffixes do not pile up.
            std::u16string base = RenameBase(f->Text);
            std::u16string candidate;
            for (;; ++counter) {
                const std::u16string suffix = u"_vlx" + std::u16string(IntToStrW(counter));
                // A fresh copy of the base is shortened for each try, so that the suffix fits
                // within the length limit in full. A longer number later on cuts the original base
                // again, not an already shortened one.
                std::u16string b = base;
                if (b.size() + suffix.size() > kMaxRenamedBookmarkLength)
                    b.resize(kMaxRenamedBookmarkLength > suffix.size() ? kMaxRenamedBookmarkLength - suffix.size() : 0);
                candidate = b + suffix;
                // The candidate has to be free in the target and in this document, including among
                // bookmarks renamed earlier in this loop.
                if (!NameTaken(candidate, doc, f, *targetTaken)) break;
            }
            // The break above skips the loop's own increment; without this line the next bookmark
            // would first try a number just used.
            ++counter;
            // A name made valid above keeps its first old name.
            bool merged = false;
            for (auto& r : renames)
                if (r.New == f->Text) {
                    // Instructions still contain the name as it was read. If X was made valid as Y
                    // and Y now becomes Z, the entry must say X to Z, because a lookup of X would
                    // otherwise end at the outdated Y.
                    r.New = candidate;
                    merged = true;
                }
            if (!merged) renames.push_back({f->Text, candidate});
            f->Text = candidate;
        }
    }
    if (renames.empty()) return renames;
    for (TField* f : FieldsOfClass(doc, kFieldInstruction)) {
        if (f->Type == kFieldTypePageRef || f->Type == kFieldTypeNoteRef) {
            bool hyperlink = false, other = false;
            std::u16string bookmark;
            if (f->Type == kFieldTypePageRef)
                ParsePageRefField(f->Text, hyperlink, other, bookmark);
            else
                ParseNoteRefField(f->Text, hyperlink, other, bookmark);
            // Only the name is exchanged within the instruction, so its switches and spacing stay
            // as they are.
            if (const TBookmarkRename* r = FindRename(renames, bookmark)) ReplaceBookmarkName(f->Text, r->Old, r->New);
        } else if (f->Type == kFieldTypeHyperlink) {
            std::u16string address, bookmark, tip;
            ParseHyperlinkField(f->Text, address, bookmark, &tip);
            // With an address the bookmark belongs to that other place, not to this document, so
            // the renames do not apply.
            if (!address.empty()) continue;
            if (const TBookmarkRename* r = FindRename(renames, bookmark))
                BuildHyperlinkField(u"", r->New, tip, f->Text);
        }
    }
    return renames;
}

void RemoveListedFields(TDoc& doc, TList& fields) {
    for (int32_t i = fields.Count - 1; i >= 0; --i) doc.RemoveField(fields.ItemAs<TField>(i));
    // The entries point at fields that have just been removed, so the list is emptied before it
    // can be used again.
    fields.Clear();
}

// ============================================================== styles

void FixStyleList(TDoc& doc, const TStyleListRepair& repair) {
    TStyleList& styles = doc.Styles;
    // The order matters: the Normal style must exist before it can be moved to index 0, and the
    // index must be settled before base styles are looked up below.
    styles.EnsureNormalStyle();
    MoveNormalFirst(doc);

    if (!repair.OwnValues) {
        std::vector<TCharFormat> chars;
        std::vector<TParFormat> pars;
        // Works out the complete formats of all styles before any style is reduced. If the loop
        // compared with the base styles themselves, it would meet bases already stripped of their
        // attributes and compare with gaps.
        ResolveSheetFormats(styles, chars, pars, 0);
        for (int32_t i = 0; i < styles.Count; ++i) {
            TStyle& s = *styles.Style(i);
            // A style that has no valid base, or names itself as base, is compared with the
            // document defaults instead.
            const bool hasBase = styles.ValidIndex(s.BaseStyle) && s.BaseStyle != i;
            ExcludeEqualCharAttrs(s.CharFormat, hasBase ? chars[size_t(s.BaseStyle)] : repair.DefaultChars);
            ExcludeEqualParAttrs(s.ParFormat, hasBase ? pars[size_t(s.BaseStyle)] : repair.DefaultPars);
            // The comparison covers the whole paragraph format, so the style's own index is
            // written again afterwards.
            s.ParFormat.Style = int16_t(i);
        }
    }

    for (int32_t i = 0; i < styles.Count; ++i) {
        TStyle& s = *styles.Style(i);
        if (!repair.KeepLanguages) s.CharFormat[kCharLanguage] = kUndefined32;
        // The outline level is the built-in number less one, so this depends on the nine heading
        // numbers being consecutive. It replaces whatever level the style came with.
        if (s.BuiltIn >= kStyleHeading1 && s.BuiltIn <= kStyleHeading9)
            s.ParFormat.OutlineLevel = int8_t(s.BuiltIn - 1);
        // Undefined is turned into 0, meaning no list, before the number lookup, so that
        // ListOfNumber is not asked for either value. If the lookup itself returns 0, the style
        // falls into the branch without a list.
        if (s.ParFormat.List == kUndefined32) s.ParFormat.List = 0;
        if (repair.ListOfNumber && s.ParFormat.List != 0) s.ParFormat.List = repair.ListOfNumber(s.ParFormat.List);
        if (s.ParFormat.List != 0) {
            // A level out of range goes to 0, not to the nearest valid one: 9 becomes 0, not 8.
            if (s.ParFormat.ListLevel < 0 || s.ParFormat.ListLevel > 8) s.ParFormat.ListLevel = 0;
        } else {
            s.ParFormat.ListLevel = DefaultParFormat().ListLevel;
        }
    }

    // Runs after the style loop because it copies lists, list levels and outline levels from the
    // finished styles.
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        TPar* par = doc.Par(p);
        doc.NoteParIndex(*par, p);
        if (styles.ValidIndex(par->Format.Style)) {
            const TStyle& s = *styles.Style(par->Format.Style);
            // A list of the paragraph's own wins over its style's.
            if (s.ParFormat.List != 0 && (par->Format.List == 0 || par->Format.List == kUndefined32)) {
                par->Format.List = s.ParFormat.List;
                par->Format.ListLevel = s.ParFormat.ListLevel;
            }
            if (s.BuiltIn >= kStyleHeading1 && s.BuiltIn <= kStyleHeading9)
                par->Format.OutlineLevel = s.ParFormat.OutlineLevel;
        } else {
            // Index 0 is the Normal style by now, which makes it the fallback for an index that
            // leads nowhere.
            par->Format.Style = 0;
        }
        // Comes last because it resets the whole format of a bare row end, including a style or
        // list it was just given.
        TidyRowEndPar(*par);
    }
}

void ConvertOldNumbering(TDoc& doc, TList& lists, std::span<const TPar* const> continued) {
    std::vector<TAutoList*> all;
    for (int32_t i = 0; i < lists.Count; ++i)
        if (auto* l = lists.ItemAs<TAutoList>(i)) all.push_back(l);
    if (all.empty()) return;
    // Paragraphs may use lists that are not part of this call. Those lists are neither merged nor
    // deleted here.
    auto isOurs = [&](TAutoList* l) { return std::find(all.begin(), all.end(), l) != all.end(); };
    // One record for each entry of all, at the same index. The initializer sets only the first
    // element of Defined, so level 0 counts as defined and the deeper levels do not.
    struct TListState {
        TAutoList* MergedInto = nullptr;
        bool MultiLevel = false;
        bool Defined[kListLevelCount] = {true};
    };
    std::vector<TListState> state(all.size());
    auto stateOf = [&](TAutoList* l) -> TListState& {
        // A list that is not in all would give an index past the end of state, so isOurs has to be
        // checked before this is called.
        return state[size_t(std::find(all.begin(), all.end(), l) - all.begin())];
    };
    // 1. Simple lists whose level texts are their texts before and after.
    for (TAutoList* l : all) {
        l->SingleLevel = 1;
        // A reader that composed the level's text itself leaves both empty.
        for (TListLevel& level : l->Levels)
            if (!level.TextBefore.empty() || !level.TextAfter.empty())
                level.NumberText = level.TextBefore + level.TextAfter;
    }
    // 2. Runs of consecutive list paragraphs join the run's first list.
    const std::unordered_set<const TPar*> continuations(continued.begin(), continued.end());
    for (int32_t story = 0; story < kStoryCount; ++story) {
        // Starts empty for each story, so a run of list paragraphs does not continue from the body
        // into another story.
        TAutoList* first = nullptr;
        // The own list and level of the run's last list paragraph, and
        // whether continuation paragraphs stand after it.
        const TAutoList* last = nullptr;
        int32_t lastLevel = 0;
        bool bridged = false;
        for (int32_t i = doc.StoryFirstPar(story); i >= 0 && i <= doc.StoryLastPar(story); ++i) {
            TPar& par = *doc.Par(i);
            auto* list = HandleTo<TAutoList>(THandle(par.Format.List));
            if (!list || !isOurs(list)) {
                // A continuation paragraph without a list keeps an open run alive; whether the run
                // really goes on is decided at the next list paragraph. Any other paragraph
                // outside these lists ends the run.
                if (first && (par.Format.List == 0 || par.Format.List == kUndefined32) &&
                    continuations.contains(&par)) {
                    bridged = true;
                    continue;
                }
                first = nullptr;
                continue;
            }
            const int32_t level = std::clamp<int32_t>(par.Format.ListLevel, 0, kListLevelCount - 1);
            // A top-level paragraph with such a number style is passed over: it keeps its own list
            // and neither joins nor ends the run around it.
            if (level == 0 && list->Levels[0].NumberStyle >= kNumberBullet) continue;
            // After continuation paragraphs the run goes on only if the next list paragraph has
            // the same level and a list equal to the last one apart from its start value.
            // Otherwise a new run begins with it.
            if (bridged && !(last && level == lastLevel && list->SameAs(*last, kCompareIgnoreStart))) first = nullptr;
            bridged = false;
            // Remembers the paragraph's own list, before the next step replaces it by the one it
            // was merged into, because the comparison after a gap is about the definition as read.
            last = list;
            lastLevel = level;
            if (TAutoList* target = stateOf(list).MergedInto) list = target;
            if (!first) first = list;
            if (list != first) {
                // Each list read this way keeps its definition in level 0. If a run starts with
                // list A and a paragraph of list B at level 1 follows, B's level 0 becomes A's
                // level 1, B is marked as merged into A, and the paragraph moves to A.
                first->Levels[level] = list->Levels[0];
                stateOf(first).Defined[level] = true;
                stateOf(list).MergedInto = first;
                par.Format.List = int32_t(first->Handle);
            }
            if (level > 0) stateOf(first).MultiLevel = true;
        }
    }
    // 3. Level texts of the lists that stay.
    for (size_t k = 0; k < all.size(); ++k) {
        TAutoList* l = all[k];
        TListState& st = state[k];
        if (st.MergedInto) continue;
        if (st.MultiLevel) {
            l->SingleLevel = 0;
            // Fills gaps from the level above, indenting by 720 more each time. With levels 0 and
            // 2 defined and a left indent of 360 at level 0, level 1 becomes a copy of level 0 at
            // 1080, level 2 stays, and level 3 is copied from level 2. The limit of 31680 keeps
            // the sum within 16 bits.
            for (int32_t v = 1; v < kListLevelCount; ++v) {
                if (st.Defined[v]) continue;
                l->Levels[v] = l->Levels[v - 1];
                if (!IsParAttrUndefined(l->Levels[v].LabelParFormat, kParLeftIndent))
                    l->Levels[v].LabelParFormat.LeftIndent =
                            int16_t(std::min(l->Levels[v].LabelParFormat.LeftIndent + 720, 31680));
                st.Defined[v] = true;
            }
        }
        for (int32_t v = 0; v < kListLevelCount; ++v) {
            TListLevel& level = l->Levels[v];
            // Bullets and levels without a number keep the text from step 1, since they have no
            // place for a number in it.
            if (IsBulletNumberKind(level.NumberStyle) || level.NumberStyle == kNumberNone) continue;
            if (level.TextBefore.empty() && level.TextAfter.empty()) level.TextAfter = u".";
            // The character whose code is the level index stands for that level's number. At level
            // 1, "(" before and ")" after give "(", U+0001, ")". Levels copied above need this as
            // well, because their index differs from their source's.
            level.NumberText = level.TextBefore + char16_t(v) + level.TextAfter;
        }
        // Equal single-level bullet lists become one, the earliest. Looking only at lists before k
        // means both sides of the comparison already have their final texts, and the merge always
        // points backwards.
        if (l->SingleLevel && IsBulletNumberKind(l->Levels[0].NumberStyle)) {
            for (size_t e = 0; e < k; ++e)
                if (!state[e].MergedInto && all[e]->SameAs(*l, 0)) {
                    st.MergedInto = all[e];
                    break;
                }
        }
    }
    // 4. Paragraphs follow their list's merge; merged lists go.
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        auto* list = HandleTo<TAutoList>(THandle(par.Format.List));
        if (!list || !isOurs(list)) continue;
        // Merges can form a chain: B goes into A, and in a later run A goes into C, so a paragraph
        // of B has to end at C. The counter limits the walk to as many steps as there are lists.
        for (int32_t guard = 0; guard < int32_t(all.size()) && stateOf(list).MergedInto; ++guard)
            list = stateOf(list).MergedInto;
        par.Format.List = int32_t(list->Handle);
    }
    // Deleting has to wait until the paragraphs are redirected, because the loop above still looks
    // up the old lists by their handles. Lists are taken out of the list table before they are
    // destroyed.
    for (size_t k = 0; k < all.size(); ++k)
        if (state[k].MergedInto) {
            lists.Remove(all[k]);
            delete all[k];
        }
}

bool MapNoteReferenceStyles(TDoc& doc, const TList& charStyles) {
    bool found = false;
    const std::u16string_view names[2] = {u"Footnote Reference", u"Endnote Reference"};
    for (int32_t i = 0; i < charStyles.Count; ++i) {
        const auto* style = charStyles.ItemAs<TStyle>(i);
        if (!style) continue;
        for (int32_t k = 0; k < 2; ++k) {
            const std::u16string& n = style->Name;
            // Case is ignored for ASCII letters only. The length check comes first because
            // std::equal reads as many characters from the second name as the first one has.
            const bool same = n.size() == names[k].size() &&
                              std::equal(n.begin(), n.end(), names[k].begin(), [](char16_t a, char16_t b) {
                                  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
                                  return lower(a) == lower(b);
                              });
            if (!same) continue;
            // The style's own attributes, as read: attributes it leaves
            // undefined stay undefined, so that saving writes what was read.
            doc.NoteFormats[k] = style->CharFormat;
            found = true;
        }
    }
    return found;
}

void FixListLevelIndents(std::span<TAutoList* const> lists) {
    for (TAutoList* list : lists) {
        if (!list) continue;
        for (TListLevel& level : list->Levels) {
            // The two indents are treated separately, so a level that defines only one of them
            // keeps it and gets 0 for the other.
            if (IsParAttrUndefined(level.LabelParFormat, kParFirstIndent)) level.LabelParFormat.FirstIndent = 0;
            if (IsParAttrUndefined(level.LabelParFormat, kParLeftIndent)) level.LabelParFormat.LeftIndent = 0;
        }
    }
}

// ============================================================== pictures

std::string PictureTypeBySignature(std::span<const uint8_t> h) {
    // Compares only if enough bytes are there, so short or empty input matches nothing and ends
    // with an empty result.
    auto starts = [&](std::initializer_list<uint8_t> sig) {
        return h.size() >= sig.size() && std::equal(sig.begin(), sig.end(), h.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
    if (starts({0xFF, 0xD8, 0xFF})) return "jpeg";
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return "gif";
    // Two letters alone would match ordinary text too easily, so a minimum length is required as
    // well.
    if (starts({'B', 'M'}) && h.size() >= 26) return "bmp";
    // The first four bytes are just the number 1, so the signature " EMF" at offset 40 is what
    // identifies the format.
    if (starts({0x01, 0x00, 0x00, 0x00}) && h.size() >= 44 && h[40] == ' ' && h[41] == 'E' && h[42] == 'M' &&
        h[43] == 'F')
        return "emf";
    if (starts({0xD7, 0xCD, 0xC6, 0x9A})) return "wmf";
    // A metafile without the placeable header starts with a type of 1 or 2, followed by its header
    // size of 9 words, both low byte first.
    if ((starts({0x01, 0x00}) || starts({0x02, 0x00})) && h.size() >= 18 && h[2] == 0x09 && h[3] == 0x00) return "wmf";
    // SVG: optional byte-order mark and blanks, then an XML declaration or
    // the root element; "<svg" must occur within the first bytes.
    size_t i = starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
    while (i < h.size() && (h[i] == ' ' || h[i] == '\t' || h[i] == '\r' || h[i] == '\n')) ++i;
    // The search covers only the bytes handed in. ReadLinkedPicture passes at most 512, so a root
    // element that starts after a longer prologue is not recognised.
    if (i < h.size() && h[i] == '<') {
        const std::string_view text(reinterpret_cast<const char*>(h.data()), h.size());
        if (text.find("<svg", i) != std::string_view::npos) return "svg";
    }
    return {};
}

bool ReadLinkedPicture(std::u16string_view path, std::vector<uint8_t>& data) {
    // Every failure leaves data empty; ResolveFieldPictures relies on that when it decides whether
    // to keep the link.
    data.clear();
    if (path.empty()) return false;
    namespace fs = std::filesystem;
    // With an error code the file system calls report trouble instead of throwing, so a missing or
    // unreadable path simply returns false.
    std::error_code ec;
    const fs::path p{std::u16string(path)};
    // Only regular files: no devices, pipes or folders. The status follows
    // links, so a link is read only when it leads to a regular file.
    if (!fs::is_regular_file(p, ec) || ec) return false;
    const uintmax_t size = fs::file_size(p, ec);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory. An
    // empty file is refused too.
    if (ec || size == 0 || size > uintmax_t(kMaxLinkedPictureBytes)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    data.resize(size_t(size));
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(size));
    // A file that became shorter since its size was taken, or whose start matches no known picture
    // format, is dropped completely.
    if (size_t(in.gcount()) != data.size() ||
        PictureTypeBySignature(std::span(data).first(std::min<size_t>(data.size(), 512))).empty()) {
        data.clear();
        return false;
    }
    return true;
}

std::u16string ResolveAddress(std::u16string_view address, std::u16string_view base) {
    // An address with a scheme is complete as it is. A drive letter counts as a scheme here, so
    // such paths are not joined to the base either.
    if (base.empty() || address.empty() || !SchemeOf(address).empty()) return std::u16string(address);
    // An address that starts with two slashes names its own host and takes only the scheme from
    // the base.
    if (address.starts_with(u"//")) {
        const std::u16string scheme = SchemeOf(base);
        return scheme.empty() ? std::u16string(address) : scheme + u":" + std::u16string(address);
    }
    const size_t schemeEnd = base.find(u"://");
    const size_t hostStart = schemeEnd == std::u16string_view::npos ? 0 : schemeEnd + 3;
    const size_t pathStart = std::min(base.find(u'/', hostStart), base.size());
    if (address[0] == u'/') return std::u16string(base.substr(0, pathStart)) + std::u16string(address);
    std::u16string_view dir = base.substr(0, std::min(base.find_first_of(u"?#"), base.size()));
    const size_t slash = dir.rfind(u'/');
    if (slash != std::u16string_view::npos && slash >= pathStart) dir = dir.substr(0, slash + 1);
    std::u16string result(dir);
    if (result.empty() || result.back() != u'/') result += u'/';
    return result + std::u16string(address);
}

void ResolveFieldPictures(TDoc& doc, std::u16string_view base) {
    // Only linked pictures, and hyperlinks when there is a base to resolve
    // them against, need the field ranges; other documents are left as read.
    bool anyWork = false;
    for (TField* f : FieldsOfClass(doc, kFieldInstruction))
        if (f->Type == kFieldTypeIncludePicture || (f->Type == kFieldTypeHyperlink && !base.empty())) anyWork = true;
    if (!anyWork) return;
    RebuildFieldIndexAfterReading(doc);
    std::vector<TField*> done;
    for (TField* f : FieldsOfClass(doc, kFieldInstruction)) {
        if (f->Type == kFieldTypeHyperlink) {
            if (base.empty()) continue;
            std::u16string address, bookmark, tip;
            ParseHyperlinkField(f->Text, address, bookmark, &tip);
            if (address.empty()) continue;
            const std::u16string resolved = ResolveAddress(address, base);
            // Rewritten only if resolving changed the address, so other instructions keep their
            // text exactly as read.
            if (resolved != address) BuildHyperlinkField(resolved, bookmark, tip, f->Text);
            continue;
        }
        if (f->Type != kFieldTypeIncludePicture) continue;
        const int32_t parIndex = f->Range.Start.Par;
        if (parIndex < 0 || parIndex >= doc.Pars.Count) continue;
        TPar* par = doc.Par(parIndex);
        const int32_t start = StartMarkerOffset(*par, *f);
        // Without a start marker there is no place for a picture, so the field stays as it is.
        if (start < 0) continue;
        // A picture right after the start marker is the field's picture.
        const int32_t after = start + kEscapeSize;
        // Where the reader already placed a picture, nothing is loaded; the field is only removed
        // further down, leaving the picture in the text.
        const bool hasPicture = after < par->Text->Size && ItemSizeAt(*par->Text, after) == kEscapeSize &&
                                EscapeCode(par->Text->Data + after) == kEscObject;
        if (!hasPicture) {
            std::vector<uint8_t> data;
            for (const TInstructionToken& token : TokenizeInstruction(f->Text)) {
                if (token.IsSwitch()) continue;
                const std::u16string address = ResolveAddress(token.Text, base);
                std::u16string quoted;
                EscapeFieldArgument(address, quoted);
                f->Text = u"INCLUDEPICTURE \"" + quoted + u"\"";
                // Empty for an address that is not local, such as one on the Web, in which case no
                // file is read.
                const std::u16string local = LocalPathOf(address);
                if (!local.empty()) {
                    if (ReadLinkedPicture(local, data)) break;
                } else if ((LoadSaveOptions.Flags & kLoadSaveDownloadPictures) &&
                           SchemeOf(address).starts_with(u"http")) {
                    // Downloading is not available yet: the link stays.
                }
            }
            // No picture could be read, so the field stays in the document and keeps its link.
            if (data.empty()) continue;
            auto* shape = new TShape();
            shape->PictureData = std::move(data);
            shape->AnchorPar = par;
            TMemory code;
            AppendCodeEscape(code, kEscObject, int32_t(shape->Handle));
            // The object escape goes directly behind the start marker, the same place the check
            // above looks at. It takes one text position, so Length grows by one although several
            // bytes are added.
            par->Text->Insert(code.Data, after, code.Size);
            ++par->Length;
            par->Flags |= kParHasInlineObject;
            par->Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
        }
        done.push_back(f);
    }
    // The fields go only after the loop, last one first, so that none is removed while the loop
    // still depends on the ranges of the others.
    for (auto it = done.rbegin(); it != done.rend(); ++it) doc.RemoveField(*it);
}

// ============================================================== shapes

namespace {

// A wrap polygon without repeated points: consecutive duplicates go, and so
// does a last point that closes the polygon onto its first.
void TidyWrapPolygon(std::vector<TWrapPoint>& points) {
    // std::unique drops only neighbouring repeats. The points A A B C A become A B C A, and the
    // next step takes off the closing A. A single point is kept.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() > 1 && points.back() == points.front()) points.pop_back();
}

// A length scaled by a percentage, kept within int32.
int32_t ScaledLength(int32_t length, int32_t percent) {
    // The product is formed in 64 bits, since a large length times a percentage can exceed 32. A
    // length of 1440 at 50 percent gives 720, and negative results become 0.
    return int32_t(std::clamp<int64_t>(int64_t(length) * percent / 100, 0, INT32_MAX));
}

}  // namespace

void FixShapes(TDoc& doc, bool lockAspectRatios) {
    for (TShape* shape : doc.Shapes) {
        TShapeProps& props = shape->Props;
        // A shape without a type is taken as a picture frame. Shapes of other types skip the rest
        // of the loop but still take part in the sorting and numbering below.
        if (!props.Has(kSpShapeType)) props.SetValue(kSpShapeType, kShapeTypePictureFrame);
        if (props.GetValue(kSpShapeType) != kShapeTypePictureFrame) continue;
        const bool floating = props.WrapType != kWrapInLine;
        if (floating && props.Bounds == TRect{}) {
            // Placed by nothing: the shape stands at its anchor at its
            // shown size.
            const SIZE scale = shape->GetScale();
            props.Bounds = {0, 0, ScaledLength(props.NaturalWidth, scale.cx),
                            ScaledLength(props.NaturalHeight, scale.cy)};
            if (!props.Has(kSpLayoutInCell)) props.SetValue(kSpLayoutInCell, 1);
        }
        if (props.WrapType == kWrapTight || props.WrapType == kWrapThrough) {
            // These two wrap types keep their polygon, which the other types lose below.
            props.SetValue(kSpBehindDocument, 1);
        } else {
            props.WrapPolygon.clear();
            // Without wrapping, the property still decides whether the shape lies behind the text,
            // so it is kept there and removed for the other types.
            if (props.WrapType != kWrapNone) props.Remove(kSpBehindDocument);
        }
        TidyWrapPolygon(props.WrapPolygon);
        // Set only where the document says nothing, so a lock that was explicitly switched off
        // remains off.
        if (lockAspectRatios && !props.Has(kSpLockAspectRatio)) props.SetValue(kSpLockAspectRatio, 1);
    }
    // Sorting has to come first, because the numbers are given out in the order of the list.
    doc.SortShapes();
    int32_t next[2] = {0, 0};  // body, header/footer layer
    for (TShape* shape : doc.Shapes) {
        if (!ShapeInZOrder(*shape)) continue;
        // Each layer counts on its own without gaps: three body shapes and one header shape get 0,
        // 1, 2 and 0. Shapes outside the z-order use up no number.
        shape->Props.ZOrder = next[shape->Layer == kShapeLayerHeaderFooter]++;
    }
}

// ============================================================== tables

void NormalizeTableBorder(TBorder& border, const TBorder* fallback) {
    // Style 0 means unset, and only then does the fallback apply; an explicit kNoBorderStyle is
    // kept. If the fallback is unset too, the border ends up as none with width 0.
    if (border.Style == 0 && fallback) border = *fallback;
    if (border.Style == 0) {
        border.Style = kNoBorderStyle;
        border.Width = 0;
        return;
    }
    if (border.Style == kNoBorderStyle) return;
    // Every visible style becomes the single style 1. Widths from 5 to 120 stay as they are; 3
    // becomes 10 and 200 becomes 120.
    border.Style = 1;
    if (border.Width < 5)
        border.Width = 10;
    else if (border.Width > 120)
        border.Width = 120;
}

// The inside borders of a row record, after its four outer ones.
constexpr int32_t kRowInsideH = 4;
constexpr int32_t kRowInsideV = 5;

namespace {

// The byte offset of the row-end escape in a paragraph's text; -1 none.
int32_t RowEndEscapeAt(const TMemory& text) {
    for (int32_t at = 0; at < text.Size;) {
        const int32_t n = ItemSizeAt(text, at);
        // An item size of zero or less would keep the loop in place for ever, so the search gives
        // up there.
        if (n <= 0) return -1;
        if (n == kEscapeSize && EscapeCode(text.Data + at) == kEscRowEnd) return at;
        at += n;
    }
    return -1;
}

// The text from byte offset from on holds the end marker of a note text or
// a header or footer text.
bool HoldsTextBlockEnd(const TMemory& text, int32_t from) {
    for (int32_t at = from; at < text.Size;) {
        const int32_t n = ItemSizeAt(text, at);
        if (n <= 0) return false;
        if (n == kEscapeSize && EscapeCode(text.Data + at) == kEscFieldEnd) {
            // The marker carries only a handle, so the field is looked up to learn its class. End
            // markers of other fields do not count.
            const TField* f = HandleTo<TField>(THandle(EscapeValue(text.Data + at)));
            if (f && (f->Class == kFieldNoteText || f->Class == kFieldHeaderFooter)) return true;
        }
        at += n;
    }
    return false;
}

void TextChanged(TPar& par) {
    // Recounts from the bytes instead of adjusting, because the callers move whole stretches of
    // mixed text and codes.
    par.Length = CountTextPositions(par.Text->Data, par.Text->Size, false);
    par.Flags &= uint16_t(~(kParLaidOut | kParRunsResolved));
}

// Inserted content: a row end is a paragraph of the row-end mark alone.
// What else its paragraph held moves to a new paragraph after it (its
// format without the table mark: what stood before the mark, a paragraph
// mark, what followed the mark) when the row end ends its story or carries
// the end of a note or header/footer text, so that the table never ends a
// story and the text block keeps its end; otherwise it moves to the front
// of the next paragraph of the story.
void SeparateRowEnds(TDoc& doc) {
    // Stories and paragraphs are visited from the end, so an inserted paragraph shifts only
    // indexes that are already done with.
    for (int32_t story = kStoryCount - 1; story >= 0; --story) {
        if (doc.StoryParCounts[story] <= 0) continue;
        const int32_t first = doc.StoryFirstPar(story);
        const int32_t last = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
        for (int32_t i = last; i >= first; --i) {
            TPar& par = *doc.Par(i);
            TMemory& text = *par.Text;
            const int32_t at = RowEndEscapeAt(text);
            if (at < 0) continue;
            const int32_t behind = at + kEscapeSize;
            const bool blockEnd = HoldsTextBlockEnd(text, behind);
            // The last paragraph of a story gets a new paragraph even if its row end stands alone,
            // since a table must not end the story.
            const bool newPar = i == last || blockEnd;
            if (!newPar && at == 0 && behind == text.Size) continue;
            TMemory moved;
            // Collects the text before the mark, a paragraph mark if a new paragraph is needed,
            // and the text behind the mark. For "ab", row end, "cd" at the end of a story this
            // gives "ab", paragraph mark, "cd".
            moved.AssignData(text.Data, at);
            if (newPar) AppendCodeEscape(moved, kEscSpecialChar, kCharParEnd);
            moved.Insert(text.Data + behind, moved.Size, text.Size - behind);
            // The tail is cut before the front, because cutting the front first would make the
            // offset behind wrong.
            text.Delete(behind, text.Size - behind);
            text.Delete(0, at);
            TextChanged(par);
            if (newPar) {
                TPar* added = doc.Pars.Insert(i + 1, doc.NewPar());
                // The insertion must also be reported to the document, counted for the story and
                // followed by SectionsChanged, since the story limits are derived from such
                // counts.
                doc.ParsInserted(i + 1, 1);
                added->Format = par.Format;
                added->Format.InTable = 0;
                added->Text->Assign(moved);
                TextChanged(*added);
                ++doc.StoryParCounts[story];
                doc.SectionsChanged();
            } else {
                TPar& next = *doc.Par(i + 1);
                next.Text->Insert(moved.Data, 0, moved.Size);
                TextChanged(next);
            }
            // Field markers may have moved to another paragraph with the text, so the recorded
            // ranges are out of date.
            doc.StateFlags[kStateFieldIndexStale] = 1;
        }
    }
}

}  // namespace

void FixTables(TDoc& doc, bool insertedContent) {
    TStateFlag noNormalize(doc, kStateNoTableNormalize), tableEdit(doc, kStateTableEditRunning);
    if (insertedContent) {
        // Has to run first: it decides which paragraphs end in a row end, and the backward pass
        // below depends on that.
        SeparateRowEnds(doc);
        // Table paragraphs that no row end follows within their story leave
        // the table.
        for (int32_t story = 0; story < kStoryCount; ++story) {
            // Seen from the end, a row end covers the table paragraphs before it until a paragraph
            // outside a table comes. For table, row end, table, plain, the second table paragraph
            // has no row end behind it and loses its mark.
            bool rowEndAhead = false;
            for (int32_t i = doc.StoryLastPar(story); i >= doc.StoryFirstPar(story) && i >= 0; --i) {
                TPar* par = doc.Par(i);
                if (par->LastChar() == kPlainRowEnd)
                    rowEndAhead = true;
                else if (!par->Format.InTable)
                    rowEndAhead = false;
                else if (!rowEndAhead)
                    par->Format.InTable = 0;
            }
        }
    }
    // Table marks and paragraphs may just have changed, so cached rows must go before TableRowOf
    // is asked for them.
    doc.ClearTableCaches();
    // The tables: runs of rows whose end paragraphs follow each other
    // without a paragraph outside a table between them.
    std::vector<std::vector<TTableRow*>> tables;
    bool open = false;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar* par = doc.Par(i);
        if (!par->Format.InTable && par->LastChar() != kPlainRowEnd) {
            open = false;
            continue;
        }
        if (par->LastChar() != kPlainRowEnd) continue;
        TTableRow* row = TableRowOf(doc, i);
        if (!row) continue;
        if (!open) tables.emplace_back();
        tables.back().push_back(row);
        open = true;
    }
    for (auto& rows : tables) {
        TTableRow& first = *rows.front();
        // The grid of distinct edges of all rows.
        TList grid;
        auto addEdge = [&](int32_t x) {
            // An edge that snaps to a different value is already represented in the grid and is
            // not added. The first of several close edges therefore stands for them, and the later
            // pass moves the others onto it.
            if (SnapToEdges(x, grid) == x) grid.Add(intptr_t(x));
        };
        for (TTableRow* row : rows) {
            // The count is set before the loops below, which all depend on it to stay within the
            // row's cells.
            row->CellCount = CellCountOf(*row);
            addEdge(row->LeftEdge);
            for (int32_t c = 0; c < row->CellCount; ++c)
                if (row->Cells[c].RightEdge != kUndefined32) addEdge(row->Cells[c].RightEdge);
        }
        const int32_t firstWidth = first.CellCount ? first.Cells[first.CellCount - 1].RightEdge - first.LeftEdge : 0;
        bool previousHeader = false;
        for (size_t r = 0; r < rows.size(); ++r) {
            TTableRow& row = *rows[r];
            std::copy(std::begin(first.DefaultMargins), std::end(first.DefaultMargins), std::begin(row.DefaultMargins));
            row.LeftEdge = SnapToEdges(row.LeftEdge, grid);
            // Starts as false for a row without cells, which would otherwise pass as a row made up
            // of continued cells.
            bool allContinue = row.CellCount > 0;
            bool anyContinues = false;
            for (int32_t c = 0; c < row.CellCount; ++c) {
                TTableCell& cell = row.Cells[c];
                if (cell.RightEdge != kUndefined32) cell.RightEdge = SnapToEdges(cell.RightEdge, grid);
                const bool continues = cell.Merged && !cell.MergeFirst;
                allContinue &= continues;
                anyContinues |= continues;
            }
            if (row.HeightRule == 0 && allContinue) row.HeightRule = 180;
            // The first row keeps its own setting. A later row stays a header only if the row
            // above is one and at least one of its cells continues a merge, so the first row that
            // fails ends the header for all rows below.
            if (r > 0) row.HeaderRow = previousHeader && row.HeaderRow && anyContinues ? 1 : 0;
            previousHeader = row.HeaderRow != 0;
            // Full shading in a pattern colour is that colour.
            if (row.ShadingPercent == 10000 && row.PatternColor != kUndefined32) row.BackgroundColor = row.PatternColor;
            // Unset cell borders take the row's: its outer borders at the
            // table's edges, its inside borders elsewhere.
            const bool firstRow = r == 0;
            const bool lastRow = r + 1 == rows.size();
            for (int32_t c = 0; c < row.CellCount; ++c) {
                TTableCell& cell = row.Cells[c];
                if (cell.ShadingPercent == 10000 && cell.PatternColor != kUndefined32) cell.Shading = cell.PatternColor;
                const bool lastCell = c + 1 == row.CellCount;
                // The order left, top, right, bottom has to agree with the indexes of
                // cell.Borders, because the loop pairs them by k. In a 3 by 3 table the middle
                // cell takes only inside borders, and the top left cell takes the outer left and
                // top ones.
                const TBorder* fallbacks[4] = {
                        &row.Borders[c == 0 ? kBorderLeft : kRowInsideV],
                        &row.Borders[firstRow ? kBorderTop : kRowInsideH],
                        &row.Borders[lastCell ? kBorderRight : kRowInsideV],
                        &row.Borders[lastRow ? kBorderBottom : kRowInsideH],
                };
                for (int32_t k = 0; k < 4; ++k) NormalizeTableBorder(cell.Borders[k], fallbacks[k]);
            }
            const int32_t width = row.CellCount ? row.Cells[row.CellCount - 1].RightEdge - row.LeftEdge : 0;
            // Rows exactly as wide as the first one share its table width; others keep their own.
            if (r > 0 && width == firstWidth) row.TableWidth = first.TableWidth;
            row.Changed = 1;
        }
        // Vertical merges: the first cell takes the bottom border of the
        // merge's last cell; the continuation cells take its properties.
        for (size_t r = 0; r < rows.size(); ++r) {
            TTableRow& row = *rows[r];
            for (int32_t c = 0; c < row.CellCount; ++c) {
                TTableCell& head = row.Cells[c];
                if (!head.MergeFirst) continue;
                TTableCell* last = &head;
                for (size_t below = r + 1; below < rows.size(); ++below) {
                    TTableRow& next = *rows[below];
                    TTableCell* match = nullptr;
                    // Cells are matched by their right edge and not by index, since rows may have
                    // different numbers of cells. The merge ends at the first row without a
                    // matching continued cell.
                    for (int32_t k = 0; k < next.CellCount; ++k)
                        if (AlmostEqual(next.Cells[k].RightEdge, head.RightEdge)) match = &next.Cells[k];
                    if (!match || !match->Merged || match->MergeFirst) break;
                    last = match;
                    match->VerticalAlignment = head.VerticalAlignment;
                    match->Shading = head.Shading;
                    std::copy(std::begin(head.Margins), std::end(head.Margins), std::begin(match->Margins));
                    match->Borders[kBorderLeft] = head.Borders[kBorderLeft];
                    match->Borders[kBorderRight] = head.Borders[kBorderRight];
                }
                // For a merge over rows 0 to 2 the first cell takes the bottom border of the cell
                // in row 2. A merge of a single row keeps its own.
                if (last != &head) head.Borders[kBorderBottom] = last->Borders[kBorderBottom];
            }
        }
    }
}

// ============================================================== from the read state

namespace {

// Every list the document holds after reading: the lists its paragraphs
// use, then the definitions of the reader's list table.
std::vector<TAutoList*> ListsOf(const TDoc& doc, const TDocReadState& state) {
    // Should a list stand in both places, it is visited twice. That does no harm to the two
    // callers, as the second visit finds the picture number reset and the indents defined.
    std::vector<TAutoList*> lists;
    for (int32_t i = 0; i < doc.AutoLists.Count; ++i)
        if (auto* l = doc.AutoLists.Item(i)) lists.push_back(l);
    for (int32_t i = 0; i < state.AutoLists.Count; ++i)
        if (auto* l = state.AutoLists.Item(i)) lists.push_back(l);
    return lists;
}

}  // namespace

void ResolvePictureBullets(TDoc& doc, TDocReadState& state) { ResolvePictureBullets(doc, ListsOf(doc, state)); }

void ConsumeReservedBookmarks(TDoc& doc, TDocReadState& state) {
    const TReservedBookmarks found = ConsumeReservedBookmarks(doc);
    // Without a valid caret bookmark, the caret values already in the state are left alone.
    if (found.HasCaret) {
        state.CaretPar = found.CaretPar;
        state.CaretOffset = found.CaretOffset;
    }
}

void MakeBookmarkNamesUnique(TDoc& doc, TDocReadState&) {
    // An empty callback is passed as null, so names are still made valid but no suffixes are
    // added.
    MakeBookmarkNamesUnique(doc, doc.InsertionTargetBookmarks ? &doc.InsertionTargetBookmarks : nullptr);
}

void RemoveListedFields(TDoc& doc, TDocReadState& state) { RemoveListedFields(doc, state.FieldsToRemove); }

void FixStyleList(TDoc& doc, TDocReadState& state) {
    TStyleListRepair repair;
    repair.OwnValues = state.StylesOwnValues;
    repair.DefaultChars = state.DefaultCharFormat;
    repair.DefaultPars = state.DefaultParFormat;
    // The styles then hold list numbers from the source, which are translated to list handles. The
    // lambda refers to state by reference, which works because repair is used only within this
    // call.
    if (state.StyleListsAreNumbers)
        repair.ListOfNumber = [&state](int32_t number) {
            // The last list given the number wins, as for paragraphs.
            for (auto it = state.ListNumbers.rbegin(); it != state.ListNumbers.rend(); ++it)
                if (it->first == number) return int32_t(it->second);
            // An unknown number gives 0, so the style ends up without a list.
            return 0;
        };
    FixStyleList(doc, repair);
}

void ConvertOldNumbering(TDoc& doc, TDocReadState& state) {
    // Only the document's own lists are converted, and merged ones are deleted from that table;
    // definitions in the reader's list table are not passed.
    ConvertOldNumbering(doc, doc.AutoLists.List(), state.ContinuedListPars);
}

void FixListLevelIndents(TDoc& doc, TDocReadState& state) { FixListLevelIndents(ListsOf(doc, state)); }

// Without a base, hyperlinks are left untouched and relative picture links are used as they stand.
void ResolveFieldPictures(TDoc& doc, TDocReadState&) { ResolveFieldPictures(doc, u""); }

void MapNoteReferenceStyles(TDoc& doc, TDocReadState& state) { MapNoteReferenceStyles(doc, state.CharStyles); }

void FixShapes(TDoc& doc, TDocReadState& state) {
    FixShapes(doc, state.Options.Format == kFormatRtf || state.Options.Format == kFormatCod);
}

void FixTables(TDoc& doc, TDocReadState&) { FixTables(doc, doc.OpenOptions.MarkLastParEnd != 0); }

}  // namespace vlx
