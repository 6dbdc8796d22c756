/*
 * Plays the HID calls of a computer whose bus holds a mouse and one or more simulated scanners.
 * Write hands a report to the scanner's model and queues the answer with the time it falls due;
 * Read takes it from the queue once the clock has got there. Unless realtime is set, a wait just
 * moves a virtual clock forward. Calls such as Open, Write and Read lock mutex_ and run Advance
 * first, so that departures and returns already due are applied; helpers such as Advance, Listing
 * and LeaveBus expect the lock to be held. A wrong use of the calls is recorded as a link fault.
 */
#include "sim/virtual_scanner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "format/report_trace.h"

namespace {

// Texts of the system errors that a failed open or transfer leaves behind.
constexpr char TEXT_SUCCESS[] = "The operation completed successfully.";
// Left by an open of a scanner's path that is not on the bus now, and by a call on a handle whose
// scanner has gone.
constexpr char TEXT_NOT_CONNECTED[] = "The device is not connected.";
constexpr char TEXT_FILE_NOT_FOUND[] = "The system cannot find the file specified.";
constexpr char TEXT_INVALID_HANDLE[] = "The handle is invalid.";
constexpr char TEXT_ACCESS_DENIED[] = "Access is denied.";
constexpr char TEXT_BAD_PARAMETER[] = "The parameter is incorrect.";
constexpr char TEXT_TIMEOUT[] = "This operation returned because the timeout period expired.";

// Like the system's, the last error belongs to the thread that made the call.
thread_local std::string t_lastError = TEXT_SUCCESS;

constexpr char PATH_PREFIX[] = "virtual:";

// "virtual:hid#vid_046d&pid_c077#mouse", from the mouse's identifiers.
std::string MousePath() {
  char path[64];
  std::snprintf(path, sizeof path, "%shid#vid_%04x&pid_%04x#mouse", PATH_PREFIX, static_cast<unsigned>(SIM_MOUSE_VID),
                static_cast<unsigned>(SIM_MOUSE_PID));
  return path;
}

// "#vid_0581&": the scanner's vendor in its paths.
const std::string SCANNER_VENDOR_PART = [] {
  char part[16];
  std::snprintf(part, sizeof part, "#vid_%04x&", static_cast<unsigned>(SCANNER.vendorId));
  return std::string(part);
}();

// "virtual:v2#vid_0581&pid_020c&col02#vendor": the port, then what Windows
// would show of the device and its collection.
std::string ScannerPath(const std::string& port, Identity identity, const char* collection) {
  char rest[64];
  std::snprintf(rest, sizeof rest, "%spid_%04x&%s", SCANNER_VENDOR_PART.c_str(),
                static_cast<unsigned>(ProductIdOf(identity)), collection);
  return PATH_PREFIX + port + rest;
}

// A number of its own for each thread, never given twice, unlike a
// thread's id, which a thread started later may get again.
std::uint64_t ThisThread() {
  // The first thread gets 1, which leaves 0 free to mean that no job holds a unit.
  static std::atomic<std::uint64_t> last{0};
  thread_local const std::uint64_t mine = ++last;
  return mine;
}

// Reports count from 1: with a limit of 2, reports 1 and 2 pass and the third is the first to show
// the fault. Without a limit there is no fault.
bool After(const std::optional<std::uint32_t>& limit, std::uint32_t report) { return limit && report > *limit; }

std::string HandleName(std::intptr_t id) { return std::to_string(static_cast<long long>(id)); }

}  // namespace

