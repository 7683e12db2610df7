// basic_helpers.h - small helpers of the core's development tests: typed
// test values for every element type, and the identity of a file on disk
// (to tell a rewrite into a new file from an update in place).
//
// Header-only; not thread-safe (tests use it from one thread).
#ifndef ZARVO_TESTS_BASIC_HELPERS_H
#define ZARVO_TESTS_BASIC_HELPERS_H

#include <zarvo.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace basic {

// Bytes of n distinct values of a type: value i is derived from i and a seed
// so that two variables never hold the same bytes.
inline std::vector<unsigned char> Values(int type, size_t n, int seed) {
  std::vector<unsigned char> out(n * static_cast<size_t>(zvtypelen(type)));
  for (size_t i = 0; i < n; ++i) {
    long k = static_cast<long>(i) * 7 + seed * 131 + 3;
    unsigned char* at = out.data() + i * static_cast<size_t>(zvtypelen(type));
    switch (type) {
      case ZV_BYTE: {
        uint8_t v = static_cast<uint8_t>(k % 251);
        std::memcpy(at, &v, 1);
        break;
      }
      case ZV_CHAR: {
        char v = static_cast<char>('a' + k % 26);
        std::memcpy(at, &v, 1);
        break;
      }
      case ZV_SHORT: {
        int16_t v = static_cast<int16_t>(k % 30000 - 15000);
        std::memcpy(at, &v, 2);
        break;
      }
      case ZV_INT: {
        int32_t v = static_cast<int32_t>(k * 100003 - 7);
        std::memcpy(at, &v, 4);
        break;
      }
      case ZV_FLOAT: {
        float v = static_cast<float>(k) * 0.25f - 3.5f;
        std::memcpy(at, &v, 4);
        break;
      }
      case ZV_DOUBLE: {
        double v = static_cast<double>(k) * 1e-3 + 1e10;
        std::memcpy(at, &v, 8);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// The fill value of a type, repeated n times.
inline std::vector<unsigned char> Fill(int type, size_t n) {
  std::vector<unsigned char> one(static_cast<size_t>(zvtypelen(type)));
  switch (type) {
    case ZV_BYTE:
      one[0] = static_cast<unsigned char>(ZV_FILL_BYTE);
      break;
    case ZV_CHAR:
      one[0] = ZV_FILL_CHAR;
      break;
    case ZV_SHORT: {
      int16_t v = ZV_FILL_SHORT;
      std::memcpy(one.data(), &v, 2);
      break;
    }
    case ZV_INT: {
      int32_t v = ZV_FILL_INT;
      std::memcpy(one.data(), &v, 4);
      break;
    }
    case ZV_FLOAT: {
      float v = ZV_FILL_FLOAT;
      std::memcpy(one.data(), &v, 4);
      break;
    }
    case ZV_DOUBLE: {
      double v = ZV_FILL_DOUBLE;
      std::memcpy(one.data(), &v, 8);
      break;
    }
    default:
      break;
  }
  std::vector<unsigned char> out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

inline ino_t Inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

inline int CountFiles(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
  closedir(d);
  return n;
}

constexpr int kAllTypes[] = {ZV_BYTE, ZV_CHAR, ZV_SHORT, ZV_INT, ZV_FLOAT, ZV_DOUBLE};

}  // namespace basic

#endif  // ZARVO_TESTS_BASIC_HELPERS_H
