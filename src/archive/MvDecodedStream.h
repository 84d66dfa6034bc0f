// The decoded data of a compressed file's one item, as the archive inside it
// reads it front to back (seeking, for the readers that need to, costs a new
// decode). Damage met while decoding does not fail a read: the data ends
// there, and the stream says afterwards what it met, so that the verdict
// names the compressed layer rather than the archive cut short inside it.
#pragma once

#include "engine/MvInterfaces.h"

class MvDecodedStream : public IInStream {
public:
    // Ends any decoding that still runs elsewhere; the wrapper's reader is
    // free again afterwards.
    virtual void Stop() = 0;
    // After the data's end: the compressed data was damaged or cut short. False
    // for a decoding that Stop ended early.
    virtual bool Damaged() const = 0;
    // Of the damage: the compressed data ended before its own end.
    virtual bool CutShort() const = 0;
    // The compressed bytes consumed so far, for progress; the thread that
    // reads the stream may always ask.
    virtual UInt64 PackedCompleted() const = 0;

protected:
    ~MvDecodedStream() = default;
};
