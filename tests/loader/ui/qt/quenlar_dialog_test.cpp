// The loader's dialog at work: loads into the virtual scanner, failures,
// the controls during a job, the keys, the close, the file picker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QDropEvent>
#include <QMimeData>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>
#include <fstream>

#include "app/close_pending.h"
#include "format/text_encoding.h"
#include "link/messages.h"
#include "link/scanner_link.h"
#include "loader/convert/load_job.h"
#include "loader/ui/qt/quenlar_dialog.h"
#include "loader/ui/qt/status_lamp.h"
#include "support/scanner_fixture.h"
#include "qt_test_support.h"
#include "support/temp_file.h"

namespace {

// The log pane cut into its entries: each a stamp line, the text, an empty
// line. A broken entry fails the test.
struct LogEntry {
  QString stamp;
  QString text;
};
const QRegularExpression STAMP_LINE(QStringLiteral(R"(^-----\d{4}-\d{2}-\d{2}  \d{2}:\d{2}:\d{2}:\d{3}-----\n)"),
                                    QRegularExpression::MultilineOption);
std::vector<LogEntry> EntriesOf(const QString& log) {
  std::vector<LogEntry> entries;
  qsizetype bodyStart = 0;
  auto closeEntry = [&](qsizetype bodyEnd) {
    if (entries.empty()) return;
    QString body = log.mid(bodyStart, bodyEnd - bodyStart);
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n"))) << body.toStdString();  // "\r\n\r\n" after the text
    body.chop(2);
    entries.back().text = body;
  };
  for (auto it = STAMP_LINE.globalMatch(log); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (entries.empty()) {
      EXPECT_EQ(match.capturedStart(), 0) << "the log starts with a stamp";
    }
    closeEntry(match.capturedStart());
    entries.push_back({match.captured().chopped(1), QString()});
    bodyStart = match.capturedEnd();
  }
  closeEntry(log.size());
  EXPECT_EQ(entries.empty(), log.isEmpty());
  return entries;
}

const QStringList PRICE_LIST_LOG = {QStringLiteral("有400条"),       QStringLiteral("正在检测是否有相同条码"),
                                    QStringLiteral("正在转换中..."), QStringLiteral("转换完成!"),
                                    QStringLiteral("开始加载!"),     QStringLiteral("加载完成"),
                                    QStringLiteral("完成！！"),      QStringLiteral("请双击按钮退出加载模式！！")};

// The barcodes of a list and what the scanner is to show for each: every
// column after the first as "title:value" on a line of its own (GBK bytes).
std::vector<std::pair<std::string, std::string>> ExpectedScans(const std::string& listBytes) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start < listBytes.size()) {
    std::size_t end = listBytes.find('\n', start);
    if (end == std::string::npos) end = listBytes.size();
    std::string line = listBytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    rows.push_back(cells);
  }
  std::vector<std::pair<std::string, std::string>> scans;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::string shown;
    for (std::size_t c = 1; c < rows[r].size(); ++c) shown += rows[0][c] + ":" + rows[r][c] + "\n";
    scans.emplace_back(rows[r][0], shown);
  }
  return scans;
}

class QuenlarDialogTest : public ScannerFixture {
 protected:
  void Start(const std::string& options) {
    ScannerFixture::Start(options, LOADER_PROFILE);
    dialog = std::make_unique<CQuenlarDlg>(scanner());
    dialog->show();
  }
  void TearDown() override {
    if (dialog) RunUntil([this] { return !dialog->JobRunning(); });
    dialog.reset();
    ScannerFixture::TearDown();
  }

  QWidget* Control(int id) { return dialog->Control(id); }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(Control(id)); }
  QPlainTextEdit* Log() { return qobject_cast<QPlainTextEdit*>(Control(IDC_LOG_EDIT)); }
  QString Label() { return ControlTextOf(Control(IDC_PROGRESS_LABEL)); }
  int Lamp() { return static_cast<StatusLamp*>(Control(IDC_STATUS_BUTTON))->Bitmap(); }
  QStringList Messages() {
    QStringList texts;
    for (const LogEntry& entry : EntriesOf(Log()->toPlainText())) texts << entry.text;
    return texts;
  }
  // Types the path into the file field, as a user may, and clicks "加载文件".
  void ClickLoad(const std::string& path) {
    auto* edit = qobject_cast<QLineEdit*>(Control(IDC_FILE_EDIT));
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(path));
    QTest::mouseClick(Button(IDC_LOAD_BUTTON), Qt::LeftButton);
  }
  bool WaitForJob() {
    return RunUntil([this] { return !dialog->JobRunning(); });
  }
  // The colour at the middle of the lamp, as the screen shows it.
  QRgb LampColourShown() {
    QWidget* lamp = Control(IDC_STATUS_BUTTON);
    return lamp->grab().toImage().pixel(STATUS_BITMAP_SIZE / 2, STATUS_BITMAP_SIZE / 2 - 4);
  }

  std::unique_ptr<CQuenlarDlg> dialog;
};

