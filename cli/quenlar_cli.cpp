// quenlar-cli: the loader's jobs for scripts and for anyone without a screen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "app/device_session.h"
#include "app/scanner_list.h"
#include "cli/cli_window.h"
#include "cli/gbk_text.h"
#include "cli/usage.h"
#include "cli/utf8_args.h"
#include "format/flash_database.h"
#include "link/hid_link.h"
#include "link/messages.h"
#include "loader/convert/database_list.h"
#include "loader/convert/flash_image.h"
#include "loader/convert/load_job.h"
#include "loader/flash/erase_job.h"
#include "loader/flash/image_buffer.h"
#include "loader/flash/read_back.h"
#include "sim/virtual_scanner.h"

namespace {


int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "quenlar-cli: %s\n", problem.c_str());
  std::fputs(usage::UsageText(usage::QuenlarCli()).c_str(), stderr);
  return EXIT_USAGE;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

// Takes `flag` out of args; true if it was there.
bool TakeFlag(std::vector<std::string>& args, const char* flag) {
  for (auto it = args.begin(); it != args.end(); ++it)
    if (*it == flag) {
      args.erase(it);
      return true;
    }
  return false;
}

// Takes `option VALUE` out of args. False with a reason when the value is missing.
bool TakeValue(std::vector<std::string>& args, const char* option, std::string& value, std::string& error) {
  for (auto it = args.begin(); it != args.end(); ++it)
    if (*it == option) {
      if (std::next(it) == args.end()) {
        error = std::string(option) + " needs a value";
        return false;
      }
      value = *std::next(it);
      args.erase(it, it + 2);
      return true;
    }
  return true;
}

bool HasStrayOption(const std::vector<std::string>& args, std::string& which) {
  for (const auto& arg : args)
    if (arg.size() > 1 && arg[0] == '-') {
      which = arg;
      return true;
    }
  return false;
}

int ExitFor(const CliWindow& window) {
  return window.LastStatus() == STATUS_DONE ? EXIT_DONE : EXIT_FAILED;
}

// The job window and link state every job command starts from.
void StartJob(CliWindow& window) {
  ResetLink(LOADER_PROFILE);
  SetMainWindow(&window);
}

int Convert(std::vector<std::string> args) {
  std::string imagePath, stray;
  for (auto it = args.begin(); it != args.end(); ++it)
    if (*it == "-o" || *it == "--output") {
      if (std::next(it) == args.end()) return Usage("-o needs a file name");
      imagePath = *std::next(it);
      args.erase(it, it + 2);
      break;
    }
  g_check13 = TakeFlag(args, "--no-check13") ? 0 : 1;
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (args.size() != 1) return Usage("convert takes one LIST");

  CliWindow window(stdout, StdoutIsTerminal());
  StartJob(window);
  window.SetPathText(args[0]);
  std::size_t imageEnd = 0;
  if (!ConvertBarcodeList(&imageEnd)) return EXIT_FAILED;
  if (!imagePath.empty() && !WriteWholeFile(imagePath, g_imageBuffer, imageEnd)) {
    window.ShowMessage("cannot write the image to " + imagePath);
    window.SetErrorKeyword("cannot-write");
    window.SetStatus(STATUS_FAILED);
    return EXIT_FAILED;
  }
  window.SetStatus(STATUS_DONE);
  return EXIT_DONE;
}

void PrintLookups(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& barcodes,
                  int& missing) {
  for (const std::string& typed : barcodes) {
    std::string gbk;
    std::optional<std::string> text;
    if (Utf8ToGbk(typed, gbk) && gbk.size() <= BARCODE_FIELD_SIZE)
      text = LookUpBarcode(data, size, MakeBarcodeField(gbk));
    if (!text) {
      ++missing;
      std::printf("%s: not in the database\n", typed.c_str());
      continue;
    }
    // The scanner shows one value per line; here they go on one line.
    std::string shown = GbkToUtf8(*text);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    for (std::size_t at; (at = shown.find('\n')) != std::string::npos;) shown.replace(at, 1, " | ");
    std::printf("%s: %s\n", typed.c_str(), shown.c_str());
  }
}

