/*
 * Builds a deterministic benchmark module: a fixed header, then functions drawn from five
 * templates until the text reaches the requested size. A splitmix64 generator seeded by the caller
 * picks each template and every numeric operand, so one seed and size always yield the same text.
 * generate_wat_module tracks the latest function of each signature so that call templates name
 * only functions already written. Every 32nd slot may add a global, a data segment and an element
 * segment. Template operands are kept inside the header's memory, table and lane limits.
 */
#include "generator/wat_generator.h"

#include <fmt/format.h>

#include <vector>

namespace quarnel::bench {
namespace {

// splitmix64: the same sequence on every platform and standard library.
struct Random {
  // The whole generator state; the seed starts it, and each next() steps it by a fixed constant
  // before mixing.
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to bound-1; bound must be nonzero, and every call here passes a positive constant.
  unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
};

// Slot count of $fns in HEADER; call_indirect indices and element offsets are drawn below it.
constexpr unsigned TABLE_SIZE = 64;

// Ends with the module's closing parenthesis, which generate_wat_module strips before the
// functions and appends again at the end; slot 0 of $fns already holds $add.
const char* const HEADER = R"((module $generated
  ;; Types: two function signatures and a few GC types.
  (type $binary (func (param i32 i32) (result i32)))
  (type $unary (func (param f64) (result f64)))
  (type $point (struct (field $x (mut i32)) (field $y (mut i32))))
  (type $pair (struct (field i64) (field f64)))
  (type $ints (array (mut i32)))
  (import "env" "log" (func $log (param i32)))
  (import "env" "base" (global $base i32))
  (memory $mem (export "memory") 4 64)
  (table $fns (export "table") 64 funcref)
  (global $counter (mut i32) (i32.const 0))
  (global $total (mut i64) (i64.const 0))
  (global $ratio (mut f64) (f64.const 0.5))
  (global $mask v128 (v128.const i32x4 0xff 0xff 0xff 0xff))
  (global $limit i32 (global.get $base))
  (data (i32.const 0) "header\00\01\02\03")
  (data $blob "a passive segment")
  (elem (table $fns) (i32.const 0) func $add)

  ;; Helpers that the generated functions call.
  (func $add (type $binary) (param $a i32) (param $b i32) (result i32)
    (i32.add (local.get $a) (local.get $b)))
  (func $scale (type $unary) (param $x f64) (result f64)
    (f64.mul (local.get $x) (global.get $ratio)))
)";

// A loop over memory with a nested block, an if/else and a flat tail.
void loop_function(std::string& out, unsigned n, Random& random) {
  // Only this template exports, as "f{n}", unique because n grows. The load offset is a multiple
  // of 8 up to 504 to match align=8; placeholder 2 yields a literal such as 437.5.
  out += fmt::format(R"(
  ;; Sums 64-bit words from memory (function {0}).
  (func $f{0} (export "f{0}") (param $a i32) (param $b i32) (result i32)
    (local $i i32) (local $acc i64) (local $x f64)
    (local.set $acc (i64.extend_i32_u (local.get $a)))
    (block $done
      (loop $next
        (br_if $done (i32.ge_u (local.get $i) (local.get $b)))
        (local.set $acc (i64.add (local.get $acc)
          (i64.load offset={1} align=8 (i32.shl (local.get $i) (i32.const 3)))))
        (if (i32.and (local.get $i) (i32.const 1))
          (then (local.set $x (f64.add (local.get $x) (f64.const {2}.5))))
          (else (local.set $x (f64.mul (local.get $x) (f64.const 0x1.8p-{3})))))
        (local.set $i (i32.add (local.get $i) (i32.const 1)))
        (br $next)))
    (global.set $total (i64.add (global.get $total) (local.get $acc)))
    local.get $a
    local.get $b
    i32.add
    global.get $counter
    i32.xor
    local.tee $i
    i32.const {4}
    i32.store offset=16
    (i32.add (i32.wrap_i64 (local.get $acc)) (i32.trunc_sat_f64_s (local.get $x))))
)",
                     n, 8 * random.below(64), random.below(1000), 1 + random.below(9), random.below(100000));
}

// Vector loads, lane arithmetic, a shuffle and lane extraction.
void simd_function(std::string& out, unsigned n, Random& random) {
  // The load offset is a multiple of 16 up to 496, matching align=16, and the extracted i32x4 lane
  // is 0 to 3, the only valid ones.
  out += fmt::format(R"(
  (func $f{0} (param $a i32) (param $b i32) (result i32)
    (local $v v128) (local $w v128)
    (local.set $v (v128.load offset={1} align=16 (local.get $a)))
    (local.set $w (i32x4.add (local.get $v) (i32x4.splat (local.get $b))))
    (local.set $w (v128.and (local.get $w) (global.get $mask)))
    (v128.store offset=32 (local.get $a)
      (f32x4.mul (local.get $w) (v128.const f32x4 1.0 0.5 0.25 {2}.0)))
    local.get $v
    local.get $w
    i8x16.shuffle 0 1 2 3 16 17 18 19 4 5 6 7 20 21 22 23
    i16x8.extend_low_i8x16_s
    local.set $v
    (i32.add
      (i32x4.extract_lane {3} (local.get $v))
      (i8x16.extract_lane_u 15 (local.get $w))))
)",
                     n, 16 * random.below(32), random.below(100), random.below(4));
}

