#include "sim/virtual_scanner.h"

#include <cstdio>
#include <thread>

namespace {

// Texts of the system errors that a failed open or transfer leaves behind.
constexpr char TEXT_SUCCESS[] = "The operation completed successfully.";
constexpr char TEXT_NOT_CONNECTED[] = "The device is not connected.";
constexpr char TEXT_FILE_NOT_FOUND[] = "The system cannot find the file specified.";
constexpr char TEXT_INVALID_HANDLE[] = "The handle is invalid.";
constexpr char TEXT_ACCESS_DENIED[] = "Access is denied.";
constexpr char TEXT_BAD_PARAMETER[] = "The parameter is incorrect.";
constexpr char TEXT_TIMEOUT[] = "This operation returned because the timeout period expired.";

// Like the system's, the last error belongs to the thread that made the call.
thread_local std::string t_lastError = TEXT_SUCCESS;

constexpr char MOUSE_PATH[] = "virtual:hid#vid_046d&pid_c077#mouse";
constexpr char SCANNER_PATH_PREFIX[] = "virtual:hid#vid_0581";

std::string ScannerPath(Identity identity, const char* collection) {
  char path[96];
  std::snprintf(path, sizeof path, "%s&pid_%04x&%s", SCANNER_PATH_PREFIX,
                static_cast<unsigned>(ProductIdOf(identity)), collection);
  return path;
}

bool After(const std::optional<std::uint32_t>& limit, std::uint32_t report) {
  return limit && report > *limit;
}

std::string HandleName(std::intptr_t id) { return std::to_string(static_cast<long long>(id)); }

}  // namespace

VirtualScanner::VirtualScanner(const VirtualOptions& options)
    : options_(options),
      start_(std::chrono::steady_clock::now()),
      startTime_(options.clock ? *options.clock : ComputerLocalTime()),
      model_(options.start, options.queryStatus) {
  if (!options_.flashFile.empty() && NorFlash::FileExists(options_.flashFile))
    model_.Flash().LoadFile(options_.flashFile, startupError_);
}

VirtualScanner::~VirtualScanner() {
  if (!options_.flashFile.empty()) SaveFlash();
}

bool VirtualScanner::SaveFlash(std::string* error) {
  Lock lock(mutex_);
  std::string problem;
  if (options_.flashFile.empty()) {
    problem = "no flash file was given";
  } else if (model_.Flash().SaveFile(options_.flashFile, problem)) {
    return true;
  }
  if (error) *error = problem;
  return false;
}

// --- time ------------------------------------------------------------------

