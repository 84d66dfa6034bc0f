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
// position in the outermost file.
#pragma once

#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "engine/MvInterfaces.h"

class MvItemPipe;

class MvNestedInArchive : public IInArchive, public MvIUnknownImpl<MvNestedInArchive> {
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
    // a stream it can seek in; pipe: the extraction of the last wrapper that
    // source comes out of, when the wrapper cannot hand out a stream itself;
    // file and fileSize: what the first wrapper reads.
    MvNestedInArchive(std::vector<Layer> wrappers, IInArchive* inner, ISequentialInStream* source, MvItemPipe* pipe,
                      IInStream* file, UInt64 fileSize);

    MV_IUNKNOWN_FORWARDERS(MvNestedInArchive)

    HRESULT Open(IInStream* stream, const UInt64* maxCheckStartPosition, IArchiveOpenCallback* openCallback) override;
    HRESULT Close() override;
    HRESULT GetNumberOfItems(UInt32* numItems) override;
    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                    IArchiveExtractCallback* extractCallback) override;
    HRESULT GetArchiveProperty(PROPID propID, PROPVARIANT* value) override;
    HRESULT GetNumberOfProperties(UInt32* numProps) override;
    HRESULT GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;
    HRESULT GetNumberOfArchiveProperties(UInt32* numProps) override;
    HRESULT GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID, VARTYPE* varType) override;

private:
    // Reads the decoded stream to its end, telling progress between reads.
    HRESULT DrainSource(class MvNestedExtractCallback& progress);
    // How far into the file the first wrapper has read.
    UInt64 Position() const;
    // Looks at every wrapper's flags; notes and reports what they found.
    void CheckWrappers(IArchiveExtractCallback* extractCallback);
    void ReportDamage(IArchiveExtractCallback* extractCallback, bool cutShort);

    std::vector<Layer> m_wrappers;
    MvComRef<IInArchive> m_inner;
    MvComRef<ISequentialInStream> m_source;
    MvComRef<MvItemPipe> m_pipe;
    MvComRef<IInStream> m_file;
    const UInt64 m_fileSize;
    // Damage found in a wrapper by the last extraction (MvArchiveErrorFlag
    // bits); the extracting thread's own.
    UInt32 m_wrapperDamage = 0;
};
