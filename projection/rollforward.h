// One roll-forward of an asset in one book: closing the year the array form
// holds and calculating the next one. The report's projected years and the
// import's catch-up (from the asset's first tax year to the entity's current
// one) both go through it, so a projected year k computes what the import
// stores for an entity whose current year is k.
//
// What each load-only field of the array form does between two years is
// the carry table (CarryRules, docs/roll-forward.md); the fields the array
// form stores back are carried by it and changed only by CloseYear.
#pragma once
#include <cstdint>

// What a projected year does with a load-only field of the array form.
enum class Carry : uint8_t {
  Keep,        // the array form's value, as the close left it
  FromRecord,  // the record buffer's value, as the record was read
};

struct CarryRule {
  const char* Kind;   // record kind of the array form: "asset", "ret", "itc", "adr", ...
  const char* Field;  // field name in database/records.h
  Carry Rule;
  const char* Why;
};

// The load-only fields of the per-book record kinds, each with its rule.
extern const CarryRule CarryRules[];
extern const int CarryRuleCount;
// The rule of a field (Keep for one the table does not name).
Carry CarryRuleOf(const char* kind, const char* field);

// The load-only fields from the array form (or the stored records) into
// the record buffers, by the carry table: the next calculation, or the
// records stored, see them as the close left them.
void CarryLoadOnlyFields();

// The retirement date of the array form into the projection's date parts
// (all 0 without a date).
void SplitRetirement();

// Calculates the year after the one ProjFyEndDate ends: the dates advanced
// (Dates1), the array form into the engine, both stages, the results back.
void CalculateYear();

// Closes the year the array form holds and calculates the next:
// SplitRetirement, CloseYear, CalculateYear.
void RollForwardYear();

// The number of fiscal years before the current one (ending currentEnd)
// that an asset placed in service on inService has been in service; 0 when
// it came into service in the current year or later (dates MMDDYYYY).
int EarlierYears(int32_t inService, int32_t currentEnd);

// Brings the asset of the array form (its records just read, in service
// earlier years before the current year ending currentEnd) to the current
// year: the first year calculated, each later one rolled forward. The
// record buffers end as the calculation leaves them, ready to be stored.
void CatchUpAsset(int32_t currentEnd, int earlier);
