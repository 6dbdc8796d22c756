/*
 * Turns message formats into texts and finds the failure keyword that belongs to a text already
 * shown. FillInMessage puts arguments in place of %d and %s; FailureKeyword goes the other way and
 * matches a finished text against the formats in MESSAGES. Both sides must treat the placeholders
 * alike, or a filled-in message no longer finds its keyword.
 */
#include "link/messages.h"

#include <iterator>

// A null keyword marks a text that is no failure, and the search skips it. The first match wins,
// so a broad format must stand after a narrower one with another keyword.
const MessageEntry MESSAGES[] = {
    {MSG_CANNOT_OPEN, KEYWORD_NO_FILE},
    {MSG_FILE_TOO_LARGE, KEYWORD_TOO_LARGE},
    {MSG_BARCODE_TOO_LONG, KEYWORD_BAD_LIST},
    {MSG_BARCODE_TOO_SHORT, KEYWORD_BAD_LIST},
    {MSG_TOO_MANY_RECORDS, KEYWORD_TOO_MANY_RECORDS},
    {MSG_DUPLICATE, KEYWORD_DUPLICATE},
    {MSG_EMPTY_FILE, KEYWORD_BAD_LIST},
    {MSG_IMAGE_TOO_LARGE, KEYWORD_TOO_LARGE},
    {MSG_ENCODING_READ, nullptr},
    {MSG_NOT_IN_GBK, KEYWORD_ENCODING},
    {MSG_BAD_ENCODING, KEYWORD_ENCODING},
    {MSG_TEXTS_CUT, nullptr},
    {MSG_BAD_CSV, KEYWORD_BAD_LIST},
    {MSG_SHEET_READ, nullptr},
    {MSG_OLD_WORKBOOK, KEYWORD_BAD_LIST},
    {MSG_BAD_WORKBOOK, KEYWORD_BAD_LIST},
    {MSG_WORKBOOK_TOO_LARGE, KEYWORD_BAD_LIST},
    {MSG_NO_SUCH_SHEET, KEYWORD_BAD_LIST},
    {MSG_BARCODE_FRACTION, KEYWORD_BAD_LIST},
    {MSG_EMPTY_LIST, KEYWORD_EMPTY_LIST},
    {MSG_NOT_GBK, KEYWORD_ENCODING},
    {MSG_BARCODE_AS_NUMBER, KEYWORD_BAD_LIST},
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
    {MSG_VERIFY_FAILED, KEYWORD_VERIFY_FAILED},
    {MSG_ERASE_FAILED, KEYWORD_ERASE_FAILED},
    {MSG_SPI_ERASE_FAILED, KEYWORD_ERASE_FAILED},
    {MSG_WRITE_FAILED, KEYWORD_WRITE_FAILED},
    {MSG_SPI_WRITE_CHECK_FAILED, KEYWORD_WRITE_FAILED},
    {MSG_READ_FAILED, KEYWORD_READ_FAILED},
    {MSG_SPI_READ_CHECK_FAILED, KEYWORD_READ_FAILED},
    {MSG_FINISH_FAILED, KEYWORD_FINISH_FAILED},
    {MSG_NO_DEVICE, KEYWORD_NO_SCANNER},
    {MSG_NOT_DETECTED, KEYWORD_NO_SCANNER},
    {MSG_TIMED_OUT, KEYWORD_TIMEOUT},
    {MSG_SEND_FAILED, KEYWORD_SEND_FAILED},
    {MSG_NO_ANSWER, KEYWORD_NO_ANSWER},
    {MSG_NOT_FOUND, KEYWORD_NO_SCANNER},
    {MSG_NO_EQUIPMENT, KEYWORD_NO_SCANNER},
    {MSG_CHECK_FAILED, KEYWORD_VERIFY_FAILED},
    {MSG_CLOCK_OUT_OF_RANGE, KEYWORD_BAD_CLOCK},
};
const std::size_t MESSAGE_COUNT = std::size(MESSAGES);

namespace {

// Compares directly because std::isdigit is undefined for negative char values, which UTF-8 bytes
// can be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is `format` filled in: %d a number, %s any text.
bool Matches(std::string_view format, std::string_view text) {
  while (!format.empty()) {
    if (format.size() >= 2 && format[0] == '%' && format[1] == 'd') {
      // Steps over a minus sign: "-12" has its digits from 1 to 3, while "-" alone has none and
      // fails below.
      std::size_t n = !text.empty() && text[0] == '-' ? 1 : 0;
      const std::size_t first = n;
      while (n < text.size() && IsDigit(text[n])) ++n;
      if (n == first) return false;
      format.remove_prefix(2);
      // Takes all the digits and never gives one back, so "%d5" does not match "125".
      text.remove_prefix(n);
    } else if (format.size() >= 2 && format[0] == '%' && format[1] == 's') {
      format.remove_prefix(2);
      // Tries every length for %s, from nothing to the whole rest: "%s!" matches "a!!" at n = 2,
      // after 0 and 1 have failed.
      for (std::size_t n = 0; n <= text.size(); ++n)
        if (Matches(format, text.substr(n))) return true;
      return false;
    } else {
      if (text.empty() || text[0] != format[0]) return false;
      format.remove_prefix(1);
      text.remove_prefix(1);
    }
  }
  // Text left over after the format's end is a mismatch.
  return text.empty();
}

}  // namespace

// The result is a view into the caller's text, which must outlive it.
std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

const char* FailureKeyword(std::string_view shown) {
  // Line ends are cut from both sides, so a text matches with or without them.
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
        // The argument's own kind decides, not the letter after the percent sign. A placeholder
        // with no argument left vanishes from the text, and surplus arguments are ignored.
        if (next->isText) out += next->text;
        else out += std::to_string(static_cast<int>(next->number));
        ++next;
      }
      // Steps onto the letter; the loop's own step then passes it.
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string FillInMessage(const char* format, long long a, long long b) { return FillInMessage(format, {a, b}); }
