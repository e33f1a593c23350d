// System control file: finding it, items, writing back, directories.
#include <filesystem>

#include "tests/driver/driver_fixture.h"

namespace fs = std::filesystem;

using SysCtlTest = DriverTest;

// The block holds 300 items of ten characters. The first SYS call searches for the file and loads
// it, so SCFILENAME and SCFILEREAD are checked only after that call.
TEST_F(SysCtlTest, FindsTheFileOfTheWorkstationAndReadsItsItems) {
  Install({{8, "XYZ"}, {12, "  5"}}, "07");
  // A full block of x characters: if the search took this name, which lacks the identifier 07,
  // SYS(8) would give x's instead of XYZ.
  fwdtest::WriteFile(Inst->Path("ABfdsc"), std::string(3000, 'x'));  // another workstation's file
  EXPECT_EQ(SYS(8), "XYZ");
  EXPECT_EQ(SCFILENAME, "WSfdsc07");
  EXPECT_NE(SCFILEREAD, 0);
  EXPECT_EQ(SYS(12), "  5");  // leading blanks stay
  // Numbers outside 1 to 300 give an empty string, not ten NULs as an item without data does.
  EXPECT_EQ(SYS(0), "");
  EXPECT_EQ(SYS(301), "");
}

TEST_F(SysCtlTest, WithoutWsidAnySixCharacterNameEndingInFdscMatches) {
  Install({}, "", {}, false);
  fwdtest::WriteFile(Inst->Path("QQfdsc.TXT"), fwdtest::ControlBlock({{8, "EXT"}}));
  fwdtest::WriteFile(Inst->Path("Qfdsc"), fwdtest::ControlBlock({{8, "SHORT"}}));
  fwdtest::WriteFile(Inst->Path("ZZfdsc"), fwdtest::ControlBlock({{8, "ZZ"}}));
  EXPECT_EQ(SYS(8), "ZZ");
  EXPECT_EQ(SCFILENAME, "ZZfdsc");
}

// Without a file an item is ten NULs rather than blanks, and the directory functions give empty
// strings instead of paths made of NULs. SCFILEREAD stays 0, which is what lets a later call find
// a file created in the meantime.
TEST_F(SysCtlTest, AMissingFileReadsAsNulItemsAndEmptyDirectories) {
  Install({}, "", {}, false);
  EXPECT_EQ(SYS(8), std::string(10, '\0'));
  EXPECT_EQ(SCFILEREAD, 0);
  EXPECT_EQ(TXPROG(), "");
  EXPECT_EQ(TXFDBE(), "");
  EXPECT_EQ(TXDATA(), "");
  EXPECT_EQ(TXCMPG(), "");
  EXPECT_EQ(SYSNAM(), "");
  // The file is searched for again at the next call.
  fwdtest::WriteFile(Inst->Path("WSfdsc"), fwdtest::ControlBlock({{8, "LATE"}}));
  EXPECT_EQ(SYS(8), "LATE");
}

TEST_F(SysCtlTest, WorkstationIdentifiersThatLeaveTheDirectoryAreRefused) {
  // A control file the pattern would reach through the identifier.
  fs::create_directories(Inst->Path("sub"));
  fwdtest::WriteFile(Inst->Path("sub/x"), fwdtest::ControlBlock({{8, "OUTSIDE"}}));
  for (const char* wsid : {"/../sub/x", "\\sub", "..", "C:", "0*", "a?"}) {
    // Clears what an earlier pass left, so that the empty name and the zero flag below come from
    // this identifier's own search.
    ResetSysCtl();
    setenv("WSID", wsid, 1);
    EXPECT_EQ(SysCtlPattern(wsid), "") << wsid;
    SYS(8);
    EXPECT_EQ(SCFILENAME, "") << wsid;
    EXPECT_EQ(SCFILEREAD, 0) << wsid;
  }
}

// Item n starts at byte (n - 1) * 10. Of the 15 bytes, item 1 takes 0 to 9, item 2 gets five
// blanks and then five NULs, and item 12, at byte 110, is NULs throughout. Trailing blanks are cut
// from item 1, but those of item 2 stay because NULs follow them. NULs count as the number 0.
TEST_F(SysCtlTest, AShortFileGivesItsBytesAndNulsBeyond) {
  Install({}, "", {}, false);
  fwdtest::WriteFile(Inst->Path("WSfdsc"), fwdtest::ControlBlock({{1, "REL 2"}}).substr(0, 15));
  EXPECT_EQ(SYS(1), "REL 2");
  EXPECT_EQ(SYS(2), std::string("     ") + std::string(5, '\0'));
  EXPECT_EQ(SYS(12), std::string(10, '\0'));
  EXPECT_EQ(NumIntValue(SYS(12)), 0);
}

