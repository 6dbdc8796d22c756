/*
 * Erases the data area's first sector as one job. The inner function finds the scanner, opens it,
 * sends a single erase and then the finish command that suits the mode the scanner was found in.
 * The outer one puts the busy status before it, and the final status and the finished call after
 * it, so each way out of the erase still ends the job properly.
 */
#include "loader/flash/erase_job.h"

#include "format/flash_database.h"
#include "link/messages.h"
#include "loader/flash/connect_scanner.h"
#include "loader/flash/flash_commands.h"

JobResult EraseLoadedData(ScannerLink& link) {
  JobReport& report = link.Report();
  report.Log(MSG_SEARCHING);
  const std::optional<ScannerMode> mode = ConnectScanner(link);
  if (!mode) return report.Failed(KEYWORD_FAILED);
  {
    JobDevice device(link);
    if (!device.IsOpen()) {
      link.ReportOpenFailure(MSG_NO_DEVICE, Shown::Log);
      return report.Failed(KEYWORD_FAILED);
    }
    report.Progress(0);
    report.Log(MSG_ERASING);
    const FlashCommandResult erase = EraseSector(link, device, DATA_AREA_ADDRESS);
    // Exchange has already reported the time-out's text, unlike the two failures below, which are
    // reported here.
    if (erase == FlashCommandResult::TimedOut) return report.Failed(KEYWORD_FAILED);
    // An erase whose report or answer failed at once never reached the
    // scanner: that is no deletion to report as done.
    if (erase == FlashCommandResult::ReportFailed) {
      report.Fail(KEYWORD_ERASE_FAILED, MSG_ERASE_FAILED);
      return report.Failed(KEYWORD_FAILED);
    }
    if (erase == FlashCommandResult::AnswerFailed) {
      report.Fail(KEYWORD_ERASE_FAILED, MSG_SPI_ERASE_FAILED);
      return report.Failed(KEYWORD_FAILED);
    }
    if (*mode == ScannerMode::Direct) FinishDirect(link, device, 0);
    else FinishLoading(link, device);
  }
  // The inner block has ended, so the device object is gone before completion is reported.
  report.Progress(100);
  report.Log(MSG_ERASED);
  return JobResult::Done();
}

JobResult RunEraseJob(ScannerLink& link) {
  JobReport& report = link.Report();
  report.Status(JobStatus::Busy);
  const JobResult result = EraseLoadedData(link);
  report.Status(result.IsDone() ? JobStatus::Done : JobStatus::Failed);
  report.Finished(result);
  return result;
}
