// DOS paths on the host file system.
#include <sys/stat.h>

#include "tests/platform/dos_fixture.h"

namespace {

using DosPaths = DosFixture;

TEST_F(DosPaths, MapsDrivesAndMatchesComponentsWithoutCase) {
  WriteFile(c / "FAS" / "DATA" / "FAABC.BTV", "x");
  WriteFile(work / "LOCAL.TXT", "x");
  struct Case {
    const char* dos;
    std::filesystem::path host;
  } cases[] = {
      {"C:\\FAS\\DATA\\FAABC.BTV", c / "FAS/DATA/FAABC.BTV"},
      {"c:\\fas\\data\\faabc.btv", c / "FAS/DATA/FAABC.BTV"},
      {"C:/fas/Data/FaAbc.btv", c / "FAS/DATA/FAABC.BTV"},
      {"C:FAS\\DATA\\", c / "FAS/DATA"},  // relative to the drive's root
      {"\\FAS\\DATA\\FAABC.BTV", c / "FAS/DATA/FAABC.BTV"},
      {"local.txt", work / "LOCAL.TXT"},
      {"C:\\FAS\\DATA\\New.Dat", c / "FAS/DATA/New.Dat"},  // new names keep their spelling
      {"N:\\REPORT.DAT  ", n / "REPORT.DAT"},             // trailing blanks ignored
      {"C:\\FAS\\.\\DATA\\\\FAABC.BTV", c / "FAS/DATA/FAABC.BTV"},
      {"/tmp\\WKDSPM01.TMP", "/tmp/WKDSPM01.TMP"},  // host path from TMP
  };
  for (const Case& k : cases) {
    std::string host;
    EXPECT_EQ(DosMapPath(k.dos, host), 0) << k.dos;
    EXPECT_EQ(host, k.host.string()) << k.dos;
  }
}

TEST_F(DosPaths, ExactSpellingWinsOverOtherCase) {
  WriteFile(c / "data.txt", "lower");
  WriteFile(c / "DATA.TXT", "upper");
  std::string host;
  ASSERT_EQ(DosMapPath("C:\\DATA.TXT", host), 0);
  EXPECT_EQ(host, (c / "DATA.TXT").string());
  ASSERT_EQ(DosMapPath("C:\\Data.Txt", host), 0);  // no exact: first in byte order
  EXPECT_EQ(host, (c / "DATA.TXT").string());
}

TEST_F(DosPaths, RefusesPathsThatLeaveTheDrive) {
  std::filesystem::create_directories(c / "FAS");
  WriteFile(root / "secret.txt", "s");
  std::filesystem::create_symlink(root, c / "OUT");
  // Dangling links: opening one would create its target, so where it points
  // decides, also through a chain of links and a link to a missing
  // directory's file.
  std::filesystem::create_symlink(root / "made-outside", c / "CALCTB95");
  std::filesystem::create_symlink(c / "CALCTB95", c / "HOP");
  std::filesystem::create_symlink("../nosuch/x", c / "REL");
  std::filesystem::create_symlink(c / "LOOP1", c / "LOOP2");
  std::filesystem::create_symlink(c / "LOOP2", c / "LOOP1");
  const char* refused[] = {
      "C:\\CALCTB95", "C:\\calctb95", "C:\\HOP", "C:\\REL", "C:\\LOOP1",
      "C:\\..\\secret.txt", "C:\\FAS\\..\\..\\secret.txt", "..\\secret.txt", "C:..",
      "C:\\OUT\\secret.txt",  // a link out of the drive
      "C:\\OUT",              "Q:\\X.DAT",  // unmapped drive
      "C:\\NOSUCH\\X.DAT",    "/tmp/../etc/passwd",
  };
  for (const char* p : refused) {
    std::string host = "unchanged";
    EXPECT_EQ(DosMapPath(p, host), DOSERR_PATH_NOT_FOUND) << p;
    EXPECT_EQ(host, "") << p;
  }
  std::string host;
  EXPECT_EQ(DosMapPath("", host), DOSERR_BAD_FILE_NAME);
  EXPECT_EQ(DosMapPath(std::string("C:\\A\0B", 6), host), DOSERR_BAD_FILE_NAME);
  EXPECT_EQ(DosMapPath("1:\\X", host), DOSERR_BAD_FILE_NAME);
}

// The files of the system opened through a dangling link out of the drive
// (the tables file, the trace file, a lock file): refused, and nothing is
// made where the link points.
TEST_F(DosPaths, DanglingLinksOutOfTheDriveCreateNothing) {
  for (const char* name : {"CALCTB95", "WKDSPM.TMP", "FA001.BTV.lck"}) {
    const std::filesystem::path target = root / (std::string("outside-") + name);
    std::filesystem::create_symlink(target, c / name);
    const int ch = DosFreeFile();
    for (const int mode : {DOS_BINARY, DOS_APPEND, DOS_OUTPUT}) {
      EXPECT_EQ(DosOpen(ch, std::string("C:\\") + name, mode, DOS_ACCESS_DEFAULT), DOSERR_PATH_NOT_FOUND) << name;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target))) << name;
    }
  }
  // A dangling link that stays within the drive is followed: the file is
  // made where it points.
  std::filesystem::create_symlink(c / "REAL.DAT", c / "ALIAS.DAT");
  const int ch = DosFreeFile();
  ASSERT_EQ(DosOpen(ch, "C:\\ALIAS.DAT", DOS_OUTPUT, DOS_ACCESS_DEFAULT), 0);
  DosClose(ch);
  EXPECT_TRUE(std::filesystem::exists(c / "REAL.DAT"));
}

