// Coverage feedback for libFuzzer from g++'s -fsanitize-coverage=trace-pc: every
// instrumented basic block calls __sanitizer_cov_trace_pc, which bumps one of
// 64 Ki 8-bit counters chosen by hashing the block's address with the previous
// block's (so the counters follow edges, not just blocks). The counters are
// registered with libFuzzer as one module of inline 8-bit counters, which is
// what its runtime reads after each input. The comparison callbacks of
// trace-cmp go to libFuzzer's own definitions; the floating-point ones, which
// it does not define, are ignored.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

namespace {

constexpr std::size_t COUNTERS = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[COUNTERS];
thread_local std::uintptr_t previous_block = 0;

struct Registration {
  Registration() { __sanitizer_cov_8bit_counters_init(counters, counters + COUNTERS); }
} registration;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  std::uintptr_t block = (pc * 0x9E3779B97F4A7C15ull) >> 40;
  ++counters[(block ^ previous_block) & (COUNTERS - 1)];
  previous_block = block >> 1;
}

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
