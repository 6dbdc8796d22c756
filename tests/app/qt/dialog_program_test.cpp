// The dialog programs' arguments: the device options as the command-line
// tools take them, and for the loader one list to start with, as a file
// manager's "Open with" passes it.
#include "app/qt/dialog_program.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogArguments, TheLoaderTakesOneFileBesideTheDeviceOptions) {
  const DialogProgram loader{"Quenlar", "quenlar", false, true};
  const DialogProgram clock{"Tessaloom", "tessaloom", true};
  struct Case {
    const DialogProgram& program;
    std::vector<std::string> args;
    bool accepted;
    std::string file;   // taken when accepted
    bool useVirtual;    // when accepted
    std::string error;  // the reason otherwise
  };
  const Case cases[] = {
      {loader, {}, true, "", false, ""},
      {loader, {"/home/shop/价目表 2024.txt"}, true, "/home/shop/价目表 2024.txt", false, ""},
      {loader, {"--virtual", "list.txt"}, true, "list.txt", true, ""},
      {loader, {"list.txt", "--virtual=loading"}, true, "list.txt", true, ""},
      {loader, {"a.txt", "b.txt"}, false, "", false, "unknown argument a.txt"},
      {loader, {"--bogus"}, false, "", false, "unknown argument --bogus"},
      {loader, {"list.txt", "--virtual=nonsense"}, false, "", false, "--virtual: unknown option \"nonsense\""},
      {clock, {}, true, "", false, ""},
      {clock, {"--virtual"}, true, "", true, ""},
      {clock, {"list.txt"}, false, "", false, "unknown argument list.txt"},
  };
  for (const Case& c : cases) {
    std::string where = c.program.command;
    for (const std::string& arg : c.args) where += " " + arg;
    DeviceChoice choice;
    std::string file, error;
    ASSERT_EQ(TakeDialogArguments(c.program, c.args, choice, file, error), c.accepted) << where << ": " << error;
    if (c.accepted) {
      EXPECT_EQ(file, c.file) << where;
      EXPECT_EQ(choice.useVirtual, c.useVirtual) << where;
    } else {
      EXPECT_EQ(error, c.error) << where;
    }
  }
}

}  // namespace
