// Quenlar.exe driven from outside on its own display, with the virtual
// scanner: loads, failures, the lamp, the 13-digit box, the file picker,
// Enter and Escape, and a close while a job runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/close_pending.h"
#include "inspector/message_boxes.h"
#include "inspector/screenshot.h"
#include "inspector/window_probe.h"
#include "program_under_test.h"

namespace {

constexpr int FILE_EDIT = 1000;
constexpr int BROWSE_BUTTON = 1001;
constexpr int LOAD_BUTTON = 1002;
constexpr int LOG_EDIT = 1011;
constexpr int PROGRESS_LABEL = 1014;
constexpr int CLEAR_LOG_BUTTON = 1015;
constexpr int STATUS_BUTTON = 1016;
constexpr int ERASE_BUTTON = 1017;
constexpr int CHECK13 = 1020;
constexpr LONG_PTR LAMP_RED = 132, LAMP_GREEN = 133, LAMP_YELLOW = 136;

// Slow enough, on the steady clock, that a test sees the job running.
constexpr wchar_t REALTIME_SCANNER[] = L"--virtual=normal,realtime,latency=1,clock=2024-03-05T14:07:09";

std::wstring Example(const std::string& name) { return probe::HostPath(std::string(QUENLAR_EXAMPLES) + "/" + name); }

const std::vector<std::wstring> LOADED_LOG = {
    L"有400条",  L"正在检测是否有相同条码",    L"正在转换中...", L"转换完成!", L"开始加载!", L"加载完成",
    L"完成！！", L"请双击按钮退出加载模式！！"};

class LoaderDialogTest : public testing::Test {
 protected:
  void Open(const std::wstring& scanner, const std::vector<std::wstring>& more = {}) {
    std::vector<std::wstring> arguments{scanner};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_TRUE(program.Start(QUENLAR_EXE, arguments));
    dialog = program.WaitForDialog(L"Quenlar");
    ASSERT_NE(dialog, nullptr);
  }
  // A click just after a job has re-enabled the button may come before the
  // job's thread has quite ended, and is then ignored: click until the
  // button shows that a job has started.
  void StartLoad(const std::wstring& list) {
    ASSERT_TRUE(probe::SetControlText(dialog, FILE_EDIT, list));
    ASSERT_TRUE(probe::WaitUntil(
        [&] { return probe::Click(dialog, LOAD_BUTTON) && !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS));
  }
  // The job re-enables both controls as its last step.
  bool WaitForJobEnd() {
    return probe::WaitUntil(
        [&] { return probe::ControlEnabled(dialog, LOAD_BUTTON) && probe::ControlEnabled(dialog, CHECK13); },
        JOB_END_MS);
  }
  LONG_PTR Lamp() const { return GetWindowLongPtrW(GetDlgItem(dialog, STATUS_BUTTON), GWLP_USERDATA); }
  std::vector<LogEntry> Log() const {
    std::vector<LogEntry> entries;
    const std::wstring text = probe::ControlText(dialog, LOG_EDIT);
    EXPECT_TRUE(ParseLog(text, entries)) << "not a sequence of log entries";
    return entries;
  }
  std::vector<std::wstring> LogTexts() const {
    std::vector<std::wstring> texts;
    for (const LogEntry& entry : Log()) texts.push_back(entry.text);
    return texts;
  }
  std::vector<probe::ShownBox> Boxes() const { return probe::MessageBoxes(program.ProcessId(), dialog); }
  // Closes the dialog and expects the program to end cleanly.
  void CloseAndExpectCleanEnd() {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(program.WaitForExit(code));
    EXPECT_EQ(code, 0u);
    const std::vector<std::string> lines = program.VirtualLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY), lines.end());
  }

  ProgramUnderTest program;
  HWND dialog = nullptr;
};

