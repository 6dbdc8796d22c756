#include "loader/flash/erase_job.h"

#include "format/flash_database.h"
#include "link/hid_link.h"
#include "link/job_window.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/download.h"
#include "loader/flash/flash_commands.h"

bool EraseLoadedData() {
  MainWindow().AppendLog("正在查找设备");
  const std::uint8_t mode = ConnectScanner();
  if (mode == FIND_NONE) return true;
  {
    JobDevice device;
    if (!device.IsOpen()) {
      ReportOpenFailure("设备不存在", false);
      return true;
    }
    SetProgressLabel(0);
    MainWindow().AppendLog("正在擦除数据！！");
    const FailedTransfers before = g_failedTransfers;
    if (EraseSector(device.handle(), device.event(), DATA_AREA_ADDRESS)) return true;
    // An erase whose report or answer failed at once never reached the
    // scanner: that is no deletion to report as done.
    if (g_failedTransfers.writes != before.writes) {
      MainWindow().AppendLog("Erase烧录失败!");
      return true;
    }
    if (g_failedTransfers.reads != before.reads) {
      MainWindow().AppendLog("SPI擦除失败!");
      return true;
    }
    if (mode == FIND_DIRECT) FinishDirect(device.handle(), device.event(), 0);
    else FinishLoading(device.handle(), device.event());
    CloseDeviceHandles();
  }
  SetProgressLabel(100);
  MainWindow().AppendLog("删除完成");
  return false;
}

unsigned EraseThreadProc(void*) {
  MainWindow().SetStatus(STATUS_BUSY);
  MainWindow().SetStatus(EraseLoadedData() ? STATUS_FAILED : STATUS_DONE);
  MainWindow().EnableControl(IDC_ERASE_BUTTON, true);
  return 0;
}
