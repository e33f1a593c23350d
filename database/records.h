// The fixed-asset records: the ten record kinds of 512 bytes kept in an
// entity's record-manager file, their record buffers and the Get/Put
// operations that move them between the file and memory.
//
// Layouts are data. Each kind has one field list below (an X-macro); every
// entry is
//   F(Name, Pos, Len, Enc, Width, Unpacked, Places, ArrayRule)
// with
//   Name      the field's name: the record buffer's member of that name
//   Pos, Len  1-based byte position and byte count in the 512-byte record
//   Enc       TXT text, I32/I16 little-endian two's-complement integer,
//             PKD packed decimal, FIL filler area (written as blanks, not held)
//   Width     in-memory width of a text or decimal-text field
//   Unpacked  width that the packed conversion produces (then right-justified
//             into Width)
//   Places    implied decimal places of a packed field
//   ArrayRule how the field takes part in the asset's array form
//             (database/entity.h): KEY key field, not in the array form;
//             NONE never loaded, never stored; LOAD loaded, not stored;
//             BOTH loaded and stored; MON0 a month count, stored rounded to
//             whole months; N317 the short text form of Number317; DATE the
//             in-service date, also split into its parts; SHR the ADR
//             record's SalvageShareOverride0, which shares the place of the
//             retirement record's RetiredSalvage.
// Bytes that no field or filler covers are written as zero bytes.
//
// Members: TXT fields are std::string at their in-memory width, PKD fields
// AmountField (database/amountfield.h: the right-justified decimal text,
// e.g. "      1234.50", with the number it reads as), I32 fields int32_t,
// I16 fields int16_t. Dates are int32_t MMDDYYYY.
//
// The file has two keys: key 0, the automatic record number (bytes 1-4), and
// key 1, bytes 5-21: RecordClass, SubType, BookCode, AssetNumber. Every get
// and put of the system uses key number 1.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "database/amountfield.h"

// `FAHeader` (class "H").
#define FAHEADER_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(Text22,                     22,   4, TXT,  4,  4, 0, NONE) \
  F(EntityName,                 26,  50, TXT, 50, 50, 0, NONE) \
  F(Flag76,                     76,   1, TXT,  1,  1, 0, NONE) \
  F(WholeUnitsFlag,             77,   1, TXT,  1,  1, 0, NONE) \
  F(Flag78,                     78,   1, TXT,  1,  1, 0, NONE) \
  F(DefaultSwitchCode,          79,   1, TXT,  1,  1, 0, NONE) \
  F(Flag80,                     80,   1, TXT,  1,  1, 0, NONE) \
  F(Flag81,                     81,   1, TXT,  1,  1, 0, NONE) \
  F(Code82,                     82,   2, TXT,  2,  2, 0, NONE) \
  F(Flag84,                     84,   1, TXT,  1,  1, 0, NONE) \
  F(Code85,                     85,   2, TXT,  2,  2, 0, NONE) \
  F(EntityKind,                 87,   2, TXT,  2,  2, 0, NONE) \
  F(TaxId,                      89,  12, TXT, 12, 12, 0, NONE) \
  F(Text101,                   101,  12, TXT, 12, 12, 0, NONE) \
  F(MinBookThreshold,          113,   7, PKD, 13, 12, 0, NONE) \
  F(Amount120,                 120,   7, PKD, 13, 12, 0, NONE) \
  F(Amount127,                 127,   7, PKD, 13, 12, 0, NONE) \
  F(Amount134,                 134,   7, PKD, 13, 13, 2, NONE) \
  F(Amount141,                 141,   7, PKD, 13, 13, 2, NONE) \
  F(Number148,                 148,   4, I32,  0,  0, 0, NONE) \
  F(LastClosedYearEnd,         152,   4, I32,  0,  0, 0, NONE) \
  F(Number156,                 156,   4, I32,  0,  0, 0, NONE) \
  F(CurrentYearEnd,            160,   4, I32,  0,  0, 0, NONE) \
  F(Number164,                 164,   4, I32,  0,  0, 0, NONE) \
  F(Number168,                 168,   4, I32,  0,  0, 0, NONE) \
  F(Number172,                 172,   4, I32,  0,  0, 0, NONE) \
  F(Number176,                 176,   2, I16,  0,  0, 0, NONE) \
  F(Number178,                 178,   2, I16,  0,  0, 0, NONE) \
  F(Percent180,                180,   3, PKD,  5,  5, 1, NONE) \
  F(DefaultZoneFlag,           183,   1, TXT,  1,  1, 0, NONE) \
  F(Filler184,                 184, 329, FIL,  0,  0, 0, NONE)

