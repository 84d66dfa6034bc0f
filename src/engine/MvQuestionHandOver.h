// A question that a worker thread puts to the owner of its session (a
// password, what to do with a duplicate name), and the answer coming back. The
// worker asks and waits; the owner answers from any thread, at once or later,
// after a dialog; Cancel ends every wait. Both sessions hand their questions
// over this way, so a window answers the same way on either side, and a
// question that comes after its window has gone is refused, never left waiting.
//
// One question is open at a time: a second thread that asks while the first
// waits waits for the same answer instead of asking again. An answer is held
// until Forget, so later questions get it without asking (a password given
// before the run, say). A refusal and a cancel are final: nothing is asked
// after them.
//
// Every operation may be called from any thread. No lock is held while the
// owner is asked, so the owner may answer right inside its ask call.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

template <typename Answer>
class MvQuestionHandOver {
public:
    MvQuestionHandOver() = default;
    MvQuestionHandOver(const MvQuestionHandOver&) = delete;
    MvQuestionHandOver& operator=(const MvQuestionHandOver&) = delete;

    // The held answer, when there is one. Otherwise calls ask (unless a
    // question is already open) and waits for an answer, a refusal, a cancel,
    // or until stopped, read under the lock after every Wake, says true.
    // Empty for anything but an answer.
    std::optional<Answer> Ask(const std::function<void()>& ask, const std::function<bool()>& stopped = nullptr)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_answer && !m_refused && !m_cancelled) {
            if (!m_questionOpen) {
                m_questionOpen = true;
                lock.unlock();
                ask();
                lock.lock();
            }
            m_changed.wait(lock, [&] {
                return m_answer || m_refused || m_cancelled || (stopped && stopped());
            });
        }
        if (m_refused || m_cancelled) {
            return std::nullopt;
        }
        return m_answer;
    }

    // The answer to the open question, and to every later one until Forget.
    // Ignored after a refusal or a cancel.
    void Give(Answer answer)
    {
        // Notified under the lock: once it is given back, this call no longer
        // touches the object, which its owner may destroy as soon as the
        // worker has returned.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_refused || m_cancelled) {
            return;
        }
        m_answer = std::move(answer);
        m_questionOpen = false;
        m_changed.notify_all();
    }

    // Refuses the open question and every later one.
    void Refuse()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_refused = true;
        m_questionOpen = false;
        m_changed.notify_all();
    }

    // Ends every wait; nothing is asked any more.
    void Cancel()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        m_changed.notify_all();
    }

    // Drops the held answer (a password the library rejected, an answer that
    // was for one question only): the next question is put to the owner.
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answer.reset();
    }

    // Waiters read their stopped condition again; call it after changing
    // what that condition reads.
    void Wake()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all();
    }

    bool IsRefused() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_refused;
    }

    bool HasAnswer() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_answer.has_value();
    }

private:
    // Guards the members below, between the asking worker and whoever
    // answers, refuses or cancels.
    mutable std::mutex m_lock;
    // On m_lock: notified on an answer, a refusal, a cancel and every Wake.
    std::condition_variable m_changed;
    std::optional<Answer> m_answer;
    // The owner has been asked and has not answered yet.
    bool m_questionOpen = false;
    bool m_refused = false;
    bool m_cancelled = false;
};