int Inspect(std::vector<std::string> args) {
  const bool flash = TakeFlag(args, "--flash");
  std::string stray;
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (args.empty()) return Usage(flash ? "inspect --flash takes a FLASHFILE" : "inspect takes an IMAGE");
  std::string bytes;
  if (!ReadWholeFile(args[0], bytes)) {
    std::fprintf(stderr, "quenlar-cli: cannot read %s\n", args[0].c_str());
    return EXIT_FAILED;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string problem;
  DatabaseSummary database;
  const std::uint8_t* area = nullptr;
  std::size_t areaSize = 0;
  if (flash) {
    if (bytes.size() < DATA_AREA_ADDRESS + DATA_RECORD_INDEX) {
      std::printf("flash: too short (%zu bytes) to hold a database at 0x%X\n", bytes.size(), DATA_AREA_ADDRESS);
      return EXIT_FAILED;
    }
    area = data + DATA_AREA_ADDRESS;
    areaSize = bytes.size() - DATA_AREA_ADDRESS;
    if (!CheckDatabase(area, areaSize, database, problem)) {
      std::printf("flash: no sound database at 0x%X: %s\n", DATA_AREA_ADDRESS, problem.c_str());
      return EXIT_FAILED;
    }
    std::printf("flash: database at 0x%X\n", DATA_AREA_ADDRESS);
  } else {
    ImageSummary image;
    if (!CheckImage(data, bytes.size(), image, problem)) {
      std::printf("image: broken: %s\n", problem.c_str());
      return EXIT_FAILED;
    }
    database = image.database;
    area = data + IMAGE_HEADER_SIZE;
    areaSize = image.imageEnd - IMAGE_HEADER_SIZE;
    std::printf("image: sound, %zu bytes, CRC 0x%04X\n", image.imageEnd, image.crc);
  }
  std::printf("records: %zu\ngroups: %zu\ngroup size: %u\ndata length: %zu bytes\n",
              database.records, database.groups, database.groupSize, database.dataLength);
  int missing = 0;
  PrintLookups(area, areaSize, {args.begin() + 1, args.end()}, missing);
  return missing ? EXIT_FAILED : EXIT_DONE;
}

// Opens the chosen device for a job on one scanner. With several scanners
// attached and none picked, refuses with the list (exit status in `status`).
bool OpenForJob(DeviceSession& session, const DeviceChoice& choice, CliWindow& window, int& status) {
  std::string error;
  if (!session.Open(choice, window.Lines(), error)) {
    std::fprintf(stderr, "quenlar-cli: %s\n", error.c_str());
    status = EXIT_FAILED;
    return false;
  }
  const std::string several = session.SeveralScannersProblem(choice);
  if (!several.empty()) {
    std::fprintf(stderr, "quenlar-cli: %s\n", several.c_str());
    status = EXIT_USAGE;
    return false;
  }
  return true;
}

// After "校验失败!" in line mode: where the read-back differed.
void SayWhereReadBackFailed(CliWindow& window) {
  window.FollowLog([&window](std::string_view text) {
    if (text != MSG_VERIFY_FAILED || !g_readBackFailedAt || window.Terminal()) return;
    char line[96];
    std::snprintf(line, sizeof line, "[verify] read-back differs at 0x%06X, sector 0x%06X", *g_readBackFailedAt,
                  static_cast<unsigned>(*g_readBackFailedAt & ~(FLASH_SECTOR_SIZE - 1)));
    window.PrintLine(line);
  });
}

int Erase(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error, stray;
  if (!TakeDeviceOptions(args, choice, error)) return Usage(error);
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (!args.empty()) return Usage("erase takes no file");
  CliWindow window(stdout, StdoutIsTerminal());
  DeviceSession session;
  int status = EXIT_FAILED;
  if (!OpenForJob(session, choice, window, status)) return status;
  StartJob(window);
  EraseThreadProc(nullptr);
  ShutDownLink();
  session.Close(false);
  return ExitFor(window);
}

int Load(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error, stray;
  if (!TakeDeviceOptions(args, choice, error)) return Usage(error);
  g_check13 = TakeFlag(args, "--no-check13") ? 0 : 1;
  LoadRequest request;
  if (TakeFlag(args, "--update")) request.mode = DownloadMode::Update;
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (args.size() != 1) return Usage("load takes one LIST");
  CliWindow window(stdout, StdoutIsTerminal());
  DeviceSession session;
  int status = EXIT_FAILED;
  if (!OpenForJob(session, choice, window, status)) return status;
  StartJob(window);
  SayWhereReadBackFailed(window);
  window.SetPathText(args[0]);
  RunLoadJob(request);
  ShutDownLink();
  session.Close(false);
  return ExitFor(window);
}

// save [-o IMAGE] [--list LIST]: the database read back from the scanner.
int Save(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error, stray, imagePath, listPath;
  if (!TakeDeviceOptions(args, choice, error)) return Usage(error);
  if (!TakeValue(args, "-o", imagePath, error) || !TakeValue(args, "--output", imagePath, error) ||
      !TakeValue(args, "--list", listPath, error))
    return Usage(error);
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (!args.empty()) return Usage("save takes no LIST; name the files with -o and --list");
  CliWindow window(stdout, StdoutIsTerminal());
  DeviceSession session;
  int status = EXIT_FAILED;
  if (!OpenForJob(session, choice, window, status)) return status;
  StartJob(window);
  window.SetStatus(STATUS_BUSY);
  std::vector<std::uint8_t> data;
  const ReadBackResult read = ReadLoadedDatabase(data);
  ShutDownLink();
  bool saved = read == ReadBackResult::Done;
  if (read == ReadBackResult::NoDatabase) {
    window.PrintLine("the scanner holds no database");
    window.SetErrorKeyword("no-database");
  }
  if (saved) {
    std::vector<std::uint8_t> image(IMAGE_HEADER_SIZE + data.size());
    std::copy(data.begin(), data.end(), image.begin() + IMAGE_HEADER_SIZE);
    WriteImageHeader(image.data(), image.size());
    DatabaseSummary summary;
    std::string problem;
    CheckDatabase(data.data(), data.size(), summary, problem);
    window.PrintLine("records: " + std::to_string(summary.records) + ", data length: " +
                     std::to_string(data.size()) + " bytes");
    const std::string list = ListFromDatabase(data.data(), data.size());
    for (const auto& [path, bytes, size] :
         {std::tuple{imagePath, static_cast<const std::uint8_t*>(image.data()), image.size()},
          std::tuple{listPath, reinterpret_cast<const std::uint8_t*>(list.data()), list.size()}}) {
      if (path.empty() || WriteWholeFile(path, bytes, size)) continue;
      window.PrintLine("cannot write " + path);
      window.SetErrorKeyword("cannot-write");
      saved = false;
    }
  }
  window.SetStatus(saved ? STATUS_DONE : STATUS_FAILED);
  session.Close(false);
  return ExitFor(window);
}

// verify LIST: the list converted and compared with what the scanner holds.
int Verify(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error, stray;
  if (!TakeDeviceOptions(args, choice, error)) return Usage(error);
  g_check13 = TakeFlag(args, "--no-check13") ? 0 : 1;
  if (HasStrayOption(args, stray)) return Usage("unknown option " + stray);
  if (args.size() != 1) return Usage("verify takes one LIST");
  CliWindow window(stdout, StdoutIsTerminal());
  DeviceSession session;
  int status = EXIT_FAILED;
  if (!OpenForJob(session, choice, window, status)) return status;
  StartJob(window);
  window.SetPathText(args[0]);
  std::size_t imageEnd = 0;
  if (!ConvertBarcodeList(&imageEnd)) return EXIT_FAILED;
  const std::uint8_t* expected = g_imageBuffer + IMAGE_HEADER_SIZE;
  const std::size_t length = imageEnd - IMAGE_HEADER_SIZE;
  std::size_t differsAt = length;
  const ReadBackResult read = CompareLoadedData(expected, length, differsAt);
  ShutDownLink();
  if (read == ReadBackResult::Done && differsAt == length) {
    window.PrintLine("[verify] the scanner holds this list");
    window.SetStatus(STATUS_DONE);
  } else {
    if (read == ReadBackResult::Done) {
      const std::uint32_t address = DATA_AREA_ADDRESS + static_cast<std::uint32_t>(differsAt);
      char line[96];
      std::snprintf(line, sizeof line, "[verify] differs at 0x%06X, sector 0x%06X", address,
                    static_cast<unsigned>(address & ~(FLASH_SECTOR_SIZE - 1)));
      window.PrintLine(line);
      std::string barcodes;
      for (const std::string& barcode : BarcodesAt(expected, length, differsAt))
        barcodes += " " + GbkToUtf8(barcode);
      window.PrintLine("[verify] barcodes there:" + (barcodes.empty() ? std::string(" none") : barcodes));
      window.SetErrorKeyword("differs");
    }
    window.SetStatus(STATUS_FAILED);
  }
  session.Close(false);
  return ExitFor(window);
}

const char* Verdict(std::uint8_t code) {
  switch (code) {
    case FIND_TARGET: return "scanner in loading mode: flash jobs go ahead";
    case FIND_NORMAL: return "scanner in normal mode: switched into loading mode first";
    case FIND_DIRECT: return "scanner in direct mode: asked its state first";
    default: return "not a scanner the loader recognises";
  }
}

// One collection as the loader sees it: its IDs and capabilities, and what a
// job would make of it.
void DescribeInterface(hid::Platform& platform, const std::string& path) {
  std::printf("%s\n", path.c_str());
  const hid::Handle h = platform.Open(path, hid::OpenMode::Query);
  hid::Attributes a;
  hid::Caps c;
  if (h == hid::INVALID_HANDLE || !platform.GetAttributes(h, a)) {
    std::printf("  cannot be opened: %s\n", platform.LastErrorText().c_str());
  } else if (!platform.GetCaps(h, c)) {
    std::printf("  vendor 0x%04X product 0x%04X; capabilities unreadable\n", a.vendorId, a.productId);
  } else {
    std::printf("  vendor 0x%04X product 0x%04X usage page 0x%04X usage 0x%04X input %u output %u\n",
                a.vendorId, a.productId, c.usagePage, c.usage, c.inputReportByteLength,
                c.outputReportByteLength);
    const std::uint32_t key = (static_cast<std::uint32_t>(c.usagePage) << 8) + c.usage;
    std::uint8_t code = a.vendorId == SCANNER_VID ? LOADER_PROFILE.codeForProduct(a.productId) : FIND_NONE;
    if (code != FIND_NONE && (key == 0x0102 || key == 0x0106))
      std::printf("  -> skipped: %s collection of a scanner\n", key == 0x0102 ? "mouse" : "keyboard");
    else
      std::printf("  -> %s\n", Verdict(code));
    // The search needs no rights; the jobs do. Say so here, before a load.
    if (code != FIND_NONE && key != 0x0102 && key != 0x0106) {
      const hid::Handle rw = platform.Open(path, hid::OpenMode::Sync);
      if (rw == hid::INVALID_HANDLE)
        std::printf("  cannot be opened for transfers: %s\n", platform.LastErrorText().c_str());
      else
        platform.Close(rw);
    }
  }
  if (h != hid::INVALID_HANDLE) platform.Close(h);
}

// Each scanner once, by port, with its mode and its interfaces; then every
// other collection.
int Devices(std::vector<std::string> args) {
  DeviceChoice choice;
  std::string error, stray;
  if (!TakeDeviceOptions(args, choice, error)) return Usage(error);
  if (HasStrayOption(args, stray) || !args.empty()) return Usage("devices takes only DEVICE options");
  const bool terminal = StdoutIsTerminal();
  CliWindow window(stdout, terminal);
  DeviceSession session;
  if (!session.Open(choice, window.Lines(), error)) {
    std::fprintf(stderr, "quenlar-cli: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  hid::Platform& platform = hid::ThePlatform();
  const std::vector<AttachedScanner> scanners = ListScanners(platform);
  std::vector<std::string> shown;
  for (const AttachedScanner& scanner : scanners) {
    const char* mode = ScannerModeName(scanner.productId);
    if (terminal)
      std::printf("scanner on port %s, %s mode, %zu interface%s:\n", scanner.port.c_str(), mode,
                  scanner.interfaces.size(), scanner.interfaces.size() == 1 ? "" : "s");
    else
      std::printf("[scanner] %s %s\n", scanner.port.c_str(), mode);
    for (const std::string& path : scanner.interfaces) DescribeInterface(platform, path);
    shown.insert(shown.end(), scanner.interfaces.begin(), scanner.interfaces.end());
  }
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  std::string path;
  unsigned count = 0;
  bool others = false;
  for (unsigned i = 0; set != hid::NO_INTERFACE_SET && platform.InterfacePath(set, i, path); ++i, ++count) {
    if (std::find(shown.begin(), shown.end(), path) != shown.end()) continue;
    if (!others && terminal && !scanners.empty()) std::printf("other HID collections:\n");
    others = true;
    DescribeInterface(platform, path);
  }
  if (set != hid::NO_INTERFACE_SET) platform.CloseInterfaceSet(set);
  if (count == 0) std::printf("no HID collections present\n");
  session.Close(false);
  return EXIT_DONE;
}

int Run(std::vector<std::string> args) {
  if (args.empty()) return Usage("");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "convert") return Convert(args);
  if (command == "inspect") return Inspect(args);
  if (command == "load") return Load(args);
  if (command == "erase") return Erase(args);
  if (command == "save") return Save(args);
  if (command == "verify") return Verify(args);
  if (command == "devices") return Devices(args);
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(usage::UsageText(usage::QuenlarCli()).c_str(), stdout);
    return EXIT_DONE;
  }
  if (command == "--version") {
    std::printf("%s\n", usage::VersionLine(usage::QuenlarCli()).c_str());
    return EXIT_DONE;
  }
  return Usage("unknown command " + command);
}

}  // namespace

QUENLAR_MAIN(Run)
