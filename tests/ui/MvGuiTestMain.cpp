// The window tests run inside Morvel's own application object on the
// (virtual) display. Listing the tests, as the build does, needs no display.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "MvTestSupport.h"
#include "app/MvApplication.h"
#include "ui/MvDoneNotice.h"

namespace {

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
    // No test's run reaches the desktop's notifications; those about them
    // watch the calls themselves.
    MvDoneNotice::SetNotifier([](const wxString&, const wxString&) {});

    // The test runner has taken its own flags out of argv by now.
    wxApp::SetInstance(new MvApplication);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    wxSetAssertHandler(ReportAssert);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