// `FABook` (class "B").
#define FABOOK_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(BookDescription,            22,  25, TXT, 25, 25, 0, NONE) \
  F(Flag47,                     47,   1, TXT,  1,  1, 0, NONE) \
  F(Number48,                   48,   4, I32,  0,  0, 0, NONE) \
  F(Number52,                   52,   4, I32,  0,  0, 0, NONE) \
  F(Number56,                   56,   4, I32,  0,  0, 0, NONE) \
  F(Number60,                   60,   4, I32,  0,  0, 0, NONE) \
  F(Number64,                   64,   4, I32,  0,  0, 0, NONE) \
  F(Number68,                   68,   4, I32,  0,  0, 0, NONE) \
  F(Number72,                   72,   2, I16,  0,  0, 0, NONE) \
  F(Amount74,                   74,   4, PKD,  8,  8, 2, NONE) \
  F(Amount78,                   78,   7, PKD, 13, 13, 2, NONE) \
  F(Amount85,                   85,   7, PKD, 13, 13, 2, NONE) \
  F(Amount96,                   96,   4, PKD,  8,  8, 2, NONE) \
  F(Amount100,                 100,   4, PKD,  8,  8, 2, NONE) \
  F(Amount104,                 104,   4, PKD,  8,  8, 2, NONE) \
  F(Amount108,                 108,   4, PKD,  8,  8, 2, NONE) \
  F(Amount112,                 112,   4, PKD,  8,  8, 2, NONE) \
  F(Amount116,                 116,   4, PKD,  8,  8, 2, NONE) \
  F(Amount120,                 120,   4, PKD,  8,  8, 2, NONE) \
  F(Amount124,                 124,   7, PKD, 13, 13, 2, NONE)

// `FAMasterAsset` (class "M").
#define FAMASTERASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(Description,                22,  36, TXT, 36, 36, 0, LOAD) \
  F(Text58,                     58,  25, TXT, 25, 25, 0, LOAD) \
  F(Text83,                     83,  25, TXT, 25, 25, 0, LOAD) \
  F(Text108,                   108,  25, TXT, 25, 25, 0, LOAD) \
  F(Text133,                   133,  25, TXT, 25, 25, 0, LOAD) \
  F(Text158,                   158,  25, TXT, 25, 25, 0, LOAD) \
  F(Text183,                   183,  25, TXT, 25, 25, 0, LOAD) \
  F(Text208,                   208,  25, TXT, 25, 25, 0, LOAD) \
  F(Number233,                 233,   7, PKD, 12, 12, 0, LOAD) \
  F(Text240,                   240,  25, TXT, 25, 25, 0, LOAD) \
  F(Text265,                   265,  25, TXT, 25, 25, 0, LOAD) \
  F(Text290,                   290,  25, TXT, 25, 25, 0, LOAD) \
  F(Text315,                   315,  25, TXT, 25, 25, 0, LOAD) \
  F(Text340,                   340,  25, TXT, 25, 25, 0, LOAD) \
  F(Text365,                   365,  25, TXT, 25, 25, 0, LOAD) \
  F(Text390,                   390,  25, TXT, 25, 25, 0, LOAD) \
  F(Text415,                   415,  25, TXT, 25, 25, 0, LOAD) \
  F(Filler440,                 440,  72, FIL,  0,  0, 0, NONE)

