// Hands a second extraction pass's calls on to the extraction's callback as
// if both passes were one: the first pass announced the total, and progress
// goes on from where the first pass left it. Every other interface the library
// asks for (messages, passwords) is the extraction callback's own.
#pragma once

#include "MvForwardingExtractCallback.h"
#include "engine/MvIUnknownImpl.h"

class MvContinuedExtractCallback : public MvForwardingExtractCallback,
                                   public MvIUnknownImpl<MvContinuedExtractCallback> {
public:
    // A reference to callback is taken.
    MvContinuedExtractCallback(IArchiveExtractCallback* callback, UInt64 completedBefore);

    MV_IUNKNOWN_FORWARDERS(MvContinuedExtractCallback)

    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completeValue) override;

private:
    const UInt64 m_completedBefore;
};
