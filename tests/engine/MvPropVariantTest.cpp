// The tagged property value: layout, initialisation, clearing and deep copies.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/MvBstr.h"
#include "engine/MvInterfaces.h"
#include "engine/MvPropVariant.h"

namespace {

// Compares every byte, including the reserved words and any union bytes the current type leaves
// unused, so it is stricter than checking vt alone.
bool AllZero(const PROPVARIANT& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(PROPVARIANT); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Filling with 0xAB means a later all-zero result can only come from the code under test writing
// each byte.
PROPVARIANT Garbage()
{
    PROPVARIANT value;
    std::memset(&value, 0xAB, sizeof value);
    return value;
}

// Values cross the library boundary as raw bytes, so the field offsets, the sizes and the numbers
// stored in vt must match exactly; every union member starts at byte 8, after vt and the three
// reserved 16-bit words.
TEST(PropVariantLayoutTest, MatchesTheLibrarysLayout)
{
    EXPECT_EQ(sizeof(PROPVARIANT), 16u);
    EXPECT_EQ(sizeof(MvPropVariant), 16u);
    EXPECT_EQ(offsetof(PROPVARIANT, vt), 0u);
    EXPECT_EQ(offsetof(PROPVARIANT, wReserved1), 2u);
    EXPECT_EQ(offsetof(PROPVARIANT, wReserved2), 4u);
    EXPECT_EQ(offsetof(PROPVARIANT, wReserved3), 6u);
    EXPECT_EQ(offsetof(PROPVARIANT, bstrVal), 8u);
    EXPECT_EQ(offsetof(PROPVARIANT, boolVal), 8u);
    EXPECT_EQ(offsetof(PROPVARIANT, ulVal), 8u);
    EXPECT_EQ(offsetof(PROPVARIANT, uhVal), 8u);
    EXPECT_EQ(offsetof(PROPVARIANT, scode), 8u);
    EXPECT_EQ(offsetof(PROPVARIANT, filetime), 8u);
    EXPECT_EQ(sizeof(VARIANT_BOOL), 2u);
    EXPECT_EQ(sizeof(FILETIME), 8u);
    EXPECT_EQ(offsetof(FILETIME, dwLowDateTime), 0u);
    EXPECT_EQ(offsetof(FILETIME, dwHighDateTime), 4u);
    EXPECT_EQ(sizeof(GUID), 16u);
    EXPECT_EQ(offsetof(GUID, Data2), 4u);
    EXPECT_EQ(offsetof(GUID, Data3), 6u);
    EXPECT_EQ(offsetof(GUID, Data4), 8u);
    // With 4-byte wchar_t a string character takes four bytes, which is why the terminator checks
    // below divide a byte length by 4.
    EXPECT_EQ(sizeof(wchar_t), 4u);
    EXPECT_EQ(VT_EMPTY, 0);
    EXPECT_EQ(VT_BSTR, 8);
    EXPECT_EQ(VT_ERROR, 10);
    EXPECT_EQ(VT_BOOL, 11);
    EXPECT_EQ(VT_UI4, 19);
    EXPECT_EQ(VT_UI8, 21);
    EXPECT_EQ(VT_FILETIME, 64);
}

TEST(PropVariantLayoutTest, InterfaceIdsLieInMemoryAsTheLibraryExpects)
{
    const unsigned char expected[16] = {0x69, 0x0F, 0x17, 0x23, 0xC1, 0x40, 0x8A, 0x27,
                                        0x00, 0x00, 0x00, 0x06, 0x00, 0x60, 0x00, 0x00};
    // memcmp checks the ids as they lie in memory, so a wrong byte order within any GUID field
    // fails here even when the field values would compare equal.
    EXPECT_EQ(std::memcmp(&IID_IInArchive, expected, 16), 0);
    const unsigned char zip[16] = {0x69, 0x0F, 0x17, 0x23, 0xC1, 0x40, 0x8A, 0x27,
                                   0x10, 0x00, 0x00, 0x01, 0x10, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(&CLSID_CFormatZip, zip, 16), 0);
    // Only this one byte of the 7z format id is checked.
    EXPECT_EQ(CLSID_CFormat7z.Data4[5], 0x07);
}

TEST(PropVariantTest, InitZeroesEveryByte)
{
    PROPVARIANT value = Garbage();
    mvcom::PropVariantInit(&value);
    EXPECT_TRUE(AllZero(value));
    // The MvPropVariant default constructor must zero every byte too, not only vt.
    MvPropVariant owned;
    EXPECT_TRUE(AllZero(owned));
}

// Values of every type the system creates or examines.
struct ValueCase {
    const char* name;
    // Each setter runs on a variant that may already hold another case's value, so it must release
    // any string held there before storing its own.
    std::function<void(MvPropVariant&)> set;
};

std::vector<ValueCase> ValueCases()
{
    // There is one case per type. The error value is built by hand from its fields. The odd byte
    // string is five bytes long, not a whole number of 4-byte characters. The null string has type
    // VT_BSTR but a null pointer.
    return {
        {"empty", [](MvPropVariant& v) { v.Clear(); }},
        {"bool true", [](MvPropVariant& v) { v.SetBool(true); }},
        {"bool false", [](MvPropVariant& v) { v.SetBool(false); }},
        {"ui4", [](MvPropVariant& v) { v.SetUInt32(0xDEADBEEFu); }},
        {"ui8", [](MvPropVariant& v) { v.SetUInt64(0x0123456789ABCDEFull); }},
        {"filetime",
         [](MvPropVariant& v) {
             v.SetFileTime(FILETIME{0x11223344u, 0x55667788u});
         }},
        {"error",
         [](MvPropVariant& v) {
             // Clearing first frees any string the variant held before vt and scode are written
             // directly.
             v.Clear();
             v.vt = VT_ERROR;
             v.scode = E_ABORT;
         }},
        {"string", [](MvPropVariant& v) { v.SetString(L"路径/name.txt"); }},
        {"empty string", [](MvPropVariant& v) { v.SetString(L""); }},
        {"odd byte string",
         [](MvPropVariant& v) {
             v.Clear();
             v.vt = VT_BSTR;
             // A length of 5 makes copies follow the byte length; a copy that counted whole
             // characters would lose the fifth byte.
             v.bstrVal = mvcom::SysAllocStringByteLen("\x01\x02\x03\x04\x05", 5);
         }},
        {"null string",
         [](MvPropVariant& v) {
             v.Clear();
             v.vt = VT_BSTR;
             v.bstrVal = nullptr;
         }},
    };
}

void ExpectSameValue(const PROPVARIANT& copy, const PROPVARIANT& source)
{
    EXPECT_EQ(copy.vt, source.vt);
    if (source.vt != VT_BSTR) {
        // Values that are not strings must match in all 16 bytes, so the reserved words and the
        // unused union bytes are copied too.
        EXPECT_EQ(std::memcmp(&copy, &source, sizeof(PROPVARIANT)), 0);
        return;
    }
    // Deep: a new block with the same bytes; a null source gives an empty,
    // non-null string.
    ASSERT_NE(copy.bstrVal, nullptr);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    const UInt32 length = mvcom::SysStringByteLen(source.bstrVal);
    EXPECT_EQ(mvcom::SysStringByteLen(copy.bstrVal), length);
    if (source.bstrVal != nullptr) {
        // A null source has no bytes to compare, so only the copy's length and terminator are
        // checked.
        EXPECT_EQ(std::memcmp(copy.bstrVal, source.bstrVal, length), 0);
    }
    // The terminator sits just past the bytes, rounded up to whole characters: for the 5-byte case
    // (5 + 3) / 4 = 2, and for "abc" (12 + 3) / 4 = 3.
    EXPECT_EQ(copy.bstrVal[(length + 3) / 4], L'\0');
}

TEST(PropVariantTest, SettersStoreTypeAndValue)
{
    MvPropVariant value;
    value.SetBool(true);
    EXPECT_EQ(value.vt, VT_BOOL);
    // A true VARIANT_BOOL is -1 with all bits set, not 1.
    EXPECT_EQ(value.boolVal, -1);
    value.SetBool(false);
    EXPECT_EQ(value.boolVal, 0);
    value.SetUInt32(7);
    EXPECT_EQ(value.vt, VT_UI4);
    EXPECT_EQ(value.ulVal, 7u);
    value.SetUInt64(1ull << 40);
    EXPECT_EQ(value.vt, VT_UI8);
    EXPECT_EQ(value.uhVal, 1ull << 40);
    value.SetFileTime(FILETIME{1, 2});
    EXPECT_EQ(value.vt, VT_FILETIME);
    EXPECT_EQ(value.filetime.dwLowDateTime, 1u);
    EXPECT_EQ(value.filetime.dwHighDateTime, 2u);
    value.SetString(L"abc");
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(mvcom::BstrToWString(value.bstrVal), L"abc");
    // Overwriting a string frees it (LeakSanitizer would report the old block).
    value.SetString(L"longer text");
    // "longer text" has 11 characters; the earlier "abc" block must have been replaced, not
    // extended.
    EXPECT_EQ(mvcom::SysStringLen(value.bstrVal), 11u);
    value.SetUInt32(1);
    EXPECT_EQ(value.vt, VT_UI4);
}

// All 11 × 11 pairs run, each case copied over each case including itself, so VariantCopy must
// free whatever the destination held, strings included, before writing the copy.
TEST(PropVariantTest, VariantCopyIsDeepForEveryType)
{
    for (const ValueCase& sourceCase : ValueCases()) {
        for (const ValueCase& destinationCase : ValueCases()) {
            SCOPED_TRACE(std::string(sourceCase.name) + " over " + destinationCase.name);
            MvPropVariant source;
            sourceCase.set(source);
            MvPropVariant destination;
            destinationCase.set(destination);
            ASSERT_EQ(mvcom::VariantCopy(&destination, &source), S_OK);
            ExpectSameValue(destination, source);
        }
    }
}

TEST(PropVariantTest, CopyOutlivesItsSource)
{
    for (const ValueCase& sourceCase : ValueCases()) {
        SCOPED_TRACE(sourceCase.name);
        // The source is on the heap so that delete frees it, and its string, before the copies are
        // read.
        auto* source = new MvPropVariant();
        sourceCase.set(*source);
        MvPropVariant constructed(*source);
        MvPropVariant assigned;
        assigned.SetString(L"old");
        // assigned already holds "old", so this assignment must free that string as well as
        // deep-copy the new value.
        assigned = *source;
        const PROPVARIANT& plain = *source;
        // A copy made from a plain PROPVARIANT reference must also be deep.
        MvPropVariant fromPlain(plain);
        ExpectSameValue(constructed, *source);
        ExpectSameValue(assigned, *source);
        ExpectSameValue(fromPlain, *source);
        const VARTYPE type = source->vt;
        delete source;
        // Reading the copies after the source's string is freed: AddressSanitizer
        // reports any shared block.
        for (const MvPropVariant* copy : {&constructed, &assigned, &fromPlain}) {
            EXPECT_EQ(copy->vt, type);
            if (type == VT_BSTR) {
                // This read touches only the copy's own block; it would reach freed memory if the
                // copy shared the source's string.
                EXPECT_EQ(copy->bstrVal[(mvcom::SysStringByteLen(copy->bstrVal) + 3) / 4], L'\0');
            }
        }
    }
}

TEST(PropVariantTest, ChangingTheSourceLeavesTheCopy)
{
    MvPropVariant source;
    source.SetString(L"abc");
    MvPropVariant copy(source);
    // Writing into the source's buffer must not reach the copy, which owns a separate block.
    source.bstrVal[0] = L'X';
    EXPECT_EQ(mvcom::BstrToWString(copy.bstrVal), L"abc");
}

TEST(PropVariantTest, SelfAssignmentKeepsTheValue)
{
    MvPropVariant value;
    value.SetString(L"self");
    MvPropVariant& alias = value;
    // Self-assignment must keep the string; freeing the destination first would leave nothing to
    // copy from.
    value = alias;
    EXPECT_EQ(mvcom::BstrToWString(value.bstrVal), L"self");
    // VariantCopy with the same variant as both source and destination must also return S_OK and
    // keep the value.
    EXPECT_EQ(mvcom::VariantCopy(&value, &value), S_OK);
    EXPECT_EQ(mvcom::BstrToWString(value.bstrVal), L"self");
}

TEST(PropVariantTest, ClearingAnyValueTwiceIsHarmless)
{
    for (const ValueCase& valueCase : ValueCases()) {
        SCOPED_TRACE(valueCase.name);
        MvPropVariant value;
        valueCase.set(value);
        EXPECT_EQ(mvcom::VariantClear(&value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY);
        // A cleared value is zero in every byte, and clearing it again, by either VariantClear or
        // Clear, must succeed and keep it zero.
        EXPECT_TRUE(AllZero(value));
        EXPECT_EQ(mvcom::VariantClear(&value), S_OK);
        EXPECT_TRUE(AllZero(value));
        value.Clear();
        EXPECT_TRUE(AllZero(value));
    }
}

TEST(PropVariantTest, DetachMovesTheValueAndEmptiesTheSource)
{
    for (const ValueCase& valueCase : ValueCases()) {
        SCOPED_TRACE(valueCase.name);
        MvPropVariant source;
        valueCase.set(source);
        PROPVARIANT expected;
        // The bytes are saved beforehand because Detach zeroes the source.
        std::memcpy(&expected, static_cast<PROPVARIANT*>(&source), sizeof expected);

        // The destination's old string is freed, not leaked.
        PROPVARIANT destination;
        mvcom::PropVariantInit(&destination);
        destination.vt = VT_BSTR;
        destination.bstrVal = mvcom::SysAllocString(L"previous");
        EXPECT_EQ(source.Detach(&destination), S_OK);
        // The destination gets the source's exact bytes, string pointer included, so the value is
        // moved, not copied, and only the destination owns it now.
        EXPECT_EQ(std::memcmp(&destination, &expected, sizeof expected), 0);
        EXPECT_TRUE(AllZero(source));
        // The moved value now belongs to the destination and is freed here.
        mvcom::VariantClear(&destination);
    }
}

} // namespace