// `FAMethAsset` (class "A", sub-type "01"): the asset's depreciation data in one book.
#define FAMETHASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(MethodCode,                 22,   3, TXT,  3,  3, 0, BOTH) \
  F(ConventionCode,             25,   1, TXT,  1,  1, 0, BOTH) \
  F(PropertyType,               26,   4, TXT,  4,  4, 0, BOTH) \
  F(AmtItemKind,                30,   1, TXT,  1,  1, 0, BOTH) \
  F(SwitchCode,                 31,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag32,                     32,   1, TXT,  1,  1, 0, NONE) \
  F(MidQuarterFlag,             33,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag34,                     34,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag35,                     35,   1, TXT,  1,  1, 0, NONE) \
  F(Flag36,                     36,   1, TXT,  1,  1, 0, NONE) \
  F(ManualDeprFlag,             37,   1, TXT,  1,  1, 0, BOTH) \
  F(Text38,                     38,  25, TXT, 25, 25, 0, NONE) \
  F(Text63,                     63,  25, TXT, 25, 25, 0, NONE) \
  F(Code88,                     88,   3, TXT,  3,  3, 0, NONE) \
  F(Flag91,                     91,   1, TXT,  1,  1, 0, NONE) \
  F(EnterpriseZoneFlag,         92,   1, TXT,  1,  1, 0, NONE) \
  F(Filler93,                   93,  45, FIL,  0,  0, 0, NONE) \
  F(Number138,                 138,   2, I16,  0,  0, 0, BOTH) \
  F(InServiceDate,             140,   4, I32,  0,  0, 0, DATE) \
  F(LifeMonths,                144,   3, PKD,  6,  6, 0, MON0) \
  F(RemainingLifeMonths,       147,   3, PKD,  6,  6, 0, MON0) \
  F(Cost,                      150,   7, PKD, 13, 13, 2, BOTH) \
  F(BusinessCost,              157,   7, PKD, 13, 13, 2, BOTH) \
  F(DepreciableBasis,          164,   7, PKD, 13, 13, 2, BOTH) \
  F(Salvage,                   171,   7, PKD, 13, 13, 2, BOTH) \
  F(BusinessSalvage,           178,   7, PKD, 13, 13, 2, BOTH) \
  F(Sec179Elected,             185,   4, PKD,  8,  8, 2, BOTH) \
  F(Sec179Saved,               189,   4, PKD,  8,  8, 2, BOTH) \
  F(Sec179Expense,             193,   4, PKD,  8,  8, 2, BOTH) \
  F(Sec179Carryover,           197,   4, PKD,  8,  8, 2, BOTH) \
  F(Sec179CarriedForward,      201,   4, PKD,  8,  8, 2, BOTH) \
  F(EnteredDepr,               205,   7, PKD, 13, 13, 2, BOTH) \
  F(YearDepr,                  212,   7, PKD, 13, 13, 2, BOTH) \
  F(ContinuingDepr,            219,   7, PKD, 13, 13, 2, BOTH) \
  F(AccumDeprEnd,              226,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount233,                 233,   7, PKD, 13, 13, 2, BOTH) \
  F(FullBasisYearDepr,         240,   7, PKD, 13, 13, 2, BOTH) \
  F(FullBasisDepr,             247,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount254,                 254,   7, PKD, 13, 13, 2, BOTH) \
  F(PriorAccumDepr,            261,   7, PKD, 13, 13, 2, BOTH) \
  F(AccumDeprBegin,            268,   7, PKD, 13, 13, 2, BOTH) \
  F(PriorAccumFull,            275,   7, PKD, 13, 13, 2, BOTH) \
  F(BusinessUsePct,            282,   3, PKD,  5,  5, 1, BOTH) \
  F(Percent285,                285,   3, PKD,  5,  5, 1, BOTH) \
  F(InvestmentUsePct,          288,   3, PKD,  5,  5, 1, BOTH) \
  F(QualifiedUsePct,           291,   3, PKD,  5,  5, 1, BOTH) \
  F(FirstYearMonths,           294,   2, PKD,  4,  2, 0, BOTH) \
  F(Number296,                 296,   2, I16,  0,  0, 0, BOTH) \
  F(MonthsInTaxYear,           298,   2, I16,  0,  0, 0, BOTH) \
  F(MonthsDepreciated,         300,   2, PKD,  4,  2, 0, MON0) \
  F(YearInLife,                302,   2, I16,  0,  0, 0, BOTH) \
  F(Months304,                 304,   3, PKD,  6,  6, 0, BOTH) \
  F(Amount307,                 307,   7, PKD, 13, 13, 2, BOTH) \
  F(YearRatePct,               314,   3, PKD,  5,  5, 1, BOTH) \
  F(Number317,                 317,   2, I16,  0,  0, 0, N317) \
  F(Months319,                 319,   3, PKD,  6,  6, 0, MON0) \
  F(MethodState,               322,   2, I16,  0,  0, 0, LOAD) \
  F(Number324,                 324,   2, I16,  0,  0, 0, NONE) \
  F(Number326,                 326,   2, I16,  0,  0, 0, NONE) \
  F(Has280FRecord,             328,   2, I16,  0,  0, 0, NONE) \
  F(HasRetRecord,              330,   2, I16,  0,  0, 0, NONE) \
  F(HasItcRecord,              332,   2, I16,  0,  0, 0, NONE) \
  F(HasLaserRecord,            334,   2, I16,  0,  0, 0, NONE) \
  F(HasUpRecord,               336,   2, I16,  0,  0, 0, NONE) \
  F(HasAdrRecord,              338,   2, I16,  0,  0, 0, NONE) \
  F(Number340,                 340,   2, I16,  0,  0, 0, NONE) \
  F(BonusElectOut,             342,   1, TXT,  1,  1, 0, BOTH) \
  F(VehicleKind,               343,   1, TXT,  1,  1, 0, BOTH) \
  F(BonusRateElected,          344,   3, PKD,  5,  5, 1, BOTH) \
  F(AcquiredDate,              347,   4, I32,  0,  0, 0, BOTH) \
  F(BonusRatePct,              351,   3, PKD,  5,  5, 1, BOTH) \
  F(BonusAmount,               354,   7, PKD, 13, 13, 2, BOTH) \
  F(BonusFull,                 361,   7, PKD, 13, 13, 2, BOTH)

