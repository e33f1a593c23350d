// Creating the engine context, and loading an asset's records into it and
// unloading the results back into the record buffers (database/records.h).
#pragma once
#include <cstdint>

// Creates the context arrays (numbers 0, texts empty) and loads the
// calculation tables with BuildTbl; returns BuildTbl's status (0 = loaded).
int DEPRDIMS();

// Loads the asset whose records are in the shared buffers into the context.
// The caller has set TaxYearBeginDate, TaxYearEndDate, PeriodBeginDate,
// PeriodEndDate, PeriodMonths and the current-year Julian days before.
void FALOAD();

// First step of FALOAD: prepares the buffers and the values FALOAD takes
// from it (rounding places, units fraction, extend-life flag, ...).
void SETIN();

// Writes the results back into one record buffer: 1 FAMethAsset, 2
// FARetAsset, 3 FAITCAsset, 4 FAADRAsset, 5 FA280FAsset, 6 FALaserAsset; any
// other kind does nothing.
void FAUNLOAD(int16_t kind);

// First step of FAUNLOAD with kind 1.
void SETOUT();
