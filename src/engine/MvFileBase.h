// Thin owner of one file descriptor; the streams handed to the library sit on it.
// No buffering: each Read and Write is one system call with the caller's buffer.
#pragma once

#include <ios>
#include <string>

#include "MvComTypes.h"

class MvFileBase {
public:
    MvFileBase() = default;
    MvFileBase(const MvFileBase&) = delete;
    MvFileBase& operator=(const MvFileBase&) = delete;
    ~MvFileBase();

    // extraFlags are added to the open flags that the mode gives (O_NOFOLLOW, say);
    // a file created gets permissions less the process's file-creation mask.
    bool Open(const std::string& path, std::ios_base::openmode mode, int extraFlags = 0,
              unsigned permissions = 0666);
    bool Open(const std::wstring& path, std::ios_base::openmode mode, int extraFlags = 0);

    bool Seek(Int64 offset, UInt32 origin, UInt64* newPosition);
    bool Read(void* buffer, UInt32 size, UInt32* processed);
    bool Write(const void* data, UInt32 size, UInt32* processed);

    // Takes over an open descriptor; path only names it.
    void Adopt(int descriptor, const std::string& path);

    static std::string ToFileSystemPath(const std::wstring& path);
    static int OpenFlagsForMode(std::ios_base::openmode mode);

    const std::string& Path() const { return m_path; }
    bool IsOpen() const { return m_descriptor != -1; }
    int Descriptor() const { return m_descriptor; }
    // The errno of the last call that failed (of the open, when the file never
    // opened), so that the cause reaches the result code; 0 before any failure.
    int LastError() const { return m_lastError; }
    void Close();

private:
    bool Fail(int error);
    bool NotOpen();

    std::string m_path;
    int m_descriptor = -1;
    int m_lastError = 0;
};
