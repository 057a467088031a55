#pragma once
// "LASTVOL.NUM": one 13-byte record holding the next label number as a
// 16-bit length (low byte first) and its characters. Every use opens the
// file on channel 1, makes one transfer and closes it again.

#include "flow/app.h"

namespace vs::stored_number {

inline constexpr const char* kFileName = "LASTVOL.NUM";
inline constexpr int kChannel = 1;
inline constexpr int kRecordLength = 13;

inline void open(App& a) { a.files.openRecordFile(kFileName, kChannel, kRecordLength); }
inline void store(App& a, const Text& text) { a.files.putRecord(kChannel, 1, text); }
inline Text load(App& a) { return a.files.getRecord(kChannel, 1); }
inline void close(App& a) { a.files.closeChannel(kChannel); }

}  // namespace vs::stored_number
