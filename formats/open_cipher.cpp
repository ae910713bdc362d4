// The enciphered-document steps of opening. The encryption manager does not
// exist yet: no password can be settled, so enciphered documents cannot be
// opened, and nothing is deciphered.

#include "formats/open.h"

namespace vlx {

bool PromptDocumentPassword(TDoc&, TDocReadState&) { return false; }

bool VerifyEncipheredFile(TDocReadState&, std::u16string_view) { return false; }

void DecipherReadChunk(TDocReadState&, uint8_t*, int32_t) {}

}  // namespace vlx
