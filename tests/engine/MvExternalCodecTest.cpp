// The codec bridge over codec modules loaded through the real dynamic loader:
// the global method index reaches the right module with the right local index,
// and everything a module answers comes back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MvTestCodecIdentity.h"
#include "MvTestSupport.h"
#include "engine/MvExternalCodec.h"
#include "engine/MvPropVariant.h"

namespace {

using mvtestcodec::CoderIdentity;
using mvtestcodec::CoderKind;
using mvtestcodec::PropertyIdentity;

// Module paths come from build definitions; the tags are the moduleTag values that the expected
// owners give the three-method module and the two-method module.
const std::string kThree = MV_CODEC_THREE_PATH;
const std::string kTwo = MV_CODEC_TWO_PATH;
const std::string kUncounted = MV_CODEC_UNCOUNTED_PATH;
constexpr UInt32 kThreeTag = 1;
constexpr UInt32 kTwoTag = 2;

// The module and the index within that module that one global method index is expected to reach.
struct Owner {
    UInt32 moduleTag;
    UInt32 localIndex;
};

struct MappingCase {
    const char* name;
    std::vector<std::string> modules; // loaded in this order
    std::vector<Owner> owners;        // expected owner of global index 0, 1, ...
};

// Holds one reference to a fresh bridge for its scope and loads the given modules in order,
// expecting S_OK for every path, including missing or unusable ones.
class CodecBridge {
public:
    explicit CodecBridge(const std::vector<std::string>& modules) : m_bridge(new MvExternalCodec())
    {
        m_bridge->AddRef();
        for (const std::string& path : modules) {
            EXPECT_EQ(m_bridge->LoadModule(path), S_OK);
        }
    }
    ~CodecBridge() { m_bridge->Release(); }
    CodecBridge(const CodecBridge&) = delete;
    CodecBridge& operator=(const CodecBridge&) = delete;
    MvExternalCodec* operator->() const { return m_bridge; }

private:
    MvExternalCodec* m_bridge;
};

// Global indices run through each loaded module's methods in load order, so in "two then three"
// global index 2 is module 1, local index 0; a missing file or an uncounted module adds nothing,
// and a module loaded twice lists its methods twice.
std::vector<MappingCase> MappingCases()
{
    const std::string missing = "/nonexistent/Codecs/Rar.so";
    return {
        {"no module", {}, {}},
        {"missing file only", {missing}, {}},
        {"three methods", {kThree}, {{1, 0}, {1, 1}, {1, 2}}},
        {"two methods", {kTwo}, {{2, 0}, {2, 1}}},
        {"three then two", {kThree, kTwo}, {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}},
        {"two then three", {kTwo, kThree}, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {1, 2}}},
        {"uncounted module contributes nothing", {kUncounted}, {}},
        {"uncounted module between others",
         {kThree, kUncounted, kTwo},
         {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}},
        {"missing file between others", {kThree, missing, kTwo}, {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}},
        {"same module twice", {kTwo, kTwo}, {{2, 0}, {2, 1}, {2, 0}, {2, 1}}},
    };
}

