// attribute_registry.cpp - the file's list of the attribute handles it has
// given out.  The handles belong to their callers and may outlive the file;
// the list lets close cut them off before their variables are released.
#include <iterator>

#include "file/file_internals.h"

namespace zarvo::cxx {

void FileInternals::adopt(ZvFile& file, ZvAtt* att) { file.live_atts.push_back(att); }

// Handles are mostly dropped soon after they are made: look from the end.
void FileInternals::forget(ZvFile& file, const ZvAtt* att) {
  std::vector<ZvAtt*>& atts = file.live_atts;
  for (auto it = atts.rbegin(); it != atts.rend(); ++it) {
    if (*it == att) {
      atts.erase(std::next(it).base());
      return;
    }
  }
}

void FileInternals::detach_atts(ZvFile& file) {
  for (ZvAtt* att : file.live_atts) {
    att->owner = nullptr;
    att->owner_var = nullptr;
  }
  file.live_atts.clear();
  file.live_atts.shrink_to_fit();
}

}  // namespace zarvo::cxx
