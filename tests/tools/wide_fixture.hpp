// wide_fixture.hpp - the extent-format fixture holding every wide element
// type, for make_fixture.
#ifndef ZVDUMP_TEST_WIDE_FIXTURE_HPP
#define ZVDUMP_TEST_WIDE_FIXTURE_HPP

#include <string>

// Writes `path` through the core: a variable and an attribute of each of
// int8, uint16, uint32, int64 and uint64 holding their extremes (64-bit
// values past 2^53 among them), a record variable, a scalar, and values
// left unwritten that read as the type's fill value.  false, naming the
// step on standard error, when the core refuses one.
bool write_wide_fixture(const std::string& path);

#endif  // ZVDUMP_TEST_WIDE_FIXTURE_HPP
