// The fixed-asset records on a real entity file: every kind round-trips
// through Put and Get, the byte layout on disk, the comparison and lock
// codes, and the readings of old or damaged records.
#include <sqlite3.h>

#include <climits>

#include "tests/database/dbfixture.h"
#include "util/numtext.h"
#include "util/util.h"

namespace {

class RecordsTest : public DbTest {
 protected:
  const std::string Path = "C:\\FAXYZ.BTV";
  int16_t Slot = 0;
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_EQ(CreateEntityFile(Path, 1), 0);
    ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, -1), 0);
    Slot = FAFile.Slot;
  }
  // The stored bytes of the record with key 1 = key, read behind the
  // record layer's back.
  std::string StoredRecord(const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Host("FAXYZ.BTV").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM records WHERE substr(data,5,17) = ?1", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW)
      out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  void OverwriteStored(const std::string& key, int pos, const std::string& bytes) {
    std::string rec = StoredRecord(key);
    rec.replace(static_cast<size_t>(pos - 1), bytes.size(), bytes);
    sqlite3* db = nullptr;
    sqlite3_open(Host("FAXYZ.BTV").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE records SET data = ?2 WHERE substr(data,5,17) = ?1", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
};

std::string Right(const std::string& s, int width) {
  return s.size() >= static_cast<size_t>(width) ? s : std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

enum Size { Negative, Zero, Largest };

// The in-memory text a packed field holds for an amount of the given size,
// in the form a read produces: right-justified, no leading zeros, a point
// only with decimal places in two-place mode.
template <class R>
std::string AmountText(const FAField<R>& f, Size size, int setting) {
  const bool point = setting != 0 && f.Places > 0;
  int intDigits = point ? std::min(2 * f.Len - 1 - f.Places, f.Unpacked - 1 - f.Places)
                        : std::min(2 * f.Len - 1, static_cast<int>(f.Unpacked));
  std::string t;
  if (size == Zero) {
    t = point ? "." + std::string(static_cast<size_t>(f.Places), '0') : "";
  } else if (size == Negative) {
    t = point ? "-1." + std::string(static_cast<size_t>(f.Places), '5') : f.Unpacked > 2 ? "-15" : "-5";
  } else {
    t = std::string(static_cast<size_t>(intDigits), '9');
    if (point) t += "." + std::string(static_cast<size_t>(f.Places), '9');
  }
  return Right(Right(t, f.Unpacked), f.Width);
}

// Fills every field of a record from its layout table.
template <class R>
void Fill(R& rec, Size size, int setting, int seed) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    switch (f.Enc) {
      case FAEnc::TXT: {
        std::string t;
        for (int c = 0; c < f.Len; ++c) t += static_cast<char>('A' + (seed + i + c) % 26);
        rec.*f.Text = t;
        break;
      }
      case FAEnc::PKD: (rec.*f.Amount).SetText(AmountText(f, size, setting)); break;
      case FAEnc::I32:
        if (i == 0) break;  // RecordNumber: assigned on insert
        rec.*f.Int32 = size == Negative ? -12345678 - i : size == Zero ? 0 : INT32_MAX; break;
      case FAEnc::I16: rec.*f.Int16 = static_cast<int16_t>(size == Negative ? -1234 - i : size == Zero ? 0 : 32767); break;
      case FAEnc::FIL: break;
    }
  }
}

template <class R>
void ExpectSameFields(const R& a, const R& b, const char* what) {
  const FALayout<R>& layout = FALayoutOf<R>();
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    if (f.Enc == FAEnc::FIL || std::string(f.Name) == "RecordNumber") continue;
    if (f.Text) {
      EXPECT_EQ(a.*f.Text, b.*f.Text) << layout.KindName << "." << f.Name << " " << what;
    }
    if (f.Amount) {
      EXPECT_EQ((a.*f.Amount).Text(), (b.*f.Amount).Text()) << layout.KindName << "." << f.Name << " " << what;
    }
    if (f.Int32) {
      EXPECT_EQ(a.*f.Int32, b.*f.Int32) << layout.KindName << "." << f.Name << " " << what;
    }
    if (f.Int16) {
      EXPECT_EQ(a.*f.Int16, b.*f.Int16) << layout.KindName << "." << f.Name << " " << what;
    }
  }
}

