// In-process projection of an entity file that fastool made, for the
// roll-forward tests: the file opened as the report's start-up opens it,
// its masters in key order, and the report's own projection of one asset
// in one book.
#pragma once
#include <string>
#include <vector>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "database/entity.h"
#include "database/records.h"
#include "engine/bookvalues.h"
#include "engine/context.h"
#include "engine/tables.h"
#include "platform/screen/screen.h"
#include "projection/project.h"
#include "projection/setup.h"
#include "tools_support.h"

namespace toolstest {

// Opens the entity file and reads its header, as the report's start-up does.
inline void OpenEntityFile(const std::string& path) {
  ResetFARecords();
  ResetEntityState();
  ResetProjection();
  ASSERT_EQ(OpenCloseFAFile(0, FAFile, path, 0), 0) << path;
  FAHeader.RecordClass = "H";
  FAHeader.SubType = "01";
  ASSERT_EQ(GetFAHeader(FAFile.Slot, FAHeader, "=", 0, FAKeyNumber), 0);
  DecimalPlacesSetting = FAHeader.WholeUnitsFlag == "Y" ? "0" : "2";
  SetDetailRecordKeys();
  CLEARENT();
  LoadEntityValues();
}

// Every master asset of the open entity file, in key order.
inline std::vector<std::string> Masters() {
  std::vector<std::string> out;
  FAMasterAssetRec m;
  m.RecordClass = "M";
  m.SubType = "01";
  m.BookCode = "  ";
  m.AssetNumber = std::string(12, ' ');
  for (int st = GetFAMasterAsset(FAFile.Slot, m, ">=", 0, FAKeyNumber); st == 0 && m.RecordClass == "M";
       st = GetFAMasterAsset(FAFile.Slot, m, ">", 0, FAKeyNumber))
    out.push_back(m.AssetNumber);
  return out;
}

// Reads the asset's master record into the buffer, as the asset loop does.
inline void ReadMaster(const std::string& asset) {
  FAMasterAsset.RecordClass = "M";
  FAMasterAsset.SubType = "01";
  FAMasterAsset.BookCode = "  ";
  FAMasterAsset.AssetNumber = asset;
  ASSERT_EQ(GetFAMasterAsset(FAFile.Slot, FAMasterAsset, "=", 0, FAKeyNumber), 0);
}

inline const char* const Books[] = {"FD", "BK", "AM"};

// The calculation tables of the build loaded into a fresh engine context.
inline void LoadTables() {
  unsetenv("FWD_DRIVES");
  ScreenTestReset();
  ResetBtrieveState();
  ResetEngineContext();
  CALCTBFILE = CalcTableFileState{};
  ASSERT_EQ(BuildTblFrom(Tables()), 0);
}

// The report's projection of the asset in the book of the entity file at
// path: element y - 1 is projected year y (64 years).
inline std::vector<double> Projected(const std::string& path, const std::string& asset, const std::string& book) {
  std::vector<double> out;
  OpenEntityFile(path);
  std::string key = asset;
  key.resize(12, ' ');
  ReadMaster(key);
  std::string b = book;
  int32_t fyEnd = FAHeader.CurrentYearEnd;
  EXPECT_EQ(DepCalc(b, fyEnd), 0) << asset << " " << book;
  for (int y = 1; y <= ProjYears; ++y) out.push_back(Projection.ProjDepr(y));
  OpenCloseFAFile(1, FAFile, path, 0);
  return out;
}

// A new entity file whose current fiscal year ends on 31 December of year,
// with the rows of csv imported.
// err, when given, gets what the import wrote to its standard error (its
// warnings).
inline void ImportAt(const Scratch& s, const std::string& file, int year, const std::string& csv,
                     std::string* err = nullptr) {
  const auto e = Fastool({"entity", s.Path(file), "--name", "ROLL", "--year-end", std::to_string(year) + "-12-31"},
                         s.Dir);
  ASSERT_EQ(e.ExitCode, 0) << e.Err;
  const auto r = Import(s, file, csv);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  if (err) *err = r.Err;
}

}  // namespace toolstest
