// Test entry for tests that need the toolkit's windowing: starts it once around the whole run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include "platform/wx/message_box.h"

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!getenv("DISPLAY")) {
    // Listing needs no display: the build lists the tests without one, and they run under xvfb-run.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    printf("no display: run the suite under xvfb-run\n");
    return 0;
  }
  setenv("KESTROM_UNATTENDED", "1", 1);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  ReportChecksOnStandardError();

  wxInitAllImageHandlers();
  wxXmlResource::Get()->InitAllHandlers();
  int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
