#pragma once
// A load on the virtual scanner, with the check box as the dialog starts it
// and a folder for the list.
#include "loader/convert/load_job.h"
#include "support/scanner_fixture.h"
#include "support/temp_file.h"

template <typename Base = ::testing::Test>
class LoadFixtureOf : public ScannerFixtureOf<Base> {
 protected:
  void SetUp() override {
    ScannerFixtureOf<Base>::SetUp();
    g_check13 = 1;
  }
  TempFolder folder_;
};
