// The keyed-file stores, on real SQLite files and on the test run's database
// server: operations, key order, the automatic record number, locks between
// processes and files that are not ours. The store-independent cases run on
// both stores with the same expected answers.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include "platform/recordmanager/pgstore.h"

#include "tests/database/dbfixture.h"
#include "tests/support/pgserver.h"

namespace {

// A small file: 20-byte records; key 0 the record number (bytes 1-4), key 1
// bytes 5-8 unique and modifiable, key 2 bytes 9-10 + 11-12 segmented with
// duplicates.
std::string SmallSpec() {
  std::string spec = BuildFileSpec(20, 2, 1, 1, 0);
  spec += BuildKeySpec(5, 4, 0, 1, 0, 0);
  spec += BuildKeySpec(9, 2, 1, 1, 0, 1);
  spec += BuildKeySpec(11, 2, 1, 1, 0, 0);
  return spec;
}

std::string Rec(const std::string& k1, const std::string& k2, const std::string& rest = "........") {
  std::string r(4, '\0');
  r += k1 + k2 + rest;
  r.resize(20, '.');
  return r;
}

class RecordManagerTest : public DbTest {
 protected:
  std::string Pos = std::string(128, ' ');
  std::string Path = "C:\\SMALL.BTV";

  int Call(int op, std::string& data, std::string& key, int keyNumber) {
    int len = static_cast<int>(data.size());
    int st = RMCall(op, Pos, data.empty() ? nullptr : data.data(), len, key, keyNumber);
    if (st == 0 && len <= static_cast<int>(data.size())) data.resize(static_cast<size_t>(len));
    return st;
  }
  int Create(const std::string& spec, int mode = -1) {
    std::string data = spec, key = Path + " ";
    std::string scratch(128, ' ');
    int len = static_cast<int>(data.size());
    return RMCall(14, scratch, data.data(), len, key, mode);
  }
  int Open(int mode = 0) {
    std::string none, key = Path + " ";
    Pos.assign(128, ' ');
    return Call(0, none, key, mode);
  }
  int Insert(const std::string& rec) {
    std::string data = rec, key;
    return Call(2, data, key, 1);
  }
  // Get and return the record's key-1 bytes (or "" on failure).
  std::string Get(int op, std::string key, int keyNumber, int* status = nullptr) {
    std::string data(64, '\0');
    int st = Call(op, data, key, keyNumber);
    if (status) *status = st;
    return st == 0 ? data.substr(4, 4) : "";
  }
  void MakeFile() {
    ASSERT_EQ(Create(SmallSpec()), 0);
    ASSERT_EQ(Open(), 0);
    for (const char* k : {"CCCC", "AAAA", "DDDD", "BBBB"}) ASSERT_EQ(Insert(Rec(k, "x1y1")), 0);
  }
};

// The same cases on either store: "file" (SQLite files on drive C) or
// "server" (drive C's root mapped to a schema of the test server).
class EitherStoreTest : public RecordManagerTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::unique_ptr<fwdtest::PgSchema> Db;
  void SetUp() override {
    RecordManagerTest::SetUp();
    if (std::string(GetParam()) == "server") {
      Db = std::make_unique<fwdtest::PgSchema>();
      FWD_NEED_SERVER(*Db);
      setenv("FWD_DRIVES", ("C=" + Root + ";C:\\=pg:" + Db->Conninfo).c_str(), 1);
    }
  }
  void TearDown() override {
    RecordManagerTest::TearDown();
    Db.reset();
  }
};
INSTANTIATE_TEST_SUITE_P(Stores, EitherStoreTest, ::testing::Values("file", "server"));