// `FA280FAsset` (class "A", sub-type "02"): listed property and luxury-automobile data.
#define FA280FASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(ListedAltMethod,            22,   3, TXT,  3,  3, 0, BOTH) \
  F(Filler25,                   25, 100, FIL,  0,  0, 0, NONE) \
  F(ListedLifeMonths,          125,   3, PKD,  6,  6, 0, MON0) \
  F(ListedRemainingMonths,     128,   3, PKD,  6,  6, 0, MON0) \
  F(AltBusinessCost,           131,   7, PKD, 13, 13, 2, BOTH) \
  F(AltBasis,                  138,   7, PKD, 13, 13, 2, BOTH) \
  F(AltYearDepr,               145,   7, PKD, 13, 13, 2, BOTH) \
  F(AltYearFull,               152,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount159,                 159,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount166,                 166,   7, PKD, 13, 13, 2, BOTH) \
  F(AltPriorAccumFull,         173,   7, PKD, 13, 13, 2, BOTH) \
  F(AltAccumBegin,             180,   7, PKD, 13, 13, 2, BOTH) \
  F(AltAccumEnd,               187,   7, PKD, 13, 13, 2, BOTH)

// `FARetAsset` (class "A", sub-type "03"): retirement data.
#define FARETASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(Text22,                     22,  12, TXT, 12, 12, 0, BOTH) \
  F(RetireKind,                 34,   1, TXT,  1,  1, 0, BOTH) \
  F(RetSalvageFlag,             35,   1, TXT,  1,  1, 0, LOAD) \
  F(Flag36,                     36,   1, TXT,  1,  1, 0, LOAD) \
  F(GainOverrideFlag,           37,   1, TXT,  1,  1, 0, LOAD) \
  F(RecaptureOverrideFlag,      38,   1, TXT,  1,  1, 0, LOAD) \
  F(Flag39,                     39,   1, TXT,  1,  1, 0, BOTH) \
  F(BigOverrideFlag,            40,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler41,                   41, 100, FIL,  0,  0, 0, NONE) \
  F(Number141,                 141,   2, I16,  0,  0, 0, BOTH) \
  F(TransferGain,              143,   7, PKD, 13, 13, 2, BOTH) \
  F(RetireDate,                150,   4, I32,  0,  0, 0, LOAD) \
  F(SaleProceeds,              154,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredCost,               161,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredSalvage,            168,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredSalvageResult,      175,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredBusinessCost,       182,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredDeprBasis,          189,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredPriorAccum,         196,   7, PKD, 13, 13, 2, BOTH) \
  F(SaleExpense,               203,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredAccumDepr,          210,   7, PKD, 13, 13, 2, BOTH) \
  F(AccumOverride,             217,   7, PKD, 13, 13, 2, BOTH) \
  F(GainLoss,                  224,   7, PKD, 13, 13, 2, BOTH) \
  F(GainOverride,              231,   7, PKD, 13, 13, 2, BOTH) \
  F(Recapture,                 238,   7, PKD, 13, 13, 2, BOTH) \
  F(RecaptureOverride,         245,   7, PKD, 13, 13, 2, BOTH) \
  F(RecaptureExclusion,        252,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredSec179,             259,   4, PKD, 13, 13, 2, BOTH) \
  F(RetiredDepr,               263,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount270,                 270,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount277,                 277,   7, PKD, 13, 13, 2, BOTH) \
  F(BuiltInGain,               284,   7, PKD, 13, 13, 2, BOTH) \
  F(BigGain,                   291,   7, PKD, 13, 13, 2, BOTH) \
  F(BigGainOverride,           298,   7, PKD, 13, 13, 2, BOTH) \
  F(RecognizedBig,             305,   7, PKD, 13, 13, 2, BOTH) \
  F(BigEntered,                312,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredAccumBegin,      319,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredBusinessCost,    326,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredBasis,           333,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredDepr,            340,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredFull,            347,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredAccumEnd,        354,   7, PKD, 13, 13, 2, BOTH) \
  F(Number361,                 361,   2, I16,  0,  0, 0, NONE)

