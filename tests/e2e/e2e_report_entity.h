// Small entity files for the projection report's tests: a header, the
// books, and assets whose current-year figures are stored the way the
// regular calculation stores them (the year's depreciation, the months
// taken, the year in life, the prior accumulated depreciation).
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "database/entity.h"
#include "database/entitybuild.h"
#include "database/records.h"

namespace reportfix {

struct BookSpec {
  std::string Book;             // "FD", "BK", "AM"
  std::string Method;           // "MCR", "SLM", ...
  std::string Convention;       // "B", "1", "2", ...
  std::string AmtKind = " ";    // "M": the AMT difference is an adjustment
  std::string Switch = " ";
  int32_t InService = 0;        // MMDDYYYY
  double LifeMonths = 0;
  double Cost = 0;
  double Salvage = 0;
  // Current-year figures as stored by the regular calculation.
  double PriorAccum = 0;        // accumulated before the current year
  double YearDepr = 0;
  double Months = 0;            // months depreciated in the current year
  double FirstYearMonths = 0;
  double YearInLife = 0;
  double RemainingLife = 0;     // at the beginning of the current year
  double Sec179 = 0;
  int32_t RetireDate = 0;       // whole retirement when set
  std::string PropertyType = "1245";
  double BusinessPct = 100;
  // Detail records, none unless set.
  double ListedLifeMonths = 0;  // above 0: a 280F record and a laser record (listed property, cars)
  std::string ItcCode;          // not empty: an investment credit record
  int ItcElection = 1;
  double UnitsTotal = 0;        // above 0: a units-of-production record
  double UnitsPeriod = 0;
  bool Adr = false;             // an ADR vintage account record
  std::string AdrSalvageOption = "0";
};

struct AssetSpec {
  std::string Number;
  std::string Description;
  std::vector<BookSpec> Books;
};

struct EntitySpec {
  std::string Name = "FWD TEST ENTITY";
  std::string TaxId = "12-3456789";
  bool WholeUnits = false;
  int32_t LastClosed = 12311994;
  int32_t Current = 12311995;
  std::vector<std::string> Books = {"FD", "BK", "AM"};
  std::vector<AssetSpec> Assets;
};

// An amount as the record buffer holds it: right-justified decimal text.
inline std::string Amount(double v, int width, bool whole) {
  char buf[64];
  std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.2f", v);
  std::string s = buf;
  if (static_cast<int>(s.size()) < width) s = std::string(width - s.size(), ' ') + s;
  return s;
}
inline std::string Percent(double v) { return Amount(v, 5, true); }

inline std::string Fixed(const std::string& s, std::size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

// Builds the entity file at the DOS path. Returns the first failing status.
inline int BuildEntity(const std::string& dosPath, const EntitySpec& spec) {
  int status = CreateEntityFile(dosPath, 0);
  if (status != 0) return status;
  status = OpenCloseFAFile(0, FAFile, dosPath, -1);
  if (status != 0) return status;
  FAHeaderRec header;
  header.EntityName = Fixed(spec.Name, 50);
  header.TaxId = Fixed(spec.TaxId, 12);
  header.WholeUnitsFlag = spec.WholeUnits ? "Y" : "N";
  header.LastClosedYearEnd = spec.LastClosed;
  header.CurrentYearEnd = spec.Current;
  header.MinBookThreshold = Amount(0, 13, true);
  header.Amount120 = Amount(0, 13, true);
  header.Amount127 = Amount(0, 13, true);
  header.Amount134 = Amount(0, 13, true);
  header.Amount141 = Amount(0, 13, true);
  header.Percent180 = Percent(0);
  if ((status = PutEntityHeader(FAFile.Slot, header)) != 0) return status;
  for (const auto& b : spec.Books) {
    FABookRec book;
    book.BookDescription = Fixed(b + " BOOK", 25);
    if ((status = PutEntityBook(FAFile.Slot, book, b)) != 0) return status;
  }
  const bool whole = spec.WholeUnits;
  for (const auto& a : spec.Assets) {
    FAMasterAssetRec master;
    master.Description = Fixed(a.Description, 36);
    if ((status = PutEntityMaster(FAFile.Slot, master, a.Number)) != 0) return status;
    for (const auto& b : a.Books) {
      BuildAssetBook ab;
      auto& m = ab.Meth;
      m.MethodCode = Fixed(b.Method, 3);
      m.ConventionCode = Fixed(b.Convention, 1);
      m.PropertyType = Fixed(b.PropertyType, 4);
      m.AmtItemKind = Fixed(b.AmtKind, 1);
      m.SwitchCode = Fixed(b.Switch, 1);
      m.InServiceDate = b.InService;
      m.LifeMonths = Amount(b.LifeMonths, 6, true);
      m.RemainingLifeMonths = Amount(b.RemainingLife, 6, true);
      m.Cost = Amount(b.Cost, 13, whole);
      m.BusinessCost = Amount(b.Cost, 13, whole);
      m.DepreciableBasis = Amount(b.Cost - b.Sec179, 13, whole);
      m.Salvage = Amount(b.Salvage, 13, whole);
      m.Sec179Elected = Amount(b.Sec179, 8, whole);
      m.Sec179Expense = Amount(b.Sec179, 8, whole);
      m.YearDepr = Amount(b.YearDepr, 13, whole);
      m.ContinuingDepr = Amount(b.YearDepr, 13, whole);
      m.FullBasisYearDepr = Amount(b.YearDepr, 13, whole);
      m.FullBasisDepr = Amount(b.YearDepr, 13, whole);
      m.AccumDeprEnd = Amount(b.PriorAccum + b.YearDepr + b.Sec179, 13, whole);
      m.PriorAccumDepr = Amount(b.PriorAccum, 13, whole);
      m.AccumDeprBegin = Amount(b.PriorAccum, 13, whole);
      m.PriorAccumFull = Amount(b.PriorAccum, 13, whole);
      m.BusinessUsePct = Percent(b.BusinessPct);
      m.InvestmentUsePct = Percent(100);
      m.QualifiedUsePct = Percent(100);
      m.FirstYearMonths = Amount(b.FirstYearMonths, 4, true);
      m.MonthsInTaxYear = 12;
      m.MonthsDepreciated = Amount(b.Months, 4, true);
      m.YearInLife = static_cast<int16_t>(b.YearInLife);
      if (b.RetireDate != 0) {
        FARetAssetRec ret;
        ret.RetireKind = "S";
        ret.RetireDate = b.RetireDate;
        ret.RetiredCost = Amount(b.Cost, 13, whole);
        ab.Ret = ret;
      }
      if (b.ListedLifeMonths > 0) {
        FA280FAssetRec f;
        f.ListedLifeMonths = Amount(b.ListedLifeMonths, 6, true);
        f.AltBusinessCost = Amount(b.Cost * b.BusinessPct / 100.0, 13, whole);
        f.AltBasis = Amount(b.Cost * b.BusinessPct / 100.0, 13, whole);
        ab.F280 = f;
        FALaserAssetRec l;
        l.AltPriorAccum = Amount(0, 13, whole);
        ab.Laser = l;
      }
      if (!b.ItcCode.empty()) {
        FAITCAssetRec i;
        i.ItcCode = Fixed(b.ItcCode, 2);
        i.ItcElection = static_cast<int16_t>(b.ItcElection);
        i.ItcQualifiedInvestment = Amount(b.Cost, 13, whole);
        ab.Itc = i;
      }
      if (b.UnitsTotal > 0) {
        FAUPAssetRec u;
        u.TotalUnits = Amount(b.UnitsTotal, 13, whole);
        u.PeriodUnits = Amount(b.UnitsPeriod, 13, whole);
        ab.Up = u;
      }
      if (b.Adr) {
        FAADRAssetRec d;
        d.SalvageOption = Fixed(b.AdrSalvageOption, 1);
        d.AccountBasis = Amount(b.Cost, 13, whole);
        d.AccountSalvage = Amount(b.Salvage, 13, whole);
        d.AccountReserve = Amount(b.PriorAccum, 13, whole);
        ab.Adr = d;
      }
      if ((status = PutAssetBook(FAFile.Slot, a.Number, b.Book, ab)) != 0) return status;
    }
  }
  return OpenCloseFAFile(1, FAFile, dosPath, 0);
}

}  // namespace reportfix
