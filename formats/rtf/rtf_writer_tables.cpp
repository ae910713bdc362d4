// The RTF writer's character and paragraph words, tab stops, borders and
// table row definitions.

#include <algorithm>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "formats/rtf/rtf_writer.h"
#include "formats/rtf/rtf_writer_state.h"
#include "foundation/tab_tables.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// Only membership in this table counts, not the position: WriteCharAttr searches it for the raw
// colour value, so entries must keep the same component layout as the character attribute. A
// colour found here gets a \highlight word, any other is written as background shading.
constexpr int32_t kHighlightColors[16] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF,
                                          0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080,
                                          0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Kinds without a case of their own, 5 or 8 for instance, come out as the thick long-dashed
// underline rather than as no underline; only 0 turns underlining off.
TRtfWord UnderlineWord(int32_t kind) {
    switch (kind) {
        case 0: return TRtfWord::Ulnone;
        case 1: return TRtfWord::Ul;
        case 2: return TRtfWord::Ulw;
        case 3: return TRtfWord::Uldb;
        case 4: return TRtfWord::Uld;
        case 6: return TRtfWord::Ulth;
        case 7: return TRtfWord::Uldash;
        case 9: return TRtfWord::Uldashd;
        case 10: return TRtfWord::Uldashdd;
        case 11: return TRtfWord::Ulwave;
        case 20: return TRtfWord::Ulthd;
        case 23: return TRtfWord::Ulthdash;
        case 25: return TRtfWord::Ulthdashd;
        case 26: return TRtfWord::Ulthdashdd;
        case 27: return TRtfWord::Ulhwave;
        case 39: return TRtfWord::Ulldash;
        case 43: return TRtfWord::Ululdbwave;
        default: return TRtfWord::Ulthldash;
    }
}

// Styles without a case, among them 0, 1 and 4, become a plain single line. A caller for which
// style 0 may mean an absent border has to test for that first, as WriteRowDefinition does.
TRtfWord BorderKindWord(int32_t kind) {
    switch (kind) {
        case 2: return TRtfWord::Brdrth;
        case 3: return TRtfWord::Brdrdb;
        case 5: return TRtfWord::Brdrhair;
        case 6: return TRtfWord::Brdrdot;
        case 7: return TRtfWord::Brdrdash;
        case 8: return TRtfWord::Brdrdashd;
        case 9: return TRtfWord::Brdrdashdd;
        case 10: return TRtfWord::Brdrtriple;
        case 11: return TRtfWord::Brdrtnthsg;
        case 12: return TRtfWord::Brdrthtnsg;
        case 13: return TRtfWord::Brdrtnthtnsg;
        case 14: return TRtfWord::Brdrtnthmg;
        case 15: return TRtfWord::Brdrthtnmg;
        case 16: return TRtfWord::Brdrtnthtnmg;
        case 17: return TRtfWord::Brdrtnthlg;
        case 18: return TRtfWord::Brdrthtnlg;
        case 19: return TRtfWord::Brdrtnthtnlg;
        case 20: return TRtfWord::Brdrwavy;
        case 21: return TRtfWord::Brdrwavydb;
        case 22: return TRtfWord::Brdrdashsm;
        case 23: return TRtfWord::Brdrdashdotstr;
        case 24: return TRtfWord::Brdremboss;
        case 25: return TRtfWord::Brdrengrave;
        case 26: return TRtfWord::Brdroutset;
        case 27: return TRtfWord::Brdrinset;
        case kNoBorderStyle: return TRtfWord::Brdrnone;
        default: return TRtfWord::Brdrs;
    }
}

// Compares by content, because two different handles may hold equal borders. WriteParFormat relies
// on this so that a mere change of handle does not force a \pard.
bool SameBorderSet(int32_t a, int32_t b) {
    if (a == b) return true;
    const TBorderSet x = GetBorderSet(a), y = GetBorderSet(b);
    for (int32_t k = 0; k < 5; ++k) {
        const TBorder &p = x.Sides[k], &q = y.Sides[k];
        if (p.Style != q.Style || p.Width != q.Width || p.Color != q.Color || p.Spacing != q.Spacing) return false;
    }
    return true;
}

}  // namespace

// -------------------------------------------------------------- characters

