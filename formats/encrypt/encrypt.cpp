// Enciphered documents: the PC1 stream cipher, its hash, the COD header, the
// session key, and the MD5, RC4 and AES-128 primitives of the PDF writer.

#include "formats/encrypt/encrypt.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "foundation/exception.h"
#include "foundation/ui_texts.h"
#include "platform/kernel/clock.h"

namespace vlx {

// ------------------------------------------------------------ helpers

bool IsCodHeader(std::span<const uint8_t> firstBytes, int64_t fileSize) {
    // The length is tested before the comparison, which would otherwise read past the end of a
    // short buffer.
    return fileSize >= kCodMinFileSize && firstBytes.size() >= static_cast<size_t>(kCodSignatureSize) &&
           std::memcmp(firstBytes.data(), kCodSignature.data(), kCodSignatureSize) == 0;
}

void WipeString(std::string& text) {
    // Growing to the capacity reuses the block, so the whole of it, including
    // bytes left from an earlier longer content, is wiped.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
}

// ------------------------------------------------------------ TSecretText

TSecretText::TSecretText(std::string_view text) {
    // Reserve first so that the clear text is written once, into a block
    // this object owns and wipes.
    Text.reserve(text.size());
    Text.append(text);
}

// Copies and then wipes the source, because moving a std::string may leave the characters of a
// short text behind in the source's own buffer.
TSecretText::TSecretText(TSecretText&& other) noexcept {
    Text.reserve(other.Text.size());
    Text.append(other.Text);
    other.Wipe();
}

TSecretText& TSecretText::operator=(TSecretText&& other) noexcept {
    // Without this test, assigning an object to itself would wipe the text before it is copied.
    if (this != &other) {
        // Comes before Reserve, which may release the old block: the old text has to be gone from
        // it by then. The append also relies on Text being empty.
        Wipe();
        Text.reserve(other.Text.size());
        Text.append(other.Text);
        other.Wipe();
    }
    return *this;
}

// ------------------------------------------------------------ PC1

namespace {

constexpr uint32_t kPc1MulA = 20021;  // 0x4E35
constexpr uint32_t kPc1MulB = 346;    // 0x015A
// Ten turns around the 16 output bytes, so each of them is written even when the data is empty.
constexpr int32_t kPc1HashExtraRounds = 160;

// A key state in working form. The step works on the words
// w0 = k0·256 + k1 and wi = (k2i·256 + k2i+1) xor w(i-1), rebuilt from the
// key bytes at every step; they are kept here directly. Xoring a byte b into
// all key bytes xors b·257 into every key word, so into wi when i is even.
struct TPc1Words {
    uint16_t W[8];
    uint32_t Sum;
    uint32_t Carry;

    // Each word is the xor of all key words up to its own: key bytes 01 02 03 04 give W[0] =
    // 0x0102 and W[1] = 0x0304 xor 0x0102 = 0x0206.
    explicit TPc1Words(const TPc1KeyState& state) : Sum(state.Sum), Carry(state.Carry) {
        uint16_t prev = 0;
        for (int i = 0; i < 8; ++i) {
            const uint16_t k = static_cast<uint16_t>((state.Key[2 * i] << 8) | state.Key[2 * i + 1]);
            prev = static_cast<uint16_t>(k ^ prev);
            W[i] = prev;
        }
    }
    ~TPc1Words() { WipeBytes(W, sizeof W); }

    // Undoes the chain of the constructor: each key word is its W xor the W before it, so 0x0206
    // xor 0x0102 gives 0x0304 back. The registers are cut to the 16 bits that TPc1KeyState holds.
    void StoreTo(TPc1KeyState& state) const {
        uint16_t prev = 0;
        for (int i = 0; i < 8; ++i) {
            const uint16_t k = static_cast<uint16_t>(W[i] ^ prev);
            prev = W[i];
            state.Key[2 * i] = static_cast<uint8_t>(k >> 8);
            state.Key[2 * i + 1] = static_cast<uint8_t>(k);
        }
        state.Sum = static_cast<uint16_t>(Sum);
        state.Carry = static_cast<uint16_t>(Carry);
    }

