// An archive read out of the one item of other archives that only wrap it: a
// tar inside a gzip, an RPM's compressed cpio payload. The innermost reader
// lists and extracts the items; the wrappers stay open beneath it, each
// reading the one below, so nothing is written anywhere in between. When the
// innermost archive is read front to back from a decoded stream, its items are
// known only as the extraction reaches them (GetNumberOfItems answers
// kMvAllItems), and there is one reader.
//
// The verdict covers every layer: after the inner reader is done, the rest of
// the decoded stream is read to its end, so that each wrapper meets its own
// end and checks it (a gzip trailer's CRC, an xz stream cut short); damage a
// wrapper reports then counts as damage outside any item. Progress is the
// position in the outermost file. The item table and its properties are the
// inner reader's.
#pragma once

#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"
#include "MvForwardingInArchive.h"

class MvDecodedStream;

class MvNestedInArchive : public MvForwardingInArchive, public MvIUnknownImpl<MvNestedInArchive> {
public:
    struct Layer {
        MvComRef<IInArchive> reader;
        // The size of what the reader was opened on, against which its idea
        // of its own size is checked.
        UInt64 size;
    };

    // wrappers: the outer readers, the file's own first; inner: the reader of
    // the archive inside the last one (a reference is taken); source: the
    // decoded stream inner reads front to back, null when inner was opened on
    // a stream it can seek in; decoder: the last wrapper's decoded data that
    // source comes out of, when the wrapper cannot hand out a stream itself;
    // file and fileSize: what the first wrapper reads.
    MvNestedInArchive(std::vector<Layer> wrappers, IInArchive* inner, ISequentialInStream* source,
                      MvDecodedStream* decoder, IInStream* file, UInt64 fileSize);

    MV_IUNKNOWN_FORWARDERS(MvNestedInArchive)

    HRESULT Open(IInStream* stream, const UInt64* maxCheckStartPosition, IArchiveOpenCallback* openCallback) override;
    HRESULT Close() override;
    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override;
    HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) override;

private:
    // Reads the decoded stream to its end, telling progress between reads.
    HRESULT DrainSource(class MvNestedExtractCallback& progress);
    // How far into the file the first wrapper has read.
    UInt64 Position() const;
    // Looks at every wrapper's flags; notes and reports what they found.
    void CheckWrappers(IArchiveExtractCallback* extractCallback);
    void ReportDamage(IArchiveExtractCallback* extractCallback, bool cutShort);

    std::vector<Layer> m_wrappers;
    MvComRef<ISequentialInStream> m_source;
    MvComRef<MvDecodedStream> m_decoder;
    MvComRef<IInStream> m_file;
    const UInt64 m_fileSize;
    // Damage found in a wrapper by the last extraction (MvArchiveErrorFlag
    // bits); the extracting thread's own.
    UInt32 m_wrapperDamage = 0;
};
