// One run of the library's update inside a compression session: ties an
// output handler of one format to a destination file, an item count and the
// action the library calls back. Subclasses create the handler and set the
// format's properties.
#pragma once

#include <string>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"
#include "MvArchiveUpdateAction.h"

class MvTemporaryArchiveFile;

class MvArchiveUpdate {
public:
    // Takes a reference on action when it is not null.
    // destination: the archive's path as the file system's bytes.
    MvArchiveUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);
    virtual ~MvArchiveUpdate();
    MvArchiveUpdate(const MvArchiveUpdate&) = delete;
    MvArchiveUpdate& operator=(const MvArchiveUpdate&) = delete;

    // Writes the archive into a new file beside the destination and moves it
    // onto the destination, flushed, only when the library's update
    // succeeded; on any other result the new file goes and the destination is
    // left as it was. Returns the update's result: S_OK, E_ABORT for a
    // cancel, another failure code (a system error keeps its errno); E_FAIL
    // without writing anything when there is no handler.
    HRESULT Run();

    const std::string& Destination() const { return m_destination; }
    Int32 ItemCount() const { return m_itemCount; }

protected:
    virtual void ApplyProperties() = 0;

    const std::string m_destination;
    Int32 m_itemCount;
    // Empty when the engine created none.
    MvComRef<IOutArchive> m_handler;
    MvComRef<MvArchiveUpdateAction> m_action;

private:
    HRESULT UpdateInto(const MvTemporaryArchiveFile& temporary);
};
