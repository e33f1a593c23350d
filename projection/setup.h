// Projection set-up: the years of the projection and the book-level values
// taken from the entity header.
#pragma once

// RunFyEndDate = the header's current fiscal year end; FirstYear = its year
// (stays 0 when the header holds no date).
void GetYears();

// Loads the header amounts into the book-level values of the engine. Runs
// after CLEARENT, which would otherwise wipe them.
void LoadEntityValues();
