// Turns the chosen files and folders into the flat, ordered item list of a new
// archive. The position of an item is the index the library uses for it. Two
// items never share an archive name without regard to ASCII case; a clash is
// put to the owner through DuplicateQuestion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/MvComTypes.h"
#include "MvDuplicateAnswer.h"
#include "MvFileItem.h"

class MvFileItemCollection {
public:
    // The duplicate-name question, put to the owner on the thread that adds.
    class DuplicateQuestion {
    public:
        virtual ~DuplicateQuestion() = default;
        // newPath clashes with existingItem's archive name; archiveName is
        // the name newPath would have had.
        virtual MvDuplicateAnswer AskDuplicate(const std::string& newPath, const MvFileItem& existingItem,
                                               const std::string& archiveName) = 0;
    };

    // Result of an expansion that met a path it could not use; distinct from the
    // cancel (E_ABORT) and from an answer outside MvDuplicateAnswer (S_FALSE).
    static constexpr HRESULT kExpansionFailed = E_FAIL;

    // question may be null: a clash then keeps the item listed first.
    explicit MvFileItemCollection(DuplicateQuestion* question);
    MvFileItemCollection(const MvFileItemCollection&) = delete;
    MvFileItemCollection& operator=(const MvFileItemCollection&) = delete;

    // Before adding: symbolic links become link items (for tar, which stores
    // them) instead of what they point to.
    void KeepLinks(bool keep) { m_keepLinks = keep; }

    // A chosen file, stored under its own name.
    HRESULT AddFile(const std::string& path);
    // The chosen folder (given without a trailing separator) under its own
    // name, as zip -r and 7z a store it, and everything below it named below
    // that. A folder of the same name listed before is merged with it
    // without a question.
    HRESULT AddDirectory(const std::string& dir);
    HRESULT AddItem(const std::string& path, const std::string& archiveName);

    // The first item, in insertion order, whose name equals archiveName without
    // regard to ASCII case; bytes outside ASCII must match exactly, once bytes
    // that are not UTF-8 take the escaped form the archive stores.
    const MvFileItem* FindItem(const std::string& archiveName) const;

    Int32 GetCount() const { return static_cast<Int32>(m_items.size()); }

    // Index outside 0..GetCount()-1: std::out_of_range.
    std::string GetPath(Int32 index) const;
    std::string GetArchiveName(Int32 index) const;
    bool IsDirectory(Int32 index) const;
    UInt64 GetSize(Int32 index) const;
    const MvFileItem& GetItem(Int32 index) const { return ItemAt(index); }
    FILETIME GetCTime(Int32 index) const;
    FILETIME GetATime(Int32 index) const;
    FILETIME GetMTime(Int32 index) const;

    // After kExpansionFailed: the path that could not be used and why.
    const std::string& FailedPath() const { return m_failedPath; }
    const std::string& FailureReason() const { return m_failureReason; }

    // Seconds since 1970-01-01 UTC as 100-nanosecond intervals since 1601-01-01.
    static FILETIME ToFileTime(std::int64_t unixSeconds);

private:
    static std::string FoldAsciiCase(const std::string& name);
    const MvFileItem& ItemAt(Int32 index) const;
    MvFileItem* FindMutableItem(const std::string& archiveName) const;
    // status: the source's status when already read (the link's own where
    // links are kept), else null to read it here.
    HRESULT AddSource(const std::string& path, const std::string& archiveName, const struct stat* status);
    HRESULT AnswerExisting(MvFileItem& existing, const std::string& path, const std::string& archiveName,
                          const struct stat* status);
    bool Fill(MvFileItem& item, const struct stat* status, std::string& failure) const;
    HRESULT Fail(const std::string& path, const std::string& reason);

    DuplicateQuestion* m_question;
    bool m_keepLinks = false;
    std::vector<std::unique_ptr<MvFileItem>> m_items;
    // Case-folded archive name -> position of the one item holding it. Items are
    // only appended and never renamed, so an entry never goes stale; it turns the
    // duplicate check of every added item from a scan into one look-up.
    std::unordered_map<std::string, std::size_t> m_index;
    std::string m_failedPath;
    std::string m_failureReason;
};
