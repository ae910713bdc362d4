// Stand-in until document windows exist: no document is ever open and
// opening a file in the program does nothing. The extension tests are the
// real ones.

#include "ui/docwindow/doc_dispatcher.h"

#include <initializer_list>

namespace vlx {

namespace {

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool HasExtension(std::u16string_view name, std::initializer_list<std::u16string_view> extensions) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || name.find(u'/', dot) != std::u16string_view::npos) return false;
    const std::u16string_view ext = name.substr(dot);
    for (std::u16string_view e : extensions) {
        if (e.size() != ext.size()) continue;
        bool same = true;
        for (size_t i = 0; i < e.size() && same; ++i) same = LowerAscii(ext[i]) == e[i];
        if (same) return true;
    }
    return false;
}

}  // namespace

void TDocDispatcher::OpenFile(std::u16string_view) {}

TDocDispatcher* DocDispatcher() {
    static TDocDispatcher dispatcher;
    return &dispatcher;
}

TDoc* FindOpenDocument(std::u16string_view, bool) { return nullptr; }

void ActivateDocument(TDoc*) {}

bool IsDocumentFile(std::u16string_view name) {
    return HasExtension(name, {u".rtf", u".doc", u".docx", u".odt", u".cod", u".wri", u".txt"});
}

bool IsPictureFile(std::u16string_view name) {
    return HasExtension(name, {u".bmp", u".dib", u".emf", u".wmf", u".png", u".gif", u".svg", u".jpg", u".jpeg",
                               u".jpe", u".tif", u".tiff", u".ico"});
}

bool IsSafeToOpenFile(std::u16string_view name) {
    return HasExtension(name, {u".htm", u".html", u".xml", u".php", u".wav", u".wmv", u".avi", u".mp3", u".mpg",
                               u".mpeg"});
}

}  // namespace vlx