TEST_F(LoaderDialogTest, StartsGreenAtNoughtWithTheBoxChecked) {
  Open(L"--virtual");
  EXPECT_EQ(Lamp(), LAMP_GREEN);
  EXPECT_EQ(probe::ControlText(dialog, PROGRESS_LABEL), L"0%");
  EXPECT_EQ(probe::ControlText(dialog, LOG_EDIT), L"");
  EXPECT_EQ(probe::ControlText(dialog, FILE_EDIT), L"");
  EXPECT_EQ(probe::Send(GetDlgItem(dialog, CHECK13), BM_GETCHECK), BST_CHECKED);
  for (int id : {FILE_EDIT, BROWSE_BUTTON, LOAD_BUTTON, LOG_EDIT, CLEAR_LOG_BUTTON, CHECK13})
    EXPECT_TRUE(probe::ControlEnabled(dialog, id)) << id;
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, ERASE_BUTTON)));
}

TEST_F(LoaderDialogTest, LoadsTheExampleListIntoTheScanner) {
  Open(REALTIME_SCANNER);
  StartLoad(Example("price-list.txt"));
  // The click has disabled both at once; the worker turns the lamp yellow.
  EXPECT_FALSE(probe::ControlEnabled(dialog, LOAD_BUTTON));
  EXPECT_FALSE(probe::ControlEnabled(dialog, CHECK13));
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_YELLOW; }, JOB_END_MS));
  ASSERT_TRUE(probe::WaitUntil([&] { return LogTexts().size() >= 5; }, JOB_END_MS));  // downloading now
  EXPECT_FALSE(probe::ControlEnabled(dialog, LOAD_BUTTON)) << "still running";
  EXPECT_FALSE(probe::ControlEnabled(dialog, CHECK13)) << "still running";

  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_EQ(LogTexts(), LOADED_LOG);
  for (const LogEntry& entry : Log())
    EXPECT_EQ(entry.stamp.substr(0, 12), L"2024-03-05  ") << "the virtual platform's time";
  EXPECT_EQ(probe::ControlText(dialog, PROGRESS_LABEL), L"100%");
  EXPECT_EQ(Lamp(), LAMP_GREEN);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(probe::SaveScreenshot(dialog, ArtifactPath(L"quenlar-after-load.bmp")));
  CloseAndExpectCleanEnd();
}

