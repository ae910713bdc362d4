// The field index of a long document: a full rebuild, and the innermost
// field at positions spread over the document (every look-up of the field
// operations goes through it).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/paragraph.h"

namespace {

using namespace vlx;

// Builds a document of nested and crossing fields and times its field index, first a full rebuild,
// then look-ups at random positions. TLongDocument creates each field through Make, which
// registers it with the document, and writes start and end codes carrying the field's handle into
// the paragraphs. Four fields per paragraph and one around them all make 4 * 5000 + 1 = 20001, the
// item count of one rebuild.
constexpr int32_t kPars = 5000;

// Each paragraph: a bookmark around a hyperlink around a page reference,
// and a locked range that crosses into the next paragraph; one TOC field
// encloses everything.
struct TLongDocument {
    // Members are destroyed in reverse order of declaration, so this list must stay ahead of Doc.
    std::vector<std::unique_ptr<TField>> Fields;  // outlive the document's paragraphs
    TDoc Doc;

    TField& Make(uint8_t cls, uint8_t type) {
        Fields.push_back(std::make_unique<TField>(cls, type));
        Doc.Fields.Add(Fields.back().get());
        return *Fields.back();
    }

    TLongDocument() {
        TField& toc = Make(kFieldInstruction, kFieldTypeToc);
        TField* locked = nullptr;
        for (int32_t i = 0; i < kPars; ++i) {
            std::unique_ptr<TPar> par = Doc.NewPar();
            if (i == 0) par->AppendCode(kEscFieldStart, int32_t(toc.Handle));
            par->AppendText(u"Some text ");
            // Closes the range opened near the end of the previous paragraph; paragraph 0 has none
            // to close.
            if (locked) par->AppendCode(kEscFieldEnd, int32_t(locked->Handle));
            TField& bookmark = Make(kFieldBookmark, 0);
            // Paragraph 27 gets _RefB7; the names repeat every 130 paragraphs.
            bookmark.Text = u"_Ref" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i % 10);
            TField& link = Make(kFieldInstruction, kFieldTypeHyperlink);
            TField& ref = Make(kFieldInstruction, kFieldTypePageRef);
            par->AppendCode(kEscFieldStart, int32_t(bookmark.Handle));
            par->AppendText(u"a ");
            par->AppendCode(kEscFieldStart, int32_t(link.Handle));
            par->AppendText(u"link ");
            par->AppendCode(kEscFieldStart, int32_t(ref.Handle));
            par->AppendText(u"12");
            // Ending the fields in the reverse order of their starts keeps them nested.
            par->AppendCode(kEscFieldEnd, int32_t(ref.Handle));
            par->AppendCode(kEscFieldEnd, int32_t(link.Handle));
            par->AppendCode(kEscFieldEnd, int32_t(bookmark.Handle));
            locked = &Make(kFieldLocked, 0);
            par->AppendText(u" more text");
            par->AppendCode(kEscFieldStart, int32_t(locked->Handle));
            par->AppendText(u" end");
            par->AppendSpecialChar(kCharParEnd);
            // No paragraph follows to close the last locked range, and the TOC field must enclose
            // everything, so both end here.
            if (i == kPars - 1) {
                par->AppendCode(kEscFieldEnd, int32_t(locked->Handle));
                par->AppendCode(kEscFieldEnd, int32_t(toc.Handle));
            }
            Doc.Pars.Add(std::move(par));
        }
    }
};

void BM_FieldIndexRebuild(benchmark::State& state) {
    TLongDocument d;
    TFieldIndex& index = d.Doc.FieldIndex();
    for (auto _ : state) {
        index.MarkStale();
        index.RebuildFieldIndex();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(d.Fields.size()));
}
BENCHMARK(BM_FieldIndexRebuild);

void BM_FieldIndexInnermostField(benchmark::State& state) {
    TLongDocument d;
    TFieldIndex& index = d.Doc.FieldIndex();
    // Rebuilt before the loop, so that the look-ups are timed on a ready index.
    index.RebuildFieldIndex();
    std::mt19937 random(7);
    // Both bounds are inclusive, hence kPars - 1. Drawing the positions happens inside the timed
    // loop and is part of the result.
    std::uniform_int_distribution<int32_t> par(0, kPars - 1), offset(0, 35);
    for (auto _ : state) {
        TDocPos pos;
        MakeDocPos(par(random), offset(random), pos);
        benchmark::DoNotOptimize(index.FindFieldAt(pos, nullptr, nullptr, kAnyFieldKind, kAnyFieldClass));
    }
}
BENCHMARK(BM_FieldIndexInnermostField);

}  // namespace
