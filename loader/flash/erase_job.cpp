#include "loader/flash/erase_job.h"

#include "format/flash_database.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "loader/job_status.h"
#include "loader/resource.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/download.h"
#include "loader/flash/flash_commands.h"
#include "link/messages.h"

JobResult EraseLoadedData() {
  MainWindow().AppendLog(MSG_SEARCHING);
  const std::uint8_t mode = ConnectScanner();
  if (mode == FIND_NONE) return JobResult::Failed;
  {
    JobDevice device;
    if (!device.IsOpen()) {
      ReportOpenFailure(MSG_NO_DEVICE, false);
      return JobResult::Failed;
    }
    SetProgressLabel(0);
    MainWindow().AppendLog(MSG_ERASING);
    const FlashCommandResult erase = EraseSector(device.handle(), device.event(), DATA_AREA_ADDRESS);
    if (erase == FlashCommandResult::TimedOut) return JobResult::Failed;
    // An erase whose report or answer failed at once never reached the
    // scanner: that is no deletion to report as done.
    if (erase == FlashCommandResult::ReportFailed) {
      MainWindow().AppendLog(MSG_ERASE_FAILED);
      return JobResult::Failed;
    }
    if (erase == FlashCommandResult::AnswerFailed) {
      MainWindow().AppendLog(MSG_SPI_ERASE_FAILED);
      return JobResult::Failed;
    }
    if (mode == FIND_DIRECT) FinishDirect(device.handle(), device.event(), 0);
    else FinishLoading(device.handle(), device.event());
    CloseDeviceHandles();
  }
  SetProgressLabel(100);
  MainWindow().AppendLog(MSG_ERASED);
  return JobResult::Done;
}

void RunEraseJob() {
  MainWindow().SetStatus(STATUS_BUSY);
  MainWindow().SetStatus(EraseLoadedData() == JobResult::Done ? STATUS_DONE : STATUS_FAILED);
  MainWindow().EnableControl(IDC_ERASE_BUTTON, true);
}
