// The viewer's search over 1 GiB for a pattern that is not there, in the
// pieces the viewer runs between key reads. The input is a file's bytes
// (or random bytes) repeated, served from memory as a cached file is.
//
//   lumo_search_bench [FILE]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "viewer/search_run.h"

namespace {

// The total searched, 2^30 bytes. The source reports this as its size whatever the block's length,
// so every run and every input searches the same amount.
constexpr std::uint64_t kSearched = std::uint64_t{1} << 30;

// Serves its block repeated end to end, from memory, up to kSearched bytes. A 64 MiB block is seen
// 16 times.
class RepeatedSource final : public lumo::ViewSource {
 public:
  explicit RepeatedSource(std::vector<std::uint8_t> block) : block_(std::move(block)) {}
  std::uint64_t size() const override { return kSearched; }
  // Copies from the block at offset modulo its size, never past the block's end, wrapping to its
  // start until count bytes are done. For example, with a 10-byte block, offset 8 and count 5, it
  // copies 2 bytes from position 8 and then 3 from position 0. Near kSearched it returns fewer
  // bytes than asked. The block must not be empty, or the modulo divides by zero; main refuses an
  // empty block.
  std::size_t read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    std::size_t done = 0;
    while (done < count && offset + done < kSearched) {
      const std::size_t at = static_cast<std::size_t>((offset + done) % block_.size());
      const std::size_t n = std::min(count - done, block_.size() - at);
      std::memcpy(out + done, block_.data() + at, n);
      done += n;
    }
    return done;
  }
  void slots(std::uint64_t, const std::uint8_t*, std::size_t, std::uint8_t*) override {}
  std::vector<std::string> pathAt(std::uint64_t) override { return {}; }

 private:
  std::vector<std::uint8_t> block_;
};

// With an argument, the file's whole contents; a file that cannot be read gives an empty block.
// Without one, 64 MiB from an mt19937 with a fixed seed, so each run searches the same bytes.
std::vector<std::uint8_t> blockOf(int argc, char** argv) {
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::uint8_t> block(std::size_t{64} << 20);
  std::mt19937 random(1);
  for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
  return block;
}

// Steps the search until it stops running. pieces counts only the steps that returned Running. The
// rate divides 2^30 bytes by 1e9, in decimal gigabytes.
void measure(RepeatedSource& source, const lumo::SearchPattern& pattern, const char* what) {
  lumo::SearchRun run(pattern, source.size(), 0, true);
  const auto start = std::chrono::steady_clock::now();
  int pieces = 0;
  while (run.step(source) == lumo::SearchStatus::Running) ++pieces;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%-28s %6.2f GB/s  (%d pieces, %.1f ms a piece)\n", what,
              static_cast<double>(kSearched) / took.count() / 1e9, pieces,
              took.count() * 1000 / pieces);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint8_t> block = blockOf(argc, argv);
  if (block.empty()) {
    std::fprintf(stderr, "nothing to search\n");
    return 1;
  }
  RepeatedSource source(std::move(block));
  measure(source, lumo::textPattern("lumo-absent-pattern"), "text, absent");
  measure(source, *lumo::hexPattern("00 00 ?? 7a 7a 7a 00").pattern, "hex with ??, absent");
  return 0;
}