TEST_F(QuenlarDialogTest, LoadsThePriceListAndEveryBarcodeScansFromTheFlash) {
  Start("normal,clock=2024-03-05T14:07:09");
  MessageBoxAnswerer boxes;
  ClickLoad(ExamplePath("price-list.txt"));
  ASSERT_TRUE(WaitForJob());

  EXPECT_EQ(Messages(), PRICE_LIST_LOG);
  // The stamps are the platform's local time, the virtual scanner's here.
  const auto entries = EntriesOf(Log()->toPlainText());
  ASSERT_FALSE(entries.empty());
  EXPECT_TRUE(entries[0].stamp.startsWith(QStringLiteral("-----2024-03-05  14:07:"))) << entries[0].stamp.toStdString();
  EXPECT_EQ(Label(), QStringLiteral("100%"));
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  EXPECT_EQ(LampColourShown(), qRgb(0, 0xFF, 0));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(Button(IDC_LOAD_BUTTON)->isEnabled());
  EXPECT_TRUE(Control(IDC_CHECK13)->isEnabled());

  EXPECT_TRUE(scanner_->ProtocolErrors().empty());
  EXPECT_EQ(scanner_->OpenHandles(), 0u);
  EXPECT_EQ(scanner_->OpenEvents(), 0u);
  const auto scans = ExpectedScans(ReadFileBytes(ExamplePath("price-list.txt")));
  ASSERT_EQ(scans.size(), 400u);
  for (const auto& [barcode, shown] : scans) {
    const std::optional<std::string> scanned = scanner_->Scan(barcode);
    ASSERT_TRUE(scanned.has_value()) << barcode;
    EXPECT_EQ(*scanned, shown) << barcode;
  }
  EXPECT_FALSE(scanner_->Scan("6900000000000").has_value());

  EXPECT_FALSE(SaveScreenshot(*dialog, QStringLiteral("quenlar-after-load")).isEmpty());
}