    // Only the low 16 bits of the registers and words matter, and the low
    // bits of sums and products depend only on the low bits of their
    // operands: the registers run in 32 bits and are cut down on storing.
    // The sum register's chain is one multiplication and one addition a
    // round.
    uint8_t Keystream() {
        // Sum and Carry run on from one keystream byte to the next, while W is only read here.
        // Calls must therefore follow the order of the bytes, with Feedback after each one.
        uint32_t s = Sum, c = Carry, v = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t x = W[i];
            const uint32_t carry = x * kPc1MulB;
            // Adds the product of this round and that of the round before, which c still holds; c
            // must be replaced only after this line.
            s = s * kPc1MulA + (i * kPc1MulA + carry + c);
            c = carry;
            v ^= (x * kPc1MulA + 1) ^ s;
        }
        Sum = s;
        Carry = c;
        // Folds the 16-bit result into a byte: 0x1234 gives 0x12 xor 0x34 = 0x26.
        return static_cast<uint8_t>((v >> 8) ^ v);
    }

    void Feedback(uint8_t byte) {
        // Puts the byte into both halves of the word, 0x5A becoming 0x5A5A. In the words with odd
        // index the mask would enter an even number of times and cancel out, so they are left
        // alone.
        const auto m = static_cast<uint16_t>(byte * 0x0101);
        W[0] ^= m;
        W[2] ^= m;
        W[4] ^= m;
        W[6] ^= m;
    }
};

// Both passes over a buffer in one loop: pass 1's keystream byte does not
// depend on the byte it enciphers, and neither does pass 2's, so the two
// states' register chains run side by side. Each pass feeds back the byte
// on its plaintext side (its input when enciphering, its output when
// deciphering), so each state depends only on its own stream. The checksum
// collects the document's plaintext.
template <bool Decipher>
void Pc1Run(TPc1Cipher& cipher, std::span<uint8_t> buffer) {
    // Works on local copies of both states and stores them back after the loop, so a text may be
    // passed in pieces of any length and gives the same result as in one call.
    TPc1Words a(cipher.A), b(cipher.B);
    uint8_t* checksum = cipher.Checksum.data();
    int32_t index = cipher.ChecksumIndex;
    for (uint8_t& byte : buffer) {
        // Both keystream bytes are drawn before any feedback. When deciphering, the bytes to feed
        // back are not known until these two have been applied.
        const uint8_t keyA = a.Keystream();
        const uint8_t keyB = b.Keystream();
        uint8_t plain, middle;
        if (Decipher) {
            // Takes off the second pass first. With keyA 0x0F and keyB 0xF0, plain 0x41 is
            // enciphered by way of 0x4E to 0xBE, and here 0xBE goes back by way of 0x4E to 0x41.
            middle = static_cast<uint8_t>(byte ^ keyB);
            plain = static_cast<uint8_t>(middle ^ keyA);
            byte = plain;
        } else {
            plain = byte;
            middle = static_cast<uint8_t>(plain ^ keyA);
            byte = static_cast<uint8_t>(middle ^ keyB);
        }
        // State a is fed the plaintext and state b the byte between the passes. Both directions
        // have the same two values at hand, which keeps their states in step.
        a.Feedback(plain);
        b.Feedback(middle);
        // Byte n of the text goes into slot n mod 16, so the 17th byte is xored into slot 0 again.
        // The index is kept between calls.
        checksum[index] ^= plain;
        index = (index + 1) & 15;
    }
    a.StoreTo(cipher.A);
    b.StoreTo(cipher.B);
    cipher.ChecksumIndex = index;
}

}  // namespace

// Clears the registers too, because a key gives the same stream again only from the same starting
// registers.
void TPc1KeyState::SetKey(const TCodKey& key) {
    Key = key;
    Sum = 0;
    Carry = 0;
}

void TPc1KeyState::Wipe() {
    WipeBytes(Key.data(), Key.size());
    Sum = 0;
    Carry = 0;
}

// One pass for a single byte. It advances the registers but leaves the key bytes alone, so the
// caller must pass the plaintext byte to Pc1Feedback before the next call. As the keystream is
// xored in, the same function enciphers and deciphers.
uint8_t Pc1CipherByte(uint8_t byte, TPc1KeyState& state) {
    TPc1Words words(state);
    const uint8_t out = static_cast<uint8_t>(byte ^ words.Keystream());
    state.Sum = static_cast<uint16_t>(words.Sum);
    state.Carry = static_cast<uint16_t>(words.Carry);
    return out;
}

