// The plain-text reader on arbitrary bytes: the first byte chooses how the
// rest is fed (as the clipboard's UTF-16 block or as a file, whole or in
// small chunks that the reader asks for in turn, as the read buffer does).
// Every paragraph must end in exactly one paragraph mark, none may exceed
// the paragraph length limit, and the recorded encoding and line-end style
// must be codes the writer knows.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "formats/text/text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> input(data + 1, data + size);
    const size_t chunk = (mode & 0x0C) ? size_t(1) << ((mode >> 2) & 3) : 0;

    std::vector<uint8_t> window;
    size_t next = 0;
    TPlainTextInput in;
    if (chunk == 0) {
        in.Pos = input.data();
        in.End = input.data() + input.size();
        in.AtEnd = true;
    } else {
        in.AtEnd = false;
        in.Refill = [&](TPlainTextInput& w) {
            std::vector<uint8_t> rest(w.Pos, w.End);
            const size_t n = std::min(chunk, input.size() - next);
            rest.insert(rest.end(), input.begin() + ptrdiff_t(next), input.begin() + ptrdiff_t(next + n));
            next += n;
            window = std::move(rest);
            w.Pos = window.data();
            w.End = window.data() + window.size();
            w.AtEnd = next >= input.size();
        };
        in.Refill(in);
    }

    TDoc doc;
    TPar* current = doc.Par(0);
    TPlainTextOptions options;
    options.UnicodeBlock = (mode & 1) != 0;
    options.DefaultEncoding = (mode >> 4) - 1;
    if (ReadPlainTextInput(doc, current, in, options) != TPlainTextResult::Read) std::abort();
    if (doc.TextEncoding < 0 || doc.TextEncoding > 11 || doc.TextLineEnd > 3) std::abort();
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        if (par.Length > kMaxTextParLength + 1) std::abort();
        const TPlainText text(par);
        for (int32_t k = 0; k < par.Length; ++k) {
            const bool mark = text.Text[k] == char16_t(kCharParEnd);
            const bool last = k == par.Length - 1;
            if (mark && !last) std::abort();
            if (i + 1 < doc.Pars.Count && last && !mark) std::abort();
        }
    }
    return 0;
}