TEST_F(QuenlarDialogTest, FailingListsEndRedWithTheirMessageAndNothingSent) {
  struct Case {
    const char* list;
    QString message;
  };
  const Case cases[] = {
      {"bad/duplicate.txt", QStringLiteral("第2行和第4行条码相同，请更改后再生成")},
      // These two texts end with CR LF: the log shows one more empty line.
      {"bad/long-barcode.txt", QStringLiteral("第3行的条码大于13位,请调整后再重新生成\n")},
      {"bad/short-barcode.txt", QStringLiteral("第3行的条码小于13位,请调整后再重新生成\n")},
      {"bad/barcodes-as-numbers.txt",
       QStringLiteral("第2行的条码“6.92046E+12”被电子表格显示成了数字，请把条码列设为文本格式后，再导出")},
      // Loading it would have left the scanner with no records.
      {"bad/title-only.txt", QStringLiteral("文件中没有条码数据，请检查文件后，再生成")},
      {"no-such-list.txt", QString()},
  };
  Start("normal");
  MessageBoxAnswerer boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    QTest::mouseClick(Button(IDC_CLEAR_LOG_BUTTON), Qt::LeftButton);
    ClickLoad(ExamplePath(c.list));
    ASSERT_TRUE(WaitForJob());
    const QStringList messages = Messages();
    ASSERT_FALSE(messages.isEmpty());
    if (!c.message.isEmpty()) {
      EXPECT_EQ(messages.back(), c.message);
    }
    EXPECT_FALSE(messages.contains(QStringLiteral("开始加载!")));
    EXPECT_EQ(Lamp(), IDB_STATUS_FAILED);
    EXPECT_EQ(LampColourShown(), qRgb(0xFF, 0, 0));
    EXPECT_EQ(Label(), QStringLiteral("0%"));
    EXPECT_TRUE(Button(IDC_LOAD_BUTTON)->isEnabled());
    EXPECT_TRUE(Control(IDC_CHECK13)->isEnabled());
  }
  EXPECT_TRUE(scanner_->OutputReports().empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The price list as spreadsheets save it, under a Chinese name: each loads
// what the GBK original loads, with one line that names what was read. A
// character GBK lacks fails the list before the scanner hears of it.
TEST_F(QuenlarDialogTest, ListsSavedAsUtf8Utf16OrCsvWithAnySeparatorLoadWhatTheGbkOriginalLoads) {
  const std::string original = ReadFileBytes(ExamplePath("price-list.txt"));
  const QString text = QString::fromStdString(GbkToUtf8(original));
  // Every field quoted, as a spreadsheet writes when asked to, with each
  // separator: a .csv takes the one its title line uses.
  const auto quotedWith = [&](QChar separator) {
    QString out;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      QStringList quoted;
      for (QString field : line.split(QLatin1Char('\t')))
        quoted << QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
      out += quoted.join(separator) + QStringLiteral("\r\n");
    }
    return out;
  };
  const QString csv = quotedWith(QLatin1Char(','));
  const auto encoded = [](QStringConverter::Encoding encoding, const QString& s, bool mark) {
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return QByteArray(encoder(s));
  };
  struct Case {
    QString name;
    QByteArray bytes;
    QString readAs;
  };
  const Case cases[] = {
      {QStringLiteral("价格表 UTF-8.txt"), encoded(QStringConverter::Utf8, text, false), QStringLiteral("UTF-8")},
      {QStringLiteral("价格表 Unicode.txt"), encoded(QStringConverter::Utf16LE, text, true),
       QStringLiteral("UTF-16LE")},
      {QStringLiteral("价格表.CSV"), encoded(QStringConverter::Utf8, csv, true), QStringLiteral("UTF-8")},
      {QStringLiteral("价格表 制表符.csv"), encoded(QStringConverter::Utf8, quotedWith(QLatin1Char('\t')), false),
       QStringLiteral("UTF-8")},
      {QStringLiteral("价格表 分号.csv"), encoded(QStringConverter::Utf16LE, quotedWith(QLatin1Char(';')), true),
       QStringLiteral("UTF-16LE")},
      {QStringLiteral("价格表 引号.txt"), encoded(QStringConverter::Utf8, quotedWith(QLatin1Char('\t')), true),
       QStringLiteral("UTF-8")},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return folder.filePath(name).toStdString();
  };
  // The names are pasted, not typed: QTest types only ASCII.
  const auto load = [&](const std::string& path) {
    qobject_cast<QLineEdit*>(Control(IDC_FILE_EDIT))->setText(QString::fromStdString(path));
    QTest::mouseClick(Button(IDC_LOAD_BUTTON), Qt::LeftButton);
  };
  Start("loading");
  MessageBoxAnswerer boxes;

  load(write(QStringLiteral("表情.txt"), QStringLiteral("条码\t品名\r\n6901234567892\t笑脸\U0001F600\r\n").toUtf8()));
  ASSERT_TRUE(WaitForJob());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("第2行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成")});
  EXPECT_EQ(Lamp(), IDB_STATUS_FAILED);
  EXPECT_TRUE(scanner_->OutputReports().empty());

  const auto scans = ExpectedScans(original);
  ASSERT_EQ(scans.size(), 400u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    QTest::mouseClick(Button(IDC_CLEAR_LOG_BUTTON), Qt::LeftButton);
    load(write(c.name, c.bytes));
    ASSERT_TRUE(WaitForJob());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("文件为%1编码，已转换为GBK").arg(c.readAs)} + PRICE_LIST_LOG);
    EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
    for (const auto& [barcode, shown] : scans) EXPECT_EQ(scanner_->Scan(barcode), shown) << barcode;
  }
  EXPECT_TRUE(scanner_->ProtocolErrors().empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(QuenlarDialogTest, UncheckingTheBoxLetsShortBarcodesThrough) {
  Start("loading");
  auto* check = qobject_cast<QCheckBox*>(Control(IDC_CHECK13));
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
  ASSERT_FALSE(check->isChecked());
  ClickLoad(ExamplePath("bad/short-barcode.txt"));
  ASSERT_TRUE(WaitForJob());
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  EXPECT_TRUE(Messages().contains(QStringLiteral("完成！！")));
  // Ticked again, the next load of the same list fails on its short barcode.
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
  ClickLoad(ExamplePath("bad/short-barcode.txt"));
  ASSERT_TRUE(WaitForJob());
  EXPECT_EQ(Lamp(), IDB_STATUS_FAILED);
}

TEST_F(QuenlarDialogTest, LoadAndCheckBoxStayDisabledWhileTheJobRuns) {
  Start("loading,realtime,latency=1");
  ClickLoad(ExamplePath("price-list.txt"));
  ASSERT_TRUE(dialog->JobRunning());
  EXPECT_FALSE(Button(IDC_LOAD_BUTTON)->isEnabled());
  EXPECT_FALSE(Control(IDC_CHECK13)->isEnabled());
  // Clicks on the disabled controls reach nothing.
  QTest::mouseClick(Button(IDC_LOAD_BUTTON), Qt::LeftButton);
  auto* check = qobject_cast<QCheckBox*>(Control(IDC_CHECK13));
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
  EXPECT_TRUE(check->isChecked());

  // While the lamp is yellow the job runs, and both must stay disabled.
  int busySamples = 0, enabledWhileBusy = 0;
  ASSERT_TRUE(RunUntil([&] {
    if (Lamp() == IDB_STATUS_BUSY) {
      ++busySamples;
      if (Button(IDC_LOAD_BUTTON)->isEnabled() || Control(IDC_CHECK13)->isEnabled()) ++enabledWhileBusy;
    }
    return !dialog->JobRunning();
  }));
  EXPECT_GT(busySamples, 0);
  EXPECT_EQ(enabledWhileBusy, 0);
  EXPECT_TRUE(Button(IDC_LOAD_BUTTON)->isEnabled());
  EXPECT_TRUE(Control(IDC_CHECK13)->isEnabled());
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  EXPECT_EQ(Messages().count(QStringLiteral("有400条")), 1);
}

TEST_F(QuenlarDialogTest, TimeOutsComeUpInBoxesOwnedByTheDialogOrByNone) {
  struct Case {
    const char* options;
    QString text;
    bool owned;
    QString lastLog;
  };
  const Case cases[] = {
      // The write of the first erase report stalls.
      {"loading,stall-after=0", QStringLiteral("烧录超时!"), true, QStringLiteral("Erase烧录失败!")},
      // The text command's synchronous write stalls: the system's text, no owner.
      {"normal,stall-after=0", QString(), false, QStringLiteral("发送失败！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Start(c.options);
    MessageBoxAnswerer boxes;
    ClickLoad(ExamplePath("price-list.txt"));
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const SeenBox& box = boxes.Boxes()[0];
    if (!c.text.isEmpty()) {
      EXPECT_EQ(box.text, c.text);
    }
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_EQ(box.caption, QStringLiteral("Quenlar"));
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(box.hasIcon);
    EXPECT_TRUE(box.modal);
    EXPECT_EQ(box.owner.data(), c.owned ? static_cast<QWidget*>(dialog.get()) : nullptr);
    EXPECT_EQ(Messages().back(), c.lastLog);
    EXPECT_EQ(Lamp(), IDB_STATUS_FAILED);
    TearDown();
  }
}

TEST_F(QuenlarDialogTest, StatusValuesPickTheirLampAndYellowForTheRest) {
  Start("normal");
  const std::pair<int, QRgb> cases[] = {{STATUS_FAILED, qRgb(0xFF, 0, 0)},
                                        {STATUS_DONE, qRgb(0, 0xFF, 0)},
                                        {STATUS_BUSY, qRgb(0xFF, 0xFF, 0)},
                                        {0, qRgb(0xFF, 0xFF, 0)},
                                        {4, qRgb(0xFF, 0xFF, 0)}};
  for (const auto& [status, colour] : cases) {
    dialog->WorkersWindow().SetStatus(status);
    EXPECT_EQ(LampColourShown(), colour) << status;
  }
}

TEST_F(QuenlarDialogTest, EnterDoesNothingWhereverTheFocusIs) {
  Start("loading");
  auto* edit = qobject_cast<QLineEdit*>(Control(IDC_FILE_EDIT));
  edit->setText(QString::fromStdString(ExamplePath("price-list.txt")));
  // Should a key open the file picker after all, close it and count it.
  int pickersOpened = 0;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++pickersOpened;
      modal->reject();
    }
  });
  closer.start();
  for (int id : {IDC_FILE_EDIT, IDC_BROWSE_BUTTON, IDC_LOAD_BUTTON, IDC_LOG_EDIT, IDC_CLEAR_LOG_BUTTON,
                 IDC_STATUS_BUTTON, IDC_CHECK13}) {
    QWidget* control = Control(id);
    control->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(control, key);
      EXPECT_TRUE(dialog->isVisible()) << id;
      EXPECT_FALSE(dialog->JobRunning()) << id;
    }
  }
  EXPECT_EQ(pickersOpened, 0);
  EXPECT_TRUE(Log()->toPlainText().isEmpty());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(Control(IDC_CHECK13))->isChecked());
}

