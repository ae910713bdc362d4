/*
 * Finds instances of InstancesText in small steps, with all progress kept in the document's view
 * preview state. SearchInstancesStep advances InstancesPar and passes each visible paragraph to
 * HighlightParagraph, which appends its matches to Instances. A negative InstancesPar means no
 * search is running.
 */
#include "ui/dialogs/find_replace.h"

#include <algorithm>
#include <string_view>

#include "document/document.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "platform/locale/chartype.h"

namespace vlx {

namespace {

bool IsWordChar(char16_t c) { return IsCharAlphaNumericW(c) || c == u'_' || c == u'\''; }

}  // namespace

void HighlightParagraph(TDoc& doc, int32_t par) {
    TViewPreviewState& v = ViewPreviewState(doc);
    const std::u16string& text = v.InstancesText;
    if (text.empty() || par < 0 || par >= doc.Pars.Count) return;
    TPar& p = *doc.Par(par);
    const int32_t n = int32_t(text.size());
    if (p.Length < n) return;
    for (int32_t i = 0; i + n <= p.Length; ++i) {
        bool same = true;
        for (int32_t k = 0; k < n && same; ++k) same = p.CharAt(i + k) == text[size_t(k)];
        if (!same) continue;
        // Whole words: the instance does not continue a word on either side.
        if (i > 0 && IsWordChar(p.CharAt(i - 1)) && IsWordChar(text.front())) continue;
        // An instance is refused only if both characters at the boundary are word characters:
        // "cat" fails in "cats", but "cat " passes in "cat sat".
        if (i + n < p.Length && IsWordChar(p.CharAt(i + n)) && IsWordChar(text.back())) continue;
        TDocRange range;
        MakeDocRange(par, i, par, i + n, range);
        v.Instances->Add(range);
        ++v.InstancesCounter;
        // With the loop's own increment the scan resumes at i + n, so instances never overlap:
        // "--" in "----" matches at 0 and 2.
        i += n - 1;
    }
}

bool SearchInstancesStep(TDoc& doc, int32_t budget) {
    TViewPreviewState& v = ViewPreviewState(doc);
    if (v.InstancesPar < 0) return false;
    const int32_t last = std::min(v.InstancesLastPar, doc.Pars.Count - 1);
    for (int32_t k = 0; k < budget && v.InstancesPar <= last; ++k) {
        // Text hidden under collapsed headings is stepped over.
        if (!doc.IsParHidden(v.InstancesPar)) HighlightParagraph(doc, v.InstancesPar);
        // Hidden paragraphs use up budget too, which bounds every step.
        ++v.InstancesPar;
    }
    if (v.InstancesPar <= last) return true;
    v.InstancesPar = -2;
    if (v.Instances->Count() > 1) doc.Repaint();
    return false;
}

}  // namespace vlx
