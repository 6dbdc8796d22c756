// quenlar-cli's commands: the loader's jobs for scripts and for anyone without
// a screen, each declared once with its options, its help and its action.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/command_line.h"
#include "app/device_session.h"
#include "app/scanner_list.h"
#include "cli/cli_window.h"
#include "cli/scanner_fleet.h"
#include "cli/shown_text.h"
#include "cli/stop_signals.h"
#include "cli/command.h"
#include "files/whole_file.h"
#include "format/flash_database.h"
#include "format/text_encoding.h"
#include "link/filtered_platform.h"
#include "link/scanner_link.h"
#include "link/messages.h"
#include "loader/convert/database_list.h"
#include "loader/convert/flash_image.h"
#include "loader/convert/list_encoding.h"
#include "loader/convert/load_job.h"
#include "loader/flash/download.h"
#include "loader/flash/erase_job.h"
#include "loader/flash/image_buffer.h"
#include "loader/flash/read_back.h"
#include "loader/job_status.h"
#include "sim/nor_flash.h"
#include "sim/virtual_scanner.h"

namespace {

// The session's end; a virtual flash that could not be saved fails the run,
// whatever `outcome` the job had.
CommandResult CloseSession(DeviceSession& session, CommandResult outcome) {
  std::string error;
  if (session.Close(false, &error)) return outcome;
  return CommandResult::Failed(error);
}

// The usage problem when the virtual scanner's flash file would be written
// over the file that the command reads.
std::string ConflictWithFlash(const DeviceChoice& choice, const std::string& what, const std::string& path) {
  std::vector<FileRole> roles = {{what, path}};
  const std::vector<FileRole> flashes = FlashFilesOf(choice);
  roles.insert(roles.end(), flashes.begin(), flashes.end());
  return FilesInConflict(roles);
}

// The options of a job (the list operand, --no-check13, --csv, --separator,
// --literal-quotes, --encoding, --sheet, --update, --image) into its
// settings; false with the problem.
bool TakeListOptions(const ParsedOptions& options, JobSettings& settings, std::string& problem) {
  settings = JobSettings{};
  if (!options.operands.empty()) settings.listPath = options.operands[0];
  settings.check13 = !options.Has("--no-check13");
  settings.csv = options.Has("--csv");
  settings.literalQuotes = options.Has("--literal-quotes");
  settings.update = options.Has("--update");
  settings.imageReady = options.Has("--image");
  settings.sheet = options.ValueOf("--sheet");
  const std::string encoding = options.ValueOf("--encoding");
  if (options.Has("--encoding") && !ParseListEncoding(encoding, settings.encoding)) {
    problem = "--encoding takes auto, gbk, gb18030, utf-8 or utf-16, not " + encoding;
    return false;
  }
  const std::string separator = options.ValueOf("--separator");
  if (options.Has("--separator") && !ParseListSeparator(separator, settings.separator)) {
    problem = "--separator takes tab, comma or semicolon, not " + separator;
    return false;
  }
  return true;
}

CommandResult OutcomeOf(const CliWindow& window) { return CommandResult::DoneIf(window.LastStatus() == STATUS_DONE); }

// A job command's link: on the session's platform, traced as --trace asks,
// stopped by a signal.
class JobLink : public ScannerLink {
 public:
  JobLink(DeviceSession& session, CliWindow& window) : ScannerLink(session.Platform(), LOADER_PROFILE, window) {
    SetTrace(session.LinkTrace());
    SetStopToken(&g_stopSignal);
  }
};

CommandResult Convert(const ParsedOptions& options) {
  const std::string& list = options.operands[0];
  const std::string imagePath = options.ValueOf("-o");
  const std::string conflict = FilesInConflict({{"list", list}, {"image", imagePath, true}});
  if (!conflict.empty()) return CommandResult::WrongUsage(conflict);
  std::string problem;
  JobSettings settings;
  if (!TakeListOptions(options, settings, problem)) return CommandResult::WrongUsage(problem);

  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  ImageBuffer image;
  std::size_t imageEnd = 0;
  if (!ConvertBarcodeList(settings, window, image, &imageEnd).IsDone()) return CommandResult::Failed();
  std::string reason;
  if (!imagePath.empty() && !files::WriteWholeFile(imagePath, image.data(), imageEnd, reason)) {
    window.ShowMessage("cannot write the image to " + imagePath + ": " + reason);
    window.SetErrorKeyword(KEYWORD_CANNOT_WRITE);
    window.SetStatus(STATUS_FAILED);
    return CommandResult::Failed();
  }
  window.SetStatus(STATUS_DONE);
  return CommandResult::Done();
}

// A line made by printf's rules, however long.
std::string Printed(const char* format, ...) {
  std::va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  return line;
}

void PrintLookups(CliWindow& window, const std::uint8_t* data, std::size_t size,
                  const std::vector<std::string>& barcodes, int& missing) {
  for (const std::string& typed : barcodes) {
    std::string gbk;
    std::optional<std::string> text;
    if (Utf8ToGbk(typed, gbk) && gbk.size() <= BARCODE_FIELD_SIZE)
      text = LookUpBarcode(data, size, MakeBarcodeField(gbk));
    if (!text) {
      ++missing;
      window.PrintLine(typed + ": not in the database", "lookup");
      continue;
    }
    // The scanner shows one value per line; here they go on one line.
    std::string shown = GbkToUtf8(*text);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    for (std::size_t at; (at = shown.find('\n')) != std::string::npos;) shown.replace(at, 1, " | ");
    window.PrintLine(typed + ": " + shown, "lookup");
  }
}

CommandResult Inspect(const ParsedOptions& options) {
  const bool flash = options.Has("--flash");
  const std::vector<std::string>& args = options.operands;
  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  // Never more than the largest flash or image: a huge file or a device is
  // refused before anything is read.
  const std::size_t largest = flash ? NorFlash::SIZE : IMAGE_BUFFER_SIZE;
  std::string bytes, reason;
  if (files::ReadWholeFile(args[0], {largest, false}, bytes, reason) != files::ReadResult::Read) {
    return CommandResult::Failed("cannot read " + args[0] + ": " + reason);
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string problem;
  DatabaseSummary database;
  const std::uint8_t* area = nullptr;
  std::size_t areaSize = 0;
  if (flash) {
    if (bytes.size() < DATA_AREA_ADDRESS + DATA_RECORD_INDEX) {
      window.PrintLine(
          Printed("flash: too short (%zu bytes) to hold a database at 0x%X", bytes.size(), DATA_AREA_ADDRESS), "flash");
      return CommandResult::Failed();
    }
    area = data + DATA_AREA_ADDRESS;
    areaSize = bytes.size() - DATA_AREA_ADDRESS;
    if (!CheckDatabase(area, areaSize, database, problem, DATA_AREA_ADDRESS)) {
      window.PrintLine(Printed("flash: no sound database at 0x%X: %s", DATA_AREA_ADDRESS, problem.c_str()), "flash");
      return CommandResult::Failed();
    }
    window.PrintLine(Printed("flash: database at 0x%X", DATA_AREA_ADDRESS), "flash");
  } else {
    ImageSummary image;
    if (!CheckImage(data, bytes.size(), image, problem)) {
      window.PrintLine("image: broken: " + problem, "image");
      return CommandResult::Failed();
    }
    database = image.database;
    area = data + IMAGE_HEADER_SIZE;
    areaSize = image.imageEnd - IMAGE_HEADER_SIZE;
    window.PrintLine(Printed("image: sound, %zu bytes, CRC 0x%04X", image.imageEnd, image.crc), "image");
  }
  window.PrintLine(Printed("records: %zu", database.records), "database");
  window.PrintLine(Printed("groups: %zu", database.groups), "database");
  window.PrintLine(Printed("group size: %u", database.groupSize), "database");
  window.PrintLine(Printed("data length: %zu bytes", database.dataLength), "database");
  int missing = 0;
  PrintLookups(window, area, areaSize, {args.begin() + 1, args.end()}, missing);
  return CommandResult::DoneIf(missing == 0);
}

// Opens the chosen device for a job on one scanner. With several scanners
// attached and none picked, refuses with the list (the outcome in `refused`).
bool OpenForJob(DeviceSession& session, const DeviceChoice& choice, CliWindow& window, CommandResult& refused) {
  std::string error;
  if (!session.Open(choice, window.Lines(), error)) {
    refused = CommandResult::Failed(error);
    return false;
  }
  const std::string several = session.SeveralScannersProblem(choice);
  if (!several.empty()) {
    refused = CommandResult::Refused(several);
    return false;
  }
  // The flash file is part of the outcome: saved before the job says done.
  window.BeforeOutcome([&session](std::string& problem) { return session.SaveFlash(problem); });
  return true;
}

// Runs `job` with SIGINT, SIGTERM and SIGHUP taken between two exchanges:
// the signal's number, or 0 when the job ran to its end.
int RunStoppable(const std::function<void()>& job) {
  StopSignals stop;
  try {
    job();
  } catch (const JobInterrupted& interrupted) {
    return interrupted.signal;
  }
  return 0;
}

// Runs `job` on a link of its own to the session's scanner, closed before
// the outcome is told; the signal that stopped the job, or 0.
int RunOnLink(DeviceSession& session, CliWindow& window, const std::function<void(ScannerLink&)>& job) {
  JobLink link(session, window);
  return RunStoppable([&] { job(link); });
}

// The end of a job that a signal stopped: its line, the keyword, the failed
// status and 128+N. `what` says what the stop left behind. Interrupted stays
// the outcome, even when the flash file was not saved.
CommandResult EndInterrupted(CliWindow& window, DeviceSession& session, int signal, const std::string& what) {
  window.ShowMessage("interrupted by " + SignalName(signal) + " between two exchanges" + what);
  window.SetErrorKeyword(KEYWORD_INTERRUPTED);
  window.SetStatus(STATUS_FAILED);
  std::string closeError;
  session.Close(false, &closeError);
  return CommandResult::Interrupted(signal, closeError);
}

// Runs a flash job against the chosen device; `job` runs the worker.
CommandResult RunDeviceJob(const ParsedOptions& options,
                           const std::function<void(ScannerLink&, const JobSettings&)>& job) {
  DeviceChoice choice;
  std::string error;
  if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
  JobSettings settings;
  if (!TakeListOptions(options, settings, error)) return CommandResult::WrongUsage(error);

  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  DeviceSession session;
  CommandResult refused = CommandResult::Failed();
  if (!OpenForJob(session, choice, window, refused)) return refused;
  const int stoppedBy = RunOnLink(session, window, [&](ScannerLink& link) { job(link, settings); });
  if (stoppedBy) return EndInterrupted(window, session, stoppedBy, ": the scanner's database is now incomplete");
  return CloseSession(session, OutcomeOf(window));
}

// Puts an image that convert -o wrote into `into`.
bool LoadImageFile(const std::string& path, ImageBuffer& into, std::string& problem) {
  std::string bytes, reason;
  if (files::ReadWholeFile(path, {IMAGE_BUFFER_SIZE, false}, bytes, reason) != files::ReadResult::Read) {
    problem = "cannot read " + path + ": " + reason;
    return false;
  }
  ImageSummary image;
  if (!CheckImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image, problem)) {
    problem = path + ": not a sound image: " + problem;
    return false;
  }
  std::memset(into.data(), 0xFF, into.size());
  std::memcpy(into.data(), bytes.data(), image.imageEnd);
  return true;
}

// How often a watch looks for scanners that came onto the bus.
constexpr std::uint32_t WATCH_POLL_MS = 250;

// One scanner's load of --all or --watch, on its own thread: its own link on
// the bus as seen through its port, its own window, the one converted image
// read by every job and written by none. False unless the load was done;
// `stoppedBy` gets the signal that stopped it.
bool LoadOneScanner(DeviceSession& session, const JobSettings& settings, const ImageBuffer& image,
                    const std::string& port, bool trace, CliWindow& window, std::atomic<int>& stoppedBy) {
  FilteredPlatform platform(session.Bus(), {}, port);
  ScannerLink link(platform, LOADER_PROFILE, window);
  if (trace) link.SetTrace([&window](const std::string& line) { window.PrintLine(line); });
  link.SetStopToken(&g_stopSignal);
  try {
    return LoadConvertedImage(settings, link, image).IsDone();
  } catch (const JobInterrupted& interrupted) {
    window.ShowMessage("interrupted by " + SignalName(interrupted.signal) +
                       " between two exchanges: the scanner's database is now incomplete");
    window.SetErrorKeyword(KEYWORD_INTERRUPTED);
    window.SetStatus(STATUS_FAILED);
    stoppedBy = interrupted.signal;
    return false;
  }
}

// load --all and load --watch: the list converted once, then one thread per
// scanner. `count`: a watch ends after that many are done (0: when
// interrupted).
CommandResult LoadMany(const DeviceChoice& choice, const JobSettings& settings, bool all, unsigned count,
                       OutputMode mode) {
  Output out(stdout, mode);
  CliWindow window(out);
  DeviceSession session;
  std::string error;
  // The bus's own lines (its trace) while the jobs run go where the jobs'
  // lines go: on a terminal above the bars.
  ScannerFleet* running = nullptr;
  const auto busLines = [&](std::string_view text) {
    if (!running || !running->PrintAbove(text)) window.PrintLine(text);
  };
  if (!session.Open(choice, busLines, error)) return CommandResult::Failed(error);
  ImageBuffer image;
  if (!settings.imageReady) {
    if (!ConvertBarcodeList(settings, window, image).IsDone()) return CommandResult::Failed();
  } else if (!LoadImageFile(settings.listPath, image, error)) {
    return CommandResult::Failed(error);
  }
  JobSettings each = settings;
  each.imageReady = true;
  // A signal does not end this program before its jobs: each takes it
  // between two exchanges, and a watch starts no more.
  StopSignals stop;
  std::atomic<int> stoppedBy{0};
  ScannerFleet fleet(out);
  running = &fleet;
  const auto start = [&](const std::string& port) {
    fleet.Start(port, [&, port](CliWindow& mine) {
      return LoadOneScanner(session, each, image, port, choice.trace, mine, stoppedBy);
    });
  };
  hid::Platform& bus = session.Bus();
  if (all) {
    const std::vector<AttachedScanner> scanners = ListScanners(bus);
    if (scanners.empty()) window.PrintLine("no scanner attached");
    for (const AttachedScanner& scanner : scanners) start(scanner.port);
  } else {
    // Each scanner is loaded once while it stays plugged in: a port counts
    // as new again only after it has been seen gone with no job on it.
    std::vector<std::string> loaded;
    const bool virtualClock = session.Virtual() && !choice.virtualOptions.realtime;
    while (g_stopSignal.load() == 0 && (count == 0 || fleet.Done() < count)) {
      const std::vector<AttachedScanner> present = ListScanners(bus);
      for (const AttachedScanner& scanner : present) {
        if (std::find(loaded.begin(), loaded.end(), scanner.port) != loaded.end()) continue;
        if (count != 0 && loaded.size() >= count + fleet.Failed()) break;
        loaded.push_back(scanner.port);
        start(scanner.port);
      }
      for (auto it = loaded.begin(); it != loaded.end();) {
        const bool here = std::any_of(present.begin(), present.end(),
                                      [&](const AttachedScanner& s) { return s.port == *it; });
        it = here || fleet.Running(*it) ? std::next(it) : loaded.erase(it);
      }
      bus.Sleep(WATCH_POLL_MS);
      // On the virtual clock the sleep takes no time; give the jobs some.
      if (virtualClock) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  fleet.WaitAll();
  running = nullptr;
  std::string closeError;
  const bool closed = session.Close(false, &closeError);
  fleet.PrintCount(window);
  if (stoppedBy.load() != 0) return CommandResult::Interrupted(stoppedBy.load(), closeError);
  if (!closed) {
    // The flash is saved once, after every scanner's done line: the run's
    // last status tells that it was not.
    window.ShowMessage(closeError);
    window.SetErrorKeyword(KEYWORD_CANNOT_WRITE);
    window.SetStatus(STATUS_FAILED);
    return CommandResult::Failed();
  }
  const bool allDone = fleet.Failed() == 0 && fleet.Done() > 0;
  return CommandResult::DoneIf(allDone && (count == 0 || fleet.Done() >= count));
}

CommandResult Load(const ParsedOptions& options) {
  const bool all = options.Has("--all"), watch = options.Has("--watch");
  unsigned count = 0;
  if (options.Has("--count")) {
    const std::string text = options.ValueOf("--count");
    char* end = nullptr;
    const unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || n == 0 || n > 100000)
      return CommandResult::WrongUsage("--count needs a number of scanners, 1 or more");
    if (!watch) return CommandResult::WrongUsage("--count goes with --watch");
    count = static_cast<unsigned>(n);
  }
  if (all && watch) return CommandResult::WrongUsage("--all and --watch exclude each other");
  if ((all || watch) && (options.Has("--port") || options.Has("--device")))
    return CommandResult::WrongUsage(std::string(all ? "--all" : "--watch") + " takes no --port or --device");
  {
    DeviceChoice choice;
    std::string error;
    if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
    const std::string conflict = ConflictWithFlash(choice, options.Has("--image") ? "image" : "list",
                                                   options.operands[0]);
    if (!conflict.empty()) return CommandResult::WrongUsage(conflict);
  }
  if (all || watch) {
    DeviceChoice choice;
    std::string error;
    if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
    JobSettings settings;
    if (!TakeListOptions(options, settings, error)) return CommandResult::WrongUsage(error);
    return LoadMany(choice, settings, all, count, OutputModeOf(options));
  }
  ImageBuffer image;
  if (options.Has("--image")) {
    std::string error;
    if (!LoadImageFile(options.operands[0], image, error)) {
      return CommandResult::Failed(error);
    }
  }
  return RunDeviceJob(options,
                      [&image](ScannerLink& link, const JobSettings& settings) { RunLoadJob(settings, link, image); });
}

CommandResult Erase(const ParsedOptions& options) {
  return RunDeviceJob(options, [](ScannerLink& link, const JobSettings&) { RunEraseJob(link); });
}

// save [-o IMAGE] [--list LIST]: the database read back from the scanner.
CommandResult Save(const ParsedOptions& options) {
  DeviceChoice choice;
  std::string error;
  if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
  const std::string imagePath = options.ValueOf("-o"), listPath = options.ValueOf("--list");
  // Neither may take the place of the other or of the flash they are read from.
  std::vector<FileRole> roles = FlashFilesOf(choice);
  roles.insert(roles.end(), {{"image", imagePath, true}, {"list", listPath, true}});
  const std::string conflict = FilesInConflict(roles);
  if (!conflict.empty()) return CommandResult::WrongUsage(conflict);
  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  DeviceSession session;
  CommandResult refused = CommandResult::Failed();
  if (!OpenForJob(session, choice, window, refused)) return refused;
  window.SetStatus(STATUS_BUSY);
  std::vector<std::uint8_t> data;
  JobResult read;
  const int stoppedBy = RunOnLink(session, window, [&](ScannerLink& link) { read = ReadLoadedDatabase(link, data); });
  if (stoppedBy) return EndInterrupted(window, session, stoppedBy, ": nothing was saved");
  bool saved = read.IsDone();
  if (read.failure == KEYWORD_NO_DATABASE) {
    window.PrintLine("the scanner holds no database");
    window.SetErrorKeyword(KEYWORD_NO_DATABASE);
  }
  if (saved) {
    std::vector<std::uint8_t> image(IMAGE_HEADER_SIZE + data.size());
    std::copy(data.begin(), data.end(), image.begin() + IMAGE_HEADER_SIZE);
    WriteImageHeader(image.data(), image.size());
    DatabaseSummary summary;
    std::string problem;
    CheckDatabase(data.data(), data.size(), summary, problem);
    window.PrintLine("records: " + std::to_string(summary.records) + ", data length: " + std::to_string(data.size()) +
                     " bytes");
    const std::string list = ListFromDatabase(data.data(), data.size());
    for (const auto& [path, bytes, size] :
         {std::tuple{imagePath, static_cast<const std::uint8_t*>(image.data()), image.size()},
          std::tuple{listPath, reinterpret_cast<const std::uint8_t*>(list.data()), list.size()}}) {
      std::string reason;
      if (path.empty() || files::WriteWholeFile(path, bytes, size, reason)) continue;
      window.PrintLine("cannot write " + path + ": " + reason);
      window.SetErrorKeyword(KEYWORD_CANNOT_WRITE);
      saved = false;
      break;  // an image without its list, or the reverse, would not be a pair
    }
  }
  window.SetStatus(saved ? STATUS_DONE : STATUS_FAILED);
  return CloseSession(session, OutcomeOf(window));
}

// verify LIST: the list converted and compared with what the scanner holds.
CommandResult Verify(const ParsedOptions& options) {
  DeviceChoice choice;
  std::string error;
  if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
  JobSettings settings;
  if (!TakeListOptions(options, settings, error)) return CommandResult::WrongUsage(error);
  const std::string conflict = ConflictWithFlash(choice, "list", options.operands[0]);
  if (!conflict.empty()) return CommandResult::WrongUsage(conflict);
  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  DeviceSession session;
  CommandResult refused = CommandResult::Failed();
  if (!OpenForJob(session, choice, window, refused)) return refused;
  ImageBuffer image;
  std::size_t imageEnd = 0;
  if (!ConvertBarcodeList(settings, window, image, &imageEnd).IsDone()) return CommandResult::Failed();
  const std::uint8_t* expected = image.data() + IMAGE_HEADER_SIZE;
  const std::size_t length = imageEnd - IMAGE_HEADER_SIZE;
  std::size_t differsAt = length;
  JobResult read;
  const int stoppedBy = RunOnLink(
      session, window, [&](ScannerLink& link) { read = CompareLoadedData(link, expected, length, differsAt); });
  if (stoppedBy) return EndInterrupted(window, session, stoppedBy, "");
  if (read.IsDone() && differsAt == length) {
    window.PrintLine("[verify] the scanner holds this list");
    window.SetStatus(STATUS_DONE);
  } else {
    if (read.IsDone()) {
      window.PrintVerify("differs", DATA_AREA_ADDRESS + static_cast<std::uint32_t>(differsAt));
      std::string barcodes;
      for (const std::string& barcode : BarcodesAt(expected, length, differsAt)) barcodes += " " + GbkToUtf8(barcode);
      window.PrintLine("[verify] barcodes there:" + (barcodes.empty() ? std::string(" none") : barcodes));
      window.SetErrorKeyword(KEYWORD_DIFFERS);
    }
    window.SetStatus(STATUS_FAILED);
  }
  return CloseSession(session, OutcomeOf(window));
}

const char* Verdict(std::optional<ScannerMode> mode) {
  if (!mode) return "not a scanner the loader recognises";
  switch (*mode) {
    case ScannerMode::Loading: return "scanner in loading mode: flash jobs go ahead";
    case ScannerMode::Normal: return "scanner in normal mode: switched into loading mode first";
    case ScannerMode::Direct: return "scanner in direct mode: asked its state first";
  }
  return "";
}

// One collection as the loader sees it: its IDs and capabilities, and what a
// job would make of it.
void DescribeInterface(CliWindow& window, hid::Platform& platform, const std::string& path) {
  const auto say = [&window](const std::string& line) { window.PrintLine(line, "interface"); };
  say(path);
  const hid::Handle h = platform.Open(path, hid::OpenMode::Query);
  hid::Attributes a;
  hid::Caps c;
  if (h == hid::INVALID_HANDLE || !platform.GetAttributes(h, a)) {
    say("  cannot be opened: " + platform.LastErrorText());
  } else if (!platform.GetCaps(h, c)) {
    say(Printed("  vendor 0x%04X product 0x%04X; capabilities unreadable", a.vendorId, a.productId));
  } else {
    say(Printed("  vendor 0x%04X product 0x%04X usage page 0x%04X usage 0x%04X input %u output %u", a.vendorId,
                a.productId, c.usagePage, c.usage, c.inputReportByteLength, c.outputReportByteLength));
    const std::optional<ScannerMode> mode = SCANNER.ModeOf(a.vendorId, a.productId);  // the loader knows every mode
    const char* passedOver = PassedOverCollection(c);
    if (mode && passedOver) say(Printed("  -> skipped: %s collection of a scanner", passedOver));
    else say(Printed("  -> %s", Verdict(mode)));
    // The search needs no rights; the jobs do. Say so here, before a load.
    if (mode && !passedOver) {
      const hid::Handle rw = platform.Open(path, hid::OpenMode::Plain);
      if (rw == hid::INVALID_HANDLE) say("  cannot be opened for transfers: " + platform.LastErrorText());
      else platform.Close(rw);
    }
  }
  if (h != hid::INVALID_HANDLE) platform.Close(h);
}

// Each scanner once, by port, with its mode and its interfaces; then every
// other collection.
CommandResult Devices(const ParsedOptions& options) {
  DeviceChoice choice;
  std::string error;
  if (!DeviceChoiceFrom(options, choice, error)) return CommandResult::WrongUsage(error);
  Output out(stdout, OutputModeOf(options));
  CliWindow window(out);
  const bool terminal = window.Terminal();
  DeviceSession session;
  if (!session.Open(choice, window.Lines(), error)) {
    return CommandResult::Failed(error);
  }
  hid::Platform& platform = session.Platform();
  const std::vector<AttachedScanner> scanners = ListScanners(platform);
  std::vector<std::string> shown;
  for (const AttachedScanner& scanner : scanners) {
    const char* mode = ScannerModeName(scanner.productId);
    if (terminal)
      window.PrintLine(Printed("scanner on port %s, %s mode, %zu interface%s:", scanner.port.c_str(), mode,
                               scanner.interfaces.size(), scanner.interfaces.size() == 1 ? "" : "s"));
    else window.PrintLine("[scanner] " + scanner.port + " " + mode);
    for (const std::string& path : scanner.interfaces) DescribeInterface(window, platform, path);
    shown.insert(shown.end(), scanner.interfaces.begin(), scanner.interfaces.end());
  }
  const hid::InterfaceSet set = platform.OpenInterfaceSet();
  std::string path;
  unsigned count = 0;
  bool others = false;
  for (unsigned i = 0; set != hid::NO_INTERFACE_SET && platform.InterfacePath(set, i, path); ++i, ++count) {
    if (std::find(shown.begin(), shown.end(), path) != shown.end()) continue;
    if (!others && terminal && !scanners.empty()) window.PrintLine("other HID collections:");
    others = true;
    DescribeInterface(window, platform, path);
  }
  if (set != hid::NO_INTERFACE_SET) platform.CloseInterfaceSet(set);
  if (count == 0) window.PrintLine("no HID collections present");
  return CloseSession(session, CommandResult::Done());
}

// How convert, load and verify read a list, then the command's own options.
std::vector<OptionDef> ListReadingOptions(std::vector<OptionDef> more) {
  std::vector<OptionDef> options = {
      {"--no-check13", OptionKind::Flag, {}, {}, "accept barcodes that are not exactly 13 bytes long"},
      {"--csv",
       OptionKind::Flag,
       {},
       {},
       "read the list as a *.csv LIST always is: separated as its title line is (TABs, else the more "
       "frequent of commas and semicolons), quoted as RFC 4180"},
      {"--separator",
       OptionKind::Value,
       {},
       "SEPARATOR",
       "the list's separator, whatever its name or title line: tab, comma or semicolon",
       LIST_SEPARATOR_NAMES},
      {"--literal-quotes",
       OptionKind::Flag,
       {},
       {},
       "in a TAB-separated list, quotes are ordinary characters, not a spreadsheet's quoting"},
      {"--encoding",
       OptionKind::Value,
       {},
       "ENCODING",
       "the list's encoding: auto (the default) reads GBK unless a byte-order mark or UTF-8 "
       "text says otherwise; gbk, gb18030, utf-8 or utf-16 force one",
       LIST_ENCODING_NAMES},
      {"--sheet",
       OptionKind::Value,
       {},
       "NAME",
       "a workbook's (.xlsx, .xlsm, .ods) sheet to read; the first without it"},
  };
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

constexpr std::string_view EXIT_STATUS =
    "0 done, 1 the job failed or its output could not be written, 2 wrong usage, 128+N a job on the "
    "scanner stopped by signal N.";

}  // namespace

const usage::Program& usage::QuenlarCli() {
  static const Program program = {
      "quenlar-cli",
      "check, convert and load barcode price lists into the scanner",
      "Reads a barcode price list as spreadsheets export it, separated by TABs, commas or "
      "semicolons (a title line, barcodes of up to 13 bytes, the texts to show; GBK, or UTF-8, "
      "UTF-16 or GB18030 converted to GBK), or a workbook's sheet (.xlsx, .xlsm, .ods), checks "
      "it, converts "
      "it into the scanner's flash database and loads it: erase, write and read back sector by "
      "sector. Without DEVICE the scanner found on the native HID stack is taken; with two or "
      "more attached, a job refuses and lists their ports, so pick one with --port (or load "
      "them all with --all or --watch).",
      {
          {"convert", "LIST", "check and convert a barcode list",
           ListReadingOptions(
               {{"-o", OptionKind::Value, "--output", "IMAGE", "write the image (header included) to IMAGE"}}),
           false, Convert},
          {"inspect",
           "FILE [BARCODE...]",
           "check an image and show what the scanner would show for each barcode",
           {{"--flash", OptionKind::Flag, {}, {}, "FILE is a saved 4 MB flash, not an image"}},
           false,
           Inspect},
          {"load", "LIST", "convert the list and load it into the scanner",
           ListReadingOptions(
               {{"--update",
                 OptionKind::Flag,
                 {},
                 {},
                 "read each sector first; erase and write only those that differ"},
                {"--all", OptionKind::Flag, {}, {}, "convert once and load every attached scanner at the same time"},
                {"--watch", OptionKind::Flag, {}, {}, "load each scanner as it is plugged in, until interrupted"},
                {"--count", OptionKind::Value, {}, "N", "with --watch, stop after N scanners are done"},
                {"--image",
                 OptionKind::Flag,
                 {},
                 {},
                 "LIST is an image that convert -o wrote: it is loaded as it is"}}),
           true, Load},
          {"erase", "", "erase the first sector of the loaded data", {}, true, Erase},
          {"save",
           "",
           "read the loaded database back from the scanner",
           {{"-o", OptionKind::Value, "--output", "IMAGE", "write it as an image, as inspect takes it"},
            {"--list", OptionKind::Value, {}, "LIST", "write it as a GBK barcode list that converts back to it"}},
           true,
           Save},
          {"verify", "LIST", "convert the list and compare it with what the scanner holds, writing nothing",
           ListReadingOptions({}), true, Verify},
          {"devices",
           "",
           "list each scanner once by port, with its mode and interfaces, then the other HID collections",
           {},
           true,
           Devices},
      },
      {
          {"OUTPUT",
           "When standard output is not a terminal, every event is one line that scripts can "
           "read, with the program's own text: [log] TEXT, [message] TEXT, [progress] N%, "
           "[status] busy|done|failed, and before [status] failed one [error] KEYWORD that names the "
           "failure (no-file, bad-list, duplicate, encoding, timeout, ...). On a terminal the "
           "progress is a bar redrawn in place. devices prints [scanner] PORT MODE for each scanner. "
           "With --all and --watch every line of a scanner's job starts with its port, [PORT], and "
           "the last line is [all] N done, M failed; a terminal shows one bar per scanner. With "
           "--json each event is one JSON object per line instead, {\"kind\":\"log\",\"text\":...}, "
           "{\"kind\":\"progress\",\"percent\":37}, ..., and the last is {\"kind\":\"exit\",\"exit\":N}."},
          {"EXIT STATUS", EXIT_STATUS, true},
      },
  };
  return program;
}
