// Whole runs of the report program on a small installation made by the
// test: directories under one temporary drive C, the system control file,
// the calculation tables file, an entity file, a common block with the
// report request, and stand-ins for the suite's print utility and report
// selection program that record how they were started.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_report_entity.h"
#include "tests/support/pgserver.h"
#include "platform/chain/common.h"
#include "util/util.h"

namespace reportfix {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The calculation tables file of the build (written from the table sources).
inline fs::path BuiltCalcTables() {
  const fs::path bin = FWD_BIN_DIR;
  for (const fs::path& dir : {bin.parent_path() / "data", bin})
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("CALCTB", 0) == 0) return e.path();
  return {};
}

struct RunResult {
  int exitCode = -1;
  std::string chainLog;   // one line per program started by the chain
  std::string report;     // the report data file, "" when missing
  bool reportExists = false;
  std::string screenLog;  // message and status lines
  std::string stderrText;
  CommonBlock handedOn;   // the common block the next program received
  std::string sys106;     // system control item 106 after the run
};

class Installation {
 public:
  fs::path root;
  std::string fileTag = "A";

  // With FWD_TEST_STORE=server (the second registration of these tests),
  // the entity directory C:\FAS\ENTITY lives on the test server, in a
  // schema of this installation's own; everything else stays on disk.
  std::unique_ptr<fwdtest::PgSchema> server;
  bool OnServer() const { return server != nullptr; }
  // FWD_DRIVES of the installation.
  std::string Drives() const {
    std::string d = "C=" + root.string();
    if (server) d += ";C:\\FAS\\ENTITY=pg:" + server->Conninfo;
    return d;
  }
  // The entity file's records as they are now (on disk: its bytes).
  std::string EntitySnapshot() const {
    if (!server) return ReadFile(EntityPath());
    std::string rows;
    server->Exec("SELECT string_agg(recno || ':' || encode(data, 'hex'), ',' ORDER BY recno) FROM \"FATST.BTV\"",
                 &rows);
    return rows;
  }

