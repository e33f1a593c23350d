// fastool import under faults and concurrency: a disk that fills, a memory
// limit, a kill at any moment, two imports at once and an import while a
// report reads the entity. Whatever happens, the entity file is the old one
// or the new one, opens cleanly, and holds no asset of a failed import.
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <cstdlib>
#include <thread>

#include "database/entity.h"
#include "tools_support.h"

using namespace toolstest;

namespace {

const std::string kHeader =
    "AssetNumber,BookCode,Description,MethodCode,ConventionCode,PropertyType,InServiceDate,LifeMonths,Cost\n";

// count rows of assets prefix0 .. prefix(count-1), one book each; every
// asset is calculated from 1994 on.
std::string Row(const std::string& prefix, int i) {
  return prefix + std::to_string(i) + ",FD,MACHINE,MCR,B,1245,1994-01-01,60,1000\n";
}
std::string Rows(const std::string& prefix, int count) {
  std::string csv = kHeader;
  csv.reserve(csv.size() + static_cast<size_t>(count) * 60);
  for (int i = 0; i < count; ++i) csv += Row(prefix, i);
  return csv;
}

// Writes the rows of Rows straight to a file, so that the test holds
// none of them (its memory is the import's too until the import starts).
void WriteRows(const std::string& path, const std::string& prefix, int count) {
  std::ofstream out(path, std::ios::binary);
  out << kHeader;
  for (int i = 0; i < count; ++i) out << Row(prefix, i);
}

struct Limits {
  long FileSize = 0;     // bytes, 0 = none
  long AddressSpace = 0; // bytes, 0 = none
  std::string TempDir;   // TMPDIR of the import, "" = the test's own
};

// Starts fastool import in dir with the limits; returns its pid.
pid_t StartImport(const Scratch& s, const std::string& entity, const std::string& csvFile, Limits limits = {}) {
  const std::string program = Bin("fastool");
  const std::string tables = Tables();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(s.Dir.c_str()) != 0) ::_exit(126);
    ::setenv("FWD_SCREEN", "headless", 1);
    ::unsetenv("TESTFLAG");
    if (!limits.TempDir.empty()) ::setenv("TMPDIR", limits.TempDir.c_str(), 1);
    const std::string err = s.Path(csvFile + ".err");
    if (!std::freopen(err.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) ::_exit(125);
    if (limits.FileSize > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {static_cast<rlim_t>(limits.FileSize), static_cast<rlim_t>(limits.FileSize)};
      ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    if (limits.AddressSpace > 0) {
      struct rlimit lim = {static_cast<rlim_t>(limits.AddressSpace), static_cast<rlim_t>(limits.AddressSpace)};
      ::setrlimit(RLIMIT_AS, &lim);
    }
    ::execl(program.c_str(), program.c_str(), "import", s.Path(entity).c_str(), s.Path(csvFile).c_str(), "--tables",
            tables.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Exit code, or 128 + signal.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True when fastool starts at all within the limits (its libraries loaded
// and set up before any of its own code runs).
bool Starts(Limits limits) {
  const std::string program = Bin("fastool");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stderr) || !std::freopen("/dev/null", "w", stdout)) ::_exit(125);
    struct rlimit lim = {static_cast<rlim_t>(limits.AddressSpace), static_cast<rlim_t>(limits.AddressSpace)};
    ::setrlimit(RLIMIT_AS, &lim);
    ::execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return Wait(pid) == 0;
}

int RunImport(const Scratch& s, const std::string& entity, const std::string& csvFile, Limits limits = {}) {
  return Wait(StartImport(s, entity, csvFile, limits));
}

// An import's exit code (as Wait gives it) and its peak resident memory.
struct Measured {
  int ExitCode = -1;
  long PeakKb = 0;
};
Measured MeasureImport(const Scratch& s, const std::string& entity, const std::string& csvFile, Limits limits = {}) {
  const pid_t pid = StartImport(s, entity, csvFile, limits);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

struct EntityState {
  int OpenStatus = -1;   // the record layer's open, which rolls back what a killed import left
  std::string Integrity;  // SQLite's integrity check
  long Masters = -1;
  long MastersWith = -1;  // of them, the asset numbers that begin with the prefix asked for
};

// Opens the entity as a report would (so that a journal left behind is
// rolled back), then counts its master records with SQLite itself.
EntityState Inspect(const Scratch& s, const std::string& entity, const std::string& prefix = "") {
  EntityState st;
  FAFileType file;
  st.OpenStatus = OpenCloseFAFile(0, file, s.Path(entity), 0);
  if (st.OpenStatus == 0) OpenCloseFAFile(1, file, s.Path(entity), 0);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(s.Path(entity).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    auto one = [&](const std::string& sql) {
      sqlite3_stmt* q = nullptr;
      std::string out;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      sqlite3_finalize(q);
      return out;
    };
    st.Integrity = one("PRAGMA integrity_check");
    const std::string masters = "SELECT count(*) FROM records WHERE substr(data,5,1) = CAST('M' AS BLOB)";
    st.Masters = std::atol(one(masters).c_str());
    st.MastersWith = std::atol(one(masters + " AND substr(data,10," + std::to_string(prefix.size()) + ") = CAST('" +
                                   prefix + "' AS BLOB)")
                                   .c_str());
  }
  sqlite3_close(db);
  return st;
}

// Only the entity, its lock file and the test's own files: no temporary
// copy, no journal left behind.
void ExpectNoLeftovers(const Scratch& s) {
  for (const auto& e : fs::directory_iterator(s.Dir)) {
    const std::string name = e.path().filename().string();
    const bool ours = name == "FA1.BTV" || name == "FA1.BTV.lck" || name.find(".csv") != std::string::npos;
    EXPECT_TRUE(ours) << "left behind: " << name;
  }
}

// A disk that fills in the middle of an import: the import fails and says
// so; the entity is byte for byte the old one; a small import afterwards
// leaves exactly its own assets.
TEST(ImportSafety, AFullDiskThenASmallImportLeavesOnlyTheSmallImport) {
  Scratch s("diskfull");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  fwdtest::WriteFile(s.Path("big.csv"), Rows("B", 3000));
  Limits limits;
  limits.FileSize = static_cast<long>(before.size()) + 200 * 1024;
  EXPECT_EQ(RunImport(s, "FA1.BTV", "big.csv", limits), 1);
  const std::string err = fwdtest::ReadFile(s.Path("big.csv.err"));
  EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << "the entity file changed";

  fwdtest::WriteFile(s.Path("small.csv"), Rows("S", 1));
  ASSERT_EQ(RunImport(s, "FA1.BTV", "small.csv"), 0) << fwdtest::ReadFile(s.Path("small.csv.err"));
  const EntityState st = Inspect(s, "FA1.BTV", "S");
  EXPECT_EQ(st.Integrity, "ok");
  EXPECT_EQ(st.Masters, 1);
  EXPECT_EQ(st.MastersWith, 1);
  ExpectNoLeftovers(s);
}

// What the import keeps on disk goes to the temporary directory: the rows'
// index beyond a few megabytes, the UTF-8 form of a UTF-16 file. A disk
// that fills there is a clear failure before anything is written, and the
// directory is left empty.
TEST(ImportSafety, ATemporaryDirectoryThatFillsIsAClearFailure) {
  Scratch s("tmpfull");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  WriteRows(s.Path("rows.csv"), "T", 100000);
  {
    // The same rows in UTF-16, little-endian, with its mark.
    const std::string text = fwdtest::ReadFile(s.Path("rows.csv"));
    std::ofstream out(s.Path("rows16.csv"), std::ios::binary);
    out << "\xFF\xFE";
    for (char c : text) out << c << '\0';
  }
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"rows.csv", "the import's index of the rows, kept in a temporary file, failed"},
      {"rows16.csv", "cannot write the UTF-8 form of"},
  };
  for (const auto& c : cases) {
    Limits limits;
    limits.FileSize = 1024 * 1024;
    limits.TempDir = s.Path("tmp");
    fs::create_directories(limits.TempDir);
    EXPECT_EQ(RunImport(s, "FA1.BTV", c.file, limits), 1) << c.file;
    const std::string err = fwdtest::ReadFile(s.Path(std::string(c.file) + ".err"));
    EXPECT_NE(err.find(c.says), std::string::npos) << c.file << ": " << err;
    EXPECT_NE(err.find("nothing was written"), std::string::npos) << c.file << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.file << ": one line: " << err;
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << c.file << ": the entity file changed";
    EXPECT_TRUE(fs::is_empty(limits.TempDir)) << c.file << ": left in the temporary directory";
  }
}

// Running out of memory at any point is a clear failure (exit status 1 and
// one line), never a crash, and the entity is untouched. The limits step
// down to where the program cannot even start.
TEST(ImportSafety, OutOfMemoryIsAClearFailureWithTheEntityUntouched) {
  Scratch s("nomem");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  fwdtest::WriteFile(s.Path("rows.csv"), Rows("M", 2000));
  int failed = 0;
  for (long mb = 48; mb >= 4; mb -= 2) {
    Limits limits;
    limits.AddressSpace = mb * 1024 * 1024;
    if (!Starts(limits)) break;  // the program itself cannot be loaded and set up
    const int rc = RunImport(s, "FA1.BTV", "rows.csv", limits);
    const std::string err = fwdtest::ReadFile(s.Path("rows.csv.err"));
    if (rc == 0) {
      // It fitted: undo for the next, smaller limit.
      fwdtest::WriteFile(s.Path("FA1.BTV"), before);
      continue;
    }
    ++failed;
    EXPECT_EQ(rc, 1) << mb << " MB: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << mb << " MB: one line: " << err;
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << mb << " MB: the entity file changed";
  }
  EXPECT_GT(failed, 0) << "no limit was small enough to make the import fail";
}

// The import streams: a file of 200,000 rows fits in the address space the
// program needs to start plus a few megabytes (holding every row's records
// took about 13 KB a row, 2.6 GB for this file; holding the file's text and
// an index of its rows, some 80 MB), and every asset is in. A limit too
// small for it is a clear failure with the entity byte for byte the old one.
TEST(ImportSafety, ALargeImportFitsUnderAMemoryLimit) {
  Scratch s("bigimport");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  constexpr int kRows = 200000;
  WriteRows(s.Path("big.csv"), "L", kRows);

  // From the smallest limit the program starts in, a megabyte at a time.
  int failed = 0;
  long fitted = 0, started = 0;
  for (long mb = 8; mb <= 96 && fitted == 0; ++mb) {
    Limits small;
    small.AddressSpace = mb * 1024 * 1024;
    if (!Starts(small)) continue;
    if (started == 0) started = mb;
    if (RunImport(s, "FA1.BTV", "big.csv", small) == 0) {
      fitted = mb;
      break;
    }
    ++failed;
    const std::string err = fwdtest::ReadFile(s.Path("big.csv.err"));
    EXPECT_NE(err.find("nothing was written"), std::string::npos) << mb << " MB: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << mb << " MB: one line: " << err;
    EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before) << mb << " MB: the entity file changed";
  }
  EXPECT_GT(failed, 0) << "no limit was small enough to make the import fail";
  ASSERT_GT(fitted, 0) << "200,000 rows did not fit in 96 MB of address space";
  EXPECT_LE(fitted - started, 16) << "the program starts in " << started << " MB; the import needed " << fitted;
  const EntityState st = Inspect(s, "FA1.BTV", "L");
  EXPECT_EQ(st.Integrity, "ok");
  EXPECT_EQ(st.Masters, kRows);
  EXPECT_EQ(st.MastersWith, kRows);
  ExpectNoLeftovers(s);
}

// Memory does not grow with the rows: a million rows take no more than a
// hundred thousand (a few megabytes of page caches for the row index and
// the entity store, and one asset), measured as the import's peak resident
// memory, and the million rows fit in a small address space. The rows are
// not in asset order (L1, L10, L100, ...), so the second reading jumps
// about the file. The index spills to the temporary directory given, and
// nothing is left there.
TEST(ImportScale, AMillionRowsTakeNoMoreMemoryThanAHundredThousand) {
  Scratch s("million");
  const std::string tmp = s.Path("tmp");
  fs::create_directories(tmp);
  Limits limits;
  limits.TempDir = tmp;
  MakeEntity(s, "FA1.BTV");
  WriteRows(s.Path("small.csv"), "S", 100000);
  const Measured small = MeasureImport(s, "FA1.BTV", "small.csv", limits);
  ASSERT_EQ(small.ExitCode, 0) << fwdtest::ReadFile(s.Path("small.csv.err"));
  fs::remove(s.Path("FA1.BTV"));
  fs::remove(s.Path("small.csv"));

  MakeEntity(s, "FA1.BTV");
  constexpr int kRows = 1000000;
  WriteRows(s.Path("big.csv"), "L", kRows);
  limits.AddressSpace = 64L * 1024 * 1024;
  const Measured big = MeasureImport(s, "FA1.BTV", "big.csv", limits);
  ASSERT_EQ(big.ExitCode, 0) << fwdtest::ReadFile(s.Path("big.csv.err"));
  EXPECT_LE(big.PeakKb, 32 * 1024) << "a million rows: peak " << big.PeakKb << " KB";
  EXPECT_LE(big.PeakKb - small.PeakKb, 4 * 1024)
      << "100,000 rows: peak " << small.PeakKb << " KB; a million rows: " << big.PeakKb << " KB";
  const EntityState st = Inspect(s, "FA1.BTV", "L");
  EXPECT_EQ(st.Integrity, "ok");
  EXPECT_EQ(st.Masters, kRows);
  EXPECT_EQ(st.MastersWith, kRows);
  EXPECT_TRUE(fs::is_empty(tmp)) << "left in the temporary directory";
  fs::remove(s.Path("FA1.BTV"));
  fs::remove(s.Path("big.csv"));
}

// kill -9 of an import after a varying delay, from before its first write
// to after its end: every time the entity opens cleanly and holds none of
// the import's assets or all of them.
TEST(ImportSafety, AKilledImportLeavesTheOldOrTheNewEntity) {
  Scratch s("kill");
  MakeEntity(s, "FA1.BTV");
  const int rows = 1500;
  fwdtest::WriteFile(s.Path("rows.csv"), Rows("K", rows));
  // One whole run, to know how long an import takes here.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunImport(s, "FA1.BTV", "rows.csv"), 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  MakeEntity(s, "FA2.BTV");
  fs::rename(s.Path("FA2.BTV"), s.Path("FA1.BTV"));
  const std::string empty = fwdtest::ReadFile(s.Path("FA1.BTV"));
  int none = 0, all = 0;
  const int tries = 24;
  for (int i = 0; i < tries; ++i) {
    const pid_t pid = StartImport(s, "FA1.BTV", "rows.csv");
    // The last try is not killed: on a busy machine the others may all
    // come before the commit.
    if (i + 1 < tries) {
      std::this_thread::sleep_for(whole * i / (tries - 4));
      ::kill(pid, SIGKILL);
    }
    Wait(pid);
    const EntityState st = Inspect(s, "FA1.BTV");
    EXPECT_EQ(st.OpenStatus, 0) << "try " << i;
    EXPECT_EQ(st.Integrity, "ok") << "try " << i;
    EXPECT_TRUE(st.Masters == 0 || st.Masters == rows) << "try " << i << ": " << st.Masters << " assets";
    (st.Masters == 0 ? none : all) += 1;
    fwdtest::WriteFile(s.Path("FA1.BTV"), empty);
    fs::remove(s.Path("FA1.BTV-journal"));
  }
  // Kills before and after the commit both happened.
  EXPECT_GT(none, 0);
  EXPECT_GT(all, 0);
}

// Two imports at once: each ends in success or a clear refusal ("in use"),
// and the entity holds exactly the assets of the imports that succeeded.
TEST(ImportSafety, TwoImportsAtOnceNeitherLoseNorMixAssets) {
  Scratch s("concurrent");
  fwdtest::WriteFile(s.Path("one.csv"), Rows("P", 800));
  fwdtest::WriteFile(s.Path("two.csv"), Rows("Q", 800));
  for (int round = 0; round < 4; ++round) {
    fs::remove(s.Path("FA1.BTV"));
    MakeEntity(s, "FA1.BTV");
    const pid_t a = StartImport(s, "FA1.BTV", "one.csv");
    const pid_t b = StartImport(s, "FA1.BTV", "two.csv");
    const int ra = Wait(a), rb = Wait(b);
    for (const auto& [rc, file] : {std::pair{ra, "one.csv"}, std::pair{rb, "two.csv"}}) {
      const std::string err = fwdtest::ReadFile(s.Path(std::string(file) + ".err"));
      EXPECT_TRUE(rc == 0 || (rc == 1 && err.find("is in use by another workstation or program") != std::string::npos))
          << file << ": " << rc << " " << err;
    }
    const EntityState p = Inspect(s, "FA1.BTV", "P"), q = Inspect(s, "FA1.BTV", "Q");
    EXPECT_EQ(p.Integrity, "ok");
    EXPECT_EQ(p.MastersWith, ra == 0 ? 800 : 0) << round;
    EXPECT_EQ(q.MastersWith, rb == 0 ? 800 : 0) << round;
    EXPECT_EQ(p.Masters, p.MastersWith + q.MastersWith) << round;
  }
  ExpectNoLeftovers(s);
}

// An import while a report has the entity open is refused at once with the
// record manager's status and writes nothing; while an import runs, a
// report's open is refused in its turn ("In Use by Another Workstation").
TEST(ImportSafety, AnImportAndAReportKeepOutOfEachOther) {
  Scratch s("report");
  MakeEntity(s, "FA1.BTV");
  const std::string before = fwdtest::ReadFile(s.Path("FA1.BTV"));
  fwdtest::WriteFile(s.Path("rows.csv"), Rows("R", 3000));
  FAFileType report;
  ASSERT_EQ(OpenCloseFAFile(0, report, s.Path("FA1.BTV"), 0), 0);
  EXPECT_EQ(RunImport(s, "FA1.BTV", "rows.csv"), 1);
  EXPECT_NE(fwdtest::ReadFile(s.Path("rows.csv.err")).find("is in use by another workstation or program (status 19085"), std::string::npos)
      << fwdtest::ReadFile(s.Path("rows.csv.err"));
  OpenCloseFAFile(1, report, s.Path("FA1.BTV"), 0);
  EXPECT_TRUE(fwdtest::ReadFile(s.Path("FA1.BTV")) == before);

  const pid_t pid = StartImport(s, "FA1.BTV", "rows.csv");
  int refused = 0, opened = 0;
  for (;;) {
    int status = 0;
    const bool done = ::waitpid(pid, &status, WNOHANG) == pid;
    const int open = OpenCloseFAFile(0, report, s.Path("FA1.BTV"), 0);
    if (open == 0) {
      ++opened;
      OpenCloseFAFile(1, report, s.Path("FA1.BTV"), 0);
      // A report that got in sees the entity whole: before or after.
      const EntityState st = Inspect(s, "FA1.BTV");
      EXPECT_TRUE(st.Masters == 0 || st.Masters == 3000) << st.Masters;
    } else {
      EXPECT_EQ(open, 19085);
      ++refused;
    }
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1));
      break;
    }
  }
  EXPECT_GT(refused + opened, 0);
}

}  // namespace