// At rest Escape ends the process at once: no close, no summary.
TEST(QuenlarDialogEscape, AtRestEndsTheProcessAtOnceWithExitCodeNought) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* list : {"", "price-list.txt"}) {
    SCOPED_TRACE(list);
    EXPECT_EXIT(
        {
          auto scanner = InstallVirtualScanner("loading");
          CQuenlarDlg dialog(*scanner);
          dialog.show();
          if (*list) {  // after a load that has ended
            qobject_cast<QLineEdit*>(dialog.Control(IDC_FILE_EDIT))->setText(QString::fromStdString(ExamplePath(list)));
            dialog.OnLoadFile();
            RunUntil([&] { return !dialog.JobRunning(); });
          }
          QTest::keyClick(dialog.Control(IDC_LOG_EDIT), Qt::Key_Escape);
          std::_Exit(4);  // Escape did not end the process
        },
        testing::ExitedWithCode(0), "");
  }
}

// During a job Escape is the close box: the job goes on to its end and the
// dialog then closes, so the scanner is never left half-written. Pressed
// twice (to leave a file picker), too.
TEST_F(QuenlarDialogTest, EscapeDuringAJobWaitsForItThenCloses) {
  Start("loading,realtime,latency=1");
  ClickLoad(ExamplePath("price-list.txt"));
  ASSERT_TRUE(dialog->JobRunning());
  const QString title = dialog->windowTitle();
  QTest::keyClick(dialog->Control(IDC_LOG_EDIT), Qt::Key_Escape);
  QTest::keyClick(dialog->Control(IDC_FILE_EDIT), Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->ClosePending());
  EXPECT_EQ(dialog->windowTitle(), title + QString::fromUtf8(CLOSE_PENDING_TITLE_SUFFIX));
  ASSERT_TRUE(RunUntil([this] { return !dialog->isVisible(); }));
  EXPECT_FALSE(dialog->JobRunning());
  EXPECT_EQ(Messages(), PRICE_LIST_LOG);
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  EXPECT_TRUE(scanner_->Scan("6950740943218").has_value()) << "the load did not reach its end";
}

