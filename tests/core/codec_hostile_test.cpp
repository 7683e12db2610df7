// Stored chunks and codec payloads that a damaged or hostile file could
// hold: truncated, bit-flipped, with lying sizes, with trailing bytes, or
// expanding far beyond the chunk (a decompression bomb).  Each must fail
// with ZV_ECORRUPT, write nothing past the caller's buffer (AddressSanitizer
// watches the exactly-sized buffers) and allocate nothing in proportion to
// what it claims (checked in a child with bounded memory).
#include <gtest/gtest.h>
#include <zarvo.h>
#include <zstd.h>

#include <memory>

#include "codec/chunk_frame.h"
#include "codec/codec.h"
#include "codec_samples.h"
#include "format/crc32c.h"
#include "format/little_endian.h"
#include "memory_bound.h"

ZARVO_TEST_ALLOCATION_CAP

namespace zvtest {
namespace {

using zarvo::internal::ChunkEncoding;
using zarvo::internal::ChunkScratch;
using zarvo::internal::Codec;
using zarvo::internal::CodecContext;
using zarvo::internal::Filter;

const Codec kCodecs[] = {Codec::kZstd, Codec::kLz4, Codec::kDeflate};

Bytes Payload(Codec codec, const Bytes& raw, int level = 0) {
  Bytes out(zarvo::internal::CompressBound(codec, raw.size()));
  size_t written = 0;
  CodecContext context;
  int status =
      zarvo::internal::Compress(codec, zarvo::internal::LevelInEffect(codec, level), raw.data(),
                                raw.size(), out.data(), out.size(), &written, &context);
  out.resize(status == ZV_NOERR ? written : 0);
  return out;
}

// Decodes into a heap buffer of exactly `expected` bytes, so that a write
// past it is an AddressSanitizer report.
int DecodeExact(Codec codec, const Bytes& payload, size_t expected) {
  std::unique_ptr<unsigned char[]> out(new unsigned char[expected ? expected : 1]);
  CodecContext context;
  return zarvo::internal::Decompress(codec, payload.data(), payload.size(), out.get(), expected,
                                     &context);
}

TEST(HostilePayload, TruncatedWrongSizedOrTrailedFailsForEveryCodec) {
  Bytes raw = MakeSample(Sample::kSmooth, 20000);
  for (Codec codec : kCodecs) {
    SCOPED_TRACE(static_cast<int>(codec));
    Bytes good = Payload(codec, raw);
    ASSERT_FALSE(good.empty());
    ASSERT_EQ(DecodeExact(codec, good, raw.size()), ZV_NOERR);
    for (size_t cut = 0; cut < good.size(); ++cut)
      ASSERT_EQ(DecodeExact(codec, Bytes(good.begin(), good.begin() + cut), raw.size()),
                ZV_ECORRUPT)
          << "cut at " << cut;
    EXPECT_EQ(DecodeExact(codec, good, raw.size() - 1), ZV_ECORRUPT);
    EXPECT_EQ(DecodeExact(codec, good, raw.size() + 1), ZV_ECORRUPT);
    EXPECT_EQ(DecodeExact(codec, good, 0), ZV_ECORRUPT);
    Bytes trailed = good;
    trailed.push_back(0);
    EXPECT_EQ(DecodeExact(codec, trailed, raw.size()), ZV_ECORRUPT);
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    EXPECT_EQ(DecodeExact(codec, twice, raw.size()), ZV_ECORRUPT);
  }
}

TEST(HostilePayload, BitFlipsNeverOverrunTheBuffer) {
  Bytes raw = MakeSample(Sample::kSmooth, 3000);
  for (Codec codec : kCodecs) {
    Bytes good = Payload(codec, raw);
    for (size_t bit = 0; bit < good.size() * 8; ++bit) {
      Bytes bad = good;
      bad[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
      int status = DecodeExact(codec, bad, raw.size());
      // A flip in a literal still decodes to the right size; the stored
      // chunk's CRC-32C is what catches it.
      ASSERT_TRUE(status == ZV_NOERR || status == ZV_ECORRUPT) << status;
    }
  }
}

TEST(HostilePayload, BombFailsWithinTheExpectedSizeOfMemory) {
  Bytes zeros(size_t{64} << 20, 0);
  for (Codec codec : kCodecs) {
    SCOPED_TRACE(static_cast<int>(codec));
    Bytes bomb = Payload(codec, zeros, 1);
    ASSERT_FALSE(bomb.empty());
    ASSERT_LT(bomb.size(), size_t{1} << 20);
    int code = RunWithMemoryBound(size_t{8} << 20,
                                  [&] { return -DecodeExact(codec, bomb, size_t{1} << 20); });
    EXPECT_EQ(code, -ZV_ECORRUPT);
  }
}

// The frame content size of a zstd frame, rewritten in place: a frame that
// lies about what it holds, which only the bounded output stops.
void RewriteZstdContentSize(Bytes* frame, uint64_t claim) {
  unsigned char fhd = (*frame)[4];
  bool single = (fhd >> 5) & 1;
  const int dict_bytes[] = {0, 1, 2, 4};
  size_t at = 5 + (single ? 0 : 1) + static_cast<size_t>(dict_bytes[fhd & 3]);
  const int size_bytes[] = {single ? 1 : 0, 2, 4, 8};
  int width = size_bytes[fhd >> 6];
  ASSERT_GE(width, 2);
  zarvo::internal::PutLe(frame->data() + at, width == 2 ? claim - 256 : claim, width);
}

TEST(HostilePayload, ZstdFrameThatUnderstatesItsSizeIsStopped) {
  Bytes raw = MakeSample(Sample::kSmooth, 60000);
  Bytes frame = Payload(Codec::kZstd, raw);
  RewriteZstdContentSize(&frame, 4096);
  ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), 4096u);
  EXPECT_EQ(DecodeExact(Codec::kZstd, frame, 4096), ZV_ECORRUPT);
}

TEST(HostilePayload, ZstdFrameWithoutContentSizeOrSkippableIsRefused) {
  Bytes raw = MakeSample(Sample::kSmooth, 5000);
  Bytes sizeless(ZSTD_compressBound(raw.size()));
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
  // Streaming without a pledged size leaves the size out of the header.
  ZSTD_outBuffer out{sizeless.data(), sizeless.size(), 0};
  ZSTD_inBuffer in{raw.data(), raw.size(), 0};
  ASSERT_EQ(ZSTD_compressStream2(cctx, &out, &in, ZSTD_e_end), 0u);
  ZSTD_freeCCtx(cctx);
  sizeless.resize(out.pos);
  ASSERT_EQ(ZSTD_getFrameContentSize(sizeless.data(), sizeless.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  EXPECT_EQ(DecodeExact(Codec::kZstd, sizeless, raw.size()), ZV_ECORRUPT);

  Bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 0, 0, 0, 0};
  EXPECT_EQ(DecodeExact(Codec::kZstd, skippable, 0), ZV_ECORRUPT);
}

// A stored chunk whose header says `header` (12 bytes) over `payload`, with
// a right CRC-32C: what damage that a CRC cannot see looks like.
Bytes Frame(const Bytes& header, const Bytes& payload) {
  Bytes f = header;
  f.insert(f.end(), payload.begin(), payload.end());
  unsigned char crc[4];
  zarvo::internal::PutLe(crc, zarvo::internal::Crc32c(f.data(), f.size()), 4);
  f.insert(f.end(), crc, crc + 4);
  return f;
}

Bytes Header(int codec, int filter, int width, int zero, uint32_t d, uint32_t p) {
  Bytes h(12);
  h[0] = static_cast<unsigned char>(codec);
  h[1] = static_cast<unsigned char>(filter);
  h[2] = static_cast<unsigned char>(width);
  h[3] = static_cast<unsigned char>(zero);
  zarvo::internal::PutLe(h.data() + 4, d, 4);
  zarvo::internal::PutLe(h.data() + 8, p, 4);
  return h;
}

int DecodeStored(const Bytes& stored, size_t expected) {
  std::unique_ptr<unsigned char[]> out(new unsigned char[expected ? expected : 1]);
  ChunkScratch scratch;
  return zarvo::internal::DecodeChunk(stored.data(), stored.size(), out.get(), expected, &scratch,
                                      nullptr);
}

TEST(HostileStoredChunk, EveryBitFlipAndTruncationIsCaught) {
  Bytes raw = MakeSample(Sample::kSmooth, 2000);
  Bytes stored = Encode({Codec::kLz4, 1, Filter::kShuffle, 4}, raw);
  ASSERT_EQ(DecodeStored(stored, raw.size()), ZV_NOERR);
  for (size_t bit = 0; bit < stored.size() * 8; ++bit) {
    Bytes bad = stored;
    bad[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    ASSERT_EQ(DecodeStored(bad, raw.size()), ZV_ECORRUPT) << "bit " << bit;
  }
  for (size_t cut = 0; cut < stored.size(); ++cut)
    ASSERT_EQ(DecodeStored(Bytes(stored.begin(), stored.begin() + cut), raw.size()), ZV_ECORRUPT);
}

TEST(HostileStoredChunk, HeaderFieldsAreCheckedBehindTheCrc) {
  Bytes raw = MakeSample(Sample::kSmooth, 4000);
  Bytes payload = Payload(Codec::kZstd, raw);
  uint32_t d = static_cast<uint32_t>(raw.size()), p = static_cast<uint32_t>(payload.size());
  ASSERT_EQ(DecodeStored(Frame(Header(1, 1, 4, 0, d, p), payload), raw.size()), ZV_NOERR);
  struct Row {
    const char* what;
    Bytes header;
    size_t expected;
  } rows[] = {
      {"codec 4", Header(4, 1, 4, 0, d, p), raw.size()},
      {"filter 2", Header(1, 2, 4, 0, d, p), raw.size()},
      {"width 3", Header(1, 1, 3, 0, d, p), raw.size()},
      {"width 0", Header(1, 0, 0, 0, d, p), raw.size()},
      {"reserved byte", Header(1, 1, 4, 1, d, p), raw.size()},
      {"payload length short", Header(1, 1, 4, 0, d, p - 1), raw.size()},
      {"payload length long", Header(1, 1, 4, 0, d, p + 1), raw.size()},
      {"length not the one expected", Header(1, 1, 4, 0, d - 4, p), raw.size() - 4},
      {"another codec's payload", Header(3, 1, 4, 0, d, p), raw.size()},
      {"raw but shorter", Header(0, 0, 4, 0, d, p), raw.size()},
      {"beyond 256 MiB", Header(1, 1, 4, 0, (256u << 20) + 1, p), raw.size()},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DecodeStored(Frame(r.header, payload), r.expected), ZV_ECORRUPT) << r.what;
  EXPECT_EQ(DecodeStored(Frame(Header(1, 1, 4, 0, d, p), payload), raw.size() + 1), ZV_ECORRUPT);
}

}  // namespace
}  // namespace zvtest
