#pragma once
// Paragraph text from arbitrary bytes, for the robustness test and the fuzz
// target: escape values that name objects are mapped onto live objects (or
// left as they are, to be stale), and every text walk must either succeed
// consistently or report a damaged paragraph.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "graphics/font_manager.h"

namespace vlx::test {

class TParagraphCheck {
public:
    TParagraphCheck() {
        for (uint8_t c = 0; c <= kFieldDropCap; ++c) Fields.push_back(std::make_unique<TField>(c, c == 0 ? 57 : 0));
        Fields.push_back(std::make_unique<TField>(kFieldInstruction, kFieldTypeHyperlink));
        Fields.push_back(std::make_unique<TField>(kFieldInstruction, kFieldTypeIndexEntry));
        Shapes.push_back(std::make_unique<TShape>());
        Shapes.push_back(std::make_unique<TShape>());
        Shapes.back()->HorizontalRule = true;
        Fields[kFieldShapeAnchor]->Object = Shapes.front().get();
        Fonts.push_back(FontManager().FindRegFont(u"Times New Roman", 1));
        Fonts.push_back(FontManager().FindRegFont(u"Symbol", 2));
    }

    // Builds a paragraph from the bytes: they are read as items, each led by
    // a selector byte.
    void Run(const uint8_t* data, size_t size) {
        TPar par(&Doc);
        size_t i = 0;
        auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
        while (i < size) {
            const uint8_t selector = next();
            if (selector < 128) {
                par.AppendText(std::u16string(1, char16_t(selector % 4 == 0 ? next() : 'a' + selector % 26)));
                continue;
            }
            const uint8_t code = next() % 32;
            int32_t value = int32_t(next()) | (int32_t(next()) << 8);
            if (selector % 8 != 0) value = MapValue(code, value);
            par.AppendCode(code, value);
        }
        // Damage on request: cut bytes off the end or put a lone 0 or 1 in.
        if (size > 0 && data[0] == 0xFF && par.Text->Size > 0)
            par.Text->SetSize(par.Text->Size - 1 - data[size - 1] % 8);
        if (size > 1 && data[0] == 0xFE && par.Text->Size >= 2) WriteUnit(par.Text->Data, data[1] % 2);
        Check(par);
    }

private:
    int32_t MapValue(uint8_t code, int32_t value) {
        const auto pick = [value](auto& list) { return int32_t(list[size_t(value) % list.size()]->Handle); };
        switch (code) {
            case kCharFont: return pick(Fonts);
            case kEscSpecialChar: return value % 20;
            case kEscSectionBreak: return int32_t(Section.Handle);
            case kEscRowEnd: return int32_t(Row.Handle);
            case kEscObject: return pick(Shapes);
            case kEscFieldStart:
            case kEscFieldEnd: return pick(Fields);
            default: return value % 4;
        }
    }

    static void Require(bool ok) {
        if (!ok) std::abort();
    }

    void Check(TPar& par) {
        try {
            par.ResolveRuns();
        } catch (const EDamagedParagraph&) {
            // The other walks must not crash either.
            try {
                par.LastChar();
                par.SectionBreak();
                par.OffsetOfPos(par.Length / 2);
                par.GetPlainText();
                ReleasePlainText();
            } catch (const EDamagedParagraph&) {}
            return;
        }
        const std::vector<uint8_t> once(par.Text->Data, par.Text->Data + par.Text->Size);
        std::u16string plain;
        {
            const TPlainText text(par);
            plain.assign(text.Text, size_t(par.Length));
        }
        Require(par.LastChar() == (plain.empty() ? 0 : plain.back()));
        for (int32_t pos = 0; pos < par.Length; ++pos) Require(par.CharAt(pos) == plain[size_t(pos)]);
        int32_t previous = -1;
        for (int32_t pos = 0; pos < par.Length; ++pos) {
            const int32_t at = par.OffsetOfPos(pos);
            Require(at > previous && par.OffsetAfterPos(pos) > at);
            previous = at;
        }
        par.SectionBreak();
        delete par.SymbolPositions();
        // Resolving again changes nothing.
        par.Flags &= ~kParRunsResolved;
        par.ResolveRuns();
        Require(std::vector<uint8_t>(par.Text->Data, par.Text->Data + par.Text->Size) == once);
    }

    TDoc Doc;
    TSection Section{&Doc};
    TTableRow Row;
    std::vector<std::unique_ptr<TField>> Fields;
    std::vector<std::unique_ptr<TShape>> Shapes;
    std::vector<TRegFont*> Fonts;
};

}  // namespace vlx::test