// "Open with" and a command line hand the loader one list: it stands in the
// file field as if picked with 打开 and loads with a click.
TEST_F(LoaderDialogTest, ListOnTheCommandLineIsReadyToLoad) {
  const std::wstring list = Example("price-list.txt");
  Open(L"--virtual", {list});
  EXPECT_EQ(probe::ControlText(dialog, FILE_EDIT), list);
  ASSERT_TRUE(probe::WaitUntil(
      [&] { return probe::Click(dialog, LOAD_BUTTON) && !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS));
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_EQ(LogTexts(), LOADED_LOG);
  CloseAndExpectCleanEnd();
}

// A workbook on the command line loads as a list does, read by the system's
// XML reader; the log names the sheet it read.
TEST_F(LoaderDialogTest, WorkbookOnTheCommandLineLoadsItsFirstSheet) {
  // The test sheet as LibreOffice saves it (a seed of the workbook fuzzer).
  const std::wstring book = Example("../fuzz/corpus/workbook/libreoffice.xlsx");
  Open(L"--virtual", {book});
  ASSERT_TRUE(probe::WaitUntil(
      [&] { return probe::Click(dialog, LOAD_BUTTON) && !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS));
  ASSERT_TRUE(WaitForJobEnd());
  std::vector<std::wstring> log = LOADED_LOG;
  log[0] = L"有5条";
  log.insert(log.begin(), L"文件为工作簿，已读取工作表“价格表”");
  EXPECT_EQ(LogTexts(), log);
  EXPECT_EQ(Lamp(), LAMP_GREEN);
  CloseAndExpectCleanEnd();
}

// A file dragged from a file manager and let go over the dialog, through
// the X server: a list goes into the file field as if picked with 打开 and
// loads; a folder changes nothing.
TEST_F(LoaderDialogTest, DroppedListIsReadyToLoadAndADroppedFolderChangesNothing) {
  Open(L"--virtual");
  ASSERT_TRUE(probe::SetControlText(dialog, FILE_EDIT, L"before"));
  RECT log{};
  ASSERT_TRUE(GetWindowRect(GetDlgItem(dialog, LOG_EDIT), &log));
  const POINT middle{(log.left + log.right) / 2, (log.top + log.bottom) / 2};
  bool taken = false;
  ASSERT_TRUE(probe::DropFile(std::string(QUENLAR_EXAMPLES) + "/bad", middle, BOX_WAIT_MS, taken)) << "no drop";
  EXPECT_EQ(probe::ControlText(dialog, FILE_EDIT), L"before") << "a folder went into the file field";

  ASSERT_TRUE(probe::DropFile(std::string(QUENLAR_EXAMPLES) + "/price-list.txt", middle, BOX_WAIT_MS, taken));
  EXPECT_TRUE(taken) << "the dialog refused the list";
  ASSERT_TRUE(probe::WaitUntil([&] { return probe::ControlText(dialog, FILE_EDIT) != L"before"; }, BOX_WAIT_MS));
  EXPECT_EQ(_wcsicmp(probe::ControlText(dialog, FILE_EDIT).c_str(), Example("price-list.txt").c_str()), 0)
      << probe::ControlText(dialog, FILE_EDIT).c_str();
  ASSERT_TRUE(probe::WaitUntil(
      [&] { return probe::Click(dialog, LOAD_BUTTON) && !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS));
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_EQ(LogTexts(), LOADED_LOG);
  CloseAndExpectCleanEnd();
}

TEST_F(LoaderDialogTest, UnknownOptionIsShownAndEndsTheProgram) {
  ASSERT_TRUE(program.Start(QUENLAR_EXE, {L"--virtual=normal,warp=9"}));
  probe::ShownBox box;
  ASSERT_TRUE(probe::WaitForMessageBox(program.ProcessId(), nullptr, DIALOG_START_MS, box));
  EXPECT_EQ(box.caption, L"Quenlar");
  EXPECT_NE(box.text.find(L"warp=9"), std::wstring::npos) << "says which option";
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(probe::MessageBoxes(program.ProcessId(), nullptr).size(), 1u) << "the box alone, no dialog";
  ASSERT_TRUE(probe::AnswerOk(box, BOX_WAIT_MS));
  DWORD code = 0;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 2u);
}

struct FailedLoad {
  const char* name;
  std::wstring scanner;
  std::wstring list;
  std::vector<std::wstring> log;
};

void PrintTo(const FailedLoad& f, std::ostream* out) { *out << f.name; }

class LoaderFailure : public LoaderDialogTest, public testing::WithParamInterface<FailedLoad> {};

TEST_P(LoaderFailure, EndsRedWithTheJobsOwnWords) {
  Open(GetParam().scanner);
  StartLoad(GetParam().list);
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_RED; }, JOB_END_MS)) << "lamp " << Lamp();
  EXPECT_EQ(LogTexts(), GetParam().log);
  EXPECT_EQ(probe::ControlText(dialog, PROGRESS_LABEL), L"0%") << "nothing was written";
  EXPECT_TRUE(Boxes().empty());
  CloseAndExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LoaderFailure,
    testing::Values(FailedLoad{"DuplicateBarcodes",
                               L"--virtual",
                               Example("bad/duplicate.txt"),
                               {L"有3条", L"正在检测是否有相同条码", L"第2行和第4行条码相同，请更改后再生成"}},
                    FailedLoad{"ShortBarcode",
                               L"--virtual",
                               Example("bad/short-barcode.txt"),
                               {L"第3行的条码小于13位,请调整后再重新生成\r\n"}},
                    FailedLoad{"BarcodesSavedAsShownNumbers",
                               L"--virtual",
                               Example("bad/barcodes-as-numbers.txt"),
                               {L"第2行的条码“6.92046E+12”被电子表格显示成了数字，请把条码列设为文本格式后，再导出"}},
                    FailedLoad{"TitleLineAlone",
                               L"--virtual",
                               Example("bad/title-only.txt"),
                               {L"文件中没有条码数据，请检查文件后，再生成"}},
                    FailedLoad{
                        "NoPathGiven", L"--virtual", L"", {L"没有文件,请检查文件路径是否正确,或者被其他软件打开占用"}},
                    FailedLoad{"NoScanner",
                               L"--virtual=absent",
                               Example("price-list.txt"),
                               {L"有400条", L"正在检测是否有相同条码", L"正在转换中...", L"转换完成!", L"开始加载!",
                                L"未检测到设备"}}),
    [](const testing::TestParamInfo<FailedLoad>& p) { return p.param.name; });

