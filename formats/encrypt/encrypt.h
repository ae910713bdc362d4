#pragma once
// Enciphered documents (format 4, "COD") and the ciphers behind them.
//
// Contents of this header:
//   1. The COD file layout: constants and the signature test.
//   2. TSecretText: a password in the clear, wiped when it goes out of scope.
//   3. The PC1 stream cipher: TPc1KeyState, TPc1Cipher (a pair of key states
//      run twice over a stream, with the plaintext checksum) and Pc1Hash.
//   4. TEncryptionManager and its one instance EncryptionManager(): the
//      document cipher for saving and opening, the entropy pool and the
//      session key that keeps passwords enciphered in memory.
//   5. The progress hooks MakeHeader uses.
//   6. MD5, RC4 and AES-128 for the PDF writer's encryption.
//
// How a COD file is written (the writer output context):
//   auto& em = EncryptionManager();
//   TSecretText pw = em.DecipherSessionText(doc.Password);  // wiped at scope end
//   uint8_t header[kCodHeaderSize];
//   em.MakeHeader(header, pw.View(), showProgress);        // keys the cipher
//   emit header; emit the RTF;
//   on every flush: em.Encipher(buffer) -- except the 42 header bytes of the
//     first flush, which MakeHeader has already enciphered;
//   after the final "}": emit em.CheckValue(the bytes in the buffer that are
//     not enciphered yet, header excluded) -- 16 bytes -- and flush, which
//     enciphers them with the rest. (After a flush, CheckValue() alone.)
//
// How a COD file is read (FillReadBuffer, VerifyEncipheredFile):
//   em.OpenHeader(first 42 bytes, password)  -- false: no COD signature;
//   em.Decipher(every byte after the header up to the last 16, in chunks of
//     any size);
//   em.VerifyCheckValue(last 16 bytes) -- false: wrong password or damaged
//     file.
// The check needs the whole file, so a reader verifies first (a full pass
// ending in VerifyCheckValue), then calls OpenHeader again and deciphers
// while it reads; the 16 check bytes it then deciphers after the final "}"
// mean nothing.
//
// Passwords pass as UTF-8 bytes (a UTF-16 password: Utf16ToUtf8 into a
// TSecretText, then WipeString the temporary). Every password the program keeps (the
// document's, the remembered ones) is kept in its session form
// (EncipherSessionText) and deciphered into a TSecretText only for the moment
// of use. The session functions have a cipher state of their own, so they
// may run in the middle of a save or an open without disturbing it.
//
// Everything here runs on the user-interface thread, except the MD5, AES and
// RC4 functions, whose RC4 state is per thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/stream_cipher.h"

namespace vlx {

// ------------------------------------------------------ 1. COD file layout
//
//   offset  size  content
//        0    10  signature, the ASCII bytes "987D Ttcad"
//       10    16  file key 1, enciphered under the password key
//       26    16  file key 2, enciphered under the password key (the cipher
//                 continues from the previous 16 bytes)
//       42     n  the document as RTF, enciphered under the file keys
//   42 + n    16  check value: Pc1Hash of the plaintext checksum, enciphered
//                 continuing the same stream

inline constexpr std::string_view kCodSignature{"987D Ttcad", 10};
inline constexpr int32_t kCodSignatureSize = 10;
inline constexpr int32_t kCodKeySize = 16;
inline constexpr int32_t kCodFileKey1Offset = 10;
inline constexpr int32_t kCodFileKey2Offset = 26;
inline constexpr int32_t kCodHeaderSize = 42;
inline constexpr int32_t kCodCheckValueSize = 16;
// A file shorter than this is not taken for an enciphered document.
inline constexpr int32_t kCodMinFileSize = 59;
// The rounds of Pc1Hash that turn a password into the password key (after
// the first hash of the password itself).
inline constexpr int32_t kCodPasswordRounds = 2048;

// True when the bytes start with the signature and the file is at least
// kCodMinFileSize bytes long.
bool IsCodHeader(std::span<const uint8_t> firstBytes, int64_t fileSize);

// Wipes a string's whole buffer (capacity included) and empties it.
void WipeString(std::string& text);

// ------------------------------------------------- 2. A password in the clear

// Holds a deciphered password (UTF-8) for the moment of use and wipes it
// when destroyed, moved from or reassigned. Not copyable.
class TSecretText final {
public:
    TSecretText() = default;
    explicit TSecretText(std::string_view text);
    ~TSecretText() { Wipe(); }
    TSecretText(TSecretText&& other) noexcept;
    TSecretText& operator=(TSecretText&& other) noexcept;
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;

