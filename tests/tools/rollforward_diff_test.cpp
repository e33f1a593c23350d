// The roll-forward's invariant over generated assets: projected year k of
// an entity whose current year is Y holds exactly what the import stores
// for the same asset in an entity whose current year is Y - 1 + k, field by
// field of every array form, in the three books, for k up to 6. Y is 1995
// for the assets of the earlier law, 2019 and 2021 for those of the current
// law (the special allowance, today's car caps and section 179 limits).
//
// The assets come from rollforward_gen.h; FWD_ROLL_ASSETS and
// FWD_ROLL_SEED set their number (default 300 for 1995, 150 for each
// current-law era) and seed (see the README for a larger run).
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "database/btrieve.h"
#include "database/calctables.h"
#include "database/entity.h"
#include "database/records.h"
#include "engine/bookvalues.h"
#include "engine/context.h"
#include "engine/load.h"
#include "engine/tables.h"
#include "platform/screen/screen.h"
#include "projection/project.h"
#include "projection/rollforward.h"
#include "projection/setup.h"
#include "rollforward_gen.h"
#include "rollforward_support.h"
#include "tools_support.h"

using namespace toolstest;

namespace {

constexpr int Years = 6;

// The array forms of one asset and book.
struct Figures {
  MethArrayForm M;
  F280ArrayForm F;
  RetArrayForm R;
  ITCArrayForm I;
  LaserArrayForm L;
  UPArrayForm U;
  ADRArrayForm A;
};

Figures Take() { return {FAMethArr, FA280FArr, FARetArr, FAITCArr, FALaserArr, FAUPArr, FAADRArr}; }

void Differ(std::vector<std::string>& out, const char* kind, const char* name, double a, double b) {
  if (std::isnan(a) || std::isnan(b) || std::fabs(a - b) > 0.005)
    out.push_back(std::string(kind) + "." + name + ": projected " + std::to_string(a) + ", imported " +
                  std::to_string(b));
}
void Differ(std::vector<std::string>& out, const char* kind, const char* name, const std::string& a,
            const std::string& b) {
  if (QPTRIM(a) != QPTRIM(b))
    out.push_back(std::string(kind) + "." + name + ": projected \"" + a + "\", imported \"" + b + "\"");
}

#define DIFF_ONE(Name) Differ(out, kind, #Name, a.Name, b.Name);
#define DIFF_ARR_KEY(Name)
#define DIFF_ARR_NONE(Name)
#define DIFF_ARR_SHR(Name)
#define DIFF_ARR_LOAD(Name) DIFF_ONE(Name)
#define DIFF_ARR_BOTH(Name) DIFF_ONE(Name)
#define DIFF_ARR_MON0(Name) DIFF_ONE(Name)
#define DIFF_ARR_N317(Name) DIFF_ONE(Name)
#define DIFF_ARR_DATE(Name) DIFF_ONE(Name)
#define DIFF(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) DIFF_ARR_##Arr(Name)

template <class A>
void DiffKind(std::vector<std::string>& out, const char* kind, const A& a, const A& b);
#define DIFF_KIND(Type, Fields)                                                                        \
  template <>                                                                                          \
  void DiffKind<Type>(std::vector<std::string> & out, const char* kind, const Type& a, const Type& b) { \
    Fields(DIFF)                                                                                       \
  }
DIFF_KIND(MethArrayForm, FAMETHASSET_FIELDS)
DIFF_KIND(F280ArrayForm, FA280FASSET_FIELDS)
DIFF_KIND(RetArrayForm, FARETASSET_FIELDS)
DIFF_KIND(ITCArrayForm, FAITCASSET_FIELDS)
DIFF_KIND(LaserArrayForm, FALASERASSET_FIELDS)
DIFF_KIND(UPArrayForm, FAUPASSET_FIELDS)
DIFF_KIND(ADRArrayForm, FAADRASSET_FIELDS)

std::vector<std::string> Differences(const Figures& a, const Figures& b) {
  std::vector<std::string> out;
  DiffKind(out, "M", a.M, b.M);
  DiffKind(out, "F", a.F, b.F);
  DiffKind(out, "R", a.R, b.R);
  DiffKind(out, "I", a.I, b.I);
  DiffKind(out, "L", a.L, b.L);
  DiffKind(out, "U", a.U, b.U);
  DiffKind(out, "A", a.A, b.A);
  return out;
}

using Key = std::pair<std::string, std::string>;  // asset, book

// The stored figures of every asset and book of an entity file.
std::map<Key, Figures> Stored(const std::string& path) {
  std::map<Key, Figures> out;
  OpenEntityFile(path);
  for (const std::string& asset : Masters()) {
    for (const char* book : Books) {
      ReadMaster(asset);
      bool retiredBefore = false;
      if (StartAssetBook(book, FAHeader.CurrentYearEnd, retiredBefore) == 0) out[{asset, book}] = Take();
    }
  }
  OpenCloseFAFile(1, FAFile, path, 0);
  return out;
}

// The asset-books whose section 179 expense an import cut, from its
// warnings ("... asset A book B: section 179 expense X cut to Y ...").
void SharedSec179Cuts(const std::string& err, std::set<Key>& cuts) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.find("section 179 expense") == std::string::npos || line.find(" cut to ") == std::string::npos) continue;
    const size_t a = line.find(": asset "), b = line.find(" book ", a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) continue;
    std::string asset = line.substr(a + 8, b - a - 8);
    asset.resize(12, ' ');
    cuts.insert({asset, line.substr(b + 6, 2)});
  }
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Compares the projected years of the era's first entity with the imports
// of the later years.
void CompareEra(const rollgen::Era& era, int defaultCount) {
  const int count = EnvInt("FWD_ROLL_ASSETS", defaultCount);
  const uint32_t seed = static_cast<uint32_t>(EnvInt("FWD_ROLL_SEED", static_cast<int>(era.Seed)));
  const std::string csv = rollgen::ImportRows(era, count, seed);
  Scratch s(std::string("rollforward_diff_") + era.Name);
  // The import shares each year's section 179 limits across the entity;
  // the projection limits every asset on its own. The assets whose expense
  // the import's sharing cut (it names them) are left out of the comparison.
  std::set<Key> sharedCuts;
  for (int k = 1; k <= Years; ++k) {
    std::string err;
    ImportAt(s, "FA" + std::to_string(k) + ".BTV", era.FirstYear - 1 + k, csv, &err);
    SharedSec179Cuts(err, sharedCuts);
  }
  LoadTables();
  std::vector<std::map<Key, Figures>> stored(Years + 1);
  for (int k = 2; k <= Years; ++k) stored[static_cast<size_t>(k)] = Stored(s.Path("FA" + std::to_string(k) + ".BTV"));

  const std::string first = s.Path("FA1.BTV");
  OpenEntityFile(first);
  int compared = 0, failures = 0;
  for (const std::string& asset : Masters()) {
    for (const char* book : Books) {
      ReadMaster(asset);
      bool retiredBefore = false;
      if (StartAssetBook(book, FAHeader.CurrentYearEnd, retiredBefore) != 0) continue;
      if (sharedCuts.count({asset, book})) continue;
      for (int k = 2; k <= Years; ++k) {
        RollForwardYear();
        const auto it = stored[static_cast<size_t>(k)].find({asset, book});
        ASSERT_NE(it, stored[static_cast<size_t>(k)].end()) << asset << " " << book;
        const std::vector<std::string> diff = Differences(Take(), it->second);
        ++compared;
        if (!diff.empty() && failures++ < 40) {
          std::string text;
          for (const std::string& d : diff) text += "\n  " + d;
          ADD_FAILURE() << "asset " << QPTRIM(asset) << " book " << book << " year " << k << " ("
                        << era.FirstYear - 1 + k << "):" << text;
          break;
        }
      }
    }
  }
  OpenCloseFAFile(1, FAFile, first, 0);
  EXPECT_EQ(failures, 0) << "of " << compared << " asset-book-years";
  EXPECT_GT(compared, count * 3 * (Years - 1) / 2);
}

TEST(RollForward, ProjectedYearsEqualTheImportAtThatYearForGeneratedAssets) { CompareEra(rollgen::Classic, 300); }

TEST(RollForward, CurrentLawFrom2019ProjectedYearsEqualTheImportAtThatYear) {
  CompareEra(rollgen::CurrentLaw2019, 150);
}

TEST(RollForward, CurrentLawFrom2021ProjectedYearsEqualTheImportAtThatYear) {
  CompareEra(rollgen::CurrentLaw2021, 150);
}

}  // namespace
