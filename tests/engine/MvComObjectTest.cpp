// The reference-counted object base and the QueryInterface tables of every
// class that the engine and the archive actions hand to the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "MvTestSupport.h"
#include "archive/MvArchiveExtractAction.h"
#include "archive/MvArchiveOpenAction.h"
#include "engine/MvExternalCodec.h"
#include "engine/MvFileInStream.h"
#include "engine/MvFileOutStream.h"

namespace {

struct NamedIid {
    const char* name;
    GUID iid;
};

// Every interface id the system knows, plus near misses that differ from an
// answered id in a single byte: all 16 bytes take part in the comparison.
std::vector<NamedIid> AllIids()
{
    GUID inStreamLastByte = IID_IInStream;
    inStreamLastByte.Data4[7] = 1;
    GUID inStreamData1 = IID_IInStream;
    // XOR with 0x01000000 flips the lowest bit of Data1's top byte, so only Data1 differs from the
    // real id while Data2, Data3 and Data4 stay intact.
    inStreamData1.Data1 ^= 0x01000000u;
    GUID openCallbackData3 = IID_IArchiveOpenCallback;
    openCallbackData3.Data3 = 0x278B;
    return {
        {"IUnknown", IID_IUnknown},
        {"IProgress", IID_IProgress},
        {"ISequentialInStream", IID_ISequentialInStream},
        {"ISequentialOutStream", IID_ISequentialOutStream},
        {"IInStream", IID_IInStream},
        {"IOutStream", IID_IOutStream},
        {"ICompressProgressInfo", IID_ICompressProgressInfo},
        {"ICompressCodecsInfo", IID_ICompressCodecsInfo},
        {"ICryptoGetTextPassword", IID_ICryptoGetTextPassword},
        {"ICryptoGetTextPassword2", IID_ICryptoGetTextPassword2},
        {"ISetProperties", IID_ISetProperties},
        {"IArchiveOpenCallback", IID_IArchiveOpenCallback},
        {"IArchiveExtractCallback", IID_IArchiveExtractCallback},
        {"IArchiveExtractCallbackMessage", IID_IArchiveExtractCallbackMessage},
        {"IArchiveOpenSetSubArchiveName", IID_IArchiveOpenSetSubArchiveName},
        {"IInArchive", IID_IInArchive},
        {"IArchiveUpdateCallback", IID_IArchiveUpdateCallback},
        {"IOutArchive", IID_IOutArchive},
        {"IInStream, last byte changed", inStreamLastByte},
        {"IInStream, first byte changed", inStreamData1},
        {"IArchiveOpenCallback, Data3 changed", openCallbackData3},
    };
}

// The expected result of one answered id: subObject is compared with the pointer QueryInterface
// stores, and subObjectUnknown is what the test releases to give back the reference that query
// added.
struct Answer {
    std::string iidName;
    void* subObject;            // what QueryInterface must store
    IUnknown* subObjectUnknown; // the same sub-object as IUnknown, to release it
};

// One object under test, holding the one reference its creator took.
struct Subject {
    std::string name;
    void* object; // the most derived object's address
    // The object converted to its Primary interface; TearDown releases the creator's reference
    // through it, and the tests ask through it first.
    IUnknown* primary;
    // The MvRefCount base of the same object, read with ReferenceCountForTesting before and after
    // each query to see exactly how many references a call added.
    const MvRefCount* counted;
    std::vector<Answer> answers; // answered ids; every other id is refused
    // Built from answers in the same order, so subObjects[i] is the sub-object of answers[i]; the
    // table test relies on that pairing for its trace names.
    std::vector<IUnknown*> subObjects;
};

// static_cast to Interface applies that base's offset inside a multiply inheriting class, so
// subObject is the address of that interface's part of the object, which may differ from the
// object's own address for every base but the first.
template <class Interface, class Class> Answer AnswerOf(const char* iidName, Class* object)
{
    Interface* iface = static_cast<Interface*>(object);
    return Answer{iidName, static_cast<void*>(iface), static_cast<IUnknown*>(iface)};
}

// Primary must be the class's first base for the address test to hold; the object, its primary
// interface and its counted base are all taken from the same pointer.
template <class Primary, class Class>
Subject MakeSubject(const char* name, Class* object, std::vector<Answer> answers)
{
    // A new object starts at a count of zero, so this AddRef brings it to 1, the count TearDown
    // expects to find before its own Release.
    object->AddRef();
    Subject subject{name,   static_cast<void*>(object), static_cast<Primary*>(object),
                    object, std::move(answers),         {}};
    for (const Answer& answer : subject.answers) {
        subject.subObjects.push_back(answer.subObjectUnknown);
    }
    return subject;
}

// SetUp builds five subjects in a fixed order, one per class; the open-action test reads
// m_subjects[3] and checks the name to catch a change in that order.
class QueryInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives the input stream a path to a file that exists, while the output stream gets a path
        // in the same temporary folder.
        mvtest::WriteFile(m_dir / "in.bin", "data");
        const std::string inPath = (m_dir / "in.bin").string();
        const std::string outPath = (m_dir / "out.bin").string();