// `FAITCAsset` (class "A", sub-type "04"): investment tax credit data.
#define FAITCASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(ItcCode,                    22,   2, TXT,  2,  2, 0, BOTH) \
  F(BigGainOverrideFlag,        24,   1, TXT,  1,  1, 0, BOTH) \
  F(ItcBaseFlag,                25,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag26,                     26,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag27,                     27,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag28,                     28,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag29,                     29,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag30,                     30,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler31,                   31, 100, FIL,  0,  0, 0, NONE) \
  F(ItcElection,               131,   2, I16,  0,  0, 0, LOAD) \
  F(ItcRate,                   133,   2, I16,  0,  0, 0, LOAD) \
  F(ItcRatePctEntered,         135,   2, I16,  0,  0, 0, LOAD) \
  F(Amount137,                 137,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcQualifiedInvestment,    144,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcCredit,                 151,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcCreditEntered,          158,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcBasisReduction,         165,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredItcReduction,       172,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount179,                 179,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredItcCredit,          186,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount193,                 193,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcEventDate,              200,   4, I32,  0,  0, 0, LOAD) \
  F(ItcYearsHeld,              204,   2, I16,  0,  0, 0, BOTH) \
  F(ItcYearsHeldEntered,       206,   2, I16,  0,  0, 0, BOTH) \
  F(ItcRecapturePct,           208,   2, I16,  0,  0, 0, BOTH) \
  F(ItcRecapturePctEntered,    210,   2, I16,  0,  0, 0, BOTH) \
  F(ItcRecapture,              212,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcRecaptureAddBack,       219,   7, PKD, 13, 13, 2, BOTH) \
  F(ItcRecaptureEntered,       226,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount233,                 233,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcQualifiedInvestment, 240,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcCredit,              247,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount254,                 254,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcCreditEntered,       261,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredItcCredit,       268,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcReduction,           275,   7, PKD, 13, 13, 2, BOTH) \
  F(AltRetiredItcReduction,    282,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcRetireAddBack,       289,   7, PKD, 13, 13, 2, BOTH) \
  F(AltItcRecapture,           296,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount303,                 303,   7, PKD, 13, 13, 2, BOTH) \
  F(Number310,                 310,   2, I16,  0,  0, 0, NONE)

// `FALaserAsset` (class "A", sub-type "05"): tax-form data.
#define FALASERASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(Flag22,                     22,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler23,                   23,   1, FIL,  0,  0, 0, NONE) \
  F(Flag24,                     24,   1, TXT,  1,  1, 0, BOTH) \
  F(RecaptureBaseOverrideFlag,  25,   1, TXT,  1,  1, 0, BOTH) \
  F(Amount26,                   26,   7, PKD, 13, 13, 2, NONE) \
  F(Amount33,                   33,   7, PKD, 13, 13, 2, NONE) \
  F(Filler40,                   40,  86, FIL,  0,  0, 0, NONE) \
  F(Amount126,                 126,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount133,                 133,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount140,                 140,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount147,                 147,   7, PKD, 13, 13, 2, BOTH) \
  F(Percent154,                154,   3, PKD,  5,  5, 1, BOTH) \
  F(Percent157,                157,   3, PKD,  5,  5, 1, BOTH) \
  F(Amount160,                 160,   7, PKD, 13, 13, 2, BOTH) \
  F(Filler167,                 167,   9, FIL,  0,  0, 0, NONE) \
  F(AltPriorAccum,             176,   7, PKD, 13, 13, 2, BOTH) \
  F(ExcessRecapture,           183,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount190,                 190,   7, PKD, 13, 13, 2, BOTH) \
  F(RecaptureBaseOverride,     197,   7, PKD, 13, 13, 2, BOTH) \
  F(Number204,                 204,   2, I16,  0,  0, 0, NONE) \
  F(Flag206,                   206,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag207,                   207,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler208,                 208, 100, FIL,  0,  0, 0, NONE) \
  F(Amount308,                 308,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount315,                 315,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount322,                 322,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount329,                 329,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount336,                 336,   7, PKD, 13, 13, 2, BOTH) \
  F(Number343,                 343,   2, I16,  0,  0, 0, NONE) \
  F(Flag345,                   345,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag346,                   346,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler347,                 347, 100, FIL,  0,  0, 0, NONE) \
  F(Amount447,                 447,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount454,                 454,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount461,                 461,   7, PKD, 13, 13, 2, BOTH) \
  F(Percent468,                468,   3, PKD,  5,  5, 1, BOTH) \
  F(Amount471,                 471,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount478,                 478,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount485,                 485,   7, PKD, 13, 13, 2, BOTH) \
  F(Number492,                 492,   2, I16,  0,  0, 0, NONE)

