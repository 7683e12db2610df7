// The index from names to ids scans a few names and hashes many; it must
// answer alike on both sides of that line and as names cross it, whichever
// way (adding, renaming, reserving from a decoded count, clearing).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "format/schema.h"

namespace zvtest {
namespace {

namespace zi = zarvo::internal;

void ExpectSame(const zi::NameIndex& index, const std::map<std::string, int>& model, int names,
                const std::string& when) {
  for (int i = 0; i < names; ++i) {
    const std::string name = "n" + std::to_string(i);
    auto it = model.find(name);
    ASSERT_EQ(index.Find(name), it == model.end() ? -1 : it->second) << name << " " << when;
  }
}

TEST(NameIndex, AnswersAsAMapAcrossTheHashingLine) {
  // Name pools of a few names stay scanned; larger ones cross into the hash.
  for (int names : {4, 17, 40}) {
    for (bool reserve : {false, true}) {
      std::mt19937 random(static_cast<unsigned>(names * 2 + reserve));
      zi::NameIndex index;
      std::map<std::string, int> model;
      if (reserve) index.Reserve(static_cast<size_t>(names));
      for (int step = 0; step < 400; ++step) {
        const std::string name = "n" + std::to_string(random() % static_cast<unsigned>(names));
        const std::string other = "n" + std::to_string(random() % static_cast<unsigned>(names));
        switch (random() % 8) {
          case 0: {
            const int id = model.count(other) ? model[other] : -1;
            index.Rename(other, name);
            if (id >= 0) {
              model.erase(other);
              model[name] = id;
            }
            break;
          }
          case 1:
            if (step % 97 == 0) {
              index.Clear();
              model.clear();
            }
            break;
          default: {
            const int id = static_cast<int>(random() % 1000);
            index.Add(name, id);
            model[name] = id;
          }
        }
        ExpectSame(index, model, names, "after step " + std::to_string(step));
      }
    }
  }
}

TEST(NameIndex, RenamingAnAbsentNameChangesNothing) {
  zi::NameIndex index;
  index.Add("a", 0);
  index.Rename("b", "c");
  EXPECT_EQ(index.Find("a"), 0);
  EXPECT_EQ(index.Find("b"), -1);
  EXPECT_EQ(index.Find("c"), -1);
}

}  // namespace
}  // namespace zvtest