std::uint64_t VirtualScanner::NowMs() const {
  if (!options_.realtime) return virtualMs_;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void VirtualScanner::WaitUntil(Lock& lock, std::uint64_t targetMs) {
  if (options_.realtime) {
    answered_.wait_until(lock, start_ + std::chrono::milliseconds(targetMs));
  } else if (targetMs > virtualMs_) {
    virtualMs_ = targetMs;
  }
  Advance();
}

void VirtualScanner::WaitFully(Lock& lock, std::uint64_t targetMs) {
  while (NowMs() < targetMs) WaitUntil(lock, targetMs);
}

void VirtualScanner::Advance() {
  const std::uint64_t now = NowMs();
  if (departAtMs_ && now >= *departAtMs_) LeaveBus();
  if (returnAtMs_ && now >= *returnAtMs_) {
    returnAtMs_.reset();
    model_.ReturnFromSwitch();
    ++session_;
  }
}

void VirtualScanner::Sleep(std::uint32_t ms) {
  Lock lock(mutex_);
  WaitFully(lock, NowMs() + ms);
}

hid::LocalTime VirtualScanner::Now() {
  Lock lock(mutex_);
  return AddMilliseconds(startTime_, NowMs());
}

std::uint64_t VirtualScanner::ElapsedMs() {
  Lock lock(mutex_);
  return NowMs();
}

// --- the bus ---------------------------------------------------------------

bool VirtualScanner::ScannerOnBus() const {
  return !unplugged_ && model_.CurrentIdentity() != Identity::Absent;
}

std::vector<VirtualScanner::Listed> VirtualScanner::Listing() const {
  std::vector<Listed> listed = {{MOUSE_PATH, Collection::Mouse}};
  if (ScannerOnBus()) {
    // The keyboard collection comes first, as the real scanner lists it.
    listed.push_back(
        {ScannerPath(model_.CurrentIdentity(), "col01#keyboard"), Collection::Keyboard});
    listed.push_back({ScannerPath(model_.CurrentIdentity(), "col02#vendor"), Collection::Vendor});
  }
  return listed;
}

bool VirtualScanner::Reaches(const OpenDevice& device) const {
  return device.collection == Collection::Mouse || (ScannerOnBus() && device.session == session_);
}

void VirtualScanner::LeaveBus() {
  departAtMs_.reset();
  answers_.clear();
  model_.LeaveBus();
  ++session_;  // every handle of this stay on the bus is dead now
  if (!options_.noReturn) returnAtMs_ = NowMs() + options_.switchMs;
}

void VirtualScanner::Unplug() {
  unplugged_ = true;
  departAtMs_.reset();
  returnAtMs_.reset();
  answers_.clear();
  model_.SetIdentity(Identity::Absent);
  ++session_;
}

void VirtualScanner::LinkFault(std::string text) { model_.AddProtocolError("link: " + text); }

hid::InterfaceSet VirtualScanner::OpenInterfaceSet() {
  Lock lock(mutex_);
  Advance();
  std::vector<std::string> paths;
  for (const Listed& listed : Listing()) paths.push_back(listed.path);
  const hid::InterfaceSet set = nextId_++;
  sets_[set] = std::move(paths);
  return set;
}

bool VirtualScanner::InterfacePath(hid::InterfaceSet set, unsigned index, std::string& path) {
  Lock lock(mutex_);
  const auto found = sets_.find(set);
  if (found == sets_.end()) {
    LinkFault("InterfacePath on interface set " + HandleName(set) + ", which is not open");
    return false;
  }
  if (index >= found->second.size()) return false;
  path = found->second[index];
  return true;
}

void VirtualScanner::CloseInterfaceSet(hid::InterfaceSet set) {
  Lock lock(mutex_);
  if (sets_.erase(set) == 0)
    LinkFault("CloseInterfaceSet on interface set " + HandleName(set) + ", which is not open");
}

// --- handles and events ----------------------------------------------------

hid::Handle VirtualScanner::Open(const std::string& path, hid::OpenMode mode) {
  Lock lock(mutex_);
  Advance();
  for (const Listed& listed : Listing()) {
    if (listed.path != path) continue;
    const hid::Handle handle = nextId_++;
    handles_[handle] = {listed.collection, mode, session_};
    t_lastError = TEXT_SUCCESS;
    return handle;
  }
  t_lastError = path.rfind(SCANNER_PATH_PREFIX, 0) == 0 ? TEXT_NOT_CONNECTED : TEXT_FILE_NOT_FOUND;
  return hid::INVALID_HANDLE;
}

void VirtualScanner::Close(hid::Handle handle) {
  Lock lock(mutex_);
  if (handles_.erase(handle) == 0)
    LinkFault("Close of handle " + HandleName(handle) + ", which is not open");
}

bool VirtualScanner::GetAttributes(hid::Handle handle, hid::Attributes& attributes) {
  Lock lock(mutex_);
  Advance();
  const auto found = handles_.find(handle);
  if (found == handles_.end()) {
    LinkFault("GetAttributes on handle " + HandleName(handle) + ", which is not open");
    t_lastError = TEXT_INVALID_HANDLE;
    return false;
  }
  if (!Reaches(found->second)) {
    t_lastError = TEXT_NOT_CONNECTED;
    return false;
  }
  if (found->second.collection == Collection::Mouse) {
    attributes = {SIM_MOUSE_VID, SIM_MOUSE_PID, 0x7200};
  } else {
    attributes = {SCANNER_VID, ProductIdOf(model_.CurrentIdentity()), 0x0100};
  }
  return true;
}

bool VirtualScanner::GetCaps(hid::Handle handle, hid::Caps& caps) {
  Lock lock(mutex_);
  Advance();
  const auto found = handles_.find(handle);
  if (found == handles_.end()) {
    LinkFault("GetCaps on handle " + HandleName(handle) + ", which is not open");
    t_lastError = TEXT_INVALID_HANDLE;
    return false;
  }
  if (!Reaches(found->second)) {
    t_lastError = TEXT_NOT_CONNECTED;
    return false;
  }
  constexpr auto length = static_cast<std::uint16_t>(REPORT_LENGTH);
  switch (found->second.collection) {
    case Collection::Mouse:
      caps = {0x0001, 0x0002, 5, 0};
      break;
    case Collection::Keyboard:
      caps = {0x0001, 0x0006, length, length};
      break;
    case Collection::Vendor:
      caps = {0xFF00, 0x0001, length, length};
      break;
  }
  return true;
}

hid::Event VirtualScanner::CreateJobEvent() {
  Lock lock(mutex_);
  const hid::Event event = nextId_++;
  events_.insert(event);
  return event;
}

void VirtualScanner::CloseEvent(hid::Event event) {
  Lock lock(mutex_);
  if (events_.erase(event) == 0)
    LinkFault("CloseEvent on event " + HandleName(event) + ", which is not open");
}

unsigned VirtualScanner::OpenHandles() {
  Lock lock(mutex_);
  return static_cast<unsigned>(handles_.size());
}

unsigned VirtualScanner::OpenEvents() {
  Lock lock(mutex_);
  return static_cast<unsigned>(events_.size());
}

unsigned VirtualScanner::OpenInterfaceSets() {
  Lock lock(mutex_);
  return static_cast<unsigned>(sets_.size());
}

// --- transfers -------------------------------------------------------------

const VirtualScanner::OpenDevice* VirtualScanner::TransferTarget(const char* what,
                                                                 hid::Handle handle,
                                                                 hid::Event event,
                                                                 std::size_t length) {
  const std::string name = std::string(what) + " on handle " + HandleName(handle);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) {
    LinkFault(name + ", which is not open");
    t_lastError = TEXT_INVALID_HANDLE;
    return nullptr;
  }
  const OpenDevice& device = found->second;
  if (device.mode == hid::OpenMode::Query) {
    LinkFault(name + ", which was opened for queries only");
    t_lastError = TEXT_ACCESS_DENIED;
    return nullptr;
  }
  if (device.mode == hid::OpenMode::Overlapped && events_.count(event) == 0)
    LinkFault(name + " (overlapped) with event " + HandleName(event) + ", which is not open");
  if (device.mode == hid::OpenMode::Sync && event != hid::NO_EVENT)
    LinkFault(name + " (plain) with an event");
  if (!Reaches(device)) {
    t_lastError = TEXT_NOT_CONNECTED;
    return nullptr;
  }
  if (device.collection != Collection::Vendor) {
    LinkFault(name + ", which is not the scanner's vendor collection");
    t_lastError = TEXT_ACCESS_DENIED;
    return nullptr;
  }
  if (length != REPORT_LENGTH) {
    LinkFault(name + " of " + std::to_string(length) + " bytes; reports are 64 bytes");
    t_lastError = TEXT_BAD_PARAMETER;
    return nullptr;
  }
  return &device;
}