// A flash file that cannot be claimed or loaded does not stop the construction: the reason stays
// in startupError_, and SaveFlash returns it.
VirtualScanner::VirtualScanner(const VirtualOptions& options)
    : options_(options),
      // A bus that has been up `since` already: its clock starts there.
      start_(std::chrono::steady_clock::now() - std::chrono::milliseconds(options.sinceMs)),
      virtualMs_(options.sinceMs),
      startTime_(options.clock ? *options.clock : ComputerLocalTime()) {
  // At least one unit, because Scan and ClockLine use units_.front() without a check.
  const unsigned count = std::max(1u, options_.count);
  units_.reserve(count);
  for (unsigned k = 1; k <= count; ++k) {
    Unit unit;
    unit.port = "v" + std::to_string(k);
    unit.model = ScannerModel(options_.start, options_.queryStatus);
    // Measured on the bus's clock, which starts at sinceMs: with plug-ms=1000 and since=1500, v2
    // (1000) is there from the start and v3 (2000) comes 500 ms later. The cast makes the product
    // 64 bits wide.
    unit.arriveAtMs = static_cast<std::uint64_t>(k - 1) * options_.plugMs;
    // With count, flash=DIR gives DIR/v1.bin, DIR/v2.bin and so on; without it, the name is the
    // file itself.
    if (!options_.flashFile.empty())
      unit.flashFile = options_.countGiven ? options_.flashFile + "/" + unit.port + ".bin" : options_.flashFile;
    // The first failure is the one kept; units after it load nothing.
    if (!unit.flashFile.empty() && startupError_.empty()) {
      std::string reason;
      // Alone on its bus, the scanner's flash file is this program's from the start.
      if (!options_.countGiven && !unit.flashLock->Take(unit.flashFile, reason))
        startupError_ = "the flash file " + unit.flashFile + ": " + reason;
      else unit.model.Flash().LoadFile(unit.flashFile, startupError_);
    }
    units_.push_back(std::move(unit));
  }
}

VirtualScanner::~VirtualScanner() = default;

// With count, a scanner's file is claimed when it is first opened for transfers, not at the start,
// so programs that use different scanners can share the folder. True also when there is nothing to
// claim or this program has the claim already.
bool VirtualScanner::ClaimFlash(Unit& unit) {
  if (!options_.countGiven || unit.flashFile.empty() || unit.taken) return true;
  std::string reason;
  std::error_code ignored;  // a folder that cannot be made fails the claim below
  // Going through u8string makes the path read the name as UTF-8, on Windows too, where a narrow
  // string is taken in the system's code page.
  std::filesystem::create_directories(
      std::filesystem::path(std::u8string(options_.flashFile.begin(), options_.flashFile.end())), ignored);
  if (!unit.flashLock->Take(unit.flashFile, reason)) return false;
  // Another program may have saved it since this one started.
  if (!unit.model.Flash().Changed() && !unit.model.Flash().LoadFile(unit.flashFile, reason)) {
    // The claim is given back, since the open is about to fail and would otherwise keep other
    // programs from the file.
    unit.flashLock->Release();
    return false;
  }
  return true;
}

bool VirtualScanner::SaveFlash(std::string* error) {
  Lock lock(mutex_);
  std::string problem;
  if (options_.flashFile.empty()) problem = "no flash file was given";
  // A start-up fault also stops the saving, so a file that could not be loaded is not overwritten.
  if (problem.empty()) problem = startupError_;
  for (Unit& unit : units_) {
    if (!problem.empty()) break;
    // With count, only scanners opened here for transfers have their file claimed; the others may
    // belong to another program.
    if (options_.countGiven && !unit.taken) continue;
    // SaveFile writes its reason into `problem`, which ends the loop at the next unit.
    if (unit.model.Flash().Changed()) unit.model.Flash().SaveFile(unit.flashFile, problem, unit.flashLock.get());
  }
  if (problem.empty()) return true;
  if (error) *error = problem;
  return false;
}

// Null for an unknown port. The pointer leads into units_, and no lock is taken here or held for
// the caller.
ScannerModel* VirtualScanner::ModelOn(const std::string& port) {
  for (Unit& unit : units_)
    if (unit.port == port) return &unit.model;
  return nullptr;
}

std::vector<std::string> VirtualScanner::Ports() const {
  std::vector<std::string> ports;
  for (const Unit& unit : units_) ports.push_back(unit.port);
  return ports;
}

// --- time ------------------------------------------------------------------

std::uint64_t VirtualScanner::SteadyMs() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

// One of three clocks: the steady one in realtime, the thread's own once HoldForJob has made it,
// or else the virtual one that the remaining threads share.
std::uint64_t VirtualScanner::NowMs() const {
  if (options_.realtime) return SteadyMs();
  const auto job = jobClocks_.find(ThisThread());
  return job == jobClocks_.end() ? virtualMs_ : job->second;
}

