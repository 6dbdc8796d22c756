// ReadListFile on Windows: paths in any characters, a file that another
// handle holds open, the size limit on both sides, and bytes that come back
// exactly as they are in the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "loader/convert/list_file.h"

namespace {

std::string Utf8(const std::wstring& wide) {
  const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

// A folder of its own under the temporary folder, named in Chinese, so every
// path in it has characters outside any ANSI code page's ASCII part.
class Win32ListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    folder = std::wstring(temp) + L"条码测试-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  void TearDown() override {
    for (const std::wstring& file : created) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
    CloseHandle(file);
    created.push_back(path);
    return path;
  }

  std::wstring folder;
  std::vector<std::wstring> created;
};

TEST_F(Win32ListFileTest, ReadsAPathInChineseAndKeepsEveryByte) {
  // GBK text, CR LF and LF line ends, a byte that is not valid UTF-8: all as is.
  const std::string content = "Code\t\xC3\xFB\xB3\xC6\r\n6901234567892\t\xCB\xAE\n6901234567908\t\xC3\xE6\xB0\xFC\xFF";
  const std::wstring path = Write(L"条码清单.txt", content);
  std::string bytes;
  EXPECT_EQ(ReadListFile(Utf8(path), bytes), ListFileStatus::Read);
  EXPECT_EQ(bytes, content);
}

// Share mode of the other handle: even one that lets others read blocks the
// loader, which asks for the file to itself.
struct OtherHandle {
  const char* name;
  DWORD shareMode;
};

void PrintTo(const OtherHandle& other, std::ostream* out) { *out << other.name; }

class Win32HeldListFileTest : public Win32ListFileTest, public ::testing::WithParamInterface<OtherHandle> {};

TEST_P(Win32HeldListFileTest, CannotBeOpenedWhileAnotherHandleHoldsItButCanAfterwards) {
  const std::wstring path = Write(L"占用.txt", "Code\tName\n1234567890123\tA\n");
  HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, GetParam().shareMode, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::string bytes = "stale";
  EXPECT_EQ(ReadListFile(Utf8(path), bytes), ListFileStatus::CannotOpen);
  EXPECT_TRUE(bytes.empty());
  CloseHandle(other);
  EXPECT_EQ(ReadListFile(Utf8(path), bytes), ListFileStatus::Read);
}

const OtherHandle OTHER_HANDLES[] = {
    {"Exclusive", 0},
    {"SharingRead", FILE_SHARE_READ},
    {"SharingAll", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
};

std::string OtherHandleName(const ::testing::TestParamInfo<OtherHandle>& other) { return other.param.name; }

INSTANTIATE_TEST_SUITE_P(ShareModes, Win32HeldListFileTest, ::testing::ValuesIn(OTHER_HANDLES), OtherHandleName);

struct SizeCase {
  const char* name;
  std::size_t size;
  ListFileStatus status;
};

const SizeCase SIZE_CASES[] = {
    {"Empty", 0, ListFileStatus::Read},
    {"AtTheLimit", MAX_LIST_FILE_SIZE, ListFileStatus::Read},
    {"OneByteOver", MAX_LIST_FILE_SIZE + 1, ListFileStatus::TooLarge},
};

class Win32ListFileSizeTest : public Win32ListFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Win32ListFileSizeTest, AcceptsUpToTheLimit) {
  std::string content(GetParam().size, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  const std::wstring path = Write(L"大小.txt", content);
  std::string bytes;
  ASSERT_EQ(ReadListFile(Utf8(path), bytes), GetParam().status);
  if (GetParam().status == ListFileStatus::Read) EXPECT_TRUE(bytes == content);
  else EXPECT_TRUE(bytes.empty());
}

void PrintTo(const SizeCase& size, std::ostream* out) { *out << size.name; }

std::string SizeCaseName(const ::testing::TestParamInfo<SizeCase>& test) { return test.param.name; }

INSTANTIATE_TEST_SUITE_P(Sizes, Win32ListFileSizeTest, ::testing::ValuesIn(SIZE_CASES), SizeCaseName);

TEST_F(Win32ListFileTest, PathsThatNameNoFileCannotBeOpened) {
  const std::string missing = Utf8(folder + L"\\没有.txt");
  const std::string aFolder = Utf8(folder);
  for (const std::string& path : {std::string(), missing, aFolder, std::string("C:\\\xC3\x28.txt")}) {
    std::string bytes = "stale";
    EXPECT_EQ(ReadListFile(path, bytes), ListFileStatus::CannotOpen) << path;
    EXPECT_TRUE(bytes.empty()) << path;
  }
}

}  // namespace
