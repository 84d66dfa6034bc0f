// The images compiled into the binary: every name the windows use renders at
// the sizes they ask for, and an unknown name gives nothing.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/init.h>

#include "resources/MvResources.h"

namespace {

// The real toolkit start-up, as the application has it (needs an X display).
class WxGuiEnvironment : public ::testing::Environment {
public:
    // Runs once before any test in the program, so every test below finds a running toolkit and an
    // app object.
    void SetUp() override
    {
        // The name and argv are static so that they stay valid after SetUp returns.
        static char name[] = "MvResourcesTest";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "the toolkit needs an X display";
        // Set only after start-up succeeded; a failed ASSERT returns from SetUp first, so TearDown
        // skips cleaning up a toolkit that never started.
        m_started = true;
        ASSERT_TRUE(wxTheApp->CallOnInit());
    }
    void TearDown() override
    {
        if (m_started) {
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
    }

private:
    bool m_started = false;
};

// Registered during static initialisation, before the tests run; gtest owns the environment from
// here and deletes it.
const ::testing::Environment* const kWxGui = ::testing::AddGlobalTestEnvironment(new WxGuiEnvironment);

// Counts only pixels drawn at least half opaque; colours holds each such pixel's packed RGB value
// once.
struct PixelSummary {
    int opaque = 0;
    std::set<unsigned long> colours;
    int maxChroma = 0; // largest difference between two channels of an opaque pixel
};

PixelSummary Summarise(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    PixelSummary summary;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Alpha below 128 counts as background; in an image without an alpha channel every
            // pixel is counted.
            if (image.HasAlpha() && image.GetAlpha(x, y) < 128) {
                continue;
            }
            const int r = image.GetRed(x, y);
            const int g = image.GetGreen(x, y);
            const int b = image.GetBlue(x, y);
            ++summary.opaque;
            // Packs the channels as 0xRRGGBB, so r=255, g=128, b=0 gives 0xFF8000.
            summary.colours.insert((static_cast<unsigned long>(r) << 16) | (g << 8) | b);
            // Chroma is the spread between the channels: (200, 100, 50) gives 150, and a grey (90,
            // 90, 90) gives 0.
            const int chroma = std::max({r, g, b}) - std::min({r, g, b});
            summary.maxChroma = std::max(summary.maxChroma, chroma);
        }
    }
    return summary;
}

const char* const kNames[] = {"AppIcon", "toolbar_add1", "toolbar_add2", "toolbar_del",
                              "toolbar_del_disable"};

class MvResourcesSizeTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(MvResourcesSizeTest, RendersAVisibleImageAtTheAskedSize)
{
    const char* name = std::get<0>(GetParam());
    const int side = std::get<1>(GetParam());
    const wxBitmap bitmap = MvResources::Bitmap(name, wxSize(side, side));
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), wxSize(side, side));
    const PixelSummary summary = Summarise(bitmap);
    // Drawn, but not a filled square: some of it is transparent background.
    EXPECT_GT(summary.opaque, side * side / 5);
    // Fewer than all pixels may be opaque, so at least one is background, while the line above
    // needs more than a fifth, e.g. over 51 of 256 at 16 px.
    EXPECT_LT(summary.opaque, side * side);
    EXPECT_GE(summary.colours.size(), 2u);

    // The bundle built for the same size must report it as its default and render at it too.
    const wxBitmapBundle bundle = MvResources::Bundle(name, wxSize(side, side));
    ASSERT_TRUE(bundle.IsOk());
    EXPECT_EQ(bundle.GetDefaultSize(), wxSize(side, side));
    EXPECT_EQ(bundle.GetBitmap(wxSize(side, side)).GetSize(), wxSize(side, side));
}

// Five names by four sizes give twenty cases, named like toolbar_del_24.
INSTANTIATE_TEST_SUITE_P(AllImages, MvResourcesSizeTest,
                         ::testing::Combine(::testing::ValuesIn(kNames), ::testing::Values(16, 24, 48, 96)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(MvResourcesTest, UnknownNamesGiveNothing)
{
    // Lookup is by exact name: a different case, an added extension, a near miss and the empty
    // name all give an invalid result.
    for (const char* name : {"", "appicon", "AppIcon.svg", "toolbar_add3", "locales"}) {
        EXPECT_FALSE(MvResources::Bundle(name, wxSize(48, 48)).IsOk()) << name;
        EXPECT_FALSE(MvResources::Bitmap(name, wxSize(48, 48)).IsOk()) << name;
    }
}

TEST(MvResourcesTest, DisabledRemoveImageIsGreyAndTheOthersAreNot)
{
    const wxSize size(32, 32);
    // At 32 px the disabled image keeps every opaque pixel within 16 of grey, while each other
    // image has at least one pixel with chroma over 64.
    EXPECT_LE(Summarise(MvResources::Bitmap("toolbar_del_disable", size)).maxChroma, 16);
    for (const char* name : {"AppIcon", "toolbar_add1", "toolbar_add2", "toolbar_del"}) {
        EXPECT_GT(Summarise(MvResources::Bitmap(name, size)).maxChroma, 64) << name;
    }
}

TEST(MvResourcesTest, AppIconsCoverTheWindowManagersSizes)
{
    const wxIconBundle icons = MvResources::AppIcons();
    ASSERT_FALSE(icons.IsEmpty());
    for (int side : {16, 32, 48, 256}) {
        // FALLBACK_NONE makes a missing size fail rather than return an icon of another size.
        const wxIcon icon = icons.GetIcon(wxSize(side, side), wxIconBundle::FALLBACK_NONE);
        ASSERT_TRUE(icon.IsOk()) << side;
        EXPECT_EQ(icon.GetWidth(), side);
        EXPECT_EQ(icon.GetHeight(), side);
    }
}

} // namespace
