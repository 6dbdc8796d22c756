/*
 * Puts the loader dialog on screen with Qt and joins it to the common handlers. The constructor
 * builds the controls from the template, binds the clicks and installs an event filter on the
 * application; clicks, drops and keys then go to the handlers, which answer through the methods
 * that set text, status and log. A path reaches the file field by picker, by drop or by name, each
 * time through the same handler. Closing passes through a deferral, so a running job is not cut
 * off by it.
 */
#include "loader/ui/qt/quenlar_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <filesystem>

#include "app/end_process.h"
#include "app/qt/message_box.h"
#include "app/qt/program_icon.h"
#include "link/platform.h"
#include "loader/ui/qt/file_filter.h"
#include "loader/ui/qt/loader_template.h"
#include "loader/ui/qt/status_lamp.h"

namespace {

// The folder of the last file picked, for the life of the program, as the
// system's picker remembers it on Windows.
QString g_lastPickedFolder;

// The one local file of a drag; empty for several files, a folder or
// anything else.
QString DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return QString();
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return QString();
  const QFileInfo file(url.toLocalFile());
  // Folders and paths that do not exist both fail this test, and the empty string then turns the
  // drag down.
  return file.isFile() ? file.absoluteFilePath() : QString();
}

void ConnectClicked(QWidget* control, QObject* context, const std::function<void()>& handler) {
  // A control that is missing or is no button is passed over silently. The context object ends the
  // connection when it is destroyed.
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    QObject::connect(button, &QAbstractButton::clicked, context, handler);
}

}  // namespace

CQuenlarDlg::CQuenlarDlg(hid::Platform& platform, std::function<void(const std::string&)> trace)
    : controls_(BuildDialog(*this, LOADER_DIALOG_TEMPLATE,
                            [](const ControlTemplate&, QWidget* parent) { return new StatusLamp(parent); })),
      jobWindow_(*this, this),
      handlers_(jobWindow_, platform, std::move(trace)),
      deferredClose_(
          *this, [this] { return handlers_.JobRunning(); }, [this] { handlers_.WaitForJobs(); }) {
  // This cast is unchecked, unlike the two below: it relies on the factory above having made this
  // control a StatusLamp.
  m_statusButton = static_cast<StatusLamp*>(Control(IDC_STATUS_BUTTON));
  m_check13Button = qobject_cast<QCheckBox*>(Control(IDC_CHECK13));
  log_ = qobject_cast<QPlainTextEdit*>(Control(IDC_LOG_EDIT));
  // The order matters: the three pointers must be set before OnInitDialog uses them.
  BindControls();
  OnInitDialog();
  // Drops go to the children under the pointer; only widgets that accept
  // drops get them, and the filter takes them there.
  setAcceptDrops(true);
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(true);
  qApp->installEventFilter(this);
}

// The filter is taken out while the members still exist, so no event reaches it during their
// destruction.
CQuenlarDlg::~CQuenlarDlg() { qApp->removeEventFilter(this); }

void CQuenlarDlg::BindControls() {
  ConnectClicked(Control(IDC_BROWSE_BUTTON), this, [this] { OnBrowse(); });
  ConnectClicked(Control(IDC_LOAD_BUTTON), this, [this] { OnLoadFile(); });
  ConnectClicked(Control(IDC_CLEAR_LOG_BUTTON), this, [this] { OnClearLog(); });
  ConnectClicked(Control(IDC_ERASE_BUTTON), this, [this] { OnEraseLoadedData(); });
  ConnectClicked(Control(IDC_CHECK13), this, [this] { OnCheck13(); });
}

void CQuenlarDlg::OnInitDialog() {
  setWindowIcon(ProgramIcon("quenlar"));
  log_->setMaximumBlockCount(0);  // no limit: the log only grows
  m_statusButton->LoadBitmaps(IDB_STATUS_DONE);
  // setChecked emits no clicked signal, so OnCheck13 does not run; the handlers set their own flag
  // in the call below.
  m_check13Button->setChecked(true);
  handlers_.OnInitDialog();
}

void CQuenlarDlg::OnBrowse() {
  QFileDialog picker(this);
  picker.setAcceptMode(QFileDialog::AcceptOpen);
  picker.setFileMode(QFileDialog::ExistingFile);
  picker.setNameFilters(NameFiltersOf(FILE_DIALOG_FILTER));
  picker.setDefaultSuffix(QString::fromUtf8(FILE_DIALOG_DEFAULT_EXTENSION));
  if (!g_lastPickedFolder.isEmpty()) picker.setDirectory(g_lastPickedFolder);
  // A cancelled picker leaves both the file field and the remembered folder as they were.
  if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
  const QString picked = picker.selectedFiles().constFirst();
  g_lastPickedFolder = QFileInfo(picked).absolutePath();
  handlers_.OnBrowse(picked.toStdString());
}