TEST_P(EitherStoreTest, KeyedAndSequentialReadsFollowByteOrder) {
  MakeFile();
  struct Case {
    int op;
    const char* key;
    const char* found;
    int status;
  } cases[] = {
      {5, "BBBB", "BBBB", 0},  {5, "BBBA", "", 4},     {8, "BBBB", "CCCC", 0}, {9, "BBBB", "BBBB", 0},
      {9, "BBBC", "CCCC", 0},  {10, "BBBB", "AAAA", 0}, {11, "BBBB", "BBBB", 0}, {8, "DDDD", "", 9},
      {10, "AAAA", "", 9},     {12, "", "AAAA", 0},     {13, "", "DDDD", 0},
  };
  for (const Case& c : cases) {
    int st = -1;
    EXPECT_EQ(Get(c.op, c.key, 1, &st), c.found) << "op " << c.op << " key " << c.key;
    EXPECT_EQ(st, c.status) << "op " << c.op << " key " << c.key;
  }
  // Next and previous continue from the current record along the key.
  EXPECT_EQ(Get(9, "B", 1), "BBBB");
  EXPECT_EQ(Get(6, "", 1), "CCCC");
  EXPECT_EQ(Get(6, "", 1), "DDDD");
  int st = 0;
  EXPECT_EQ(Get(6, "", 1, &st), "");
  EXPECT_EQ(st, 9);
  EXPECT_EQ(Get(7, "", 1), "CCCC");
  // A different key number for get next is refused.
  EXPECT_EQ(Get(6, "", 2, &st), "");
  EXPECT_EQ(st, 7);
}

TEST_P(EitherStoreTest, AutomaticRecordNumberIsWrittenAndOrdersKeyZero) {
  MakeFile();
  std::string data(20, '\0'), key;
  ASSERT_EQ(Call(12, data, key, 0), 0);
  uint32_t first = 0;
  std::memcpy(&first, data.data(), 4);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(data.substr(4, 4), "CCCC");  // inserted first
  data.assign(20, '\0');
  ASSERT_EQ(Call(6, data, key, 0), 0);
  EXPECT_EQ(data.substr(4, 4), "AAAA");
  EXPECT_EQ(key, std::string("\x02\0\0\0", 4));
}

TEST_P(EitherStoreTest, DuplicatesOnlyWhereTheKeyAllowsThem) {
  MakeFile();
  EXPECT_EQ(Insert(Rec("AAAA", "zzzz")), 5);
  // Key 2 (segmented, duplicates): all four share "x1y1"; walking it gives
  // them in insertion order.
  std::string seen;
  std::string k = "x1y1";
  seen += Get(5, k, 2);
  for (int i = 0; i < 3; ++i) seen += Get(6, "", 2);
  EXPECT_EQ(seen, "CCCCAAAADDDDBBBB");
}

TEST_P(EitherStoreTest, UpdateChangesAModifiableKeyOnly) {
  MakeFile();
  ASSERT_EQ(Get(5, "AAAA", 1), "AAAA");
  std::string data = Rec("EEEE", "x1y1"), key;
  data[0] = 2;  // its record number
  EXPECT_EQ(Call(3, data, key, 1), 0);
  EXPECT_EQ(Get(13, "", 1), "EEEE");
  // The record number (key 0) is not modifiable.
  data[0] = 9;
  EXPECT_EQ(Call(3, data, key, 1), 10);
}

TEST_F(RecordManagerTest, CreateRefusesAnExistingFileWhenAsked) {
  ASSERT_EQ(Create(SmallSpec()), 0);
  std::string before = ReadHostFile(Host("SMALL.BTV"));
  EXPECT_EQ(Create(SmallSpec(), -1), 59);
  EXPECT_EQ(ReadHostFile(Host("SMALL.BTV")), before);
}

TEST_P(EitherStoreTest, CreateRefusesAnExistingFileWhenAskedAndReplacesItOtherwise) {
  MakeFile();
  ResetRMState();
  EXPECT_EQ(Create(SmallSpec(), -1), 59);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Get(12, "", 1), "AAAA");
  ResetRMState();
  EXPECT_EQ(Create(SmallSpec(), 0), 0);
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(12, "", 1, &st), "");
  EXPECT_EQ(st, 9);
}