hid::Transfer VirtualScanner::Write(hid::Handle handle, hid::Event event, const std::uint8_t* data,
                                    std::size_t length, std::uint32_t timeoutMs) {
  Lock lock(mutex_);
  const hid::Transfer result = WriteLocked(lock, handle, event, data, length, timeoutMs);
  EmitTrace(lock);
  return result;
}

hid::Transfer VirtualScanner::WriteLocked(Lock& lock, hid::Handle handle, hid::Event event,
                                          const std::uint8_t* data, std::size_t length,
                                          std::uint32_t timeoutMs) {
  Advance();
  if (TransferTarget("Write", handle, event, length) == nullptr) return hid::Transfer::Failed;
  if (departAtMs_) {  // a report behind "%%SpecCodeFC" finds the scanner already leaving
    LeaveBus();
    t_lastError = TEXT_NOT_CONNECTED;
    return hid::Transfer::Failed;
  }
  const std::uint32_t report = ++scannerReports_;
  if (After(options_.unplugAfter, report)) {
    Unplug();
    t_lastError = TEXT_NOT_CONNECTED;
    return hid::Transfer::Failed;
  }
  if (After(options_.stallAfter, report)) {
    WaitFully(lock, NowMs() + timeoutMs);
    t_lastError = TEXT_TIMEOUT;
    return hid::Transfer::TimedOut;
  }

  Report out;
  std::copy_n(data, REPORT_LENGTH, out.begin());
  outputReports_.push_back(out);
  TraceReport("[out]", out.data());
  std::optional<Report> answer = model_.HandleOutputReport(out.data(), out.size());
  const bool leaves = model_.Switch() == SwitchState::Leaving;
  t_lastError = TEXT_SUCCESS;
  if (!answer || After(options_.muteAfter, report)) {
    if (leaves) LeaveBus();  // nothing to wait for: it goes at once
    return hid::Transfer::Completed;
  }
  if (After(options_.corruptAfter, report) && (*answer)[1] == CMD_READ_BLOCK &&
      (*answer)[2] == ANSWER_OK && (*answer)[3] > 0)
    (*answer)[3 + (*answer)[3]] ^= 0x01;  // the block's last data byte
  std::uint64_t due = NowMs() + options_.latencyMs;
  if (out[1] == CMD_ERASE_SECTOR) due += options_.eraseMs;
  if (!answers_.empty() && answers_.back().dueMs > due) due = answers_.back().dueMs;
  answers_.push_back({*answer, due, leaves});
  if (leaves) departAtMs_ = due + DEPARTURE_GRACE_MS;
  answered_.notify_all();
  return hid::Transfer::Completed;
}