void CQuenlarDlg::OpenList(const QString& path) { handlers_.OnBrowse(path.toStdString()); }

void CQuenlarDlg::OpenListNamed(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // A path that cannot be made absolute is used as it was given.
  const std::string named = error ? path : absolute.string();
  handlers_.OnBrowse(named);
  namedPath_ = named;
  // Read back after the handler has filled the field, so it is exactly what the control shows.
  // ControlText compares with it to tell whether the user has changed the path since.
  namedPathShown_ = ControlTextOf(Control(IDC_FILE_EDIT));
}

void CQuenlarDlg::OnLoadFile() { handlers_.OnLoadFile(); }

void CQuenlarDlg::OnClearLog() { log_->clear(); }

void CQuenlarDlg::OnEraseLoadedData() { handlers_.OnEraseLoadedData(); }

void CQuenlarDlg::OnCheck13() { handlers_.OnCheck13(m_check13Button->isChecked()); }

void CQuenlarDlg::OnShowMessage(std::string_view text) {
  ShowMessageBox(this, QString::fromUtf8(QUENLAR_PROGRAM_NAME), text);
}

void CQuenlarDlg::ShowUnownedMessage(std::string_view text) {
  ShowMessageBox(nullptr, QString::fromUtf8(QUENLAR_PROGRAM_NAME), text);
}

void CQuenlarDlg::OnAppendLog(std::string_view text) {
  // The stamp is the time at which the entry is added here, not one sent along by the job.
  const QString entry = FromSystemText(FormatLogEntry(handlers_.Platform().Now(), text));
  // Whole entries at the end, whatever the user has selected; the caret
  // follows, so the newest entry is in view.
  QTextCursor end(log_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(entry);
  log_->setTextCursor(end);
  log_->ensureCursorVisible();
}

void CQuenlarDlg::OnSetStatus(int status) { m_statusButton->LoadBitmaps(StatusBitmap(status)); }

void CQuenlarDlg::SetControlText(int id, std::string_view text) { SetControlTextOf(Control(id), FromSystemText(text)); }

std::string CQuenlarDlg::ControlText(int id) {
  // The name's bytes may not survive the way into a QString and back, which could leave the load
  // looking for another file. Once the field shows a different path, its own text counts.
  const QString text = ControlTextOf(Control(id));
  // The field still shows the list named on the command line: its own bytes.
  if (id == IDC_FILE_EDIT && !namedPath_.empty() && text == namedPathShown_) return namedPath_;
  return text.toStdString();
}

void CQuenlarDlg::EnableControl(int id, bool enable) {
  // An identifier without a control is ignored.
  if (QWidget* control = Control(id)) control->setEnabled(enable);
}

void CQuenlarDlg::reject() {
  // QDialog sends a window close through reject() as well, so this one test covers both ways out.
  // When the close is deferred, the dialog stays open.
  if (deferredClose_.Defer()) return;
  QDialog::reject();
}

bool CQuenlarDlg::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application. Those of other windows, such as the file
  // picker or a message box, must pass untouched, or Enter and Escape would stop working there.
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Returning false lets the widget under the pointer handle the drag in its own way, for
      // instance dragged text in an edit field.
      if (DraggedFile(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString file = DraggedFile(drop->mimeData());
      if (file.isEmpty()) return false;
      drop->acceptProposedAction();
      OpenList(file);
      // Consuming the drop keeps an edit field from also inserting the file's address as text.
      return true;
    }
    // Key presses are the one kind that goes on to the switch below, so the cast there is valid.
    case QEvent::KeyPress: break;
    default: return false;
  }
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    // Swallowed, as QDialog would otherwise answer Enter by pressing a button, which could start a
    // job.
    case Qt::Key_Enter: return true;
    case Qt::Key_Escape:
      // Whether a job is running decides between ending the process on the spot and an ordinary
      // close.
      if (OnEscapeKey(handlers_.JobRunning()) == EscapeAction::EndProcess) EndProcessNow(0);
      close();  // put off until the job has ended
      return true;
    default: return false;
  }
}