// Reads along a key come in batches: a walk longer than a batch sees every
// record once, in key order, and a write through the open is seen by the
// next read.
TEST_P(EitherStoreTest, LongWalksAndReadsAfterWritesSeeEveryRecordInOrder) {
  ASSERT_EQ(Create(SmallSpec()), 0);
  ASSERT_EQ(Open(), 0);
  const int n = 700;
  for (int i = 0; i < n; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "%04d", (i * 37) % n);
    ASSERT_EQ(Insert(Rec(k, i % 2 ? "x1y1" : "x2y2")), 0);
  }
  int st = 0;
  std::string prev = Get(12, "", 1, &st);
  ASSERT_EQ(st, 0);
  int count = 1;
  for (;;) {
    std::string k = Get(6, "", 1, &st);
    if (st != 0) break;
    EXPECT_LT(prev, k);
    prev = k;
    ++count;
  }
  EXPECT_EQ(st, 9);
  EXPECT_EQ(count, n);
  // Key 2 has duplicates: the walk keeps insertion order inside a value.
  count = 0;
  std::string k2 = "x1y1";
  Get(5, k2, 2, &st);
  while (st == 0) {
    ++count;
    Get(6, "", 2, &st);
  }
  EXPECT_EQ(count, n);
  // Equal reads of every other record, then a change seen at once.
  for (int i = 0; i < n; i += 2) {
    char k[8];
    std::snprintf(k, sizeof k, "%04d", i);
    EXPECT_EQ(Get(5, k, 1, &st), k);
  }
  EXPECT_EQ(Get(5, "0100", 1), "0100");
  std::string data(20, '\0'), key = "0100";
  ASSERT_EQ(Call(5, data, key, 1), 0);
  data.replace(4, 4, "0100");
  data.replace(12, 8, "CHANGED!");
  ASSERT_EQ(Call(3, data, key, 1), 0);
  data.assign(20, '\0');
  key = "0100";
  ASSERT_EQ(Call(5, data, key, 1), 0);
  EXPECT_EQ(data.substr(12, 8), "CHANGED!");
  ASSERT_EQ(Insert(Rec("0100", "x1y1")), 5);
  ASSERT_EQ(Insert(Rec("9999", "x1y1")), 0);
  EXPECT_EQ(Get(13, "", 1), "9999");
  EXPECT_EQ(Get(8, "0699", 1), "9999");
}

TEST_P(EitherStoreTest, BadCallsAnswerAStatus) {
  MakeFile();
  std::string data(20, '\0');
  std::string longKey(256, 'A');
  EXPECT_EQ(Call(5, data, longKey, 1), 21);
  std::string key = "AAAA";
  EXPECT_EQ(Call(5, data, key, 7), 6);
  EXPECT_EQ(Call(77, data, key, 1), 1);
  std::string shortPos(10, ' ');
  int len = 20;
  EXPECT_EQ(RMCall(5, shortPos, data.data(), len, key, 1), 23);
  // A data buffer too short for the record.
  std::string tiny(5, '\0');
  key = "AAAA";
  EXPECT_EQ(Call(5, tiny, key, 1), 22);
  // A closed file.
  std::string none;
  EXPECT_EQ(Call(1, none, key, 0), 0);
  EXPECT_EQ(Call(5, data, key, 1), 3);
  // Outside the mapped drives, and missing.
  Path = "Q:\\NOWHERE.BTV";
  EXPECT_EQ(Open(), 12);
  Path = "C:\\..\\ESCAPE.BTV";
  EXPECT_EQ(Open(), 12);
  Path = "C:\\MISSING.BTV";
  EXPECT_EQ(Open(), 12);
}

TEST_F(RecordManagerTest, FilesThatAreNotOursAnswer30AndStayUnchanged) {
  // A text file, an empty file, an SQLite file of someone else's, and a
  // truncated copy of one of ours.
  WriteHostFile(Host("TEXT.BTV"), "this is not a database\n");
  WriteHostFile(Host("EMPTY.BTV"), "");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Host("OTHER.BTV").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE records(x); INSERT INTO records VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  MakeFile();
  ResetRMState();
  std::string ours = ReadHostFile(Host("SMALL.BTV"));
  WriteHostFile(Host("TRUNC.BTV"), ours.substr(0, ours.size() / 2));
  WriteHostFile(Host("GARBLED.BTV"), ours.substr(0, 100) + std::string(ours.size() - 100, '\x5a'));

  for (const char* name : {"TEXT.BTV", "EMPTY.BTV", "OTHER.BTV", "TRUNC.BTV", "GARBLED.BTV"}) {
    std::string before = ReadHostFile(Host(name));
    Path = std::string("C:\\") + name;
    int st = Open();
    EXPECT_TRUE(st == 30 || st == 2) << name << " answered " << st;
    EXPECT_EQ(RMOpenFileCount(), 0) << name;
    EXPECT_EQ(ReadHostFile(Host(name)), before) << name;
  }
}

