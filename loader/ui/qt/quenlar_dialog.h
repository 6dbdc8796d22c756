#pragma once
// The loader's main dialog on Qt: the controls of template 102 bound to the
// toolkit-free handlers, and the dialog's side of the job window (what the
// workers' calls do once QtJobWindow has carried them to the GUI thread).
//
// Enter does nothing anywhere in the dialog; Escape ends the process at once
// with exit code 0, also while a job runs. Closing the dialog while a job
// runs is put off until the job has ended (DeferredClose).
#include <QDialog>

#include "app/qt/deferred_close.h"
#include "app/qt/dialog_template.h"
#include "app/qt/qt_job_window.h"
#include "loader/ui/loader_dialog.h"

class QCheckBox;
class QPlainTextEdit;
class StatusLamp;

inline constexpr char QUENLAR_PROGRAM_NAME[] = "Quenlar";

class CQuenlarDlg : public QDialog, public JobWindow {
 public:
  // The jobs run on `platform`, each report traced to `trace` (if any).
  explicit CQuenlarDlg(hid::Platform& platform, std::function<void(const std::string&)> trace = {});
  ~CQuenlarDlg() override;
  // The window the jobs' reports reach the dialog through, from any thread.
  JobWindow& WorkersWindow() { return jobWindow_; }
  CQuenlarDlg(const CQuenlarDlg&) = delete;
  CQuenlarDlg& operator=(const CQuenlarDlg&) = delete;

  QWidget* Control(int id) const { return controls_.Control(id); }
  const DialogControls& Controls() const { return controls_; }
  bool JobRunning() const { return handlers_.JobRunning(); }
  bool ClosePending() const { return deferredClose_.Pending(); }

  // Handlers of the controls.
  void OnBrowse();
  // A list opened from outside (the command line, a file dropped onto the
  // dialog): into the file field, as if picked with 打开.
  void OpenList(const QString& path);
  // A list named on the command line, by its bytes: a name that is not
  // UTF-8 (a GBK name from an older system) opens by those bytes, as the
  // command-line tool opens it, while the field shows what it can of it.
  void OpenListNamed(const std::string& path);
  void OnLoadFile();
  void OnClearLog();
  void OnEraseLoadedData();
  void OnCheck13();

  // The three messages of the workers.
  void OnShowMessage(std::string_view text);
  void OnAppendLog(std::string_view text);
  void OnSetStatus(int status);

  // The dialog's side of the job window: GUI thread only.
  void ShowMessage(std::string_view text) override { OnShowMessage(text); }
  void ShowUnownedMessage(std::string_view text) override;
  void AppendLog(std::string_view text) override { OnAppendLog(text); }
  void SetStatus(int status) override { OnSetStatus(status); }
  void SetControlText(int id, std::string_view text) override;
  std::string ControlText(int id) override;
  void EnableControl(int id, bool enable) override;

  void reject() override;

 protected:
  // Enter and Escape for every control of the dialog, before the control
  // sees them; boxes and the file picker keep their own keys. A file
  // dragged over any control is the dialog's, not the control's.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void BindControls();

  std::string namedPath_;   // OpenListNamed's bytes ...
  QString namedPathShown_;  // ... and the field's text for them, while it holds that
  DialogControls controls_;
  StatusLamp* m_statusButton = nullptr;
  QCheckBox* m_check13Button = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QtJobWindow jobWindow_;
  LoaderDialog handlers_;  // after jobWindow_, which it reports to
  DeferredClose deferredClose_;
};
