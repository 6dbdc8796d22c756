#pragma once
// Every text the jobs show, written once, and the exit codes of the
// programs. Each failure text carries a stable keyword, so that a script can
// tell the failures apart without reading Chinese: the command line prints
// it as `[error] KEYWORD` before `[status] failed`. The README's table of
// messages says what each one means and what the user should do.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Exit status of every program.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;
// Plus the signal's number: a job stopped by SIGINT, SIGTERM or SIGHUP.
inline constexpr int EXIT_INTERRUPTED = 128;

// The barcode list.
inline constexpr char MSG_CANNOT_OPEN[] = "没有文件,请检查文件路径是否正确,或者被其他软件打开占用";
inline constexpr char MSG_FILE_TOO_LARGE[] = "文件大于限制大小，请删减条码后，再生成";
inline constexpr char MSG_BARCODE_TOO_LONG[] = "第%d行的条码大于13位,请调整后再重新生成\r\n";
inline constexpr char MSG_BARCODE_TOO_SHORT[] = "第%d行的条码小于13位,请调整后再重新生成\r\n";
inline constexpr char MSG_TOO_MANY_RECORDS[] = "文件长度大于15000条数据，请删减条码后，再生成";
inline constexpr char MSG_DUPLICATE[] = "第%d行和第%d行条码相同，请更改后再生成";
// Our own, for a file with no line at all (not even a title line).
inline constexpr char MSG_EMPTY_FILE[] = "文件为空，没有标题行和条码，请检查文件后，再生成";
// Our own, for a list whose texts do not fit the 2 MB image.
inline constexpr char MSG_IMAGE_TOO_LARGE[] = "转换后的数据为%d字节，大于2MB的存储空间，请删减条码或缩短文字后，再生成";

// Lists in other encodings and with long texts.
inline constexpr char MSG_ENCODING_READ[] = "文件为%s编码，已转换为GBK";
inline constexpr char MSG_NOT_IN_GBK[] = "第%d行的字符“%s”(U+%s)无法转换为GBK，请更改后再生成";
inline constexpr char MSG_BAD_ENCODING[] = "第%d行不是有效的%s文字，请检查文件的编码后，再生成";
inline constexpr char MSG_TEXTS_CUT[] = "第%d行等%d条记录的文字超过200字节，已在整字处截断";
// A quoted CSV field that never ends.
inline constexpr char MSG_BAD_CSV[] = "第%d行的引号没有结束，请检查文件后，再生成";
// A list of a title line and nothing else: loading it would clear the scanner.
inline constexpr char MSG_EMPTY_LIST[] = "文件中没有条码数据，请检查文件后，再生成";
// A byte pair of a GBK list that is no GBK character (%s: the bytes in hex).
inline constexpr char MSG_NOT_GBK[] = "第%d行的字节“%s”不是GBK编码，请检查文件的编码后，再生成";
// A barcode the spreadsheet saved as the number it showed (%s: the field).
inline constexpr char MSG_BARCODE_AS_NUMBER[] =
    "第%d行的条码“%s”被电子表格显示成了数字，请把条码列设为文本格式后，再导出";
inline constexpr char MSG_BLANK_LINES[] = "已跳过%d个空行";

// Workbooks (.xlsx, .ods) read as lists.
inline constexpr char MSG_SHEET_READ[] = "文件为工作簿，已读取工作表“%s”";
inline constexpr char MSG_OLD_WORKBOOK[] =
    "文件为旧版xls或加密的工作簿，无法读取，请在表格软件中另存为不加密的xlsx文件后，再生成";
inline constexpr char MSG_BAD_WORKBOOK[] = "工作簿文件已损坏或不完整，请在表格软件中重新保存后，再生成";
inline constexpr char MSG_WORKBOOK_TOO_LARGE[] = "工作簿解压后的数据过大或压缩比异常，请删减数据后，再生成";
inline constexpr char MSG_NO_SUCH_SHEET[] = "工作簿中没有名为“%s”的工作表，请检查工作表名称后，再生成";
inline constexpr char MSG_BARCODE_FRACTION[] = "第%d行的条码是带小数的数字，请调整后再重新生成";

// The conversion's steps.
inline constexpr char MSG_RECORD_COUNT[] = "有%d条";
inline constexpr char MSG_CHECKING_DUPLICATES[] = "正在检测是否有相同条码";
inline constexpr char MSG_CONVERTING[] = "正在转换中...";
inline constexpr char MSG_CONVERTED[] = "转换完成!";

// The download and the erase.
inline constexpr char MSG_LOAD_STARTED[] = "开始加载!";
inline constexpr char MSG_LOADED[] = "加载完成";
inline constexpr char MSG_ALL_DONE[] = "完成！！";
inline constexpr char MSG_LEAVE_LOADING_MODE[] = "请双击按钮退出加载模式！！";
inline constexpr char MSG_SEARCHING[] = "正在查找设备";
inline constexpr char MSG_ERASING[] = "正在擦除数据！！";
inline constexpr char MSG_ERASED[] = "删除完成";
inline constexpr char MSG_VERIFY_FAILED[] = "校验失败!";
inline constexpr char MSG_ERASE_FAILED[] = "Erase烧录失败!";
inline constexpr char MSG_SPI_ERASE_FAILED[] = "SPI擦除失败!";
inline constexpr char MSG_WRITE_FAILED[] = "WRITE烧录失败!";
inline constexpr char MSG_SPI_WRITE_CHECK_FAILED[] = "SPI写入校验失败!";
inline constexpr char MSG_READ_FAILED[] = "SPI读取烧录失败!";
inline constexpr char MSG_SPI_READ_CHECK_FAILED[] = "SPI读取校验失败!";
inline constexpr char MSG_FINISH_FAILED[] = "烧录失败!";