        auto* in = new MvFileInStream(inPath.c_str());
        m_subjects.push_back(
            MakeSubject<IInStream>("MvFileInStream", in, {AnswerOf<IInStream>("IInStream", in)}));

        auto* out = new MvFileOutStream(outPath.c_str());
        m_subjects.push_back(
            MakeSubject<IOutStream>("MvFileOutStream", out, {AnswerOf<IOutStream>("IOutStream", out)}));

        auto* codec = new MvExternalCodec();
        m_subjects.push_back(MakeSubject<ICompressCodecsInfo>(
            "MvExternalCodec", codec, {AnswerOf<ICompressCodecsInfo>("ICompressCodecsInfo", codec)}));

        // Built for an archive path that does not exist and a null second argument; the tests here
        // only exercise its interface table and reference count, never an open.
        auto* open = new MvArchiveOpenAction(std::string("/nonexistent/archive.zip"), nullptr);
        m_subjects.push_back(MakeSubject<IArchiveOpenCallback>(
            "MvArchiveOpenAction", open,
            {
                AnswerOf<IArchiveOpenCallback>("IArchiveOpenCallback", open),
                AnswerOf<IArchiveOpenSetSubArchiveName>("IArchiveOpenSetSubArchiveName", open),
                AnswerOf<ICryptoGetTextPassword>("ICryptoGetTextPassword", open),
                AnswerOf<ICryptoGetTextPassword2>("ICryptoGetTextPassword2", open),
            }));

