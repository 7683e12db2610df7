// refusal_cases.h - the table of refusals: every cause of failure that the
// core names, with the state it is tried in and the status it must give.
// refusals_test.cpp runs each and checks that nothing changed.
#ifndef ZARVO_TESTS_REFUSAL_CASES_H
#define ZARVO_TESTS_REFUSAL_CASES_H

#include <zarvo.h>

#include <climits>
#include <string>
#include <vector>

#include "refusal_file_cases.h"
#include "refusal_fill_cases.h"
#include "refusal_fixture.h"
#include "refusal_mode_cases.h"
#include "refusal_type_cases.h"

namespace zvtest {

// Bad names, each tried with every call that takes a new name.
inline std::vector<Refusal> BadNameRefusals() {
  // One bad name: what ends up in the case's label, name is the bytes handed to the call. The
  // calls take name.c_str(), so a zero byte inside a name would cut it short there; no entry has
  // one.
  struct BadName {
    const char* what;
    std::string name;
  };
  // Three kinds of badness: length (none, or 256 bytes), control characters, and bytes that are
  // not well-formed UTF-8. A hex escape in a C++ literal swallows every hex digit after it, so
  // text that follows an escape must not begin with 0-9 or a-f; the z and x used here end it.
  const std::vector<BadName> names = {
      {"empty", ""},
      {"256 bytes", std::string(256, 'n')},
      {"invalid byte", "ab\xff"},
      {"overlong encoding", "a\xc0\x80"},
      {"truncated sequence", "t\xe6\xb8"},
      {"lone continuation", "\x80zz"},
      {"newline", "a\nb"},
      {"control character", "\x01x"},
      {"delete character", "a\x7f"},
      {"C1 control character", "a\xc2\x85"},
      {"UTF-16 surrogate", "a\xed\xa0\x80"},
      {"code point above U+10FFFF", "a\xf4\x90\x80\x80"},
  };
  // Static because Refusal::what is a bare pointer: the strings must outlive this call, as the
  // returned table does.
  static std::vector<std::string> labels;  // the table holds their c_str()
  // A second call starts afresh, which leaves the what pointers of an earlier call's table
  // dangling. Only the newest table may be used.
  labels.clear();
  // Room for every label up front: 12 names times 6 calls makes 72. If push_back had to
  // reallocate, the strings would move, and a short one kept inside its string object would take
  // its c_str() along, breaking entries already in out. A seventh call in the loop below needs a 7
  // here.
  labels.reserve(names.size() * 6);
  std::vector<Refusal> out;
  for (const BadName& n : names) {
    // The lambdas below capture this string by value, so each case owns its name after names is
    // gone.
    std::string name = n.name;
    // Adds one case. The label goes in first, since the entry points into labels.back(). The
    // references it captures are used only within this pass of the loop.
    auto add = [&](const char* call, Start start, std::function<int(Context&)> fn) {
      labels.push_back(std::string(call) + " with a bad name: " + n.what);
      out.push_back({labels.back().c_str(), start, ZV_EBADNAME, std::move(fn)});
    };
    // In this and the next five calls everything but the name is valid, and define mode is on, so
    // neither the mode nor another argument can be the reason for the refusal.
    add("zvdimdef", Start::kDefine, [name](Context& c) { return zvdimdef(c.id, name.c_str(), 4); });
    add("zvvardef", Start::kDefine,
        [name](Context& c) { return zvvardef(c.id, name.c_str(), ZV_INT, 0, nullptr); });
    add("zvattput", Start::kDefine,
        [name](Context& c) { return zvattput(c.id, -1, name.c_str(), ZV_CHAR, 1, "x"); });
    // The three renames start from things the fixture file has: dimension "x", variable "fix" and
    // global attribute "title". Otherwise a missing source could be refused in place of the new
    // name.
    add("zvdimrename", Start::kDefine,
        [name](Context& c) { return zvdimrename(c.id, kXDim, name.c_str()); });
    add("zvvarrename", Start::kDefine,
        [name](Context& c) { return zvvarrename(c.id, kFixVar, name.c_str()); });
    add("zvattrename", Start::kDefine,
        [name](Context& c) { return zvattrename(c.id, -1, "title", name.c_str()); });
  }
  return out;
}

// Ids, names in use, types, sizes, limits and modes.
inline std::vector<Refusal> SchemaRefusals() {
  // Makes a valid name of n letters for the last three cases. Each is one byte longer than the
  // name it replaces: 2 against "x", 3 against "sc", 6 against "title".
  auto long_name = [](size_t n) { return std::string(n, 'q'); };
  // Fields run what, start, status, call, then prepare where a case needs it. returns_status stays
  // false throughout, as no call under test here is an open or a create.
  return {
      {"unknown file id", Start::kData, ZV_EBADID,
       [](Context&) {
         int n;
         return zvinquire(987654, &n, &n, &n, &n);
       }},
      {"negative file id", Start::kData, ZV_EBADID, [](Context&) { return zvsync(-1); }},
      {"stale file id after close", Start::kData, ZV_EBADID,
       [](Context& c) { return zvvarinq(c.stale, 0, nullptr, nullptr, nullptr, nullptr, nullptr); },
       [](Context& c) {
         // Makes an id that was valid once: a second handle is opened and closed while c.id stays
         // open. It is read-only because c.id already holds the file for writing, and a second
         // writer is refused with ZV_ELOCKED.
         zv__open(c.path.c_str(), ZV_NOWRITE, nullptr, &c.stale);
         zvclose(c.stale);
       }},
      {"bad dimension id", Start::kData, ZV_EBADDIM,
       [](Context& c) {
         // The fixture defines dimensions 0 to 2, so 3 is the first id past the end.
         long s;
         return zvdiminq(c.id, 3, nullptr, &s);
       }},
      {"negative dimension id", Start::kData, ZV_EBADDIM,
       [](Context& c) {
         long s;
         return zvdiminq(c.id, -1, nullptr, &s);
       }},
      {"bad dimension id in vardef", Start::kDefine, ZV_EBADDIM,
       [](Context& c) {
         // The first id is good and the second is not, so checking only the first entry would let
         // this through.
         int d[] = {kXDim, 17};
         return zvvardef(c.id, "v", ZV_INT, 2, d);
       }},
      {"bad dimension id in rename", Start::kDefine, ZV_EBADDIM,
       [](Context& c) { return zvdimrename(c.id, 9, "w"); }},
      {"bad variable id", Start::kData, ZV_ENOTVAR,
       [](Context& c) {
         int t;
         return zvvarinq(c.id, 3, nullptr, &t, nullptr, nullptr, nullptr);
       }},
      {"varinq of the global id", Start::kData, ZV_ENOTVAR,
       [](Context& c) {
         // The attribute calls take -1 for the file's global attributes, but it names no variable,
         // so zvvarinq must refuse it.
         int t;
         return zvvarinq(c.id, -1, nullptr, &t, nullptr, nullptr, nullptr);
       }},
      {"bad variable id in varget", Start::kData, ZV_ENOTVAR,
       [](Context& c) {
         long s[2] = {0, 0};
         int v[8];
         return zvvarget(c.id, 5, s, s, v);
       }},
      {"bad variable id in attput", Start::kDefine, ZV_ENOTVAR,
       [](Context& c) { return zvattput(c.id, 3, "a", ZV_CHAR, 1, "x"); }},
      {"bad variable id -2 in attinq", Start::kData, ZV_ENOTVAR,
       [](Context& c) {
         // -1 is a valid target for attributes, so -2 is the nearest negative id that must fail.
         // "title" does exist globally, which would show if -2 were treated like -1.
         int t, n;
         return zvattinq(c.id, -2, "title", &t, &n);
       }},
      {"dimension name in use", Start::kDefine, ZV_ENAMEINUSE,
       [](Context& c) { return zvdimdef(c.id, "x", 2); }},
      {"variable name in use", Start::kDefine, ZV_ENAMEINUSE,
       [](Context& c) { return zvvardef(c.id, "fix", ZV_BYTE, 0, nullptr); }},
      {"dimension rename to a name in use", Start::kDefine, ZV_ENAMEINUSE,
       [](Context& c) { return zvdimrename(c.id, kXDim, "y"); }},
      {"variable rename to a name in use", Start::kData, ZV_ENAMEINUSE,
       [](Context& c) { return zvvarrename(c.id, kFixVar, "sc"); }},
      {"attribute rename to a name in use", Start::kDefine, ZV_ENAMEINUSE,
       [](Context& c) { return zvattrename(c.id, kRecVar, "scale", "units"); }},
      {"no such attribute to get", Start::kData, ZV_ENOTATT,
       [](Context& c) {
         char b[8];
         return zvattget(c.id, -1, "nope", b);
       }},
      {"no such attribute to rename", Start::kDefine, ZV_ENOTATT,
       [](Context& c) { return zvattrename(c.id, -1, "nope", "new"); }},
      {"no such attribute to delete", Start::kDefine, ZV_ENOTATT,
       [](Context& c) { return zvattdel(c.id, kFixVar, "units"); }},
      {"attname number past the end", Start::kData, ZV_ENOTATT,
       [](Context& c) {
         // "rec" has two attributes, "units" and "scale", numbered 0 and 1; 2 is the first number
         // past them.
         char b[ZV_MAX_NAME + 1];
         return zvattname(c.id, kRecVar, 2, b);
       }},
      {"attname number negative", Start::kData, ZV_ENOTATT,
       [](Context& c) {
         // The first -1 is the valid global id; the second is the attribute number, and that is
         // what gets refused.
         char b[ZV_MAX_NAME + 1];
         return zvattname(c.id, -1, -1, b);
       }},
      {"variable type 0", Start::kDefine, ZV_EBADTYPE,
       [](Context& c) { return zvvardef(c.id, "v", 0, 0, nullptr); }},
      {"variable type 7", Start::kDefine, ZV_EBADTYPE,
       [](Context& c) { return zvvardef(c.id, "v", 7, 0, nullptr); }},
      {"attribute type -1", Start::kDefine, ZV_EBADTYPE,
       [](Context& c) { return zvattput(c.id, -1, "a", -1, 1, "x"); }},
      {"long get from a double variable", Start::kData, ZV_EBADTYPE,
       [](Context& c) {
         // Start and count select one value that lies inside "fix" (3 by 2), so only the
         // variable's type is left to refuse.
         long s[2] = {0, 0}, n[2] = {1, 1}, v[1];
         return zvvargetlong(c.id, kFixVar, s, n, v);
       }},
      {"long put to a short variable", Start::kData, ZV_EBADTYPE,
       [](Context& c) {
         // "sc" has no dimensions, so start and count carry no entries for it and v can stand in
         // for both.
         long v[1] = {1};
         return zvvarputlong(c.id, kScalarVar, v, v, v);
       }},
      {"negative dimension size", Start::kDefine, ZV_EBADSIZE,
       [](Context& c) { return zvdimdef(c.id, "neg", -1); }},
      {"most negative dimension size", Start::kDefine, ZV_EBADSIZE,
       [](Context& c) { return zvdimdef(c.id, "neg", LONG_MIN); }},
      {"dimension size 2^32 in the compact format", Start::kDefine, ZV_EBADSIZE,
       [](Context& c) { return zvdimdef(c.id, "huge", 1L << 32); }},
      {"dimension size LONG_MAX", Start::kDefine, ZV_EBADSIZE,
       [](Context& c) { return zvdimdef(c.id, "huge", LONG_MAX); }},
      {"second unlimited dimension", Start::kDefine, ZV_EUNLIMIT,
       [](Context& c) { return zvdimdef(c.id, "t2", ZV_UNLIMITED); }},
      {"unlimited dimension not first", Start::kDefine, ZV_EUNLIMPOS,
       [](Context& c) {
         int d[] = {kXDim, kTimeDim};
         return zvvardef(c.id, "v", ZV_INT, 2, d);
       }},
      {"unlimited dimension twice", Start::kDefine, ZV_EUNLIMPOS,
       [](Context& c) {
         // The first place is the right one for the record dimension; its second appearance is the
         // error.
         int d[] = {kTimeDim, kTimeDim};
         return zvvardef(c.id, "v", ZV_INT, 2, d);
       }},
      {"too many dimensions", Start::kDefine, ZV_EMAXDIMS,
       [](Context& c) { return zvdimdef(c.id, "one_more", 1); },
       [](Context& c) {
         // The fixture already has three dimensions, so counting from 3 brings the total to
         // exactly ZV_MAX_DIMS and the call under test is the first one over. This needs define
         // mode, so prepare has to run after the start state is set up.
         for (int i = 3; i < ZV_MAX_DIMS; ++i) zvdimdef(c.id, ("d" + std::to_string(i)).c_str(), 1);
       }},
      {"too many variables", Start::kDefine, ZV_EMAXVARS,
       [](Context& c) { return zvvardef(c.id, "one_more", ZV_BYTE, 0, nullptr); },
       [](Context& c) {
         // Starts at 3 for the fixture's three variables. One-byte scalars keep the file small, so
         // the count is reached before a size limit.
         for (int i = 3; i < ZV_MAX_VARS; ++i)
           zvvardef(c.id, ("v" + std::to_string(i)).c_str(), ZV_BYTE, 0, nullptr);
       }},
      {"too many global attributes", Start::kDefine, ZV_EMAXATTS,
       [](Context& c) { return zvattput(c.id, -1, "one_more", ZV_BYTE, 0, ""); },
       [](Context& c) {
         // Starts at 1 because "title" is already a global attribute.
         for (int i = 1; i < ZV_MAX_ATTS; ++i)
           zvattput(c.id, -1, ("a" + std::to_string(i)).c_str(), ZV_BYTE, 0, "");
       }},
      {"too many attributes of a variable", Start::kDefine, ZV_EMAXATTS,
       [](Context& c) { return zvattput(c.id, kFixVar, "one_more", ZV_BYTE, 0, ""); },
       [](Context& c) {
         // Starts at 0, unlike the global case, because "fix" has no attributes of its own.
         for (int i = 0; i < ZV_MAX_ATTS; ++i)
           zvattput(c.id, kFixVar, ("a" + std::to_string(i)).c_str(), ZV_BYTE, 0, "");
       }},
      {"too many dimensions for a variable", Start::kDefine, ZV_EMAXVARDIMS,
       [](Context& c) {
         // One entry more than a variable may have, each a valid id, so only the number of
         // dimensions is wrong.
         std::vector<int> d(ZV_MAX_VAR_DIMS + 1, kXDim);
         return zvvardef(c.id, "v", ZV_BYTE, static_cast<int>(d.size()), d.data());
       }},
      {"rename to a longer name in data mode (dimension)", Start::kData, ZV_ENOTINDEFINE,
       [long_name](Context& c) { return zvdimrename(c.id, kXDim, long_name(2).c_str()); }},
      {"rename to a longer name in data mode (variable)", Start::kData, ZV_ENOTINDEFINE,
       [long_name](Context& c) { return zvvarrename(c.id, kScalarVar, long_name(3).c_str()); }},
      {"rename to a longer name in data mode (attribute)", Start::kData, ZV_ENOTINDEFINE,
       [long_name](Context& c) { return zvattrename(c.id, -1, "title", long_name(6).c_str()); }},
  };
}

// Joins the tables in a fixed order. Each call rebuilds the bad-name labels, so a table from an
// earlier call must no longer be read. A new group of cases runs only once it is listed here.
inline std::vector<Refusal> AllRefusals() {
  std::vector<Refusal> all;
  // The list's elements are const, so the cases are copied into all, with the std::function
  // objects and the values they captured.
  for (auto part : {BadNameRefusals(), SchemaRefusals(), ModeRefusals(), DataRefusals(),
                    FileRefusals(), FillValueRefusals(), WiderTypeRefusals()})
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace zvtest

#endif  // ZARVO_TESTS_REFUSAL_CASES_H