// Files made to look like ours: each is refused with 30 before anything
// opens it for writing, and no byte of it (nor of its log) changes, nor does
// a lock file appear beside it. A database in WAL mode whose log still
// holds rows: an open for writing would merge the log into it. A "records"
// that is a view over a huge recursive query: refused before any row is
// read, at once. A records table of another shape, and one of ours with a
// trigger added.
TEST_F(RecordManagerTest, ForeignFilesAreLookedAtWithoutBeingWritten) {
  MakeFile();
  ResetRMState();
  const std::string ours = ReadHostFile(Host("SMALL.BTV"));
  auto make = [&](const std::string& name, const std::string& sql, bool keepOpen = false) -> sqlite3* {
    WriteHostFile(Host(name), ours);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(Host(name).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << name;
    if (keepOpen) return db;
    sqlite3_close(db);
    return nullptr;
  };
  make("VIEW.BTV",
       "DROP TABLE records; CREATE VIEW records AS WITH RECURSIVE n(recno) AS (SELECT 1 UNION ALL "
       "SELECT recno + 1 FROM n) SELECT recno, randomblob(512) AS data FROM n;");
  make("SHAPE.BTV", "DROP TABLE records; CREATE TABLE records(recno INTEGER PRIMARY KEY, data TEXT, more BLOB);");
  make("TRIGGER.BTV", "CREATE TRIGGER t AFTER INSERT ON records BEGIN DELETE FROM records; END;");
  // The WAL database stays open elsewhere, so that its log is not merged
  // on close and holds the last rows.
  sqlite3* wal = make("WAL.BTV",
                      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                      "INSERT INTO fwd_meta VALUES('note', zeroblob(100));",
                      true);
  for (const char* name : {"VIEW.BTV", "SHAPE.BTV", "TRIGGER.BTV", "WAL.BTV"}) {
    const std::string before = ReadHostFile(Host(name));
    const std::string beforeLog = ReadHostFile(Host(std::string(name) + "-wal"));
    Path = std::string("C:\\") + name;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(), 30) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
    EXPECT_EQ(RMOpenFileCount(), 0) << name;
    EXPECT_TRUE(ReadHostFile(Host(name)) == before) << name;
    EXPECT_TRUE(ReadHostFile(Host(std::string(name) + "-wal")) == beforeLog) << name;
    EXPECT_FALSE(std::filesystem::exists(Host(std::string(name) + ".lck"))) << name;
  }
  EXPECT_FALSE(ReadHostFile(Host("WAL.BTV-wal")).empty()) << "the log held rows";
  sqlite3_close(wal);
}

TEST_F(RecordManagerTest, AStoredRecordOfTheWrongLengthIsReportedAndPassedOver) {
  MakeFile();
  ResetRMState();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Host("SMALL.BTV").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE records SET data = substr(data, 1, 8) WHERE recno = 4", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(5, "AAAA", 1), "AAAA");
  Get(6, "", 1, &st);  // BBBB, shortened
  EXPECT_EQ(st, 2);
  EXPECT_EQ(Get(6, "", 1), "CCCC");
}

TEST_P(EitherStoreTest, RecordLocksAreSeenByAnotherProcess) {
  MakeFile();
  ResetRMState();
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    if (Open() != 0) return false;
    int st = 0;
    return Get(205, "BBBB", 1, &st) == "BBBB";  // single no-wait lock
  }));
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(205, "BBBB", 1, &st), "");
  EXPECT_EQ(st, 84);
  EXPECT_EQ(Get(405, "BBBB", 1, &st), "");
  EXPECT_EQ(st, 84);
  // Reading without a lock is allowed, changing it is not.
  EXPECT_EQ(Get(5, "BBBB", 1), "BBBB");
  std::string data = Rec("BBBB", "x1y1"), key;
  data[0] = 4;
  EXPECT_EQ(Call(3, data, key, 1), 84);
  // Another record is free.
  EXPECT_EQ(Get(205, "CCCC", 1), "CCCC");
  child.Finish();
  // The lock vanished with the process (the server sees a session end a
  // moment after the process: the waiting variant).
  EXPECT_EQ(Get(105, "BBBB", 1), "BBBB");
}

TEST_P(EitherStoreTest, ExclusiveOpenLocksOutOtherOpensUntilReset) {
  MakeFile();
  ResetRMState();
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return Open(-4) == 0; }));
  EXPECT_EQ(Open(0), 85);
  EXPECT_EQ(RMOpenFileCount(), 0);
  child.Finish();
  EXPECT_EQ(Open(0), 0);

  // Within one process, a second open of the same file is another
  // workstation's view: the exclusive open is refused while it is open, and
  // a reset releases it.
  std::string pos1 = Pos;
  EXPECT_EQ(Open(-4), 85);
  std::string none, key;
  Pos = pos1;
  EXPECT_EQ(Call(28, none, key, 0), 0);
  EXPECT_EQ(RMOpenFileCount(), 0);
  EXPECT_EQ(Open(-4), 0);
}

