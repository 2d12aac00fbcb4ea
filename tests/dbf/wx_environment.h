// The toolkit's base library, set up once for a test program that uses the table layer.
#pragma once

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    wxInitialize();
    wxLog::SetActiveTarget(new wxLogStderr);
  }
  void TearDown() override {
    delete wxLog::SetActiveTarget(nullptr);
    wxUninitialize();
  }
};

inline const auto *const wx_environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
