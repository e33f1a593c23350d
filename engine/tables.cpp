// The engine's calculation tables: storage, accessors and the load from the
// calculation tables file.
#include "engine/tables.h"

#include <cstring>
#include <string>

#include "database/calctables.h"
#include "database/runtime/trace.h"

CalcTableState CALCTABLES;

namespace {

// The load list: the file's table names in load order with their element
// size and shape. BuildTbl reads the tables in exactly this order.
const CalcTableSpec kTables[] = {
    {"tbl179", 2, 6, 0, CALCTABLES.tbl179},
    {"rcap", 8, 7, 5, CALCTABLES.rcap},
    {"life", 8, 9, 0, CALCTABLES.life},
    {"qtr1", 8, 3, 4, CALCTABLES.qtr1},
    {"qualPcnt", 8, 30, 0, CALCTABLES.qualPcnt},
    {"itcPcnt", 8, 30, 0, CALCTABLES.itcPcnt},
    {"reducd", 8, 2, 0, CALCTABLES.reducd},
    {"tblsl", 8, 37, 0, CALCTABLES.tblsl},
    {"dayNmnth", 2, 12, 0, CALCTABLES.dayNmnth},
    {"mintxyr", 8, 8, 0, CALCTABLES.mintxyr},
    {"mcrtxyr", 2, 9, 0, CALCTABLES.mcrtxyr},
    {"acr18NMM", 2, 19, 12, CALCTABLES.acr18NMM},
    {"acr18mm", 2, 19, 12, CALCTABLES.acr18mm},
    {"acrrp", 2, 16, 12, CALCTABLES.acrrp},
    {"acr19", 2, 20, 12, CALCTABLES.acr19},
    {"acrlow", 2, 16, 12, CALCTABLES.acrlow},
    {"acrlow2", 2, 16, 12, CALCTABLES.acrlow2},
    {"acr3", 2, 3, 0, CALCTABLES.acr3},
    {"acr5", 2, 5, 0, CALCTABLES.acr5},
    {"acr10 ", 2, 10, 0, CALCTABLES.acr10},  // trailing blank: not ACR100...
    {"acrpub", 2, 15, 0, CALCTABLES.acrpub},
    {"acrfpers", 2, 37, 35, CALCTABLES.acrfpers},
    {"acrfreal", 2, 36, 12, CALCTABLES.acrfreal},
    {"acrfrel1", 8, 36, 12, CALCTABLES.acrfrel1},
    {"acrfrel2", 2, 36, 12, CALCTABLES.acrfrel2},
    {"acrfrel3", 2, 36, 12, CALCTABLES.acrfrel3},
    {"sla1", 2, 37, 3, CALCTABLES.sla1},
    {"sla2", 2, 16, 12, CALCTABLES.sla2},
    {"sla3", 2, 16, 12, CALCTABLES.sla3},
    {"sla4", 2, 16, 12, CALCTABLES.sla4},
    {"autolim", 8, kAutoLimRows, kAutoLimColumns, CALCTABLES.autolim},
    {"lim179", 8, kLim179Rows, kLim179Columns, CALCTABLES.lim179},
    {"bonus", 8, kBonusRows, kBonusColumns, CALCTABLES.bonus},
    {"limsuv", 8, kLimSuvRows, kLimSuvColumns, CALCTABLES.limsuv},
};
constexpr int kTableCount = sizeof(kTables) / sizeof(kTables[0]);

// Element (i) of a one-dimensional table of n elements; 0 outside 1..n.
template <typename T, int N>
T At1(const T (&table)[N], int i) {
  return (i >= 1 && i <= N) ? table[i - 1] : T{};
}
// Element (i, j) of an n1 x n2 table stored with the first subscript varying
// slowest; 0 outside the shape.
template <typename T, int N>
T At2(const T (&table)[N], int n2, int i, int j) {
  const int n1 = N / n2;
  if (i < 1 || i > n1 || j < 1 || j > n2) return T{};
  return table[(i - 1) * n2 + (j - 1)];
}

}  // namespace

const CalcTableSpec* CalcTableList() { return kTables; }
int CalcTableCount() { return kTableCount; }

namespace {
uint64_t Generation = 0;  // per process, like the tables
}  // namespace

uint64_t CalcTablesGeneration() { return Generation; }
void CalcTablesChanged() { ++Generation; }

void ClearCalcTables() {
  TRACEPROC("FACALCTB/ClearCalcTables");
  CALCTABLES = CalcTableState{};
  CalcTablesChanged();
}