// A lock file that exists but may not be written: the file opens for
// reading, the locks of other opens are still seen, and what cannot be held
// (an exclusive open, a record lock) is refused as access denied (46), never
// answered as "locked" by nobody. The child works as an unprivileged user
// when the tests run as root (who may write anything).
TEST_F(RecordManagerTest, ALockFileThatCannotBeWrittenStillShowsOthersLocks) {
  MakeFile();
  ASSERT_EQ(Get(205, "BBBB", 1), "BBBB");  // held by this process
  ::chmod(Root.c_str(), 0777);
  ::chmod(Host("SMALL.BTV").c_str(), 0666);
  ::chmod(Host("SMALL.BTV.lck").c_str(), 0444);
  ChildProcess child;
  const bool ok = child.Start([&] {
    ResetRMState();
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    if (::open(Host("SMALL.BTV.lck").c_str(), O_RDWR) >= 0) return false;  // still writable
    if (Open(0) != 0) return false;
    int st = 0;
    std::string data = Rec("BBBB", "x1y1");
    Get(5, "BBBB", 1, &st);
    if (st != 0) return false;
    data[0] = 2;
    std::string key;
    if (Call(3, data, key, 1) != 84) return false;  // the parent's lock is seen
    Get(205, "CCCC", 1, &st);
    if (st != 46) return false;
    std::string first = Pos;
    if (Open(-4) != 46) return false;
    Pos = first;
    return Get(5, "DDDD", 1) == "DDDD";
  });
  EXPECT_TRUE(ok);
  child.Finish();
}

// The lock file goes through the drive mapping: a link in its place that
// leads out of the drive (dangling or not) refuses the open, and nothing is
// made where it points.
TEST_F(RecordManagerTest, ALockFileLinkOutOfTheDriveRefusesTheOpen) {
  MakeFile();
  ResetRMState();
  const std::string outside = Root + "-outside.lck";
  ::unlink(outside.c_str());
  ::unlink(Host("SMALL.BTV.lck").c_str());
  ASSERT_EQ(::symlink(outside.c_str(), Host("SMALL.BTV.lck").c_str()), 0);
  EXPECT_EQ(Open(0), 46);
  EXPECT_EQ(RMOpenFileCount(), 0);
  struct stat st {};
  EXPECT_NE(::lstat(outside.c_str(), &st), 0);
}

// Where no lock file can be made (a directory that may not be written), a
// shared open still reads; an exclusive open and record locks are refused.
TEST_F(RecordManagerTest, WithoutALockFileOnlySharedOpensGoOn) {
  MakeFile();
  ResetRMState();
  ::unlink(Host("SMALL.BTV.lck").c_str());
  ::chmod(Root.c_str(), 0555);
  ChildProcess child;
  const bool ok = child.Start([&] {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    if (Open(-4) != 46) return false;
    if (Open(0) != 0) return false;
    int st = 0;
    Get(205, "BBBB", 1, &st);
    return st == 46 && Get(5, "CCCC", 1) == "CCCC";
  });
  ::chmod(Root.c_str(), 0755);
  EXPECT_TRUE(ok);
  child.Finish();
}

// ---------- the server store only ----------

class ServerStoreTest : public RecordManagerTest {
 protected:
  fwdtest::PgSchema Db;
  void UseServer(const std::string& conninfo) {
    setenv("FWD_DRIVES", ("C=" + Root + ";C:\\=pg:" + conninfo).c_str(), 1);
  }
  std::string Said;  // the store's messages after the calls of Capture
  template <class F>
  void Capture(F body) {
    body();
    Said += PgStoreMessage() + "\n";
  }
};