// Lists as spreadsheets save them, under Chinese names: a UTF-8 CSV with a
// mark loads, saying what was read; a character GBK lacks fails it red
// before anything is written.
TEST_F(LoaderDialogTest, SpreadsheetExportsLoadAndAnEmojiFailsTheList) {
  const auto write = [](const std::wstring& name, const std::string& bytes) {
    const std::wstring path = ArtifactPath(name);
    FILE* file = _wfopen(path.c_str(), L"wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
      std::fclose(file);
    }
    return path;
  };
  const std::wstring csv = write(L"价格表.CSV",
                                 "\xEF\xBB\xBF条码,品名,单价\r\n"
                                 "6901234567892,\"矿泉水,550ml\",2.00\r\n"
                                 "6901234567908,\"面包 \"\"全麦\"\"\",5.50\r\n");
  const std::wstring emoji = write(L"表情.txt", "条码\t品名\r\n6901234567892\t笑脸😀\r\n");
  Open(L"--virtual=loading");

  StartLoad(emoji);
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_RED; }, JOB_END_MS)) << "lamp " << Lamp();
  EXPECT_EQ(LogTexts(), std::vector<std::wstring>{L"第2行的字符“😀”(U+1F600)无法转换为GBK，请更改后再生成"});
  EXPECT_EQ(probe::ControlText(dialog, PROGRESS_LABEL), L"0%") << "nothing was written";

  ASSERT_TRUE(probe::Click(dialog, CLEAR_LOG_BUTTON));
  StartLoad(csv);
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_GREEN; }, JOB_END_MS)) << "lamp " << Lamp();
  EXPECT_EQ(LogTexts(), (std::vector<std::wstring>{L"文件为UTF-8编码，已转换为GBK", L"有2条", L"正在检测是否有相同条码",
                                                   L"正在转换中...", L"转换完成!", L"开始加载!", L"加载完成",
                                                   L"完成！！", L"请双击按钮退出加载模式！！"}));
  EXPECT_TRUE(Boxes().empty());
  CloseAndExpectCleanEnd();
}

TEST_F(LoaderDialogTest, UncheckedBoxAcceptsShortBarcodes) {
  Open(L"--virtual");
  ASSERT_TRUE(probe::Click(dialog, CHECK13));
  EXPECT_EQ(probe::Send(GetDlgItem(dialog, CHECK13), BM_GETCHECK), BST_UNCHECKED);
  StartLoad(Example("bad/short-barcode.txt"));
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_GREEN; }, JOB_END_MS));
  const std::vector<std::wstring> log = LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), L"有2条");
  EXPECT_EQ(log.back(), L"请双击按钮退出加载模式！！");
}

TEST_F(LoaderDialogTest, ClearedLogTakesTheNextEntryAtTheTop) {
  Open(L"--virtual");
  StartLoad(Example("bad/duplicate.txt"));
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_EQ(LogTexts().size(), 3u);
  ASSERT_TRUE(probe::Click(dialog, CLEAR_LOG_BUTTON));
  EXPECT_EQ(probe::ControlText(dialog, LOG_EDIT), L"");
  StartLoad(L"");
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_EQ(LogTexts(), std::vector<std::wstring>{L"没有文件,请检查文件路径是否正确,或者被其他软件打开占用"});
}

