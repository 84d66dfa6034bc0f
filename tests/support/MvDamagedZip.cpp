/*
 * Builds the damaged ZIP fixture by running an embedded Python program, and turns a 7z extraction
 * into the set of items that came out intact. The program writes count deflated text files from a
 * fixed seed, so their names and contents repeat from run to run. It then flips 64 bytes around
 * the middle of the compressed data of member count / 2 and prints that member's name.
 * SevenZipIntactItems combines a Snapshot of the extraction folder with the ERROR lines that 7z
 * prints, and drops each item those lines report.
 */
#include "MvDamagedZip.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "MvTestSupport.h"

namespace mvtest {

namespace {

// argv: the archive, the item count. Prints the damaged member's name.
const char* const kDamagedZipWriter = R"PY(
import random, struct, sys, zipfile
path, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(23)
names = []
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(count):
        name = "part%d/f%03d.txt" % (i % 4, i)
        words = [rng.choice(["alpha", "beta", "gamma", "delta", "omega"]) + str(rng.randrange(1000))
                 for _ in range(400 + i)]
        z.writestr(name, " ".join(words).encode())
        names.append(name)
victim = names[count // 2]
with zipfile.ZipFile(path) as z:
    info = z.getinfo(victim)
data = bytearray(open(path, "rb").read())
name_len, extra_len = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
start = info.header_offset + 30 + name_len + extra_len + info.compress_size // 2 - 32
for i in range(start, start + 64):
    data[i] ^= 0xFF
open(path, "wb").write(bytes(data))
print(victim)
)PY";

}  // namespace

DamagedZip MakeZipWithOneDamagedMember(const boost::filesystem::path& folder, std::size_t count)
{
    DamagedZip zip;
    zip.archive = folder / "damaged.zip";
    zip.itemCount = count;
    // A failed script marks the test failed but does not stop it; damagedItem then holds whatever
    // came before the first newline of the output.
    const CommandResult made = RunPython(kDamagedZipWriter, {zip.archive.string(), std::to_string(count)});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    // The script prints only the member name. With the default count of 200 that is index 100,
    // folder 100 % 4 = 0, so "part0/f100.txt".
    zip.damagedItem = made.output.substr(0, made.output.find('\n'));
    return zip;
}

std::map<std::string, std::string> SevenZipIntactItems(const boost::filesystem::path& archive,
                                                       const boost::filesystem::path& scratch,
                                                       std::vector<std::string>* damaged)
{
    // 7z x extracts what it can and reports each bad item as
    // "ERROR: <kind> : <name>", leaving that item's output behind.
    const CommandResult run = SevenZipExtract(archive, scratch);
    // Keys are paths relative to scratch in generic form, and the names parsed below are erased
    // from these keys exactly as 7z prints them.
    std::map<std::string, std::string> tree = Snapshot(scratch);
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The last " : " on the line separates the kind from the name. For example, "ERROR: Data
        // Error : part0/f100.txt" gives part0/f100.txt.
        const std::size_t separator = line.rfind(" : ");
        // rfind with position 0 matches the prefix only at the start of the line.
        if (line.rfind("ERROR: ", 0) != 0 || separator == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(separator + 3);
        tree.erase(name);
        if (damaged != nullptr) {
            damaged->push_back(name);
        }
    }
    return tree;
}

}  // namespace mvtest
