// The "Word count" message: the statistics of the selection, or of the
// body and the notes, with the document's file, format and dates.

#include "editing/document_statistics.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "document/document.h"
#include "document/selection.h"
#include "document/statistics.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/locale/localeinfo.h"

namespace vlx {

namespace {

// Builds the word-count message as one string, in a fixed order: an optional selection line, an
// optional page count, the block of figures, then the dates and the name of the last saver.
// StatisticsMessage first has the document fill a DocStatistics, then passes its numbers through
// the small formatting helpers into the localised templates. ShowStatistics converts the finished
// UTF-16 text to UTF-8 for the message box.
std::u16string Thousands(int32_t n) { return Utf8ToUtf16(FormatThousands(n)); }

// Zero flags and a null picture select the system locale's default date and time formats. The
// buffers start zeroed, so they read as empty strings if a call writes nothing.
std::u16string DateTimeText(TDateTime t) {
    const SYSTEMTIME st = DateTimeToSystemTime(t);
    char16_t date[128] = {};
    char16_t time[128] = {};
    GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, nullptr, date, 128);
    GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, nullptr, time, 128);
    return std::u16string(date) + u' ' + time;
}

std::u16string FormatName(int32_t format, int32_t encoding) {
    // The format code is the index here, so the order of the names must match the codes.
    static constexpr TText kNames[] = {TText::FormatNameRtf, TText::FormatNameDoc, TText::FormatNameDocx,
                                       TText::FormatNameOdt, TText::FormatNameCod, TText::FormatNameWri,
                                       TText::FormatNameTxt};
    // With seven names, codes 0 to 6 pass; -1 or 7 yields an empty name instead of reading outside
    // the table.
    if (format < 0 || format >= int32_t(std::size(kNames))) return {};
    std::u16string name = TxtW(kNames[format]);
    // The encodings have no names of their own yet: the code is shown.
    if (format == kFormatTxt) name = FormatW(u"%s / %s", {name, IntToStrW(encoding)});
    return name;
}

}  // namespace

std::u16string StatisticsMessage(TDoc& doc, std::u16string* caption) {
    DocStatistics s;
    doc.Statistics(true, s);
    std::u16string text;
    if (doc.HasSelection()) text += FormatW(TxtW(TText::StatisticsFragments), {doc.Selection->Count()});
    if (doc.ViewMode == kViewPrintLayout) text += FormatW(TxtW(TText::StatisticsPages), {Thousands(s.Pages)});

    std::u16string size = TxtW(TText::StatisticsUnsaved);
    if (!doc.FileName.empty()) {
        // A negative size means the file could not be measured, and the stored size is shown
        // instead; 0 counts as a real size.
        const int64_t bytes = GetFileSizeByName(doc.FileName);
        size = FormatW(TxtW(TText::StatisticsBytes),
                       {Utf8ToUtf16(FormatThousands(bytes >= 0 ? bytes : doc.StoredFileSize))});
    }
    // The arguments fill the template by position, so their order must change together with the
    // text.
    text += FormatW(TxtW(TText::StatisticsBody),
                    {Thousands(s.Words), Thousands(s.Sentences), Thousands(s.CharsWithoutSpaces),
                     Thousands(s.CharsWithSpaces), Thousands(s.Paragraphs), Thousands(s.Lines), s.Footnotes, s.Endnotes,
                     s.Tables, s.Pictures, size, FormatName(doc.Format, doc.TextEncoding)});

    std::u16string block = FormatW(TxtW(TText::StatisticsCreated), {DateTimeText(doc.Props.CreationTime)});
    // A zero modification time counts as unset, and one equal to the creation time would only
    // repeat the line above.
    if (doc.Props.ModificationTime != 0 && doc.Props.ModificationTime != doc.Props.CreationTime)
        block += u'\r' + FormatW(TxtW(TText::StatisticsModified), {DateTimeText(doc.Props.ModificationTime)});
    if (!doc.FileName.empty())
        block += u'\r' + FormatW(TxtW(TText::StatisticsLastSavedBy),
                                 {doc.Props.LastSavedBy.empty() ? doc.Props.Author : doc.Props.LastSavedBy});
    text += u"\r\r" + block;

    // The caption is optional, and a selection takes precedence over header or footer text.
    if (caption)
        *caption = TxtW(doc.HasSelection()     ? TText::StatisticsSelectionCaption
                        : doc.HeaderFooterText ? TText::StatisticsHeaderFooterCaption
                                               : TText::StatisticsDocumentCaption);
    return text;
}

void ShowStatistics(TDoc& doc) {
    std::u16string caption;
    const std::u16string text = StatisticsMessage(doc, &caption);
    ShowMsg(Utf16ToUtf8(text), kMsgInformation, kButtonsOK);
}

}  // namespace vlx