        auto* extract = new MvArchiveExtractAction(nullptr, (m_dir / "dest").string(), nullptr);
        m_subjects.push_back(MakeSubject<IArchiveExtractCallback>(
            "MvArchiveExtractAction", extract,
            {
                AnswerOf<IArchiveExtractCallback>("IArchiveExtractCallback", extract),
                AnswerOf<IArchiveExtractCallbackMessage>("IArchiveExtractCallbackMessage", extract),
                AnswerOf<ICryptoGetTextPassword>("ICryptoGetTextPassword", extract),
            }));
    }

    // Every test must leave each object at exactly the one reference MakeSubject took, so a query
    // that leaks or drops a reference fails here; the Release then drops the count to zero.
    void TearDown() override
    {
        for (const Subject& subject : m_subjects) {
            EXPECT_EQ(subject.counted->ReferenceCountForTesting(), 1) << subject.name;
            subject.primary->Release();
        }
    }

    // IUnknown is answered by every object, always with its primary interface.
    static const Answer* FindAnswer(const Subject& subject, const std::string& iidName)
    {
        // IUnknown never appears in answers; mapping it to answers.front() means every sub-object
        // must hand back the same primary pointer for IUnknown, whichever one is asked.
        if (iidName == "IUnknown") {
            return &subject.answers.front();
        }
        for (const Answer& answer : subject.answers) {
            if (answer.iidName == iidName) {
                return &answer;
            }
        }
        // A null answer means the id must be refused through every sub-object.
        return nullptr;
    }

    // Asks through one sub-object for every known id and checks the table.
    static void CheckTableThrough(const Subject& subject, IUnknown* asker, const std::string& askerName)
    {
        for (const NamedIid& named : AllIids()) {
            SCOPED_TRACE(subject.name + " asked through " + askerName + " for " + named.name);
            const Answer* answer = FindAnswer(subject, named.name);
            // A non-null starting value lets the refusal branch prove that QueryInterface actively
            // writes nullptr rather than leaving out untouched.
            void* const sentinel = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x5EA1));
            void* out = sentinel;
            // Read afresh for every id, so each successful query must add exactly one reference
            // and each refusal none.
            const std::int64_t before = subject.counted->ReferenceCountForTesting();
            const HRESULT result = asker->QueryInterface(named.iid, &out);
            if (answer == nullptr) {
                EXPECT_EQ(result, E_NOINTERFACE);
                EXPECT_EQ(out, nullptr);
                EXPECT_EQ(subject.counted->ReferenceCountForTesting(), before);
                continue;
            }
            EXPECT_EQ(result, S_OK);
            EXPECT_EQ(out, answer->subObject);
            EXPECT_EQ(subject.counted->ReferenceCountForTesting(), before + 1);
            // Releasing through the answered sub-object must bring the count back to before, which
            // shows that every sub-object shares one counter; for example before is 1, the query
            // makes 2 and this Release returns 1.
            EXPECT_EQ(answer->subObjectUnknown->Release(), static_cast<ULONG>(before));
        }
    }

    mvtest::TempDir m_dir;
    std::vector<Subject> m_subjects;
};

// Asking through the primary interface and then through each answered sub-object checks that every
// interface's QueryInterface gives the same table, not only the one reached through the primary.
TEST_F(QueryInterfaceTest, EachClassAnswersItsTableThroughEverySubObject)
{
    for (const Subject& subject : m_subjects) {
        CheckTableThrough(subject, subject.primary, "primary");
        for (std::size_t i = 0; i < subject.subObjects.size(); ++i) {
            CheckTableThrough(subject, subject.subObjects[i], subject.answers[i].iidName);
        }
    }
}

// Both the first answer and the primary pointer must equal the most derived object's address,
// which holds only when the primary interface is the class's first base.
TEST_F(QueryInterfaceTest, FirstAnsweredIdIsThePrimaryInterfaceAtTheObjectsAddress)
{
    for (const Subject& subject : m_subjects) {
        ASSERT_FALSE(subject.answers.empty());
        EXPECT_EQ(subject.answers.front().subObject, subject.object) << subject.name;
        EXPECT_EQ(static_cast<void*>(subject.primary), subject.object) << subject.name;
    }
}

