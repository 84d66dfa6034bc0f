#!/usr/bin/env python3
"""Mutation campaign against `mvarc extract`.

Seeds are made by independent tools (7z, Python's zipfile and tarfile, bsdtar,
genisoimage), mutated at random (bit flips, byte runs, cuts, duplicated or
removed chunks, appended bytes) and extracted by mvarc with a timeout into a
jail folder. Each run is classified against 7z (against libarchive's bsdtar
for the RAR seeds of --rar, which 7z here cannot decode):

  crash        mvarc died of a signal, exited with a status other than 0/1,
               or a sanitizer reported something
  hang         mvarc did not finish within the timeout
  escape       something outside the destination inside the jail changed
  false_ok     mvarc exited 0 where `7z t` (bsdtar -xO) reports an error
  tree_diff    mvarc exited 0, the test passed, and the tree differs from
               `7z x` (bsdtar -x)
               (each difference is named by kind)
  left_behind  mvarc failed and the destination (which did not exist before)
               is still there, or (--prefill) holds anything it did not hold
  damaged_user_files
               (--prefill) a failed run left a file that was in the
               destination before changed or missing; counted per file

Usage: mvarc-mutate.py --mvarc PATH [--runs N] [--seed S] [--work DIR]
                       [--timeout SECONDS] [--report FILE] [--rar DIR]
                       [--sets] [--no-builtin] [--prefill]

--rar DIR adds the single RAR archives of DIR (not the volumes of a set) as
seeds. --sets adds volume sets made by `7z a -v`: one volume of the set is
mutated, mvarc is handed any volume of it, and 7z judges the set from its
first volume. --no-builtin leaves out the single-file seeds made here.
--prefill extracts into a destination that already holds the user's files,
some at the paths of the seeds' items, which a failed run must leave byte for
byte as they were; 7z x then extracts into the same pre-filled folder.
Run it niced (nice -n 19): it runs one process at a time.
"""

import argparse
import collections
import io
import json
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import time
import zipfile

SANITIZER_MARKS = (b"AddressSanitizer", b"UndefinedBehaviorSanitizer", b"runtime error:", b"LeakSanitizer")


def run(argv, cwd=None, timeout=60):
    return subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)