  explicit Installation(const std::string& name) {
    const char* store = std::getenv("FWD_TEST_STORE");
    if (store && std::string(store) == "server") {
      server = std::make_unique<fwdtest::PgSchema>();
      EXPECT_TRUE(server->Ready()) << "the test server for FWD_TEST_STORE=server";
    }
    root = fs::temp_directory_path() / ("fwd_e2e_report_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* d : {"FAS/PROG", "FAS/ENTITY", "FAS/DATA"}) fs::create_directories(root / d);
    WriteSysctl();
    const fs::path tables = BuiltCalcTables();
    if (!tables.empty()) fs::copy_file(tables, root / "FAS/PROG/CALCTB96", fs::copy_options::overwrite_existing);
    EXPECT_FALSE(tables.empty()) << "the build's calculation tables file";
    WriteNextProgram("spoolout", "SPOOLOUT");
    WriteNextProgram("outbatch", "OUTBATCH");
    request.ReportNo = "15";
    request.AssetFrom = CommonFixed("", 12);
    request.AssetTo = CommonFixed("ZZZZZZZZZZZZ", 12);
    request.OutputDevice = "2";
    request.Book1 = "FD";
    request.Book2 = "BK";
    request.Book3 = "AM";
    request.AsOfKind = "1";
    request.FileTag = fileTag;
    request.CopiesFlag = "0";
  }
  ~Installation() {
    if (!::testing::Test::HasFailure()) fs::remove_all(root);
  }

  ReportRequestType request;
  std::vector<std::pair<std::string, std::string>> env;  // set in the run's environment
  // Changes the common block the run starts with (after the request is in).
  std::function<void(CommonBlock&)> editCommon;

  // System control items: entity TST, tables suffix 96, program directory
  // C:\FAS\PROG\, entity directory C:\FAS\ENTITY\, data directory
  // C:\FAS\DATA\.
  void WriteSysctl(const std::string& wsid = "") {
    std::string block(3000, ' ');
    auto put = [&](int item, const std::string& v) { block.replace((item - 1) * 10, 10, CommonFixed(v, 10)); };
    put(7, "96");
    put(8, "TST");
    put(50, "FAS\\");
    put(51, "PROG");
    put(52, "C");
    put(53, "FAS\\");
    put(54, "ENTITY");
    put(55, "C");
    put(59, "FAS");
    put(60, "\\DATA");
    put(61, "C");
    WriteFile(root / ("01fdsc" + wsid), block);
  }

  void WriteNextProgram(const std::string& file, const std::string& name) {
    const fs::path p = root / "FAS/PROG" / file;
    WriteFile(p, "#!/bin/sh\necho " + name + " >> \"$FWD_TEST_CHAINLOG\"\ncp \"$FWD_COMMON\" \"$FWD_TEST_CHAINLOG.common\"\n");
    fs::permissions(p, fs::perms::owner_all);
  }

  fs::path EntityPath() const { return root / "FAS/ENTITY/FATST.BTV"; }
  fs::path ReportPath() const { return root / "FAS/DATA" / ("FWDS" + fileTag + ".DAT"); }

  // Builds the entity file through the record layer of this process.
  int BuildEntity(const EntitySpec& spec) {
    ::setenv("FWD_DRIVES", Drives().c_str(), 1);
    ResetFARecords();
    ResetEntityState();
    const int status = reportfix::BuildEntity("C:\\FAS\\ENTITY\\FATST.BTV", spec);
    ResetFARecords();
    ResetEntityState();
    return status;
  }

  // Starts the report program with the request; fileSizeLimit > 0 limits
  // the size of every file the run writes (a disk that fills); cpuSeconds
  // > 0 ends a run that would loop for ever.
  RunResult Run(long fileSizeLimit = 0, int cpuSeconds = 0) {
    RunResult r;
    const fs::path common = root / "COMMON.JSON";
    const fs::path chainLog = root / "chain.log";
    const fs::path screenLog = root / "screen.log";
    const fs::path errPath = root / "stderr.txt";
    fs::remove(chainLog);
    fs::remove(chainLog.string() + ".common");
    fs::remove(screenLog);
    CommonBlock block;
    CommonStartState(block);
    block.ReportRequest = request;
    if (editCommon) editCommon(block);
    std::string error;
    EXPECT_EQ(CommonWrite(common.string(), block, error), 0) << error;

    const std::string program = std::string(FWD_BIN_DIR) + "/fwdsched";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(root.c_str()) != 0) ::_exit(120);
      ::unsetenv("WSID");
      ::unsetenv("TESTFLAG");
      ::unsetenv("WK");
      ::unsetenv("FWD_KEYS");
      ::setenv("FWD_DRIVES", Drives().c_str(), 1);
      ::setenv("FWD_COMMON", common.c_str(), 1);
      ::setenv("FWD_SCREEN", "headless", 1);
      ::setenv("FWD_SCREEN_LOG", screenLog.c_str(), 1);
      ::setenv("FWD_CLOCK", "1996-03-15 10:20:30", 1);
      ::setenv("FWD_TEST_CHAINLOG", chainLog.c_str(), 1);
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      if (fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &lim);
      }
      if (cpuSeconds > 0) {
        struct rlimit lim = {static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
        ::setrlimit(RLIMIT_CPU, &lim);
      }
      if (!std::freopen(errPath.c_str(), "w", stderr)) ::_exit(121);
      if (!std::freopen("/dev/null", "w", stdout)) ::_exit(122);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.chainLog = ReadFile(chainLog);
    r.reportExists = fs::exists(ReportPath());
    r.report = ReadFile(ReportPath());
    r.screenLog = ReadFile(screenLog);
    r.stderrText = ReadFile(errPath);
    const std::string handed = ReadFile(chainLog.string() + ".common");
    if (!handed.empty()) {
      std::string err;
      EXPECT_EQ(CommonParse(handed, r.handedOn, err), 0) << err;
      r.sys106 = r.handedOn.SCARRAYBLK.substr(1050, 10);
    }
    const std::string sysctl = ReadFile(root / "01fdsc");
    if (sysctl.size() >= 1060 && handed.empty()) r.sys106 = sysctl.substr(1050, 10);
    return r;
  }
};

// The report's lines without their CR LF; every line must end with CR LF
// and hold at most 119 characters.
inline std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at byte " << start;
      lines.push_back(report.substr(start));
      break;
    }
    lines.push_back(report.substr(start, end - start));
    EXPECT_LE(lines.back().size(), 119u) << "line " << lines.size();
    start = end + 2;
  }
  return lines;
}

// Compares the report with tests/e2e/expected/<name>.txt line by line.
inline void ExpectReport(const std::string& report, const std::string& name) {
  const std::string expectedText = ReadFile(fs::path(FWD_SOURCE_DIR) / "tests/e2e/expected" / (name + ".txt"));
  ASSERT_FALSE(expectedText.empty()) << name;
  std::vector<std::string> expected;
  std::stringstream ss(expectedText);
  for (std::string l; std::getline(ss, l);) expected.push_back(l);
  const auto actual = ReportLines(report);
  const std::size_t n = std::max(expected.size(), actual.size());
  int shown = 0;
  for (std::size_t i = 0; i < n && shown < 10; ++i) {
    const std::string e = i < expected.size() ? expected[i] : "<missing>";
    const std::string a = i < actual.size() ? actual[i] : "<missing>";
    if (e != a) {
      ADD_FAILURE() << name << " line " << i + 1 << "\n expected: [" << e << "]\n   actual: [" << a << "]";
      ++shown;
    }
  }
}

}  // namespace reportfix