hid::Transfer VirtualScanner::Read(hid::Handle handle, hid::Event event, std::uint8_t* data,
                                   std::size_t length, std::uint32_t timeoutMs) {
  Lock lock(mutex_);
  const hid::Transfer result = ReadLocked(lock, handle, event, data, length, timeoutMs);
  EmitTrace(lock);
  return result;
}

hid::Transfer VirtualScanner::ReadLocked(Lock& lock, hid::Handle handle, hid::Event event,
                                         std::uint8_t* data, std::size_t length,
                                         std::uint32_t timeoutMs) {
  Advance();
  if (TransferTarget("Read", handle, event, length) == nullptr) return hid::Transfer::Failed;
  const std::uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    // A realtime wait lets other threads in; the handle may have gone meanwhile.
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !Reaches(found->second)) {
      t_lastError = TEXT_NOT_CONNECTED;
      return hid::Transfer::Failed;
    }
    if (!answers_.empty() && answers_.front().dueMs <= NowMs()) {
      const PendingAnswer answer = answers_.front();
      answers_.pop_front();
      std::copy_n(answer.report.begin(), REPORT_LENGTH, data);
      TraceReport("[in]", answer.report.data());
      if (answer.leavesBus) LeaveBus();
      t_lastError = TEXT_SUCCESS;
      return hid::Transfer::Completed;
    }
    if (NowMs() >= deadline) {
      t_lastError = TEXT_TIMEOUT;
      return hid::Transfer::TimedOut;
    }
    const bool dueInTime = !answers_.empty() && answers_.front().dueMs < deadline;
    WaitUntil(lock, dueInTime ? answers_.front().dueMs : deadline);
  }
}

std::string VirtualScanner::LastErrorText() { return t_lastError; }

// --- trace and reports for tests -------------------------------------------

void VirtualScanner::SetTraceSink(TraceSink callback) {
  Lock lock(mutex_);
  trace_ = std::move(callback);
}

void VirtualScanner::TraceReport(const char* direction, const std::uint8_t* report) {
  if (!options_.trace || !trace_) return;
  std::string line = direction;
  char hex[4];
  for (std::size_t i = 0; i < REPORT_LENGTH; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", report[i]);
    line += hex;
  }
  pendingTrace_.push_back(std::move(line));
}

void VirtualScanner::EmitTrace(Lock& lock) {
  if (pendingTrace_.empty()) return;
  std::vector<std::string> lines;
  lines.swap(pendingTrace_);
  TraceSink callback = trace_;
  lock.unlock();  // the callback may print, or even ask the scanner something
  for (const std::string& line : lines) callback(line);
}

std::optional<std::string> VirtualScanner::Scan(std::string_view barcode) {
  Lock lock(mutex_);
  return model_.Scan(barcode);
}

std::vector<std::string> VirtualScanner::ProtocolErrors() {
  Lock lock(mutex_);
  return model_.ProtocolErrors();
}

std::vector<Report> VirtualScanner::OutputReports() {
  Lock lock(mutex_);
  return outputReports_;
}

std::string VirtualScanner::SummaryLine() {
  Lock lock(mutex_);
  return "[virtual] protocol-errors=" + std::to_string(model_.ProtocolErrors().size()) +
         " open-handles=" + std::to_string(handles_.size() + sets_.size()) +
         " open-events=" + std::to_string(events_.size());
}

std::string VirtualScanner::ClockLine() {
  Lock lock(mutex_);
  const std::optional<ScannerClock>& c = model_.GivenClock();
  if (!c) return "[virtual] clock=none";
  return "[virtual] clock=" +
         FormatIsoLocalTime(c->year, c->month, c->day, c->hour, c->minute, c->second) +
         " weekday=" + std::to_string(c->weekday);
}
