#include "loader/convert/load_job.h"

#include <cstring>

#include "link/job_window.h"
#include "loader/job_status.h"
#include "loader/resource.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"
#include "link/messages.h"

std::string g_fileName;
std::mutex g_fileNameLock;
std::uint8_t g_check13 = 1;
bool g_csv = false;
ListEncoding g_listEncoding = ListEncoding::Auto;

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
  ListOptions options;
  options.check13 = g_check13 != 0;
  options.syntax = g_csv || IsCsvFileName(path) ? ListSyntax::Csv : ListSyntax::Tab;
  options.encoding = g_listEncoding;
  const char* readAs = nullptr;
  if (!ReadBarcodeList(path, options, list, readAs, message)) return Fail(message);
  if (readAs) Log(FillInMessage(MSG_ENCODING_READ, {readAs}));

  const std::size_t records = list.RecordCount();
  Log(FillInMessage(MSG_RECORD_COUNT, static_cast<long long>(records)));
  if (records > MAX_RECORDS) return Fail(MSG_TOO_MANY_RECORDS);
  if (list.textsCut)
    Log(FillInMessage(MSG_TEXTS_CUT, static_cast<long long>(list.firstCutLine), static_cast<long long>(list.textsCut)));

  Log(MSG_CHECKING_DUPLICATES);
  // One sort gives the order for the duplicate search and for the image.
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  DuplicatePair pair;
  if (FindDuplicateBarcode(list, order, pair))
    return Fail(
        FillInMessage(MSG_DUPLICATE, static_cast<long long>(pair.firstLine), static_cast<long long>(pair.secondLine)));

  Log(MSG_CONVERTING);
  const std::size_t end = FlashImageEnd(list, records);
  if (end > IMAGE_BUFFER_SIZE) return Fail(FillInMessage(MSG_IMAGE_TOO_LARGE, static_cast<long long>(end)));
  BuildFlashImage(list, order);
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
    const DownloadResult result = DownloadImage(request.mode);
    if (result == DownloadResult::Failed) {
      MainWindow().SetStatus(STATUS_FAILED);  // the download has said why
    } else {
      Log(MSG_ALL_DONE);
      if (result != DownloadResult::DirectMode) Log(MSG_LEAVE_LOADING_MODE);
      MainWindow().SetStatus(STATUS_DONE);
    }
  }
  MainWindow().EnableControl(IDC_LOAD_BUTTON, true);
  MainWindow().EnableControl(IDC_CHECK13, true);
}
