// The virtual scanner's option list: what each item sets, and a clear error
// for everything that is not understood.
#include "sim/virtual_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "sim/virtual_items.h"

namespace {

VirtualOptions Parse(std::string_view text) {
  VirtualOptions options;
  std::string error;
  EXPECT_TRUE(ParseVirtualOptions(text, options, error)) << text << ": " << error;
  return options;
}

TEST(VirtualOptions, EmptyListGivesTheDefaults) {
  const VirtualOptions o = Parse("");
  EXPECT_EQ(o.start, Identity::Normal);
  EXPECT_EQ(o.latencyMs, 0u);
  EXPECT_EQ(o.eraseMs, 0u);
  EXPECT_EQ(o.switchMs, 500u);
  EXPECT_FALSE(o.realtime);
  EXPECT_FALSE(o.noReturn);
  EXPECT_FALSE(o.trace);
  EXPECT_EQ(o.queryStatus, 1);
  EXPECT_FALSE(o.muteAfter || o.stallAfter || o.corruptAfter || o.unplugAfter);
  EXPECT_TRUE(o.flashFile.empty());
  EXPECT_FALSE(o.clock.has_value());
}

TEST(VirtualOptions, IdentityComesFirst) {
  EXPECT_EQ(Parse("normal").start, Identity::Normal);
  EXPECT_EQ(Parse("loading").start, Identity::Loading);
  EXPECT_EQ(Parse("direct,trace").start, Identity::Direct);
  EXPECT_EQ(Parse("absent").start, Identity::Absent);
  EXPECT_EQ(Parse("latency=3").start, Identity::Normal);  // a list may begin with an option
}

TEST(VirtualOptions, EveryOptionSetsItsField) {
  const VirtualOptions o = Parse(
      "loading,latency=5,erase-ms=40,switch-ms=800,realtime,no-return,query=0,mute-after=7,"
      "stall-after=8,corrupt-after=9,unplug-after=10,flash=/tmp/some flash.bin,"
      "clock=2024-03-05T14:07:09,trace");
  EXPECT_EQ(o.start, Identity::Loading);
  EXPECT_EQ(o.latencyMs, 5u);
  EXPECT_EQ(o.eraseMs, 40u);
  EXPECT_EQ(o.switchMs, 800u);
  EXPECT_TRUE(o.realtime);
  EXPECT_TRUE(o.noReturn);
  EXPECT_EQ(o.queryStatus, 0);
  EXPECT_EQ(o.muteAfter, 7u);
  EXPECT_EQ(o.stallAfter, 8u);
  EXPECT_EQ(o.corruptAfter, 9u);
  EXPECT_EQ(o.unplugAfter, 10u);
  EXPECT_EQ(o.flashFile, "/tmp/some flash.bin");
  ASSERT_TRUE(o.clock.has_value());
  EXPECT_EQ(o.clock->year, 2024);
  EXPECT_EQ(o.clock->month, 3);
  EXPECT_EQ(o.clock->day, 5);
  EXPECT_EQ(o.clock->dayOfWeek, 2);
  EXPECT_EQ(o.clock->hour, 14);
  EXPECT_EQ(o.clock->minute, 7);
  EXPECT_EQ(o.clock->second, 9);
  EXPECT_TRUE(o.trace);
}

TEST(VirtualOptions, ManyScannersOnOneBus) {
  const VirtualOptions plain = Parse("normal,flash=f.bin");
  EXPECT_EQ(plain.count, 1u);
  EXPECT_FALSE(plain.countGiven) << "without count, flash= names a file";
  const VirtualOptions o = Parse("loading,count=3,plug-ms=2000,since=4500,flash=dir");
  EXPECT_EQ(o.count, 3u);
  EXPECT_TRUE(o.countGiven);
  EXPECT_EQ(o.plugMs, 2000u);
  EXPECT_EQ(o.sinceMs, 4500u);
  EXPECT_EQ(Parse("count=64").count, 64u);
}

// Every option in the table is understood by the parser with a value of its
// kind, refused with a value where it takes none (and without one where it
// needs one), and named in the items the usage text is made from.
TEST(VirtualOptionTable, ParserAndUsageFollowTheTable) {
  for (const VirtualOption& option : VIRTUAL_OPTIONS) {
    SCOPED_TRACE(option.name);
    const std::string value = option.value == nullptr                              ? ""
                              : std::string(option.value) == "YYYY-MM-DDTHH:MM:SS" ? "2024-03-05T14:07:09"
                              : std::string(option.value) == "FILE"                ? "x.bin"
                                                                                   : "3";
    VirtualOptions options;
    std::string error;
    const std::string item = option.value ? std::string(option.name) + "=" + value : option.name;
    EXPECT_TRUE(ParseVirtualOptions(item, options, error)) << item << ": " << error;
    const std::string other = option.value ? option.name : std::string(option.name) + "=1";
    EXPECT_FALSE(ParseVirtualOptions(other, options, error)) << other;
    const auto& items = VirtualItems();
    const auto listed = std::find_if(items.begin(), items.end(),
                                     [&](const VirtualItem& i) { return i.name == option.name; });
    ASSERT_NE(listed, items.end()) << "not in the usage items";
    EXPECT_EQ(listed->value, option.value ? option.value : "");
    EXPECT_EQ(listed->help, option.effect);
    EXPECT_FALSE(listed->identity);
    EXPECT_NE(std::string(option.effect), "");
  }
}

// The README's table of options is the table itself, row for row, in order.
TEST(VirtualOptionTable, ReadmeTableShowsEveryOptionAsTheTableSaysIt) {
  std::ifstream in(QUENLAR_README);
  ASSERT_TRUE(in) << QUENLAR_README;
  std::string line;
  while (std::getline(in, line) && line != "| option | effect |") {
  }
  ASSERT_TRUE(std::getline(in, line)) << "no option table in " << QUENLAR_README;
  std::vector<std::string> rows;
  while (std::getline(in, line) && line.rfind("| `", 0) == 0) rows.push_back(line);
  std::vector<std::string> expected;
  for (const VirtualOption& option : VIRTUAL_OPTIONS)
    expected.push_back("| `" + std::string(option.name) + (option.value ? std::string("=") + option.value : "") +
                       "` | " + option.effect + " |");
  EXPECT_EQ(rows, expected);
}

TEST(VirtualOptions, ZeroCountsAreFaultsFromTheFirstReport) {
  const VirtualOptions o = Parse("unplug-after=0,query=255");
  EXPECT_EQ(o.unplugAfter, 0u);
  EXPECT_EQ(o.queryStatus, 255);
}

struct BadCase {
  const char* text;
  const char* problem;  // part of the error
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class BadOptions : public testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithAReason) {
  VirtualOptions options;
  options.latencyMs = 77;
  std::string error;
  EXPECT_FALSE(ParseVirtualOptions(GetParam().text, options, error));
  EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
  EXPECT_EQ(options.latencyMs, 77u);  // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, BadOptions,
    testing::Values(
        BadCase{"sleepy", "unknown option \"sleepy\""}, BadCase{"normal,fast=1", "unknown option \"fast=1\""},
        BadCase{"normal,loading", "identity must come first"}, BadCase{"trace,direct", "identity must come first"},
        BadCase{"normal,,trace", "empty item"}, BadCase{"normal,", "empty item"}, BadCase{",normal", "empty item"},
        BadCase{"latency", "unknown option \"latency\""}, BadCase{"latency=", "milliseconds"},
        BadCase{"latency=-1", "milliseconds"}, BadCase{"latency=+1", "milliseconds"},
        BadCase{"latency=1.5", "milliseconds"}, BadCase{"latency=10ms", "milliseconds"},
        BadCase{"switch-ms=4294967296", "milliseconds"}, BadCase{"erase-ms=x", "milliseconds"},
        BadCase{"mute-after=a", "count"}, BadCase{"stall-after=", "count"}, BadCase{"corrupt-after=-3", "count"},
        BadCase{"unplug-after=1e3", "count"}, BadCase{"query=256", "0 to 255"}, BadCase{"query=", "0 to 255"},
        // An item with a value given twice, as an option given twice.
        BadCase{"latency=1,latency=2", "option \"latency=2\": latency is given twice"},
        BadCase{"loading,flash=a.bin,trace,flash=b.bin", "flash is given twice"}, BadCase{"trace=1", "takes no value"},
        BadCase{"realtime=yes", "takes no value"}, BadCase{"no-return=", "takes no value"},
        BadCase{"flash=", "file name"}, BadCase{"clock=2024-03-05 14:07:09", "YYYY-MM-DDTHH:MM:SS"},
        BadCase{"clock=2024-02-30T00:00:00", "YYYY-MM-DDTHH:MM:SS"},
        BadCase{"clock=2024-03-05T24:00:00", "YYYY-MM-DDTHH:MM:SS"},
        BadCase{"clock=2024-3-5T14:07:09", "YYYY-MM-DDTHH:MM:SS"}, BadCase{"clock=", "YYYY-MM-DDTHH:MM:SS"},
        BadCase{"NORMAL", "unknown option"}, BadCase{"count=0", "1 to 64"}, BadCase{"count=65", "1 to 64"},
        BadCase{"count=", "1 to 64"}, BadCase{"count", "unknown option \"count\""},
        BadCase{"plug-ms=-5", "milliseconds"}, BadCase{"since=soon", "milliseconds"}));

}  // namespace

namespace {

// A program started on the same bus gets the options with one item replaced:
// given twice it would be refused.
TEST(WithVirtualItem, PutsTheItemInPlaceOfAnyGivenBefore) {
  EXPECT_EQ(WithVirtualItem("", "since", "5"), "since=5");
  EXPECT_EQ(WithVirtualItem("count=3", "since", "5"), "count=3,since=5");
  EXPECT_EQ(WithVirtualItem("loading,since=100,count=3", "since", "5"), "loading,count=3,since=5");
  EXPECT_EQ(WithVirtualItem("sincere=1,since=2", "since", "5"), "sincere=1,since=5");
  VirtualOptions options;
  std::string error;
  EXPECT_TRUE(ParseVirtualOptions(WithVirtualItem("count=2,since=1,since=2", "since", "7"), options, error)) << error;
}

}  // namespace