// A held scanner lives by the clock of the thread that holds it, whichever thread asks. HoldForJob
// stores the clock before it sets unit.job, so at() finds an entry.
std::uint64_t VirtualScanner::UnitMs(const Unit& unit) const {
  if (options_.realtime || unit.job == 0) return NowMs();
  return jobClocks_.at(unit.job);
}

// Gives a reference because WaitUntil moves the clock through it. It is for virtual time only.
std::uint64_t& VirtualScanner::CallerClock() {
  const auto job = jobClocks_.find(ThisThread());
  return job == jobClocks_.end() ? virtualMs_ : job->second;
}

void VirtualScanner::HoldForJob(Unit& unit) {
  // Alone on the bus the scanner keeps the one clock that every thread
  // shares, a dialog's too.
  const std::uint64_t thread = ThisThread();
  // With several scanners on virtual time, each working thread needs a clock of its own, or one
  // thread's waits would use up the time-outs of another.
  if (units_.size() < 2 || options_.realtime || unit.job == thread) return;
  // The job's clock starts at the time its thread has seen; neither it nor
  // the scanner goes back.
  const std::uint64_t start = std::max(NowMs(), UnitMs(unit));
  // A thread at 300 that takes a scanner last seen at 450 goes on from 450. Its clock stays in the
  // map, so it carries its time along to the next scanner it opens.
  jobClocks_[thread] = start;
  unit.job = thread;
}

// In realtime this lets go of the mutex and may return early, on a notification or for no reason,
// so callers must check again what they waited for. In virtual time it returns at once, with the
// clock at the target or where it was if already later.
void VirtualScanner::WaitUntil(Lock& lock, std::uint64_t targetMs) {
  if (options_.realtime) {
    answered_.wait_until(lock, start_ + std::chrono::milliseconds(targetMs));
  } else {
    std::uint64_t& clock = CallerClock();
    if (targetMs > clock) clock = targetMs;
  }
  // Departures and returns that fell due during the wait take effect before the caller looks
  // again.
  Advance();
}

void VirtualScanner::WaitFully(Lock& lock, std::uint64_t targetMs) {
  while (NowMs() < targetMs) WaitUntil(lock, targetMs);
}

// Each scanner is judged by its own clock. The departure comes before the return, so with
// switch-ms=0 a scanner leaves and comes back in the same pass.
void VirtualScanner::Advance() {
  for (Unit& unit : units_) {
    const std::uint64_t now = UnitMs(unit);
    if (unit.departAtMs && now >= *unit.departAtMs) LeaveBus(unit);
    if (unit.returnAtMs && now >= *unit.returnAtMs) {
      unit.returnAtMs.reset();
      unit.model.ReturnFromSwitch();
      ++unit.session;
    }
  }
}

void VirtualScanner::Sleep(std::uint32_t ms) {
  Lock lock(mutex_);
  WaitFully(lock, NowMs() + ms);
}

// sinceMs is taken off again because the clocks start at it: with since=2000, a clock at 2300
// gives the starting time plus 300 ms.
hid::LocalTime VirtualScanner::Now() {
  Lock lock(mutex_);
  // The program's own start; in the dialogs, the time the user sees.
  return AddMilliseconds(startTime_, (options_.wallClock ? SteadyMs() : NowMs()) - options_.sinceMs);
}

std::uint64_t VirtualScanner::ElapsedMs() {
  Lock lock(mutex_);
  return NowMs();
}

// --- the bus ---------------------------------------------------------------

bool VirtualScanner::OnBus(const Unit& unit) const {
  // Off the bus are a scanner that was unplugged, one whose arrival time is still to come, and one
  // whose model is absent.
  return !unit.unplugged && UnitMs(unit) >= unit.arriveAtMs && unit.model.CurrentIdentity() != Identity::Absent;
}

std::vector<VirtualScanner::Listed> VirtualScanner::Listing() const {
  // The mouse is always listed, so a program that searches the bus meets a device that is not its
  // own. NO_UNIT is no index: test for it before using units_.
  std::vector<Listed> listed = {{MousePath(), Collection::Mouse, NO_UNIT}};
  for (std::size_t i = 0; i < units_.size(); ++i) {
    const Unit& unit = units_[i];
    if (!OnBus(unit)) continue;
    // The keyboard collection comes first, as the real scanner lists it.
    const Identity identity = unit.model.CurrentIdentity();
    // The path carries the product ID of the present identity, so Open finds a scanner only under
    // the path it has now.
    listed.push_back({ScannerPath(unit.port, identity, "col01#keyboard"), Collection::Keyboard, i});
    listed.push_back({ScannerPath(unit.port, identity, "col02#vendor"), Collection::Vendor, i});
  }
  return listed;
}

