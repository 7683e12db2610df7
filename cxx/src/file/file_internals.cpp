// file_internals.cpp - the file's slot tables and the objects it owns.
#include "file/file_internals.h"

namespace zarvo::cxx {

// Keeps `object` in `aside` for close; if even that fails for want of
// memory, the object is released before the exception goes on.
template <class Object>
void FileInternals::keep_aside(std::vector<Object*>& aside, Object* object) {
  if (object == nullptr) return;
  try {
    aside.push_back(object);
  } catch (...) {
    delete object;
    throw;
  }
}

template <class Object>
void FileInternals::store_in(Object** table, int capacity, std::vector<Object*>& aside, int slot,
                             Object* object) {
  // A slot equal to the capacity is already outside the table. Such an object can't be found by
  // id, but it stays owned and is deleted at close.
  if (table == nullptr || slot < 0 || slot >= capacity) {
    keep_aside(aside, object);
    return;
  }
  // Happens after a refused definition: with 3 dimensions its object goes into slot 3, the count
  // stays 3, and the next definition lands on slot 3 again.
  if (table[slot] != nullptr) {
    // The displaced object may still be held by a caller: it must survive,
    // so a failure here releases the new object instead.
    try {
      aside.push_back(table[slot]);
    } catch (...) {
      delete object;
      throw;
    }
  }
  table[slot] = object;
}

template <class Object>
void FileInternals::delete_table(Object**& table, int capacity, int live) {
  // A second release, such as the destructor's after an explicit close, finds the null set at the
  // end and stops here.
  if (table == nullptr) return;
  if (live > capacity) live = capacity;
  // The two loops together visit each slot once whatever the count: with live at 0 or -1 the first
  // does nothing and the second starts at 0. Slots from live upwards may still hold the object of
  // a refused definition, and deleting an empty slot does nothing.
  for (int i = 0; i < live; ++i) delete table[i];
  for (int i = live < 0 ? 0 : live; i < capacity; ++i) delete table[i];
  delete[] table;
  table = nullptr;
}

template <class Object>
void FileInternals::delete_all(std::vector<Object*>& objects) {
  for (Object* object : objects) delete object;
  objects.clear();
  objects.shrink_to_fit();
}

template <class Object, class Make>
void FileInternals::refresh_table(ZvFile& file, Object** table, Count which, Make make) {
  // Taken once, before the loop; slots past it, where a refused definition's object may sit, are
  // not touched.
  const int live = slots_in_use(file, which);
  for (int i = 0; i < live; ++i) {
    Object* object = table[i];
    if (object != nullptr && object->is_valid())
      object->sync();
    else
      store(file, i, make(file, i));
  }
}

void FileInternals::refresh_objects(ZvFile& file) {
  refresh_table(file, file.dim_table, kDims, make_dim);
  refresh_table(file, file.var_table, kVars, make_var);
}

int FileInternals::count(const ZvFile& file, Count which) {
  if (file.file_id == -1) return 0;
  int n = 0;
  switch (which) {
    case kDims:
      zvinquire(file.file_id, &n, nullptr, nullptr, nullptr);
      break;
    case kVars:
      zvinquire(file.file_id, nullptr, &n, nullptr, nullptr);
      break;
    case kAtts:
      zvinquire(file.file_id, nullptr, nullptr, &n, nullptr);
      break;
  }
  return n;
}

int FileInternals::slots_in_use(const ZvFile& file, Count which) {
  const int n = count(file, which);
  const int capacity = which == kDims ? kDimSlots : kVarSlots;
  // A negative count becomes 0, so the callers' loops don't run.
  if (n < 0) return 0;
  return n < capacity ? n : capacity;
}

void FileInternals::store(ZvFile& file, int slot, ZvDim* dim) {
  store_in(file.dim_table, kDimSlots, file.retired_dims, slot, dim);
}

void FileInternals::store(ZvFile& file, int slot, ZvVar* var) {
  store_in(file.var_table, kVarSlots, file.retired_vars, slot, var);
}

ZvDim* FileInternals::make_dim(ZvFile& file, int id) { return new ZvDim(&file, id); }

ZvDim* FileInternals::define_dim(ZvFile& file, const char* name, long size) {
  return new ZvDim(&file, name, size);
}

ZvVar* FileInternals::make_var(ZvFile& file, int id) { return new ZvVar(&file, id); }

void FileInternals::populate(ZvFile& file) {
  // The trailing parentheses set every slot to null, which the other functions here read as empty.
  // Should a later allocation throw, the file's constructor can therefore release half-filled
  // tables.
  file.dim_table = new ZvDim*[kDimSlots]();
  file.var_table = new ZvVar*[kVarSlots]();
  const int dims = slots_in_use(file, kDims);
  for (int i = 0; i < dims; ++i) file.dim_table[i] = make_dim(file, i);
  const int vars = slots_in_use(file, kVars);
  for (int i = 0; i < vars; ++i) file.var_table[i] = make_var(file, i);
  // Held outside the tables, since -1 is no slot index, and so deleted separately on release.
  file.global_var = make_var(file, -1);
  file.global_var->global_holder = true;
}

void FileInternals::release_objects(ZvFile& file, int live_dims, int live_vars) {
  // Must come first: the handles point at variables that are deleted below.
  detach_atts(file);
  delete_table(file.dim_table, kDimSlots, live_dims);
  delete_all(file.retired_dims);
  delete_table(file.var_table, kVarSlots, live_vars);
  delete_all(file.retired_vars);
  delete file.global_var;
  file.global_var = nullptr;
}

}  // namespace zarvo::cxx