TEST_F(SysCtlTest, PutSysStoresTenCharactersAndWritesOnlyInModeW) {
  const std::string tail = "bytes after the items";
  // Bytes after the 3000 of the items must survive a write, so the file is given some before
  // PUTSYS runs.
  fwdtest::WriteFile(Inst->Path(Inst->Control), Inst->ControlBytes() + tail);
  PUTSYS(106, "0123456789ABC", "");
  EXPECT_EQ(SYS(106), "0123456789");
  EXPECT_EQ(Inst->Item(106), "");  // not written
  // Mode w writes the whole block, not just this item, so the value of item 106 that was held only
  // in memory reaches the file too. Item 107 lies at offset 106 * 10 = 1060 and is padded with
  // blanks to ten characters.
  PUTSYS(107, "-1", "w");
  EXPECT_EQ(SCARRAYBLK.substr(1060, 10), "-1        ");
  EXPECT_EQ(Inst->Item(106), "0123456789");
  EXPECT_EQ(Inst->Item(107), "-1");
  const std::string bytes = Inst->ControlBytes();
  EXPECT_EQ(bytes.size(), 3000 + tail.size());
  EXPECT_EQ(bytes.substr(3000), tail);
  PUTSYS(0, "x", "W");  // no such item: nothing stored, the run goes on
  EXPECT_EQ(ZZLASTERR, 5);
}

TEST_F(SysCtlTest, AReadBlockIsNotReadAgain) {
  SYS(8);
  fwdtest::WriteFile(Inst->Path(Inst->Control), fwdtest::ControlBlock({{8, "CHANGED"}}));
  EXPECT_EQ(SYS(8), "ABC");
  // SCFILEREAD is the only guard of the loaded block: while it is not zero, changes to the file go
  // unseen, and setting it to 0 makes the next SYS read again.
  SCFILEREAD = 0;
  EXPECT_EQ(SYS(8), "CHANGED");
}

TEST_F(SysCtlTest, SystemNameJoinsFourItems) {
  // Items 151 and 152 fill their ten characters, so words run across the item borders: "MANUF" and
  // "ACTURING C" must join with nothing between them, while the blanks after "O." are cut.
  Install({{151, "ACME MANUF"}, {152, "ACTURING C"}, {153, "O."}, {154, ""}});
  SYS(1);
  EXPECT_EQ(SYSNAM(), "ACME MANUFACTURING CO.");
}

