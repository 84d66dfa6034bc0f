/*
 * Builds test archives by running Python scripts whose entries arrive as command-line arguments,
 * writes plain source trees, and opens or extracts archives through the library's open and extract
 * actions. The ZIP script takes its entries as triples (kind, name, data) and then patches name
 * bytes in the written headers. The tar script takes the mtime and then quadruples. OpenArchive
 * and ExtractArchive wrap each action in ActionReference, which holds it for a single Run. Outside
 * filters a snapshot by a folder prefix.
 */
#include "MvArchiveTestSupport.h"

#include <gtest/gtest.h>

#include "MvRecordingDelegate.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvUtf8.h"

namespace mvarchivetest {

namespace {

// argv holds the output path, then "deflate" or "store", then triples. The fixed timestamp keeps
// the output independent of the clock. Folders get the Unix mode in the high 16 bits plus the DOS
// directory bit 0x10. The second pass reads the name lengths at the standard ZIP header offsets
// (local header: length at 26, name at 30; central record: lengths at 28/30/32, name at 46).
// Swapping one byte for one byte keeps every length and offset valid.
const char* const kZipWriter = R"PY(
import stat, sys, zipfile
out, method = sys.argv[1], sys.argv[2]
compression = zipfile.ZIP_DEFLATED if method == "deflate" else zipfile.ZIP_STORED
args = sys.argv[3:]
with zipfile.ZipFile(out, "w", compression) as archive:
    for i in range(0, len(args), 3):
        kind, name, data = args[i:i + 3]
        info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
        info.compress_type = compression
        if kind == "folder":
            info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
        elif kind == "link":
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        else:
            info.external_attr = (stat.S_IFREG | 0o644) << 16
        archive.writestr(info, data)
# zipfile cuts a name at a NUL, so names carry "\x1f" in its place, turned
# into NUL in the name fields of the headers only.
with zipfile.ZipFile(out) as archive:
    infos, position = archive.infolist(), archive.start_dir
data = bytearray(open(out, "rb").read())
def nul(begin, length):
    data[begin:begin + length] = data[begin:begin + length].replace(b"\x1f", b"\0")
for info in infos:
    nul(info.header_offset + 30, int.from_bytes(data[info.header_offset + 26:info.header_offset + 28], "little"))
while data[position:position + 4] == b"PK\x01\x02":
    name, extra, comment = (int.from_bytes(data[position + k:position + k + 2], "little") for k in (28, 30, 32))
    nul(position + 46, name)
    position += 46 + name + extra + comment
open(out, "wb").write(bytes(data))
)PY";

// Yields the strings the ZIP script compares against; File falls through to "file".
const char* KindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Folder:
        return "folder";
    case EntryKind::Link:
        return "link";
    case EntryKind::File:
        break;
    }
    return "file";
}

// Holds the first reference to an action for the length of one run.
template <class Action>
class ActionReference {
public:
    // Takes a reference on construction and drops it in the destructor; copying is deleted, so
    // each AddRef is matched by exactly one Release.
    explicit ActionReference(Action* action) : m_action(action) { m_action->AddRef(); }
    ~ActionReference() { m_action->Release(); }
    ActionReference(const ActionReference&) = delete;
    ActionReference& operator=(const ActionReference&) = delete;
    Action* operator->() const { return m_action; }

private:
    Action* m_action;
};

}  // namespace

// argv holds the archive and mtime, then every entry flattened. Each entry must have exactly four
// strings, or the script's slices of four fall out of step. An empty file gets no body object,
// since b'' is false.
void MakeTarWithPython(const fs::path& archive, const std::vector<std::vector<std::string>>& entries,
                       long long mtime)
{
    std::vector<std::string> args{archive.string(), std::to_string(mtime)};
    for (const auto& entry : entries) {
        args.insert(args.end(), entry.begin(), entry.end());
    }
    const mvtest::CommandResult made = mvtest::RunPython(
        "import io, sys, tarfile\n"
        "kinds = {'file': tarfile.REGTYPE, 'hard': tarfile.LNKTYPE, 'sym': tarfile.SYMTYPE,\n"
        "         'dir': tarfile.DIRTYPE}\n"
        "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT) as tar:\n"
        "    rest = sys.argv[3:]\n"
        "    for i in range(0, len(rest), 4):\n"
        "        kind, name, data, mode = rest[i:i + 4]\n"
        "        info = tarfile.TarInfo(name)\n"
        "        info.type = kinds[kind]\n"
        "        info.mode = int(mode, 8)\n"
        "        info.mtime = int(sys.argv[2])\n"
        "        body = None\n"
        "        if kind in ('hard', 'sym'):\n"
        "            info.linkname = data\n"
        "        elif kind == 'file':\n"
        "            body = data.encode()\n"
        "            info.size = len(body)\n"
        "        tar.addfile(info, io.BytesIO(body) if body else None)\n",
        args);
    // ASSERT only leaves this helper; callers see the failure through HasFailure.
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

void MakeZipWithPython(const fs::path& archive, const std::vector<ZipEntry>& entries, bool deflate)
{
    // Each name and data travels as one argument, so none can hold a NUL; names use "\x1f" for
    // that instead.
    std::vector<std::string> args{archive.string(), deflate ? "deflate" : "store"};
    for (const ZipEntry& entry : entries) {
        args.push_back(KindName(entry.kind));
        args.push_back(entry.name);
        args.push_back(entry.data);
    }
    const mvtest::CommandResult made = mvtest::RunPython(kZipWriter, args);
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

void WriteTree(const fs::path& root, const std::map<std::string, std::string>& files)
{
    for (const auto& file : files) {
        mvtest::WriteFile(root / file.first, file.second);
    }
}

OpenOutcome OpenArchive(const fs::path& path, MvRecordingDelegate* delegate)
{
    ActionReference<MvArchiveOpenAction> action(new MvArchiveOpenAction(path.string(), delegate));
    OpenOutcome outcome;
    outcome.result = action->Run();
    // The outcome takes ownership of the archive that the action produced.
    outcome.archive.reset(action->GetArchive());
    return outcome;
}

HRESULT ExtractArchive(const MvArchive& archive, const fs::path& destination, MvRecordingDelegate* delegate)
{
    // The archive is passed by pointer and must outlive Run.
    ActionReference<MvArchiveExtractAction> action(new MvArchiveExtractAction(&archive, destination.string(), delegate));
    return action->Run();
}

std::map<std::string, std::string> Outside(const std::map<std::string, std::string>& snapshot,
                                           const std::string& skip)
{
    std::map<std::string, std::string> outside;
    for (const auto& entry : snapshot) {
        // rfind(prefix, 0) == 0 is a prefix test. For example, with skip "a", the entries "a" and
        // "a/b" are dropped and "ab" is kept.
        if (entry.first != skip && entry.first.rfind(skip + "/", 0) != 0) {
            outside.insert(entry);
        }
    }
    return outside;
}

}  // namespace mvarchivetest