void TRtfWriter::WriteCharAttr(int32_t n, int32_t v) {
    // Undefined attributes are dropped here, so callers such as WriteDefinedCharAttrs can pass
    // every slot of a partly filled format.
    if (v == kUndefined32) return;
    switch (n) {
        case kCharFont:
            // A handle that resolves to no registered font writes nothing, which leaves the
            // reader's font as it was.
            if (RegFontOf(THandle(v))) Value(TRtfWord::F, FontNumber(v));
            break;
        case kCharSize: Value(TRtfWord::Fs, v); break;
        case kCharBold: Toggle(TRtfWord::B, v != 0); break;
        case kCharItalic: Toggle(TRtfWord::I, v != 0); break;
        case kCharStrike: Toggle(TRtfWord::Strike, v != 0); break;
        case kCharDoubleStrike: Value(TRtfWord::Striked, v); break;
        case kCharUnderline: Word(UnderlineWord(v)); break;
        case kCharUnderlineColor: Value(TRtfWord::Ulc, ColorIndex(v)); break;
        // No word is written for the character style here, although WriteCharDiff still records it
        // in CurChar when its range covers it.
        case kCharStyle: break;
        case kCharSmallCaps: Toggle(TRtfWord::Scaps, v != 0); break;
        case kCharAllCaps: Toggle(TRtfWord::Caps, v != 0); break;
        case kCharShadow: Toggle(TRtfWord::Shad, v != 0); break;
        case kCharOutline: Toggle(TRtfWord::Outl, v != 0); break;
        case kCharEmboss: Toggle(TRtfWord::Embo, v != 0); break;
        case kCharEngrave: Toggle(TRtfWord::Impr, v != 0); break;
        case kCharColor: Value(TRtfWord::Cf, ColorIndex(v)); break;
        // The first two words clear the shading amount and pattern colour, so that only a
        // background can show. For 0xFFFF00, which is in the table, \chcbpat0 and \highlight with
        // the colour's number follow; for 0x123456, which is not, \chcbpat carries the number
        // instead.
        case kCharHighlight: {
            Value(TRtfWord::Chshdng, 0);
            Value(TRtfWord::Chcfpat, 0);
            const int32_t* end = kHighlightColors + 16;
            if (std::find(kHighlightColors, end, v) != end) {
                Value(TRtfWord::Chcbpat, 0);
                Value(TRtfWord::Highlight, ColorIndex(v));
            } else {
                Value(TRtfWord::Chcbpat, ColorIndex(v));
            }
            break;
        }
        case kCharVerticalScript: Word(v == 1 ? TRtfWord::Super : v == 2 ? TRtfWord::Sub : TRtfWord::Nosupersub); break;
        case kCharScale: Value(TRtfWord::Charscalex, v); break;
        // The value is in twips, as \expndtw takes it, while \expnd takes quarter points. A
        // spacing of 30 gives 30 * 4 / 20 = 6, so \expnd6\expndtw30; the division truncates toward
        // zero. The 64-bit product keeps a large value from overflowing.
        case kCharSpacing:
            Value(TRtfWord::Expnd, int32_t(int64_t(v) * 4 / 20));
            Value(TRtfWord::Expndtw, v);
            break;
        case kCharVerticalOffset:
            if (v < 0)
                Value(TRtfWord::Dn, int32_t(-2 * int64_t(v)));
            else
                Value(TRtfWord::Up, int32_t(2 * int64_t(v)));
            break;
        case kCharKerning: Value(TRtfWord::Kerning, v); break;
        case kCharLanguage: Value(TRtfWord::Lang, v); break;
        default: break;
    }
}

// Both bounds are inclusive. An undefined attribute of f leaves the running value in place.
// CurChar has to mirror what a reader holds at this point of the output, or a needed word is left
// out as already in force.
void TRtfWriter::WriteCharDiff(const TCharFormat& f, int32_t from, int32_t to) {
    for (int32_t n = from; n <= to; ++n) {
        if (f[n] == CurChar[n] || f[n] == kUndefined32) continue;
        CurChar[n] = f[n];
        WriteCharAttr(n, f[n]);
    }
}

// Neither consults nor changes CurChar, so values that equal the running state are written too,
// and a defined zero such as bold off still gets its word.
void TRtfWriter::WriteDefinedCharAttrs(const TCharFormat& f) {
    for (int32_t n = 0; n < kCharAttrCount; ++n) WriteCharAttr(n, f[n]);
}

// -------------------------------------------------------------- paragraphs