TEST_F(SysCtlTest, Directories) {
  struct Case {
    const char* what;
    std::map<int, std::string> items;
    std::map<std::string, std::string> env;
    std::string prog, fdbe, data, cmpg, temp;
  };
  // Item 18 is blank here, and items 50 and 59 carry their own backslash. The resulting paths must
  // equal those of the first case.
  const std::map<int, std::string> noUt = {{18, "  "}, {50, "FAS\\"}, {51, "PROG"}, {59, "FAS\\"}};
  const Case cases[] = {
      {"separator item UT", {}, {}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\",
       "C:\\FAS\\PROG\\", "C:\\FAS\\DATA\\"},
      {"no separator", noUt, {}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\",
       "C:\\FAS\\DATA\\"},
      {"other drives are relative", {{55, "D"}, {61, "E"}}, {}, "C:\\FAS\\PROG\\", "D:ENTITY\\", "E:\\DATA\\",
       "C:\\FAS\\PROG\\", "E:\\DATA\\"},
      {"WK gives the data drive", {}, {{"WK", "dx"}}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\", "d:\\DATA\\",
       "C:\\FAS\\PROG\\", "d:\\DATA\\"},
      {"WK that is no drive letter is ignored", {}, {{"WK", "/"}}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\",
       "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\", "C:\\FAS\\DATA\\"},
      {"common software", {{139, "Y"}, {87, "COM\\"}, {88, "PGM"}, {89, "N"}}, {}, "C:\\FAS\\PROG\\",
       "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "N:\\COM\\PGM\\", "C:\\FAS\\DATA\\"},
      {"common item with a leading blank is not in use", {{139, " Y"}, {89, "N"}}, {}, "C:\\FAS\\PROG\\",
       "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\", "C:\\FAS\\DATA\\"},
      {"TMP", {}, {{"TMP", "  /tmp"}}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\",
       "C:\\FAS\\PROG\\", "/tmp\\"},
      {"TEMP when TMP is empty", {}, {{"TEMP", "C:\\T\\"}}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\",
       "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\", "C:\\T\\"},
      {"TMP of 17 characters is taken", {}, {{"TMP", "/tmp/abcdefghijkl"}}, "C:\\FAS\\PROG\\",
       "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\", "/tmp/abcdefghijkl\\"},
      {"TMP of 18 characters falls back", {}, {{"TMP", "/tmp/abcdefghijklm"}}, "C:\\FAS\\PROG\\",
       "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "C:\\FAS\\PROG\\", "C:\\FAS\\DATA\\"},
      // A drive item that is no letter puts the drive "?" in its place, which
      // no path can be mapped to: never a host path, never the current
      // directory.
      {"program drive a host path", {{52, "/tmp"}}, {}, "?:\\FAS\\PROG\\", "C:ENTITY\\", "C:\\DATA\\",
       "?:\\FAS\\PROG\\", "C:\\DATA\\"},
      {"entity drive a host path", {{55, "/etc"}}, {}, "C:\\FAS\\PROG\\", "?:ENTITY\\", "C:\\FAS\\DATA\\",
       "C:\\FAS\\PROG\\", "C:\\FAS\\DATA\\"},
      {"data drive empty", {{61, ""}}, {}, "C:\\FAS\\PROG\\", "C:\\FAS\\ENTITY\\", "?:\\DATA\\",
       "C:\\FAS\\PROG\\", "?:\\DATA\\"},
      {"common drive of two letters", {{139, "Y"}, {87, "COM\\"}, {88, "PGM"}, {89, "NN"}}, {}, "C:\\FAS\\PROG\\",
       "C:\\FAS\\ENTITY\\", "C:\\FAS\\DATA\\", "?:\\COM\\PGM\\", "C:\\FAS\\DATA\\"},
  };
  for (const Case& c : cases) {
    Install(c.items, "", c.env);
    EXPECT_EQ(TXPROG(), c.prog) << c.what;
    EXPECT_EQ(TXFDBE(), c.fdbe) << c.what;
    EXPECT_EQ(TXDATA(), c.data) << c.what;
    EXPECT_EQ(TXCMPG(), c.cmpg) << c.what;
    // TMP comes first, then TEMP, then the data directory. Leading blanks are dropped and a
    // backslash is added unless the value ends in one. The limit is 17 characters: a longer value
    // is passed over, not cut.
    EXPECT_EQ(TXTEMP(), c.temp) << c.what;
  }
}

// The drive items of the directories, wherever they come from (the file or
// the common block's copy of it): the first one that is no letter is named.
TEST_F(SysCtlTest, DirectoryDriveItemsThatAreNoLetterAreNamed) {
  const struct {
    std::map<int, std::string> items;
    std::map<std::string, std::string> env;
    const char* fault;
  } cases[] = {
      {{}, {}, ""},
      {{{52, "/tmp"}}, {}, "System control item 52 (\"/tmp\") is not a drive letter."},
      {{{55, "/"}}, {}, "System control item 55 (\"/\") is not a drive letter."},
      {{{61, "/var"}}, {}, "System control item 61 (\"/var\") is not a drive letter."},
      {{{61, "/var"}}, {{"WK", "C"}}, ""},  // WK names the data drive instead
      {{{89, "/usr"}}, {}, ""},            // the common directory is not in use
      {{{89, "/usr"}, {139, "Y"}}, {}, "System control item 89 (\"/usr\") is not a drive letter."},
      {{{55, "1"}}, {}, "System control item 55 (\"1\") is not a drive letter."},
  };
  for (const auto& c : cases) {
    Install(c.items, "", c.env);
    // An empty text means that no drive in use is at fault. Otherwise the text quotes the item's
    // value; the case "1" shows that a single character is not enough, it has to be a letter.
    EXPECT_EQ(SysDirectoryFault(), c.fault);
  }
}

TEST_F(SysCtlTest, AControlFileThatCannotBeReadEndsTheProgram) {
  // A control file that leads out of the drive's directory cannot be opened.
  Install({}, "", {}, false);
  fs::create_symlink("/etc/hostname", Inst->Path("WSfdsc"));
  // If the search does not list the link, SYS would take the file as missing and return NULs
  // instead of ending the program, so there would be nothing to test.
  if (DosDir("??fdsc").empty()) GTEST_SKIP() << "the directory search does not list the link";
  // Unlike a missing file, one that is found but cannot be opened is fatal. EXPECT_EXIT runs the
  // call in a child process, so exit code 3 does not end the test run.
  EXPECT_EXIT(SYS(8), ::testing::ExitedWithCode(3), "PROGRAM EXCEPTION OCCURED IN TXSYSCIO");
}
