/*
 * Builds a RAR 5 archive of stored items in memory. AddFolder, AddFile and AddHardLink each go
 * through AddEntry, which encodes one file header block with Block and appends it to m_body.
 * AddEntry also records in m_dataOffsets where that entry's data will start. Bytes() wraps the
 * body in the signature, a main header block and an end header block, and Write saves exactly
 * those bytes to a file. The recorded offsets are correct only while AddEntry counts the same
 * signature and main header that Bytes() emits.
 */
#include "MvRar5Writer.h"

#include <fstream>

#include <boost/crc.hpp>

namespace {

const std::string kSignature("Rar!\x1A\x07\x01\x00", 8);

// Header types and flags of the format.
constexpr std::uint64_t kMainHeader = 1;
constexpr std::uint64_t kFileHeader = 2;
constexpr std::uint64_t kEndHeader = 5;
constexpr std::uint64_t kHasExtraArea = 0x1;
constexpr std::uint64_t kHasDataArea = 0x2;
constexpr std::uint64_t kFileIsFolder = 0x1;
constexpr std::uint64_t kFileHasCrc = 0x4;
constexpr std::uint64_t kHostUnix = 1;
constexpr std::uint64_t kRedirectionRecord = 5;
constexpr std::uint64_t kRedirectHardLink = 4;

// Variable-length integer: seven bits a byte, lowest first, the high bit
// saying that more follow.
std::string Vint(std::uint64_t value)
{
    std::string out;
    do {
        // Example: 300 gives 0x2C with 2 left over, so the output is 0xAC then 0x02. The do-while
        // makes 0 encode as one 0x00 byte rather than nothing.
        unsigned char byte = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out += static_cast<char>(byte);
    } while (value != 0);
    return out;
}

std::string Le32(std::uint32_t value)
{
    std::string out;
    // Little-endian: 0x12345678 becomes the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::uint32_t Crc32(const std::string& bytes)
{
    // Standard CRC-32 as boost computes it; no bytes give 0, which is the value a folder's or hard
    // link's empty data gets.
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// One block: CRC of the header, its size, the header (type, flags, the sizes
// of the extra and data areas, fields, extra area), then the data.
std::string Block(std::uint64_t type, const std::string& fields, const std::string& extra, const std::string* data)
{
    std::uint64_t flags = 0;
    std::string sizes;
    // The extra-area size must come before the data-area size, and each is written only when its
    // flag is set.
    if (!extra.empty()) {
        flags |= kHasExtraArea;
        sizes += Vint(extra.size());
    }
    if (data != nullptr) {
        flags |= kHasDataArea;
        sizes += Vint(data->size());
    }
    const std::string header = Vint(type) + Vint(flags) + sizes + fields + extra;
    // The size field counts the type through the extra area, but neither the CRC nor itself.
    const std::string sized = Vint(header.size()) + header;
    // The CRC covers the size field and the header, but not the data that follows.
    return Le32(Crc32(sized)) + sized + (data != nullptr ? *data : std::string());
}

}  // namespace

void MvRar5Writer::AddFolder(const std::string& name)
{
    // A folder still passes an empty data string, so its block carries a data area of size 0.
    AddEntry(name, true, std::string(), 0, std::string());
}

void MvRar5Writer::AddFile(const std::string& name, const std::string& data)
{
    // Stored data, so the header's unpacked size is the data's own length.
    AddEntry(name, false, data, data.size(), std::string());
}

void MvRar5Writer::AddHardLink(const std::string& name, const std::string& target, std::uint64_t listedSize)
{
    // One extra record: type, hard-link redirection type, flags 0, then the target name's length
    // and bytes.
    const std::string record = Vint(kRedirectionRecord) + Vint(kRedirectHardLink) + Vint(0) + Vint(target.size()) + target;
    // The extra area starts with the record's own size. No data is stored, but the header lists
    // listedSize anyway.
    AddEntry(name, false, std::string(), listedSize, Vint(record.size()) + record);
}

void MvRar5Writer::AddEntry(const std::string& name, bool folder, const std::string& data, std::uint64_t size,
                            const std::string& extra)
{
    // Unix mode bits in octal: a directory with 755, or a regular file with 644.
    const std::uint64_t mode = folder ? 040755 : 0100644;
    // Compression information 0: version 0, stored.
    const std::string fields = Vint(kFileHasCrc | (folder ? kFileIsFolder : 0)) + Vint(size) + Vint(mode) +
                               Le32(Crc32(data)) + Vint(0) + Vint(kHostUnix) + Vint(name.size()) + name;
    // Every file block has a data area, a folder's an empty one.
    const std::string block = Block(kFileHeader, fields, extra, &data);
    // Offset = signature + main header + earlier blocks + this block minus its data. The main
    // header is 8 bytes (4 CRC, 1 size, 3 header), so a first entry's data starts at 16 +
    // block.size() - data.size(). Adding a name twice keeps only the later offset.
    m_dataOffsets[name] = kSignature.size() + Block(kMainHeader, Vint(0), std::string(), nullptr).size() +
                          m_body.size() + block.size() - data.size();
    m_body += block;
}

std::string MvRar5Writer::Bytes() const
{
    // The main and end headers each carry one field of value 0, and neither has an extra or data
    // area.
    return kSignature + Block(kMainHeader, Vint(0), std::string(), nullptr) + m_body +
           Block(kEndHeader, Vint(0), std::string(), nullptr);
}

void MvRar5Writer::Write(const boost::filesystem::path& path) const
{
    const std::string bytes = Bytes();
    // Binary mode, so the bytes reach the file unchanged.
    std::ofstream out(path.string(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::size_t MvRar5Writer::DataOffset(const std::string& name) const
{
    // at() throws std::out_of_range for a name that was never added.
    return m_dataOffsets.at(name);
}
