// The files that the request link's replies write beside the market's own files
// (TMarketData::FilePath), and the two merges that keep bar files and advice files ordered.
//
// Paths (data root "..\", the market folder, the instrument code):
//   weights            "%sData\%s\weight\%s.wgt"
//   whole base text    "%sData\%s\base\%s.Txt"
//   base index         "%sData\%s\base\%s%u.idx" with the section
//   base-text section  "%sData\%s\base\%s%u.txt" with the section
//   advice             "%sData\%s\advice\%s.adv"
//   notes list         "%sdata\notes\notes%d.ls2" with the list number
//   note text          "%sdata\notes\%s" with the note's file name
// A code, a market folder or a note name becomes part of a path only when it is a plain
// name (IsPlainFileName); otherwise there is no path and nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class TMarketData;

constexpr int kAdviceRecordBytes = 108;  // u32 PACKTIME first
constexpr int kAdviceKeep = 1024;       // records an advice file keeps after a merge

bool WeightsFilePath(char *out, size_t outSize, const TMarketData &market, const char *code);
bool WholeBaseFilePath(char *out, size_t outSize, const TMarketData &market, const char *code);
bool BaseIndexFilePath(char *out, size_t outSize, const TMarketData &market, const char *code, unsigned section);
bool BaseTextFilePath(char *out, size_t outSize, const TMarketData &market, const char *code, unsigned section);
bool AdviceFilePath(char *out, size_t outSize, const TMarketData &market, const char *code);
bool NotesListPath(char *out, size_t outSize, int list);
bool NoteFilePath(char *out, size_t outSize, const char *name);

// Creates the folder of a file path (everything before its last backslash).
void CreateFolderOf(const char *path);

// Merges n 32-byte bars into a bar file of file kind `fileKind` (8 to 12: day-based, their
// time bits are cleared). A bar with year 0 ends the merge without writing; a bar whose
// time is not after the one before it is left out (the first of equal times stays). The
// file keeps its newest MaxDataRecords bars plus the new ones; a new bar replaces an old
// one of the same time. The merged file replaces the old one whole (ReplaceFileWith) and is
// stamped with the program clock; a failed or interrupted write leaves the old file as it
// was. 1 when the file was written, else 0.
int MergeBarFile(const char *path, const BarRecord *bars, int fileKind, int n);

// Merges n 108-byte advice records (ascending by their first u32, a PACKTIME) into an
// advice file. Records out of order write nothing. New records not older than the file's
// last one are appended; otherwise the newest 1,024 of old and new together are kept (equal
// times keep both, the new one after the old). The new file replaces the old one whole; a
// failed or interrupted write leaves the old file. 1 when the file was written, else 0.
int MergeAdviceFile(const char *path, const BYTE *records, int n);