TEST_F(ServerStoreTest, TablesThatAreNotOursAnswer30AndStayUnchanged) {
  FWD_NEED_SERVER(Db);
  UseServer(Db.Conninfo);
  // No catalog at all, then a catalog without the file, a catalog row over
  // a table of the wrong shape, and a catalog row of another format.
  ASSERT_TRUE(Db.Exec("CREATE TABLE \"OTHER.BTV\"(x int); INSERT INTO \"OTHER.BTV\" VALUES(1)"));
  Path = "C:\\OTHER.BTV";
  Capture([&] { EXPECT_EQ(Open(), 30); });
  EXPECT_NE(Said.find("OTHER.BTV"), std::string::npos) << Said;
  EXPECT_EQ(Create(SmallSpec(), 0), 30);  // never replaced
  EXPECT_EQ(Create(SmallSpec(), -1), 59);
  Path = "C:\\SMALL.BTV";
  MakeFile();
  ResetRMState();
  ASSERT_TRUE(Db.Exec("INSERT INTO fwd_files VALUES('SHAPE.BTV', 'FWDSCHED record manager 1', "
                      "(SELECT spec FROM fwd_files WHERE name = 'SMALL.BTV'));"
                      "CREATE TABLE \"SHAPE.BTV\"(recno int, data text);"
                      "INSERT INTO fwd_files VALUES('FORMAT.BTV', 'something else', ''::bytea);"
                      "CREATE TABLE \"FORMAT.BTV\"(recno bigint, data bytea)"));
  for (const char* name : {"OTHER.BTV", "SHAPE.BTV", "FORMAT.BTV"}) {
    Path = std::string("C:\\") + name;
    EXPECT_EQ(Open(), 30) << name;
    EXPECT_EQ(RMOpenFileCount(), 0) << name;
  }
  std::string count;
  ASSERT_TRUE(Db.Exec("SELECT count(*) FROM \"OTHER.BTV\"", &count));
  EXPECT_EQ(count, "1");
  // Names the server cannot hold as they are.
  Path = "C:\\" + std::string(64, 'A');
  EXPECT_EQ(Open(), 11);
  Path = "C:\\";
  EXPECT_EQ(Open(), 11);
}

TEST_F(ServerStoreTest, AStoredRecordOfTheWrongLengthIsReportedAndPassedOver) {
  FWD_NEED_SERVER(Db);
  UseServer(Db.Conninfo);
  MakeFile();
  ResetRMState();
  ASSERT_TRUE(Db.Exec("UPDATE \"SMALL.BTV\" SET data = substr(data, 1, 8) WHERE recno = 4"));
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(5, "AAAA", 1), "AAAA");
  Get(6, "", 1, &st);  // BBBB, shortened
  EXPECT_EQ(st, 2);
  EXPECT_EQ(Get(6, "", 1), "CCCC");
}

// A server that cannot be reached, a wrong or missing password, a password
// in the connection string: the open answers a status, the message names
// the server and never holds a password.
TEST_F(ServerStoreTest, ConnectionFailuresAnswerAStatusAndNameTheServer) {
  FWD_NEED_SERVER(Db);
  const std::string password = fwdtest::PgPassword();
  const std::string pwUser = "host=" + fwdtest::PgSocketDir() + " dbname=fwd user=fwdpw";
  const std::string pgpass = Host("pgpass");
  struct Case {
    std::string conninfo;
    std::string passfileLine;  // "" = no password file
    int status;
    const char* shown;
  } cases[] = {
      {"host=" + Root + " dbname=fwd user=fwd", "", 2, Root.c_str()},
      {pwUser, "*:*:*:fwdpw:wrong-" + password, 46, "fwdpw"},
      {pwUser, "", 46, "fwdpw"},
      {pwUser + " password=" + password, "", 46, "password file"},
      {"host=" + fwdtest::PgSocketDir() + " dbname=nosuchdb user=fwd", "", 2, "nosuchdb"},
      {pwUser, "*:*:*:fwdpw:" + password, 12, ""},  // the right password: reached, no such file
  };
  for (const Case& c : cases) {
    if (!c.passfileLine.empty()) {
      WriteHostFile(pgpass, c.passfileLine + "\n");
      chmod(pgpass.c_str(), 0600);
      setenv("PGPASSFILE", pgpass.c_str(), 1);
    } else {
      setenv("PGPASSFILE", Host("none").c_str(), 1);
    }
    UseServer(c.conninfo);
    Said.clear();
    Capture([&] { EXPECT_EQ(Open(), c.status) << c.conninfo; });
    EXPECT_EQ(RMOpenFileCount(), 0);
    EXPECT_NE(Said.find(c.shown), std::string::npos) << Said;
    EXPECT_EQ(Said.find(password), std::string::npos) << Said;
    EXPECT_EQ(PgStoreMessage().find(password), std::string::npos);
  }
  unsetenv("PGPASSFILE");
}