void WaitTillPostedTaken(HWND dialog) {
  ASSERT_TRUE(probe::WaitTillPostedTaken(dialog, BROWSE_BUTTON, DIALOG_START_MS));
}

TEST_F(LoaderDialogTest, EnterDoesNothing) {
  Open(L"--virtual");
  for (int id : {FILE_EDIT, LOAD_BUTTON, BROWSE_BUTTON, CHECK13}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(probe::PostKey(dialog, id, VK_RETURN));
    WaitTillPostedTaken(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Enter closed the dialog";
    EXPECT_EQ(probe::ControlText(dialog, LOG_EDIT), L"") << "Enter started a job";
    EXPECT_TRUE(Boxes().empty()) << "Enter opened something";
  }
  EXPECT_TRUE(program.Running());
}

TEST_F(LoaderDialogTest, EscapeAtRestEndsTheProgramAtOnce) {
  Open(REALTIME_SCANNER);
  ASSERT_TRUE(probe::PostKey(dialog, FILE_EDIT, VK_ESCAPE));
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  // Ended without closing the dialog or the scanner: no closing lines.
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY), lines.end());
}

// During a load Escape is the close box (pressed twice, as a clerk leaving a
// file picker would): the load goes on to its end, then the dialog closes.
TEST_F(LoaderDialogTest, EscapeDuringALoadWaitsForTheJobThenCloses) {
  Open(REALTIME_SCANNER);
  StartLoad(Example("price-list.txt"));
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_YELLOW; }, JOB_END_MS));
  ASSERT_TRUE(probe::PostKey(dialog, FILE_EDIT, VK_ESCAPE));
  ASSERT_TRUE(probe::PostKey(dialog, FILE_EDIT, VK_ESCAPE));
  ASSERT_TRUE(probe::WaitUntil([&] { return probe::Text(dialog) != L"Quenlar"; }, BOX_WAIT_MS));
  EXPECT_EQ(probe::Text(dialog), std::wstring(L"Quenlar") + Wide(CLOSE_PENDING_TITLE_SUFFIX)) << "no sign of the close";
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code, JOB_END_MS));
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY), lines.end()) << "the job did not run to its end";
}

// The keyboard once 加载文件 has started a job, by the mouse or by Space:
// the button is disabled under the focus, and the dialog's thread must
// still have a focus window, during the job and after it, so that Escape
// typed on the keyboard reaches the program: after the job it ends the
// program at once, during it once the job has ended. Keys and clicks come
// from the X server, as a user's do.

class LoaderKeyboard : public LoaderDialogTest, public testing::WithParamInterface<KeyboardCase> {};

TEST_P(LoaderKeyboard, KeepsAFocusAndEscapeReachesTheProgram) {
  ASSERT_TRUE(probe::XdotoolInstalled()) << "xdotool is not installed (scripts/install-deps.sh)";
  Open(REALTIME_SCANNER);
  ASSERT_TRUE(probe::SetControlText(dialog, FILE_EDIT, Example("price-list.txt")));
  ASSERT_TRUE(probe::BringToFront(dialog));
  if (GetParam().bySpace) {
    // By Tab from the edit, where the focus is when the dialog opens.
    const auto focusReaches = [&](int id) {
      return probe::WaitUntil([&] { return probe::FocusOfThread(dialog) == GetDlgItem(dialog, id); }, BOX_WAIT_MS);
    };
    ASSERT_TRUE(focusReaches(FILE_EDIT));
    ASSERT_TRUE(probe::TypeKey(L"Tab"));
    ASSERT_TRUE(focusReaches(BROWSE_BUTTON));
    ASSERT_TRUE(probe::TypeKey(L"Tab"));
    ASSERT_TRUE(focusReaches(LOAD_BUTTON));
    ASSERT_TRUE(probe::TypeKey(L"space"));
  } else {
    // On a loaded machine the first click may come before the dialog takes
    // the mouse: click again until a job shows that it has started.
    ASSERT_TRUE(probe::WaitUntil(
        [&] {
          return probe::ClickWithMouse(dialog, LOAD_BUTTON) &&
                 probe::WaitUntil([&] { return !probe::ControlEnabled(dialog, LOAD_BUTTON); }, 2000);
        },
        JOB_END_MS));
  }
  ASSERT_TRUE(probe::WaitUntil([&] { return !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS))
      << "no job started";
  if (GetParam().afterTheJob) {
    ASSERT_TRUE(WaitForJobEnd());
  }
  const HWND focus = probe::FocusOfThread(dialog);
  EXPECT_NE(focus, nullptr) << "the keyboard reaches no control";
  EXPECT_TRUE(focus == nullptr || IsWindowEnabled(focus)) << "the focus is on a disabled control";
  if (!GetParam().afterTheJob) {
    EXPECT_FALSE(probe::ControlEnabled(dialog, LOAD_BUTTON)) << "the job had ended";
  }
  ASSERT_TRUE(probe::TypeKey(L"Escape"));
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code, GetParam().afterTheJob ? BOX_WAIT_MS : JOB_END_MS))
      << "Escape did not end the program";
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY) != lines.end(), !GetParam().afterTheJob)
      << "Escape during the job waits for it and closes; after it, it ends the program at once";
}

