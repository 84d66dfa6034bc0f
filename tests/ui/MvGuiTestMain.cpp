// The window tests run inside a real toolkit application on the (virtual)
// display. Listing the tests, as the build does, needs no display.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "MvTestSupport.h"

namespace {

class MvTestApplication : public wxApp {
public:
    // The test runner's own flags are not the toolkit's business.
    bool OnInit() override { return true; }
};

void ReportAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion in " << function << ": " << condition << " " << message;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }

    // Preferences come from a store no user has touched.
    mvtest::TempDir configHome;
    ::setenv("XDG_CONFIG_HOME", configHome.Path().c_str(), 1);

    wxApp::SetInstance(new MvTestApplication);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    wxSetAssertHandler(ReportAssert);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
