// Hands the calls of an archive read out of another one (a tar inside a gzip)
// on to the extraction's callback, with the progress measured where the bytes
// really come from: the outer archive's file, of which the total is the size
// and the completed amount how far it has been read. The inner reader's own
// amounts are those of the decoded stream, whose size is unknown until its
// end. Every other interface the library asks for (messages, passwords) is the
// extraction callback's own.
#pragma once

#include <functional>

#include "MvForwardingExtractCallback.h"
#include "engine/MvIUnknownImpl.h"

class MvNestedExtractCallback : public MvForwardingExtractCallback, public MvIUnknownImpl<MvNestedExtractCallback> {
public:
    // A reference to callback is taken; position answers how far into the
    // file, of fileSize bytes, the outermost reader has come.
    MvNestedExtractCallback(IArchiveExtractCallback* callback, std::function<UInt64()> position, UInt64 fileSize);

    // Tells the callback the file's size and how far it has been read; the
    // callback's answer (E_ABORT after a cancel).
    HRESULT Announce();
    HRESULT ReportPosition();
    HRESULT ReportEnd();

    MV_IUNKNOWN_FORWARDERS(MvNestedExtractCallback)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;

private:
    const std::function<UInt64()> m_position;
    const UInt64 m_fileSize;
    // The highest position reported, so that the amount never shrinks.
    UInt64 m_reported = 0;
};
