/*
 * Reads a reader's archive properties to judge damage: its error flags, its error text, and a
 * physical size larger than the file itself. MvReaderOpenDamage looks only for signs of an archive
 * cut short, while MvReaderReportsDamage counts any flag except data after the end.
 */
#include "MvReaderDamage.h"

#include "MvBstr.h"
#include "MvPropVariant.h"
#include "MvUtf8.h"

UInt64 MvStreamSize(IInStream* stream)
{
    UInt64 position = 0;
    UInt64 size = 0;
    // Seek origin 1 reads the current position and origin 2 the end; the saved position is sought
    // again afterwards so the caller sees no move.
    if (stream->Seek(0, 1, &position) != S_OK || stream->Seek(0, 2, &size) != S_OK) {
        return kMvUnknownSize;
    }
    stream->Seek(static_cast<Int64>(position), 0, nullptr);
    return size;
}

namespace {

bool ClaimsMoreThan(IInArchive* reader, UInt64 archiveSize)
{
    MvPropVariant physical;
    reader->GetArchiveProperty(kpidPhySize, &physical);
    // A reader that does not give its physical size as VT_UI8 makes no claim, so this returns
    // false.
    return archiveSize != kMvUnknownSize && physical.vt == VT_UI8 && physical.uhVal > archiveSize;
}

}  // namespace

MvOpenDamage MvReaderOpenDamage(IInArchive* reader, UInt64 archiveSize)
{
    MvOpenDamage damage;
    MvPropVariant flags;
    reader->GetArchiveProperty(kpidErrorFlags, &flags);
    damage.cutShort = (flags.vt == VT_UI4 && (flags.ulVal & MvArchiveErrorFlag::kUnexpectedEnd) != 0) ||
                      ClaimsMoreThan(reader, archiveSize);
    return damage;
}

bool MvReaderReportsDamage(IInArchive* reader, UInt64 archiveSize)
{
    MvPropVariant flags;
    reader->GetArchiveProperty(kpidErrorFlags, &flags);
    // Masking out kDataAfterEnd keeps trailing bytes a warning: flags holding only that bit do not
    // count as damage here.
    if (flags.vt == VT_UI4 && (flags.ulVal & ~MvArchiveErrorFlag::kDataAfterEnd) != 0) {
        return true;
    }
    MvPropVariant text;
    reader->GetArchiveProperty(kpidError, &text);
    // An empty error text counts as no error.
    if (text.vt == VT_BSTR && text.bstrVal != nullptr && text.bstrVal[0] != 0) {
        return true;
    }
    return ClaimsMoreThan(reader, archiveSize);
}