// `FAUPAsset` (class "A", sub-type "06"): units-of-production data.
#define FAUPASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(Text22,                     22,   4, TXT,  4,  4, 0, BOTH) \
  F(Text26,                     26,   4, TXT,  4,  4, 0, BOTH) \
  F(Filler30,                   30, 100, FIL,  0,  0, 0, NONE) \
  F(TotalUnits,                130,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount137,                 137,   7, PKD, 13, 13, 2, BOTH) \
  F(PeriodUnits,               144,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount151,                 151,   7, PKD, 13, 13, 2, BOTH) \
  F(Number158,                 158,   2, I16,  0,  0, 0, NONE)

// `FAADRAsset` (class "A", sub-type "07"): class-life (ADR) data.
#define FAADRASSET_FIELDS(F) \
  F(RecordNumber,                1,   4, I32,  0,  0, 0, KEY) \
  F(RecordClass,                 5,   1, TXT,  1,  1, 0, KEY) \
  F(SubType,                     6,   2, TXT,  2,  2, 0, KEY) \
  F(BookCode,                    8,   2, TXT,  2,  2, 0, KEY) \
  F(AssetNumber,                10,  12, TXT, 12, 12, 0, KEY) \
  F(SalvageOption,              22,   1, TXT,  1,  1, 0, LOAD) \
  F(Flag23,                     23,   1, TXT,  1,  1, 0, BOTH) \
  F(Flag24,                     24,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrAccumOverrideFlag1,      25,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrAccumOverrideFlag2,      26,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrGainOverrideFlag1,       27,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrGainOverrideFlag2,       28,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrRecaptureOverrideFlag1,  29,   1, TXT,  1,  1, 0, BOTH) \
  F(AdrRecaptureOverrideFlag2,  30,   1, TXT,  1,  1, 0, BOTH) \
  F(Filler31,                   31, 100, FIL,  0,  0, 0, NONE) \
  F(AccountReserve,            131,   7, PKD, 13, 13, 2, BOTH) \
  F(AccountBasis,              138,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount145,                 145,   7, PKD, 13, 13, 2, BOTH) \
  F(AccountSalvage,            152,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount159,                 159,   7, PKD, 13, 13, 2, BOTH) \
  F(Number166,                 166,   2, I16,  0,  0, 0, BOTH) \
  F(PriorRetired,              168,   7, PKD, 13, 13, 2, BOTH) \
  F(PriorProceeds,             175,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount182,                 182,   7, PKD, 13, 13, 2, NONE) \
  F(Amount189,                 189,   7, PKD, 13, 13, 2, NONE) \
  F(SalvageShare0,             196,   7, PKD, 13, 13, 2, BOTH) \
  F(SalvageShare1,             203,   7, PKD, 13, 13, 2, BOTH) \
  F(SalvageShare2,             210,   7, PKD, 13, 13, 2, BOTH) \
  F(SalvageShareOverride0,     217,   7, PKD, 13, 13, 2, SHR) \
  F(SalvageShareOverride1,     224,   7, PKD, 13, 13, 2, BOTH) \
  F(SalvageShareOverride2,     231,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount238,                 238,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRetiredAccum1,          245,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRetiredAccum2,          252,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrAccumOverride1,         259,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrAccumOverride2,         266,   7, PKD, 13, 13, 2, BOTH) \
  F(Number273,                 273,   2, I16,  0,  0, 0, BOTH) \
  F(Percent275,                275,   3, PKD,  5,  5, 1, BOTH) \
  F(AdrRetiredCost1,           278,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRetiredCost2,           285,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount292,                 292,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount299,                 299,   7, PKD, 13, 13, 2, BOTH) \
  F(RetiredToDate,             306,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount313,                 313,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrGainOverride1,          320,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrGainLoss1,              327,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrGainOverride2,          334,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrGainLoss2,              341,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRecaptureOverride1,     348,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRecapture1,             355,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRecaptureOverride2,     362,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRecapture2,             369,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount376,                 376,   7, PKD, 13, 13, 2, NONE) \
  F(Amount383,                 383,   7, PKD, 13, 13, 2, NONE) \
  F(AdrProceeds1,              390,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrProceeds2,              397,   7, PKD, 13, 13, 2, BOTH) \
  F(ProceedsToDate,            404,   7, PKD, 13, 13, 2, BOTH) \
  F(Amount411,                 411,   7, PKD, 13, 13, 2, BOTH) \
  F(NetProceeds,               418,   7, PKD, 13, 13, 2, BOTH) \
  F(AdrRetireDate1,            425,   4, I32,  0,  0, 0, LOAD) \
  F(AdrRetireDate2,            429,   4, I32,  0,  0, 0, LOAD) \
  F(AdrLifeAdjusted,           433,   2, I16,  0,  0, 0, BOTH)