void Pc1Feedback(uint8_t byte, TPc1KeyState& state) {
    // The same change as TPc1Words::Feedback, made on the key bytes themselves.
    for (uint8_t& k : state.Key) k ^= byte;
}

// Runs the cipher from a fixed state, feeds it the data and collects keystream bytes in a ring of
// 16. With more than 16 bytes of data the earlier outputs are overwritten, but the data behind
// them lives on in the state.
TCodKey Pc1Hash(std::span<const uint8_t> data) {
    TPc1KeyState start;
    start.SetKey(kPc1HashInitialState);
    TPc1Words words(start);
    TCodKey out{};
    size_t j = 0;
    for (const uint8_t d : data) {
        // Drawn before the data byte is fed in, so a byte affects only later outputs; the extra
        // rounds below carry the last one into the result.
        out[j] = words.Keystream();
        words.Feedback(d);
        j = (j + 1) & 15;
    }
    for (int32_t round = 0; round < kPc1HashExtraRounds; ++round) {
        // The old output byte is saved since the next line replaces it, and is then fed back in
        // place of data. The slot runs on from the data: after 20 bytes the first extra round
        // writes slot 4.
        const uint8_t e = out[j];
        out[j] = words.Keystream();
        words.Feedback(e);
        j = (j + 1) & 15;
    }
    return out;
}

void TPc1Cipher::Encipher(std::span<uint8_t> buffer) { Pc1Run<false>(*this, buffer); }

void TPc1Cipher::Decipher(std::span<uint8_t> buffer) { Pc1Run<true>(*this, buffer); }

// Gives both passes the same key and leaves the checksum and its index as they are, unlike
// SetFileKeys.
void TPc1Cipher::SetKeyFromData(std::span<const uint8_t> data) {
    TCodKey key = Pc1Hash(data);
    A.SetKey(key);
    B.SetKey(key);
    WipeBytes(key.data(), key.size());
}

// Starts a new stream: the checksum begins anew, so that it covers only what passes through the
// cipher after this call.
void TPc1Cipher::SetFileKeys(const TCodKey& keyA, const TCodKey& keyB) {
    A.SetKey(keyA);
    B.SetKey(keyB);
    ResetChecksum();
}

void TPc1Cipher::ResetChecksum() {
    Checksum.fill(0);
    ChecksumIndex = 0;
}

void TPc1Cipher::Wipe() {
    A.Wipe();
    B.Wipe();
    WipeBytes(Checksum.data(), Checksum.size());
    ChecksumIndex = 0;
}

// ------------------------------------------------------------ the manager

TCodKey CodPasswordKey(std::string_view password, const std::function<void(int32_t round)>& onRound) {
    // One hash of the password, then kCodPasswordRounds hashes of the result. The count belongs to
    // the file format: with another one, existing files would give a different key.
    TCodKey d = Pc1Hash(password);
    for (int32_t round = 1; round <= kCodPasswordRounds; ++round) {
        const TCodKey next = Pc1Hash(d);
        d = next;
        if (onRound) onRound(round);
    }
    return d;
}

TEncryptionManager::TEncryptionManager() {
    // The session key only has to be unknown outside this process: the
    // system's random source gives that; the clock is the fallback.
    if (!FillSystemRandom(SessionSeed)) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
        // Each count takes eight bytes, so the second starts at offset 8 and leaves the first
        // whole. A failing random source is tolerated here, whereas MakeHeader throws.
        std::memcpy(SessionSeed.data(), &now, sizeof now);
        std::memcpy(SessionSeed.data() + 8, &wall, sizeof wall);
    }
}

TEncryptionManager::~TEncryptionManager() {
    Cipher.Wipe();
    WipeBytes(EntropyPool.data(), EntropyPool.size());
    WipeBytes(SessionSeed.data(), SessionSeed.size());
}

void TEncryptionManager::AddEntropy(uint8_t byte) {
    // Xoring keeps what earlier bytes put into the slot. The index goes from 31 back to 0, so the
    // pool is filled as a ring.
    EntropyPool[EntropyIndex] ^= static_cast<uint8_t>(byte ^ static_cast<uint8_t>(GetTickCount()));
    EntropyIndex = (EntropyIndex + 1) & 31;
}

