#include "link/messages.h"

#include <iterator>

const MessageEntry MESSAGES[] = {
    {MSG_CANNOT_OPEN, "no-file"},
    {MSG_FILE_TOO_LARGE, "too-large"},
    {MSG_BARCODE_TOO_LONG, "bad-list"},
    {MSG_BARCODE_TOO_SHORT, "bad-list"},
    {MSG_TOO_MANY_RECORDS, "too-many-records"},
    {MSG_DUPLICATE, "duplicate"},
    {MSG_EMPTY_FILE, "bad-list"},
    {MSG_IMAGE_TOO_LARGE, "too-large"},
    {MSG_ENCODING_READ, nullptr},
    {MSG_NOT_IN_GBK, "encoding"},
    {MSG_BAD_ENCODING, "encoding"},
    {MSG_TEXTS_CUT, nullptr},
    {MSG_BAD_CSV, "bad-list"},
    {MSG_SHEET_READ, nullptr},
    {MSG_OLD_WORKBOOK, "bad-list"},
    {MSG_BAD_WORKBOOK, "bad-list"},
    {MSG_WORKBOOK_TOO_LARGE, "bad-list"},
    {MSG_NO_SUCH_SHEET, "bad-list"},
    {MSG_BARCODE_FRACTION, "bad-list"},
    {MSG_EMPTY_LIST, "empty-list"},
    {MSG_NOT_GBK, "encoding"},
    {MSG_BARCODE_AS_NUMBER, "bad-list"},
    {MSG_BLANK_LINES, nullptr},
    {MSG_RECORD_COUNT, nullptr},
    {MSG_CHECKING_DUPLICATES, nullptr},
    {MSG_CONVERTING, nullptr},
    {MSG_CONVERTED, nullptr},
    {MSG_LOAD_STARTED, nullptr},
    {MSG_LOADED, nullptr},
    {MSG_ALL_DONE, nullptr},
    {MSG_LEAVE_LOADING_MODE, nullptr},
    {MSG_SEARCHING, nullptr},
    {MSG_ERASING, nullptr},
    {MSG_ERASED, nullptr},
    {MSG_VERIFY_FAILED, "verify-failed"},
    {MSG_ERASE_FAILED, "erase-failed"},
    {MSG_SPI_ERASE_FAILED, "erase-failed"},
    {MSG_WRITE_FAILED, "write-failed"},
    {MSG_SPI_WRITE_CHECK_FAILED, "write-failed"},
    {MSG_READ_FAILED, "read-failed"},
    {MSG_SPI_READ_CHECK_FAILED, "read-failed"},
    {MSG_FINISH_FAILED, "finish-failed"},
    {MSG_NO_DEVICE, "no-scanner"},
    {MSG_NOT_DETECTED, "no-scanner"},
    {MSG_TIMED_OUT, "timeout"},
    {MSG_SEND_FAILED, "send-failed"},
    {MSG_NO_ANSWER, "no-answer"},
    {MSG_NOT_FOUND, "no-scanner"},
    {MSG_NO_EQUIPMENT, "no-scanner"},
    {MSG_CHECK_FAILED, "verify-failed"},
    {MSG_CLOCK_OUT_OF_RANGE, "bad-clock"},
};
const std::size_t MESSAGE_COUNT = std::size(MESSAGES);

namespace {

std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is `format` filled in: %d a number, %s any text.
bool Matches(std::string_view format, std::string_view text) {
  while (!format.empty()) {
    if (format.size() >= 2 && format[0] == '%' && format[1] == 'd') {
      std::size_t n = !text.empty() && text[0] == '-' ? 1 : 0;
      const std::size_t first = n;
      while (n < text.size() && IsDigit(text[n])) ++n;
      if (n == first) return false;
      format.remove_prefix(2);
      text.remove_prefix(n);
    } else if (format.size() >= 2 && format[0] == '%' && format[1] == 's') {
      format.remove_prefix(2);
      for (std::size_t n = 0; n <= text.size(); ++n)
        if (Matches(format, text.substr(n))) return true;
      return false;
    } else {
      if (text.empty() || text[0] != format[0]) return false;
      format.remove_prefix(1);
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

}  // namespace

const char* FailureKeyword(std::string_view shown) {
  shown = WithoutLineEnd(shown);
  for (const MessageEntry& entry : MESSAGES)
    if (entry.keyword && Matches(WithoutLineEnd(entry.text), shown)) return entry.keyword;
  return nullptr;
}

std::string FillInMessage(const char* format, std::initializer_list<MessageArg> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && (p[1] == 'd' || p[1] == 's')) {
      if (next != args.end()) {
        if (next->isText) out += next->text;
        else out += std::to_string(static_cast<int>(next->number));
        ++next;
      }
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string FillInMessage(const char* format, long long a, long long b) { return FillInMessage(format, {a, b}); }
