// The entity file and the asset's array form.
//
// An entity keeps all its fixed-asset records in one record-manager file,
// TXFDBE + "FA" + entity code + ".BTV". OpenEntity opens it for the whole run
// and reads the header, which fixes DecimalPlacesSetting.
//
// The array form is the working copy of one asset's records between the
// years of a projection: for the master record and each of the seven detail
// kinds a struct whose members are named as the record's fields, numbers as
// double and texts as std::string (variable length). Key fields are not part
// of it; the fields that the record layouts (database/records.h) mark NONE
// have no member, those marked LOAD are loaded but never stored back.
// Special members:
//   FAMethArr.Number317        short text: 12 "B", 11 "A", 10 "C", 1..9 the
//                              digit after one blank; any other value its
//                              number as text with its leading blank
//                              (" 0", " 13", "-1"), so that it stores back
//   FAMethArr.InServiceMonth/Day/Year
//                              the parts of InServiceDate (SplitDate);
//                              loaded only, InServiceDate itself is stored
//   FARetArr.RetiredSalvage    the one place shared by the retirement
//                              record's RetiredSalvage and the ADR record's
//                              SalvageShareOverride0: the record loaded later
//                              sets it, and both records are stored from it.
//                              FAADRArr has no SalvageShareOverride0 member.
// Kind names accepted by RecordsToArrays/ArraysToRecords: "Master", "asset",
// "280f", "ret", "itc", "laser", "uop", "adr".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records.h"

#define FA_ARRTYPE_TXT std::string
#define FA_ARRTYPE_PKD double
#define FA_ARRTYPE_I32 double
#define FA_ARRTYPE_I16 double
#define FA_ARRTYPE_FIL double
#define FA_ARR_KEY(T, Name)
#define FA_ARR_NONE(T, Name)
#define FA_ARR_SHR(T, Name)
#define FA_ARR_LOAD(T, Name) T Name{};
#define FA_ARR_BOTH(T, Name) T Name{};
#define FA_ARR_MON0(T, Name) T Name{};
#define FA_ARR_N317(T, Name) std::string Name;
#define FA_ARR_DATE(T, Name) \
  double Name = 0;           \
  double InServiceMonth = 0; \
  double InServiceDay = 0;   \
  double InServiceYear = 0;
#define FA_ARRMEMBER(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) FA_ARR_##Arr(FA_ARRTYPE_##Enc, Name)

struct MasterArrayForm { FAMASTERASSET_FIELDS(FA_ARRMEMBER) };
struct MethArrayForm { FAMETHASSET_FIELDS(FA_ARRMEMBER) };
struct F280ArrayForm { FA280FASSET_FIELDS(FA_ARRMEMBER) };
struct RetArrayForm { FARETASSET_FIELDS(FA_ARRMEMBER) };
struct ITCArrayForm { FAITCASSET_FIELDS(FA_ARRMEMBER) };
struct LaserArrayForm { FALASERASSET_FIELDS(FA_ARRMEMBER) };
struct UPArrayForm { FAUPASSET_FIELDS(FA_ARRMEMBER) };
struct ADRArrayForm { FAADRASSET_FIELDS(FA_ARRMEMBER) };

// The file variable of the entity file: the slot number, then the path as
// fixed-length text of 30 characters. A longer entity path cannot be held in
// that field, so FullPath keeps the whole path: opens and closes always use
// the whole path, and the 30-character field is only what is shown.
struct FAFileType {
  int16_t Slot = 0;
  std::string Path = std::string(30, ' ');
  std::string FullPath;
};

// Process-wide state of the entity layer: the entity file variable and the
// eight array forms.
struct EntityState {
  FAFileType FAFile;
  MasterArrayForm Master;
  MethArrayForm Asset;
  F280ArrayForm F280;
  RetArrayForm Ret;
  ITCArrayForm Itc;
  LaserArrayForm Laser;
  UPArrayForm Uop;
  ADRArrayForm Adr;
};
extern EntityState ENTITY;

extern FAFileType& FAFile;
extern MasterArrayForm& FAMasterArr;  // "Master"
extern MethArrayForm& FAMethArr;      // "asset"
extern F280ArrayForm& FA280FArr;      // "280f"
extern RetArrayForm& FARetArr;        // "ret"
extern ITCArrayForm& FAITCArr;        // "itc"
extern LaserArrayForm& FALaserArr;    // "laser"
extern UPArrayForm& FAUPArr;          // "uop"
extern ADRArrayForm& FAADRArr;        // "adr"

// Resets the file variable and every array form (for tests).
void ResetEntityState();

// The entity file name: TXFDBE + "FA" + entity code + ".BTV".
std::string EntityFileName();

// Opens the entity file (accelerated unless the open-mode rules say
// otherwise) and reads the header into FAHeader, setting
// DecimalPlacesSetting ("0" when WholeUnitsFlag is "Y", else "2"). Failures
// are shown as warnings ("The FA File ... is|In Use by Another Workstation."
// for 19084/19085, "Error  <status> opening entity <path>" otherwise).
// Returns the status of the open or of the header read.
int OpenEntity();

// operation 0 open, 1 close; the path (whole) goes to the record manager
// followed by one blank; unless closing, the path is kept in the file
// variable. Returns the status.
int OpenCloseFAFile(int operation, FAFileType& fileVar, const std::string& path, int openMode);

// Reads the master record of the asset into FAMasterAsset and the "Master"
// array form, then each detail record of the book whose Has...Record flag in
// FAMethAsset is above 0 into its shared record and array form (280F,
// retirement, ITC, laser, units of production, ADR). A record that is not
// there is left out; returns 0, or the status of the first read that failed
// for another reason (a lock past its retries, a damaged file). With master
// given, the master record the caller already holds (read in the same
// transaction) is taken instead of being read again.
int ReadAssetRecords(const std::string& assetNumber, const std::string& bookCode, int mode,
                     const FAMasterAssetRec* master = nullptr);

// One transaction of reads on the entity file: between the two, every read
// sees one snapshot of the file and other workstations' writes wait; after
// the end they get in. Returns the status; end only after a begin that
// returned 0.
int BeginEntityRead();
int EndEntityRead();

// The kinds of the array form, as the names above name them (the loop of
// the projection names them so, without looking the name up each year).
enum class FAKind : uint8_t { Master, Asset, F280, Ret, Itc, Laser, Uop, Adr };

// Shared record (or FAMasterAsset) of the kind -> its array form. An
// unknown name changes nothing.
void RecordsToArrays(std::string_view kind);
void RecordsToArrays(FAKind kind);
// Array form of the kind -> its shared record: texts cut or padded to their
// fields, amounts rounded (BRound) to DecimalPlacesSetting places, month
// counts to whole months, integers truncated toward minus infinity.
void ArraysToRecords(std::string_view kind);
void ArraysToRecords(FAKind kind);

// A date held as MMDDYYYY into parts[1..4]: YYYYMMDD, month, day, year
// (parts must hold at least 5 elements; element 0 is not touched).
void SplitDate(int32_t date, double* parts);