int BuildTbl() {
  TRACEPROC("FADEPR1/BuildTbl%");
  return BuildTblFrom(std::string());
}

int BuildTblFrom(const std::string& fileName) {
  TRACEPROC("FADEPR1/BuildTblFrom%");
  // Every table starts at zero, so a failed load leaves the rest at zero.
  ClearCalcTables();
  int fileNo = 0;
  std::string name = fileName;
  int status = OpenCloseArrayFile(0, fileNo, name);
  if (status != 0) return status;
  for (int t = 0; t < kTableCount && status == 0; ++t) {
    const CalcTableSpec& spec = kTables[t];
    if (spec.dim2 == 0)
      status = GetArray1(fileNo, spec.name, spec.dest, spec.dim1, spec.elementSize);
    else
      status = GetArray2(fileNo, spec.name, spec.dest, spec.dim1, spec.dim2, spec.elementSize);
  }
  // The cache is released and the file closed whatever the loads gave, so a
  // failed start-up leaves no file open behind it; the first failing status
  // stays the result.
  GetArray1(fileNo, "", nullptr, 0, 0);
  CalcTablesChanged();
  const int closeStatus = OpenCloseArrayFile(1, fileNo, name);
  return status != 0 ? status : closeStatus;
}

int tbl179(int i) { return At1(CALCTABLES.tbl179, i); }
double rcap(int i, int j) { return At2(CALCTABLES.rcap, 5, i, j); }
double life(int i) { return At1(CALCTABLES.life, i); }
double qtr1(int row, int quarter) { return At2(CALCTABLES.qtr1, 4, row, quarter); }
double qualPcnt(int index) { return At1(CALCTABLES.qualPcnt, index); }
double itcPcnt(int index) { return At1(CALCTABLES.itcPcnt, index); }
double reducd(int index) { return At1(CALCTABLES.reducd, index); }
double tblsl(int index) { return At1(CALCTABLES.tblsl, index); }
int dayNmnth(int month) { return At1(CALCTABLES.dayNmnth, month); }
double mintxyr(int i) { return At1(CALCTABLES.mintxyr, i); }
int mcrtxyr(int i) { return At1(CALCTABLES.mcrtxyr, i); }
int acr18NMM(int y, int m) { return At2(CALCTABLES.acr18NMM, 12, y, m); }
int acr18mm(int y, int m) { return At2(CALCTABLES.acr18mm, 12, y, m); }
int acrrp(int y, int m) { return At2(CALCTABLES.acrrp, 12, y, m); }
int acr19(int y, int m) { return At2(CALCTABLES.acr19, 12, y, m); }
int acrlow(int y, int m) { return At2(CALCTABLES.acrlow, 12, y, m); }
int acrlow2(int y, int m) { return At2(CALCTABLES.acrlow2, 12, y, m); }
int acr3(int y) { return At1(CALCTABLES.acr3, y); }
int acr5(int y) { return At1(CALCTABLES.acr5, y); }
int acr10(int y) { return At1(CALCTABLES.acr10, y); }
int acrpub(int y) { return At1(CALCTABLES.acrpub, y); }
int acrfpers(int k, int y) { return At2(CALCTABLES.acrfpers, 35, k, y); }
int acrfreal(int y, int m) { return At2(CALCTABLES.acrfreal, 12, y, m); }
double acrfrel1(int y, int m) { return At2(CALCTABLES.acrfrel1, 12, y, m); }
int acrfrel2(int y, int m) { return At2(CALCTABLES.acrfrel2, 12, y, m); }
int acrfrel3(int y, int m) { return At2(CALCTABLES.acrfrel3, 12, y, m); }
int sla1(int k, int c) { return At2(CALCTABLES.sla1, 3, k, c); }
int sla2(int r, int m) { return At2(CALCTABLES.sla2, 12, r, m); }
int sla3(int r, int m) { return At2(CALCTABLES.sla3, 12, r, m); }
int sla4(int r, int m) { return At2(CALCTABLES.sla4, 12, r, m); }
double autolim(int r, int c) { return At2(CALCTABLES.autolim, kAutoLimColumns, r, c); }
double lim179(int r, int c) { return At2(CALCTABLES.lim179, kLim179Columns, r, c); }
double bonus(int r, int c) { return At2(CALCTABLES.bonus, kBonusColumns, r, c); }
double limsuv(int r, int c) { return At2(CALCTABLES.limsuv, kLimSuvColumns, r, c); }