TEST_F(DosPaths, LinksWithinTheDriveAreFollowed) {
  WriteFile(c / "REAL" / "A.DAT", "a");
  std::filesystem::create_symlink(c / "REAL", c / "ALIAS");
  std::string host;
  EXPECT_EQ(DosMapPath("C:\\alias\\a.dat", host), 0);
  EXPECT_EQ(host, (c / "ALIAS/A.DAT").string());
}

TEST_F(DosPaths, DriveMappingRules) {
  EXPECT_EQ(DosDriveDirectory('c'), c.string());
  EXPECT_EQ(DosDriveDirectory('N'), n.string());
  EXPECT_EQ(DosDriveDirectory('Q'), "");
  // Unset: C is the current directory, nothing else exists.
  unsetenv("FWD_DRIVES");
  EXPECT_EQ(DosDriveDirectory('C'), work.string());
  EXPECT_EQ(DosDriveDirectory('N'), "");
  // Listed without C: C stays the current directory.
  SetEnv("FWD_DRIVES", "N=" + n.string());
  EXPECT_EQ(DosDriveDirectory('C'), work.string());
  // A mapped directory that does not exist is a path not found, not a crash.
  SetEnv("FWD_DRIVES", "C=" + (root / "missing").string());
  std::string host;
  EXPECT_EQ(DosMapPath("C:\\X.DAT", host), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(DosOpen(1, "C:\\X.DAT", DOS_OUTPUT), DOSERR_PATH_NOT_FOUND);
}

TEST_F(DosPaths, RemoteDrivesFromTheSettingOrTheFileSystem) {
  SetEnv("FWD_REMOTE_DRIVES", "n;M");
  EXPECT_TRUE(DosDriveRemote(14));  // N
  EXPECT_TRUE(DosDriveRemote(13));  // M, listed though not mapped
  EXPECT_FALSE(DosDriveRemote(3));  // C: /tmp is local
  EXPECT_FALSE(DosDriveRemote(0));  // current drive is C
  EXPECT_FALSE(DosDriveRemote(17));  // Q: not mapped
  EXPECT_FALSE(DosDriveRemote(27));
  unsetenv("FWD_REMOTE_DRIVES");
  EXPECT_FALSE(DosDriveRemote(14));
}

}  // namespace
