// Chunks and codecs of format-3 variables.
#include <zarvo.h>

#include "api/call.h"

using namespace zarvo::internal;

extern "C" {

// lengths comes without a count, so how many entries it must hold has to follow from the variable
// that varid names.
int zvvardefchunk(int id, int varid, const long* lengths) {
  return WithFile("zvvardefchunk", id,
                  [&](OpenFile& f) { return f.DefineChunking(varid, lengths); });
}

int zvvarinqchunk(int id, int varid, int* chunked, long* lengths) {
  return WithFile("zvvarinqchunk", id,
                  [&](OpenFile& f) { return f.InquireChunking(varid, chunked, lengths); });
}

// codec, level and shuffle are handed on unchecked; a bad combination can be refused only by the
// status DefineCodec returns.
int zvvardefcodec(int id, int varid, int codec, int level, int shuffle) {
  return WithFile("zvvardefcodec", id,
                  [&](OpenFile& f) { return f.DefineCodec(varid, codec, level, shuffle); });
}

int zvvarinqcodec(int id, int varid, int* codec, int* level, int* shuffle) {
  return WithFile("zvvarinqcodec", id,
                  [&](OpenFile& f) { return f.InquireCodec(varid, codec, level, shuffle); });
}

}  // extern "C"