enum class FAEnc : uint8_t { TXT, I32, I16, PKD, FIL };
enum class FAArr : uint8_t { KEY, NONE, LOAD, BOTH, MON0, N317, DATE, SHR };

// Record buffer members, one per field (fillers are not held).
#define FA_RECMEMBER_TXT(Name, Width) std::string Name = std::string(Width, ' ');
#define FA_RECMEMBER_PKD(Name, Width) AmountField Name = AmountField(Width);
#define FA_RECMEMBER_I32(Name, Width) int32_t Name = 0;
#define FA_RECMEMBER_I16(Name, Width) int16_t Name = 0;
#define FA_RECMEMBER_FIL(Name, Width)
#define FA_RECMEMBER(Name, Pos, Len, Enc, Width, Unpacked, Places, Arr) FA_RECMEMBER_##Enc(Name, Width)

struct FAHeaderRec { FAHEADER_FIELDS(FA_RECMEMBER) };
struct FABookRec { FABOOK_FIELDS(FA_RECMEMBER) };
struct FAMasterAssetRec { FAMASTERASSET_FIELDS(FA_RECMEMBER) };
struct FAMethAssetRec { FAMETHASSET_FIELDS(FA_RECMEMBER) };
struct FA280FAssetRec { FA280FASSET_FIELDS(FA_RECMEMBER) };
struct FARetAssetRec { FARETASSET_FIELDS(FA_RECMEMBER) };
struct FAITCAssetRec { FAITCASSET_FIELDS(FA_RECMEMBER) };
struct FALaserAssetRec { FALASERASSET_FIELDS(FA_RECMEMBER) };
struct FAUPAssetRec { FAUPASSET_FIELDS(FA_RECMEMBER) };
struct FAADRAssetRec { FAADRASSET_FIELDS(FA_RECMEMBER) };

// One entry of a kind's layout table, read by the one record codec.
template <class R>
struct FAField {
  const char* Name;
  int16_t Pos;  // 1-based
  int16_t Len;
  FAEnc Enc;
  int16_t Width;
  int16_t Unpacked;
  int16_t Places;
  FAArr Arr;
  std::string R::*Text;    // TXT
  int32_t R::*Int32;       // I32
  int16_t R::*Int16;       // I16
  AmountField R::*Amount;  // PKD
};

// The text of a text or amount field (TXT or PKD), and its setter: the
// amount's text as it stands, and a new text for it (its number read from
// that text when wanted).
template <class R>
const std::string& FAFieldText(const R& rec, const FAField<R>& f) {
  return f.Enc == FAEnc::PKD ? (rec.*f.Amount).Text() : rec.*f.Text;
}
template <class R>
void FASetFieldText(R& rec, const FAField<R>& f, std::string_view text) {
  if (f.Enc == FAEnc::PKD) (rec.*f.Amount).SetText(text);
  else (rec.*f.Text).assign(text);
}

// The layout table of a kind and its fixed key values.
template <class R>
struct FALayout {
  const FAField<R>* Fields;
  int Count;
  const char* KindName;     // "FAMethAsset", ...
  const char* RecordClass;  // "A"
  const char* SubType;      // "01"
};
template <class R>
const FALayout<R>& FALayoutOf();

constexpr int FARecordLength = 512;
constexpr int FAKeyNumber = 1;  // the record key used by every get and put

