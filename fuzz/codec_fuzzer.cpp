// libFuzzer target: arbitrary bytes decompressed by each codec into a
// buffer of exactly the size they must yield, and decoded as a stored chunk.
// The first three bytes give that size (little-endian, at most 1 MiB); the
// rest is the payload.  Every buffer is allocated to its exact size, so a
// write past it is an AddressSanitizer report.  Seen as a stored chunk, the
// payload's last four bytes are replaced by its right CRC-32C, so that
// mutations reach the header checks and the codecs behind them; a chunk that
// decodes is encoded again with its own header's choices and must decode to
// the same bytes.  An insane answer aborts, as a crash would.
#include <zarvo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/chunk_frame.h"
#include "codec/codec.h"
#include "format/crc32c.h"
#include "format/little_endian.h"

namespace {

using zarvo::internal::ChunkHeader;
using zarvo::internal::ChunkScratch;
using zarvo::internal::Codec;

constexpr size_t kMaxExpected = size_t{1} << 20;

void Check(bool sane) {
  if (!sane) std::abort();
}

void DecompressEach(const unsigned char* payload, size_t n, size_t expected) {
  zarvo::internal::CodecContext context;
  for (int id = 0; id <= 3; ++id) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[expected ? expected : 1]);
    int status = zarvo::internal::Decompress(static_cast<Codec>(id), payload, n, out.get(),
                                             expected, &context);
    Check(status == ZV_NOERR || status == ZV_ECORRUPT);
  }
}

void DecodeAsStoredChunk(const unsigned char* payload, size_t n, size_t expected) {
  if (n < zarvo::internal::kChunkFrameBytes) return;
  std::vector<unsigned char> stored(payload, payload + n);
  zarvo::internal::PutLe(stored.data() + n - 4, zarvo::internal::Crc32c(stored.data(), n - 4), 4);
  std::unique_ptr<unsigned char[]> out(new unsigned char[expected ? expected : 1]);
  ChunkScratch scratch;
  ChunkHeader h;
  int status = zarvo::internal::DecodeChunk(stored.data(), n, out.get(), expected, &scratch, &h);
  Check(status == ZV_NOERR || status == ZV_ECORRUPT);
  if (status != ZV_NOERR) return;
  Check(h.decompressed == expected && h.payload + zarvo::internal::kChunkFrameBytes == n);
  zarvo::internal::ChunkEncoding e{h.codec, zarvo::internal::LevelInEffect(h.codec, 0), h.filter,
                                   h.width};
  std::vector<unsigned char> again(zarvo::internal::StoredChunkBound(e, expected));
  size_t length = 0;
  Check(EncodeChunk(e, out.get(), expected, again.data(), again.size(), &length, &scratch) ==
        ZV_NOERR);
  std::unique_ptr<unsigned char[]> back(new unsigned char[expected ? expected : 1]);
  Check(DecodeChunk(again.data(), length, back.get(), expected, &scratch, nullptr) == ZV_NOERR);
  Check(std::memcmp(back.get(), out.get(), expected) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t expected = zarvo::internal::GetLe(data, 3) % (kMaxExpected + 1);
  DecompressEach(data + 3, size - 3, expected);
  DecodeAsStoredChunk(data + 3, size - 3, expected);
  return 0;
}