void TRtfWriter::WriteTabStops(int32_t index) {
    const TTabTable* table = TabManager().Table(index);
    // An index that has no table writes nothing.
    if (!table) return;
    for (int32_t i = 0; i < table->Count; ++i) {
        // The alignment and leader words have to come before the position, since \tx completes the
        // stop they describe. A right-aligned stop with leader 1 at 9000 becomes
        // \tqr\tldot\tx9000. Left alignment has no word, being the default.
        const TTabStop s = UnpackTabStop(table->Stop(i));
        if (InListTable) Word(TRtfWord::Jclisttab);
        switch (s.Alignment) {
            case kTabCentre: Word(TRtfWord::Tqc); break;
            case kTabRight: Word(TRtfWord::Tqr); break;
            case kTabDecimal: Word(TRtfWord::Tqdec); break;
            case 6: Word(TRtfWord::Jclisttab); break;
            default: break;
        }
        // A bar tab carries its position in \tb instead of \tx, so the leader and the usual
        // closing word are skipped.
        if (s.Alignment == kTabBar) {
            Value(TRtfWord::Tb, s.Position);
            continue;
        }
        if (s.Leader == 1)
            Word(TRtfWord::Tldot);
        else if (s.Leader == 2)
            Word(TRtfWord::Tlhyph);
        else if (s.Leader == 3)
            Word(TRtfWord::Tlul);
        Value(TRtfWord::Tx, s.Position);
    }
}

// The side word must come first, because the words after it apply to the side named last. A border
// of no style ends after its kind word, and the text distance is written for paragraph borders
// only.
void TRtfWriter::WriteBorder(TRtfWord side, const TBorder& b, bool paragraph) {
    Word(side);
    Word(BorderKindWord(b.Style));
    if (b.Style == kNoBorderStyle) return;
    Value(TRtfWord::Brdrw, b.Width);
    // The automatic colour and colours whose number is not above 0 are left out, so the border
    // keeps the reader's default colour.
    if (b.Color != kAutoColor && ColorIndex(b.Color) > 0) Value(TRtfWord::Brdrcf, ColorIndex(b.Color));
    if (paragraph) Value(TRtfWord::Brsp, b.Spacing);
}

