/*
 * Drives one update run: SetOptions stores the options and passes the password to the action, and
 * Run has the subclass apply its format's properties, then writes into one temporary file or into
 * a volume stream. The commit of either comes only after the write returns S_OK; on any other
 * result the commit is skipped and that result is returned.
 */
#include "MvArchiveUpdate.h"

#include <thread>
#include <utility>

#include "engine/MvFileOutStream.h"
#include "engine/MvResultCode.h"
#include "MvArchiveUpdateAction.h"
#include "MvTemporaryArchiveFile.h"
#include "MvVolumeOutStream.h"

MvArchiveUpdate::MvArchiveUpdate(std::string destination, Int32 itemCount, MvArchiveUpdateAction* action)
    : m_destination(std::move(destination)), m_itemCount(itemCount), m_action(action)
{
}

MvArchiveUpdate::~MvArchiveUpdate() = default;

void MvArchiveUpdate::SetOptions(const MvCompressOptions& options)
{
    m_options = options;
    if (m_action) {
        m_action->SetPassword(options.password);
    }
}

UInt32 MvArchiveUpdate::ThreadCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown; one thread is used then.
    return cores == 0 ? 1 : static_cast<UInt32>(cores);
}

HRESULT MvArchiveUpdate::Run()
{
    if (!m_handler) {
        return E_FAIL;
    }
    const HRESULT applied = ApplyProperties();
    if (applied != S_OK) {
        return applied;
    }
    // A volume size of 0, or a format that cannot be split, writes one file.
    if (m_options.volumeSize > 0 && SplitsIntoVolumes()) {
        return RunIntoVolumes();
    }
    return RunIntoOneFile();
}

HRESULT MvArchiveUpdate::RunIntoOneFile()
{
    MvTemporaryArchiveFile temporary(m_destination);
    if (!temporary.IsCreated()) {
        return temporary.CreationError();
    }
    const int descriptor = temporary.DuplicateDescriptor();
    // A failed duplicate returns before anything is written, with the system error turned into a
    // result code.
    if (descriptor == -1) {
        return MvResultCode::FromLastError();
    }
    const MvComRef<MvFileOutStream> stream(MvFileOutStream::Adopting(descriptor, m_destination));
    const HRESULT result = WriteArchive(stream.Get());
    // A failed write returns before Commit, so the destination is not replaced.
    if (result != S_OK) {
        return result;
    }
    return temporary.Commit();
}

HRESULT MvArchiveUpdate::RunIntoVolumes()
{
    const MvComRef<MvVolumeOutStream> volumes(new MvVolumeOutStream(m_destination, m_options.volumeSize));
    const HRESULT result = WriteArchive(volumes.Get());
    if (result != S_OK) {
        return result;
    }
    return volumes->Commit();
}

HRESULT MvArchiveUpdate::WriteArchive(ISequentialOutStream* out)
{
    return m_handler->UpdateItems(out, static_cast<UInt32>(m_itemCount), m_action.Get());
}

HRESULT MvArchiveUpdate::SetHandlerProperties(IUnknown* handler, const Properties& properties)
{
    void* found = nullptr;
    // The query's own result is not read: found stays null when the handler lacks the interface,
    // which the check below treats as nothing to set.
    handler->QueryInterface(IID_ISetProperties, &found);
    const auto setter = MvComRef<ISetProperties>::Adopt(static_cast<ISetProperties*>(found));
    // An empty list sends nothing, so the handler keeps its defaults.
    if (!setter || properties.empty()) {
        return S_OK;
    }
    std::vector<const wchar_t*> names;
    std::vector<PROPVARIANT> values;
    for (const auto& [name, value] : properties) {
        // The names point into properties' own strings, which outlive the single SetProperties
        // call below.
        names.push_back(name.c_str());
        values.push_back(value);
    }
    return setter->SetProperties(names.data(), values.data(), static_cast<UInt32>(names.size()));
}