TEST(ExternalCodecTest, GlobalIndicesMapToTheOwningModuleAndItsLocalIndex)
{
    const GUID iid = IID_ICompressProgressInfo;
    for (const MappingCase& c : MappingCases()) {
        SCOPED_TRACE(c.name);
        CodecBridge bridge(c.modules);
        // A starting value that matches no expected count makes the size check fail if
        // GetNumMethods leaves count unwritten.
        UInt32 count = 0xFFFFu;
        ASSERT_EQ(bridge->GetNumMethods(&count), S_OK);
        ASSERT_EQ(count, c.owners.size());

        const auto beyond = static_cast<UInt32>(c.owners.size());
        // Running to beyond + 1 checks both the first index past the end and one after it.
        for (UInt32 index = 0; index <= beyond + 1; ++index) {
            SCOPED_TRACE("index " + std::to_string(index));
            // Several property ids show that the id reaches the module unchanged, since
            // PropertyIdentity folds it into the expected value.
            for (PROPID propId : {0u, 1u, 7u}) {
                MvPropVariant value;
                const HRESULT result = bridge->GetProperty(index, propId, &value);
                if (index >= beyond) {
                    EXPECT_EQ(result, E_FAIL);
                    EXPECT_EQ(value.vt, VT_EMPTY);
                    continue;
                }
                const Owner& owner = c.owners[index];
                ASSERT_EQ(result, S_OK);
                ASSERT_EQ(value.vt, VT_UI4);
                EXPECT_EQ(value.ulVal, PropertyIdentity(owner.moduleTag, owner.localIndex, propId));
            }
            for (CoderKind kind : {CoderKind::Decoder, CoderKind::Encoder}) {
                void* coder = nullptr;
                // The expected result is a CoderIdentity value built from module, local index and
                // kind, so a wrong module, a wrong local index or a decoder taken for an encoder
                // gives a different result.
                const HRESULT result = kind == CoderKind::Decoder
                                           ? bridge->CreateDecoder(index, &iid, &coder)
                                           : bridge->CreateEncoder(index, &iid, &coder);
                if (index >= beyond) {
                    EXPECT_EQ(result, E_FAIL);
                    EXPECT_EQ(coder, nullptr);
                    continue;
                }
                const Owner& owner = c.owners[index];
                EXPECT_EQ(result, CoderIdentity(owner.moduleTag, owner.localIndex, kind));
                // The module received the caller's interface id pointer unchanged.
                EXPECT_EQ(coder, &iid);
            }
        }
    }
}

TEST(ExternalCodecTest, FilesThatAreNotModulesLeaveTheBridgeUnchanged)
{
    mvtest::TempDir dir;
    mvtest::WriteFile(dir / "text.so", "not an ELF file");
    mvtest::WriteFile(dir / "empty.so", "");
    CodecBridge bridge({kThree});
    // A text file, an empty file, a folder, a relative path and an empty string are each accepted
    // with S_OK but add no methods, so the count stays 3 and index 3 stays out of range.
    for (const std::string& path : {(dir / "text.so").string(), (dir / "empty.so").string(),
                                    dir.Path().string(), std::string("Codecs/Rar.so"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(bridge->LoadModule(path), S_OK);
        UInt32 count = 0;
        ASSERT_EQ(bridge->GetNumMethods(&count), S_OK);
        EXPECT_EQ(count, 3u);
        void* coder = nullptr;
        EXPECT_EQ(bridge->CreateDecoder(3, &IID_IUnknown, &coder), E_FAIL);
    }
}

TEST(ExternalCodecTest, IndicesFarBeyondTheEndFail)
{
    CodecBridge bridge({kThree, kTwo});
    // Index 5 is the first past the five methods of both modules; the larger values up to
    // 0xFFFFFFFF check that no index wraps back into range.
    for (UInt32 index : {5u, 6u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        MvPropVariant value;
        EXPECT_EQ(bridge->GetProperty(index, 0, &value), E_FAIL);
        void* coder = nullptr;
        EXPECT_EQ(bridge->CreateEncoder(index, &IID_IUnknown, &coder), E_FAIL);
        EXPECT_EQ(coder, nullptr);
    }
}

// The count goes 0, then 1 from AddRef, 2 from the query, 1 after releasing through the interface
// and 0 after the final Release, showing the query returned the bridge itself with one added
// reference.
TEST(ExternalCodecTest, BridgeIsAnIndependentlyCountedObject)
{
    auto* bridge = new MvExternalCodec();
    EXPECT_EQ(bridge->AddRef(), 1u);
    EXPECT_EQ(bridge->LoadModule(kTwo), S_OK);
    ICompressCodecsInfo* info = nullptr;
    ASSERT_EQ(bridge->QueryInterface(IID_ICompressCodecsInfo, reinterpret_cast<void**>(&info)), S_OK);
    EXPECT_EQ(info, static_cast<ICompressCodecsInfo*>(bridge));
    UInt32 count = 0;
    EXPECT_EQ(info->GetNumMethods(&count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(info->Release(), 1u);
    EXPECT_EQ(bridge->Release(), 0u);
}

} // namespace