// The reference r stands for what the reader already has in force: CurPar, or the defaults after a
// \pard. CurPar is not updated here, that is left to the caller.
void TRtfWriter::WriteParAttrs(const TParFormat& f, const TParFormat& r, bool suppressStyle) {
    // An attribute that f leaves undefined never counts as different, so nothing is written for it
    // even when r has a value.
    auto differs = [&](int32_t n) { return GetParAttr(f, n) != GetParAttr(r, n) && !IsParAttrUndefined(f, n); };
    if (differs(kParFirstIndent)) Value(TRtfWord::Fi, f.FirstIndent);
    if (differs(kParLeftIndent)) Value(TRtfWord::Li, f.LeftIndent);
    // \slmult decides how \sl is read, so a change in either one writes both. An undefined line
    // rule counts as 0.
    if (differs(kParLineSpacing) || differs(kParLineRule)) {
        Value(TRtfWord::Sl, f.LineSpacing);
        Value(TRtfWord::Slmult, !IsParAttrUndefined(f, kParLineRule) && f.LineRule != 0 ? 1 : 0);
    }
    if (differs(kParRightIndent)) Value(TRtfWord::Ri, f.RightIndent);
    if (differs(kParAlignment)) {
        const int32_t a = f.Alignment;
        // Every alignment value other than 0, 1 and 2 is written as justified.
        Word(a == 0 ? TRtfWord::Ql : a == 1 ? TRtfWord::Qc : a == 2 ? TRtfWord::Qr : TRtfWord::Qj);
    }
    if (differs(kParKeepWithNext)) Word(f.KeepWithNext ? TRtfWord::Keepn : TRtfWord::Keepnoff);
    if (differs(kParKeepTogether)) Word(f.KeepTogether ? TRtfWord::Keep : TRtfWord::Keepoff);
    if (differs(kParPageBreakBefore)) Word(f.PageBreakBefore ? TRtfWord::Pagebb : TRtfWord::Pagebboff);
    if (differs(kParWidowControl)) {
        // The style sheet gets one word for the state. In the body \nowidctlpar is always written
        // first, and \widctlpar follows it when the control is on.
        if (InStylesheet) {
            Word(f.WidowControl ? TRtfWord::Widctlpar : TRtfWord::Nowidctlpar);
        } else {
            Word(TRtfWord::Nowidctlpar);
            if (f.WidowControl) Word(TRtfWord::Widctlpar);
        }
    }
    // The attribute is stored as a negative while \hyphpar is positive, hence the inverted test.
    if (differs(kParNoHyphenation)) Toggle(TRtfWord::Hyphpar, f.NoHyphenation == 0);
    if (differs(kParSpaceBefore)) {
        // -20 marks automatic spacing, written as \sb280 plus \sbauto1, so a reader that ignores
        // \sbauto still gets a usable distance. Going from -20 to 120 writes \sb120 and \sbauto0,
        // as the automatic flag would otherwise stay in force. Space after works the same way
        // below.
        if (f.SpaceBefore == -20) {
            Value(TRtfWord::Sb, 280);
            Value(TRtfWord::Sbauto, 1);
        } else {
            Value(TRtfWord::Sb, f.SpaceBefore);
            if (r.SpaceBefore == -20) Value(TRtfWord::Sbauto, 0);
        }
    }
    if (differs(kParSpaceAfter)) {
        if (f.SpaceAfter == -20) {
            Value(TRtfWord::Sa, 280);
            Value(TRtfWord::Saauto, 1);
        } else {
            Value(TRtfWord::Sa, f.SpaceAfter);
            if (r.SpaceAfter == -20) Value(TRtfWord::Saauto, 0);
        }
    }
    if (differs(kParContextualSpacing)) Toggle(TRtfWord::Contextualspace, f.ContextualSpacing != 0);
    if (differs(kParNoLineNumbers)) Toggle(TRtfWord::Noline, f.NoLineNumbers != 0);
    // Index 221 is written as \s221 but index 222 as \s223, because RtfStyleNumber leaves out the
    // reserved number.
    if (!suppressStyle && differs(kParStyle) && f.Style >= 0) Value(TRtfWord::S, RtfStyleNumber(f.Style));
    // In the body, a paragraph whose style is a heading style other than style 0 gets no outline
    // level word. An invalid style index gives a null style, and the level is then written.
    if (differs(kParOutlineLevel)) {
        const TStyle* style = Doc.Styles.ValidIndex(f.Style) ? Doc.Styles.Style(f.Style) : nullptr;
        if (InStylesheet || !style || f.Style == 0 || !IsHeadingStyle(*style))
            Value(TRtfWord::Outlinelevel, f.OutlineLevel);
    }
    if (differs(kParTabTable)) WriteTabStops(f.TabTable);
    if (differs(kParList)) {
        const int32_t number = ListNumber(f.List);
        // A list handle without a number writes nothing, so \ls0, which takes a paragraph out of
        // its list, appears only for a paragraph that really has no list.
        if (number > 0 || f.List == 0) Value(TRtfWord::Ls, number);
    }
    if (differs(kParListLevel)) Value(TRtfWord::Ilvl, f.ListLevel);
    // Only entering a table has a word here. Leaving one depends on the \pard that WriteParFormat
    // then chooses.
    if (differs(kParInTable) && f.InTable && Out.WriteTables) Word(TRtfWord::Intbl);
    if (differs(kParCollapsed) && f.Collapsed && !CollapsedHeadingsKeptOut()) Word(TRtfWord::Collapsedh);
    // Sides without a border are skipped, not switched off, so borders already in force can be
    // removed only by a \pard beforehand.
    if (differs(kParBorders) && f.Borders > 0) {
        static constexpr TRtfWord kSides[5] = {TRtfWord::Brdrt, TRtfWord::Brdrl, TRtfWord::Brdrb, TRtfWord::Brdrr,
                                               TRtfWord::Brdrbtw};
        // Gives the place in the border set of each word in kSides; the two arrays must keep the
        // same order.
        static constexpr int32_t kSideIndex[5] = {kBorderTop, kBorderLeft, kBorderBottom, kBorderRight, kBorderInside};
        const TBorderSet set = GetBorderSet(f.Borders);
        for (int32_t k = 0; k < 5; ++k) {
            const TBorder& b = set.Sides[kSideIndex[k]];
            if (b.Style != kNoBorderStyle) WriteBorder(kSides[k], b, true);
        }
    }
    if (differs(kParShading) && f.Shading >= 0) Value(TRtfWord::Cbpat, ColorIndex(f.Shading));
}

