#include "format/schema.h"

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
  Reindex();
}

void AttributeList::Reindex() {
  index_.clear();
  if (size() <= kIndexAbove) return;
  for (int i = 0; i < size(); ++i) index_[items_[static_cast<size_t>(i)].name] = i;
}

int NameIndex::Find(const std::string& name) const {
  auto it = map_.find(name);
  return it == map_.end() ? -1 : it->second;
}

void NameIndex::Rename(const std::string& from, const std::string& to) {
  auto it = map_.find(from);
  if (it == map_.end()) return;
  int id = it->second;
  map_.erase(it);
  map_[to] = id;
}

bool Schema::IsRecordVar(int varid) const {
  const Variable& v = vars[static_cast<size_t>(varid)];
  return recdim >= 0 && !v.dims.empty() && v.dims[0] == recdim;
}

}  // namespace internal
}  // namespace zarvo
