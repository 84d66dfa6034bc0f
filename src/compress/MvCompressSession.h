// One run of the library's update: ties an output handler of one format to a
// destination file, an item count and an update callback. Subclasses create the
// handler and set the format's properties.
#pragma once

#include <string>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"
#include "MvUpdateCallback.h"

class MvTemporaryArchiveFile;

class MvCompressSession {
public:
    // Takes a reference on updateCallback when it is not null.
    MvCompressSession(const wchar_t* destination, Int32 itemCount, MvUpdateCallback* updateCallback);
    virtual ~MvCompressSession();
    MvCompressSession(const MvCompressSession&) = delete;
    MvCompressSession& operator=(const MvCompressSession&) = delete;

    // Writes the archive into a new file beside the destination and moves it
    // onto the destination, flushed, only when the library's update
    // succeeded; on any other result the new file goes and the destination is
    // left as it was. Returns the update's result: S_OK, E_ABORT for a
    // cancel, another failure code (a system error keeps its errno); E_FAIL
    // without writing anything when there is no handler.
    HRESULT Compress();

    const std::wstring& Destination() const { return m_destination; }
    Int32 ItemCount() const { return m_itemCount; }

protected:
    virtual void ApplyProperties() = 0;

    std::wstring m_destination;
    Int32 m_itemCount;
    // Empty when the engine created none.
    MvComRef<IOutArchive> m_handler;
    MvComRef<MvUpdateCallback> m_updateCallback;

private:
    HRESULT UpdateInto(const MvTemporaryArchiveFile& temporary);

    std::string m_destinationBytes;
};
