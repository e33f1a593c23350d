// The system control file and the directories derived from it.
//
// Every workstation has one control file in the current directory, found by
// the pattern "??fdsc" + WSID (two arbitrary characters, "fdsc", the
// workstation identifier; "??fdsc" without WSID). Its first 3000 bytes are
// 300 items of 10 characters; item n is bytes (n - 1) * 10 + 1 to n * 10.
// The block lives in the common block (platform/chain/common.h), so that a
// program started by a chain finds it read, with the changes of the previous
// program, and does not read the file again.
//
// A WSID that holds a path separator, a drive colon, a wildcard, a control
// character or ".." names no control file: the search is not made and the
// file counts as absent (it could otherwise reach outside the current
// directory). A control file shorter than 3000 bytes gives the bytes it has;
// the items beyond it read as NULs, as never-written items do. A failed read
// or write of the file ends the program at once with the TXSYSCIO screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int SYS_ITEMS = 300;
inline constexpr int SYS_ITEM_LEN = 10;
inline constexpr int SYS_BLOCK_LEN = SYS_ITEMS * SYS_ITEM_LEN;

// The common variables of the control file (aliases of the common block's
// members): the 300 items, the name of the file found ("" when none) and 0
// until the file has been read, then the file channel used.
extern std::string& SCARRAYBLK;
extern std::string& SCFILENAME;
extern int16_t& SCFILEREAD;

// Reads the control file into SCARRAYBLK unless it has been read already.
void GETSYSARRAY();

// The 10 characters of item n with trailing blanks removed (NULs are kept).
// Reads the file first when it has not been read. An item outside 1..300
// reads as "".
std::string SYS(int item);

// Stores the first 10 characters of value, blank-padded, into item n; with
// mode "W" (either case) writes the whole block back to the file.
void PUTSYS(int item, std::string_view value, std::string_view mode);

// Items 151 to 154 joined, trailing blanks removed; "" before the file is read.
std::string SYSNAM();

// Directories, each ending with a backslash ("" as each rule says).
std::string TXPROG();   // program directory (items 52, 50, 51)
std::string TXFDBE();   // entity data directory (items 55, 53, 54)
std::string TXDATA();   // data directory (WK or item 61, items 59, 60)
std::string TXCMPG();   // common program directory (items 89, 87, 88) or TXPROG
std::string TXTEMP();   // TMP or TEMP (host paths), else TXDATA
// A directory's drive item (52, 55, 61 unless WK names the drive, 89 when
// the common program directory is in use) that is not one letter makes
// every path of that directory refused (the directory functions put the
// drive "?" in its place). The message naming the first such item, "" when
// all are letters or there is no control file.
std::string SysDirectoryFault();
// True when item 139 holds a non-blank first character.
bool USINGCOMMONSOFTWARE();

// The control-file pattern for a workstation identifier, "" when the
// identifier is refused (see above).
std::string SysCtlPattern(std::string_view wsid);
// True when text may stand inside a file name without changing where the
// name points: no separator, drive colon, wildcard, control character or "..".
bool SafeNamePart(std::string_view text);

// Forgets the control file (as at the start of a program without a common
// block): 3000 NULs, no name, not read.
void ResetSysCtl();
