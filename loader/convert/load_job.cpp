/*
 * Turns a barcode list into a flash image and downloads it, telling a JobReport about each step.
 * The conversion runs to its end before the download starts, so a bad list never reaches the
 * scanner. ConvertBarcodeList leaves the Finished report to its caller, while the download path
 * makes it itself.
 */
#include "loader/convert/load_job.h"

#include <cstring>

#include "link/messages.h"
#include "loader/convert/barcode_list.h"
#include "loader/convert/flash_image.h"
#include "loader/flash/download.h"

namespace {

// The list reader tells a failure by its text alone; its keyword is the
// messages table's.
const char* ListFailureKeyword(const std::string& message) {
  const char* keyword = FailureKeyword(message);
  return keyword ? keyword : KEYWORD_FAILED;
}

// Reports the text, sets the failed status and returns the matching result, so that a failing step
// is one return statement.
JobResult Fail(JobReport& report, const char* keyword, const std::string& text) {
  report.Fail(keyword, text);
  report.Status(JobStatus::Failed);
  return report.Failed(keyword);
}

}  // namespace

JobResult ConvertBarcodeList(const JobSettings& settings, JobReport& report, ImageBuffer& image,
                             std::size_t* imageEnd) {
  // The buffer may be reused from an earlier job: bytes the new image does not cover must read
  // 0xFF, not old data.
  std::memset(image.data(), 0xFF, image.size());
  report.Status(JobStatus::Busy);

  BarcodeList list;
  std::string message;
  const char* readAs = nullptr;
  if (!ReadBarcodeList(settings.listPath, settings.ListReading(), list, readAs, message))
    return Fail(report, ListFailureKeyword(message), message);
  if (readAs) report.Log(FillInMessage(MSG_ENCODING_READ, {readAs}));
  if (!list.sheet.empty()) report.Log(FillInMessage(MSG_SHEET_READ, {list.sheet}));

  const std::size_t records = list.RecordCount();
  report.Log(FillInMessage(MSG_RECORD_COUNT, static_cast<long long>(records)));
  // Checked before the sort and the duplicate search, so neither runs on a list that is refused
  // anyway.
  if (records > MAX_RECORDS) return Fail(report, KEYWORD_TOO_MANY_RECORDS, MSG_TOO_MANY_RECORDS);
  if (list.blankLines) report.Log(FillInMessage(MSG_BLANK_LINES, static_cast<long long>(list.blankLines)));
  if (list.textsCut)
    report.Log(
        FillInMessage(MSG_TEXTS_CUT, static_cast<long long>(list.firstCutLine), static_cast<long long>(list.textsCut)));

  report.Log(MSG_CHECKING_DUPLICATES);
  // One sort gives the order for the duplicate search and for the image.
  const std::vector<std::uint32_t> order = SortedRecordNumbers(list);
  DuplicatePair pair;
  // BuildFlashImage needs distinct records, so the first pair found ends the job, named by the
  // lines of both.
  if (FindDuplicateBarcode(list, order, pair))
    return Fail(
        report, KEYWORD_DUPLICATE,
        FillInMessage(MSG_DUPLICATE, static_cast<long long>(pair.firstLine), static_cast<long long>(pair.secondLine)));

  report.Log(MSG_CONVERTING);
  // BuildFlashImage relies on the image fitting, so its end is worked out first; an end of exactly
  // IMAGE_BUFFER_SIZE still passes.
  const std::size_t end = FlashImageEnd(list, records);
  if (end > IMAGE_BUFFER_SIZE)
    return Fail(report, KEYWORD_TOO_LARGE, FillInMessage(MSG_IMAGE_TOO_LARGE, static_cast<long long>(end)));
  BuildFlashImage(list, order, image.data());
  report.Log(MSG_CONVERTED);
  if (imageEnd) *imageEnd = end;
  return JobResult::Done();
}

namespace {

// The job from the download on: the closing lines and status, then finished.
JobResult DownloadAndFinish(const JobSettings& settings, ScannerLink& link, const ImageBuffer& image) {
  JobReport& report = link.Report();
  // Starts as Loading, so the hint to leave loading mode is logged unless the download reports
  // Direct.
  ScannerMode endedIn = ScannerMode::Loading;
  JobResult result = DownloadImage(link, image.data(), settings.update ? DownloadMode::Update : DownloadMode::Full,
                                   endedIn);
  if (!result.IsDone()) {
    report.Status(JobStatus::Failed);  // the download has said why
  } else {
    report.Log(MSG_ALL_DONE);
    if (endedIn != ScannerMode::Direct) report.Log(MSG_LEAVE_LOADING_MODE);
    report.Status(JobStatus::Done);
  }
  report.Finished(result);
  return result;
}

}  // namespace

JobResult LoadConvertedImage(const JobSettings& settings, ScannerLink& link, const ImageBuffer& image) {
  link.Report().Status(JobStatus::Busy);
  return DownloadAndFinish(settings, link, image);
}

JobResult RunLoadJob(const JobSettings& settings, ScannerLink& link, ImageBuffer& image) {
  // With a converted image given, the list is not read and `image` is left as it is.
  if (settings.imageReady) return LoadConvertedImage(settings, link, image);
  const JobResult converted = ConvertBarcodeList(settings, link.Report(), image);
  if (!converted.IsDone()) {
    link.Report().Finished(converted);
    return converted;
  }
  return DownloadAndFinish(settings, link, image);
}

JobResult RunLoadJob(const JobSettings& settings, ScannerLink& link) {
  // This buffer holds no converted image yet, so this form is for settings whose imageReady is
  // false.
  ImageBuffer image;
  return RunLoadJob(settings, link, image);
}