// A list whose name is not UTF-8 (GBK bytes, from an older system), named on
// the command line: loaded by those bytes, as quenlar-cli loads it. A path
// typed into the field afterwards is the one loaded.
TEST_F(QuenlarDialogTest, AListNamedInGbkOnTheCommandLineLoadsByItsBytes) {
  Start("loading");
  TempFolder folder;
  const std::string gbkName = folder.PathOf("\xbc\xdb\xc4\xbf.txt");  // 价目.txt in GBK
  {
    std::ifstream in(ExamplePath("price-list.txt"), std::ios::binary);
    std::ofstream(gbkName, std::ios::binary) << in.rdbuf();
  }
  dialog->OpenListNamed(gbkName);
  QTest::mouseClick(Button(IDC_LOAD_BUTTON), Qt::LeftButton);
  ASSERT_TRUE(WaitForJob());
  EXPECT_EQ(Messages(), PRICE_LIST_LOG);
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  // Once the field holds another text, that text is the path.
  Log()->clear();
  ClickLoad(folder.PathOf("none.txt"));
  ASSERT_TRUE(WaitForJob());
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(MSG_CANNOT_OPEN)});
}

TEST_F(QuenlarDialogTest, ClosingDuringAJobWaitsForItThenCloses) {
  Start("loading,realtime,latency=1");
  ClickLoad(ExamplePath("price-list.txt"));
  ASSERT_TRUE(dialog->JobRunning());
  const QString title = dialog->windowTitle();
  dialog->close();
  dialog->close();  // a second close is no second sign
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->ClosePending());
  EXPECT_EQ(dialog->windowTitle(), title + QString::fromUtf8(CLOSE_PENDING_TITLE_SUFFIX)) << "no sign of the close";
  ASSERT_TRUE(RunUntil([this] { return !dialog->isVisible(); }));
  EXPECT_FALSE(dialog->JobRunning());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // The job went on to its end, every call handled by the dialog still up.
  EXPECT_EQ(Messages(), PRICE_LIST_LOG);
  EXPECT_EQ(Label(), QStringLiteral("100%"));
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
}

