#pragma once
// A load on the virtual scanner, with the check box as the dialog starts it
// and a folder for the list.
#include "loader/convert/load_job.h"
#include "support/scanner_fixture.h"
#include "support/temp_file.h"

template <typename Base = ::testing::Test>
class LoadFixtureOf : public ScannerFixtureOf<Base> {
 protected:
  // The load job as the dialog starts it on the list in its edit.
  void RunLoad() {
    JobSettings settings;
    settings.listPath = this->window_.path;
    RunLoadJob(settings, this->link(), image_);
  }
  TempFolder folder_;
  ImageBuffer image_;  // the image the last load built
};