// The link.
inline constexpr char MSG_NO_DEVICE[] = "设备不存在";
inline constexpr char MSG_NOT_DETECTED[] = "未检测到设备";
inline constexpr char MSG_TIMED_OUT[] = "烧录超时!";
inline constexpr char MSG_SEND_FAILED[] = "发送失败！";
inline constexpr char MSG_NO_ANSWER[] = "响应失败！";

// The clock tool.
inline constexpr char MSG_NOT_FOUND[] = "未找到设备";
inline constexpr char MSG_NO_EQUIPMENT[] = "No equipment found";
inline constexpr char MSG_CHECK_FAILED[] = "Check failed!";
// Our own, for a computer clock whose year the scanner's time report cannot
// carry (a flat CMOS battery gives 1980 or 2000 minus a day): the time, the
// first and the last year the report holds.
inline constexpr char MSG_CLOCK_OUT_OF_RANGE[] =
    "The computer's clock says %s; the scanner's clock takes the years %d to %d. Set the computer's date and time "
    "first.";

// The keywords that travel with the failure texts above.
inline constexpr char KEYWORD_NO_FILE[] = "no-file";
inline constexpr char KEYWORD_TOO_LARGE[] = "too-large";
inline constexpr char KEYWORD_BAD_LIST[] = "bad-list";
inline constexpr char KEYWORD_EMPTY_LIST[] = "empty-list";
inline constexpr char KEYWORD_TOO_MANY_RECORDS[] = "too-many-records";
inline constexpr char KEYWORD_DUPLICATE[] = "duplicate";
inline constexpr char KEYWORD_ENCODING[] = "encoding";
inline constexpr char KEYWORD_VERIFY_FAILED[] = "verify-failed";
inline constexpr char KEYWORD_ERASE_FAILED[] = "erase-failed";
inline constexpr char KEYWORD_WRITE_FAILED[] = "write-failed";
inline constexpr char KEYWORD_READ_FAILED[] = "read-failed";
inline constexpr char KEYWORD_FINISH_FAILED[] = "finish-failed";
inline constexpr char KEYWORD_NO_SCANNER[] = "no-scanner";
inline constexpr char KEYWORD_TIMEOUT[] = "timeout";
inline constexpr char KEYWORD_SEND_FAILED[] = "send-failed";
inline constexpr char KEYWORD_NO_ANSWER[] = "no-answer";
inline constexpr char KEYWORD_BAD_CLOCK[] = "bad-clock";

// The keywords of failures that no text above names: any other failure, and
// the command line's own.
inline constexpr char KEYWORD_FAILED[] = "failed";
inline constexpr char KEYWORD_INTERRUPTED[] = "interrupted";    // stopped by a signal
inline constexpr char KEYWORD_CANNOT_WRITE[] = "cannot-write";  // an image or list file not written
inline constexpr char KEYWORD_NO_DATABASE[] = "no-database";    // save: the scanner holds none
inline constexpr char KEYWORD_DIFFERS[] = "differs";            // verify: the scanner holds another list
// "校验失败!" when nothing came back at all: the scanner left the bus.
inline constexpr char KEYWORD_SCANNER_GONE[] = "scanner-gone";
inline constexpr const char* OWN_KEYWORDS[] = {KEYWORD_FAILED,      KEYWORD_INTERRUPTED, KEYWORD_CANNOT_WRITE,
                                               KEYWORD_NO_DATABASE, KEYWORD_DIFFERS,     KEYWORD_SCANNER_GONE};

struct MessageEntry {
  const char* text;     // printf-style: %d stands for a number, %s for any text
  const char* keyword;  // nullptr for a text that tells of progress
};

// The whole table, in the order above.
extern const MessageEntry MESSAGES[];
extern const std::size_t MESSAGE_COUNT;

// The text without the line end (CR LF, LF) some of the table's texts carry.
std::string_view WithoutLineEnd(std::string_view text);

// The keyword of the table's failure text that `shown` is (a trailing line
// end ignored), or nullptr when it is none.
const char* FailureKeyword(std::string_view shown);

// Fills a text of the table: each %d takes the next number (as an int, as
// the texts have always shown it), each %s the next text.
struct MessageArg {
  MessageArg(long long n) : number(n) {}
  MessageArg(int n) : number(n) {}
  MessageArg(std::size_t n) : number(static_cast<long long>(n)) {}
  MessageArg(std::string_view t) : text(t), isText(true) {}
  MessageArg(const char* t) : text(t), isText(true) {}
  MessageArg(const std::string& t) : text(t), isText(true) {}
  long long number = 0;
  std::string_view text;
  bool isText = false;
};
std::string FillInMessage(const char* format, std::initializer_list<MessageArg> args);
std::string FillInMessage(const char* format, long long a, long long b = 0);
