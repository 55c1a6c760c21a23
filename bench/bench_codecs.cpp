// Codecs of the E-library against baselines in the same run:
//  - LZW decoding (LCompressLite) against zlib's uncompress of the same data, each side
//    decoding what its own compressor made (the test LZW encoder, zlib's compress): a
//    quote body of 16 KiB, 1 MiB of text and 1 MiB of quote records;
//  - enciphering a 1 MiB file (CDesEnc::EncryptFile, triple DES) against a plain copy of the
//    same file through the same file routines, and the in-memory and deciphering forms.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "elib/EFile.h"
#include "elib/LCompressLite.h"
#include "sim/LzwEncoder.h"
#include "sim/SampleBytes.h"

namespace {

// Text-like data over a small alphabet with repeats: large enough to fill the dictionary.
std::vector<uint8_t> TextLike(size_t n) {
  // The generator has a fixed seed, so each call returns the same bytes for the same n. The
  // in-memory cipher benches therefore work on the same data as the plain file.
  std::mt19937 rng(7);
  const char *words[] = {"IF2403 ", "rb2405 ", "买 ", "卖 ", "开仓 ", "平仓 ", "352.4 ", "1手 ", "\r\n"};
  std::vector<uint8_t> v;
  // Whole words are appended until n is reached or passed, and the resize below cuts the excess.
  // The last word may be cut in the middle, even inside a multi-byte character.
  while (v.size() < n) {
    const char *w = words[rng() % 9];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

// One body of data with its two compressed forms. Both decoders must give back exactly the bytes
// of plain.
struct DataSet {
  std::vector<uint8_t> plain;
  std::vector<uint8_t> lzw;
  std::vector<uint8_t> zlib;
};

// Builds a set on first use and keeps it until exit, so compression stays outside the timed loops.
// The reference returned stays valid when later sets are added, because std::map does not move its
// elements.
const DataSet &GetData(int which) {
  static std::map<int, DataSet> sets;
  auto it = sets.find(which);
  if (it != sets.end()) return it->second;
  DataSet d;
  d.plain = which == 0 ? sim::QuoteLikeBytes(16384) : which == 1 ? TextLike(1 << 20) : sim::QuoteLikeBytes(1 << 20);
  sim::LzwEncoder encoder;
  d.lzw = encoder.Encode(d.plain.data(), d.plain.size());
  // compressBound gives the worst-case size for the buffer. compress then replaces bound with the
  // real length, and the second resize trims the buffer to it.
  uLongf bound = compressBound(static_cast<uLong>(d.plain.size()));
  d.zlib.resize(bound);
  compress(d.zlib.data(), &bound, d.plain.data(), static_cast<uLong>(d.plain.size()));
  d.zlib.resize(bound);
  return sets.emplace(which, std::move(d)).first->second;
}

// The labels follow the same numbering as GetData, where any value other than 0 and 1 means the
// quote records. Change both together, with the titles in main.
const char *DataName(int which) {
  return which == 0 ? "quote body 16 KiB" : which == 1 ? "text 1 MiB" : "quote records 1 MiB";
}

void BM_LzwDecode(benchmark::State &state) {
  const DataSet &d = GetData(static_cast<int>(state.range(0)));
  // One decoder serves all iterations, so its allocation and construction are not timed.
  auto decoder = std::make_unique<LCompressLite>();
  std::vector<uint8_t> out(d.plain.size());
  for (auto _ : state) {
    int produced = 0;
    const int r = decoder->Decode(d.lzw.data(), static_cast<int>(d.lzw.size()), out.data(),
                                  static_cast<int>(out.size()), &produced);
    if (r != 0 || static_cast<size_t>(produced) != d.plain.size()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts decoded bytes, not compressed ones, so the two codecs compare directly
  // although their inputs differ in length.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.plain.size()));
  state.counters["compressed%"] = 100.0 * static_cast<double>(d.lzw.size()) / static_cast<double>(d.plain.size());
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void BM_ZlibUncompress(benchmark::State &state) {
  const DataSet &d = GetData(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(d.plain.size());
  for (auto _ : state) {
    // uncompress takes the buffer's capacity in n and returns the decoded length in it, so n is
    // set again on every pass.
    uLongf n = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &n, d.zlib.data(), static_cast<uLong>(d.zlib.size())) != Z_OK || n != d.plain.size())
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.plain.size()));
  state.counters["compressed%"] = 100.0 * static_cast<double>(d.zlib.size()) / static_cast<double>(d.plain.size());
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

// DenseRange(0, 2) registers the arguments 0, 1 and 2, which become the name suffixes /0, /1 and
// /2 used in main.
BENCHMARK(BM_LzwDecode)->DenseRange(0, 2);
BENCHMARK(BM_ZlibUncompress)->DenseRange(0, 2);

// ---- Cipher ----

constexpr size_t kFileSize = 1 << 20;
const char *kKey = "B7K2M9Q4T1W6Y3Z8";  // any 16-character key: triple DES

// Owns a temporary folder with the plain file, its enciphered form and a shared output file. The
// destructor removes the files first, because rmdir only removes an empty folder.
struct Files {
  std::string dir, plain, enciphered, out;
  Files() {
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/norvon-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    plain = dir + "/plain.bin";
    enciphered = dir + "/enc.dat";
    out = dir + "/out.bin";
    std::vector<uint8_t> data = TextLike(kFileSize);
    FILE *f = std::fopen(plain.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    CDesEnc(kKey).EncryptFile(plain.c_str(), enciphered.c_str());
  }
  ~Files() {
    std::remove(plain.c_str());
    std::remove(enciphered.c_str());
    std::remove(out.c_str());
    rmdir(dir.c_str());
  }
};

// Made on the first call, so a run without the file benches creates no folder. It is destroyed at
// normal exit.
Files &TheFiles() {
  static Files files;
  return files;
}

// The baseline: the same file routines and chunk size, without the cipher.
int CopyFile10240(const char *from, const char *to) {
  const int32_t in = EFileOpen(from, "rb");
  const int32_t out = EFileOpen(to, "wb");
  int ok = in != -1 && out != -1 && EFileTruncate(out, 0) == 0;
  uint8_t chunk[10240];
  while (ok) {
    // A read shorter than the chunk marks the end of the file. For 1,048,576 bytes, 102 full
    // chunks cover 1,044,480, and the 103rd read returns the last 4,096 and ends the loop.
    const int32_t n = EFileRead(in, chunk, 1, sizeof chunk);
    if (n > 0 && EFileWrite(out, chunk, 1, n) != n) ok = 0;
    if (n < static_cast<int32_t>(sizeof chunk)) break;
  }
  EFileClose(out);
  EFileClose(in);
  return ok;
}

void BM_FileCopy(benchmark::State &state) {
  Files &f = TheFiles();
  for (auto _ : state) {
    // The copy, encipher and decipher benches all overwrite f.out, so none of them may use it as
    // input.
    if (!CopyFile10240(f.plain.c_str(), f.out.c_str())) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_EncryptFile(benchmark::State &state) {
  Files &f = TheFiles();
  const CDesEnc des(kKey);
  for (auto _ : state) {
    if (!des.EncryptFile(f.plain.c_str(), f.out.c_str())) state.SkipWithError("encipher failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_DecryptFile(benchmark::State &state) {
  Files &f = TheFiles();
  // The key must be the one the Files constructor enciphered with.
  const CDesEnc des(kKey);
  for (auto _ : state) {
    if (!des.DecryptFile(f.enciphered.c_str(), f.out.c_str())) state.SkipWithError("decipher failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_EncryptToMemory(benchmark::State &state) {
  const std::vector<uint8_t> data = TextLike(kFileSize);
  const CDesEnc des(kKey);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    des.EncryptToMemory(data.data(), static_cast<uint32_t>(data.size()), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_EncryptSingleDesToMemory(benchmark::State &state) {
  const std::vector<uint8_t> data = TextLike(kFileSize);
  // Eight characters instead of sixteen select single DES. No ratio row in main names this bench
  // or the triple in-memory one.
  const CDesEnc des("B7K2M9Q4");
  std::vector<uint8_t> out;
  for (auto _ : state) {
    des.EncryptToMemory(data.data(), static_cast<uint32_t>(data.size()), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_FileCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptSingleDesToMemory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Each row names the measured bench, its baseline and a title. The names must match the
  // registered ones, including the argument suffix.
  return RunBenchmarksWithRatios(argc, argv, {
      {"BM_LzwDecode/0", "BM_ZlibUncompress/0", "LZW decode vs zlib uncompress, quote body 16 KiB"},
      {"BM_LzwDecode/1", "BM_ZlibUncompress/1", "LZW decode vs zlib uncompress, text 1 MiB"},
      {"BM_LzwDecode/2", "BM_ZlibUncompress/2", "LZW decode vs zlib uncompress, quote records 1 MiB"},
      {"BM_EncryptFile", "BM_FileCopy", "EncryptFile 1 MiB (triple) vs plain file copy"},
      {"BM_DecryptFile", "BM_FileCopy", "DecryptFile 1 MiB (triple) vs plain file copy"},
  });
}