// The connection dropped in the middle of a walk, and a statement that runs
// into the server's statement timeout: a status, the run goes on to a clean
// close, and a write that did not happen is not half there.
TEST_F(ServerStoreTest, ADroppedConnectionAndAStatementTimeoutAnswerAStatus) {
  FWD_NEED_SERVER(Db);
  UseServer(Db.Conninfo);
  MakeFile();
  ASSERT_EQ(Get(12, "", 1), "AAAA");
  ASSERT_TRUE(Db.DropSessions());
  int st = 0;
  Capture([&] {
    // The batch already read may still answer; writes and later reads
    // reach the server and find it gone.
    for (int i = 0; i < 5 && st == 0; ++i) Get(6, "", 1, &st);
    EXPECT_EQ(st, 2);
  });
  Capture([&] { EXPECT_EQ(Insert(Rec("EEEE", "x1y1")), 2); });
  EXPECT_NE(Said.find("lost the connection"), std::string::npos) << Said;
  EXPECT_NE(Said.find("database server"), std::string::npos) << Said;
  std::string none, key;
  EXPECT_EQ(Call(1, none, key, 0), 0);
  EXPECT_EQ(RMOpenFileCount(), 0);

  // A statement timeout while another session holds the table.
  UseServer(Db.Conninfo + " options='-c search_path=" + Db.Name + " -c statement_timeout=200'");
  ASSERT_EQ(Open(), 0);
  PGconn* holder = PQconnectdb(Db.Conninfo.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, "BEGIN; LOCK TABLE \"SMALL.BTV\" IN ACCESS EXCLUSIVE MODE"));
  Said.clear();
  Capture([&] {
    EXPECT_EQ(Get(5, "BBBB", 1, &st), "");
    EXPECT_EQ(st, 2);
    EXPECT_EQ(Insert(Rec("EEEE", "x1y1")), 2);
  });
  EXPECT_NE(Said.find("statement timeout"), std::string::npos) << Said;
  PQclear(PQexec(holder, "ROLLBACK"));
  PQfinish(holder);
  EXPECT_EQ(Get(5, "BBBB", 1), "BBBB");
  EXPECT_EQ(Get(5, "EEEE", 1, &st), "");
  EXPECT_EQ(st, 4);
}

// Two workstations on one server file: a record locked by one is refused
// to the other's no-wait lock, waited for by its wait lock, and the waiting
// one gets it once the holder lets go.
TEST_F(ServerStoreTest, AWaitingLockGetsTheRecordWhenTheOtherWorkstationLetsGo) {
  FWD_NEED_SERVER(Db);
  UseServer(Db.Conninfo);
  MakeFile();
  ResetRMState();
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return Open() == 0 && Get(205, "BBBB", 1) == "BBBB"; }));
  ASSERT_EQ(Open(), 0);
  int st = 0;
  EXPECT_EQ(Get(205, "BBBB", 1, &st), "");
  EXPECT_EQ(st, 84);
  // The child lets go a moment after the waiting lock has begun.
  std::thread release([&] {
    usleep(300 * 1000);
    child.Finish();
  });
  EXPECT_EQ(Get(105, "BBBB", 1, &st), "BBBB");
  EXPECT_EQ(st, 0);
  release.join();
}

