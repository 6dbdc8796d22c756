#include "loader/flash/erase_job.h"

#include "format/flash_database.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/download.h"
#include "loader/flash/flash_commands.h"

JobResult EraseLoadedData() {
  MainWindow().AppendLog("正在查找设备");
  const std::uint8_t mode = ConnectScanner();
  if (mode == FIND_NONE) return JobResult::Failed;
  {
    JobDevice device;
    if (!device.IsOpen()) {
      ReportOpenFailure("设备不存在", false);
      return JobResult::Failed;
    }
    SetProgressLabel(0);
    MainWindow().AppendLog("正在擦除数据！！");
    const FlashCommandResult erase = EraseSector(device.handle(), device.event(), DATA_AREA_ADDRESS);
    if (erase == FlashCommandResult::TimedOut) return JobResult::Failed;
    // An erase whose report or answer failed at once never reached the
    // scanner: that is no deletion to report as done.
    if (erase == FlashCommandResult::ReportFailed) {
      MainWindow().AppendLog("Erase烧录失败!");
      return JobResult::Failed;
    }
    if (erase == FlashCommandResult::AnswerFailed) {
      MainWindow().AppendLog("SPI擦除失败!");
      return JobResult::Failed;
    }
    if (mode == FIND_DIRECT) FinishDirect(device.handle(), device.event(), 0);
    else FinishLoading(device.handle(), device.event());
    CloseDeviceHandles();
  }
  SetProgressLabel(100);
  MainWindow().AppendLog("删除完成");
  return JobResult::Done;
}

unsigned EraseThreadProc(void*) {
  MainWindow().SetStatus(STATUS_BUSY);
  MainWindow().SetStatus(EraseLoadedData() == JobResult::Done ? STATUS_DONE : STATUS_FAILED);
  MainWindow().EnableControl(IDC_ERASE_BUTTON, true);
  return 0;
}