void TEncryptionManager::MakeHeader(std::span<uint8_t, kCodHeaderSize> header, std::string_view password,
                                    bool showProgress) {
    // File keys: the system's random bytes xor the hash of the pool's half,
    // so that they never depend on the pool alone (it is all zeros until the
    // user has typed or moved the mouse).
    std::array<uint8_t, 2 * kCodKeySize> random{};
    // Thrown before the header or the cipher is touched, so both are unchanged on failure.
    if (!FillSystemRandom(random)) throw Exception(Txt(TText::RandomSourceFailed));
    // Each half of the pool goes into one key: bytes 0 to 15 into the first, 16 to 31 into the
    // second.
    TCodKey key1 = Pc1Hash(std::span<const uint8_t>(EntropyPool.data(), 16));
    TCodKey key2 = Pc1Hash(std::span<const uint8_t>(EntropyPool.data() + 16, 16));
    for (int i = 0; i < kCodKeySize; ++i) {
        key1[i] ^= random[i];
        key2[i] ^= random[kCodKeySize + i];
    }
    WipeBytes(random.data(), random.size());

    std::memcpy(header.data(), kCodSignature.data(), kCodSignatureSize);
    // The keys stand in the header in clear until the Encipher calls below; the header must not be
    // written out before this method returns.
    std::memcpy(header.data() + kCodFileKey1Offset, key1.data(), kCodKeySize);
    std::memcpy(header.data() + kCodFileKey2Offset, key2.data(), kCodKeySize);

    TEncryptionProgress& progress = EncryptionProgress();
    // Without a BeginProgress callback the other two are not called either, so an end is not
    // reported without a start.
    const bool show = showProgress && progress.BeginProgress;
    if (show) progress.BeginProgress(kCodPasswordRounds, TxtW(TText::InitializingEncryption));
    TCodKey d = CodPasswordKey(password, [&](int32_t round) {
        if (show && progress.SetProgress) progress.SetProgress(round);
    });
    if (show && progress.EndProgress) progress.EndProgress(false);

    // The password key serves both passes, for the two file keys only. The two Encipher calls form
    // one continuous stream, so OpenHeader has to decipher the keys in the same order without
    // setting keys in between.
    Cipher.SetFileKeys(d, d);
    Cipher.Encipher(header.subspan(kCodFileKey1Offset, kCodKeySize));
    Cipher.Encipher(header.subspan(kCodFileKey2Offset, kCodKeySize));
    // From here the cipher is ready for the document's text. Setting the keys also drops the
    // header keys from the checksum, which the Encipher calls above have added to it.
    Cipher.SetFileKeys(key1, key2);
    WipeBytes(d.data(), d.size());
    WipeBytes(key1.data(), key1.size());
    WipeBytes(key2.data(), key2.size());
}

bool TEncryptionManager::OpenHeader(std::span<const uint8_t, kCodHeaderSize> header, std::string_view password) {
    // Returns before the cipher is changed, so a document without the signature leaves its keys as
    // they were.
    if (std::memcmp(header.data(), kCodSignature.data(), kCodSignatureSize) != 0) return false;
    TCodKey d = CodPasswordKey(password);
    std::array<uint8_t, 2 * kCodKeySize> keys;
    // Copies both keys in one go, which requires the second to follow the first directly in the
    // header. The header itself stays enciphered.
    std::memcpy(keys.data(), header.data() + kCodFileKey1Offset, keys.size());
    Cipher.SetFileKeys(d, d);
    Cipher.Decipher(std::span<uint8_t>(keys.data(), kCodKeySize));
    Cipher.Decipher(std::span<uint8_t>(keys.data() + kCodKeySize, kCodKeySize));
    TCodKey key1, key2;
    std::memcpy(key1.data(), keys.data(), kCodKeySize);
    std::memcpy(key2.data(), keys.data() + kCodKeySize, kCodKeySize);
    // Mirrors the end of MakeHeader: file keys set and checksum empty, ready for the first byte of
    // text.
    Cipher.SetFileKeys(key1, key2);
    WipeBytes(d.data(), d.size());
    WipeBytes(keys.data(), keys.size());
    WipeBytes(key1.data(), key1.size());
    WipeBytes(key2.data(), key2.size());
    // Says only that the signature matched. A wrong password gives other file keys and shows up
    // later, when VerifyCheckValue compares the checksum.
    return true;
}

