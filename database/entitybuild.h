// Building entity files for tests and the installation tool: create the
// fixed-asset file with its specification (512-byte records, key 0 the
// automatic record number, key 1 the 17-byte record key, modifiable) and
// insert header, book, master and detail records through the Put operations.
//
// Typical use:
//   CreateEntityFile(path, 1);
//   OpenCloseFAFile(0, FAFile, path, -1);
//   PutEntityHeader(FAFile.Slot, header);            // sets DecimalPlacesSetting
//   PutEntityBook(FAFile.Slot, book, "FD");
//   PutEntityMaster(FAFile.Slot, master, "A1");
//   BuildAssetBook ab; ab.Meth.Cost = "10000.00"; ...; ab.Ret = FARetAssetRec{};
//   PutAssetBook(FAFile.Slot, "A1", "FD", ab);
//   OpenCloseFAFile(1, FAFile, path, 0);
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/records.h"

// The file specification of an entity file (48 characters).
std::string FAFileSpecification();

// Creates an empty entity file at the DOS path; noOverwrite 1 refuses an
// existing file (19059). Returns the status.
int CreateEntityFile(const std::string& path, int noOverwrite);

// Inserts the header with its key ("H", "01", blanks). The header is packed
// with no decimal setting, the way OpenEntity reads it; afterwards
// DecimalPlacesSetting follows the header's WholeUnitsFlag ("0" for "Y",
// else "2") for the records that follow.
int PutEntityHeader(int16_t& slot, FAHeaderRec& header);
// Inserts a book record ("B", "01", the book code, blanks).
int PutEntityBook(int16_t& slot, FABookRec& book, const std::string& bookCode);
// Inserts a master record ("M", "01", blanks, the asset number).
int PutEntityMaster(int16_t& slot, FAMasterAssetRec& master, const std::string& assetNumber);

// The records of one asset in one book: the method record and the optional
// detail records.
struct BuildAssetBook {
  FAMethAssetRec Meth;
  std::optional<FA280FAssetRec> F280;
  std::optional<FARetAssetRec> Ret;
  std::optional<FAITCAssetRec> Itc;
  std::optional<FALaserAssetRec> Laser;
  std::optional<FAUPAssetRec> Up;
  std::optional<FAADRAssetRec> Adr;
};
// Sets the keys of every record given and the method record's six
// Has...Record flags (1 present, 0 absent), then inserts the method record
// and the detail records through the shared record variables (which hold
// them afterwards). Returns the first non-zero status, else 0.
int PutAssetBook(int16_t& slot, const std::string& assetNumber, const std::string& bookCode, BuildAssetBook& records);

// Deletes every record of an asset: its master record and, in each of
// books, its method record and detail records. Records that are not there
// are passed over; returns the first other status, else 0.
int DeleteAssetRecords(int16_t& slot, const std::string& assetNumber, const std::vector<std::string>& books);