TEST_F(QuenlarDialogTest, ClosingWhileIdleClosesAtOnce) {
  Start("loading");
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->ClosePending());
}

TEST_F(QuenlarDialogTest, ClearingTheLogDuringAJobKeepsTheLaterEntriesWhole) {
  Start("loading,realtime,latency=1");
  ClickLoad(ExamplePath("price-list.txt"));
  ASSERT_TRUE(RunUntil([this] { return Messages().contains(QStringLiteral("开始加载!")); }));
  ASSERT_TRUE(dialog->JobRunning());
  QTest::mouseClick(Button(IDC_CLEAR_LOG_BUTTON), Qt::LeftButton);
  EXPECT_TRUE(Log()->toPlainText().isEmpty());
  ASSERT_TRUE(WaitForJob());
  // The next entry begins at the top of the empty pane.
  EXPECT_EQ(STAMP_LINE.match(Log()->toPlainText()).capturedStart(), 0);
  EXPECT_EQ(Messages(), PRICE_LIST_LOG.mid(5));
}

TEST_F(QuenlarDialogTest, OpenPicksTheListWithTheThreeChoicesAndCancelKeepsThePath) {
  Start("loading");
  const QString list = QString::fromStdString(ExamplePath("price-list.txt"));
  for (bool accept : {true, false}) {
    QStringList filters;
    bool answered = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!picker || answered) return;
      answered = true;
      filters = picker->nameFilters();
      if (accept) {
        picker->selectFile(list);
        static_cast<QDialog*>(picker)->accept();  // QFileDialog checks the selection first
      } else {
        picker->reject();
      }
    });
    answer.start();
    QTest::mouseClick(Button(IDC_BROWSE_BUTTON), Qt::LeftButton);  // returns when the picker has closed
    answer.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("(*.txt)"), QStringLiteral("(*.fw)"), QStringLiteral("所有文件(*.*)"),
                           QStringLiteral("(*.csv)"), QStringLiteral("(*.xlsx *.ods)")}));
    EXPECT_EQ(ControlTextOf(Control(IDC_FILE_EDIT)), list) << accept;  // a cancel leaves it as it was
  }
}

// The picker opens where the last pick was made, as the system's picker
// does on Windows; a cancel changes nothing. Each row: the file picked
// (empty: cancel) and the folder the picker opens in next.
TEST_F(QuenlarDialogTest, PickerReopensInTheFolderOfTheLastPick) {
  Start("loading");
  QTemporaryDir first, second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  const QString inFirst = first.filePath(QStringLiteral("价格表.txt"));
  const QString inSecond = second.filePath(QStringLiteral("list.txt"));
  for (const QString& path : {inFirst, inSecond}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const struct {
    QString pick;
    QString nextFolder;
  } steps[] = {
      {inFirst, first.path()}, {QString(), first.path()}, {inSecond, second.path()}, {QString(), second.path()}};
  QString shownFolder;
  QString pick;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!picker) return;
    shownFolder = picker->directory().absolutePath();
    auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (pick.isEmpty() || !name) {
      picker->reject();
    } else {
      // The whole path typed into the name field, as a user may.
      name->setText(pick);
      QTest::keyClick(name, Qt::Key_Return);
    }
  });
  answer.start();
  pick.clear();
  QTest::mouseClick(Button(IDC_BROWSE_BUTTON), Qt::LeftButton);
  const QString startFolder = shownFolder;
  EXPECT_NE(startFolder, first.path());
  for (const auto& step : steps) {
    pick = step.pick;
    QTest::mouseClick(Button(IDC_BROWSE_BUTTON), Qt::LeftButton);
    shownFolder.clear();
    pick.clear();
    QTest::mouseClick(Button(IDC_BROWSE_BUTTON), Qt::LeftButton);  // only looks
    EXPECT_EQ(shownFolder, step.nextFolder) << "after picking " << step.pick.toStdString();
  }
  EXPECT_EQ(ControlTextOf(Control(IDC_FILE_EDIT)), inSecond);
}

