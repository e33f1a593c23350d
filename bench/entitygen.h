// Generated entities for measuring the report on registers of any size.
//
// The assets mix the methods, conventions and books that a fixed-asset
// register of a business holds: MACRS 3-, 5-, 7- and 15-year personal
// property with a straight-line accounting book and a 150 % AMT book,
// nonresidential real property, straight line, declining balance with the
// switch, sum of the years' digits, ACRS property placed in service before
// 1987 (some fully depreciated), section 179 expense in the current year,
// assets sold in a later year, assets placed in service after the current
// year and assets kept in two books only; and, in about the proportions of
// the sample entity, listed property and cars (280F and laser records),
// investment credit, units of production and ADR vintage accounts, with
// long-lived real property that projects for 30 to 40 years. The current
// year's stored figures
// follow the published percentages (half-year MACRS tables, straight line,
// declining balance) the way the regular calculation stores them.
//
// The same seed and count always give the same entity, on every machine:
// the numbers come from std::mt19937 (whose sequence the language fixes),
// mapped to ranges by plain modulo arithmetic.
#pragma once
#include <cstdint>
#include <string>

#include "tests/e2e/e2e_report_entity.h"

constexpr uint32_t GenDefaultSeed = 19951231;

// How many assets of each kind an entity holds (kind names as in the
// generator's table).
struct GenSummary {
  int Assets = 0;
  int Kinds[24] = {};
};

// The asset kinds, in the order of GenSummary::Kinds.
int GenKindCount();
const char* GenKindName(int kind);

// The entity description of count assets (current year 1995, books FD, BK
// and AM, two decimals).
reportfix::EntitySpec GenerateEntitySpec(int count, uint32_t seed, GenSummary& summary);

// Writes the entity file at the DOS path. Returns the first failing status.
int GenerateEntity(const std::string& dosPath, int count, uint32_t seed, GenSummary& summary);
