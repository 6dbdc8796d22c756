#pragma once
// The clock tool's dialog on Qt: template 102 with its one visible button
// bound to the toolkit-free handler, and the dialog's side of the job window
// (the set-time job only shows message boxes). Escape and the close box close
// the dialog, and with it the program; while a job runs the close is put off
// until the job has ended (DeferredClose).
#include <QDialog>

#include "app/qt/deferred_close.h"
#include "app/qt/dialog_template.h"
#include "app/qt/qt_job_window.h"
#include "clock/clock_dialog.h"

inline constexpr char TESSALOOM_PROGRAM_NAME[] = "Tessaloom";

class CTessaloomDlg : public QDialog, public JobWindow {
 public:
  // The job runs on `platform`, each report traced to `trace` (if any).
  explicit CTessaloomDlg(hid::Platform& platform, std::function<void(const std::string&)> trace = {});
  CTessaloomDlg(const CTessaloomDlg&) = delete;
  CTessaloomDlg& operator=(const CTessaloomDlg&) = delete;

  QWidget* Control(int id) const { return controls_.Control(id); }
  const DialogControls& Controls() const { return controls_; }
  bool JobRunning() const { return handlers_.JobRunning(); }
  bool ClosePending() const { return deferredClose_.Pending(); }

  void OnUpdateTime();
  void OnShowMessage(std::string_view text);

  // The dialog's side of the job window: GUI thread only. The set-time job
  // sends nothing but messages.
  void ShowMessage(std::string_view text) override { OnShowMessage(text); }
  void ShowUnownedMessage(std::string_view text) override;
  void AppendLog(std::string_view) override {}
  void SetStatus(int) override {}
  void SetControlText(int, std::string_view) override {}
  std::string ControlText(int) override { return std::string(); }
  void EnableControl(int, bool) override {}

  // Escape, the close box and Enter (OnOK) close the dialog, put off while
  // a job runs.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();

  DialogControls controls_;
  QtJobWindow jobWindow_;
  ClockDialog handlers_;
  DeferredClose deferredClose_;
};