// A file dropped anywhere on the dialog goes into the file field as if
// picked; a folder, several files or text change nothing. Each row: where
// it is dropped, what, and whether it is taken.
TEST_F(QuenlarDialogTest, DroppedListGoesIntoTheFileField) {
  Start("loading");
  const QString list = QString::fromStdString(ExamplePath("price-list.txt"));
  const struct {
    const char* name;
    int onto;
    QList<QUrl> urls;
    bool taken;
  } drops[] = {
      {"onto the file field", IDC_FILE_EDIT, {QUrl::fromLocalFile(list)}, true},
      {"onto the log", IDC_LOG_EDIT, {QUrl::fromLocalFile(list)}, true},
      {"onto the lamp", IDC_STATUS_BUTTON, {QUrl::fromLocalFile(list)}, true},
      {"a folder", IDC_FILE_EDIT, {QUrl::fromLocalFile(QFileInfo(list).absolutePath())}, false},
      {"two files", IDC_LOG_EDIT, {QUrl::fromLocalFile(list), QUrl::fromLocalFile(list)}, false},
      {"a web address", IDC_FILE_EDIT, {QUrl(QStringLiteral("https://example.com/list.txt"))}, false},
  };
  for (const auto& drop : drops) {
    SCOPED_TRACE(drop.name);
    qobject_cast<QLineEdit*>(Control(IDC_FILE_EDIT))->setText(QStringLiteral("before"));
    QMimeData data;
    data.setUrls(drop.urls);
    QWidget* target = Control(drop.onto);
    const QPoint middle = target->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.isAccepted(), drop.taken);
    QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    const QString expected = drop.taken ? list : QStringLiteral("before");
    EXPECT_EQ(ControlTextOf(Control(IDC_FILE_EDIT)), expected);
  }
}

// A workbook dropped on the dialog loads as a text list does, the log naming
// the sheet it read; the cells are what a spreadsheet shows.
TEST_F(QuenlarDialogTest, DroppedWorkbookLoadsItsFirstSheet) {
  Start("loading");
  MessageBoxAnswerer boxes;
  // The test sheet as LibreOffice saves it (a seed of the workbook fuzzer).
  const QString book =
      QFileInfo(QString::fromStdString(ExamplePath("../fuzz/corpus/workbook/libreoffice.xlsx"))).absoluteFilePath();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(book)});
  QWidget* target = Control(IDC_LOG_EDIT);
  const QPoint middle = target->rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &dropped);
  ASSERT_EQ(ControlTextOf(Control(IDC_FILE_EDIT)), book);
  QTest::mouseClick(Button(IDC_LOAD_BUTTON), Qt::LeftButton);
  ASSERT_TRUE(WaitForJob());

  QStringList log = PRICE_LIST_LOG;
  log[0] = QStringLiteral("有5条");
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("文件为工作簿，已读取工作表“价格表”")} + log);
  EXPECT_EQ(Lamp(), IDB_STATUS_DONE);
  std::string sheet;
  ASSERT_TRUE(
      Utf8ToGbk("条码\t品名\t单价\t单位\t上架日期\t促销\n"
                "6950740943218\t旺旺雪饼经典\t10.90\t袋\t2024-03-05\tTRUE\n"
                "0012345678905\t可口可乐\t21.80\t瓶\n"
                "6901234567892\t特价新品饼干\t3.5\t盒\n"
                "6901234567908\t合并两格\t\t个\n"
                "6901234567915\t隐藏行\t7.00\t件\n",
                sheet));
  for (const auto& [barcode, shown] : ExpectedScans(sheet)) EXPECT_EQ(scanner_->Scan(barcode), shown) << barcode;
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