// A transaction on one open: its reads see one snapshot while another open
// (another workstation's view) writes; after the end the write is seen, an
// insert inside the transaction joins it, and begin or end out of turn is
// refused without changing anything.
TEST_P(EitherStoreTest, ATransactionReadsOneSnapshotAndLetsWritersInAfterItsEnd) {
  MakeFile();
  const std::string reader = Pos;
  ASSERT_EQ(Open(), 0);
  const std::string writer = Pos;
  std::string none, key;
  auto as = [&](const std::string& pos, int op) {
    Pos = pos;
    std::string k;
    return Call(op, none, k, 0);
  };

  EXPECT_EQ(as(reader, 20), 1);  // end without a begin
  EXPECT_EQ(as(reader, 21), 1);  // abort without a begin
  EXPECT_EQ(as(reader, 19), 0);
  EXPECT_EQ(as(reader, 19), 1);  // a second begin
  EXPECT_EQ(Get(5, "AAAA", 1), "AAAA");  // the snapshot starts with the first read

  // The writer's insert either waits for the reader's shared lock and gives
  // up (85, a rollback journal) or goes in beside it (a write-ahead log);
  // either way the reader still reads the snapshot it started with.
  Pos = writer;
  const int during = Insert(Rec("EEEE", "x1y1"));
  EXPECT_TRUE(during == 0 || during == 85) << during;
  Pos = reader;
  int st = 0;
  EXPECT_EQ(Get(5, "EEEE", 1, &st), "");
  EXPECT_EQ(st, 4);
  EXPECT_EQ(as(reader, 20), 0);

  // After the end the writer gets in, and the reader sees its record (on
  // the server, once the read snapshot is RM_PG_BATCH_MS old: a transaction
  // that only reads shares it with the reads before it).
  Pos = writer;
  if (during != 0) {
    EXPECT_EQ(Insert(Rec("EEEE", "x1y1")), 0);
  }
  if (Db) usleep((RM_PG_BATCH_MS + 50) * 1000);
  Pos = reader;
  EXPECT_EQ(Get(5, "EEEE", 1), "EEEE");

  // An insert inside a transaction is part of it: an abort takes it back,
  // an end keeps it.
  EXPECT_EQ(as(reader, 19), 0);
  Pos = reader;
  EXPECT_EQ(Insert(Rec("FFFF", "x1y1")), 0);
  EXPECT_EQ(as(reader, 21), 0);
  Pos = reader;
  EXPECT_EQ(Get(5, "FFFF", 1, &st), "");
  EXPECT_EQ(as(reader, 19), 0);
  Pos = reader;
  EXPECT_EQ(Insert(Rec("FFFF", "x1y1")), 0);
  EXPECT_EQ(as(reader, 20), 0);
  Pos = writer;
  EXPECT_EQ(Get(5, "FFFF", 1), "FFFF");

  // A transaction left open is taken back when the file is closed.
  EXPECT_EQ(as(reader, 19), 0);
  Pos = reader;
  EXPECT_EQ(Insert(Rec("GGGG", "x1y1")), 0);
  EXPECT_EQ(as(reader, 1), 0);
  Pos = writer;
  EXPECT_EQ(Get(5, "GGGG", 1, &st), "");
  EXPECT_EQ(st, 4);
}

// A transaction on a server file: its writes appear together at its end or
// not at all; a duplicate key inside it answers 5 and the rest still
// commits; another workstation sees nothing before the end.
TEST_F(ServerStoreTest, TransactionsCommitTogetherOrNotAtAll) {
  FWD_NEED_SERVER(Db);
  UseServer(Db.Conninfo);
  MakeFile();
  std::string none, key;
  auto count = [&] {
    std::string n;
    Db.Exec("SELECT count(*) FROM \"SMALL.BTV\"", &n);
    return n;
  };
  EXPECT_EQ(Call(20, none, key, 0), 1);  // no transaction to end
  ASSERT_EQ(Call(19, none, key, 0), 0);
  EXPECT_EQ(Call(19, none, key, 0), 1);
  ASSERT_EQ(Insert(Rec("EEEE", "x1y1")), 0);
  EXPECT_EQ(Insert(Rec("AAAA", "x1y1")), 5);
  ASSERT_EQ(Insert(Rec("FFFF", "x1y1")), 0);
  EXPECT_EQ(count(), "4");  // another session sees none of it yet
  ASSERT_EQ(Call(21, none, key, 0), 0);
  EXPECT_EQ(count(), "4");
  int st = 0;
  EXPECT_EQ(Get(5, "EEEE", 1, &st), "");
  EXPECT_EQ(st, 4);
  ASSERT_EQ(Call(19, none, key, 0), 0);
  ASSERT_EQ(Insert(Rec("EEEE", "x1y1")), 0);
  EXPECT_EQ(Insert(Rec("AAAA", "x1y1")), 5);
  ASSERT_EQ(Insert(Rec("FFFF", "x1y1")), 0);
  ASSERT_EQ(Call(20, none, key, 0), 0);
  EXPECT_EQ(count(), "6");
  // Record numbers go on after the ones handed out.
  std::string data(20, '\0');
  key.clear();
  ASSERT_EQ(Call(13, data, key, 0), 0);
  uint32_t last = 0;
  std::memcpy(&last, data.data(), 4);
  ASSERT_EQ(Insert(Rec("GGGG", "x1y1")), 0);
  data.assign(20, '\0');
  ASSERT_EQ(Call(13, data, key, 0), 0);
  uint32_t next = 0;
  std::memcpy(&next, data.data(), 4);
  EXPECT_GT(next, last);
}

}  // namespace
