// The library's reader of a cpio archive, with the hard links that it leaves
// empty made links. In a cpio archive the links of one file share an inode,
// and the file's data is stored once, with one of them; the library gives it
// to every link when it comes with the last (as GNU cpio and bsdtar write
// newc), but when it comes with an earlier link, the later ones come out as
// empty files. Those are reported here as hard links to the link that carries
// the data, which the extraction then links to the file it extracted.
#pragma once

#include <map>
#include <string>

#include "engine/MvComRef.h"
#include "engine/MvIUnknownImpl.h"
#include "MvForwardingInArchive.h"

class MvCpioLinkInArchive : public MvForwardingInArchive, public MvIUnknownImpl<MvCpioLinkInArchive> {
public:
    // The reader to use for the library's opened cpio reader: listing
    // itself when no link is left empty.
    static MvComRef<IInArchive> For(IInArchive* listing);

    MV_IUNKNOWN_FORWARDERS(MvCpioLinkInArchive)

    HRESULT GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) override;

private:
    explicit MvCpioLinkInArchive(IInArchive* listing) : MvForwardingInArchive(listing) {}
    // Finds the empty links: m_linkTargets.
    void FindEmptyLinks();

    // Empty link item -> the path of the earlier item that carries its data.
    std::map<UInt32, std::wstring> m_linkTargets;
};