// Chooses between writing the changes against CurPar and starting over with \pard plus the
// differences from the defaults. It first counts both: with 5 differences from CurPar and 2 from
// the defaults it resets, while a tie does not reset by count alone.
void TRtfWriter::WriteParFormat(const TParFormat& f) {
    if (SameParFormat(f, CurPar)) return;
    const TParFormat& def = DefaultParFormat();
    int32_t fromCur = 0, fromDef = 0;
    for (int32_t n = 0; n < kParAttrCount; ++n) {
        if (GetParAttr(f, n) != GetParAttr(CurPar, n)) ++fromCur;
        if (GetParAttr(f, n) != GetParAttr(def, n)) ++fromDef;
    }
    bool reset = fromCur > fromDef;
    if (!reset) {
        const TParFormat& c = CurPar;
        // These changes force a \pard whatever the counts say. Several have no word in
        // WriteParAttrs that undoes them: tab stops, for example, add up in the reader, so old
        // ones must be cleared before a different table is written, whereas going from no table to
        // one needs no reset.
        reset = (c.List != 0 && f.List == 0) || (c.KeepWithNext && !f.KeepWithNext) ||
                (c.KeepTogether && !f.KeepTogether) || (c.PageBreakBefore && !f.PageBreakBefore) ||
                (c.ContextualSpacing && !f.ContextualSpacing) || (c.InTable && !f.InTable) ||
                (!c.NoLineNumbers && f.NoLineNumbers) || (c.OutlineLevel != 9 && f.OutlineLevel == 9) ||
                (c.TabTable != 0 && c.TabTable != f.TabTable) || (c.Collapsed && CollapsedHeadingsKeptOut()) ||
                !SameBorderSet(c.Borders, f.Borders) || c.Shading != f.Shading;
    }
    if (reset) {
        Word(TRtfWord::Pard);
        // After \pard the reader is back at its defaults, so the defaults and no longer CurPar are
        // the right reference.
        WriteParAttrs(f, def, false);
    } else {
        WriteParAttrs(f, CurPar, false);
    }
    // The whole format is taken over, including attributes for which no word was written, so the
    // next paragraph is compared with f.
    CurPar = f;
}

// ------------------------------------------------------------ table rows