// Works on copies, so the running cipher is not disturbed. The pending bytes are counted as if
// they had already passed through it: with the index at 14, three of them go into slots 14, 15 and
// 0.
TCodKey TEncryptionManager::CheckValue(std::span<const uint8_t> pending) const {
    TCodKey checksum = Cipher.Checksum;
    int32_t index = Cipher.ChecksumIndex;
    for (const uint8_t byte : pending) {
        checksum[index] ^= byte;
        index = (index + 1) & 15;
    }
    const TCodKey value = Pc1Hash(checksum);
    WipeBytes(checksum.data(), checksum.size());
    return value;
}

bool TEncryptionManager::VerifyCheckValue(std::span<const uint8_t, kCodCheckValueSize> stored) {
    // Must come before the Decipher call, which adds the plaintext of the check value to the
    // checksum and would change the expected value. The call is meant for the point where the
    // whole text has been deciphered, and it advances the cipher.
    const TCodKey expected = CheckValue();
    TCodKey value;
    std::memcpy(value.data(), stored.data(), value.size());
    Cipher.Decipher(value);
    uint8_t difference = 0;
    // Gathers the differences of all bytes instead of stopping at the first, so the time taken
    // does not tell how many bytes matched.
    for (size_t i = 0; i < value.size(); ++i) difference |= static_cast<uint8_t>(value[i] ^ expected[i]);
    return difference == 0;
}

// Sets up a new cipher from the seed on each call, so texts can be deciphered in any order. The
// result is as long as the text and may contain zero bytes, so it must be handled by its size.
std::string TEncryptionManager::EncipherSessionText(std::string_view text) const {
    TPc1Cipher session;
    session.SetKeyFromData(SessionSeed);
    std::string out(text);
    session.Encipher(std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()));
    return out;
}

TSecretText TEncryptionManager::DecipherSessionText(std::string_view sessionText) const {
    TPc1Cipher session;
    session.SetKeyFromData(SessionSeed);
    // The enciphered text is copied first and deciphered in place, so the clear text is written
    // only into the block that TSecretText owns.
    TSecretText out(sessionText);
    session.Decipher(out.Bytes());
    return out;
}

TEncryptionManager& EncryptionManager() {
    // Built on the first call and then shared by all callers, its Cipher included: another
    // MakeHeader or OpenHeader replaces the keys of a document still being processed.
    static TEncryptionManager manager;
    return manager;
}

TEncryptionProgress& EncryptionProgress() {
    static TEncryptionProgress progress;
    return progress;
}

// ------------------------------------------------------------ MD5