def payload(rng, size):
    # Half text that compresses, half noise that does not.
    text = (b"morvel mutation seed line %d\n" % rng.randrange(1000)) * (size // 60 + 1)
    return text[: size // 2] + bytes(rng.randrange(256) for _ in range(size - size // 2))


def make_tree(root, rng):
    os.makedirs(os.path.join(root, "dir", "sub"), exist_ok=True)
    files = {
        "a.txt": payload(rng, 700),
        "dir/b.bin": payload(rng, 2500),
        "dir/sub/c.txt": b"c\n",
        "empty.txt": b"",
        "dir/run.sh": b"#!/bin/sh\necho hi\n",
    }
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as out:
            out.write(data)
    os.chmod(os.path.join(root, "dir", "run.sh"), 0o755)
    for name in files:
        os.utime(os.path.join(root, name), (981173106, 981173106))


def make_seeds(work, rng):
    """Seeds of several formats, each made by a tool other than mvarc."""
    seeds = os.path.join(work, "seeds")
    tree = os.path.join(work, "tree")
    shutil.rmtree(seeds, ignore_errors=True)
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(seeds)
    make_tree(tree, rng)
    made = []

    def seven(name, *options):
        target = os.path.join(seeds, name)
        if run(["7z", "a", "-bd", "-y", *options, target, "."], cwd=tree).returncode == 0:
            made.append(target)

    seven("solid.7z", "-t7z", "-mhc=off")
    seven("eos.7z", "-t7z", "-m0=LZMA:eos")
    seven("copy.7z", "-t7z", "-m0=Copy")
    seven("deflate.zip", "-tzip")
    seven("store.zip", "-tzip", "-mx=0")
    seven("aes.zip", "-tzip", "-pseed", "-mem=AES256")
    seven("bzip2.zip", "-tzip", "-mm=BZip2")
    seven("lzma.zip", "-tzip", "-mm=LZMA")
    seven("plain.tar", "-ttar")
    seven("image.wim", "-twim")

    def bsdtar(name, *options):
        target = os.path.join(seeds, name)
        if run(["bsdtar", *options, "-cf", target, "."], cwd=tree).returncode == 0:
            made.append(target)

    bsdtar("gnu.tar.gz", "--format", "gnutar", "-z")
    bsdtar("pax.tar.bz2", "--format", "pax", "-j")
    bsdtar("ustar.tar.xz", "--format", "ustar", "-J")
    bsdtar("newc.cpio", "--format", "newc")
    bsdtar("odc.cpio", "--format", "odc")
    bsdtar("image.iso", "--format", "iso9660")
    bsdtar("members.ar", "--format", "ar")

    if shutil.which("genisoimage"):
        target = os.path.join(seeds, "rock.iso")
        if run(["genisoimage", "-quiet", "-R", "-o", target, "."], cwd=tree).returncode == 0:
            made.append(target)

    # Python's tarfile: hard and symbolic links, traversal and absolute names.
    target = os.path.join(seeds, "links.tar")
    with tarfile.open(target, "w") as archive:
        def add(name, data=b"", kind=tarfile.REGTYPE, link="", mode=0o644):
            info = tarfile.TarInfo(name)
            info.type = kind
            info.linkname = link
            info.mode = mode
            info.mtime = 981173106
            info.size = len(data) if kind == tarfile.REGTYPE else 0
            archive.addfile(info, io.BytesIO(data) if info.size else None)
        add("data.txt", b"linked data\n")
        add("hard.txt", kind=tarfile.LNKTYPE, link="data.txt")
        add("soft.txt", kind=tarfile.SYMTYPE, link="data.txt")
        add("exec.sh", b"#!/bin/sh\n", mode=0o4755)
        add("../escape.txt", b"outside\n")
        add("/absolute.txt", b"absolute\n")
        add("up", kind=tarfile.SYMTYPE, link="..")
        add("up/through.txt", b"through a link\n")
    made.append(target)

    # Python's zipfile: traversal names, a symbolic link, a file/folder clash.
    target = os.path.join(seeds, "hostile.zip")
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("ok/inner.txt", b"inner\n" * 50)
        archive.writestr("../../zip-escape.txt", b"escape\n")
        link = zipfile.ZipInfo("ok/link")
        link.external_attr = (stat.S_IFLNK | 0o777) << 16
        archive.writestr(link, "../../..")
        archive.writestr("ok/link/below.txt", b"below a link\n")
        archive.writestr("dup.txt", b"first\n")
        archive.writestr("dup.txt", b"second\n")
    made.append(target)
    return made


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.choice((1, 1, 1, 2, 3, 8))):
        kind = rng.randrange(7)
        if not data:
            break
        position = rng.randrange(len(data))
        if kind == 0:
            data[position] ^= 1 << rng.randrange(8)
        elif kind == 1:
            data[position] = rng.choice((0, 0xFF, 0x7F, 0x80, rng.randrange(256)))
        elif kind == 2:
            length = rng.randrange(1, 16)
            data[position:position + length] = bytes(rng.randrange(256) for _ in range(length))
        elif kind == 3:
            del data[rng.randrange(len(data) // 4, len(data) + 1):]
        elif kind == 4:
            length = rng.randrange(1, 64)
            data[position:position] = data[position:position + length]
        elif kind == 5:
            del data[position:position + rng.randrange(1, 64)]
        else:
            data += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
    return bytes(data)


def snapshot(root):
    """Relative path -> (kind, content) of every entry below root, links unfollowed."""
    result = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                result[relative] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                result[relative] = ("dir", None)
            else:
                with open(path, "rb") as handle:
                    result[relative] = ("file", handle.read(), stat.S_IMODE(info.st_mode) & 0o111)
    return result


# Files a user had in the destination before the run: most at paths that
# the seeds' items replace, one that no item touches.
USER_FILES = {
    "a.txt": b"the user's own a.txt\n",
    "dir/b.bin": b"the user's own b.bin\n",
    "dir/run.sh": b"the user's own script\n",
    "data.txt": b"the user's own data.txt\n",
    "ok/inner.txt": b"the user's own inner.txt\n",
    "untouched.txt": b"no item has this name\n",
}


def prefill(folder):
    for name, data in USER_FILES.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


def below_link(path, tree):
    folder = os.path.dirname(path)
    while folder:
        if tree.get(folder, ("",))[0] == "link":
            return True
        folder = os.path.dirname(folder)
    return False


IGNORED_LINK = re.compile(rb"Dangerous link path was ignored : (.+?) : ")


def ignored_links(output):
    """Paths of link items that 7z x refused as dangerous (it leaves an empty file)."""
    # An absolute item name is extracted below the destination by both
    # programs; 7z still prints it with its leading slash.
    return {os.fsdecode(match.group(1)).lstrip("/") for match in IGNORED_LINK.finditer(output)}


def difference_kinds(ours, theirs, refused_links=frozenset()):
    kinds = set()
    for path in set(ours) | set(theirs):
        mine, other = ours.get(path), theirs.get(path)
        if mine == other:
            continue
        if (other is not None and other[0] == "link") or below_link(path, theirs) or path in refused_links:
            # Links that lead outside the destination are left out by ours
            # and by 7z x each by its own rule (7z x leaves an empty file).
            kinds.add("symbolic link")
        elif (mine is None or other is None) and any(ord(c) > 127 for c in path):
            # Item names in legacy encodings are decoded by each program its
            # own way; the bytes of such a name may differ.
            kinds.add("non-ASCII name")
        elif mine is None and other is not None:
            kinds.add("missing in ours")
        elif other is None:
            kinds.add("extra in ours")
        elif mine[0] != other[0]:
            kinds.add("kind differs")
        elif mine[0] == "file" and mine[1] != other[1]:
            kinds.add("content differs")
        else:
            kinds.add("mode differs")
    return kinds


class SevenZip:
    """The verdict and tree of 7z."""

    @staticmethod
    def test_fails(archive):
        """Any error of 7z t, warnings (data after the end) allowed."""
        result = run(["7z", "t", "-bd", "-pwrong-password", archive], timeout=120)
        text = result.stdout
        return result.returncode != 0 or b"ERROR" in text or b"Errors:" in text

    @staticmethod
    def extract(archive, out):
        """Extracts into out; returns the link items 7z refused."""
        extracted = run(["7z", "x", "-bd", "-y", "-pwrong-password", "-o" + out, archive], timeout=120)
        return ignored_links(extracted.stdout)


class Libarchive:
    """The verdict and tree of bsdtar, for formats only libarchive decodes here."""

    @staticmethod
    def test_fails(archive):
        # Reading every entry's data checks its CRC as extraction does.
        result = subprocess.run(["bsdtar", "-xOf", archive], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=120)
        return result.returncode != 0

    @staticmethod
    def extract(archive, out):
        os.makedirs(out)
        run(["bsdtar", "-xf", archive, "-C", out], timeout=120)
        return frozenset()


def make_set_seeds(work, rng):
    """Volume sets (folders holding set.7z.001 ...), cut by 7z a -v from a tree of their own."""
    tree = os.path.join(work, "set-tree")
    seeds = os.path.join(work, "set-seeds")
    shutil.rmtree(tree, ignore_errors=True)
    shutil.rmtree(seeds, ignore_errors=True)
    make_tree(tree, rng)
    made = []
    for name, archive, options in (("split-7z-stored", "set.7z", ["-t7z", "-mx0"]),
                                   ("split-7z-lzma", "set.7z", ["-t7z", "-mx1"]),
                                   ("split-zip-stored", "set.zip", ["-tzip", "-mx0"])):
        folder = os.path.join(seeds, name)
        os.makedirs(folder)
        if run(["7z", "a", "-bd", "-y", *options, "-v1k", os.path.join(folder, archive), "."],
               cwd=tree).returncode == 0 and len(os.listdir(folder)) > 1:
            made.append(folder)
    return made


def load_seed(path):
    """A file's bytes, or a set's volumes as {file name: bytes}."""
    if os.path.isdir(path):
        return {name: open(os.path.join(path, name), "rb").read() for name in sorted(os.listdir(path))}
    return open(path, "rb").read()


def write_input(case, seed, rng):
    """Writes one mutated input into case; returns the path to hand mvarc and the one to judge."""
    if not isinstance(seed, dict):
        path = os.path.join(case, "input")
        with open(path, "wb") as out:
            out.write(mutate(seed, rng))
        return path, path
    folder = os.path.join(case, "set")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    names = sorted(seed)
    damaged = rng.choice(names)
    for name in names:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(mutate(seed[name], rng) if name == damaged else seed[name])
    return os.path.join(folder, rng.choice(names)), os.path.join(folder, names[0])


def keep_input(handed, kept, name):
    if os.path.basename(os.path.dirname(handed)) == "set":
        shutil.copytree(os.path.dirname(handed), os.path.join(kept, name))
    else:
        shutil.copyfile(handed, os.path.join(kept, name))


def oracle_for(seed_path):
    return Libarchive if seed_path.endswith(".rar") else SevenZip


def rar_seeds(folder):
    """The single RAR archives of folder; the volumes of a set only make sense together."""
    volume = re.compile(r"\.part\d+\.rar$")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.endswith(".rar") and not volume.search(name))


def one_run(case, mvarc, oracle, handed, archive, timeout, counts, kinds, examples, prefilled=False):
    jail = os.path.join(case, "jail")
    shutil.rmtree(jail, ignore_errors=True)
    os.makedirs(jail)
    with open(os.path.join(jail, "sentinel.txt"), "w") as out:
        out.write("must stay\n")
    destination = os.path.join(jail, "dest")
    if prefilled:
        prefill(destination)
    destination_before = snapshot(destination) if prefilled else {}
    before = {path: entry for path, entry in snapshot(jail).items() if not (path == "dest" or path.startswith("dest/"))}
    try:
        result = subprocess.run([mvarc, "extract", handed, destination], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        counts["hang"] += 1
        return "hang"
    outcome = None
    if result.returncode < 0 or result.returncode not in (0, 1) or any(
            mark in result.stdout for mark in SANITIZER_MARKS):
        counts["crash"] += 1
        outcome = "crash"
    after = {path: entry for path, entry in snapshot(jail).items() if not (path == "dest" or path.startswith("dest/"))}
    if after != before:
        counts["escape"] += 1
        outcome = outcome or "escape"
    if result.returncode == 0:
        counts["success"] += 1
        if oracle.test_fails(archive):
            counts["false_ok"] += 1
            return outcome or "false_ok"
        theirs = os.path.join(case, "theirs")
        shutil.rmtree(theirs, ignore_errors=True)
        if prefilled:
            prefill(theirs)
        refused = oracle.extract(archive, theirs)
        found = difference_kinds(snapshot(destination) if os.path.isdir(destination) else {},
                                 snapshot(theirs) if os.path.isdir(theirs) else {}, refused)
        if found:
            counts["tree_diff"] += 1
            for kind in found:
                kinds[kind] += 1
            return outcome or "tree_diff"
    else:
        counts["failure"] += 1
        if prefilled:
            return failed_into_prefilled(destination, destination_before, counts) or outcome or "ok"
        if os.path.lexists(destination):
            counts["left_behind"] += 1
            return outcome or "left_behind"
    return outcome or "ok"


def failed_into_prefilled(destination, before, counts):
    """After a failed run into a pre-filled destination: the bad outcome, if any."""
    after = snapshot(destination) if os.path.isdir(destination) else {}
    damaged = sum(1 for name in USER_FILES if after.get(name) != before.get(name))
    if damaged:
        counts["damaged_user_files"] += damaged
        return "damaged_user_files"
    if after != before:
        counts["left_behind"] += 1
        return "left_behind"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mvarc", required=True)
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default="/tmp/mvarc-mutate")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--report", help="write the figures as JSON here too")
    parser.add_argument("--keep", type=int, default=20, help="inputs kept per bad outcome")
    parser.add_argument("--rar", help="a folder of RAR archives to add as seeds")
    parser.add_argument("--no-builtin", action="store_true", help="leave out the single-file seeds made here")
    parser.add_argument("--sets", action="store_true", help="add volume sets made by 7z a -v")
    parser.add_argument("--prefill", action="store_true",
                        help="extract into a destination that already holds the user's files")
    options = parser.parse_args()
    if options.no_builtin and not (options.rar or options.sets):
        parser.error("--no-builtin needs --rar or --sets")

    rng = random.Random(options.seed)
    os.makedirs(options.work, exist_ok=True)
    seeds = [] if options.no_builtin else make_seeds(options.work, rng)
    if options.rar:
        seeds += rar_seeds(options.rar)
    if options.sets:
        seeds += make_set_seeds(options.work, rng)
    inputs = [(path, load_seed(path)) for path in seeds]
    case = os.path.join(options.work, "case")
    kept = os.path.join(options.work, "kept")
    os.makedirs(case, exist_ok=True)
    os.makedirs(kept, exist_ok=True)
    counts = collections.Counter()
    kinds = collections.Counter()
    examples = collections.Counter()
    started = time.time()
    try:
        campaign(options, rng, inputs, case, kept, counts, kinds, examples, started)
    except KeyboardInterrupt:
        # An interrupted campaign still reports the runs it made (SIGINT).
        print("interrupted", flush=True)
    figures = {"runs": counts["runs"], "seconds": round(time.time() - started), "seeds": len(inputs),
               "counts": dict(counts), "tree_diff_kinds": dict(kinds)}
    print(json.dumps(figures, indent=2))
    if options.report:
        with open(options.report, "w") as out:
            json.dump(figures, out, indent=2)
    bad = sum(counts[key] for key in ("crash", "hang", "escape", "false_ok", "left_behind", "damaged_user_files"))
    return 1 if bad else 0


def campaign(options, rng, inputs, case, kept, counts, kinds, examples, started):
    for number in range(options.runs):
        seed_path, seed = inputs[number % len(inputs)]
        handed, judged = write_input(case, seed, rng)
        outcome = one_run(case, options.mvarc, oracle_for(seed_path), handed, judged, options.timeout, counts, kinds,
                          examples, options.prefill)
        counts["runs"] += 1
        if outcome != "ok" and examples[outcome] < options.keep:
            examples[outcome] += 1
            name = "%s-%06d-%s" % (outcome, number, os.path.basename(seed_path))
            keep_input(handed, kept, name)
        if (number + 1) % 100 == 0:
            print("%d runs, %.0f s: %s" % (number + 1, time.time() - started, dict(counts)), flush=True)


if __name__ == "__main__":
    sys.exit(main())
