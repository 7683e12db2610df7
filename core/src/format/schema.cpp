/*
 * Looks up attributes, dimensions and variables by name, scanning up to 16 of them and hashing
 * beyond that. AttributeList keeps its items in a vector and the map holds only their positions,
 * so whatever moves or renames an item rebuilds the map. NameIndex instead moves its names from
 * the vector into the map, and only Clear takes it back.
 */
#include "format/schema.h"

#include <algorithm>
#include <utility>

namespace zarvo {
namespace internal {

int AttributeList::Find(const std::string& name) const {
  if (size() <= kIndexAbove) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].name == name) return static_cast<int>(i);
    return -1;
  }
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

void AttributeList::Put(Attribute att) {
  int at = Find(att.name);
  if (at >= 0) {
    items_[static_cast<size_t>(at)] = std::move(att);
    return;
  }
  items_.push_back(std::move(att));
  if (size() > kIndexAbove) {
    // The append that makes 17 items finds no map and indexes them all; later ones add just their
    // own entry.
    if (index_.empty())
      Reindex();
    else
      index_[items_.back().name] = size() - 1;
  }
}

void AttributeList::Rename(int i, const std::string& name) {
  items_[static_cast<size_t>(i)].name = name;
  Reindex();
}

void AttributeList::Remove(int i) {
  items_.erase(items_.begin() + i);
  // Items after i have moved down one. Back at 16 items this leaves the map empty, which Put takes
  // as the sign to rebuild.
  Reindex();
}

void AttributeList::Reindex() {
  index_.clear();
  if (size() <= kIndexAbove) return;
  for (int i = 0; i < size(); ++i) index_[items_[static_cast<size_t>(i)].name] = i;
}

int NameIndex::Find(const std::string& name) const {
  if (hashed_) {
    auto it = map_.find(name);
    return it == map_.end() ? -1 : it->second;
  }
  for (const auto& named : few_)
    if (named.first == name) return named.second;
  return -1;
}

void NameIndex::Add(const std::string& name, int id) {
  if (hashed_) {
    map_[name] = id;
    return;
  }
  for (auto& named : few_)
    if (named.first == name) {
      named.second = id;
      return;
    }
  few_.emplace_back(name, id);
  if (few_.size() > kHashAbove) Hash();
}

void NameIndex::Reserve(size_t n) {
  if (n > kHashAbove) {
    Hash();
    map_.reserve(n);
  } else if (!hashed_) {
    few_.reserve(n);
  }
}

void NameIndex::Hash() {
  if (hashed_) return;
  hashed_ = true;
  for (auto& named : few_) map_[std::move(named.first)] = named.second;
  few_.clear();
  few_.shrink_to_fit();
}

void NameIndex::Rename(const std::string& from, const std::string& to) {
  // The id is fetched before the entry goes, as Add needs it. An unknown name changes nothing.
  int id = Find(from);
  if (id < 0) return;
  if (hashed_) {
    map_.erase(from);
  } else {
    few_.erase(std::find_if(few_.begin(), few_.end(),
                            [&](const std::pair<std::string, int>& named) { return named.first == from; }));
  }
  Add(to, id);
}

void NameIndex::Clear() {
  hashed_ = false;
  few_.clear();
  map_.clear();
}

bool Schema::IsRecordVar(int varid) const {
  const Variable& v = vars[static_cast<size_t>(varid)];
  // Only the first dimension counts, and varid must already be valid.
  return recdim >= 0 && !v.dims.empty() && v.dims[0] == recdim;
}

}  // namespace internal
}  // namespace zarvo
