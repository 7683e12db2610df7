// file_internals.h - what the file's members share: the counts asked of the
// core, the slot tables and the objects displaced from them.
//
// The file owns every dimension and variable object it ever made: those in
// its tables, the global holder, and those displaced from a slot (a refused
// definition replaced by the next one, an invalid object replaced by sync),
// which a caller may still hold.  close releases each exactly once.  The
// attribute handles belong to their callers; the file only keeps track of
// them, so that none is left pointing at a released variable.
//
// Not thread-safe: a file and its objects belong to one thread at a time.
#ifndef ZARVO_SRC_FILE_FILE_INTERNALS_H
#define ZARVO_SRC_FILE_FILE_INTERNALS_H

#include <zarvo.h>
#include <zarvo.hpp>

#include <vector>

namespace zarvo::cxx {

struct FileInternals {
  static constexpr int kDimSlots = ZV_MAX_DIMS;
  static constexpr int kVarSlots = ZV_MAX_VARS;

  enum Count { kDims, kVars, kAtts };

  // The count the core reports now (zvinquire asked for that one alone,
  // result untested, preset 0); 0 when the file is not open.
  static int count(const ZvFile& file, Count which);

  // The count, limited to the table's capacity, for loops over the slots.
  static int slots_in_use(const ZvFile& file, Count which);

  // Puts an object into a slot.  The previous occupant, and an object whose
  // slot lies beyond the table's end, are kept aside until close.
  static void store(ZvFile& file, int slot, ZvDim* dim);
  static void store(ZvFile& file, int slot, ZvVar* var);

  // New objects, made through the constructors reserved to the file.
  static ZvDim* make_dim(ZvFile& file, int id);
  static ZvDim* define_dim(ZvFile& file, const char* name, long size);
  static ZvVar* make_var(ZvFile& file, int id);

  // Brings the tables up to date with the core's counts, dimensions first:
  // a valid object is re-synchronised (its result ignored); an empty slot or
  // an object no longer valid gets a new object, the old one kept aside.
  static void refresh_objects(ZvFile& file);

  // Makes the tables, one object per id the core reports, and the global
  // holder.
  static void populate(ZvFile& file);

  // Deletes every object the file owns, dimensions before variables (each
  // table first below the given count, in id order, then the slots above
  // it), then the tables, the global holder and the displaced objects.
  // Makes no core call.
  static void release_objects(ZvFile& file, int live_dims, int live_vars);

  // The registry of attribute handles.  A handle adopts itself when made
  // and is forgotten when deleted; detach_atts cuts every handle still held
  // off from the file and its variables, whose members then fail as for a
  // file that is not open.
  static void adopt(ZvFile& file, ZvAtt* att);
  static void forget(ZvFile& file, const ZvAtt* att);
  static void detach_atts(ZvFile& file);

 private:
  // Members, so that they share the file's friendship with ZvDim and ZvVar,
  // whose constructors and destructors are reserved to it.
  template <class Object>
  static void keep_aside(std::vector<Object*>& aside, Object* object);
  template <class Object>
  static void store_in(Object** table, int capacity, std::vector<Object*>& aside, int slot,
                       Object* object);
  template <class Object>
  static void delete_table(Object**& table, int capacity, int live);
  template <class Object>
  static void delete_all(std::vector<Object*>& objects);
  template <class Object, class Make>
  static void refresh_table(ZvFile& file, Object** table, Count which, Make make);
};

}  // namespace zarvo::cxx

#endif  // ZARVO_SRC_FILE_FILE_INTERNALS_H