// Plain instructions: a br_table over nested blocks, select, memory.size,
// a flat if with a result, and bulk memory.
void branch_function(std::string& out, unsigned n, Random& random) {
  // br_table sends a&3 = 0 to $one, 1 to $two, and 2 or 3 to the default $default; memory.init
  // reads 4 bytes of the 17-byte passive $blob.
  out += fmt::format(R"(
  (func $f{0} (type $binary) (param $a i32) (param $b i32) (result i32)
    (local $r i32)
    block $default
      block $two
        block $one
          local.get $a
          i32.const 3
          i32.and
          br_table $one $two $default
        end
        local.get $b
        i32.const {1}
        i32.mul
        local.set $r
        br $default
      end
      local.get $b
      i32.const {2}
      i32.sub
      local.set $r
    end
    (memory.fill (i32.const {3}) (i32.const 0) (i32.const 16))
    (memory.init $blob (i32.const 4096) (i32.const 0) (i32.const 4))
    local.get $r
    local.get $b
    local.get $a
    local.get $b
    i32.lt_s
    select
    memory.size
    i32.add
    local.get $a
    if (result i32)
      local.get $r
    else
      i32.const -1
    end
    i32.add)
)",
                     n, 1 + random.below(1000), random.below(1000), 1024 + 16 * random.below(64));
}

// Direct, indirect, imported and tail calls.
void call_function(std::string& out, unsigned n, Random& random, unsigned binary_callee, unsigned unary_callee) {
  // A callee equal to n means no earlier function of that signature exists, so a header helper
  // stands in; otherwise it is an earlier $f. After a loop f0 and a float f1, n = 2 calls $f0 and
  // $f1.
  const std::string unary = unary_callee == n ? "$scale" : fmt::format("$f{}", unary_callee);
  const std::string binary = binary_callee == n ? "$add" : fmt::format("$f{}", binary_callee);
  out += fmt::format(R"(
  (func $f{0} (param $a i32) (param $b i32) (result i32)
    (local $t f64)
    (call $log (local.get $a))
    (local.set $t (call {1} (f64.convert_i32_s (local.get $b))))
    (drop (call_indirect $fns (type $binary) (local.get $a) (local.get $b) (i32.const {3})))
    (global.set $counter (i32.add (global.get $counter) (i32.const 1)))
    (memory.copy (i32.const 2048) (i32.const 0) (i32.const 8))
    (if (i32.eqz (local.get $a))
      (then (return (call {2} (local.get $b) (i32.trunc_sat_f64_s (local.get $t))))))
    (return_call $add (local.get $a) (call {2} (local.get $b) (local.get $a))))
)",
                     n, unary, binary, random.below(TABLE_SIZE));
}

// Floating point with a counted loop, of the other signature.
void float_function(std::string& out, unsigned n, Random& random) {
  // The only $unary template; $k rises before the test, so the loop runs exactly the drawn bound,
  // 1 to 16, times.
  out += fmt::format(R"(
  (func $f{0} (type $unary) (param $x f64) (result f64)
    (local $y f64) (local $k i32)
    (local.set $y (f64.sqrt (f64.abs (local.get $x))))
    (loop $again
      (local.set $y (f64.mul (local.get $y) (f64.const 0.5)))
      (local.set $k (i32.add (local.get $k) (i32.const 1)))
      (br_if $again (i32.lt_u (local.get $k) (i32.const {1}))))
    (f64.add (local.get $y) (f64.min (local.get $x) (f64.const -{2}.25e{3}))))
)",
                     n, 1 + random.below(16), random.below(1000), random.below(10));
}

// Now and then, fields between the functions: a global, a data segment, an
// element segment and a block comment.
void module_fields(std::string& out, unsigned n, Random& random, unsigned binary_function) {
  // Element offsets 1 to 63 leave slot 0 to the header's $add; data offsets run from 8192 to
  // 40928, inside the header's 4 initial pages.
  out += fmt::format(R"(
  (; Fields after function {0}. ;)
  (global $g{0} (mut i32) (i32.const {1}))
  (data (memory $mem) (i32.const {2}) "chunk {0} \de\ad\be\ef")
  (elem (table $fns) (i32.const {3}) func $f{4})
)",
                     n, random.below(1u << 20), 8192 + 32 * random.below(1024), 1 + random.below(TABLE_SIZE - 1),
                     binary_function);
}

}  // namespace

std::string generate_wat_module(std::size_t target_bytes, std::uint64_t seed) {
  Random random{seed};
  std::string out = HEADER;
  out.pop_back();  // the closing parenthesis; the functions go before it
  // The last function of each signature, or the function itself while there
  // is none (the caller then uses a helper).
  unsigned last_binary = 0;
  unsigned last_unary = 0;
  bool any_binary = false;
  bool any_unary = false;
  // n numbers functions of both signatures, so $f names are unique and every callee has a smaller
  // n.
  for (unsigned n = 0; out.size() < target_bytes; ++n) {
    // Weights: loop 2/8, simd 1/8, branch 2/8, call 2/8, float 1/8.
    switch (random.below(8)) {
      case 0:
      case 1:
        loop_function(out, n, random);
        break;
      case 2:
        simd_function(out, n, random);
        break;
      case 3:
      case 4:
        branch_function(out, n, random);
        break;
      case 5:
      case 6:
        call_function(out, n, random, any_binary ? last_binary : n, any_unary ? last_unary : n);
        break;
      default:
        float_function(out, n, random);
        any_unary = true;
        last_unary = n;
        // continue skips the binary bookkeeping and the fields check, so fields follow only binary
        // functions.
        continue;
    }
    any_binary = true;
    last_binary = n;
    // After slots 31, 63 and so on; last_binary equals n here, so the element segment names the
    // function just written.
    if (n % 32 == 31) module_fields(out, n, random, last_binary);
  }
  out += ")\n";
  return out;
}

}  // namespace quarnel::bench
