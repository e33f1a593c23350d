// The throwaway database server of a test run (scripts/pgtest.sh, started by
// the ctest fixture fwd_pg before the tests and stopped after them), and a
// fresh schema per test so that tests running at once never meet.
//
//   fwdtest::PgSchema db;                 // skips the test when there is no server
//   if (!db.Ready()) return;              // (GTEST_SKIP has been called)
//   setenv("FWD_DRIVES", ("C=" + root + ";C:\\=pg:" + db.Conninfo).c_str(), 1);
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#ifndef FWD_PG_DIR
#define FWD_PG_DIR "/nonexistent"
#endif

namespace fwdtest {

inline std::string PgReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Why there is no server ("" when there is one).
inline std::string PgAbsentReason() {
  const std::string dir = FWD_PG_DIR;
  std::ifstream absent(dir + "/absent");
  if (absent) return PgReadLine(dir + "/absent");
  return "";
}

// The server's base connection string ("" when it is not running).
inline std::string PgBaseConninfo() { return PgReadLine(std::string(FWD_PG_DIR) + "/conninfo"); }
inline std::string PgPassword() { return PgReadLine(std::string(FWD_PG_DIR) + "/password"); }
// The directory of the server's socket.
inline std::string PgSocketDir() { return PgReadLine(std::string(FWD_PG_DIR) + "/cluster"); }

// Runs SQL on the server as the test user, in the schema when given; true on success.
inline bool PgExec(const std::string& conninfo, const std::string& sql, std::string* firstValue = nullptr) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(c, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) ADD_FAILURE() << "SQL failed: " << sql << ": " << PQresultErrorMessage(r);
    if (ok && firstValue) *firstValue = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
  } else {
    ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(c);
  }
  PQfinish(c);
  return ok;
}

// A schema of its own for one test; Conninfo reaches the server with it as
// the search path and with an application name of its own.
class PgSchema {
 public:
  std::string Name;
  std::string Conninfo;

  PgSchema() {
    const std::string why = PgAbsentReason();
    if (!why.empty()) {
      skipped_ = true;
      return;
    }
    const std::string base = PgBaseConninfo();
    if (base.empty()) {
      ADD_FAILURE() << "the test server is not running (ctest starts it: the fixture fwd_pg, scripts/pgtest.sh)";
      return;
    }
    static std::atomic<int> n{0};
    Name = "t" + std::to_string(getpid()) + "_" + std::to_string(n++);
    if (!PgExec(base, "DROP SCHEMA IF EXISTS " + Name + " CASCADE; CREATE SCHEMA " + Name)) return;
    Conninfo = base + " options='-c search_path=" + Name + "' application_name=" + Name;
    ready_ = true;
  }
  ~PgSchema() {
    if (ready_) PgExec(PgBaseConninfo(), "DROP SCHEMA IF EXISTS " + Name + " CASCADE");
  }
  bool Ready() const { return ready_; }
  bool Skipped() const { return skipped_; }
  // SQL in this schema.
  bool Exec(const std::string& sql, std::string* firstValue = nullptr) const {
    return PgExec(Conninfo, sql, firstValue);
  }
  // Ends the sessions that the programs under test hold in this schema.
  bool DropSessions() const {
    return PgExec(PgBaseConninfo(),
                  "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + Name +
                      "' AND pid <> pg_backend_pid()");
  }

 private:
  bool ready_ = false;
  bool skipped_ = false;
};

}  // namespace fwdtest

// Skips the test when the server binaries are absent (the message says so).
#define FWD_NEED_SERVER(schema)                                                 \
  do {                                                                          \
    if ((schema).Skipped()) GTEST_SKIP() << fwdtest::PgAbsentReason();          \
    ASSERT_TRUE((schema).Ready());                                              \
  } while (0)
