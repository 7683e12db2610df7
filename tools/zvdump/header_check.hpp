// header_check.hpp - zvdump --check: are a file's prologue and header slots
// the bytes a writer wrote?
//
// Concept.  The check reads the file itself after docs/format.md, without
// the library: the prologue (magic, version, format code, slot size, check
// value) and both header slots (preamble, check value over the header,
// body structure).  A slot whose preamble is all zero holds no header yet
// and is not damage.  Then the library opens the file, which also checks
// the current header's data layout.  What is damaged is named by slot and
// byte range.
//
// Exit status of run_check: 0 when nothing is damaged; 1 when anything is,
// also a damaged slot while the other still holds a sound header (the file
// opens, but its bytes are not what was written: the next crash could lose
// the remaining header), and when the file cannot be read.
//
// Thread safety: one thread.
#ifndef ZVDUMP_HEADER_CHECK_HPP
#define ZVDUMP_HEADER_CHECK_HPP

#include <iosfwd>
#include <string>

namespace zvdump {

// Reports on `out` (one line when the file is sound) and returns the exit
// status.
int run_check(const std::string& path, std::ostream& out);

}  // namespace zvdump

#endif  // ZVDUMP_HEADER_CHECK_HPP
