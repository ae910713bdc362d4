/*
 * Checks the PC1 cipher and its hash against a plainly written reference, then whole COD files,
 * the session form of passwords, the wiping of secrets, and MD5, RC4 and AES against published
 * vectors. The COD tests go through the one shared EncryptionManager(): MakeHeader or OpenHeader
 * keys its cipher, and Encipher, Decipher and the check value then carry on that single stream.
 * The order is therefore fixed as header, body from front to back, check value. A test that
 * changes the manager's pool or the progress hooks has to keep later tests in mind.
 */
#include "formats/encrypt/encrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/ui_texts.h"

namespace vlx {
namespace {

using TBytes = std::vector<uint8_t>;

// Reads two digits at a time. At a blank, stepping back one and then forward two moves on by one,
// so blanks may stand between pairs but not inside one. An odd last digit is dropped.
TBytes FromHex(std::string_view hex) {
    TBytes out;
    // Setting bit 0x20 turns a capital into its small letter, so 'A' and 'a' both give 10. Other
    // characters are not rejected.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

std::string ToHex(std::span<const uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run and
// platform and a failure can be repeated.
TBytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    TBytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// The same seed gives the same two keys, so two ciphers made with it can serve as the writing and
// the reading end.
TPc1Cipher KeyedCipher(uint32_t seed) {
    TPc1Cipher cipher;
    TCodKey a, b;
    const TBytes r = RandomBytes(32, seed);
    std::memcpy(a.data(), r.data(), 16);
    std::memcpy(b.data(), r.data() + 16, 16);
    cipher.SetFileKeys(a, b);
    return cipher;
}

// The PC1 step and the two passes written out as plainly as possible, to
// check the cipher's working form against.
struct TRefState {
    // The key is read as eight words, high byte first. It changes only through RefFeedback, while
    // S and C change within RefCipherByte and carry over from one byte to the next.
    uint8_t K[16];
    uint16_t S = 0, C = 0;
};

// The result is the input XORed with a byte drawn from the state alone, so the same step enciphers
// and deciphers. What differs between the two directions is which byte is the plain one to feed
// back.
uint8_t RefCipherByte(uint8_t byte, TRefState& st) {
    uint16_t w[8];
    w[0] = static_cast<uint16_t>(st.K[0] * 256 + st.K[1]);
    // Each word is XORed with the one before it, so w[i] mixes the key words 0 to i.
    for (int i = 1; i < 8; ++i) w[i] = static_cast<uint16_t>((st.K[2 * i] * 256 + st.K[2 * i + 1]) ^ w[i - 1]);
    uint16_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const uint16_t x = w[i];
        // S has to be computed before C is replaced, since it takes in the C of the previous
        // round. With a 32-bit int the largest sum is about 1.33 thousand million, so nothing
        // overflows before the cast cuts it to 16 bits.
        st.S = static_cast<uint16_t>((st.S + i) * 20021 + x * 346 + st.C);
        st.C = static_cast<uint16_t>(x * 346);
        w[i] = static_cast<uint16_t>(x * 20021 + 1);
        v ^= static_cast<uint16_t>(w[i] ^ st.S);
    }
    // The 16-bit value is folded into one byte: 0x12AB gives 0x12 ^ 0xAB = 0xB9.
    return static_cast<uint8_t>(byte ^ ((v >> 8) ^ (v & 255)));
}

void RefFeedback(uint8_t byte, TRefState& st) {
    for (auto& k : st.K) k ^= byte;
}

// The states are taken by value, so the caller's keys stay at their start. Running the passes one
// after the other gives the same bytes as running both on each byte, because the second needs only
// the first pass's output up to that point.
TBytes RefEncipher(TRefState a, TRefState b, TBytes data) {
    for (auto& p : data) {
        // Each pass feeds back its own input, which must be kept because the next line overwrites
        // it in place. For the second pass that input is the output of the first.
        const uint8_t plain = p;
        p = RefCipherByte(p, a);
        RefFeedback(plain, a);
    }
    for (auto& q : data) {
        const uint8_t in = q;
        q = RefCipherByte(q, b);
        RefFeedback(in, b);
    }
    return data;
}

// The output index j runs round the 16 bytes and is not reset before the closing rounds. A 40-byte
// text ends at j = 8, so the first closing round rewrites out[8].
TCodKey RefHash(std::string_view data) {
    TRefState st;
    std::memcpy(st.K, kPc1HashInitialState.data(), 16);
    TCodKey out{};
    size_t j = 0;
    for (const char d : data) {
        out[j] = RefCipherByte(0, st);
        RefFeedback(static_cast<uint8_t>(d), st);
        j = (j + 1) % 16;
    }
    // An output byte is drawn before its input byte is fed back, so the last input byte shows only
    // through these rounds. 160 rounds rewrite each of the 16 bytes ten times, also for an empty
    // text.
    for (int round = 0; round < 160; ++round) {
        // The old output byte is fed back, so it is saved before being replaced.
        const uint8_t e = out[j];
        out[j] = RefCipherByte(0, st);
        RefFeedback(e, st);
        j = (j + 1) % 16;
    }
    return out;
}

// A whole enciphered document, written the way the output context does it:
// header, body enciphered in flushes, check value after the last flush.
TBytes WriteCod(std::string_view rtf, std::string_view password, size_t flushSize) {
    auto& em = EncryptionManager();
    TBytes file(kCodHeaderSize);
    // This also keys the manager's cipher for the body; the finished header must not go through
    // Encipher again.
    em.MakeHeader(std::span<uint8_t, kCodHeaderSize>(file.data(), kCodHeaderSize), password, false);
    file.insert(file.end(), rtf.begin(), rtf.end());
    // Taken after the insert, which may move the buffer. The insert of the check value below ends
    // its use for the same reason.
    const std::span<uint8_t> body = std::span<uint8_t>(file).subspan(kCodHeaderSize);
    for (size_t pos = 0; pos < body.size(); pos += flushSize)
        em.Encipher(body.subspan(pos, std::min(flushSize, body.size() - pos)));
    // The value is fetched once the whole body has gone through and before it is enciphered
    // itself, as the next step in the same stream.
    TCodKey check = em.CheckValue();
    em.Encipher(check);
    file.insert(file.end(), check.begin(), check.end());
    return file;
}

// Reads it back as the document reader does; false on a check-value
// mismatch.
bool ReadCod(const TBytes& file, std::string_view password, std::string& rtf, size_t chunkSize = 0x4000) {
    auto& em = EncryptionManager();
    // Cleared first, so that an early return cannot leave the text of an earlier call to be taken
    // for a result.
    rtf.clear();
    // This also guards the subtraction below: a file of at least 59 bytes has room for the 42 of
    // the header and the 16 of the check value.
    if (!IsCodHeader(file, static_cast<int64_t>(file.size()))) return false;
    if (!em.OpenHeader(std::span<const uint8_t, kCodHeaderSize>(file.data(), kCodHeaderSize), password)) return false;
    const size_t bodyEnd = file.size() - kCodCheckValueSize;
    TBytes body(file.begin() + kCodHeaderSize, file.begin() + bodyEnd);
    // The chunk size is free and need not match the flushes of the writer, because the cipher
    // keeps its state between calls.
    for (size_t pos = 0; pos < body.size(); pos += chunkSize)
        em.Decipher(std::span<uint8_t>(body).subspan(pos, std::min(chunkSize, body.size() - pos)));
    rtf.assign(body.begin(), body.end());
    // The stored value is still enciphered and continues the body's stream, so it can be checked
    // only after the last chunk.
    return em.VerifyCheckValue(std::span<const uint8_t, kCodCheckValueSize>(file.data() + bodyEnd, kCodCheckValueSize));
}

// The text is 45 + 1200 * 39 + 1 = 46846 bytes: three chunks at the default size of ReadCod, but a
// single flush of 65536.
const std::string kRtf = [] {
    std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ";
    for (int i = 0; i < 1200; ++i) s += "Secret paragraph text \\b bold\\b0 .\\par ";
    return s + "}";
}();

// ------------------------------------------------------------ PC1

TEST(Pc1Cipher, WorkingFormMatchesThePlainStep) {
    const TBytes keys = RandomBytes(32, 7);
    TRefState a, b;
    std::memcpy(a.K, keys.data(), 16);
    std::memcpy(b.K, keys.data() + 16, 16);
    const TBytes data = RandomBytes(5000, 8);

    TPc1KeyState state;
    std::memcpy(state.Key.data(), keys.data(), 16);
    // The reference works on a copy, since a must still be at its start state for the two-pass
    // comparison at the end.
    TRefState ref = a;
    // Comparing sum, carry and key after each byte points to the first step that goes wrong, which
    // a comparison of the finished buffer would not.
    for (size_t i = 0; i < 300; ++i) {
        ASSERT_EQ(Pc1CipherByte(data[i], state), RefCipherByte(data[i], ref)) << i;
        Pc1Feedback(data[i], state);
        RefFeedback(data[i], ref);
        ASSERT_EQ(state.Sum, ref.S);
        ASSERT_EQ(state.Carry, ref.C);
        ASSERT_EQ(0, std::memcmp(state.Key.data(), ref.K, 16));
    }

    TPc1Cipher cipher;
    TCodKey ka, kb;
    std::memcpy(ka.data(), a.K, 16);
    std::memcpy(kb.data(), b.K, 16);
    cipher.SetFileKeys(ka, kb);
    TBytes mine = data;
    cipher.Encipher(mine);
    EXPECT_EQ(mine, RefEncipher(a, b, data));
}

TEST(Pc1Cipher, BufferSizesDoNotChangeTheStream) {
    const TBytes data = RandomBytes(200000, 1);
    TPc1Cipher whole = KeyedCipher(2);
    TBytes expected = data;
    whole.Encipher(expected);
    // 200000 is no multiple of 65536 or 4093, so those runs end on a short buffer. The checksum
    // and its index have to carry over between calls just as the key states do.
    for (const size_t size : {size_t(1), size_t(42), size_t(65536), size_t(4093)}) {
        TPc1Cipher cipher = KeyedCipher(2);
        TBytes out = data;
        for (size_t pos = 0; pos < out.size(); pos += size)
            cipher.Encipher(std::span<uint8_t>(out).subspan(pos, std::min(size, out.size() - pos)));
        EXPECT_EQ(out, expected) << "buffers of " << size;
        EXPECT_EQ(cipher.Checksum, whole.Checksum);
        EXPECT_EQ(cipher.ChecksumIndex, whole.ChecksumIndex);
    }
}

TEST(Pc1Cipher, DecipherReversesEncipherWithItsChecksum) {
    std::mt19937 rng(3);
    for (const size_t n : {size_t(0), size_t(1), size_t(17), size_t(100000)}) {
        const TBytes data = RandomBytes(n, static_cast<uint32_t>(n));
        TPc1Cipher enc = KeyedCipher(4), dec = KeyedCipher(4);
        TBytes buffer = data;
        enc.Encipher(buffer);
        // A very short buffer may encipher to itself by chance, so a difference is asked for only
        // in the longer ones.
        if (n > 16) {
            EXPECT_NE(buffer, data);
        }
        // Decipher in pieces of random sizes.
        for (size_t pos = 0; pos < buffer.size();) {
            // 1 to 5000 bytes, cut to what is left. The piece is never empty, so the loop always
            // moves on.
            const size_t k = std::min<size_t>(1 + rng() % 5000, buffer.size() - pos);
            dec.Decipher(std::span<uint8_t>(buffer).subspan(pos, k));
            pos += k;
        }
        EXPECT_EQ(buffer, data);
        EXPECT_EQ(dec.Checksum, enc.Checksum);
    }
}

TEST(Pc1Cipher, HashIsFixedByTheFormat) {
    // Every COD file depends on these values: the hash's initial state and
    // rounds must never change.
    EXPECT_EQ(ToHex(kPc1HashInitialState), "243f6a8885a308d313198a2e03707344");
    const TCodKey empty = Pc1Hash(std::string_view());
    EXPECT_EQ(Pc1Hash(std::string_view()), empty);
    EXPECT_NE(Pc1Hash(std::string_view("a")), empty);
    EXPECT_NE(Pc1Hash(std::string_view("a")), Pc1Hash(std::string_view("b")));
    // The text and the byte overload must agree, also on empty input.
    EXPECT_EQ(ToHex(empty), ToHex(Pc1Hash(std::span<const uint8_t>())));
    EXPECT_EQ(ToHex(empty), "51ebefd010b397a2b5dd692daa5513a0");
    // The last text is 40 bytes long and so takes the output index past 16 twice. The others stay
    // within the first round of it.
    for (const std::string_view text : {"", "a", "password", "a longer text than sixteen bytes, hashed"})
        EXPECT_EQ(Pc1Hash(text), RefHash(text)) << text;
}

// ------------------------------------------------------------ COD files

TEST(CodFile, HeaderLayout) {
    auto& em = EncryptionManager();
    uint8_t header[kCodHeaderSize];
    em.MakeHeader(header, "pass word", false);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(header), 10), "987D Ttcad");
    // Bytes 10..41 are the two file keys enciphered under the password key,
    // one continuing stream; the cipher is left keyed with them.
    TPc1Cipher byPassword;
    const TCodKey d = CodPasswordKey("pass word");
    // The password key serves for both passes, unlike the two separate file keys used for the
    // body.
    byPassword.SetFileKeys(d, d);
    TBytes keys(header + 10, header + 42);
    // The second call must follow the first without keying again, or the second file key would
    // come out wrong.
    byPassword.Decipher(std::span<uint8_t>(keys).first(16));
    byPassword.Decipher(std::span<uint8_t>(keys).subspan(16));
    EXPECT_EQ(0, std::memcmp(keys.data(), em.Cipher.A.Key.data(), 16));
    EXPECT_EQ(0, std::memcmp(keys.data() + 16, em.Cipher.B.Key.data(), 16));
    // Enciphering the keys leaves no trace in the body's cipher: it starts with its sum and
    // checksum at zero, as a reader's cipher does after opening the header.
    EXPECT_EQ(em.Cipher.A.Sum, 0);
    EXPECT_EQ(em.Cipher.Checksum, TCodKey{});
    // The password key is the hash of the password hashed 2048 times more.
    TCodKey manual = Pc1Hash(std::string_view("pass word"));
    // From here on the 16 bytes of the previous hash are the input, no longer the password text.
    for (int i = 0; i < 2048; ++i) manual = Pc1Hash(manual);
    EXPECT_EQ(manual, d);
}

TEST(CodFile, OpensWithItsPasswordOnly) {
    struct TCase {
        std::string Password;
        size_t Flush;
    };
    // An empty password, one with characters of two and three bytes in UTF-8, and one of 64
    // characters, each with a different flush size.
    const TCase cases[] = {
            {"s3cret", 65536}, {"", 42}, {"p\xC3\xA4ssw\xC3\xB6rt \xE2\x82\xAC", 1000}, {std::string(64, 'x'), 7}};
    for (const auto& c : cases) {
        const TBytes file = WriteCod(kRtf, c.Password, c.Flush);
        ASSERT_EQ(file.size(), kCodHeaderSize + kRtf.size() + kCodCheckValueSize);
        // The RTF starts with "{\rtf1", so in clear these first 18 body bytes would contain "rtf".
        EXPECT_EQ(std::string(file.begin() + 42, file.begin() + 60).find("rtf"), std::string::npos);
        std::string rtf;
        EXPECT_TRUE(ReadCod(file, c.Password, rtf)) << c.Password;
        EXPECT_EQ(rtf, kRtf);
        EXPECT_TRUE(ReadCod(file, c.Password, rtf, 1));
        // rtf still holds the right text from the line before; ReadCod clears it, so the
        // comparison below tests this call alone.
        EXPECT_FALSE(ReadCod(file, c.Password + "!", rtf)) << c.Password;
        EXPECT_NE(rtf, kRtf);
    }
}

TEST(CodFile, CheckValueCountsTheBytesStillInTheBuffer) {
    // The output context's way: header and RTF in one buffer, the check value
    // taken before the flush that enciphers everything after the header.
    auto& em = EncryptionManager();
    TBytes file(kCodHeaderSize);
    em.MakeHeader(std::span<uint8_t, kCodHeaderSize>(file.data(), kCodHeaderSize), "buffered", false);
    file.insert(file.end(), kRtf.begin(), kRtf.end());
    // The bytes handed over are counted as if they had been enciphered already. They are only read
    // here, and the cipher stays where it was, so the later flush still starts at the first body
    // byte.
    const TCodKey check = em.CheckValue(std::span<const uint8_t>(file).subspan(kCodHeaderSize));
    file.insert(file.end(), check.begin(), check.end());
    // Body and check value go through in one call, which must give the same file as enciphering
    // them one after the other.
    em.Encipher(std::span<uint8_t>(file).subspan(kCodHeaderSize));
    std::string rtf;
    EXPECT_TRUE(ReadCod(file, "buffered", rtf));
    EXPECT_EQ(rtf, kRtf);
}

TEST(CodFile, DamageIsDetected) {
    const TBytes good = WriteCod(kRtf, "pw", 65536);
    std::string rtf;
    // Bytes 12 and 30 lie in the first and second file key, 42 is the first byte of the body and
    // 5000 is inside it. The last two are the last byte of the body, just before the 16 of the
    // check value, and the last byte of the file.
    for (const size_t at : {size_t(12), size_t(30), size_t(42), size_t(5000), good.size() - 17, good.size() - 1}) {
        TBytes bad = good;
        bad[at] ^= 0x20;
        EXPECT_FALSE(ReadCod(bad, "pw", rtf)) << "byte " << at;
    }
    TBytes noSignature = good;
    noSignature[0] = 'X';
    // OpenHeader tests the signature itself and does not rely on IsCodHeader having been called.
    EXPECT_FALSE(
            EncryptionManager().OpenHeader(std::span<const uint8_t, kCodHeaderSize>(noSignature.data(), 42), "pw"));
}

TEST(CodFile, SignatureTestNeedsFiftyNineBytes) {
    const TBytes start(kCodSignature.begin(), kCodSignature.end());
    // The file size is passed apart from the bytes, so the ten of the signature are enough to look
    // at. 58 is just header and check value, 42 + 16, and is refused; one byte more is accepted.
    EXPECT_FALSE(IsCodHeader(start, 58));
    EXPECT_TRUE(IsCodHeader(start, 59));
    EXPECT_FALSE(IsCodHeader(std::span<const uint8_t>(start).first(9), 100));
    TBytes other = start;
    // Only the case of the last letter differs, and that is enough to refuse the file.
    other[9] = 'D';
    EXPECT_FALSE(IsCodHeader(other, 100));
}

TEST(CodFile, FileKeysAreFreshWithoutAnyUserInput) {
    // The entropy pool is all zeros when nothing stirred it: the file keys
    // must still differ from save to save.
    auto& em = EncryptionManager();
    // The pool belongs to the shared manager, so it is kept here and put back at the end.
    const auto pool = em.EntropyPool;
    em.EntropyPool.fill(0);
    uint8_t h1[kCodHeaderSize], h2[kCodHeaderSize];
    em.MakeHeader(h1, "same", false);
    // A copy, because the next MakeHeader replaces the key in the manager.
    const TCodKey key1 = em.Cipher.A.Key;
    em.MakeHeader(h2, "same", false);
    EXPECT_NE(key1, em.Cipher.A.Key);
    // Both headers are enciphered under the same password key, so bytes 10 to 41 can differ only
    // because the file keys do.
    EXPECT_NE(0, std::memcmp(h1 + 10, h2 + 10, 32));
    em.EntropyPool = pool;
}

TEST(CodFile, EntropyStirsThePool) {
    auto& em = EncryptionManager();
    const auto pool = em.EntropyPool;
    const int32_t index = em.EntropyIndex;
    // 40 bytes go once round the pool of 32 and 8 further: an index of 30 would end at (30 + 40) %
    // 32 = 6.
    for (int i = 0; i < 40; ++i) em.AddEntropy(static_cast<uint8_t>(i * 37));
    EXPECT_EQ(em.EntropyIndex, (index + 40) % 32);
    EXPECT_NE(em.EntropyPool, pool);
}

TEST(CodFile, MakeHeaderShowsProgressWhenAsked) {
    auto& hooks = EncryptionProgress();
    int32_t maximum = -1, last = -1, ends = 0;
    std::u16string caption;
    hooks.BeginProgress = [&](int32_t m, std::u16string_view c) {
        maximum = m;
        caption = c;
    };
    hooks.SetProgress = [&](int32_t p) { last = p; };
    hooks.EndProgress = [&](bool) { ++ends; };
    uint8_t header[kCodHeaderSize];
    // Without the flag no hook may be called, so maximum keeps its starting value of -1.
    EncryptionManager().MakeHeader(header, "pw", false);
    EXPECT_EQ(maximum, -1);
    EncryptionManager().MakeHeader(header, "pw", true);
    // The hooks hold references to locals of this test and must be gone before it returns.
    hooks = TEncryptionProgress{};
    // The maximum equals the number of repeated hashes behind the password key, and the last
    // position reported must reach it.
    EXPECT_EQ(maximum, 2048);
    EXPECT_EQ(caption, u"Initializing encryption ...");
    EXPECT_EQ(last, 2048);
    EXPECT_EQ(ends, 1);
}

// ------------------------------------------------------------ session text

TEST(SessionText, RoundTripsWithoutDisturbingAnOpenRead) {
    auto& em = EncryptionManager();
    const TBytes file = WriteCod(kRtf, "reading", 65536);
    ASSERT_TRUE(em.OpenHeader(std::span<const uint8_t, kCodHeaderSize>(file.data(), 42), "reading"));
    const size_t bodyEnd = file.size() - 16;
    // A position in the file, so 42 is taken off wherever it is used on body. Of the 46846 body
    // bytes 23423 are deciphered before the session text and the rest after it.
    const size_t half = 42 + (bodyEnd - 42) / 2;
    TBytes body(file.begin() + 42, file.begin() + bodyEnd);
    em.Decipher(std::span<uint8_t>(body).first(half - 42));

    // Opening keeps the password in its session form in the middle of the read.
    const std::string password = "p\xC3\xA4ss phrase";
    const std::string session = em.EncipherSessionText(password);
    EXPECT_EQ(session.size(), password.size());
    EXPECT_NE(session, password);
    // The same text gives the same session form each time, so a call does not depend on what was
    // enciphered before it.
    EXPECT_EQ(em.EncipherSessionText(password), session);
    TSecretText clear = em.DecipherSessionText(session);
    EXPECT_EQ(clear.View(), password);

    em.Decipher(std::span<uint8_t>(body).subspan(half - 42));
    EXPECT_EQ(std::string(body.begin(), body.end()), kRtf);
    // The check value covers the entire body, so it would also show a checksum disturbed by the
    // session text.
    EXPECT_TRUE(em.VerifyCheckValue(std::span<const uint8_t, 16>(file.data() + bodyEnd, 16)));
    EXPECT_EQ(em.DecipherSessionText(em.EncipherSessionText("")).View(), "");
}

TEST(SessionText, SecretsAreWiped) {
    TSecretText a("top secret");
    TSecretText b(std::move(a));
    // A moved-from std::string has no promised content; TSecretText does promise to be empty, so
    // the secret is held in one place only.
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(b.View(), "top secret");
    TSecretText c;
    c = std::move(b);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(c.View(), "top secret");
    std::string s = "a long password that does not fit the small buffer";
    const char* block = s.data();
    const size_t capacity = s.capacity();
    // Shortening leaves the rest of the old password in the block behind the new end. WipeString
    // therefore has to clear the whole capacity, not just the four characters still in use.
    s.resize(4);
    WipeString(s);
    EXPECT_TRUE(s.empty());
    // The block must still belong to s, otherwise reading it through the saved pointer below would
    // not be allowed.
    EXPECT_EQ(s.data(), block);
    EXPECT_EQ(std::string(block, capacity), std::string(capacity, '\0'));
}

// ------------------------------------------------------------ MD5, RC4, AES

TEST(Md5, Rfc1321Vectors) {
    // The lengths matter: 62 bytes leave no room in the 64-byte block for the padding and the
    // length, and 80 bytes fill more than one block.
    const std::pair<std::string, std::string> cases[] = {
            {"", "d41d8cd98f00b204e9800998ecf8427e"},
            {"a", "0cc175b9c0f1b6a831c399e269772661"},
            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : cases) {
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        uint8_t out[16];
        Md5Digest(data, out);
        EXPECT_EQ(ToHex(out), digest) << text;
        TMd5 pieces;
        // Pieces of three do not fit the 64-byte block evenly: in the 80-byte text one piece
        // covers bytes 63 to 65 and must be split across two blocks.
        for (size_t i = 0; i < text.size(); i += 3)
            pieces.Update(data.subspan(i, std::min<size_t>(3, text.size() - i)));
        EXPECT_EQ(ToHex(pieces.Final()), digest) << text;
    }
}

TEST(Rc4, Rfc6229Vectors) {
    const struct {
        std::string Key, At0, At16;
    } cases[] = {
            {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919"},
            {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97",
             "5248c4959014126a6e8a84f11d1a9e1c"},
    };
    for (const auto& c : cases) {
        Rc4SetKey(FromHex(c.Key));
        // Enciphering zeros yields the key stream itself, which is what the vectors list for
        // offsets 0 and 16.
        TBytes stream(32, 0);
        Rc4Crypt(stream);
        EXPECT_EQ(ToHex(std::span<const uint8_t>(stream).first(16)), c.At0) << c.Key;
        EXPECT_EQ(ToHex(std::span<const uint8_t>(stream).subspan(16)), c.At16) << c.Key;
        // Each call starts from the scheduled state again.
        TBytes again(32, 0);
        Rc4Crypt(again);
        EXPECT_EQ(again, stream);
    }
    // The key schedule is kept between calls, not passed in. Once it is freed, Rc4Crypt must leave
    // the data as it is.
    Rc4Free();
    TBytes untouched(8, 0x55);
    Rc4Crypt(untouched);
    EXPECT_EQ(untouched, TBytes(8, 0x55));
}

TEST(Aes128, Fips197AndCbcVectors) {
    // Single blocks without chaining, so that an error in the block cipher shows apart from one in
    // CBC.
    const struct {
        std::string Key, Plain, Cipher;
    } blocks[] = {
            {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
             "69c4e0d86a7b0430d8cdb78070b4c55a"},
            {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
             "3925841d02dc09fbdc118597196a0b32"},
    };
    for (const auto& b : blocks) {
        const TBytes key = FromHex(b.Key), plain = FromHex(b.Plain);
        uint8_t out[16];
        AesEncryptBlock(std::span<const uint8_t, 16>(key.data(), 16), std::span<const uint8_t, 16>(plain.data(), 16),
                        out);
        EXPECT_EQ(ToHex(out), b.Cipher);
    }
    // CBC with the vector in front of the data.
    const TBytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    TBytes buffer =
            FromHex("000102030405060708090a0b0c0d0e0f"
                    "6bc1bee22e409f96e93d7e117393172a"
                    "ae2d8a571e03ac9c9eb76fac45af8e51"
                    "30c81c46a35ce411e5fbc1191a0a52ef"
                    "f69f2445df4f9b17ad2b417be66c3710");
    // The count of 4 leaves out the vector, though the buffer holds 80 bytes. Each block is XORed
    // with the 16 bytes before it in the buffer, already enciphered except for the vector: the
    // first starts 6bc1bee2 ^ 00010203 = 6bc0bce1. The vector itself must come out unchanged.
    AesCbcEncrypt(buffer.data(), 4, std::span<const uint8_t, 16>(key.data(), 16));
    EXPECT_EQ(ToHex(buffer),
              "000102030405060708090a0b0c0d0e0f"
              "7649abac8119b246cee98e9b12e9197d"
              "5086cb9b507219ee95db113a917678b2"
              "73bed6b8e3c1743b7116e69e22229516"
              "3ff1caa1681fac09120eca307586e1a7");
}

}  // namespace
}  // namespace vlx