TEST_F(QueryInterfaceTest, OpenActionDoesNotPassItselfOffAsProgress)
{
    // Its SetTotal takes pointers where IProgress's takes a number.
    const Subject& open = m_subjects[3];
    ASSERT_EQ(open.name, "MvArchiveOpenAction");
    // Starting out at the object's own address, a non-null value, makes the nullptr check prove
    // that the refusal cleared it.
    void* out = open.object;
    EXPECT_EQ(open.primary->QueryInterface(IID_IProgress, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(QueryInterfaceTest, NullOutPointerIsRefusedWithoutAReference)
{
    for (const Subject& subject : m_subjects) {
        const std::int64_t before = subject.counted->ReferenceCountForTesting();
        // With a null out pointer there is nowhere to store an answer, so the call must fail with
        // E_POINTER and leave the count unchanged even for an id every object answers.
        EXPECT_EQ(subject.primary->QueryInterface(IID_IUnknown, nullptr), E_POINTER) << subject.name;
        EXPECT_EQ(subject.counted->ReferenceCountForTesting(), before) << subject.name;
    }
}

// An object that counts its destruction, to see how often Release deletes.
class CountedObject : public IProgress, public MvIUnknownImpl<CountedObject> {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes to
    // it during the last Release.
    explicit CountedObject(std::atomic<int>* deletions) : m_deletions(deletions) {}
    ~CountedObject() override { m_deletions->fetch_add(1); }

    MV_IUNKNOWN_FORWARDERS(CountedObject)
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }

private:
    std::atomic<int>* m_deletions;
};

HRESULT CountedObject::QueryInterface(const GUID& iid, void** out)
{
    // The table answers only IID_IProgress, with the IProgress sub-object; the first reference
    // test gets this pointer and releases through it.
    return MvAnswerQuery(iid, out, {{IID_IProgress, static_cast<IProgress*>(this)}});
}

// The count is traced step by step: 0 on creation, 1 and 2 from the AddRef calls, 3 after the
// query, then 2, 1 and 0 from the releases, and only the release to 0 deletes.
TEST(ReferenceCountTest, NewObjectStartsAtZeroAndTheReleaseToZeroDeletesIt)
{
    std::atomic<int> deletions{0};
    auto* object = new CountedObject(&deletions);
    EXPECT_EQ(object->ReferenceCountForTesting(), 0);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IProgress, &out), S_OK);
    EXPECT_EQ(object->ReferenceCountForTesting(), 3);
    EXPECT_EQ(static_cast<IProgress*>(out)->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deletions.load(), 1);
}

// Each round leaves the count at 2 and releases once from each of two threads, so exactly one
// Release must see 0 and delete while the other sees 1; a thousand rounds raise the odds that the
// two calls overlap.
TEST(ReferenceCountTest, LastReleaseFromTwoThreadsAtOnceDeletesExactlyOnce)
{
    constexpr int kRounds = 1000;
    std::atomic<int> deletions{0};
    for (int round = 0; round < kRounds; ++round) {
        auto* object = new CountedObject(&deletions);
        object->AddRef();
        object->AddRef();
        // Both threads spin on this flag so that their Release calls overlap.
        std::atomic<bool> go{false};
        // Written by one thread each, read after both are joined.
        ULONG results[2] = {99, 99};
        // The empty acquire spin holds both threads until the main thread's release store, so
        // their Release calls start as close together as the scheduler allows.
        auto releaser = [&](int slot) {
            while (!go.load(std::memory_order_acquire)) {
            }
            results[slot] = object->Release();
        };
        std::thread first(releaser, 0);
        std::thread second(releaser, 1);
        go.store(true, std::memory_order_release);
        first.join();
        second.join();
        // deletions accumulates over rounds, so after round r it must be r + 1: a missed or
        // doubled deletion in any round shows here.
        ASSERT_EQ(deletions.load(), round + 1) << "round " << round;
        ASSERT_EQ(std::min(results[0], results[1]), 0u) << "round " << round;
        ASSERT_EQ(std::max(results[0], results[1]), 1u) << "round " << round;
    }
}

// The reference taken before the threads start keeps the count at least 1 throughout, so four
// threads of 20000 AddRef and Release pairs must neither delete the object nor leave any count but
// 1; a lost update would break either.
TEST(ReferenceCountTest, ConcurrentAddRefAndReleaseKeepTheCountExact)
{
    std::atomic<int> deletions{0};
    auto* object = new CountedObject(&deletions);
    object->AddRef();
    constexpr int kThreads = 4;
    constexpr int kPairs = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < kPairs; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_EQ(object->ReferenceCountForTesting(), 1);
    // Only this last release takes the count from 1 to 0 and deletes the object.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deletions.load(), 1);
}

} // namespace