template <class R>
void SetKeyFields(R& rec, int n) {
  rec.RecordClass = FALayoutOf<R>().RecordClass;
  rec.SubType = FALayoutOf<R>().SubType;
  rec.BookCode = "FD";
  rec.AssetNumber = "ASSET" + std::to_string(100000 + n) + " ";
}

// Put, then get by the same key into a fresh buffer: the same fields.
template <class R, class Put, class Get>
void RoundTrip(int16_t& slot, R& shared, Put put, Get get, int& n) {
  for (int setting : {0, 2}) {
    for (Size size : {Negative, Zero, Largest}) {
      DecimalPlacesSetting = setting ? "2" : "0";
      R written;
      Fill(written, size, setting, n);
      SetKeyFields(written, n++);
      shared = written;
      ASSERT_EQ(put(slot), 0) << FALayoutOf<R>().KindName;
      shared = R{};
      SetKeyFields(shared, n - 1);
      ASSERT_EQ(get(slot), 0) << FALayoutOf<R>().KindName;
      std::string what = "setting " + std::to_string(setting) + " size " + std::to_string(size);
      ExpectSameFields(written, shared, what.c_str());
    }
  }
}

TEST_F(RecordsTest, EveryKindRoundTrips) {
  int n = 0;
  RoundTrip(Slot, FAHeader, [](int16_t& s) { return PutFAHeader(s, FAHeader, 2, 1); },
            [](int16_t& s) { return GetFAHeader(s, FAHeader, "=", 0, 1); }, n);
  RoundTrip(Slot, FABook, [](int16_t& s) { return PutFABook(s, FABook, 2, 1); },
            [](int16_t& s) { return GetFABook(s, FABook, "=", 0, 1); }, n);
  RoundTrip(Slot, FAMasterAsset, [](int16_t& s) { return PutFAMasterAsset(s, FAMasterAsset, 2, 1); },
            [](int16_t& s) { return GetFAMasterAsset(s, FAMasterAsset, "=", 0, 1); }, n);
  RoundTrip(Slot, FAMethAsset, [](int16_t& s) { return PutFAMethAsset(s, 2, 1); },
            [](int16_t& s) { return GetFAMethAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FA280FAsset, [](int16_t& s) { return PutFA280FAsset(s, 2, 1); },
            [](int16_t& s) { return GetFA280FAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FARetAsset, [](int16_t& s) { return PutFARetAsset(s, 2, 1); },
            [](int16_t& s) { return GetFARetAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FAITCAsset, [](int16_t& s) { return PutFAITCAsset(s, 2, 1); },
            [](int16_t& s) { return GetFAITCAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FALaserAsset, [](int16_t& s) { return PutFALaserAsset(s, 2, 1); },
            [](int16_t& s) { return GetFALaserAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FAUPAsset, [](int16_t& s) { return PutFAUPAsset(s, 2, 1); },
            [](int16_t& s) { return GetFAUPAsset(s, "=", 0, 1); }, n);
  RoundTrip(Slot, FAADRAsset, [](int16_t& s) { return PutFAADRAsset(s, 2, 1); },
            [](int16_t& s) { return GetFAADRAsset(s, "=", 0, 1); }, n);
}

// Every layout covers exactly bytes 1..512 without overlaps except the
// gaps the layouts leave (written as zero bytes).
template <class R>
void CheckLayout(int expectedEnd) {
  const FALayout<R>& layout = FALayoutOf<R>();
  int next = 1;
  for (int i = 0; i < layout.Count; ++i) {
    const FAField<R>& f = layout.Fields[i];
    EXPECT_GE(f.Pos, next) << layout.KindName << "." << f.Name << " overlaps the field before";
    next = f.Pos + f.Len;
  }
  EXPECT_EQ(next - 1, expectedEnd) << layout.KindName;
}

TEST_F(RecordsTest, LayoutsEndWhereTheRecordsEnd) {
  CheckLayout<FAHeaderRec>(512);
  CheckLayout<FABookRec>(130);
  CheckLayout<FAMasterAssetRec>(511);
  CheckLayout<FAMethAssetRec>(367);
  CheckLayout<FA280FAssetRec>(193);
  CheckLayout<FARetAssetRec>(362);
  CheckLayout<FAITCAssetRec>(311);
  CheckLayout<FALaserAssetRec>(493);
  CheckLayout<FAUPAssetRec>(159);
  CheckLayout<FAADRAssetRec>(434);
}

TEST_F(RecordsTest, MethodRecordBytesOnDisk) {
  DecimalPlacesSetting = "2";
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "A1          ";
  FAMethAsset.YearDepr = "     -1234.56";
  FAMethAsset.Cost = "       1234.5";
  FAMethAsset.InServiceDate = 7041996;
  FAMethAsset.YearInLife = -2;
  ASSERT_EQ(PutFAMethAsset(Slot, 2, 1), 0);
  const std::string rec = StoredRecord("A01FDA1          ");
  ASSERT_EQ(rec.size(), 512u);
  EXPECT_EQ(rec.substr(211, 7), std::string("\x00\x00\x00\x01\x23\x45\x6d", 7));  // byte 212
  EXPECT_EQ(rec.substr(149, 7), std::string("\x00\x00\x00\x01\x23\x45\x0f", 7));  // 150: digits 123450
  EXPECT_EQ(rec.substr(139, 4), std::string("\xcc\x73\x6b\x00", 4));              // 140: 7041996
  EXPECT_EQ(rec.substr(301, 2), std::string("\xfe\xff", 2));                      // 302: -2
  EXPECT_EQ(rec.substr(92, 45), std::string(45, ' '));                            // filler 93..137
  EXPECT_EQ(rec.substr(341, 2), "  ");                                              // 342, 343: allowance flags
  EXPECT_EQ(rec.substr(353, 7), std::string("\x00\x00\x00\x00\x00\x00\x0f", 7));  // 354: no allowance
  EXPECT_EQ(rec.substr(367), std::string(512 - 367, '\0'));                       // not covered
  EXPECT_EQ(rec.substr(4, 17), "A01FDA1          ");
}

TEST_F(RecordsTest, WalkingTheMasterRecords) {
  DecimalPlacesSetting = "2";
  FAHeaderRec h;
  ASSERT_EQ(PutEntityHeader(Slot, h), 0);
  for (const char* a : {"300", "100", "200"}) {
    FAMasterAssetRec m;
    m.Description = std::string("Asset ") + a;
    ASSERT_EQ(PutEntityMaster(Slot, m, a), 0);
  }
  BuildAssetBook ab;
  ASSERT_EQ(PutAssetBook(Slot, "100", "FD", ab), 0);

  FAMasterAssetRec m;
  m.RecordClass = "M";
  m.SubType = "01";
  m.BookCode = "  ";
  m.AssetNumber = std::string(12, ' ');
  std::vector<std::string> seen;
  int st = GetFAMasterAsset(Slot, m, "F", 0, 1);
  while (st == 0 && m.RecordClass == "M") {
    seen.push_back(QPTRIM(m.AssetNumber));
    st = GetFAMasterAsset(Slot, m, ">", 0, 1);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"100", "200", "300"}));
  EXPECT_EQ(st, BSTAT_END_OF_FILE);
  // The failed get left the last record read.
  EXPECT_EQ(QPTRIM(m.AssetNumber), "300");
  // Get next after the last master record also ends the file.
  m.AssetNumber = "300         ";
  ASSERT_EQ(GetFAMasterAsset(Slot, m, "=", 0, 1), 0);
  EXPECT_EQ(GetFAMasterAsset(Slot, m, "+", 0, 1), BSTAT_END_OF_FILE);
  // Lowercase "l" is "last".
  m.AssetNumber = "250         ";
  ASSERT_EQ(GetFAMasterAsset(Slot, m, "l", 0, 1), 0);
  EXPECT_EQ(QPTRIM(m.AssetNumber), "200");
}

TEST_F(RecordsTest, KeyOnlyAndFailedGetsLeaveTheRecordAlone) {
  DecimalPlacesSetting = "2";
  BuildAssetBook ab;
  ab.Meth.Cost = "     10000.00";
  ASSERT_EQ(PutAssetBook(Slot, "A1", "FD", ab), 0);
  FAMethAsset = FAMethAssetRec{};
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "A1          ";
  FAMethAsset.Cost = "marker";
  EXPECT_EQ(GetFAMethAsset(Slot, "=", 5, 1), 0);
  EXPECT_EQ(FAMethAsset.Cost, "marker");
  FAMethAsset.AssetNumber = "A2          ";
  EXPECT_EQ(GetFAMethAsset(Slot, "=", 0, 1), BSTAT_KEY_NOT_FOUND);
  EXPECT_EQ(FAMethAsset.Cost, "marker");
  EXPECT_EQ(FAMethAsset.AssetNumber, "A2          ");
}

TEST_F(RecordsTest, UnknownComparisonCodesAreRefusedWithoutACall) {
  long calls = RMSTATE.Calls;
  for (const char* code : {"", "==", "X", "> ", "=<"}) {
    LastBtrieveError = LastErrorType{};
    EXPECT_EQ(GetFAMethAsset(Slot, code, 0, 1), FAStatusBadComparison) << code;
    EXPECT_EQ(LastBtrieveError.Status, FAStatusBadComparison);
  }
  EXPECT_EQ(RMSTATE.Calls, calls);
  struct Case {
    const char* code;
    int lock, op;
  } ops[] = {{"=", 0, 5},   {"+", 1, 106}, {"-", 2, 207}, {">", 3, 308}, {">=", 4, 409}, {"f", 5, 59},
             {"<", 6, 10},  {"<=", 0, 11}, {"L", -1, 11}};
  for (const Case& c : ops) EXPECT_EQ(FAGetOperation(c.code, c.lock), c.op) << c.code << " " << c.lock;
}

TEST_F(RecordsTest, OnlyTwoDigitsOfFirstYearMonthsAreRead) {
  DecimalPlacesSetting = "2";
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "A1          ";
  FAMethAsset.FirstYearMonths = " 112";  // three digits in a 2-byte field
  ASSERT_EQ(PutFAMethAsset(Slot, 2, 1), 0);
  FAMethAsset.FirstYearMonths = "";
  ASSERT_EQ(GetFAMethAsset(Slot, "=", 0, 1), 0);
  EXPECT_EQ(FAMethAsset.FirstYearMonths, "  12");
}

TEST_F(RecordsTest, OldLaserRecordsReadZeroInTheirTwoNewAmounts) {
  const std::string key = "A05FDA1          ";
  for (const char* setting : {"0", "2"}) {
    ResetBtrieveState();
    ASSERT_EQ(CreateEntityFile(Path, 0), 0);
    ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, -1), 0);
    DecimalPlacesSetting = setting;
    SetDetailRecordKeys();
    FALaserAsset.BookCode = "FD";
    FALaserAsset.AssetNumber = "A1";
    ASSERT_EQ(PutFALaserAsset(FAFile.Slot, 2, 1), 0);
    ResetBtrieveState();
    OverwriteStored(key, 26, std::string(14, ' '));  // positions 26..39
    OverwriteStored(key, 126, std::string(7, ' '));  // another amount, also blank
    ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, -1), 0);
    ASSERT_EQ(GetFALaserAsset(FAFile.Slot, "=", 0, 1), 0);
    EXPECT_EQ(FALaserAsset.Amount26, "          .00") << setting;
    EXPECT_EQ(FALaserAsset.Amount33, "          .00") << setting;
    // The other packed fields read the blanks as the digits they hold.
    EXPECT_NE(QPTRIM(FALaserAsset.Amount126), "") << setting;
    EXPECT_NE(NumValue(FALaserAsset.Amount126), 0.0) << setting;
  }
}