INSTANTIATE_TEST_SUITE_P(StartAndMoment, LoaderKeyboard, KEYBOARD_CASES, KeyboardCaseName);

TEST_F(LoaderDialogTest, CloseDuringALoadWaitsForTheJobToEnd) {
  Open(REALTIME_SCANNER);
  StartLoad(Example("price-list.txt"));
  ASSERT_TRUE(probe::WaitUntil([&] { return Lamp() == LAMP_YELLOW; }, JOB_END_MS));
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(probe::WaitUntil([&] { return probe::Text(dialog) != L"Quenlar"; }, BOX_WAIT_MS));
  EXPECT_EQ(probe::Text(dialog), std::wstring(L"Quenlar") + Wide(CLOSE_PENDING_TITLE_SUFFIX)) << "no sign of the close";
  // Still up and still logging; it closes itself when the job has ended.
  ASSERT_TRUE(probe::WaitUntil([&] { return LogTexts().size() >= 6 || !IsWindow(dialog); }, JOB_END_MS));
  EXPECT_TRUE(IsWindow(dialog)) << "closed under a running job";
  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY), lines.end()) << "the job ran to its end";
}

TEST_F(LoaderDialogTest, CloseWhileATimeOutIsShownStillServesTheWorker) {
  Open(L"--virtual=normal,stall-after=5");
  StartLoad(Example("price-list.txt"));
  probe::ShownBox box;
  ASSERT_TRUE(probe::WaitForMessageBox(program.ProcessId(), dialog, BOX_WAIT_MS, box));
  EXPECT_EQ(box.text, L"烧录超时!");
  EXPECT_EQ(box.caption, L"Quenlar");
  EXPECT_EQ(box.owner, dialog);
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  EXPECT_TRUE(probe::SaveScreenshot(box.window, ArtifactPath(L"quenlar-time-out-box.bmp")));

  PostMessageW(dialog, WM_CLOSE, 0, 0);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  WaitTillPostedTaken(dialog);
  ASSERT_TRUE(IsWindow(dialog)) << "closed under a running job";
  ASSERT_TRUE(IsWindow(box.window));
  ASSERT_TRUE(probe::AnswerOk(box, BOX_WAIT_MS));

  DWORD code = 1;
  ASSERT_TRUE(program.WaitForExit(code));
  EXPECT_EQ(code, 0u);
  const std::vector<std::string> lines = program.VirtualLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), CLEAN_SUMMARY), lines.end());
}

// The file picker of "打开": its three choices, a picked file written into
// edit 1000, and a cancel that changes nothing.
class FilePickerTest : public LoaderDialogTest {
 protected:
  static constexpr int FILE_TYPE_COMBO = 0x470;  // cmb1
  static constexpr int FILE_NAME_COMBO = 0x47C;  // cmb13
  static constexpr int FILE_NAME_EDIT = 0x480;   // edt1