// Process-wide state of the record layer: the record buffers of the header,
// book and master kinds for callers that want a shared one, the seven shared
// "A" record variables, and the entity's decimal-places setting ("0" whole
// units, "2" two places; empty until the entity is opened, counting as 0).
// Each worker of the asset loop has its own record buffers (its process's
// copy); FAHeader is read at start-up and read-only afterwards.
struct FARecordState {
  FAHeaderRec Header;
  FABookRec Book;
  FAMasterAssetRec MasterAsset;
  FAMethAssetRec MethAsset;
  FA280FAssetRec F280FAsset;
  FARetAssetRec RetAsset;
  FAITCAssetRec ITCAsset;
  FALaserAssetRec LaserAsset;
  FAUPAssetRec UPAsset;
  FAADRAssetRec ADRAsset;
  std::string DecimalPlacesSetting;
};
extern FARecordState FARECORDS;

extern FAHeaderRec& FAHeader;
extern FABookRec& FABook;
extern FAMasterAssetRec& FAMasterAsset;
extern FAMethAssetRec& FAMethAsset;
extern FA280FAssetRec& FA280FAsset;
extern FARetAssetRec& FARetAsset;
extern FAITCAssetRec& FAITCAsset;
extern FALaserAssetRec& FALaserAsset;
extern FAUPAssetRec& FAUPAsset;
extern FAADRAssetRec& FAADRAsset;
extern std::string& DecimalPlacesSetting;

// Resets every buffer to blanks and zeros and empties DecimalPlacesSetting
// (for tests; the start-up sets the "A" records' RecordClass/SubType itself
// with SetDetailRecordKeys).
void ResetFARecords();

// Puts "A" and "01".."07" into the RecordClass and SubType of the seven
// shared detail records, so that readers only fill in BookCode and
// AssetNumber.
void SetDetailRecordKeys();

// The 17-character record key of a record buffer: RecordClass, SubType,
// BookCode, AssetNumber, each cut or blank-padded to its length.
template <class R>
std::string FARecordKey(const R& rec);

// The codec. FAUnpackRecord converts a 512-byte disk image into the record
// buffer field by field (every field, key fields included, is overwritten);
// FAPackRecord builds the 512-byte disk image of a buffer. Both use the
// current DecimalPlacesSetting.
template <class R>
void FAUnpackRecord(const char* data, R& rec);
template <class R>
std::string FAPackRecord(const R& rec);

// The record-manager operation selected by a comparison code ("=", "+", "-",
// ">", ">=", "F", "<", "<=", "L", case ignored) and a lock code (1..4 add
// 100..400, 5 adds 50: key only); -1 for an unknown comparison code.
int FAGetOperation(std::string_view comparison, int lockCode);

// Status for a comparison code that no caller uses: the get is refused
// without a record-manager call (record-manager status 1, invalid operation).
constexpr int FAStatusBadComparison = 19001;

// Get operations: 0 when found, else 19000 + the record manager's status.
// A failed get, and a get with lock code 5 (key only), leave the record
// variable unchanged. The header, book and master gets read their key from
// rec; the "A" gets read it from the kind's shared record variable.
// slot is the file variable's slot number (FAFile.Slot for the entity).
int GetFAHeader(int16_t& slot, FAHeaderRec& rec, std::string_view comparison, int lockCode, int keyNumber);
int GetFABook(int16_t& slot, FABookRec& rec, std::string_view comparison, int lockCode, int keyNumber);
int GetFAMasterAsset(int16_t& slot, FAMasterAssetRec& rec, std::string_view comparison, int lockCode,
                     int keyNumber);
int GetFAMethAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFA280FAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFARetAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFAITCAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFALaserAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFAUPAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);
int GetFAADRAsset(int16_t& slot, std::string_view comparison, int lockCode, int keyNumber);

// Put operations: the operation code goes to the record manager unchanged
// (2 insert, 3 update the record last read through the same file variable).
int PutFAHeader(int16_t& slot, FAHeaderRec& rec, int operation, int keyNumber);
int PutFABook(int16_t& slot, FABookRec& rec, int operation, int keyNumber);
int PutFAMasterAsset(int16_t& slot, FAMasterAssetRec& rec, int operation, int keyNumber);
int PutFAMethAsset(int16_t& slot, int operation, int keyNumber);
int PutFA280FAsset(int16_t& slot, int operation, int keyNumber);
int PutFARetAsset(int16_t& slot, int operation, int keyNumber);
int PutFAITCAsset(int16_t& slot, int operation, int keyNumber);
int PutFALaserAsset(int16_t& slot, int operation, int keyNumber);
int PutFAUPAsset(int16_t& slot, int operation, int keyNumber);
int PutFAADRAsset(int16_t& slot, int operation, int keyNumber);