TEST_F(RecordsTest, PackedFieldsWithInvalidNibblesReadAsText) {
  DecimalPlacesSetting = "2";
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "A1";
  ASSERT_EQ(PutFAMethAsset(Slot, 2, 1), 0);
  ResetBtrieveState();
  OverwriteStored("A01FDA1          ", 150, std::string("\xff\xab\xcd\xef\x12\x34\x5c", 7));
  ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, -1), 0);
  ASSERT_EQ(GetFAMethAsset(FAFile.Slot, "=", 0, 1), 0);
  EXPECT_EQ(FAMethAsset.Cost.size(), 13u);
}

TEST_F(RecordsTest, ARecordLockedByAnotherWorkstationIsReportedAndLeftAlone) {
  DecimalPlacesSetting = "2";
  BuildAssetBook ab;
  ab.Meth.Cost = "     10000.00";
  ASSERT_EQ(PutAssetBook(Slot, "A1", "FD", ab), 0);
  ResetBtrieveState();
  auto readLocked = [&](int lockCode) {
    SetDetailRecordKeys();
    FAMethAsset.BookCode = "FD";
    FAMethAsset.AssetNumber = "A1";
    return GetFAMethAsset(FAFile.Slot, "=", lockCode, 1);
  };
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return OpenCloseFAFile(0, FAFile, Path, 0) == 0 && readLocked(2) == 0; }));
  ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, 0), 0);
  FAMethAsset.Cost = "marker";
  EXPECT_EQ(readLocked(2), BSTAT_RECORD_LOCKED);
  EXPECT_EQ(FAMethAsset.Cost, "marker");
  EXPECT_EQ(LastBtrieveError.Status, BSTAT_RECORD_LOCKED);
  // Read without a lock, the record can be seen but not rewritten.
  ASSERT_EQ(readLocked(0), 0);
  EXPECT_EQ(FAMethAsset.Cost, "     10000.00");
  EXPECT_EQ(PutFAMethAsset(FAFile.Slot, 3, 1), BSTAT_RECORD_LOCKED);
  child.Finish();
  EXPECT_EQ(readLocked(2), 0);
  FAMethAsset.Cost = "     12000.00";
  EXPECT_EQ(PutFAMethAsset(FAFile.Slot, 3, 1), 0);
  ASSERT_EQ(readLocked(0), 0);
  EXPECT_EQ(FAMethAsset.Cost, "     12000.00");
}

TEST_F(RecordsTest, AShortStoredRecordIsReportedAndLeavesTheBufferAlone) {
  DecimalPlacesSetting = "2";
  BuildAssetBook ab;
  ASSERT_EQ(PutAssetBook(Slot, "A1", "FD", ab), 0);
  ResetBtrieveState();
  {
    sqlite3* db = nullptr;
    sqlite3_open(Host("FAXYZ.BTV").c_str(), &db);
    sqlite3_exec(db, "UPDATE records SET data = substr(data, 1, 300)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ASSERT_EQ(OpenCloseFAFile(0, FAFile, Path, 0), 0);
  SetDetailRecordKeys();
  FAMethAsset.BookCode = "FD";
  FAMethAsset.AssetNumber = "A1";
  FAMethAsset.Cost = "marker";
  EXPECT_EQ(GetFAMethAsset(FAFile.Slot, "=", 0, 1), 19002);
  EXPECT_EQ(FAMethAsset.Cost, "marker");
  EXPECT_EQ(LastBtrieveError.Status, 19002);
}

}  // namespace
