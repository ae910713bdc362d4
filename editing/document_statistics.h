#pragma once
// The "Word count" command: the document's statistics (TDoc::Statistics,
// document/statistics.h) as a message.

#include <string>

namespace vlx {

class TDoc;

// The text of the "Word count" message and, when asked, its caption.
std::u16string StatisticsMessage(TDoc& doc, std::u16string* caption);
// Shows the "Word count" message.
void ShowStatistics(TDoc& doc);

}  // namespace vlx
