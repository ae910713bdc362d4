/*
 * Checks the keystream cipher against a published vector and at the end of its range, and the
 * system random source for differing output. The vector test encrypts in place piece by piece,
 * then runs the cipher once more to get the plaintext back. Key, nonce and texts come from one
 * fixture struct whose constructor fills the key with 0 to 31.
 */
#include "foundation/stream_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vlx {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The keystream example of RFC 8439 (section 2.4.2): block counter 1.
struct TRfcVector {
    TChaChaKey Key{};
    TChaChaNonce Nonce{0, 0, 0, 0, 0, 0, 0, 0x4a, 0, 0, 0, 0};
    std::string Plain =
            "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
            "would be it.";
    std::vector<uint8_t> Cipher = FromHex(
            "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd62b3571639d624e6"
            "5152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab77937365af90bbf74a35be6b4"
            "0b8eedf2785e42874d");
    TRfcVector() {
        for (int i = 0; i < 32; ++i) Key[size_t(i)] = uint8_t(i);
    }
};

TEST(StreamCipher, ChaCha20GivesTheRfcCiphertextInPiecesOfAnySize) {
    const TRfcVector v;
    // Pieces of 7 start inside a 64-byte block and cross its end; 1000 exceeds the text, so it is
    // one call.
    for (const size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)}) {
        SCOPED_TRACE(piece);
        std::vector<uint8_t> data(v.Plain.begin(), v.Plain.end());
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t n = std::min(piece, data.size() - at);
            // The offset counts keystream bytes, so 64 is the start of block 1.
            ASSERT_TRUE(ChaCha20Xor(v.Key, v.Nonce, 64 + at, std::span<uint8_t>(data).subspan(at, n)));
        }
        EXPECT_EQ(data, v.Cipher);
        ASSERT_TRUE(ChaCha20Xor(v.Key, v.Nonce, 64, data));
        EXPECT_EQ(std::string(data.begin(), data.end()), v.Plain);
    }
}

TEST(StreamCipher, AStreamEndsAfter256GiB) {
    const TRfcVector v;
    std::vector<uint8_t> data(80, 0);
    // 2^38 bytes are 2^32 blocks of 64. Starting 16 before that end, 80 bytes would run 64 too
    // far; those 64 must stay untouched.
    EXPECT_FALSE(ChaCha20Xor(v.Key, v.Nonce, (uint64_t(1) << 38) - 16, data));
    EXPECT_TRUE(std::all_of(data.begin() + 16, data.end(), [](uint8_t c) { return c == 0; }));
}

TEST(StreamCipher, SystemRandomFillsTheBuffer) {
    std::vector<uint8_t> a(32, 0), b(32, 0);
    ASSERT_TRUE(FillSystemRandom(a));
    ASSERT_TRUE(FillSystemRandom(b));
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vlx
