// Internal interface between the screen layer and its terminal backend.
#pragma once
#include <string>

// Opens the terminal; 0 = ready, 1 = refused (too small, no terminal).
// rows receives the terminal's number of rows.
int TermOpen(int& rows);
// Restores the terminal; safe to call when not open.
void TermClose();
// Draws every cell and the cursor of SCREEN.
void TermDraw();
// Reads one key as PC codes; wait = false answers "" when none is waiting.
std::string TermReadKey(bool wait);
// True when a key is waiting (it stays waiting).
bool TermKeyWaiting();
void TermBeep();
bool TermHasColor();
int TermRows();
