// Each job's failures as its result names them: the keyword of the first
// failure it reported, which travels with the failure's text, on the
// virtual scanner's faults.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "clock/set_time.h"
#include "loader/flash/erase_job.h"
#include "loader/flash/read_back.h"
#include "support/load_fixture.h"
#include "support/price_lists.h"

namespace {

// Runs one of four jobs on a virtual scanner set up from an option string and compares the failure
// keyword in its JobResult with the one in the table. A row passes through Start, which picks the
// profile for the job, and then Run, which turns the Job value into the call that performs it. A
// load leaves its result in the fixture's window, while the other three return theirs directly.
// Where the window also collected keywords, the first of them must agree with the result.
enum class Job { Load, Erase, Save, SetTime };

struct KeywordCase {
  const char* name;
  Job job;
  const char* options;
  const char* keyword;  // "" when the job is done
};

// googletest finds this by argument-dependent lookup, so a failing row is shown by its name and
// not as a dump of bytes.
void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class JobKeyword : public LoadFixtureOf<::testing::TestWithParam<KeywordCase>> {
 protected:
  JobResult Run(Job job) {
    switch (job) {
      case Job::Load: {
        window_.path = folder_.Write("list.txt", PriceList(20));
        RunLoad();
        // RunLoad leaves its outcome in window_, so this is read only after it returns.
        return window_.result;
      }
      case Job::Erase: return RunEraseJob(link());
      case Job::Save: {
        std::vector<std::uint8_t> data;
        return ReadLoadedDatabase(link(), data);
      }
      case Job::SetTime: {
        hid::LocalTime sent;
        return SetScannerTime(link(), sent);
      }
    }
    // Each enumerator returns inside the switch; this covers a value outside the enum, where the
    // function would otherwise end without a result.
    return {};
  }
};

TEST_P(JobKeyword, IsTheFirstFailureReported) {
  const KeywordCase& c = GetParam();
  Start(c.options, c.job == Job::SetTime ? CLOCK_PROFILE : LOADER_PROFILE);
  const JobResult result = Run(c.job);
  // A finished job may have a null failure, and building a std::string from null is undefined, so
  // null becomes "", which the table uses for done.
  EXPECT_EQ(std::string(result.failure ? result.failure : ""), c.keyword);
  // Jobs that are not given the window may leave keywords empty, and front() on an empty vector is
  // undefined.
  if (!result.IsDone() && !window_.keywords.empty()) {
    EXPECT_EQ(window_.keywords.front(), c.keyword);
  }
}

// The number in an option decides which step fails: on a "loading" scanner, mute-after=0, 2 and 3
// give erase-failed, read-failed and write-failed. The row's name becomes part of the test's name,
// so it must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, JobKeyword,
    ::testing::Values(KeywordCase{"LoadDone", Job::Load, "loading", ""},
                      KeywordCase{"LoadNoScanner", Job::Load, "absent", "no-scanner"},
                      KeywordCase{"LoadNeverBack", Job::Load, "normal,no-return", "no-scanner"},
                      KeywordCase{"LoadTextUnsent", Job::Load, "normal,stall-after=0", "send-failed"},
                      KeywordCase{"LoadTextUnanswered", Job::Load, "normal,mute-after=0", "no-answer"},
                      KeywordCase{"LoadStalled", Job::Load, "loading,stall-after=3", "timeout"},
                      KeywordCase{"LoadCorrupted", Job::Load, "loading,corrupt-after=3", "verify-failed"},
                      KeywordCase{"LoadWriteUnanswered", Job::Load, "loading,mute-after=3", "write-failed"},
                      KeywordCase{"LoadEraseUnanswered", Job::Load, "loading,mute-after=0", "erase-failed"},
                      KeywordCase{"LoadReadUnanswered", Job::Load, "loading,mute-after=2", "read-failed"},
                      KeywordCase{"LoadUnplugged", Job::Load, "loading,unplug-after=3", "scanner-gone"},
                      KeywordCase{"LoadDirectNotReady", Job::Load, "direct,query=0", "no-scanner"},
                      KeywordCase{"EraseUnanswered", Job::Erase, "loading,mute-after=0", "erase-failed"},
                      KeywordCase{"EraseUnplugged", Job::Erase, "loading,unplug-after=0", "erase-failed"},
                      KeywordCase{"SaveNoDatabase", Job::Save, "loading", "no-database"},
                      KeywordCase{"SaveReadUnanswered", Job::Save, "loading,mute-after=0", "read-failed"},
                      KeywordCase{"SetTimeNoScanner", Job::SetTime, "absent", "no-scanner"},
                      KeywordCase{"SetTimeUnanswered", Job::SetTime, "normal,mute-after=0", "timeout"},
                      KeywordCase{"SetTimeScannerLeft", Job::SetTime, "normal,unplug-after=0", "no-scanner"},
                      KeywordCase{"SetTimeBadClock", Job::SetTime, "normal,clock=1999-12-31T23:59:59", "bad-clock"}),
    [](const ::testing::TestParamInfo<KeywordCase>& row) { return std::string(row.param.name); });

}  // namespace