// The session must match too: a handle from before a switch stays dead when the scanner is back on
// the same port.
bool VirtualScanner::Reaches(const OpenDevice& device) const {
  if (device.collection == Collection::Mouse) return true;
  const Unit& unit = units_[device.unit];
  return OnBus(unit) && device.session == unit.session;
}

// Ends this stay: answers still waiting are lost. The way back is timed from the moment this runs,
// and with no-return no time is set.
void VirtualScanner::LeaveBus(Unit& unit) {
  unit.departAtMs.reset();
  unit.answers.clear();
  unit.model.LeaveBus();
  ++unit.session;  // every handle of this stay on the bus is dead now
  if (!options_.noReturn) unit.returnAtMs = UnitMs(unit) + options_.switchMs;
}

// For good, unlike LeaveBus: the pending return is cancelled and `unplugged` is not reset.
void VirtualScanner::Unplug(Unit& unit) {
  unit.unplugged = true;
  unit.departAtMs.reset();
  unit.returnAtMs.reset();
  unit.answers.clear();
  unit.model.SetIdentity(Identity::Absent);
  ++unit.session;
}

// Records a mistake of the calling program, apart from the models' own errors; ProtocolErrors
// lists both and SummaryLine adds them up.
void VirtualScanner::LinkFault(std::string text) { linkErrors_.push_back("link: " + text); }

hid::InterfaceSet VirtualScanner::OpenInterfaceSet() {
  Lock lock(mutex_);
  Advance();
  std::vector<std::string> paths;
  for (const Listed& listed : Listing()) paths.push_back(listed.path);
  // Sets, handles and events draw from one counter, so an id passed to the wrong kind of call is
  // not found and shows up as a fault.
  const hid::InterfaceSet set = nextId_++;
  // A snapshot: what comes or goes later does not change an open set.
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
  // Running past the end is how a caller finds the end of the list, so it is no fault.
  if (index >= found->second.size()) return false;
  path = found->second[index];
  return true;
}

void VirtualScanner::CloseInterfaceSet(hid::InterfaceSet set) {
  Lock lock(mutex_);
  if (sets_.erase(set) == 0) LinkFault("CloseInterfaceSet on interface set " + HandleName(set) + ", which is not open");
}

// The port is in the path, so it is known whether or not the scanner is there.
std::string VirtualScanner::InterfacePort(const std::string& path) {
  // In "virtual:v2#vid_0581&..." the prefix takes 8 characters and the vendor part starts at 10,
  // which leaves "v2". The mouse's path has another vendor and gives an empty port.
  const std::size_t vendor = path.find(SCANNER_VENDOR_PART);
  if (path.rfind(PATH_PREFIX, 0) != 0 || vendor == std::string::npos) return {};
  return path.substr(sizeof PATH_PREFIX - 1, vendor - (sizeof PATH_PREFIX - 1));
}

// --- handles and events ----------------------------------------------------

hid::Handle VirtualScanner::Open(const std::string& path, hid::OpenMode mode) {
  Lock lock(mutex_);
  Advance();
  for (const Listed& listed : Listing()) {
    if (listed.path != path) continue;
    const hid::Handle handle = nextId_++;
    const std::uint64_t session = listed.unit == NO_UNIT ? 0 : units_[listed.unit].session;
    handles_[handle] = {listed.collection, mode, listed.unit, session};
    // An open for queries neither claims the flash file nor binds the scanner to a thread, so a
    // program can look at every device without holding any.
    if (listed.unit != NO_UNIT && mode != hid::OpenMode::Query) {
      if (!ClaimFlash(units_[listed.unit])) {  // another program holds its flash file
        // The handle was entered before the claim, so it has to go again.
        handles_.erase(handle);
        t_lastError = TEXT_ACCESS_DENIED;
        return hid::INVALID_HANDLE;
      }
      // From here on SaveFlash includes this scanner and ClaimFlash has nothing more to do for it.
      // Close does not undo this.
      units_[listed.unit].taken = true;
      HoldForJob(units_[listed.unit]);
    }
    t_lastError = TEXT_SUCCESS;
    return handle;
  }
  // A path of the scanner's form that is not listed means a scanner that is away or has changed
  // its identity; any other path was never there.
  const bool scanner = path.rfind(PATH_PREFIX, 0) == 0 && path.find(SCANNER_VENDOR_PART) != std::string::npos;
  t_lastError = scanner ? TEXT_NOT_CONNECTED : TEXT_FILE_NOT_FOUND;
  return hid::INVALID_HANDLE;
}

