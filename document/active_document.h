#pragma once
// What the document asks of the windows above it: whether it is the active
// document, and a refresh of the interface. The document dispatcher and the
// main window set these at start-up; while they are not set, no document is
// active and a refresh request is only counted (TDoc::ViewRequests).

#include <functional>

namespace vlx {

class TDoc;

extern std::function<bool(const TDoc& doc)> IsActiveDocumentHook;
extern std::function<void()> UiRefreshHook;
// Before a jump to a link or bookmark target (TDoc::FollowIntoOtherPane):
// a split window whose panes follow jumps makes its other pane the live
// one. The split view sets it; while unset nothing happens.
std::function<void(TDoc& doc)>& FollowIntoOtherPaneHook();

}  // namespace vlx