void TRtfWriter::WriteRowDefinition(int32_t par, const TDocRange& range) {
    const TTableRow* row = TableRowOf(Doc, par);
    if (!row) return;
    const int32_t count = CellCountOf(*row);
    int32_t first = 0, last = count - 1;
    const bool inRange = par >= range.Start.Par && par <= range.End.Par;
    const int32_t rowFirst = RowFirstPar(Doc, par), rowEnd = RowEndPar(Doc, par);
    // The row counts as whole when the range starts no later than its first paragraph and ends
    // after the row, or at the very end of its last paragraph.
    const bool wholeRow =
            range.Start.Par <= rowFirst &&
            (range.End.Par > rowEnd || (range.End.Par == rowEnd && range.End.Offset >= Doc.Par(rowEnd)->Length));
    // A row cut by the range is defined from the cell that holds par up to the cell where the
    // range ends, or up to the last cell when the range runs on past the row.
    if (inRange && !wholeRow) {
        first = std::clamp(CellIndexOfPar(Doc, par), 0, std::max(count - 1, 0));
        if (range.End.Par <= rowEnd)
            last = std::clamp(CellIndexOfPar(Doc, range.End.Par), first, std::max(count - 1, 0));
    }
    // Moves the remaining cells left by the width of the skipped ones. With a left edge of -100
    // and right edges of 1900 and 3900, starting at cell 1 gives a shift of 2000, so that cell is
    // written as \cellx1900.
    const int32_t shift = first > 0 ? row->Cells[first - 1].RightEdge - row->LeftEdge : 0;
    Word(TRtfWord::Trowd);
    if (row->HeaderRow) Word(TRtfWord::Trhdr);
    if (row->NoBreak) Word(TRtfWord::Trkeep);
    if (row->Alignment == 1)
        Word(TRtfWord::Trqc);
    else if (row->Alignment == 2)
        Word(TRtfWord::Trqr);
    const int32_t gap = row->DefaultMargins[0];
    Value(TRtfWord::Trgaph, gap);
    Value(TRtfWord::Trleft, row->LeftEdge);
    // A rule of 0 leaves the height automatic. Other values pass through with their sign, which
    // \trrh uses to tell a minimum (positive) from an exact height (negative).
    if (row->HeightRule != 0) Value(TRtfWord::Trrh, row->HeightRule);
    // A row outside the range (in a note or header written with it) is
    // written whole.
    if (row->TableWidth != 0 && (wholeRow || !inRange)) {
        // Unit 2 makes the next value a share in fiftieths of a percent, so 2500 means half the
        // width. A row cut by the range goes without it, since the share describes the full set of
        // cells.
        Phrase("\\trftsWidth2");
        Value(TRtfWord::Trwwidth, row->TableWidth);
    }
    if (row->BackgroundColor != kAutoColor && row->BackgroundColor >= 0)
        Value(TRtfWord::Trcbpat, ColorIndex(row->BackgroundColor));
    // Padding: left, top, right, bottom in the row's default margins.
    Value(TRtfWord::Trpaddfb, 3);
    // Each padding value is paired with a unit word whose 3 means twips; without the unit a reader
    // ignores the value.
    Value(TRtfWord::Trpaddb, row->DefaultMargins[3]);
    Value(TRtfWord::Trpaddfl, 3);
    Value(TRtfWord::Trpaddl, gap);
    Value(TRtfWord::Trpaddfr, 3);
    Value(TRtfWord::Trpaddr, row->DefaultMargins[2]);
    Value(TRtfWord::Trpaddft, 3);
    Value(TRtfWord::Trpaddt, row->DefaultMargins[1]);
    static constexpr TRtfWord kCellSides[4] = {TRtfWord::Clbrdrt, TRtfWord::Clbrdrl, TRtfWord::Clbrdrb,
                                               TRtfWord::Clbrdrr};
    // The words go top, left, bottom, right, but a cell stores its borders as left, top, right,
    // bottom, so the first word takes entry 1.
    static constexpr int32_t kCellSideIndex[4] = {1, 0, 3, 2};
    // Every word for a cell has to precede its \cellx, which closes the definition and makes the
    // following words belong to the next cell.
    for (int32_t c = first; c <= last; ++c) {
        const TTableCell& cell = row->Cells[c];
        if (cell.MergeFirst)
            Word(TRtfWord::Clvmgf);
        else if (cell.Merged)
            Word(TRtfWord::Clvmrg);
        if (row->RelativeWidth) Word(TRtfWord::Clrltvwdth);
        for (int32_t k = 0; k < 4; ++k) {
            const TBorder& b = cell.Borders[kCellSideIndex[k]];
            // Style 0 with width 0 is treated as no border. Style 0 with a width, say 15, is
            // written as a single line: \brdrs\brdrw15.
            if (b.Style != kNoBorderStyle && (b.Style != 0 || b.Width != 0)) WriteBorder(kCellSides[k], b, false);
        }
        const bool ownPadding = std::any_of(std::begin(cell.Margins), std::end(cell.Margins),
                                            [](int32_t m) { return m != kUndefined32; });
        // One margin of its own is enough to write all four, with the row's defaults filling the
        // gaps. A cell that sets only its top margin to 50 in a row with a left default of 108
        // gets 50 for the top and 108 for the left.
        if (ownPadding) {
            auto pad = [&](int32_t k) {
                return cell.Margins[k] == kUndefined32 ? row->DefaultMargins[k] : cell.Margins[k];
            };
            Value(TRtfWord::Clpadl, pad(0));
            Value(TRtfWord::Clpadt, pad(1));
            Value(TRtfWord::Clpadb, pad(3));
            Value(TRtfWord::Clpadr, pad(2));
            Value(TRtfWord::Clpadfl, 3);
            Value(TRtfWord::Clpadft, 3);
            Value(TRtfWord::Clpadfb, 3);
            Value(TRtfWord::Clpadfr, 3);
        }
        if (cell.VerticalAlignment == 1)
            Word(TRtfWord::Clvertalc);
        else if (cell.VerticalAlignment == 2)
            Word(TRtfWord::Clvertalb);
        if (cell.Shading != kAutoColor && cell.Shading >= 0) Value(TRtfWord::Clcbpat, ColorIndex(cell.Shading));
        // A cell with an undefined right edge is closed at the row's left edge, without the shift,
        // so that each cell of the loop still gets its \cellx.
        Value(TRtfWord::Cellx, cell.RightEdge == kUndefined32 ? row->LeftEdge : cell.RightEdge - shift);
    }
}

}  // namespace vlx