void VirtualScanner::Close(hid::Handle handle) {
  Lock lock(mutex_);
  if (handles_.erase(handle) == 0) LinkFault("Close of handle " + HandleName(handle) + ", which is not open");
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
  // A scanner that has gone is not the caller's mistake, so no link fault is recorded.
  if (!Reaches(found->second)) {
    t_lastError = TEXT_NOT_CONNECTED;
    return false;
  }
  if (found->second.collection == Collection::Mouse) {
    attributes = {SIM_MOUSE_VID, SIM_MOUSE_PID, 0x7200};
  } else {
    attributes = {SCANNER_VID, ProductIdOf(units_[found->second.unit].model.CurrentIdentity()), 0x0100};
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
  // The keyboard and vendor collections give the same lengths, so a program has to tell them apart
  // by the first two numbers.
  constexpr auto length = static_cast<std::uint16_t>(REPORT_LENGTH);
  switch (found->second.collection) {
    case Collection::Mouse: caps = {0x0001, 0x0002, 5, 0}; break;
    case Collection::Keyboard: caps = {0x0001, 0x0006, length, length}; break;
    case Collection::Vendor: caps = {0xFF00, 0x0001, length, length}; break;
  }
  return true;
}

hid::Wait VirtualScanner::OpenWait() {
  Lock lock(mutex_);
  const hid::Wait event = nextId_++;
  events_.insert(event);
  return event;
}

void VirtualScanner::CloseWait(hid::Wait event) {
  Lock lock(mutex_);
  if (events_.erase(event) == 0) LinkFault("CloseWait on event " + HandleName(event) + ", which is not open");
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

const VirtualScanner::OpenDevice* VirtualScanner::TransferTarget(const char* what, hid::Handle handle, hid::Wait event,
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
  // A wrong event is recorded but the transfer goes on; the other faults found here end it.
  if (device.mode == hid::OpenMode::Waited && events_.count(event) == 0)
    LinkFault(name + " (overlapped) with event " + HandleName(event) + ", which is not open");
  if (device.mode == hid::OpenMode::Plain && event != hid::NO_WAIT) LinkFault(name + " (plain) with an event");
  // Tested before collection and length, so that a transfer to a vanished scanner fails as not
  // connected and adds no fault for those.
  if (!Reaches(device)) {
    t_lastError = TEXT_NOT_CONNECTED;
    return nullptr;
  }
  // This also turns the mouse away, so a device that is returned has a real index into units_.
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
  // Points into handles_: do not use it after a wait, during which another thread may close the
  // handle.
  return &device;
}

hid::Transfer VirtualScanner::Write(hid::Handle handle, hid::Wait event, const std::uint8_t* data, std::size_t length,
                                    std::uint32_t timeoutMs) {
  Lock lock(mutex_);
  const hid::Transfer result = WriteLocked(lock, handle, event, data, length, timeoutMs);
  // Last, because EmitTrace may release the lock.
  EmitTrace(lock);
  return result;
}

hid::Transfer VirtualScanner::WriteLocked(Lock& lock, hid::Handle handle, hid::Wait event, const std::uint8_t* data,
                                          std::size_t length, std::uint32_t timeoutMs) {
  Advance();
  const OpenDevice* device = TransferTarget("Write", handle, event, length);
  if (device == nullptr) return hid::Transfer::Failed;
  Unit& unit = units_[device->unit];
  // departAtMs is set while the answer to the switching report is still unread. Another write now
  // makes the scanner leave at once, and that answer is lost.
  if (unit.departAtMs) {  // a report behind "%%SpecCodeFC" finds the scanner already leaving
    LeaveBus(unit);
    t_lastError = TEXT_NOT_CONNECTED;
    return hid::Transfer::Failed;
  }
  // Counted for each scanner, and only for reports that got past the checks above; the fault
  // limits compare with this number.
  const std::uint32_t report = ++unit.reports;
  if (After(options_.unplugAfter, report)) {
    Unplug(unit);
    t_lastError = TEXT_NOT_CONNECTED;
    return hid::Transfer::Failed;
  }
  if (After(options_.stallAfter, report)) {
    // The whole time-out passes and the report never reaches the model.
    WaitFully(lock, NowMs() + timeoutMs);
    t_lastError = TEXT_TIMEOUT;
    return hid::Transfer::TimedOut;
  }

  Report out;
  std::copy_n(data, REPORT_LENGTH, out.begin());
  outputReports_.push_back(out);
  TraceReport(TRACE_OUT, out.data());
  std::optional<Report> answer = unit.model.HandleOutputReport(out.data(), out.size());
  const bool leaves = unit.model.Switch() == SwitchState::Leaving;
  t_lastError = TEXT_SUCCESS;
  // With mute-after the model has still carried out the report; only its answer is dropped.
  if (!answer || After(options_.muteAfter, report)) {
    if (leaves) LeaveBus(unit);  // nothing to wait for: it goes at once
    return hid::Transfer::Completed;
  }
  // Byte 3 is the block's length and the data follows it: for 16 bytes, byte 19 is changed. An
  // empty block is left out, as the change would hit the length itself.
  if (After(options_.corruptAfter, report) && (*answer)[1] == CMD_READ_BLOCK && (*answer)[2] == ANSWER_OK &&
      (*answer)[3] > 0)
    (*answer)[3 + (*answer)[3]] ^= 0x01;  // the block's last data byte
  std::uint64_t due = NowMs() + options_.latencyMs;
  // With latency=5 and erase-ms=300, at time 100 an erase is answered at 405 and any other report
  // at 105.
  if (out[1] == CMD_ERASE_SECTOR) due += options_.eraseMs;
  // Answers keep the order of their reports: one due at 106 behind an erase due at 405 is moved to
  // 405. Read looks only at the front of the queue and relies on this.
  if (!unit.answers.empty() && unit.answers.back().dueMs > due) due = unit.answers.back().dueMs;
  unit.answers.push_back({*answer, due, leaves});
  // For an answer that nobody reads; a Read that takes it makes the scanner leave right then.
  if (leaves) unit.departAtMs = due + DEPARTURE_GRACE_MS;
  // Wakes a Read that waits in realtime, so that it sees the new answer before its own deadline.
  answered_.notify_all();
  return hid::Transfer::Completed;
}

hid::Transfer VirtualScanner::Read(hid::Handle handle, hid::Wait event, std::uint8_t* data, std::size_t length,
                                   std::uint32_t timeoutMs) {
  Lock lock(mutex_);
  const hid::Transfer result = ReadLocked(lock, handle, event, data, length, timeoutMs);
  EmitTrace(lock);
  return result;
}

hid::Transfer VirtualScanner::ReadLocked(Lock& lock, hid::Handle handle, hid::Wait event, std::uint8_t* data,
                                         std::size_t length, std::uint32_t timeoutMs) {
  Advance();
  const OpenDevice* device = TransferTarget("Read", handle, event, length);
  if (device == nullptr) return hid::Transfer::Failed;
  Unit& unit = units_[device->unit];
  const std::uint64_t deadline = NowMs() + timeoutMs;
  std::deque<PendingAnswer>& answers = unit.answers;
  for (;;) {
    // A realtime wait lets other threads in; the handle may have gone meanwhile.
    const auto found = handles_.find(handle);
    // Looked up afresh on each round instead of through `device`, which may no longer exist.
    if (found == handles_.end() || !Reaches(found->second)) {
      t_lastError = TEXT_NOT_CONNECTED;
      return hid::Transfer::Failed;
    }
    // Tested before the deadline, so a time-out of 0 still gets an answer already due, and so does
    // one due exactly at the deadline.
    if (!answers.empty() && answers.front().dueMs <= NowMs()) {
      const PendingAnswer answer = answers.front();
      answers.pop_front();
      std::copy_n(answer.report.begin(), REPORT_LENGTH, data);
      TraceReport(TRACE_IN, answer.report.data());
      if (answer.leavesBus) LeaveBus(unit);
      t_lastError = TEXT_SUCCESS;
      return hid::Transfer::Completed;
    }
    if (NowMs() >= deadline) {
      t_lastError = TEXT_TIMEOUT;
      return hid::Transfer::TimedOut;
    }
    // Waits for whichever comes first. With a time-out of 100 from time 0, an answer due at 105
    // stays queued for a later Read, and this one times out at 100.
    const bool dueInTime = !answers.empty() && answers.front().dueMs < deadline;
    WaitUntil(lock, dueInTime ? answers.front().dueMs : deadline);
  }
}

// Belongs to the calling thread. GetAttributes and GetCaps set it only when they fail, so read it
// straight after a failed call.
std::string VirtualScanner::LastErrorText() { return t_lastError; }

// --- trace and reports for tests -------------------------------------------

void VirtualScanner::SetTraceSink(TraceSink callback) {
  Lock lock(mutex_);
  trace_ = std::move(callback);
}

void VirtualScanner::TraceReport(const char* direction, const std::uint8_t* report) {
  // Lines are only collected here, as the lock is held; EmitTrace hands them out.
  if (!options_.trace || !trace_) return;
  pendingTrace_.push_back(TraceLine(direction, report, REPORT_LENGTH));
}

// Returns with the lock released if there were lines, so nothing shared may be touched after it.
void VirtualScanner::EmitTrace(Lock& lock) {
  if (pendingTrace_.empty()) return;
  std::vector<std::string> lines;
  // The lines and the sink are taken while the lock still holds, so another thread can neither
  // print them again nor swap the sink in the middle.
  lines.swap(pendingTrace_);
  TraceSink callback = trace_;
  lock.unlock();  // the callback may print, or even ask the scanner something
  for (const std::string& line : lines) callback(line);
}

std::optional<std::string> VirtualScanner::Scan(std::string_view barcode) {
  Lock lock(mutex_);
  // Goes to the first scanner, however many there are.
  return units_.front().model.Scan(barcode);
}

// The scanners' own, each named by its port when there are several, then
// the faults of the calls.
std::vector<std::string> VirtualScanner::ProtocolErrors() {
  Lock lock(mutex_);
  std::vector<std::string> errors;
  for (const Unit& unit : units_)
    for (const std::string& error : unit.model.ProtocolErrors())
      errors.push_back(units_.size() > 1 ? unit.port + ": " + error : error);
  errors.insert(errors.end(), linkErrors_.begin(), linkErrors_.end());
  return errors;
}

std::vector<Report> VirtualScanner::OutputReports() {
  Lock lock(mutex_);
  return outputReports_;
}

std::string VirtualScanner::SummaryLine() {
  Lock lock(mutex_);
  std::size_t errors = linkErrors_.size();
  for (const Unit& unit : units_) errors += unit.model.ProtocolErrors().size();
  // open-handles adds the interface sets to the device handles, so it is 0 only when both are
  // closed.
  return "[virtual] protocol-errors=" + std::to_string(errors) +
         " open-handles=" + std::to_string(handles_.size() + sets_.size()) +
         " open-events=" + std::to_string(events_.size());
}

std::string VirtualScanner::ClockLine() {
  Lock lock(mutex_);
  // The clock tool sets one scanner: the first that was given a time.
  const std::optional<ScannerClock>* given = &units_.front().model.GivenClock();
  // Starts from the first scanner's empty setting, so "clock=none" comes out when no scanner was
  // given a time.
  for (const Unit& unit : units_)
    if (unit.model.GivenClock()) {
      given = &unit.model.GivenClock();
      break;
    }
  const std::optional<ScannerClock>& c = *given;
  if (!c) return "[virtual] clock=none";
  return "[virtual] clock=" + FormatIsoLocalTime(c->year, c->month, c->day, c->hour, c->minute, c->second) +
         " weekday=" + std::to_string(c->weekday);
}
