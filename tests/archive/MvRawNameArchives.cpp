/*
 * Makes archives whose names carry exact bytes by running embedded Python scripts through
 * mvtest::RunPython. Every name, and every Unicode path, is passed hex-encoded, so any byte
 * survives the command line. The shared name_bytes definition is put in front of each script so
 * that the script can call it. A failed script fails the test with its output. Because the
 * assertion only returns from the helper, callers wrap it in ASSERT_NO_FATAL_FAILURE.
 */
#include "MvRawNameArchives.h"

#include <gtest/gtest.h>

#include "MvTestSupport.h"

namespace mvarchivetest {

namespace {

// A name's bytes from its hex form and Python's codec ("" for the bytes as given).
const char* const kNameBytes = R"PY(
def name_bytes(hex_text, codec):
    raw = bytes.fromhex(hex_text)
    return raw.decode("utf-8").encode(codec) if codec else raw
)PY";

// Arguments: the output, then per entry the name in hex, its codec, "1" for
// the UTF-8 flag or "0", and the Unicode path field's text in hex (maybe empty).
const char* const kRawZipWriter = R"PY(
import stat, struct, sys, zipfile, zlib
class RawInfo(zipfile.ZipInfo):
    __slots__ = ("raw_name",)
    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits
args = sys.argv[2:]
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for i in range(0, len(args), 4):
        name = name_bytes(args[i], args[i + 1])
        flag, unicode_path = args[i + 2] == "1", bytes.fromhex(args[i + 3])
        info = RawInfo("entry", (2020, 1, 2, 3, 4, 6))
        info.raw_name = name
        info.flag_bits = 0x800 if flag else 0
        info.create_system = 0
        folder = name.endswith(b"/")
        info.external_attr = 0x10 if folder else 0x20
        if unicode_path:
            body = b"\x01" + struct.pack("<I", zlib.crc32(name)) + unicode_path
            info.extra = struct.pack("<HH", 0x7075, len(body)) + body
        archive.writestr(info, b"" if folder else b"x")
)PY";

// Arguments: the output, the format, the names' codec, then every name in hex.
const char* const kRawArchiveWriter = R"PY(
import io, struct, sys, tarfile
out, kind, codec = sys.argv[1], sys.argv[2], sys.argv[3]
names = [name_bytes(arg, codec) for arg in sys.argv[4:]]
def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
if kind == "tar":
    with tarfile.open(out, "w", format=tarfile.GNU_FORMAT, encoding="utf-8", errors="surrogateescape") as archive:
        for name in names:
            info = tarfile.TarInfo(name.decode("utf-8", "surrogateescape"))
            info.size = 1
            archive.addfile(info, io.BytesIO(b"x"))
elif kind == "cpio":
    data = b""
    for number, name in enumerate(names + [b"TRAILER!!!"]):
        content = b"" if name == b"TRAILER!!!" else b"x"
        mode = 0 if name == b"TRAILER!!!" else 0o100644
        fields = [number + 1, mode, 0, 0, 1, 0, len(content), 0, 0, 0, 0, len(name) + 1, 0]
        header = b"070701" + b"".join(b"%08X" % field for field in fields) + name + b"\0"
        data += header + b"\0" * (-len(header) % 4) + content + b"\0" * (-len(content) % 4)
    open(out, "wb").write(data)
elif kind == "lha":
    data = b""
    for name in names:
        body = (b"-lh0-" + struct.pack("<IIIBB", 1, 1, 0x50210000, 0x20, 0) + bytes([len(name)]) + name
                + struct.pack("<H", crc16(b"x")))
        data += bytes([len(body), sum(body) & 0xFF]) + body + b"x"
    open(out, "wb").write(data + b"\0")
)PY";

std::string Hex(const std::string& bytes)
{
    // Lowercase digits, two per byte, high nibble first: the byte 0xB1 gives "b1". An empty input
    // gives "", which bytes.fromhex reads back as no bytes.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        // The cast to unsigned keeps bytes of 0x80 and above from shifting to a negative index.
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0xF]);
    }
    return hex;
}

}  // namespace

void MakeRawZip(const boost::filesystem::path& archive, const std::vector<RawZipEntry>& entries)
{
    // The argument order matches the writer script: output first, then four arguments per entry.
    std::vector<std::string> args{archive.string()};
    for (const RawZipEntry& entry : entries) {
        args.push_back(Hex(entry.name));
        // Passed as is. An empty codec tells name_bytes to keep the raw bytes.
        args.push_back(entry.encoding);
        args.push_back(entry.utf8Flag ? "1" : "0");
        // An empty unicodePath hexes to "", and the script then writes no Unicode path field.
        args.push_back(Hex(entry.unicodePath));
    }
    // The helper is put first because the writer script calls name_bytes.
    const mvtest::CommandResult made = mvtest::RunPython(std::string(kNameBytes) + kRawZipWriter, args);
    // On failure the assertion returns from this function only and prints the script's output.
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

void MakeRawArchive(const boost::filesystem::path& archive, const std::string& format,
                    const std::vector<std::string>& names, const std::string& encoding)
{
    // These fill sys.argv[1] to [3]; the default empty encoding means names go in byte for byte.
    std::vector<std::string> args{archive.string(), format, encoding};
    for (const std::string& name : names) {
        args.push_back(Hex(name));
    }
    // The concatenation order matters here too: name_bytes must be defined before the script uses
    // it.
    const mvtest::CommandResult made = mvtest::RunPython(std::string(kNameBytes) + kRawArchiveWriter, args);
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

std::vector<std::string> ChineseOfficeNames()
{
    const char* const folders[] = {"报告", "财务", "会议记录", "项目资料", "合同", "照片"};
    const char* const files[] = {"数据表", "说明", "工作总结", "预算", "计划书",
                                 "通知",   "名单", "简历",     "方案", "记录"};
    const char* const extensions[] = {".txt", ".doc", ".xlsx", ".pdf", ".jpg"};
    std::vector<std::string> names;
    // Folder-major order, 6 × 10 × 5 = 300 names, starting with 报告/数据表.txt. The folders themselves
    // get no names of their own.
    for (const char* folder : folders) {
        for (const char* file : files) {
            for (const char* extension : extensions) {
                names.push_back(std::string(folder) + "/" + file + extension);
            }
        }
    }
    return names;
}

}  // namespace mvarchivetest
