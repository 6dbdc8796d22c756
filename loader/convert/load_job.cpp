#include "loader/convert/load_job.h"

#include <cstring>

#include "link/job_window.h"
#include "loader/resource.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"
#include "link/messages.h"

std::string g_fileName;
std::mutex g_fileNameLock;
std::uint8_t g_check13 = 1;

namespace {

void Log(const std::string& text) { MainWindow().AppendLog(text); }

bool Fail(const std::string& text) {
  Log(text);
  MainWindow().SetStatus(STATUS_FAILED);
  return false;
}

}  // namespace

bool ConvertBarcodeList(std::size_t* imageEnd) {
  std::memset(g_imageBuffer, 0xFF, sizeof g_imageBuffer);
  MainWindow().SetStatus(STATUS_BUSY);
  // The edit is read before the lock is taken: reading it waits on the
  // dialog's thread, which takes the lock when a file is picked.
  const std::string path = MainWindow().ControlText(IDC_FILE_EDIT);
  {
    const std::lock_guard<std::mutex> hold(g_fileNameLock);
    g_fileName = path;
  }

  BarcodeList list;
  std::string message;
  if (!ReadBarcodeList(path, g_check13 != 0, list, message)) return Fail(message);

  const std::size_t records = list.RecordCount();
  Log(FillInMessage(MSG_RECORD_COUNT, static_cast<long long>(records)));
  if (records > MAX_RECORDS) return Fail(MSG_TOO_MANY_RECORDS);

  Log(MSG_CHECKING_DUPLICATES);
  DuplicatePair pair;
  if (FindDuplicateBarcode(list, pair))
    return Fail(FillInMessage(MSG_DUPLICATE, static_cast<long long>(pair.firstLine),
                              static_cast<long long>(pair.secondLine)));

  Log(MSG_CONVERTING);
  SortRecords(list);
  const std::size_t end = FlashImageEnd(list, records);
  if (end > IMAGE_BUFFER_SIZE)
    return Fail(FillInMessage(MSG_IMAGE_TOO_LARGE, static_cast<long long>(end)));
  BuildFlashImage(list, records);
  Log(MSG_CONVERTED);
  if (imageEnd) *imageEnd = end;
  return true;
}

unsigned LoadThreadProc(void*) {
  RunLoadJob(LoadRequest{});
  return 0;
}

void RunLoadJob(const LoadRequest& request) {
  if (request.imageReady) MainWindow().SetStatus(STATUS_BUSY);
  if (request.imageReady || ConvertBarcodeList()) {
    const std::uint8_t result = DownloadImage(request.mode);
    if (result == DOWNLOAD_FAILED) {
      MainWindow().SetStatus(STATUS_FAILED);  // the download has said why
    } else {
      Log(MSG_ALL_DONE);
      if (result != DOWNLOAD_DIRECT_MODE) Log(MSG_LEAVE_LOADING_MODE);
      MainWindow().SetStatus(STATUS_DONE);
    }
  }
  MainWindow().EnableControl(IDC_LOAD_BUTTON, true);
  MainWindow().EnableControl(IDC_CHECK13, true);
}
