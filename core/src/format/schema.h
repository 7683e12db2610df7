// schema.h - what a header describes: dimensions, variables, attributes and
// the number of records, with name indexes so that every lookup is O(1).
// The same structures serve the open file and the header codec.
//
// Attribute values are held in host byte order.  Ids are positions: a
// dimension's id is its index in dims, a variable's its index in vars.
//
// Thread safety: plain values; concurrent const access is safe.
#ifndef ZARVO_FORMAT_SCHEMA_H
#define ZARVO_FORMAT_SCHEMA_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvo {
namespace internal {

constexpr int kFormatCompact = 1;
constexpr int kFormatLarge = 2;
constexpr int kFormatExtent = 3;  // 64-bit sizes, data in extents (extent_codec.h)

struct Attribute {
  std::string name;
  int type = 0;
  uint32_t count = 0;
  std::vector<unsigned char> values;  // count * TypeLength(type) bytes
};

// Attributes in the order of their first writing, found by name in O(1):
// a short list is scanned, a long one has a hash index (most variables
// carry a few attributes, and a map each would cost more than it saves).
class AttributeList {
 public:
  int size() const { return static_cast<int>(items_.size()); }
  const Attribute& at(int i) const { return items_[static_cast<size_t>(i)]; }
  int Find(const std::string& name) const;
  // Rewrites the attribute of that name in its place, or appends it.
  void Put(Attribute att);
  void Rename(int i, const std::string& name);
  void Remove(int i);

 private:
  static constexpr int kIndexAbove = 16;
  void Reindex();
  std::vector<Attribute> items_;
  std::unordered_map<std::string, int> index_;
};

struct Dimension {
  std::string name;
  uint64_t size = 0;  // 0: the record dimension
};

struct Variable {
  std::string name;
  int type = 0;
  std::vector<int> dims;
  AttributeList atts;
};

// Maps names to dense ids: a few names are scanned, more are hashed (most
// files name a few dimensions and variables, and opening one then builds no
// hash table at all).
class NameIndex {
 public:
  int Find(const std::string& name) const;
  // Names `id` by `name`, in place of any id of that name.
  void Add(const std::string& name, int id);
  // Room for n names, hashed from the start when they are many.
  void Reserve(size_t n);
  void Rename(const std::string& from, const std::string& to);
  void Clear();

 private:
  static constexpr size_t kHashAbove = 16;
  void Hash();
  bool hashed_ = false;
  std::vector<std::pair<std::string, int>> few_;  // while not hashed_
  std::unordered_map<std::string, int> map_;      // once hashed_
};

struct Schema {
  int format = kFormatCompact;
  uint64_t numrecs = 0;
  int recdim = -1;
  std::vector<Dimension> dims;
  std::vector<Variable> vars;
  AttributeList gatts;
  NameIndex dim_names;
  NameIndex var_names;

  // Whether an id names a dimension or variable of this schema: the one
  // bounds check of every id a caller hands in.
  bool HasDim(int dimid) const { return dimid >= 0 && static_cast<size_t>(dimid) < dims.size(); }
  bool HasVar(int varid) const { return varid >= 0 && static_cast<size_t>(varid) < vars.size(); }
  bool IsRecordVar(int varid) const;
};

}  // namespace internal
}  // namespace zarvo

#endif  // ZARVO_FORMAT_SCHEMA_H
