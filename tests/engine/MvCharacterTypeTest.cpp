// The character type the programs give themselves: UTF-8 whatever the
// environment says, and nothing but the character type changes.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/MvCharacterType.h"

namespace {

// Each test starts from the C locale and leaves the process as it found it.
class CharacterType : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_ALL, "C");
    }

    void TearDown() override { std::setlocale(LC_CTYPE, m_previous.c_str()); }

    std::string m_previous;
};

TEST_F(CharacterType, FallsBackToCUtf8WhenNoPreferredLocaleIsUtf8)
{
    ASSERT_FALSE(mvlocale::CharacterTypeIsUtf8());
    const std::string set = mvlocale::UseUtf8CharacterType({"no_such_locale.UTF-8", "C"});
    EXPECT_FALSE(set.empty());
    EXPECT_TRUE(mvlocale::CharacterTypeIsUtf8());
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), set);
}

TEST_F(CharacterType, TakesTheFirstPreferredUtf8Locale)
{
    if (std::setlocale(LC_CTYPE, "zh_CN.UTF-8") == nullptr) {
        GTEST_SKIP() << "zh_CN.UTF-8 is not installed";
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(mvlocale::UseUtf8CharacterType({"zh_CN.UTF-8"}), "zh_CN.UTF-8");
    EXPECT_TRUE(mvlocale::CharacterTypeIsUtf8());
}

TEST_F(CharacterType, ChangesNoOtherCategory)
{
    mvlocale::UseUtf8CharacterType({"zh_CN.UTF-8"});
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C");
}

}  // namespace
