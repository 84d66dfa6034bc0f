// The hand-over of a worker's question to its owner: answered at once or from
// another thread, refused, cancelled, stopped, and a second asker that waits
// for the first one's answer instead of asking again.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/MvQuestionHandOver.h"

namespace {

using HandOver = MvQuestionHandOver<std::string>;

// Ask runs the given function to pose the question; a Give made inside that call is returned at
// once, with no wait.
TEST(MvQuestionHandOverTest, AnswerGivenInsideTheAskIsReturned)
{
    HandOver handOver;
    int asked = 0;
    const auto answer = handOver.Ask([&] {
        ++asked;
        handOver.Give("secret");
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "secret");
    EXPECT_EQ(asked, 1);
}

TEST(MvQuestionHandOverTest, HeldAnswerIsHandedOutWithoutAskingUntilForgotten)
{
    HandOver handOver;
    handOver.Give("before");
    int asked = 0;
    // An answer given before any Ask is held and handed out without running the question function.
    EXPECT_EQ(handOver.Ask([&] { ++asked; }).value_or(""), "before");
    EXPECT_EQ(asked, 0);
    // Forget drops the held answer, so the next Ask poses the question again.
    handOver.Forget();
    EXPECT_EQ(handOver.Ask([&] {
                  ++asked;
                  handOver.Give("after");
              }).value_or(""),
              "after");
    EXPECT_EQ(asked, 1);
}

// Each case ends the open question from another thread in its own way.
struct EndCase {
    const char* name;
    void (*end)(HandOver&);
    // Whether Ask is expected to return a value once the question is ended this way.
    bool answered;
};

TEST(MvQuestionHandOverTest, AnswerFromAnotherThreadEndsTheWait)
{
    const EndCase cases[] = {
        {"given", [](HandOver& h) { h.Give("late"); }, true},
        {"refused", [](HandOver& h) { h.Refuse(); }, false},
        {"cancelled", [](HandOver& h) { h.Cancel(); }, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandOver handOver;
        std::atomic<bool> asked{false};
        std::thread owner([&] {
            // The owner waits until Ask has posed the question, so the end always comes while Ask
            // is waiting, never before.
            while (!asked) {
                std::this_thread::yield();
            }
            c.end(handOver);
        });
        const auto answer = handOver.Ask([&] { asked = true; });
        owner.join();
        // Give yields an answer; Refuse and Cancel both end the wait with an empty result.
        EXPECT_EQ(answer.has_value(), c.answered);
    }
}

TEST(MvQuestionHandOverTest, RefusalAndCancelAreFinal)
{
    for (const bool cancel : {false, true}) {
        HandOver handOver;
        // Once refused or cancelled, a later Give is ignored: Ask returns nothing without posing
        // the question, and no answer is held.
        cancel ? handOver.Cancel() : handOver.Refuse();
        handOver.Give("too late");
        int asked = 0;
        EXPECT_FALSE(handOver.Ask([&] { ++asked; }).has_value());
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(handOver.HasAnswer());
    }
}

TEST(MvQuestionHandOverTest, StoppedWaiterReturnsWithoutAnAnswer)
{
    HandOver handOver;
    std::atomic<bool> stopped{false};
    std::atomic<bool> asked{false};
    std::thread other([&] {
        while (!asked) {
            std::this_thread::yield();
        }
        stopped = true;
        handOver.Wake();
    });
    // The second function is a stop check; Wake makes the waiting Ask check it again, and Ask
    // returns empty once it reports true.
    const auto answer = handOver.Ask([&] { asked = true; }, [&] { return stopped.load(); });
    other.join();
    EXPECT_FALSE(answer.has_value());
    // The question stays open: the owner's answer still arrives for the next asker.
    handOver.Give("kept");
    // The question function fails the test if it runs, so the answer must come from the question
    // left open by the stopped Ask.
    EXPECT_EQ(handOver.Ask([] { FAIL() << "asked twice"; }).value_or(""), "kept");
}

TEST(MvQuestionHandOverTest, SecondAskerWaitsForTheOpenQuestion)
{
    HandOver handOver;
    std::atomic<int> asked{0};
    std::atomic<bool> firstAsked{false};
    std::string second;
    std::thread first([&] {
        handOver.Ask([&] {
            ++asked;
            firstAsked = true;
        });
    });
    // The waiter starts only after the first asker has posed the question, so it finds that
    // question open.
    while (!firstAsked) {
        std::this_thread::yield();
    }
    std::thread waiter([&] { second = handOver.Ask([&] { ++asked; }).value_or(""); });
    // Whether the waiter reaches Ask before or after this Give, it receives "shared" without
    // posing the question, which keeps asked at 1.
    handOver.Give("shared");
    first.join();
    waiter.join();
    EXPECT_EQ(second, "shared");
    EXPECT_EQ(asked, 1);
}

}  // namespace
