#include "ui/shell/section_commands.h"

#include <algorithm>
#include "document/command_entry.h"

#include "document/document.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"

namespace vlx {

namespace {

struct TPanelSection {
    const TDoc* Doc = nullptr;
    int32_t Section = -1;
};

TPanelSection& PanelSection() {
    static TPanelSection current;
    return current;
}

// The index of the section whose break ends the caret's paragraph; -1 when
// no break ends it.
int32_t CaretBreakSection(TDoc& doc) {
    const int32_t par = doc.Caret.Par;
    if (par < 0 || par >= doc.Pars.Count) return -1;
    const TSection* section = doc.Par(par)->SectionBreak();
    return section ? doc.Sections.IndexOf(section) : -1;
}

// Code 45: section target takes the formatting of section source. Nothing
// happens without both (the first section has no previous one, the last
// no next one).
void MergeSections(TDoc& doc, int32_t target, int32_t source) {
    const int32_t count = doc.Sections.Count;
    if (target < 0 || source < 0 || target >= count || source >= count || target == source) return;
    doc.Perform(kCmdAssignSectionFormat, target, 0, 0, 0, source);
}

// "Delete section": the section's text goes as one deletion. The only
// section of the document keeps its formatting and loses its text.
void DeleteSection(TDoc& doc, int32_t index) {
    if (index < 0 || index >= doc.Sections.Count) return;
    doc.RebuildSectionIndex();
    const TSection& section = *doc.Sections.Item(index);
    const int32_t first = section.FirstPar;
    const int32_t last = section.LastPar;
    if (first < 0 || last < first || last >= doc.Pars.Count) return;
    TDocPos start{first, 0, 0, 0};
    TDocPos end{last, std::max(doc.Par(last)->Length - 1, 0), 0, 0};
    if (doc.Par(last)->SectionBreak() && last + 1 < doc.Pars.Count) {
        // A section with a break after it goes with its break.
        end = TDocPos{last + 1, 0, 0, 0};
    } else if (index > 0 && first > 0) {
        // The last section goes with the break in front of it: the text
        // before it joins the document's last section, which takes that
        // text's formatting.
        start = TDocPos{first - 1, std::max(doc.Par(first - 1)->Length - 1, 0), 0, 0};
    }
    if (start.Par == end.Par && start.Offset == end.Offset) return;
    doc.Perform(kCmdDeleteText, 0, 0, 0, reinterpret_cast<intptr_t>(&end), reinterpret_cast<intptr_t>(&start));
    PlayEventSound(kSoundDeleteSection);
}

}  // namespace

int32_t SectionsPanelCurrent(const TDoc& doc) {
    const TPanelSection& current = PanelSection();
    if (current.Doc != &doc || current.Section >= doc.Sections.Count) return -1;
    return current.Section;
}

void SetSectionsPanelCurrent(const TDoc* doc, int32_t section) { PanelSection() = {doc, doc ? section : -1}; }

bool RunSectionCommand(TCommandManager& /*manager*/, TDoc& doc, int32_t id) {
    switch (id) {
        case 15641:
        case 15642: {
            const int32_t here = CaretBreakSection(doc);
            if (here < 0 || here + 1 >= doc.Sections.Count) return true;
            if (id == 15641)
                MergeSections(doc, here, here + 1);
            else
                MergeSections(doc, here + 1, here);
            return true;
        }
        case 15650:
        case 15651:
        case 15652:
        case 15653: {
            const int32_t here = CaretBreakSection(doc);
            if (here < 0) return true;
            doc.Perform(kCmdChangeSectionBreak, doc.Caret.Par, 0, 0, 0, id - 15650);
            SetSectionsPanelCurrent(&doc, here);
            return true;
        }
        case 15662:
        case 15663: {
            const int32_t current = SectionsPanelCurrent(doc);
            if (current < 0) return true;
            MergeSections(doc, current, id == 15662 ? current - 1 : current + 1);
            return true;
        }
        case 15664: DeleteSection(doc, SectionsPanelCurrent(doc)); return true;
        default: return false;
    }
}

}  // namespace vlx
