// What the user chose beyond the format: how hard to compress, whether to
// encrypt, and whether to split the archive into volumes. The defaults write
// what Morvel always wrote: level 5, no password, one file.
#pragma once

#include <cstdint>
#include <string>

// ZIP's two ciphers: AES-256 is strong; ZipCrypto is weak but the only one
// Windows Explorer opens.
enum class MvZipCipher : int {
    Aes256 = 0,
    ZipCrypto = 1,
};

struct MvCompressOptions {
    // 0 (store only), 1, 3, 5, 7 or 9.
    int level = 5;
    // UTF-8; empty: no encryption. Ignored by the tar formats. The library's
    // ZIP writer takes ASCII only (MvCompressSession::AcceptsPassword).
    std::string password;
    // 7z only: the names are encrypted too, so nothing is listed without the
    // password.
    bool encryptNames = false;
    MvZipCipher zipCipher = MvZipCipher::Aes256;
    // Bytes per volume (name.7z.001, name.7z.002, ...); 0: one file. Ignored
    // by the tar formats.
    std::uint64_t volumeSize = 0;
};
