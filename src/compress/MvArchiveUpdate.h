// One run of the library's update inside a compression session: ties an
// output handler of one format to a destination file (or a set of volumes),
// an item count, the user's options and the action the library calls back.
// Subclasses create the handler and set the format's properties.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/MvComRef.h"
#include "engine/MvInterfaces.h"
#include "engine/MvPropVariant.h"
#include "MvArchiveUpdateAction.h"
#include "MvCompressOptions.h"

class MvArchiveUpdate {
public:
    // Takes a reference on action when it is not null.
    // destination: the archive's path as the file system's bytes.
    MvArchiveUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action);
    virtual ~MvArchiveUpdate();
    MvArchiveUpdate(const MvArchiveUpdate&) = delete;
    MvArchiveUpdate& operator=(const MvArchiveUpdate&) = delete;

    // Before Run: level, password, cipher and volume size. The password goes
    // to the action.
    void SetOptions(const MvCompressOptions& options);

    // Writes the archive into a new file beside the destination (new files
    // beside each volume name when the options split it) and moves it onto
    // the destination, flushed, only when the library's update succeeded; on
    // any other result the new files go and whatever was there is left as it
    // was. Returns the update's result: S_OK, E_ABORT for a cancel, another
    // failure code (a system error keeps its errno); E_FAIL without writing
    // anything when there is no handler.
    HRESULT Run();

    const std::string& Destination() const { return m_destination; }
    Int32 ItemCount() const { return m_itemCount; }

    // The number of threads the library may use: every core.
    static UInt32 ThreadCount();

protected:
    using Properties = std::vector<std::pair<std::wstring, MvPropVariant>>;

    virtual HRESULT ApplyProperties() = 0;
    // Whether the format can be split into volumes (tar.gz and tar.xz cannot:
    // their options leave it out).
    virtual bool SplitsIntoVolumes() const { return true; }
    // The whole archive into out; by default the handler's own update.
    virtual HRESULT WriteArchive(ISequentialOutStream* out);

    // All of them in one call: a handler starts from its defaults at every
    // call. A handler that takes no properties keeps its defaults (S_OK).
    static HRESULT SetHandlerProperties(IUnknown* handler, const Properties& properties);

    const std::string m_destination;
    Int32 m_itemCount;
    MvCompressOptions m_options;
    // Empty when the engine created none.
    MvComRef<IOutArchive> m_handler;
    MvComRef<MvArchiveUpdateAction> m_action;

private:
    HRESULT RunIntoOneFile();
    HRESULT RunIntoVolumes();
};
