#include "loader/convert/load_job.h"

#include <cstring>

#include "link/job_window.h"
#include "loader/job_status.h"
#include "loader/resource.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"
#include "link/messages.h"

namespace {

void Log(const std::string& text) { MainWindow().AppendLog(text); }

bool Fail(const std::string& text) {
  Log(text);
  MainWindow().SetStatus(STATUS_FAILED);
  return false;
}

}  // namespace

bool ConvertBarcodeList(const JobSettings& settings, std::size_t* imageEnd) {
  std::memset(g_imageBuffer, 0xFF, sizeof g_imageBuffer);
  MainWindow().SetStatus(STATUS_BUSY);

  BarcodeList list;
  std::string message;
  const char* readAs = nullptr;
  if (!ReadBarcodeList(settings.listPath, settings.ListReading(), list, readAs, message)) return Fail(message);
  if (readAs) Log(FillInMessage(MSG_ENCODING_READ, {readAs}));
  if (!list.sheet.empty()) Log(FillInMessage(MSG_SHEET_READ, {list.sheet}));

  const std::size_t records = list.RecordCount();
  Log(FillInMessage(MSG_RECORD_COUNT, static_cast<long long>(records)));
  if (records > MAX_RECORDS) return Fail(MSG_TOO_MANY_RECORDS);
  if (list.blankLines) Log(FillInMessage(MSG_BLANK_LINES, static_cast<long long>(list.blankLines)));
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

void RunLoadJob(const JobSettings& settings) {
  if (settings.imageReady) MainWindow().SetStatus(STATUS_BUSY);
  if (settings.imageReady || ConvertBarcodeList(settings)) {
    const DownloadResult result = DownloadImage(settings.update ? DownloadMode::Update : DownloadMode::Full);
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