namespace {

constexpr uint32_t kMd5Sines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr uint8_t kMd5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the shifts in the
// table run from 4 to 23.
inline uint32_t Rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

TMd5::TMd5() : State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, Pending{} {}

void TMd5::Block(const uint8_t* block) {
    uint32_t m[16];
    // Puts the words together low byte first on any machine: bytes 01 02 03 04 become 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(block[4 * i + 2]) << 16) | (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = State[0], b = State[1], c = State[2], d = State[3];
    // Each group of 16 steps reads all 16 words once, in an order of its own: g starts with 1, 6,
    // 11 at step 16 and with 5, 8, 11 at step 32.
    for (uint32_t i = 0; i < 64; ++i) {
        uint32_t f, g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32_t next = b + Rotl(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // The block's result is added to the previous state and does not replace it, which chains the
    // blocks together.
    State[0] += a;
    State[1] += b;
    State[2] += c;
    State[3] += d;
}

void TMd5::Update(std::span<const uint8_t> data) {
    Length += data.size();
    size_t pos = 0;
    if (PendingSize != 0) {
        // Fills up the block left from earlier calls first. With 60 bytes pending and 10 new ones,
        // 4 complete the block and the other 6 become the new pending bytes.
        const size_t take = std::min(data.size(), sizeof Pending - PendingSize);
        std::memcpy(Pending + PendingSize, data.data(), take);
        PendingSize += take;
        pos = take;
        if (PendingSize < sizeof Pending) return;
        Block(Pending);
        PendingSize = 0;
    }
    for (; pos + 64 <= data.size(); pos += 64) Block(data.data() + pos);
    if (pos < data.size()) {
        std::memcpy(Pending, data.data() + pos, data.size() - pos);
        PendingSize = data.size() - pos;
    }
}

TMd5Digest TMd5::Final() {
    // Read before the padding goes through Update, which adds to Length as well.
    const uint64_t bits = Length * 8;
    uint8_t tail[72] = {0x80};
    // Pads so that the eight length bytes end a block: 10 pending bytes need 46 and fill one
    // block, 60 need 60 and fill two. The longest case, 56 pending, needs 64 + 8 bytes, just the
    // size of tail.
    const size_t padding = (PendingSize < 56 ? 56 : 120) - PendingSize;
    for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (8 * i));
    // Leaves nothing pending, so State now holds the digest. It is not reset, so another message
    // needs a new object.
    Update(std::span<const uint8_t>(tail, padding + 8));
    TMd5Digest out;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(State[i] >> (8 * k));
    WipeBytes(Pending, sizeof Pending);
    return out;
}

void Md5Digest(std::span<const uint8_t> data, std::span<uint8_t, 16> out) {
    const TMd5Digest digest = Md5Digest(data);
    std::memcpy(out.data(), digest.data(), digest.size());
}

TMd5Digest Md5Digest(std::span<const uint8_t> data) {
    TMd5 md5;
    md5.Update(data);
    return md5.Final();
}

// ------------------------------------------------------------ RC4

namespace {

struct TRc4State {
    uint8_t S[256];
};

// The schedule belongs to the thread: setting the key, using it and freeing it must happen on the
// same one.
thread_local std::unique_ptr<TRc4State> Rc4Scheduled;

}  // namespace

void Rc4SetKey(std::span<const uint8_t> key) {
    if (!Rc4Scheduled) Rc4Scheduled = std::make_unique<TRc4State>();
    uint8_t* s = Rc4Scheduled->S;
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    // An empty key leaves the table in plain order; going on would divide by zero in the remainder
    // below.
    if (key.empty()) return;
    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        // The key is repeated over the 256 steps, so with five bytes step 7 uses key[2]; j wraps
        // at 256 through its type.
        j = static_cast<uint8_t>(j + s[i] + key[i % key.size()]);
        std::swap(s[i], s[j]);
    }
}

void Rc4Crypt(std::span<uint8_t> buffer) {
    // Without a key set on this thread the buffer is left unchanged.
    if (!Rc4Scheduled) return;
    // Works on a copy, so each call starts the keystream from the beginning. A text has to be
    // passed whole, and a second call on the result restores it.
    TRc4State work = *Rc4Scheduled;
    uint8_t i = 0, j = 0;
    for (uint8_t& byte : buffer) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + work.S[i]);
        std::swap(work.S[i], work.S[j]);
        byte ^= work.S[static_cast<uint8_t>(work.S[i] + work.S[j])];
    }
    WipeBytes(work.S, sizeof work.S);
}

void Rc4Free() {
    if (!Rc4Scheduled) return;
    // The table is wiped before its memory is released; afterwards Rc4SetKey must run again before
    // Rc4Crypt has any effect.
    WipeBytes(Rc4Scheduled->S, sizeof Rc4Scheduled->S);
    Rc4Scheduled.reset();
}

// ------------------------------------------------------------ AES-128

namespace {

constexpr uint8_t kAesSbox[256] = {
        0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82,
        0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26,
        0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96,
        0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0,
        0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb,
        0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f,
        0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff,
        0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
        0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32,
        0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d,
        0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6,
        0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e,
        0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e,
        0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f,
        0xb0, 0x54, 0xbb, 0x16};

// Doubles a byte in the field AES calculates in: 0x57 gives 0xAE, and 0xAE, whose top bit is set,
// gives 0x5C xor 0x1B = 0x47.
inline uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

// The eleven round keys of AES-128, 176 bytes.
struct TAesRoundKeys {
    uint8_t Bytes[176];