  HWND OpenPicker() {
    PostMessageW(GetDlgItem(dialog, BROWSE_BUTTON), BM_CLICK, 0, 0);  // its loop runs until the picker closes
    probe::ShownBox picker;
    if (!probe::WaitForMessageBox(program.ProcessId(), dialog, BOX_WAIT_MS, picker)) return nullptr;
    EXPECT_EQ(picker.owner, dialog);
    return picker.window;
  }
  // The edit inside the file name box (a combo box within a combo box).
  static HWND NameEdit(HWND picker) {
    HWND edit = GetDlgItem(picker, FILE_NAME_EDIT);
    if (const HWND combo = GetDlgItem(picker, FILE_NAME_COMBO))
      EnumChildWindows(
          combo,
          [](HWND window, LPARAM found) {
            if (probe::ClassName(window) != L"Edit") return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&edit));
    return edit;
  }
};

TEST_F(FilePickerTest, OffersTextFwAndAllFiles) {
  Open(L"--virtual");
  const HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  const HWND types = GetDlgItem(picker, FILE_TYPE_COMBO);
  ASSERT_NE(types, nullptr);
  std::vector<std::wstring> choices;
  const LRESULT count = probe::Send(types, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    probe::Send(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    choices.emplace_back(text);
  }
  EXPECT_EQ(choices,
            (std::vector<std::wstring>{L"(*.txt)", L"(*.fw)", L"所有文件(*.*)", L"(*.csv)", L"(*.xlsx *.ods)"}));
  EXPECT_TRUE(probe::Click(picker, IDCANCEL));
}

TEST_F(FilePickerTest, PickedFileGoesIntoTheEditAndLoads) {
  Open(L"--virtual");
  const HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  const std::wstring list = Example("bad/duplicate.txt");
  const HWND name = NameEdit(picker);
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(probe::SetText(name, list));
  ASSERT_TRUE(probe::Click(picker, IDOK));
  ASSERT_TRUE(probe::WaitUntil([&] { return probe::ControlText(dialog, FILE_EDIT) != L""; }, BOX_WAIT_MS));
  EXPECT_EQ(_wcsicmp(probe::ControlText(dialog, FILE_EDIT).c_str(), list.c_str()), 0)
      << probe::ControlText(dialog, FILE_EDIT).c_str();
  ASSERT_TRUE(probe::WaitUntil(
      [&] { return probe::Click(dialog, LOAD_BUTTON) && !probe::ControlEnabled(dialog, LOAD_BUTTON); }, JOB_END_MS));
  ASSERT_TRUE(WaitForJobEnd());
  ASSERT_FALSE(LogTexts().empty());
  EXPECT_EQ(LogTexts().back(), L"第2行和第4行条码相同，请更改后再生成");
}

TEST_F(FilePickerTest, NameWithoutExtensionTakesTxt) {
  Open(L"--virtual");
  const HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  const std::wstring typed = Example("price-list");
  ASSERT_TRUE(probe::SetText(NameEdit(picker), typed));
  ASSERT_TRUE(probe::Click(picker, IDOK));
  ASSERT_TRUE(probe::WaitUntil([&] { return probe::ControlText(dialog, FILE_EDIT) != L""; }, BOX_WAIT_MS));
  EXPECT_EQ(_wcsicmp(probe::ControlText(dialog, FILE_EDIT).c_str(), (typed + L".txt").c_str()), 0)
      << probe::ControlText(dialog, FILE_EDIT).c_str();
}

TEST_F(FilePickerTest, CancelLeavesTheEditAsItWas) {
  Open(L"--virtual");
  ASSERT_TRUE(probe::SetControlText(dialog, FILE_EDIT, L"typed by hand.txt"));
  const HWND picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(probe::Click(picker, IDCANCEL));
  ASSERT_TRUE(probe::WaitUntil([&] { return !IsWindow(picker); }, BOX_WAIT_MS));
  EXPECT_EQ(probe::ControlText(dialog, FILE_EDIT), L"typed by hand.txt");
}

}  // namespace