    std::string_view View() const { return Text; }
    bool Empty() const { return Text.empty(); }
    std::span<uint8_t> Bytes() { return {reinterpret_cast<uint8_t*>(Text.data()), Text.size()}; }
    void Wipe() { WipeString(Text); }

private:
    std::string Text;
};

// ------------------------------------------------------ 3. The PC1 cipher

using TCodKey = std::array<uint8_t, kCodKeySize>;

// One PC1 instance: 16 key bytes, the running sum register and the carry
// register (all arithmetic modulo 65536).
struct TPc1KeyState {
    TCodKey Key{};
    uint16_t Sum = 0;
    uint16_t Carry = 0;

    // Key := key, both registers 0.
    void SetKey(const TCodKey& key);
    void Wipe();
};

// The fixed initial key state of Pc1Hash, the same in every installation:
// the first 16 bytes of the fraction of pi (0x243F6A88 0x85A308D3 0x13198A2E
// 0x03707344). Writer and reader of every COD file depend on it.
inline constexpr TCodKey kPc1HashInitialState = {0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3, 0x08, 0xD3,
                                                 0x13, 0x19, 0x8A, 0x2E, 0x03, 0x70, 0x73, 0x44};

// One PC1 step: the byte xor the next keystream byte of the state. Advances
// the registers; the key bytes change only through Pc1Feedback.
uint8_t Pc1CipherByte(uint8_t byte, TPc1KeyState& state);
// Xors the byte into all 16 key bytes.
void Pc1Feedback(uint8_t byte, TPc1KeyState& state);
// The 16-byte digest of the data: a PC1 state started from
// kPc1HashInitialState is fed the data and 160 more rounds. Touches no
// other state. Empty data is allowed (only the 160 rounds act).
TCodKey Pc1Hash(std::span<const uint8_t> data);
inline TCodKey Pc1Hash(std::string_view data) {
    return Pc1Hash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

// Two PC1 states run one after the other over a stream, each fed back with
// its own input (enciphering) so that a stream may be processed in buffers
// of any size with the same result. Encipher xors every plaintext byte into
// a 16-byte running checksum, Decipher every byte it produces.
class TPc1Cipher final {
public:
    TPc1Cipher() = default;
    ~TPc1Cipher() { Wipe(); }
    TPc1Cipher(const TPc1Cipher&) = default;
    TPc1Cipher& operator=(const TPc1Cipher&) = default;

    // In place: pass 1 with state A, pass 2 with state B.
    void Encipher(std::span<uint8_t> buffer);
    // In place: pass 1 with state B, pass 2 with state A.
    void Decipher(std::span<uint8_t> buffer);
    // Both key states := Pc1Hash(data), registers 0.
    void SetKeyFromData(std::span<const uint8_t> data);
    // Key A := keyA, key B := keyB, registers 0, checksum zeroed.
    void SetFileKeys(const TCodKey& keyA, const TCodKey& keyB);
    void ResetChecksum();
    void Wipe();

    TPc1KeyState A;
    TPc1KeyState B;
    TCodKey Checksum{};
    int32_t ChecksumIndex = 0;  // next checksum byte, 0..15
};

// ------------------------------------------------ 4. The encryption manager

class TEncryptionManager final {
public:
    // Fills the session seed from the system's random source.
    TEncryptionManager();
    // Wipes keys, pool and seed.
    ~TEncryptionManager();
    TEncryptionManager(const TEncryptionManager&) = delete;
    TEncryptionManager& operator=(const TEncryptionManager&) = delete;

    // The primitives on the document cipher's key states.
    static uint8_t CipherByte(uint8_t byte, TPc1KeyState& state) { return Pc1CipherByte(byte, state); }
    void FeedbackA(uint8_t byte) { Pc1Feedback(byte, Cipher.A); }
    void FeedbackB(uint8_t byte) { Pc1Feedback(byte, Cipher.B); }
    static TCodKey Hash(std::span<const uint8_t> data) { return Pc1Hash(data); }
    void SetKeyFromData(std::span<const uint8_t> data) { Cipher.SetKeyFromData(data); }

    // The document stream, in place; see TPc1Cipher.
    void Encipher(std::span<uint8_t> buffer) { Cipher.Encipher(buffer); }
    void Decipher(std::span<uint8_t> buffer) { Cipher.Decipher(buffer); }

    // Stirs the entropy pool: pool[index] ^= byte ^ low byte of the tick
    // count; the index advances and wraps after 31. User input feeds it
    // (mouse coordinates, key codes, key timing, characters).
    void AddEntropy(uint8_t byte);

    // Builds a new header for a save and keys the cipher for its body: the
    // signature, two fresh file keys (from the system's random source, mixed
    // with the entropy pool) enciphered under the password key. With
    // showProgress the progress hooks show "Initializing encryption ..."
    // while the password key is derived. Raises Exception when the system
    // gives no random bytes.
    void MakeHeader(std::span<uint8_t, kCodHeaderSize> header, std::string_view password, bool showProgress);
    // Keys the cipher for reading the body from a stored header. False (and
    // the cipher untouched) when the header lacks the signature. A wrong
    // password is not seen here but by VerifyCheckValue at the end.
    bool OpenHeader(std::span<const uint8_t, kCodHeaderSize> header, std::string_view password);

    // The check value of the body: Pc1Hash of the checksum of the plaintext
    // enciphered so far, plus the body bytes still waiting to be enciphered
    // (pending: the output buffer after the header). The writer emits it
    // after the final "}" and enciphers it with the rest of the buffer.
    TCodKey CheckValue(std::span<const uint8_t> pending = {}) const;
    // Deciphers (a copy of) the stored 16 bytes that follow the body and
    // compares them with the check value of the bytes deciphered so far.
    // False means a wrong password or a damaged file.
    bool VerifyCheckValue(std::span<const uint8_t, kCodCheckValueSize> stored);

    // The session form of a text (enciphered under the session key) and
    // back. A cipher state of their own: the document cipher is untouched.
    std::string EncipherSessionText(std::string_view text) const;
    TSecretText DecipherSessionText(std::string_view sessionText) const;

    TPc1Cipher Cipher;                      // the document cipher (key states A, B, checksum)
    std::array<uint8_t, 32> EntropyPool{};  // stirred by user input
    int32_t EntropyIndex = 0;               // next pool byte, 0..31
    std::array<uint8_t, 16> SessionSeed{};  // the session key's material
};

// The one manager, created on first use.
TEncryptionManager& EncryptionManager();

// The password key of a header: Pc1Hash of the password, then
// kCodPasswordRounds more times of the previous digest. The callback, when
// given, is told each round (1..kCodPasswordRounds).
TCodKey CodPasswordKey(std::string_view password, const std::function<void(int32_t round)>& onRound = {});

// ------------------------------------------------------ 5. Progress hooks

// The status bar's progress display that MakeHeader shows. The main window
// sets these; until then each does nothing.
struct TEncryptionProgress {
    std::function<void(int32_t maximum, std::u16string_view caption)> BeginProgress;
    std::function<void(int32_t position)> SetProgress;
    std::function<void(bool showFull)> EndProgress;
};
TEncryptionProgress& EncryptionProgress();

// ------------------------------------------ 6. MD5, RC4 and AES-128 (PDF)

using TMd5Digest = std::array<uint8_t, 16>;

// MD5 (RFC 1321), fed in pieces.
class TMd5 final {
public:
    TMd5();
    void Update(std::span<const uint8_t> data);
    void Update(std::string_view data) {
        Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
    TMd5Digest Final();

private:
    void Block(const uint8_t* block);

    uint32_t State[4];
    uint64_t Length = 0;  // bytes fed
    uint8_t Pending[64];
    size_t PendingSize = 0;
};

// The MD5 digest of the data into out.
void Md5Digest(std::span<const uint8_t> data, std::span<uint8_t, 16> out);
TMd5Digest Md5Digest(std::span<const uint8_t> data);

// RC4 with one scheduled state per thread: Rc4SetKey schedules it (keys of
// 1 to 256 bytes); Rc4Crypt xors a buffer with the keystream, every call
// starting from the scheduled state, which it does not advance; Rc4Free
// wipes and releases the state (Rc4Crypt does nothing then).
void Rc4SetKey(std::span<const uint8_t> key);
void Rc4Crypt(std::span<uint8_t> buffer);
void Rc4Free();

// AES-128 (FIPS 197) in CBC mode, in place. The buffer holds
// 16 * (blockCount + 1) bytes: the first 16 are the initialisation vector and
// stay as they are; each of the blockCount blocks after it is xored with the
// block before it (the vector, then the previous ciphertext) and enciphered.
void AesCbcEncrypt(uint8_t* buffer, int32_t blockCount, std::span<const uint8_t, 16> key);
// One block, for tests and single-block users.
void AesEncryptBlock(std::span<const uint8_t, 16> key, std::span<const uint8_t, 16> in, std::span<uint8_t, 16> out);

}  // namespace vlx