    explicit TAesRoundKeys(std::span<const uint8_t, 16> key) {
        std::memcpy(Bytes, key.data(), 16);
        uint8_t rcon = 1;
        // Each four-byte word is the word 16 bytes back xor the word just before it, so the keys
        // can only be built in ascending order.
        for (int i = 16; i < 176; i += 4) {
            uint8_t t[4] = {Bytes[i - 4], Bytes[i - 3], Bytes[i - 2], Bytes[i - 1]};
            if (i % 16 == 0) {
                // Saved because t[0] is overwritten before the rotation needs it for t[3].
                const uint8_t first = t[0];
                t[0] = static_cast<uint8_t>(kAesSbox[t[1]] ^ rcon);
                t[1] = kAesSbox[t[2]];
                t[2] = kAesSbox[t[3]];
                t[3] = kAesSbox[first];
                rcon = XTime(rcon);
            }
            for (int k = 0; k < 4; ++k) Bytes[i + k] = static_cast<uint8_t>(Bytes[i - 16 + k] ^ t[k]);
        }
    }
    ~TAesRoundKeys() { WipeBytes(Bytes, sizeof Bytes); }
};

// Enciphers one 16-byte block in place (state in column order, as FIPS 197
// lays out the input bytes).
void AesEncryptInPlace(const TAesRoundKeys& keys, uint8_t* s) {
    for (int i = 0; i < 16; ++i) s[i] ^= keys.Bytes[i];
    for (int round = 1; round <= 10; ++round) {
        // A separate block is needed, since the row shift reads bytes from columns that writing in
        // place would already have changed.
        uint8_t t[16];
        // SubBytes and ShiftRows: row r of column c comes from column c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) t[4 * c + r] = kAesSbox[s[4 * ((c + r) & 3) + r]];
        // The last round leaves out the column mixing, as AES prescribes.
        if (round != 10) {
            for (int c = 0; c < 4; ++c) {
                uint8_t* col = t + 4 * c;
                const uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                const uint8_t all = static_cast<uint8_t>(a0 ^ a1 ^ a2 ^ a3);
                // a0 xor all leaves a1 ^ a2 ^ a3, and the doubled a0 ^ a1 makes that 2·a0 ^ 3·a1 ^
                // a2 ^ a3, the mixing sum with one doubling per byte.
                col[0] = static_cast<uint8_t>(a0 ^ all ^ XTime(static_cast<uint8_t>(a0 ^ a1)));
                col[1] = static_cast<uint8_t>(a1 ^ all ^ XTime(static_cast<uint8_t>(a1 ^ a2)));
                col[2] = static_cast<uint8_t>(a2 ^ all ^ XTime(static_cast<uint8_t>(a2 ^ a3)));
                col[3] = static_cast<uint8_t>(a3 ^ all ^ XTime(static_cast<uint8_t>(a3 ^ a0)));
            }
        }
        const uint8_t* roundKey = keys.Bytes + 16 * round;
        for (int i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(t[i] ^ roundKey[i]);
    }
}

}  // namespace

void AesEncryptBlock(std::span<const uint8_t, 16> key, std::span<const uint8_t, 16> in, std::span<uint8_t, 16> out) {
    const TAesRoundKeys keys(key);
    // Enciphering in a local block allows in and out to be the same memory.
    uint8_t block[16];
    std::memcpy(block, in.data(), 16);
    AesEncryptInPlace(keys, block);
    std::memcpy(out.data(), block, 16);
}

// Block 0 of the buffer holds the initialization vector and is only read; blocks 1 to blockCount
// are enciphered in place. The buffer must have 16 · (blockCount + 1) bytes: for two blocks 48, of
// which bytes 16 to 47 change. Padding is up to the caller.
void AesCbcEncrypt(uint8_t* buffer, int32_t blockCount, std::span<const uint8_t, 16> key) {
    if (buffer == nullptr || blockCount <= 0) return;
    const TAesRoundKeys keys(key);
    for (int32_t b = 1; b <= blockCount; ++b) {
        uint8_t* block = buffer + 16 * static_cast<size_t>(b);
        const uint8_t* previous = block - 16;
        // The previous block is already enciphered here, except for the vector, so the blocks have
        // to be taken in ascending order.
        for (int i = 0; i < 16; ++i) block[i] ^= previous[i];
        AesEncryptInPlace(keys, block);
    }
}

}  // namespace vlx
