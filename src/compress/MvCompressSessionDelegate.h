// What a compression session asks of its owner: what to do with a duplicate
// name, and attention when the listing is done or the progress moved. Every
// call comes on the thread that runs the session, so an owner with windows
// only posts events from here.
// The defaults refuse every question (the compression stops, as after 取消)
// and ignore the rest, so an owner overrides only what it offers.
#pragma once

#include <string>

class MvCompressSession;

// Two chosen paths that would share one name in the archive.
struct MvDuplicateQuestion {
    // The path that came second, and the one already listed under the name.
    std::string newPath;
    std::string existingPath;
    // The name in the archive that both would have.
    std::string archiveName;
};

class MvCompressSessionDelegate {
public:
    virtual ~MvCompressSessionDelegate() = default;

    // Answer with session.AnswerDuplicate or session.RefuseDuplicate, from
    // any thread, right here or later: the running thread waits for the
    // answer (or for Cancel). question is the delegate's own copy to keep.
    virtual void DuplicateFound(MvCompressSession& session, const MvDuplicateQuestion& question);

    // Every chosen path has been listed; writing the archive begins now.
    virtual void ItemsListed(MvCompressSession& /*session*/) {}

    // The library's progress moved; read it with session.Percentage().
    virtual void ProgressChanged(MvCompressSession& /*session*/) {}
};
