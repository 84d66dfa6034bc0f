// Looks inside an opened archive that only wraps one item (a compressed file:
// gzip, bzip2, xz, zstd, lzma, Z; an RPM, whose main item is its payload) for
// an archive in that item, found by its content, and opens it in place
// through the library. A compressed file's decoded data is a stream read
// front to back that the reader's extraction feeds (MvItemPipe): most of
// these readers hand out no stream themselves (IInArchiveGetStream), and
// xz's holds a whole decoded block. A gzip file's data is inflated by zlib
// instead (MvGzipInStream), which costs a fraction of the time. The archive
// inside is opened on it by a reader that reads front to back
// (IArchiveOpenSeq: tar), or else on the stream made to seek (cpio). An
// RPM's payload is a part of the file, which its reader hands out as a
// stream that seeks (IInArchiveGetStream); a compressed file found on it is
// followed in turn. Nothing is written anywhere in between.
#pragma once

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"

class MvArchiveFormat;
class MvDecodedStream;

class MvNestedOpener {
public:
    struct Found {
        const MvArchiveFormat* format = nullptr;
        MvComRef<IInArchive> reader;
    };

    // reader: opened with format on file, of fileSize bytes; callback answers
    // the library's questions while the inner archives open. S_OK with found
    // set when an archive lies inside, S_FALSE when reader is to be extracted
    // as it is, E_ABORT after a cancel.
    static HRESULT Open(const MvArchiveFormat* format, IInArchive* reader, IInStream* file, UInt64 fileSize,
                        IArchiveOpenCallback* callback, Found& found);

private:
    struct Decoded {
        const MvArchiveFormat* format = nullptr;
        MvComRef<IInArchive> reader;
        MvComRef<ISequentialInStream> source;
        MvComRef<MvDecodedStream> decoder;
    };

    // The item a wrapper wraps; false when reader is no wrapper of one item.
    static bool WrappedItem(const MvArchiveFormat& format, IInArchive* reader, UInt32& index);
    // The wrapped item's data as the reader hands it out; null when it cannot.
    static MvComRef<ISequentialInStream> HandedOutStream(IInArchive* reader, UInt32 index);
    // A compressed file that a format finds at the start of stream and opens on it.
    static HRESULT OpenSeekable(IInStream* stream, IArchiveOpenCallback* callback, Found& found);
    // The decoded data of item index of wrapper, a compressed file of format
    // opened on packed; null when no thread could be had.
    static MvComRef<MvDecodedStream> Decode(const MvArchiveFormat& format, IInArchive* wrapper, UInt32 index,
                                            IInStream* packed);
    // An archive in the decoded data of a compressed file's item, read front
    // to back; S_FALSE when there is none.
    static HRESULT OpenDecoded(const MvArchiveFormat& format, IInArchive* wrapper, UInt32 index, IInStream* packed,
                               IArchiveOpenCallback* callback, Decoded& decoded);
    // The same for a reader that needs to seek in the decoded data.
    static HRESULT OpenDecodedSeekable(ISequentialInStream* stream, const MvArchiveFormat* format,
                                       IArchiveOpenCallback* callback, Decoded& decoded);
};
