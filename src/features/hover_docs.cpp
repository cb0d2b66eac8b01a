// Built-in WebAssembly text-format reference shown by hover: one markdown
// text per keyword, type, lane shape and instruction mnemonic, and one per
// annotation name.
//
// Both tables are searched by binary search, so their rows must stay in
// strictly ascending byte order of their keys (a key sorts before every
// longer key it begins with); the compile-time checks below enforce it.
//
// Form of a keyword text: one prose paragraph; for most instructions a
// "Signature: " line holding the instruction's type in backquotes (a
// concrete instance for polymorphic instructions) or a few plain words; the
// line "Example:"; one ```wat block; nothing after the closing fence.
// Paragraphs are separated by one blank line. Examples are complete modules
// apart from a few fragments kept from the original reference texts.

#include "features/hover_docs.h"

namespace quarnel {

// Keyword reference rows, each pairing an exact lookup key with its markdown text. Keys include
// the dotted instruction prefix, so a bare type such as "f32", its lane shape "f32x4" and every
// mnemonic under them are separate rows. The declared count 640 must be kept in step with the
// rows: adding a row without raising it is a compile error for too many initializers. Byte order
// decides placement, not meaning. For example "array" < "array.copy" < "arrayref" because '.'
// sorts before 'r'. Likewise "i32.load" < "i32.load16_s" < "i32.load8_s", and "i8" comes after
// every "i64…" key because '8' sorts after '6'.
constexpr std::array<DocEntry, 640> KEYWORD_DOCS = {{
    {"align", R"md(Alignment immediate of a memory instruction: align=N, a power of two in bytes, no larger than the access size (which is also the default). It is only a hint for ordinary accesses, which work at any address; atomic accesses require the natural alignment.

Example:

```wat
(module
  (memory 1)
  (func $read_unaligned (param $addr i32) (result i32)
    ;; promise only 1-byte alignment
    (i32.load align=1 (local.get $addr))))
```)md"},
    {"any", R"md(Abstract heap type at the top of the internal reference hierarchy: every struct, array and i31 reference is an any reference. Its bottom type is none, and extern references convert to it with any.convert_extern.

Example:

```wat
(module
  (func $is_null (param $r (ref null any)) (result i32)
    ;; (ref null any) is the same type as anyref
    (ref.is_null (local.get $r))))
```)md"},
    {"any.convert_extern", R"md(Convert an external reference into the internal any hierarchy (internalize), so that a host value passed in as externref can be tested and cast with ref.test and ref.cast. Null stays null, and a non-null operand gives a non-null result.

Signature: `(param externref) (result anyref)`

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $is_point (param $x externref) (result i32)
    (ref.test (ref $point) (any.convert_extern (local.get $x)))))
```)md"},
    {"anyref", R"md(Nullable reference to any internal value: a struct, an array, an i31 or null. The top type of the GC reference hierarchy. Shorthand for (ref null any).

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (global $last (mut anyref) (ref.null any))
  (func $remember (param $p (ref $point))
    ;; any struct, array or i31 reference fits in an anyref
    (global.set $last (local.get $p))))
```)md"},
    {"array", R"md(Composite type of arrays: (array t) or (array (mut t)) inside a type definition gives the element type, a value type or a packed i8 or i16, and its mutability. As a heap type, array is the supertype of every array type.

Example:

```wat
(module
  (type $floats (array (mut f64)))
  (type $chars (array i8))
  (func $count (param $a (ref array)) (result i32)
    (array.len (local.get $a))))
```)md"},
    {"array.copy", R"md(Copy a range of elements between arrays, or within one array. The immediates name the destination and source array types; the operands are the destination array and index, the source array and index, and the count. Overlapping ranges are handled correctly; traps on a null reference or an out-of-bounds range.

Signature: `(param (ref null $ints) i32 (ref null $ints) i32 i32)`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $copy_all (param $dst (ref $ints)) (param $src (ref $ints))
    (array.copy $ints $ints
      (local.get $dst) (i32.const 0)
      (local.get $src) (i32.const 0)
      (array.len (local.get $src)))))
```)md"},
    {"array.fill", R"md(Set a range of elements of a mutable array to one value. The operands are the array reference, the first index, the value and the count; traps when the reference is null or the range is out of bounds.

Signature: `(param (ref null $ints) i32 i32 i32)`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $reset (param $a (ref $ints))
    ;; set every element to 0
    (array.fill $ints (local.get $a) (i32.const 0) (i32.const 0) (array.len (local.get $a)))))
```)md"},
    {"array.get", R"md(Read an element of an array. The immediate names the array type; the operands are the array reference and the index. Traps when the reference is null or the index is out of bounds; packed elements need array.get_s or array.get_u.

Signature: `(param (ref null $ints) i32) (result i32)`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $first (param $a (ref null $ints)) (result i32)
    (array.get $ints (local.get $a) (i32.const 0))))
```)md"},
    {"array.get_s", R"md(Read a packed i8 or i16 element of an array as an i32, sign-extending it. The operands are the array reference and the index; traps when the reference is null or the index is out of bounds. The signature shows an array $bytes of i8.

Signature: `(param (ref null $bytes) i32) (result i32)`

Example:

```wat
(module
  (type $bytes (array (mut i8)))
  (func $byte_at (param $a (ref null $bytes)) (param $i i32) (result i32)
    (array.get_s $bytes (local.get $a) (local.get $i))))
```)md"},
    {"array.get_u", R"md(Read a packed i8 or i16 element of an array as an i32, zero-extending it. The operands are the array reference and the index; traps when the reference is null or the index is out of bounds. The signature shows an array $bytes of i8.

Signature: `(param (ref null $bytes) i32) (result i32)`

Example:

```wat
(module
  (type $bytes (array (mut i8)))
  (func $byte_at (param $a (ref null $bytes)) (param $i i32) (result i32)
    (array.get_u $bytes (local.get $a) (local.get $i))))
```)md"},
    {"array.init_data", R"md(Copy elements from a data segment into an existing mutable array. The immediates name the array type and the segment; the operands are the array reference, the destination index, the byte offset in the segment and the number of elements. Traps on a null reference or an out-of-bounds range.

Signature: `(param (ref null $bytes) i32 i32 i32)`

Example:

```wat
(module
  (type $bytes (array (mut i8)))
  (data $digits "0123456789")
  (func $write_digits (param $a (ref $bytes))
    (array.init_data $bytes $digits (local.get $a) (i32.const 0) (i32.const 0) (i32.const 10))))
```)md"},
    {"array.init_elem", R"md(Copy references from an element segment into an existing mutable array. The immediates name the array type and the segment; the operands are the array reference, the destination index, the offset in the segment and the count. Traps on a null reference or an out-of-bounds range.

Signature: `(param (ref null $funcs) i32 i32 i32)`

Example:

```wat
(module
  (type $funcs (array (mut funcref)))
  (func $a) (func $b)
  (elem $handlers func $a $b)
  (func $install (param $table (ref $funcs))
    (array.init_elem $funcs $handlers (local.get $table) (i32.const 0) (i32.const 0) (i32.const 2))))
```)md"},
    {"array.len", R"md(Return the number of elements of an array of any array type; it takes no type immediate. Traps when the reference is null.

Signature: `(param arrayref) (result i32)`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $last_index (param $a (ref $ints)) (result i32)
    (i32.sub (array.len (local.get $a)) (i32.const 1))))
```)md"},
    {"array.new", R"md(Allocate an array of the given type with every element set to one value. The operands are the initial value and the length. The signature shows an array type $ints of i32.

Signature: `(param i32 i32) (result (ref $ints))`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $filled (param $len i32) (result (ref $ints))
    ;; $len elements, all 7
    (array.new $ints (i32.const 7) (local.get $len))))
```)md"},
    {"array.new_data", R"md(Allocate an array whose elements are read from a data segment. The immediates are the array type (with a numeric or vector element type) and the data segment; the operands are the byte offset in the segment and the number of elements. Traps when the segment is too short.

Signature: `(param i32 i32) (result (ref $bytes))`

Example:

```wat
(module
  (type $bytes (array (mut i8)))
  (data $greeting "hello")
  (func $hello (result (ref $bytes))
    ;; the 5 bytes of "hello"
    (array.new_data $bytes $greeting (i32.const 0) (i32.const 5))))
```)md"},
    {"array.new_default", R"md(Allocate an array of the given type whose elements all hold the default value (zero, or null for nullable references). The operand is the length; the element type must have a default.

Signature: `(param i32) (result (ref $ints))`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $zeros (param $len i32) (result (ref $ints))
    (array.new_default $ints (local.get $len))))
```)md"},
    {"array.new_elem", R"md(Allocate an array whose elements are references taken from an element segment. The immediates are the array type and the segment; the operands are the offset in the segment and the number of elements. Traps when the segment is too short.

Signature: `(param i32 i32) (result (ref $funcs))`

Example:

```wat
(module
  (type $funcs (array (mut funcref)))
  (func $a) (func $b)
  (elem $handlers func $a $b)
  (func $handlers (result (ref $funcs))
    (array.new_elem $funcs $handlers (i32.const 0) (i32.const 2))))
```)md"},
    {"array.new_fixed", R"md(Allocate an array from a fixed number of operands: the immediates are the array type and the count N, and the N operands become the elements in order. The signature shows three i32 elements.

Signature: `(param i32 i32 i32) (result (ref $ints))`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $one_two_three (result (ref $ints))
    (array.new_fixed $ints 3 (i32.const 1) (i32.const 2) (i32.const 3))))
```)md"},
    {"array.set", R"md(Write an element of a mutable array. The operands are the array reference, the index and the new value (packed elements keep its low bits); traps when the reference is null or the index is out of bounds.

Signature: `(param (ref null $ints) i32 i32)`

Example:

```wat
(module
  (type $ints (array (mut i32)))
  (func $set_first (param $a (ref null $ints)) (param $v i32)
    (array.set $ints (local.get $a) (i32.const 0) (local.get $v))))
```)md"},
    {"arrayref", R"md(Nullable reference to an array of any array type. Shorthand for (ref null array).

Example:

```wat
(module
  (func $length (param $a arrayref) (result i32)
    (array.len (local.get $a))))
```)md"},
    {"atomic.fence", R"md(Ensure memory ordering between atomic and non-atomic operations. This is a sequentially consistent fence that prevents reordering of memory accesses across the fence.

Signature: `()`

Example:

```wat
;; Memory fence for ordering guarantees
(atomic.fence)
```)md"},
    {"block", R"md(Structured block: runs its instructions in sequence and carries a label at its end. A branch to the block's label leaves the block at once, taking the block's result values with it; the optional block type, such as (result i32), states what the block consumes and produces.

Signature: Varies

Example:

```wat
(module
  (func $percent_of (param $x i32) (result i32)
    (block $out (result i32)
      ;; leave the block early with -1 when $x is 0
      (if (i32.eqz (local.get $x))
        (then (br $out (i32.const -1))))
      (i32.div_u (i32.const 100) (local.get $x)))))
```)md"},
    {"br", R"md(Unconditional branch to a label, by name or by relative depth (0 is the innermost enclosing block). Branching to a block or if leaves it, branching to a loop restarts it; the label's values are taken from the top of the stack and the code after br is unreachable.

Signature: Varies

Example:

```wat
(module
  (func $count_to (param $n i32) (result i32)
    (local $i i32)
    (loop $next
      (local.set $i (i32.add (local.get $i) (i32.const 1)))
      (if (i32.lt_u (local.get $i) (local.get $n))
        ;; back to the start of the loop
        (then (br $next))))
    (local.get $i)))
```)md"},
    {"br_if", R"md(Conditional branch: pops an i32 condition and branches to the label when it is non-zero; otherwise execution continues and the label's values stay on the stack. The signature shows a label without values.

Signature: `(param i32)`

Example:

```wat
(module
  (func $abs (param $x i32) (result i32)
    (block $done
      ;; skip the negation when $x is not negative
      (br_if $done (i32.ge_s (local.get $x) (i32.const 0)))
      (local.set $x (i32.sub (i32.const 0) (local.get $x))))
    (local.get $x)))
```)md"},
    {"br_on_cast", R"md(Branch to the label when the reference operand can be cast to the target type (the second type immediate), passing it with that type; otherwise continue with the operand. The first type immediate is the operand's type. The signature shows a cast from anyref to (ref $point).

Signature: `(param anyref) (result anyref)`

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $is_point (param $r anyref) (result i32)
    (block $yes (result (ref $point))
      (drop (br_on_cast $yes anyref (ref $point) (local.get $r)))
      (return (i32.const 0)))
    (drop)
    (i32.const 1)))
```)md"},
    {"br_on_cast_fail", R"md(Branch to the label with the reference operand when it cannot be cast to the target type (the second type immediate); otherwise continue with it, typed as the target. The signature shows a cast from anyref to (ref $point).

Signature: `(param anyref) (result (ref $point))`

Example:

```wat
(module
  (type $point (struct (field $x i32) (field $y i32)))
  (func $x_or_minus_one (param $r anyref) (result i32)
    (block $not_point (result anyref)
      (return
        (struct.get $point $x
          (br_on_cast_fail $not_point anyref (ref $point) (local.get $r)))))
    (drop)
    (i32.const -1)))
```)md"},
    {"br_on_non_null", R"md(Branch to the label with the reference when it is not null, typed as non-null; when it is null, drop it and continue. The signature shows an anyref operand.

Signature: `(param anyref)`

Example:

```wat
(module
  (func $or_default (param $r anyref) (param $default (ref any)) (result (ref any))
    (block $present (result (ref any))
      (br_on_non_null $present (local.get $r))
      ;; reached when $r is null
      (local.get $default))))
```)md"},
    {"br_on_null", R"md(Branch to the label when the reference operand is null, dropping the null; otherwise continue with the reference, now typed as non-null. The signature shows an anyref operand and a label without values.

Signature: `(param anyref) (result (ref any))`

Example:

```wat
(module
  (func $is_non_null (param $r anyref) (result i32)
    (block $null
      (drop (br_on_null $null (local.get $r)))
      (return (i32.const 1)))
    ;; reached when $r is null
    (i32.const 0)))
```)md"},
    {"br_table", R"md(Indexed branch: the i32 operand selects one label from the immediate list, and the last label is the default taken for any index beyond the list. All labels must accept the same values; the signature shows labels without values, and the code after br_table is unreachable.

Signature: `(param i32)`

Example:

```wat
(module
  (func $classify (param $n i32) (result i32)
    (block $other
      (block $one
        (block $zero
          ;; 0 -> $zero, 1 -> $one, anything else -> $other
          (br_table $zero $one $other (local.get $n)))
        (return (i32.const 100)))
      (return (i32.const 200)))
    (i32.const 300)))
```)md"},
    {"call", R"md(Call a function by name or index. The arguments are popped from the stack in parameter order (the first argument deepest) and the function's results are pushed when it returns.

Signature: Varies based on function

Example:

```wat
(module
  (func $square (param $x i32) (result i32)
    (i32.mul (local.get $x) (local.get $x)))
  (func (result i32)
    ;; 49
    (call $square (i32.const 7))))
```)md"},
    {"call_indirect", R"md(Call a function through a table: after the arguments, an i32 operand gives the table slot (an optional table name or index comes first, table 0 by default). The type use states the expected function type; the call traps when the slot is out of bounds, null, or holds a function whose type does not match.

Signature: Varies

Example:

```wat
(module
  (type $unary (func (param i32) (result i32)))
  (table 2 funcref)
  (elem (i32.const 0) func $double $negate)
  (func $double (type $unary) (i32.mul (local.get 0) (i32.const 2)))
  (func $negate (type $unary) (i32.sub (i32.const 0) (local.get 0)))
  (func $apply (param $which i32) (param $x i32) (result i32)
    ;; the argument first, the table slot last
    (call_indirect (type $unary) (local.get $x) (local.get $which))))
```)md"},
    {"call_ref", R"md(Call a function through a typed function reference. The immediate names the function type; the arguments come first and the reference last, and the call traps when the reference is null. The signature shows a type $binop with two i32 parameters and an i32 result.

Signature: `(param i32 i32 (ref null $binop)) (result i32)`

Example:

```wat
(module
  (type $binop (func (param i32 i32) (result i32)))
  (func $add (type $binop) (i32.add (local.get 0) (local.get 1)))
  (elem declare func $add)
  (func (result i32)
    ;; arguments first, the function reference last
    (call_ref $binop (i32.const 1) (i32.const 2) (ref.func $add))))
```)md"},
    {"catch", R"md(Handler clause for one tag. In try_table, (catch $tag $label) branches to $label with the exception's payload values when an exception with that tag escapes the body. In a legacy try, catch $tag starts the code that handles that tag, with the payload on the stack.

Example:

```wat
(module
  (tag $error (param i32))
  (func $work (throw $error (i32.const 7)))
  (func $error_code (result i32)
    (block $handler (result i32)
      ;; on $error, branch to $handler with the i32 payload
      (try_table (catch $error $handler)
        (call $work))
      (return (i32.const 0)))))
```)md"},
    {"catch_all", R"md(Handler clause for every exception. In try_table, (catch_all $label) branches to $label without values for any exception; in a legacy try, catch_all starts the code that handles any exception not caught by an earlier catch.

Example:

```wat
(module
  (tag $e)
  (func $work (throw $e))
  (func $succeeded (result i32)
    (block $failed
      (try_table (catch_all $failed)
        (call $work))
      (return (i32.const 1)))
    ;; reached for any exception
    (i32.const 0)))
```)md"},
    {"catch_all_ref", R"md(try_table clause (catch_all_ref $label): for any exception escaping the body, branch to $label with an exnref of the exception, which throw_ref can rethrow later.

Example:

```wat
(module
  (tag $e)
  (func $work (throw $e))
  (func $capture (result exnref)
    (block $h (result exnref)
      (try_table (catch_all_ref $h)
        (call $work))
      (return (ref.null exn)))))
```)md"},
    {"catch_ref", R"md(try_table clause (catch_ref $tag $label): when an exception with that tag escapes the body, branch to $label with its payload values followed by an exnref of the exception itself, which throw_ref can rethrow.

Example:

```wat
(module
  (import "env" "log" (func $log (param i32)))
  (tag $error (param i32))
  (func $work (throw $error (i32.const 7)))
  (func $log_and_rethrow
    (local $exn exnref)
    (block $h (result i32 exnref)
      (try_table (catch_ref $error $h)
        (call $work))
      (return))
    ;; the exnref is on top of the payload
    (local.set $exn)
    (call $log)
    (throw_ref (local.get $exn))))
```)md"},
    {"data", R"md(Defines a data segment of bytes from string literals. An active segment (data (memory $m)? (offset)? string*) is copied into memory at instantiation; a passive one (data $name string*) is copied by memory.init or array.new_data and can be dropped.

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "Hello, world!\00")
  (data $lookup "\01\02\04\08"))
```)md"},
    {"data.drop", R"md(Drop a passive data segment, freeing its memory.

Signature: None

Example:

```wat
(data $my_data "Hello")
(data.drop $my_data)  ;; Data segment can no longer be used
```)md"},
    {"declare", R"md(Marks a declarative element segment: (elem declare func $f*) has no contents at run time, it only declares the listed functions so that ref.func may refer to them inside function bodies.

Example:

```wat
(module
  (func $callback)
  (elem declare func $callback)
  (func (result funcref)
    (ref.func $callback)))
```)md"},
    {"do", R"md(Opens the body of a folded legacy try: (try (do ...) (catch $tag ...) (catch_all ...)). Exceptions escaping the do body are handled by the catch clauses that follow; try_table supersedes this form.

Example:

```wat
(module
  (tag $e)
  (func $work (throw $e))
  (func $attempt (result i32)
    (try (result i32)
      (do
        (call $work)
        (i32.const 1))
      (catch_all
        (i32.const 0)))))
```)md"},
    {"drop", R"md(Pop the top value of the stack and discard it; it works on a value of any type.

Example:

```wat
(module
  (func $f (result i32) (i32.const 1))
  (func
    ;; call for the side effects only, discarding the result
    (drop (call $f))))
```)md"},
    {"elem", R"md(Defines an element segment of references. An active segment fills a table at instantiation: (elem (table $t)? (offset) func $f*); a passive one, (elem $name func $f*), is used by table.init or array.new_elem; (elem declare func $f*) only declares functions for ref.func.

Example:

```wat
(module
  (table $t 4 funcref)
  (func $a) (func $b)
  (elem (i32.const 0) func $a $b)
  (elem $later funcref (ref.func $b) (ref.null func)))
```)md"},
    {"elem.drop", R"md(Drop a passive element segment: its references are released and later table.init or array.new_elem uses treat it as empty.

Signature: None

Example:

```wat
(module
  (table $t 2 funcref)
  (func $f)
  (elem $init func $f $f)
  (func $setup
    (table.init $t $init (i32.const 0) (i32.const 0) (i32.const 2))
    ;; the segment is no longer needed
    (elem.drop $init)))
```)md"},
    {"else", R"md(Starts the alternative branch of an if, run when the condition is zero. In the folded form it is written (else ...) after (then ...); in the flat form it separates the two branches before end.

Example:

```wat
(module
  (func $sign (param $x i32) (result i32)
    local.get $x
    i32.const 0
    i32.lt_s
    if (result i32)
      i32.const -1
    else
      i32.const 1
    end))
```)md"},
    {"end", R"md(Closes a block, loop, if, try_table or try in the flat instruction syntax; a label name may be repeated after it. Folded instructions and function bodies close with a parenthesis instead.

Example:

```wat
(module
  (func $sum_down (param $n i32) (result i32)
    (local $sum i32)
    block $done
      loop $next
        ;; stop when $n reaches 0
        local.get $n
        i32.eqz
        br_if $done
        local.get $sum
        local.get $n
        i32.add
        local.set $sum
        local.get $n
        i32.const 1
        i32.sub
        local.set $n
        br $next
      end
    end
    local.get $sum))
```)md"},
    {"eq", R"md(Abstract heap type of references that ref.eq can compare: i31, struct and array references and null. It lies between any and those types in the hierarchy.

Example:

```wat
(module
  (func $same (param $a (ref null eq)) (param $b (ref null eq)) (result i32)
    (ref.eq (local.get $a) (local.get $b))))
```)md"},
    {"eqref", R"md(Nullable reference that ref.eq can compare: an i31, struct or array reference, or null. Shorthand for (ref null eq).

Example:

```wat
(module
  (func $identical (param $a eqref) (param $b eqref) (result i32)
    (ref.eq (local.get $a) (local.get $b))))
```)md"},
    {"exnref", R"md(Nullable reference to a caught exception, produced by the catch_ref and catch_all_ref clauses of try_table and consumed by throw_ref. Shorthand for (ref null exn).

Example:

```wat
(module
  (tag $e)
  (func $catch_it (result exnref)
    (block $h (result exnref)
      (try_table (catch_all_ref $h)
        (throw $e))
      (return (ref.null exn)))))
```)md"},
    {"export", R"md(Exports a function, table, memory, global or tag under a name: (export "name" (func $f)) as a module field, or (export "name") inline in the definition. Export names must be unique.

Example:

```wat
(module
  (func $add (param i32 i32) (result i32)
    (i32.add (local.get 0) (local.get 1)))
  (export "add" (func $add))
  (memory (export "memory") 1))
```)md"},
    {"extern", R"md(Abstract heap type of external references: opaque host values that the module can store and pass on but not inspect. Its bottom type is noextern; extern.convert_any turns an internal reference into one.

Example:

```wat
(module
  (import "env" "print" (func $print (param (ref extern))))
  (func $show (param $obj (ref extern))
    (call $print (local.get $obj))))
```)md"},
    {"extern.convert_any", R"md(Convert an internal reference (anyref) into an external reference (externalize), for example to pass a GC object to the host as externref. Null stays null, and a non-null operand gives a non-null result.

Signature: `(param anyref) (result externref)`

Example:

```wat
(module
  (import "env" "keep" (func $keep (param externref)))
  (type $point (struct (field i32) (field i32)))
  (func $export_point (param $p (ref $point))
    (call $keep (extern.convert_any (local.get $p)))))
```)md"},
    {"externref", R"md(Nullable reference to an opaque host value. Shorthand for (ref null extern).

Example:

```wat
(module
  (import "env" "make_object" (func $make (result externref)))
  (global $cache (mut externref) (ref.null extern))
  (func $init
    (global.set $cache (call $make))))
```)md"},
    {"f32", R"md(32-bit IEEE 754 single-precision floating-point value type. Floating-point instructions never trap; NaN and infinities are ordinary values.

Example:

```wat
(module
  (func $area (param $w f32) (param $h f32) (result f32)
    (f32.mul (local.get $w) (local.get $h))))
```)md"},
    {"f32.abs", R"md(Absolute value of an f32: clears the sign bit, also for NaN and infinities.

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; |-2.5| = 2.5
    (f32.abs (f32.const -2.5))))
```)md"},
    {"f32.add", R"md(Add two f32 values with IEEE 754 arithmetic, rounding to nearest (ties to even). Overflow gives an infinity and any NaN operand gives NaN; floating-point instructions never trap.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 1.5 + 2.25 = 3.75
    (f32.add (f32.const 1.5) (f32.const 2.25))))
```)md"},
    {"f32.ceil", R"md(Round an f32 up to the nearest integral value (toward positive infinity).

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; ceil(1.2) = 2
    (f32.ceil (f32.const 1.2))))
```)md"},
    {"f32.const", R"md(Push a constant f32 value. The literal may be decimal (1.5, -2e10), hexadecimal (0x1.8p3), inf, nan or nan:0x... with an explicit payload, with an optional sign and "_" between digits; it is rounded to the nearest f32.

Signature: `(result f32)`

Example:

```wat
(module
  (global $pi f32 (f32.const 3.14159265))
  (func (result f32)
    ;; 0x1.8p3 = 1.5 * 2^3 = 12
    (f32.const 0x1.8p3)))
```)md"},
    {"f32.convert_i32_s", R"md(Convert a signed i32 value to f32, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -1 converts to -1.0
    (f32.convert_i32_s (i32.const -1))))
```)md"},
    {"f32.convert_i32_u", R"md(Convert an unsigned i32 value to f32, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -1 read as unsigned is 4294967295, which converts to 4294967296 in f32
    (f32.convert_i32_u (i32.const -1))))
```)md"},
    {"f32.convert_i64_s", R"md(Convert a signed i64 value to f32, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i64) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -1 converts to -1.0
    (f32.convert_i64_s (i64.const -1))))
```)md"},
    {"f32.convert_i64_u", R"md(Convert an unsigned i64 value to f32, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i64) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -1 read as unsigned is 18446744073709551615, which converts to 2^64
    (f32.convert_i64_u (i64.const -1))))
```)md"},
    {"f32.copysign", R"md(Return the first f32 operand with the sign bit of the second: its magnitude is kept and only the sign changes, NaN included.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 3 with the sign of -1 is -3
    (f32.copysign (f32.const 3) (f32.const -1))))
```)md"},
    {"f32.demote_f64", R"md(Convert an f64 value to f32, rounding to nearest (ties to even). Values too large for f32 become infinities, and NaN stays NaN.

Signature: `(param f64) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; the f32 nearest to 0.1
    (f32.demote_f64 (f64.const 0.1))))
```)md"},
    {"f32.div", R"md(Divide the first f32 operand by the second with IEEE 754 arithmetic. Division by zero does not trap: it gives an infinity of the matching sign, and 0 / 0 gives NaN.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 1 / 0 = inf
    (f32.div (f32.const 1) (f32.const 0))))
```)md"},
    {"f32.eq", R"md(Compare two f32 values for equality. Returns i32 1 when they are equal, else 0; NaN is equal to nothing, itself included, and -0 equals +0.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0.5 == 0.5: 1
    (f32.eq (f32.const 0.5) (f32.const 0.5))))
```)md"},
    {"f32.floor", R"md(Round an f32 down to the nearest integral value (toward negative infinity).

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; floor(-1.2) = -2
    (f32.floor (f32.const -1.2))))
```)md"},
    {"f32.ge", R"md(Greater-than-or-equal comparison of two f32 values. Returns i32 1 when the first is not smaller, else 0; a NaN operand gives 0.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; any comparison with NaN but ne gives 0
    (f32.ge (f32.const 1) (f32.const nan))))
```)md"},
    {"f32.gt", R"md(Greater-than comparison of two f32 values. Returns i32 1 when the first is larger, else 0; a NaN operand gives 0.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 2 > 1: 1
    (f32.gt (f32.const 2) (f32.const 1))))
```)md"},
    {"f32.le", R"md(Less-than-or-equal comparison of two f32 values. Returns i32 1 when the first is not larger, else 0; a NaN operand gives 0.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -0 <= +0: 1
    (f32.le (f32.const -0) (f32.const 0))))
```)md"},
    {"f32.load", R"md(Load an f32 (4 bytes, little-endian) from linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. A memory index may precede the immediates to name another memory; a 64-bit memory takes an i64 address.

Signature: `(param i32) (result f32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result f32)
    ;; read the value stored 4 bytes past $addr
    (f32.load offset=4 (local.get $addr))))
```)md"},
    {"f32.lt", R"md(Less-than comparison of two f32 values. Returns i32 1 when the first is smaller, else 0; a NaN operand gives 0.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 1 < 2: 1
    (f32.lt (f32.const 1) (f32.const 2))))
```)md"},
    {"f32.max", R"md(Maximum of two f32 values. Returns NaN when either operand is NaN, and treats +0 as larger than -0.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; the result is 2.5
    (f32.max (f32.const 2.5) (f32.const -1))))
```)md"},
    {"f32.min", R"md(Minimum of two f32 values. Returns NaN when either operand is NaN, and treats -0 as smaller than +0.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -0 is smaller than +0: the result is -0
    (f32.min (f32.const -0) (f32.const 0))))
```)md"},
    {"f32.mul", R"md(Multiply two f32 values with IEEE 754 arithmetic, rounding to nearest (ties to even); never traps.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 1.5 * 4 = 6
    (f32.mul (f32.const 1.5) (f32.const 4))))
```)md"},
    {"f32.ne", R"md(Compare two f32 values for inequality. Returns i32 1 when they differ, else 0; a NaN operand always gives 1.

Signature: `(param f32 f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; NaN != NaN: 1
    (f32.ne (f32.const nan) (f32.const nan))))
```)md"},
    {"f32.nearest", R"md(Round an f32 to the nearest integral value; halfway cases round to the even neighbour.

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; nearest(2.5) = 2 (ties to even)
    (f32.nearest (f32.const 2.5))))
```)md"},
    {"f32.neg", R"md(Negate an f32 by flipping its sign bit, also for zero, NaN and infinities.

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; -(2.5) = -2.5
    (f32.neg (f32.const 2.5))))
```)md"},
    {"f32.reinterpret_i32", R"md(Reinterpret the bits of an i32 value as an f32, without any conversion; the bit pattern is kept exactly.

Signature: `(param i32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 0x3F800000 is the bit pattern of 1.0
    (f32.reinterpret_i32 (i32.const 0x3F800000))))
```)md"},
    {"f32.sqrt", R"md(Square root of an f32, correctly rounded; negative operands (other than -0) give NaN.

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; sqrt(16) = 4
    (f32.sqrt (f32.const 16))))
```)md"},
    {"f32.store", R"md(Store an f32 (4 bytes, little-endian) into linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. The first operand is the address, the second the value.

Signature: `(param i32 f32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value f32)
    (f32.store (local.get $addr) (local.get $value))))
```)md"},
    {"f32.sub", R"md(Subtract the second f32 operand from the first with IEEE 754 arithmetic, rounding to nearest (ties to even); never traps.

Signature: `(param f32 f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; 5.5 - 2 = 3.5
    (f32.sub (f32.const 5.5) (f32.const 2))))
```)md"},
    {"f32.trunc", R"md(Round an f32 toward zero to an integral value, dropping the fractional part.

Signature: `(param f32) (result f32)`

Example:

```wat
(module
  (func (result f32)
    ;; trunc(-1.7) = -1
    (f32.trunc (f32.const -1.7))))
```)md"},
    {"f32x4", R"md(Lane shape that reads a v128 as four f32 lanes. It prefixes the lane-wise instructions (f32x4.add, f32x4.splat, f32x4.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (f32x4.add
      (v128.const f32x4 1.0 2.5 -0.5 inf)
      (f32x4.splat (f32.const 1)))))
```)md"},
    {"f32x4.abs", R"md(Absolute value of each of the four f32 lanes of a vector; the sign bit is cleared, also for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.abs (local.get $v))))
```)md"},
    {"f32x4.add", R"md(Add the four f32 lanes of two vectors lane-wise with IEEE 754 arithmetic, as f32.add does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.add (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.ceil", R"md(Round each of the four f32 lanes of a vector up to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.ceil (local.get $v))))
```)md"},
    {"f32x4.convert_i32x4_s", R"md(Convert each of the four signed i32 lanes of a vector to f32, rounding to nearest (ties to even).

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.convert_i32x4_s (local.get $v))))
```)md"},
    {"f32x4.convert_i32x4_u", R"md(Convert each of the four unsigned i32 lanes of a vector to f32, rounding to nearest (ties to even).

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.convert_i32x4_u (local.get $v))))
```)md"},
    {"f32x4.demote_f64x2_zero", R"md(Convert the two f64 lanes of a vector to f32, rounding to nearest, into lanes 0 and 1; lanes 2 and 3 are zero.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.demote_f64x2_zero (local.get $v))))
```)md"},
    {"f32x4.div", R"md(Divide the four f32 lanes of two vectors lane-wise (first operand by second) with IEEE 754 arithmetic, as f32.div does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.div (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.eq", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.eq (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.extract_lane", R"md(Extract one f32 lane of a vector. The immediate lane index ranges from 0 to 3.

Signature: `(param v128) (result f32)`

Example:

```wat
(module
  (func (param $v v128) (result f32)
    ;; lane 1 of $v
    (f32x4.extract_lane 1 (local.get $v))))
```)md"},
    {"f32x4.floor", R"md(Round each of the four f32 lanes of a vector down to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.floor (local.get $v))))
```)md"},
    {"f32x4.ge", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.ge (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.gt", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is greater than the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.gt (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.le", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is less than or equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.le (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.lt", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is less than the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.lt (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.max", R"md(Lane-wise maximum of the four f32 lanes of two vectors, as f32.max: a NaN lane gives NaN, and -0 counts as smaller than +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.max (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.min", R"md(Lane-wise minimum of the four f32 lanes of two vectors, as f32.min: a NaN lane gives NaN, and -0 counts as smaller than +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.min (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.mul", R"md(Multiply the four f32 lanes of two vectors lane-wise with IEEE 754 arithmetic, as f32.mul does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.mul (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.ne", R"md(Compare the four f32 lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f32x4.ne (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.nearest", R"md(Round each of the four f32 lanes of a vector to the nearest integral value, ties to even.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.nearest (local.get $v))))
```)md"},
    {"f32x4.neg", R"md(Negate each of the four f32 lanes of a vector by flipping its sign bit.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.neg (local.get $v))))
```)md"},
    {"f32x4.pmax", R"md(Lane-wise pseudo-maximum of the four f32 lanes: each result lane is a < b ? b : a, so the first operand is returned when the lanes are unordered (NaN) or equal, such as -0 and +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.pmax (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.pmin", R"md(Lane-wise pseudo-minimum of the four f32 lanes: each result lane is b < a ? b : a, so the first operand is returned when the lanes are unordered (NaN) or equal, such as -0 and +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.pmin (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.relaxed_madd", R"md(Relaxed fused multiply-add of the four f32 lanes: each result lane is a * b + c, computed either with a single rounding (fused) or with two roundings; which one is implementation-defined.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; $a * $b + $c in each lane
    (f32x4.relaxed_madd (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"f32x4.relaxed_max", R"md(Relaxed lane-wise maximum of the four f32 lanes: equal to f32x4.max for ordinary values, but when a lane holds NaN, or the two lanes are -0 and +0, the result lane is implementation-defined (either operand or NaN).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.relaxed_max (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.relaxed_min", R"md(Relaxed lane-wise minimum of the four f32 lanes: equal to f32x4.min for ordinary values, but when a lane holds NaN, or the two lanes are -0 and +0, the result lane is implementation-defined (either operand or NaN).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.relaxed_min (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.relaxed_nmadd", R"md(Relaxed negated multiply-add of the four f32 lanes: each result lane is -(a * b) + c, computed either with a single rounding (fused) or with two roundings; which one is implementation-defined.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; $c - $a * $b in each lane
    (f32x4.relaxed_nmadd (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"f32x4.replace_lane", R"md(Return a copy of an f32x4 vector with one lane replaced by the f32 operand. The immediate lane index ranges from 0 to 3.

Signature: `(param v128 f32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x f32) (result v128)
    ;; $v with lane 0 set to $x
    (f32x4.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"f32x4.splat", R"md(Create an f32x4 vector with all four lanes set to an f32.

Signature: `(param f32) (result v128)`

Example:

```wat
(module
  (func (param $x f32) (result v128)
    ;; every lane holds $x
    (f32x4.splat (local.get $x))))
```)md"},
    {"f32x4.sqrt", R"md(Square root of each of the four f32 lanes of a vector, correctly rounded.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.sqrt (local.get $v))))
```)md"},
    {"f32x4.sub", R"md(Subtract the four f32 lanes of two vectors lane-wise (second operand from first) with IEEE 754 arithmetic, as f32.sub does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f32x4.sub (local.get $a) (local.get $b))))
```)md"},
    {"f32x4.trunc", R"md(Round each of the four f32 lanes of a vector toward zero to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f32x4.trunc (local.get $v))))
```)md"},
    {"f64", R"md(64-bit IEEE 754 double-precision floating-point value type. Floating-point instructions never trap; NaN and infinities are ordinary values.

Example:

```wat
(module
  (func $hypot (param $x f64) (param $y f64) (result f64)
    (f64.sqrt
      (f64.add (f64.mul (local.get $x) (local.get $x))
               (f64.mul (local.get $y) (local.get $y))))))
```)md"},
    {"f64.abs", R"md(Absolute value of an f64: clears the sign bit, also for NaN and infinities.

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; |-2.5| = 2.5
    (f64.abs (f64.const -2.5))))
```)md"},
    {"f64.add", R"md(Add two f64 values with IEEE 754 arithmetic, rounding to nearest (ties to even). Overflow gives an infinity and any NaN operand gives NaN; floating-point instructions never trap.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 1.5 + 2.25 = 3.75
    (f64.add (f64.const 1.5) (f64.const 2.25))))
```)md"},
    {"f64.ceil", R"md(Round an f64 up to the nearest integral value (toward positive infinity).

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; ceil(1.2) = 2
    (f64.ceil (f64.const 1.2))))
```)md"},
    {"f64.const", R"md(Push a constant f64 value. The literal may be decimal (1.5, -2e10), hexadecimal (0x1.8p3), inf, nan or nan:0x... with an explicit payload, with an optional sign and "_" between digits; it is rounded to the nearest f64.

Signature: `(result f64)`

Example:

```wat
(module
  (global $e f64 (f64.const 2.718281828459045))
  (func (result f64)
    (f64.const -inf)))
```)md"},
    {"f64.convert_i32_s", R"md(Convert a signed i32 value to f64; every i32 value is exactly representable, so no rounding occurs.

Signature: `(param i32) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -1 converts to -1.0
    (f64.convert_i32_s (i32.const -1))))
```)md"},
    {"f64.convert_i32_u", R"md(Convert an unsigned i32 value to f64; every i32 value is exactly representable, so no rounding occurs.

Signature: `(param i32) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -1 read as unsigned is 4294967295, which converts exactly
    (f64.convert_i32_u (i32.const -1))))
```)md"},
    {"f64.convert_i64_s", R"md(Convert a signed i64 value to f64, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -1 converts to -1.0
    (f64.convert_i64_s (i64.const -1))))
```)md"},
    {"f64.convert_i64_u", R"md(Convert an unsigned i64 value to f64, rounding to the nearest representable value (ties to even) when it is not exact.

Signature: `(param i64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -1 read as unsigned is 18446744073709551615, which converts to 2^64
    (f64.convert_i64_u (i64.const -1))))
```)md"},
    {"f64.copysign", R"md(Return the first f64 operand with the sign bit of the second: its magnitude is kept and only the sign changes, NaN included.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 3 with the sign of -1 is -3
    (f64.copysign (f64.const 3) (f64.const -1))))
```)md"},
    {"f64.div", R"md(Divide the first f64 operand by the second with IEEE 754 arithmetic. Division by zero does not trap: it gives an infinity of the matching sign, and 0 / 0 gives NaN.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 1 / 0 = inf
    (f64.div (f64.const 1) (f64.const 0))))
```)md"},
    {"f64.eq", R"md(Compare two f64 values for equality. Returns i32 1 when they are equal, else 0; NaN is equal to nothing, itself included, and -0 equals +0.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0.5 == 0.5: 1
    (f64.eq (f64.const 0.5) (f64.const 0.5))))
```)md"},
    {"f64.floor", R"md(Round an f64 down to the nearest integral value (toward negative infinity).

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; floor(-1.2) = -2
    (f64.floor (f64.const -1.2))))
```)md"},
    {"f64.ge", R"md(Greater-than-or-equal comparison of two f64 values. Returns i32 1 when the first is not smaller, else 0; a NaN operand gives 0.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; any comparison with NaN but ne gives 0
    (f64.ge (f64.const 1) (f64.const nan))))
```)md"},
    {"f64.gt", R"md(Greater-than comparison of two f64 values. Returns i32 1 when the first is larger, else 0; a NaN operand gives 0.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 2 > 1: 1
    (f64.gt (f64.const 2) (f64.const 1))))
```)md"},
    {"f64.le", R"md(Less-than-or-equal comparison of two f64 values. Returns i32 1 when the first is not larger, else 0; a NaN operand gives 0.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -0 <= +0: 1
    (f64.le (f64.const -0) (f64.const 0))))
```)md"},
    {"f64.load", R"md(Load an f64 (8 bytes, little-endian) from linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. A memory index may precede the immediates to name another memory; a 64-bit memory takes an i64 address.

Signature: `(param i32) (result f64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result f64)
    ;; read the value stored 8 bytes past $addr
    (f64.load offset=8 (local.get $addr))))
```)md"},
    {"f64.lt", R"md(Less-than comparison of two f64 values. Returns i32 1 when the first is smaller, else 0; a NaN operand gives 0.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 1 < 2: 1
    (f64.lt (f64.const 1) (f64.const 2))))
```)md"},
    {"f64.max", R"md(Maximum of two f64 values. Returns NaN when either operand is NaN, and treats +0 as larger than -0.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; the result is 2.5
    (f64.max (f64.const 2.5) (f64.const -1))))
```)md"},
    {"f64.min", R"md(Minimum of two f64 values. Returns NaN when either operand is NaN, and treats -0 as smaller than +0.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -0 is smaller than +0: the result is -0
    (f64.min (f64.const -0) (f64.const 0))))
```)md"},
    {"f64.mul", R"md(Multiply two f64 values with IEEE 754 arithmetic, rounding to nearest (ties to even); never traps.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 1.5 * 4 = 6
    (f64.mul (f64.const 1.5) (f64.const 4))))
```)md"},
    {"f64.ne", R"md(Compare two f64 values for inequality. Returns i32 1 when they differ, else 0; a NaN operand always gives 1.

Signature: `(param f64 f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; NaN != NaN: 1
    (f64.ne (f64.const nan) (f64.const nan))))
```)md"},
    {"f64.nearest", R"md(Round an f64 to the nearest integral value; halfway cases round to the even neighbour.

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; nearest(2.5) = 2 (ties to even)
    (f64.nearest (f64.const 2.5))))
```)md"},
    {"f64.neg", R"md(Negate an f64 by flipping its sign bit, also for zero, NaN and infinities.

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; -(2.5) = -2.5
    (f64.neg (f64.const 2.5))))
```)md"},
    {"f64.promote_f32", R"md(Convert an f32 value to f64. Every f32 value is exactly representable, so only NaNs may change (their payload is not guaranteed).

Signature: `(param f32) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 1.5 stays 1.5
    (f64.promote_f32 (f32.const 1.5))))
```)md"},
    {"f64.reinterpret_i64", R"md(Reinterpret the bits of an i64 value as an f64, without any conversion; the bit pattern is kept exactly.

Signature: `(param i64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 0x3FF0000000000000 is the bit pattern of 1.0
    (f64.reinterpret_i64 (i64.const 0x3FF0000000000000))))
```)md"},
    {"f64.sqrt", R"md(Square root of an f64, correctly rounded; negative operands (other than -0) give NaN.

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; sqrt(16) = 4
    (f64.sqrt (f64.const 16))))
```)md"},
    {"f64.store", R"md(Store an f64 (8 bytes, little-endian) into linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. The first operand is the address, the second the value.

Signature: `(param i32 f64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value f64)
    (f64.store (local.get $addr) (local.get $value))))
```)md"},
    {"f64.sub", R"md(Subtract the second f64 operand from the first with IEEE 754 arithmetic, rounding to nearest (ties to even); never traps.

Signature: `(param f64 f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; 5.5 - 2 = 3.5
    (f64.sub (f64.const 5.5) (f64.const 2))))
```)md"},
    {"f64.trunc", R"md(Round an f64 toward zero to an integral value, dropping the fractional part.

Signature: `(param f64) (result f64)`

Example:

```wat
(module
  (func (result f64)
    ;; trunc(-1.7) = -1
    (f64.trunc (f64.const -1.7))))
```)md"},
    {"f64x2", R"md(Lane shape that reads a v128 as two f64 lanes. It prefixes the lane-wise instructions (f64x2.add, f64x2.splat, f64x2.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (f64x2.add
      (v128.const f64x2 0.1 -2.0)
      (f64x2.splat (f64.const 1)))))
```)md"},
    {"f64x2.abs", R"md(Absolute value of each of the two f64 lanes of a vector; the sign bit is cleared, also for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.abs (local.get $v))))
```)md"},
    {"f64x2.add", R"md(Add the two f64 lanes of two vectors lane-wise with IEEE 754 arithmetic, as f64.add does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.add (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.ceil", R"md(Round each of the two f64 lanes of a vector up to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.ceil (local.get $v))))
```)md"},
    {"f64x2.convert_low_i32x4_s", R"md(Convert the low two signed i32 lanes (lanes 0 and 1) of a vector to f64; the conversion is exact.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.convert_low_i32x4_s (local.get $v))))
```)md"},
    {"f64x2.convert_low_i32x4_u", R"md(Convert the low two unsigned i32 lanes (lanes 0 and 1) of a vector to f64; the conversion is exact.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.convert_low_i32x4_u (local.get $v))))
```)md"},
    {"f64x2.div", R"md(Divide the two f64 lanes of two vectors lane-wise (first operand by second) with IEEE 754 arithmetic, as f64.div does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.div (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.eq", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.eq (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.extract_lane", R"md(Extract one f64 lane of a vector. The immediate lane index ranges from 0 to 1.

Signature: `(param v128) (result f64)`

Example:

```wat
(module
  (func (param $v v128) (result f64)
    ;; lane 1 of $v
    (f64x2.extract_lane 1 (local.get $v))))
```)md"},
    {"f64x2.floor", R"md(Round each of the two f64 lanes of a vector down to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.floor (local.get $v))))
```)md"},
    {"f64x2.ge", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.ge (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.gt", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is greater than the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.gt (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.le", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is less than or equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.le (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.lt", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is less than the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.lt (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.max", R"md(Lane-wise maximum of the two f64 lanes of two vectors, as f64.max: a NaN lane gives NaN, and -0 counts as smaller than +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.max (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.min", R"md(Lane-wise minimum of the two f64 lanes of two vectors, as f64.min: a NaN lane gives NaN, and -0 counts as smaller than +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.min (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.mul", R"md(Multiply the two f64 lanes of two vectors lane-wise with IEEE 754 arithmetic, as f64.mul does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.mul (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.ne", R"md(Compare the two f64 lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros; comparisons with NaN are false except ne.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones when true, 0 when false
    (f64x2.ne (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.nearest", R"md(Round each of the two f64 lanes of a vector to the nearest integral value, ties to even.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.nearest (local.get $v))))
```)md"},
    {"f64x2.neg", R"md(Negate each of the two f64 lanes of a vector by flipping its sign bit.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.neg (local.get $v))))
```)md"},
    {"f64x2.pmax", R"md(Lane-wise pseudo-maximum of the two f64 lanes: each result lane is a < b ? b : a, so the first operand is returned when the lanes are unordered (NaN) or equal, such as -0 and +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.pmax (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.pmin", R"md(Lane-wise pseudo-minimum of the two f64 lanes: each result lane is b < a ? b : a, so the first operand is returned when the lanes are unordered (NaN) or equal, such as -0 and +0.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.pmin (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.promote_low_f32x4", R"md(Convert the low two f32 lanes (lanes 0 and 1) of a vector to f64; the conversion is exact.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.promote_low_f32x4 (local.get $v))))
```)md"},
    {"f64x2.relaxed_madd", R"md(Relaxed fused multiply-add of the two f64 lanes: each result lane is a * b + c, computed either with a single rounding (fused) or with two roundings; which one is implementation-defined.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; $a * $b + $c in each lane
    (f64x2.relaxed_madd (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"f64x2.relaxed_max", R"md(Relaxed lane-wise maximum of the two f64 lanes: equal to f64x2.max for ordinary values, but when a lane holds NaN, or the two lanes are -0 and +0, the result lane is implementation-defined (either operand or NaN).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.relaxed_max (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.relaxed_min", R"md(Relaxed lane-wise minimum of the two f64 lanes: equal to f64x2.min for ordinary values, but when a lane holds NaN, or the two lanes are -0 and +0, the result lane is implementation-defined (either operand or NaN).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.relaxed_min (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.relaxed_nmadd", R"md(Relaxed negated multiply-add of the two f64 lanes: each result lane is -(a * b) + c, computed either with a single rounding (fused) or with two roundings; which one is implementation-defined.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; $c - $a * $b in each lane
    (f64x2.relaxed_nmadd (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"f64x2.replace_lane", R"md(Return a copy of an f64x2 vector with one lane replaced by the f64 operand. The immediate lane index ranges from 0 to 1.

Signature: `(param v128 f64) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x f64) (result v128)
    ;; $v with lane 0 set to $x
    (f64x2.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"f64x2.splat", R"md(Create an f64x2 vector with both lanes set to an f64.

Signature: `(param f64) (result v128)`

Example:

```wat
(module
  (func (param $x f64) (result v128)
    ;; every lane holds $x
    (f64x2.splat (local.get $x))))
```)md"},
    {"f64x2.sqrt", R"md(Square root of each of the two f64 lanes of a vector, correctly rounded.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.sqrt (local.get $v))))
```)md"},
    {"f64x2.sub", R"md(Subtract the two f64 lanes of two vectors lane-wise (second operand from first) with IEEE 754 arithmetic, as f64.sub does for each lane.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (f64x2.sub (local.get $a) (local.get $b))))
```)md"},
    {"f64x2.trunc", R"md(Round each of the two f64 lanes of a vector toward zero to an integral value.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (f64x2.trunc (local.get $v))))
```)md"},
    {"field", R"md(Declares struct fields: (field $name type) for one named field, or (field type*) for several unnamed ones; the type may be a packed i8 or i16 and may be wrapped in (mut ...). Fields are numbered from 0 and named by struct.get and struct.set.

Example:

```wat
(module
  (type $person (struct
    (field $age (mut i32))
    (field $height f32)
    (field i8 i8))))
```)md"},
    {"final", R"md(In (sub final ...), marks a type that no other type may declare as its supertype. A type definition written without sub is final too.

Example:

```wat
(module
  (type $base (sub (struct (field i32))))
  (type $leaf (sub final $base (struct (field i32) (field i64)))))
```)md"},
    {"func", R"md(Defines a function: (func $name? (export ...)? (type ...)? (param ...)* (result ...)* (local ...)* instructions). Also the composite type of function signatures in type definitions and the abstract heap type of all function references.

Example:

```wat
(module
  (type $binop (func (param i32 i32) (result i32)))
  (func $sub (export "sub") (type $binop)
    (i32.sub (local.get 0) (local.get 1))))
```)md"},
    {"funcref", R"md(Nullable reference to a function of any type; the usual element type of tables used by call_indirect. Shorthand for (ref null func).

Example:

```wat
(module
  (table $callbacks 4 funcref)
  (func $get (param $i i32) (result funcref)
    (table.get $callbacks (local.get $i))))
```)md"},
    {"global", R"md(Defines a global variable: (global $name type init) for an immutable global or (global $name (mut type) init) for a mutable one. The initialiser is a constant expression; globals can be imported and exported.

Example:

```wat
(module
  (import "env" "base" (global $base i32))
  (global $max_items i32 (i32.const 100))
  (global $count (export "count") (mut i32) (i32.const 0))
  (global $limit i32 (i32.add (global.get $base) (i32.const 16))))
```)md"},
    {"global.get", R"md(Get the value of a global variable by name or index.

Signature: Varies based on global type

Example:

```wat
(global $counter (mut i32) (i32.const 0))

(func $read_counter (result i32)
  (global.get $counter)
)
```)md"},
    {"global.set", R"md(Pop a value and store it in a global variable, by name or index. The global must be declared mutable with (mut ...).

Signature: Varies based on global type

Example:

```wat
(module
  (global $counter (mut i32) (i32.const 0))
  (func $increment
    (global.set $counter (i32.add (global.get $counter) (i32.const 1)))))
```)md"},
    {"i16", R"md(Packed 16-bit storage type, allowed only for struct fields and array elements. It is read with the _s or _u forms of struct.get and array.get, which extend it to i32, and written from the low 16 bits of an i32.

Example:

```wat
(module
  (type $sample (struct (field $left i16) (field $right i16)))
  (func $left (param $s (ref $sample)) (result i32)
    (struct.get_s $sample $left (local.get $s))))
```)md"},
    {"i16x8", R"md(Lane shape that reads a v128 as eight 16-bit integer lanes. It prefixes the lane-wise instructions (i16x8.add, i16x8.splat, i16x8.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (i16x8.add
      (v128.const i16x8 0 1 2 3 4 5 6 7)
      (i16x8.splat (i32.const 1)))))
```)md"},
    {"i16x8.abs", R"md(Absolute value of each of the eight 16-bit lanes, read as signed; the smallest value -2^15 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.abs (local.get $v))))
```)md"},
    {"i16x8.add", R"md(Add the eight 16-bit lanes of two vectors lane-wise, wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.add (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.add_sat_s", R"md(Add the eight 16-bit lanes of two vectors lane-wise with signed saturation: results clamp to the range -32768 to 32767 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.add_sat_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.add_sat_u", R"md(Add the eight 16-bit lanes of two vectors lane-wise with unsigned saturation: results clamp to the range 0 to 65535 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.add_sat_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.all_true", R"md(Return i32 1 when every one of the eight 16-bit lanes is non-zero, else 0.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i16x8.all_true (local.get $v))))
```)md"},
    {"i16x8.avgr_u", R"md(Lane-wise unsigned rounding average of the eight 16-bit lanes of two vectors: (a + b + 1) / 2, computed without overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.avgr_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.bitmask", R"md(Gather the top (sign) bit of each of the eight 16-bit lanes into the low 8 bits of an i32, lane 0 giving bit 0; the other bits are zero.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i16x8.bitmask (local.get $v))))
```)md"},
    {"i16x8.eq", R"md(Compare the eight 16-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.eq (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.extadd_pairwise_i8x16_s", R"md(Add each adjacent pair of signed 8-bit lanes of an i8x16 vector into one 16-bit lane, without overflow.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extadd_pairwise_i8x16_s (local.get $v))))
```)md"},
    {"i16x8.extadd_pairwise_i8x16_u", R"md(Add each adjacent pair of unsigned 8-bit lanes of an i8x16 vector into one 16-bit lane, without overflow.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extadd_pairwise_i8x16_u (local.get $v))))
```)md"},
    {"i16x8.extend_high_i8x16_s", R"md(Sign-extend the high half (lanes 8 to 15) of an i8x16 vector to 16-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extend_high_i8x16_s (local.get $v))))
```)md"},
    {"i16x8.extend_high_i8x16_u", R"md(Zero-extend the high half (lanes 8 to 15) of an i8x16 vector to 16-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extend_high_i8x16_u (local.get $v))))
```)md"},
    {"i16x8.extend_low_i8x16_s", R"md(Sign-extend the low half (lanes 0 to 7) of an i8x16 vector to 16-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extend_low_i8x16_s (local.get $v))))
```)md"},
    {"i16x8.extend_low_i8x16_u", R"md(Zero-extend the low half (lanes 0 to 7) of an i8x16 vector to 16-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.extend_low_i8x16_u (local.get $v))))
```)md"},
    {"i16x8.extmul_high_i8x16_s", R"md(Multiply the high halves (lanes 8 to 15) of two i8x16 vectors as signed integers into full 16-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.extmul_high_i8x16_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.extmul_high_i8x16_u", R"md(Multiply the high halves (lanes 8 to 15) of two i8x16 vectors as unsigned integers into full 16-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.extmul_high_i8x16_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.extmul_low_i8x16_s", R"md(Multiply the low halves (lanes 0 to 7) of two i8x16 vectors as signed integers into full 16-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.extmul_low_i8x16_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.extmul_low_i8x16_u", R"md(Multiply the low halves (lanes 0 to 7) of two i8x16 vectors as unsigned integers into full 16-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.extmul_low_i8x16_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.extract_lane_s", R"md(Extract one 16-bit lane of a vector as an i32, sign-extended. The immediate lane index ranges from 0 to 7.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    ;; lane 1 of $v
    (i16x8.extract_lane_s 1 (local.get $v))))
```)md"},
    {"i16x8.extract_lane_u", R"md(Extract one 16-bit lane of a vector as an i32, zero-extended. The immediate lane index ranges from 0 to 7.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    ;; lane 1 of $v
    (i16x8.extract_lane_u 1 (local.get $v))))
```)md"},
    {"i16x8.ge_s", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.ge_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.ge_u", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.ge_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.gt_s", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.gt_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.gt_u", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.gt_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.le_s", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.le_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.le_u", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.le_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.load8x8_s", R"md(Former name of v128.load8x8_s, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load8x8_s. It loads 64 bits from memory and sign-extends each of their eight 8-bit parts to a 16-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i16x8.load8x8_s
    (v128.load8x8_s (local.get $addr))))
```)md"},
    {"i16x8.load8x8_u", R"md(Former name of v128.load8x8_u, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load8x8_u. It loads 64 bits from memory and zero-extends each of their eight 8-bit parts to a 16-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i16x8.load8x8_u
    (v128.load8x8_u (local.get $addr))))
```)md"},
    {"i16x8.lt_s", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.lt_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.lt_u", R"md(Compare the eight 16-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.lt_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.max_s", R"md(Lane-wise maximum: each result lane is the larger of the two 16-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.max_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.max_u", R"md(Lane-wise maximum: each result lane is the larger of the two 16-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.max_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.min_s", R"md(Lane-wise minimum: each result lane is the smaller of the two 16-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.min_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.min_u", R"md(Lane-wise minimum: each result lane is the smaller of the two 16-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.min_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.mul", R"md(Multiply the eight 16-bit lanes of two vectors lane-wise, keeping the low 16 bits of each product.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.mul (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.narrow_i32x4_s", R"md(Narrow the 32-bit lanes of two i32x4 vectors, read as signed, to 16-bit lanes with signed saturation (-32768 to 32767); the first operand fills lanes 0 to 3, the second lanes 4 to 7.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.narrow_i32x4_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.narrow_i32x4_u", R"md(Narrow the 32-bit lanes of two i32x4 vectors, read as signed, to 16-bit lanes with unsigned saturation (0 to 65535); the first operand fills lanes 0 to 3, the second lanes 4 to 7.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.narrow_i32x4_u (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.ne", R"md(Compare the eight 16-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i16x8.ne (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.neg", R"md(Negate each of the eight 16-bit lanes (two's complement); the smallest value -2^15 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i16x8.neg (local.get $v))))
```)md"},
    {"i16x8.q15mulr_sat_s", R"md(Q15 fixed-point multiplication of the 16-bit lanes of two vectors: each result lane is (a * b + 0x4000) >> 15 with signed saturation, which only matters for -32768 * -32768.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.q15mulr_sat_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.relaxed_dot_i8x16_i7x16_s", R"md(Relaxed dot product: multiply the signed 8-bit lanes of the first vector with the 8-bit lanes of the second and add adjacent products into eight 16-bit lanes. The result is exact when every lane of the second operand is in 0 to 127; otherwise whether those lanes are read as signed or unsigned, and whether the sums saturate, is implementation-defined.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.relaxed_dot_i8x16_i7x16_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.relaxed_laneselect", R"md(Relaxed bit select on 16-bit lanes: where a lane of the mask (third operand) is all ones or all zeros, the result lane comes from the first or the second operand, as with v128.bitselect. For other mask lanes the result is implementation-defined: either the bitwise select or a choice by the mask lane's top bit.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; mask in $c: all-ones lanes take $a, all-zeros lanes take $b
    (i16x8.relaxed_laneselect (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"i16x8.relaxed_q15mulr_s", R"md(Relaxed Q15 fixed-point multiplication with rounding: like i16x8.q15mulr_sat_s, except that a lane computing -32768 * -32768 gives an implementation-defined result, either 32767 or -32768.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.relaxed_q15mulr_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.replace_lane", R"md(Return a copy of an i16x8 vector with one lane replaced by the low 16 bits of the i32 operand. The immediate lane index ranges from 0 to 7.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x i32) (result v128)
    ;; $v with lane 0 set to $x
    (i16x8.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"i16x8.shl", R"md(Shift each lane of an i16x8 vector left by the i32 operand taken modulo 16; zeros shift in.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i16x8.shl (local.get $v) (local.get $n))))
```)md"},
    {"i16x8.shr_s", R"md(Shift each lane of an i16x8 vector right by the i32 operand taken modulo 16, copying the sign bit in (arithmetic shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i16x8.shr_s (local.get $v) (local.get $n))))
```)md"},
    {"i16x8.shr_u", R"md(Shift each lane of an i16x8 vector right by the i32 operand taken modulo 16, shifting zeros in (logical shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i16x8.shr_u (local.get $v) (local.get $n))))
```)md"},
    {"i16x8.splat", R"md(Create an i16x8 vector with all eight lanes set to the low 16 bits of an i32.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (func (param $x i32) (result v128)
    ;; every lane holds $x
    (i16x8.splat (local.get $x))))
```)md"},
    {"i16x8.sub", R"md(Subtract the eight 16-bit lanes of two vectors lane-wise (second operand from first), wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.sub (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.sub_sat_s", R"md(Subtract the eight 16-bit lanes of two vectors lane-wise with signed saturation: results clamp to the range -32768 to 32767 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.sub_sat_s (local.get $a) (local.get $b))))
```)md"},
    {"i16x8.sub_sat_u", R"md(Subtract the eight 16-bit lanes of two vectors lane-wise with unsigned saturation: results clamp to the range 0 to 65535 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i16x8.sub_sat_u (local.get $a) (local.get $b))))
```)md"},
    {"i31", R"md(Abstract heap type of unboxed 31-bit integer references, made by ref.i31 and read by i31.get_s and i31.get_u; they need no allocation. It is a subtype of eq.

Example:

```wat
(module
  (func $tag_small_int (param $x i32) (result (ref i31))
    (ref.i31 (local.get $x))))
```)md"},
    {"i31.get_s", R"md(Read the 31-bit value of an i31 reference as an i32, sign-extended from bit 30. Traps when the reference is null.

Signature: `(param i31ref) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -5 survives the round trip
    (i31.get_s (ref.i31 (i32.const -5)))))
```)md"},
    {"i31.get_u", R"md(Read the 31-bit value of an i31 reference as an i32, zero-extended (bit 31 is 0). Traps when the reference is null.

Signature: `(param i31ref) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 keeps 31 one bits: 0x7FFFFFFF
    (i31.get_u (ref.i31 (i32.const -1)))))
```)md"},
    {"i31ref", R"md(Nullable unboxed 31-bit integer reference. Shorthand for (ref null i31).

Example:

```wat
(module
  (func $unbox (param $r i31ref) (result i32)
    (i31.get_s (local.get $r))))
```)md"},
    {"i32", R"md(32-bit integer value type. WebAssembly integers have no sign of their own: each instruction decides, so i32.div_s reads its operands as signed and i32.div_u as unsigned. Booleans, conditions and 32-bit memory addresses are i32 values.

Example:

```wat
(module
  (global $count (mut i32) (i32.const 0))
  (func $is_positive (param $x i32) (result i32)
    (i32.gt_s (local.get $x) (i32.const 0))))
```)md"},
    {"i32.add", R"md(Add two i32 values.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(i32.add (i32.const 5) (i32.const 3))  ;; Returns 8
```)md"},
    {"i32.and", R"md(Bitwise AND of two i32 values.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0xF0 & 0x3C = 0x30
    (i32.and (i32.const 0xF0) (i32.const 0x3C))))
```)md"},
    {"i32.atomic.load", R"md(Atomically load an i32 from linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i32)
    (i32.atomic.load (local.get $addr))))
```)md"},
    {"i32.atomic.load16_u", R"md(Atomically load 16 bits from linear memory and zero-extend them to i32, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i32)
    (i32.atomic.load16_u (local.get $addr))))
```)md"},
    {"i32.atomic.load8_u", R"md(Atomically load 8 bits from linear memory and zero-extend them to i32, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i32)
    (i32.atomic.load8_u (local.get $addr))))
```)md"},
    {"i32.atomic.rmw.add", R"md(Atomically add the operand to the i32 in memory, wrapping on overflow. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the addition
    (i32.atomic.rmw.add (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw.and", R"md(Atomically AND the operand into the i32 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; clears the bits that are 0 in $value; returns the old value
    (i32.atomic.rmw.and (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw.cmpxchg", R"md(Atomic compare-and-exchange: when the i32 in memory equals the expected operand, the replacement operand is stored. Returns the loaded value either way, so the exchange happened exactly when the result equals the expected value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i32) (param $new i32) (result i32)
    ;; operands: address, expected value, replacement
    (i32.atomic.rmw.cmpxchg (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i32.atomic.rmw.or", R"md(Atomically OR the operand into the i32 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; sets the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw.or (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw.sub", R"md(Atomically subtract the operand from the i32 in memory, wrapping on overflow. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the subtraction
    (i32.atomic.rmw.sub (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw.xchg", R"md(Atomically replace the i32 in memory with the operand. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; stores $value and returns the previous contents
    (i32.atomic.rmw.xchg (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw.xor", R"md(Atomically XOR the operand into the i32 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; flips the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw.xor (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.add_u", R"md(Atomically add the low 16 bits of the operand to the 16-bit value in memory, wrapping within 16 bits. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the addition
    (i32.atomic.rmw16.add_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.and_u", R"md(Atomically AND the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; clears the bits that are 0 in $value; returns the old value
    (i32.atomic.rmw16.and_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.cmpxchg_u", R"md(Atomic compare-and-exchange on 16 bits: when the 16-bit value in memory equals the low 16 bits of the expected operand, the low 16 bits of the replacement operand are stored. Returns the loaded value zero-extended to i32 either way. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i32) (param $new i32) (result i32)
    ;; operands: address, expected value, replacement
    (i32.atomic.rmw16.cmpxchg_u (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i32.atomic.rmw16.or_u", R"md(Atomically OR the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; sets the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw16.or_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.sub_u", R"md(Atomically subtract the low 16 bits of the operand from the 16-bit value in memory, wrapping within 16 bits. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the subtraction
    (i32.atomic.rmw16.sub_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.xchg_u", R"md(Atomically replace the 16-bit value in memory with the low 16 bits of the operand. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; stores $value and returns the previous contents
    (i32.atomic.rmw16.xchg_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw16.xor_u", R"md(Atomically XOR the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; flips the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw16.xor_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.add_u", R"md(Atomically add the low 8 bits of the operand to the 8-bit value in memory, wrapping within 8 bits. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the addition
    (i32.atomic.rmw8.add_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.and_u", R"md(Atomically AND the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; clears the bits that are 0 in $value; returns the old value
    (i32.atomic.rmw8.and_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.cmpxchg_u", R"md(Atomic compare-and-exchange on 8 bits: when the 8-bit value in memory equals the low 8 bits of the expected operand, the low 8 bits of the replacement operand are stored. Returns the loaded value zero-extended to i32 either way. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i32) (param $new i32) (result i32)
    ;; operands: address, expected value, replacement
    (i32.atomic.rmw8.cmpxchg_u (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i32.atomic.rmw8.or_u", R"md(Atomically OR the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; sets the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw8.or_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.sub_u", R"md(Atomically subtract the low 8 bits of the operand from the 8-bit value in memory, wrapping within 8 bits. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; returns the value before the subtraction
    (i32.atomic.rmw8.sub_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.xchg_u", R"md(Atomically replace the 8-bit value in memory with the low 8 bits of the operand. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; stores $value and returns the previous contents
    (i32.atomic.rmw8.xchg_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.rmw8.xor_u", R"md(Atomically XOR the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i32. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32) (result i32)
    ;; flips the bits that are 1 in $value; returns the old value
    (i32.atomic.rmw8.xor_u (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.store", R"md(Atomically store an i32 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32)
    (i32.atomic.store (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.store16", R"md(Atomically store the low 16 bits of an i32 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32)
    (i32.atomic.store16 (local.get $addr) (local.get $value))))
```)md"},
    {"i32.atomic.store8", R"md(Atomically store the low 8 bits of an i32 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i32)
    (i32.atomic.store8 (local.get $addr) (local.get $value))))
```)md"},
    {"i32.clz", R"md(Count the leading zero bits of an i32 value, from the most significant bit down. Returns 32 for zero.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; clz(1) = 31
    (i32.clz (i32.const 1))))
```)md"},
    {"i32.const", R"md(Push a constant i32 value. The literal is written in decimal or hexadecimal (0x...), with an optional sign and "_" between digits; any value from -2^31 to 2^32-1 is accepted, values above 2^31-1 wrapping to their negative two's-complement equivalent.

Signature: `(result i32)`

Example:

```wat
(module
  (global $limit i32 (i32.const 1_000))
  (func (result i32)
    ;; 0xFFFFFFFF is the same bit pattern as -1
    (i32.const 0xFFFFFFFF)))
```)md"},
    {"i32.ctz", R"md(Count the trailing zero bits of an i32 value, from the least significant bit up. Returns 32 for zero.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; ctz(8) = 3
    (i32.ctz (i32.const 8))))
```)md"},
    {"i32.div_s", R"md(Divide two i32 values as signed integers, rounding the quotient toward zero. Traps when the divisor is zero, and when the smallest i32 value (-2^31) is divided by -1, whose quotient does not fit.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -7 / 2 = -3 (rounded toward zero)
    (i32.div_s (i32.const -7) (i32.const 2))))
```)md"},
    {"i32.div_u", R"md(Divide two i32 values as unsigned integers, rounding the quotient down. Traps when the divisor is zero.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -8 is 4294967288 unsigned: the result is 2147483644
    (i32.div_u (i32.const -8) (i32.const 2))))
```)md"},
    {"i32.eq", R"md(Compare two i32 values for equality. Returns i32 1 when they are equal, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 == 5: 1
    (i32.eq (i32.const 5) (i32.const 5))))
```)md"},
    {"i32.eqz", R"md(Test whether an i32 value is zero. Returns i32 1 for zero and 0 for any other value; often used as a logical not.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func $is_empty (param $len i32) (result i32)
    ;; 1 when $len is 0, else 0
    (i32.eqz (local.get $len))))
```)md"},
    {"i32.extend16_s", R"md(Sign-extend the low 16 bits of an i32 value to the full 32 bits; the other bits of the operand are ignored.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0x8000 as a signed 16-bit value is -32768
    (i32.extend16_s (i32.const 0x8000))))
```)md"},
    {"i32.extend8_s", R"md(Sign-extend the low 8 bits of an i32 value to the full 32 bits; the other bits of the operand are ignored.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0x80 as a signed byte is -128
    (i32.extend8_s (i32.const 0x80))))
```)md"},
    {"i32.ge_s", R"md(Signed greater-than-or-equal comparison of two i32 values. Returns i32 1 when the first is not smaller, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 >= 5 (signed): 1
    (i32.ge_s (i32.const 5) (i32.const 5))))
```)md"},
    {"i32.ge_u", R"md(Unsigned greater-than-or-equal comparison of two i32 values. Returns i32 1 when the first is not smaller, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 >= 5 (unsigned): 1
    (i32.ge_u (i32.const -1) (i32.const 5))))
```)md"},
    {"i32.gt_s", R"md(Signed greater-than comparison of two i32 values. Returns i32 1 when the first is larger, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 > -3 (signed): 1
    (i32.gt_s (i32.const 5) (i32.const -3))))
```)md"},
    {"i32.gt_u", R"md(Unsigned greater-than comparison of two i32 values. Returns i32 1 when the first is larger, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 is a huge unsigned value, so 5 > -3 (unsigned): 0
    (i32.gt_u (i32.const 5) (i32.const -3))))
```)md"},
    {"i32.le_s", R"md(Signed less-than-or-equal comparison of two i32 values. Returns i32 1 when the first is not larger, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 <= 5 (signed): 1
    (i32.le_s (i32.const -3) (i32.const 5))))
```)md"},
    {"i32.le_u", R"md(Unsigned less-than-or-equal comparison of two i32 values. Returns i32 1 when the first is not larger, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 <= 5 (unsigned): 0
    (i32.le_u (i32.const -3) (i32.const 5))))
```)md"},
    {"i32.load", R"md(Load an i32 (4 bytes, little-endian) from linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. A memory index may precede the immediates to name another memory; a 64-bit memory takes an i64 address.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result i32)
    ;; read the value stored 4 bytes past $addr
    (i32.load offset=4 (local.get $addr))))
```)md"},
    {"i32.load16_s", R"md(Load 2 bytes (16 bits, little-endian) from linear memory and sign-extend them to i32. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff")
  (func (result i32)
    ;; the 16-bit value 0xFFFF loads as -1
    (i32.load16_s (i32.const 0))))
```)md"},
    {"i32.load16_u", R"md(Load 2 bytes (16 bits, little-endian) from linear memory and zero-extend them to i32. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff")
  (func (result i32)
    ;; the 16-bit value 0xFFFF loads as 65535
    (i32.load16_u (i32.const 0))))
```)md"},
    {"i32.load8_s", R"md(Load 1 byte from linear memory and sign-extend it to i32. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff")
  (func (result i32)
    ;; the 8-bit value 0xFF loads as -1
    (i32.load8_s (i32.const 0))))
```)md"},
    {"i32.load8_u", R"md(Load 1 byte from linear memory and zero-extend it to i32. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff")
  (func (result i32)
    ;; the 8-bit value 0xFF loads as 255
    (i32.load8_u (i32.const 0))))
```)md"},
    {"i32.lt_s", R"md(Signed less-than comparison of two i32 values. Returns i32 1 when the first is smaller, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 < 1 (signed): 1
    (i32.lt_s (i32.const -1) (i32.const 1))))
```)md"},
    {"i32.lt_u", R"md(Unsigned less-than comparison of two i32 values. Returns i32 1 when the first is smaller, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 is the largest unsigned value, so -1 < 1 (unsigned): 0
    (i32.lt_u (i32.const -1) (i32.const 1))))
```)md"},
    {"i32.mul", R"md(Multiply two i32 values, keeping the low 32 bits of the product. The result is the same for signed and unsigned operands; it never traps.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 6 * 7 = 42
    (i32.mul (i32.const 6) (i32.const 7))))
```)md"},
    {"i32.ne", R"md(Compare two i32 values for inequality. Returns i32 1 when they differ, else 0.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 != 3: 1
    (i32.ne (i32.const 5) (i32.const 3))))
```)md"},
    {"i32.or", R"md(Bitwise inclusive OR of two i32 values.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0xF0 | 0x0F = 0xFF
    (i32.or (i32.const 0xF0) (i32.const 0x0F))))
```)md"},
    {"i32.popcnt", R"md(Count the bits set to 1 in an i32 value (population count).

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; popcnt(0xFF) = 8
    (i32.popcnt (i32.const 0xFF))))
```)md"},
    {"i32.reinterpret_f32", R"md(Reinterpret the bits of an f32 value as an i32, without any conversion; the IEEE 754 bit pattern is kept exactly, NaN payloads included.

Signature: `(param f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; the bits of 1.0 are 0x3F800000 (1065353216)
    (i32.reinterpret_f32 (f32.const 1.0))))
```)md"},
    {"i32.rem_s", R"md(Remainder of the signed division of two i32 values; the result takes the sign of the dividend. Traps when the divisor is zero; the smallest i32 value modulo -1 gives 0 without trapping.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -7 rem 2 = -1
    (i32.rem_s (i32.const -7) (i32.const 2))))
```)md"},
    {"i32.rem_u", R"md(Remainder of the unsigned division of two i32 values. Traps when the divisor is zero.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 4294967295 rem 10 = 5
    (i32.rem_u (i32.const -1) (i32.const 10))))
```)md"},
    {"i32.rotl", R"md(Rotate the bits of the first i32 operand left by the second, taken modulo 32; bits shifted out at the top come back in at the bottom.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0x80000001 rotated left by 1 = 3
    (i32.rotl (i32.const 0x80000001) (i32.const 1))))
```)md"},
    {"i32.rotr", R"md(Rotate the bits of the first i32 operand right by the second, taken modulo 32; bits shifted out at the bottom come back in at the top.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 3 rotated right by 1 = 0x80000001
    (i32.rotr (i32.const 3) (i32.const 1))))
```)md"},
    {"i32.shl", R"md(Shift the first i32 operand left by the second; only the low 5 bits of the count are used (the count is taken modulo 32) and zeros shift in.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 1 << 4 = 16
    (i32.shl (i32.const 1) (i32.const 4))))
```)md"},
    {"i32.shr_s", R"md(Arithmetic shift right of the first i32 operand by the second, taken modulo 32; copies of the sign bit shift in, so negative values stay negative.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -16 >> 2 = -4
    (i32.shr_s (i32.const -16) (i32.const 2))))
```)md"},
    {"i32.shr_u", R"md(Logical shift right of the first i32 operand by the second, taken modulo 32; zeros shift in.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0xFFFFFFF0 >> 28 = 15
    (i32.shr_u (i32.const -16) (i32.const 28))))
```)md"},
    {"i32.store", R"md(Store an i32 (4 bytes, little-endian) into linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. The first operand is the address, the second the value.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i32)
    (i32.store (local.get $addr) (local.get $value))))
```)md"},
    {"i32.store16", R"md(Store the low 16 bits of an i32 value into linear memory (2 bytes, little-endian); the upper bits are ignored. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i32)
    ;; only the low 16 bits of $value are written
    (i32.store16 (local.get $addr) (local.get $value))))
```)md"},
    {"i32.store8", R"md(Store the low 8 bits of an i32 value into linear memory (1 byte); the upper bits are ignored. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i32)
    ;; only the low 8 bits of $value are written
    (i32.store8 (local.get $addr) (local.get $value))))
```)md"},
    {"i32.sub", R"md(Subtract the second i32 operand from the first. The difference wraps around modulo 2^32; it never traps.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 10 - 3 = 7
    (i32.sub (i32.const 10) (i32.const 3))))
```)md"},
    {"i32.trunc_f32_s", R"md(Truncate an f32 value toward zero and convert it to a signed i32. Traps when the value is NaN or its truncation lies outside the signed i32 range; use i32.trunc_sat_f32_s for a conversion that never traps.

Signature: `(param f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3.9 truncates to -3
    (i32.trunc_f32_s (f32.const -3.9))))
```)md"},
    {"i32.trunc_f32_u", R"md(Truncate an f32 value toward zero and convert it to an unsigned i32. Traps when the value is NaN or its truncation lies outside the unsigned i32 range (values between -1 and 0, exclusive, truncate to 0); use i32.trunc_sat_f32_u for a conversion that never traps.

Signature: `(param f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 3.9 truncates to 3
    (i32.trunc_f32_u (f32.const 3.9))))
```)md"},
    {"i32.trunc_f64_s", R"md(Truncate an f64 value toward zero and convert it to a signed i32. Traps when the value is NaN or its truncation lies outside the signed i32 range; use i32.trunc_sat_f64_s for a conversion that never traps.

Signature: `(param f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3.9 truncates to -3
    (i32.trunc_f64_s (f64.const -3.9))))
```)md"},
    {"i32.trunc_f64_u", R"md(Truncate an f64 value toward zero and convert it to an unsigned i32. Traps when the value is NaN or its truncation lies outside the unsigned i32 range (values between -1 and 0, exclusive, truncate to 0); use i32.trunc_sat_f64_u for a conversion that never traps.

Signature: `(param f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 3.9 truncates to 3
    (i32.trunc_f64_u (f64.const 3.9))))
```)md"},
    {"i32.trunc_sat_f32_s", R"md(Truncate an f32 value toward zero and convert it to a signed i32, saturating instead of trapping: values below or above the signed i32 range give its minimum or maximum, and NaN gives 0.

Signature: `(param f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 1e10 is too large: the result is 2147483647
    (i32.trunc_sat_f32_s (f32.const 1e10))))
```)md"},
    {"i32.trunc_sat_f32_u", R"md(Truncate an f32 value toward zero and convert it to an unsigned i32, saturating instead of trapping: negative values give 0, values above the range give the unsigned maximum, and NaN gives 0.

Signature: `(param f32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; negative values give 0
    (i32.trunc_sat_f32_u (f32.const -5))))
```)md"},
    {"i32.trunc_sat_f64_s", R"md(Truncate an f64 value toward zero and convert it to a signed i32, saturating instead of trapping: values below or above the signed i32 range give its minimum or maximum, and NaN gives 0.

Signature: `(param f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 1e10 is too large: the result is 2147483647
    (i32.trunc_sat_f64_s (f64.const 1e10))))
```)md"},
    {"i32.trunc_sat_f64_u", R"md(Truncate an f64 value toward zero and convert it to an unsigned i32, saturating instead of trapping: negative values give 0, values above the range give the unsigned maximum, and NaN gives 0.

Signature: `(param f64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; negative values give 0
    (i32.trunc_sat_f64_u (f64.const -5))))
```)md"},
    {"i32.wrap_i64", R"md(Wrap an i64 value to i32 by keeping its low 32 bits; the upper half is discarded.

Signature: `(param i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0x1_0000_0005 wraps to 5
    (i32.wrap_i64 (i64.const 0x1_0000_0005))))
```)md"},
    {"i32.xor", R"md(Bitwise exclusive OR of two i32 values.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 0xFF ^ 0x0F = 0xF0
    (i32.xor (i32.const 0xFF) (i32.const 0x0F))))
```)md"},
    {"i32x4", R"md(Lane shape that reads a v128 as four 32-bit integer lanes. It prefixes the lane-wise instructions (i32x4.add, i32x4.splat, i32x4.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (i32x4.add
      (v128.const i32x4 1 2 3 4)
      (i32x4.splat (i32.const 1)))))
```)md"},
    {"i32x4.abs", R"md(Absolute value of each of the four 32-bit lanes, read as signed; the smallest value -2^31 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.abs (local.get $v))))
```)md"},
    {"i32x4.add", R"md(Add two i32x4 vectors lane-wise.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(i32x4.add (local.get $a) (local.get $b))
```)md"},
    {"i32x4.all_true", R"md(Return i32 1 when every one of the four 32-bit lanes is non-zero, else 0.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i32x4.all_true (local.get $v))))
```)md"},
    {"i32x4.bitmask", R"md(Gather the top (sign) bit of each of the four 32-bit lanes into the low 4 bits of an i32, lane 0 giving bit 0; the other bits are zero.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i32x4.bitmask (local.get $v))))
```)md"},
    {"i32x4.dot_i16x8_s", R"md(Dot product of signed 16-bit lanes: multiply the lanes of two i16x8 vectors pairwise and add each adjacent pair of 32-bit products into one of the four i32 lanes.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.dot_i16x8_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.eq", R"md(Compare the four 32-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.eq (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.extadd_pairwise_i16x8_s", R"md(Add each adjacent pair of signed 16-bit lanes of an i16x8 vector into one 32-bit lane, without overflow.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extadd_pairwise_i16x8_s (local.get $v))))
```)md"},
    {"i32x4.extadd_pairwise_i16x8_u", R"md(Add each adjacent pair of unsigned 16-bit lanes of an i16x8 vector into one 32-bit lane, without overflow.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extadd_pairwise_i16x8_u (local.get $v))))
```)md"},
    {"i32x4.extend_high_i16x8_s", R"md(Sign-extend the high half (lanes 4 to 7) of an i16x8 vector to 32-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extend_high_i16x8_s (local.get $v))))
```)md"},
    {"i32x4.extend_high_i16x8_u", R"md(Zero-extend the high half (lanes 4 to 7) of an i16x8 vector to 32-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extend_high_i16x8_u (local.get $v))))
```)md"},
    {"i32x4.extend_low_i16x8_s", R"md(Sign-extend the low half (lanes 0 to 3) of an i16x8 vector to 32-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extend_low_i16x8_s (local.get $v))))
```)md"},
    {"i32x4.extend_low_i16x8_u", R"md(Zero-extend the low half (lanes 0 to 3) of an i16x8 vector to 32-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.extend_low_i16x8_u (local.get $v))))
```)md"},
    {"i32x4.extmul_high_i16x8_s", R"md(Multiply the high halves (lanes 4 to 7) of two i16x8 vectors as signed integers into full 32-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.extmul_high_i16x8_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.extmul_high_i16x8_u", R"md(Multiply the high halves (lanes 4 to 7) of two i16x8 vectors as unsigned integers into full 32-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.extmul_high_i16x8_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.extmul_low_i16x8_s", R"md(Multiply the low halves (lanes 0 to 3) of two i16x8 vectors as signed integers into full 32-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.extmul_low_i16x8_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.extmul_low_i16x8_u", R"md(Multiply the low halves (lanes 0 to 3) of two i16x8 vectors as unsigned integers into full 32-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.extmul_low_i16x8_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.extract_lane", R"md(Extract one i32 lane of a vector. The immediate lane index ranges from 0 to 3.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    ;; lane 1 of $v
    (i32x4.extract_lane 1 (local.get $v))))
```)md"},
    {"i32x4.ge_s", R"md(Compare the four 32-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.ge_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.ge_u", R"md(Compare the four 32-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.ge_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.gt_s", R"md(Compare the four 32-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.gt_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.gt_u", R"md(Compare the four 32-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.gt_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.le_s", R"md(Compare the four 32-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.le_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.le_u", R"md(Compare the four 32-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.le_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.load16x4_s", R"md(Former name of v128.load16x4_s, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load16x4_s. It loads 64 bits from memory and sign-extends each of their four 16-bit parts to a 32-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i32x4.load16x4_s
    (v128.load16x4_s (local.get $addr))))
```)md"},
    {"i32x4.load16x4_u", R"md(Former name of v128.load16x4_u, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load16x4_u. It loads 64 bits from memory and zero-extends each of their four 16-bit parts to a 32-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i32x4.load16x4_u
    (v128.load16x4_u (local.get $addr))))
```)md"},
    {"i32x4.lt_s", R"md(Compare the four 32-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.lt_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.lt_u", R"md(Compare the four 32-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.lt_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.max_s", R"md(Lane-wise maximum: each result lane is the larger of the two 32-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.max_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.max_u", R"md(Lane-wise maximum: each result lane is the larger of the two 32-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.max_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.min_s", R"md(Lane-wise minimum: each result lane is the smaller of the two 32-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.min_s (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.min_u", R"md(Lane-wise minimum: each result lane is the smaller of the two 32-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.min_u (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.mul", R"md(Multiply the four 32-bit lanes of two vectors lane-wise, keeping the low 32 bits of each product.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.mul (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.ne", R"md(Compare the four 32-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i32x4.ne (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.neg", R"md(Negate each of the four 32-bit lanes (two's complement); the smallest value -2^31 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.neg (local.get $v))))
```)md"},
    {"i32x4.relaxed_dot_i8x16_i7x16_add_s", R"md(Relaxed dot product with accumulation: multiply the signed 8-bit lanes of the first vector with the 8-bit lanes of the second, add each group of four adjacent products and add the matching i32 lane of the third operand. Exact when every lane of the second operand is in 0 to 127; otherwise implementation-defined, as with i16x8.relaxed_dot_i8x16_i7x16_s.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; $c holds four i32 accumulators
    (i32x4.relaxed_dot_i8x16_i7x16_add_s (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"i32x4.relaxed_laneselect", R"md(Relaxed bit select on 32-bit lanes: where a lane of the mask (third operand) is all ones or all zeros, the result lane comes from the first or the second operand, as with v128.bitselect. For other mask lanes the result is implementation-defined: either the bitwise select or a choice by the mask lane's top bit.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; mask in $c: all-ones lanes take $a, all-zeros lanes take $b
    (i32x4.relaxed_laneselect (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"i32x4.relaxed_trunc_f32x4_s", R"md(Relaxed conversion of f32x4 lanes to signed i32, truncating toward zero: in-range lanes convert exactly as with i32x4.trunc_sat_f32x4_s, while NaN and out-of-range lanes give an implementation-defined result.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.relaxed_trunc_f32x4_s (local.get $v))))
```)md"},
    {"i32x4.relaxed_trunc_f32x4_u", R"md(Relaxed conversion of f32x4 lanes to unsigned i32, truncating toward zero: in-range lanes convert exactly as with i32x4.trunc_sat_f32x4_u, while NaN and out-of-range lanes give an implementation-defined result.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.relaxed_trunc_f32x4_u (local.get $v))))
```)md"},
    {"i32x4.relaxed_trunc_f64x2_s_zero", R"md(Relaxed conversion of f64x2 lanes to signed i32, truncating toward zero: in-range lanes convert exactly as with i32x4.trunc_sat_f64x2_s_zero, while NaN and out-of-range lanes give an implementation-defined result. The two f64 lanes fill lanes 0 and 1; lanes 2 and 3 are zero.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.relaxed_trunc_f64x2_s_zero (local.get $v))))
```)md"},
    {"i32x4.relaxed_trunc_f64x2_u_zero", R"md(Relaxed conversion of f64x2 lanes to unsigned i32, truncating toward zero: in-range lanes convert exactly as with i32x4.trunc_sat_f64x2_u_zero, while NaN and out-of-range lanes give an implementation-defined result. The two f64 lanes fill lanes 0 and 1; lanes 2 and 3 are zero.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.relaxed_trunc_f64x2_u_zero (local.get $v))))
```)md"},
    {"i32x4.replace_lane", R"md(Return a copy of an i32x4 vector with one lane replaced by the i32 operand. The immediate lane index ranges from 0 to 3.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x i32) (result v128)
    ;; $v with lane 0 set to $x
    (i32x4.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"i32x4.shl", R"md(Shift each lane of an i32x4 vector left by the i32 operand taken modulo 32; zeros shift in.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i32x4.shl (local.get $v) (local.get $n))))
```)md"},
    {"i32x4.shr_s", R"md(Shift each lane of an i32x4 vector right by the i32 operand taken modulo 32, copying the sign bit in (arithmetic shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i32x4.shr_s (local.get $v) (local.get $n))))
```)md"},
    {"i32x4.shr_u", R"md(Shift each lane of an i32x4 vector right by the i32 operand taken modulo 32, shifting zeros in (logical shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i32x4.shr_u (local.get $v) (local.get $n))))
```)md"},
    {"i32x4.splat", R"md(Create an i32x4 vector with all four lanes set to an i32.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (func (param $x i32) (result v128)
    ;; every lane holds $x
    (i32x4.splat (local.get $x))))
```)md"},
    {"i32x4.sub", R"md(Subtract the four 32-bit lanes of two vectors lane-wise (second operand from first), wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i32x4.sub (local.get $a) (local.get $b))))
```)md"},
    {"i32x4.trunc_sat_f32x4_s", R"md(Convert each of the four f32 lanes of a vector to signed i32, truncating toward zero, saturating out-of-range values and giving 0 for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.trunc_sat_f32x4_s (local.get $v))))
```)md"},
    {"i32x4.trunc_sat_f32x4_u", R"md(Convert each of the four f32 lanes of a vector to unsigned i32, truncating toward zero, saturating out-of-range values and giving 0 for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.trunc_sat_f32x4_u (local.get $v))))
```)md"},
    {"i32x4.trunc_sat_f64x2_s_zero", R"md(Convert the two f64 lanes of a vector to signed i32 values in lanes 0 and 1 (lanes 2 and 3 are zero), truncating toward zero, saturating out-of-range values and giving 0 for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.trunc_sat_f64x2_s_zero (local.get $v))))
```)md"},
    {"i32x4.trunc_sat_f64x2_u_zero", R"md(Convert the two f64 lanes of a vector to unsigned i32 values in lanes 0 and 1 (lanes 2 and 3 are zero), truncating toward zero, saturating out-of-range values and giving 0 for NaN.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i32x4.trunc_sat_f64x2_u_zero (local.get $v))))
```)md"},
    {"i64", R"md(64-bit integer value type, signed or unsigned according to the instruction that uses it. Also the address type of a 64-bit memory or table, declared with (memory i64 ...) or (table i64 ...).

Example:

```wat
(module
  (memory $big i64 1)
  (func $load_at (param $addr i64) (result i64)
    (i64.load $big (local.get $addr))))
```)md"},
    {"i64.add", R"md(Add two i64 values. The sum wraps around modulo 2^64; integer addition never traps.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 5000000000 + 3 = 5000000003
    (i64.add (i64.const 5000000000) (i64.const 3))))
```)md"},
    {"i64.and", R"md(Bitwise AND of two i64 values.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xF0 & 0x3C = 0x30
    (i64.and (i64.const 0xF0) (i64.const 0x3C))))
```)md"},
    {"i64.atomic.load", R"md(Atomically load an i64 from linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i64)
    (i64.atomic.load (local.get $addr))))
```)md"},
    {"i64.atomic.load16_u", R"md(Atomically load 16 bits from linear memory and zero-extend them to i64, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i64)
    (i64.atomic.load16_u (local.get $addr))))
```)md"},
    {"i64.atomic.load32_u", R"md(Atomically load 32 bits from linear memory and zero-extend them to i64, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i64)
    (i64.atomic.load32_u (local.get $addr))))
```)md"},
    {"i64.atomic.load8_u", R"md(Atomically load 8 bits from linear memory and zero-extend them to i64, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (result i64)
    (i64.atomic.load8_u (local.get $addr))))
```)md"},
    {"i64.atomic.rmw.add", R"md(Atomically add the operand to the i64 in memory, wrapping on overflow. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the addition
    (i64.atomic.rmw.add (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw.and", R"md(Atomically AND the operand into the i64 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; clears the bits that are 0 in $value; returns the old value
    (i64.atomic.rmw.and (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw.cmpxchg", R"md(Atomic compare-and-exchange: when the i64 in memory equals the expected operand, the replacement operand is stored. Returns the loaded value either way, so the exchange happened exactly when the result equals the expected value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i64) (param $new i64) (result i64)
    ;; operands: address, expected value, replacement
    (i64.atomic.rmw.cmpxchg (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i64.atomic.rmw.or", R"md(Atomically OR the operand into the i64 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; sets the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw.or (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw.sub", R"md(Atomically subtract the operand from the i64 in memory, wrapping on overflow. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the subtraction
    (i64.atomic.rmw.sub (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw.xchg", R"md(Atomically replace the i64 in memory with the operand. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; stores $value and returns the previous contents
    (i64.atomic.rmw.xchg (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw.xor", R"md(Atomically XOR the operand into the i64 in memory. Returns the old value. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; flips the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw.xor (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.add_u", R"md(Atomically add the low 16 bits of the operand to the 16-bit value in memory, wrapping within 16 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the addition
    (i64.atomic.rmw16.add_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.and_u", R"md(Atomically AND the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; clears the bits that are 0 in $value; returns the old value
    (i64.atomic.rmw16.and_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.cmpxchg_u", R"md(Atomic compare-and-exchange on 16 bits: when the 16-bit value in memory equals the low 16 bits of the expected operand, the low 16 bits of the replacement operand are stored. Returns the loaded value zero-extended to i64 either way. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i64) (param $new i64) (result i64)
    ;; operands: address, expected value, replacement
    (i64.atomic.rmw16.cmpxchg_u (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i64.atomic.rmw16.or_u", R"md(Atomically OR the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; sets the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw16.or_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.sub_u", R"md(Atomically subtract the low 16 bits of the operand from the 16-bit value in memory, wrapping within 16 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the subtraction
    (i64.atomic.rmw16.sub_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.xchg_u", R"md(Atomically replace the 16-bit value in memory with the low 16 bits of the operand. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; stores $value and returns the previous contents
    (i64.atomic.rmw16.xchg_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw16.xor_u", R"md(Atomically XOR the low 16 bits of the operand into the 16-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; flips the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw16.xor_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.add_u", R"md(Atomically add the low 32 bits of the operand to the 32-bit value in memory, wrapping within 32 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the addition
    (i64.atomic.rmw32.add_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.and_u", R"md(Atomically AND the low 32 bits of the operand into the 32-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; clears the bits that are 0 in $value; returns the old value
    (i64.atomic.rmw32.and_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.cmpxchg_u", R"md(Atomic compare-and-exchange on 32 bits: when the 32-bit value in memory equals the low 32 bits of the expected operand, the low 32 bits of the replacement operand are stored. Returns the loaded value zero-extended to i64 either way. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i64) (param $new i64) (result i64)
    ;; operands: address, expected value, replacement
    (i64.atomic.rmw32.cmpxchg_u (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i64.atomic.rmw32.or_u", R"md(Atomically OR the low 32 bits of the operand into the 32-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; sets the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw32.or_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.sub_u", R"md(Atomically subtract the low 32 bits of the operand from the 32-bit value in memory, wrapping within 32 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the subtraction
    (i64.atomic.rmw32.sub_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.xchg_u", R"md(Atomically replace the 32-bit value in memory with the low 32 bits of the operand. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; stores $value and returns the previous contents
    (i64.atomic.rmw32.xchg_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw32.xor_u", R"md(Atomically XOR the low 32 bits of the operand into the 32-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; flips the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw32.xor_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.add_u", R"md(Atomically add the low 8 bits of the operand to the 8-bit value in memory, wrapping within 8 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the addition
    (i64.atomic.rmw8.add_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.and_u", R"md(Atomically AND the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; clears the bits that are 0 in $value; returns the old value
    (i64.atomic.rmw8.and_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.cmpxchg_u", R"md(Atomic compare-and-exchange on 8 bits: when the 8-bit value in memory equals the low 8 bits of the expected operand, the low 8 bits of the replacement operand are stored. Returns the loaded value zero-extended to i64 either way. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i64) (param $new i64) (result i64)
    ;; operands: address, expected value, replacement
    (i64.atomic.rmw8.cmpxchg_u (local.get $addr) (local.get $expected) (local.get $new))))
```)md"},
    {"i64.atomic.rmw8.or_u", R"md(Atomically OR the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; sets the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw8.or_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.sub_u", R"md(Atomically subtract the low 8 bits of the operand from the 8-bit value in memory, wrapping within 8 bits. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; returns the value before the subtraction
    (i64.atomic.rmw8.sub_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.xchg_u", R"md(Atomically replace the 8-bit value in memory with the low 8 bits of the operand. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; stores $value and returns the previous contents
    (i64.atomic.rmw8.xchg_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.rmw8.xor_u", R"md(Atomically XOR the low 8 bits of the operand into the 8-bit value in memory. Returns the old value zero-extended to i64. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64) (result i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64) (result i64)
    ;; flips the bits that are 1 in $value; returns the old value
    (i64.atomic.rmw8.xor_u (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.store", R"md(Atomically store an i64 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64)
    (i64.atomic.store (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.store16", R"md(Atomically store the low 16 bits of an i64 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64)
    (i64.atomic.store16 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.store32", R"md(Atomically store the low 32 bits of an i64 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64)
    (i64.atomic.store32 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.atomic.store8", R"md(Atomically store the low 8 bits of an i64 value into linear memory, with sequentially consistent ordering. The memory should be shared; the address must be a multiple of the access size or the access traps, as it does out of bounds.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $value i64)
    (i64.atomic.store8 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.clz", R"md(Count the leading zero bits of an i64 value, from the most significant bit down. Returns 64 for zero.

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; clz(1) = 63
    (i64.clz (i64.const 1))))
```)md"},
    {"i64.const", R"md(Push a constant i64 value. The literal is written in decimal or hexadecimal (0x...), with an optional sign and "_" between digits; any value from -2^63 to 2^64-1 is accepted, values above 2^63-1 wrapping to their negative two's-complement equivalent.

Signature: `(result i64)`

Example:

```wat
(module
  (global $big i64 (i64.const 9_007_199_254_740_993))
  (func (result i64)
    (i64.const -0x8000_0000_0000_0000)))
```)md"},
    {"i64.ctz", R"md(Count the trailing zero bits of an i64 value, from the least significant bit up. Returns 64 for zero.

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; ctz(8) = 3
    (i64.ctz (i64.const 8))))
```)md"},
    {"i64.div_s", R"md(Divide two i64 values as signed integers, rounding the quotient toward zero. Traps when the divisor is zero, and when the smallest i64 value (-2^63) is divided by -1, whose quotient does not fit.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -7 / 2 = -3 (rounded toward zero)
    (i64.div_s (i64.const -7) (i64.const 2))))
```)md"},
    {"i64.div_u", R"md(Divide two i64 values as unsigned integers, rounding the quotient down. Traps when the divisor is zero.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -8 is 18446744073709551608 unsigned: the result is 9223372036854775804
    (i64.div_u (i64.const -8) (i64.const 2))))
```)md"},
    {"i64.eq", R"md(Compare two i64 values for equality. Returns i32 1 when they are equal, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 == 5: 1
    (i64.eq (i64.const 5) (i64.const 5))))
```)md"},
    {"i64.eqz", R"md(Test whether an i64 value is zero. Returns i32 1 for zero and 0 for any other value; often used as a logical not.

Signature: `(param i64) (result i32)`

Example:

```wat
(module
  (func $is_empty (param $len i64) (result i32)
    ;; 1 when $len is 0, else 0
    (i64.eqz (local.get $len))))
```)md"},
    {"i64.extend16_s", R"md(Sign-extend the low 16 bits of an i64 value to the full 64 bits; the other bits of the operand are ignored.

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xFFFF as a signed 16-bit value is -1
    (i64.extend16_s (i64.const 0xFFFF))))
```)md"},
    {"i64.extend32_s", R"md(Sign-extend the low 32 bits of an i64 value to the full 64 bits; the upper half of the operand is ignored.

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0x80000000 as a signed 32-bit value is -2147483648
    (i64.extend32_s (i64.const 0x80000000))))
```)md"},
    {"i64.extend8_s", R"md(Sign-extend the low 8 bits of an i64 value to the full 64 bits; the other bits of the operand are ignored.

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xFF as a signed byte is -1
    (i64.extend8_s (i64.const 0xFF))))
```)md"},
    {"i64.extend_i32_s", R"md(Extend an i32 value to i64, interpreting it as signed: the sign bit is copied into the upper 32 bits.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -1 stays -1
    (i64.extend_i32_s (i32.const -1))))
```)md"},
    {"i64.extend_i32_u", R"md(Extend an i32 value to i64, interpreting it as unsigned: the upper 32 bits are zero.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -1 (0xFFFFFFFF) becomes 4294967295
    (i64.extend_i32_u (i32.const -1))))
```)md"},
    {"i64.ge_s", R"md(Signed greater-than-or-equal comparison of two i64 values. Returns i32 1 when the first is not smaller, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 >= 5 (signed): 1
    (i64.ge_s (i64.const 5) (i64.const 5))))
```)md"},
    {"i64.ge_u", R"md(Unsigned greater-than-or-equal comparison of two i64 values. Returns i32 1 when the first is not smaller, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 >= 5 (unsigned): 1
    (i64.ge_u (i64.const -1) (i64.const 5))))
```)md"},
    {"i64.gt_s", R"md(Signed greater-than comparison of two i64 values. Returns i32 1 when the first is larger, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 > -3 (signed): 1
    (i64.gt_s (i64.const 5) (i64.const -3))))
```)md"},
    {"i64.gt_u", R"md(Unsigned greater-than comparison of two i64 values. Returns i32 1 when the first is larger, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 is a huge unsigned value, so 5 > -3 (unsigned): 0
    (i64.gt_u (i64.const 5) (i64.const -3))))
```)md"},
    {"i64.le_s", R"md(Signed less-than-or-equal comparison of two i64 values. Returns i32 1 when the first is not larger, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 <= 5 (signed): 1
    (i64.le_s (i64.const -3) (i64.const 5))))
```)md"},
    {"i64.le_u", R"md(Unsigned less-than-or-equal comparison of two i64 values. Returns i32 1 when the first is not larger, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -3 <= 5 (unsigned): 0
    (i64.le_u (i64.const -3) (i64.const 5))))
```)md"},
    {"i64.load", R"md(Load an i64 (8 bytes, little-endian) from linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. A memory index may precede the immediates to name another memory; a 64-bit memory takes an i64 address.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result i64)
    ;; read the value stored 8 bytes past $addr
    (i64.load offset=8 (local.get $addr))))
```)md"},
    {"i64.load16_s", R"md(Load 2 bytes (16 bits, little-endian) from linear memory and sign-extend them to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff")
  (func (result i64)
    ;; the 16-bit value 0xFFFF loads as -1
    (i64.load16_s (i32.const 0))))
```)md"},
    {"i64.load16_u", R"md(Load 2 bytes (16 bits, little-endian) from linear memory and zero-extend them to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff")
  (func (result i64)
    ;; the 16-bit value 0xFFFF loads as 65535
    (i64.load16_u (i32.const 0))))
```)md"},
    {"i64.load32_s", R"md(Load 4 bytes (32 bits, little-endian) from linear memory and sign-extend them to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff\ff\ff")
  (func (result i64)
    ;; the 32-bit value 0xFFFFFFFF loads as -1
    (i64.load32_s (i32.const 0))))
```)md"},
    {"i64.load32_u", R"md(Load 4 bytes (32 bits, little-endian) from linear memory and zero-extend them to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff\ff\ff\ff")
  (func (result i64)
    ;; the 32-bit value 0xFFFFFFFF loads as 4294967295
    (i64.load32_u (i32.const 0))))
```)md"},
    {"i64.load8_s", R"md(Load 1 byte from linear memory and sign-extend it to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff")
  (func (result i64)
    ;; the 8-bit value 0xFF loads as -1
    (i64.load8_s (i32.const 0))))
```)md"},
    {"i64.load8_u", R"md(Load 1 byte from linear memory and zero-extend it to i64. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32) (result i64)`

Example:

```wat
(module
  (memory 1)
  (data (i32.const 0) "\ff")
  (func (result i64)
    ;; the 8-bit value 0xFF loads as 255
    (i64.load8_u (i32.const 0))))
```)md"},
    {"i64.lt_s", R"md(Signed less-than comparison of two i64 values. Returns i32 1 when the first is smaller, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 < 1 (signed): 1
    (i64.lt_s (i64.const -1) (i64.const 1))))
```)md"},
    {"i64.lt_u", R"md(Unsigned less-than comparison of two i64 values. Returns i32 1 when the first is smaller, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; -1 is the largest unsigned value, so -1 < 1 (unsigned): 0
    (i64.lt_u (i64.const -1) (i64.const 1))))
```)md"},
    {"i64.mul", R"md(Multiply two i64 values, keeping the low 64 bits of the product. The result is the same for signed and unsigned operands; it never traps.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 6 * 7 = 42
    (i64.mul (i64.const 6) (i64.const 7))))
```)md"},
    {"i64.ne", R"md(Compare two i64 values for inequality. Returns i32 1 when they differ, else 0.

Signature: `(param i64 i64) (result i32)`

Example:

```wat
(module
  (func (result i32)
    ;; 5 != 3: 1
    (i64.ne (i64.const 5) (i64.const 3))))
```)md"},
    {"i64.or", R"md(Bitwise inclusive OR of two i64 values.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xF0 | 0x0F = 0xFF
    (i64.or (i64.const 0xF0) (i64.const 0x0F))))
```)md"},
    {"i64.popcnt", R"md(Count the bits set to 1 in an i64 value (population count).

Signature: `(param i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; popcnt(-1) = 64
    (i64.popcnt (i64.const -1))))
```)md"},
    {"i64.reinterpret_f64", R"md(Reinterpret the bits of an f64 value as an i64, without any conversion; the IEEE 754 bit pattern is kept exactly, NaN payloads included.

Signature: `(param f64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; the bits of 1.0 are 0x3FF0000000000000
    (i64.reinterpret_f64 (f64.const 1.0))))
```)md"},
    {"i64.rem_s", R"md(Remainder of the signed division of two i64 values; the result takes the sign of the dividend. Traps when the divisor is zero; the smallest i64 value modulo -1 gives 0 without trapping.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -7 rem 2 = -1
    (i64.rem_s (i64.const -7) (i64.const 2))))
```)md"},
    {"i64.rem_u", R"md(Remainder of the unsigned division of two i64 values. Traps when the divisor is zero.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 18446744073709551615 rem 10 = 5
    (i64.rem_u (i64.const -1) (i64.const 10))))
```)md"},
    {"i64.rotl", R"md(Rotate the bits of the first i64 operand left by the second, taken modulo 64; bits shifted out at the top come back in at the bottom.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0x8000000000000001 rotated left by 1 = 3
    (i64.rotl (i64.const 0x8000000000000001) (i64.const 1))))
```)md"},
    {"i64.rotr", R"md(Rotate the bits of the first i64 operand right by the second, taken modulo 64; bits shifted out at the bottom come back in at the top.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 3 rotated right by 1 = 0x8000000000000001
    (i64.rotr (i64.const 3) (i64.const 1))))
```)md"},
    {"i64.shl", R"md(Shift the first i64 operand left by the second; only the low 6 bits of the count are used (the count is taken modulo 64) and zeros shift in.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 1 << 40 = 1099511627776
    (i64.shl (i64.const 1) (i64.const 40))))
```)md"},
    {"i64.shr_s", R"md(Arithmetic shift right of the first i64 operand by the second, taken modulo 64; copies of the sign bit shift in, so negative values stay negative.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -16 >> 2 = -4
    (i64.shr_s (i64.const -16) (i64.const 2))))
```)md"},
    {"i64.shr_u", R"md(Logical shift right of the first i64 operand by the second, taken modulo 64; zeros shift in.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xFFFFFFFFFFFFFFF0 >> 60 = 15
    (i64.shr_u (i64.const -16) (i64.const 60))))
```)md"},
    {"i64.store", R"md(Store an i64 (8 bytes, little-endian) into linear memory. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint. The first operand is the address, the second the value.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i64)
    (i64.store (local.get $addr) (local.get $value))))
```)md"},
    {"i64.store16", R"md(Store the low 16 bits of an i64 value into linear memory (2 bytes, little-endian); the upper bits are ignored. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i64)
    ;; only the low 16 bits of $value are written
    (i64.store16 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.store32", R"md(Store the low 32 bits of an i64 value into linear memory (4 bytes, little-endian); the upper bits are ignored. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i64)
    ;; only the low 32 bits of $value are written
    (i64.store32 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.store8", R"md(Store the low 8 bits of an i64 value into linear memory (1 byte); the upper bits are ignored. The effective address is the address operand plus the offset= immediate, and the access traps when any byte lies out of bounds; align= is only a hint.

Signature: `(param i32 i64)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $value i64)
    ;; only the low 8 bits of $value are written
    (i64.store8 (local.get $addr) (local.get $value))))
```)md"},
    {"i64.sub", R"md(Subtract the second i64 operand from the first. The difference wraps around modulo 2^64; it never traps.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 10 - 3 = 7
    (i64.sub (i64.const 10) (i64.const 3))))
```)md"},
    {"i64.trunc_f32_s", R"md(Truncate an f32 value toward zero and convert it to a signed i64. Traps when the value is NaN or its truncation lies outside the signed i64 range; use i64.trunc_sat_f32_s for a conversion that never traps.

Signature: `(param f32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -3.9 truncates to -3
    (i64.trunc_f32_s (f32.const -3.9))))
```)md"},
    {"i64.trunc_f32_u", R"md(Truncate an f32 value toward zero and convert it to an unsigned i64. Traps when the value is NaN or its truncation lies outside the unsigned i64 range (values between -1 and 0, exclusive, truncate to 0); use i64.trunc_sat_f32_u for a conversion that never traps.

Signature: `(param f32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 3.9 truncates to 3
    (i64.trunc_f32_u (f32.const 3.9))))
```)md"},
    {"i64.trunc_f64_s", R"md(Truncate an f64 value toward zero and convert it to a signed i64. Traps when the value is NaN or its truncation lies outside the signed i64 range; use i64.trunc_sat_f64_s for a conversion that never traps.

Signature: `(param f64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -3.9 truncates to -3
    (i64.trunc_f64_s (f64.const -3.9))))
```)md"},
    {"i64.trunc_f64_u", R"md(Truncate an f64 value toward zero and convert it to an unsigned i64. Traps when the value is NaN or its truncation lies outside the unsigned i64 range (values between -1 and 0, exclusive, truncate to 0); use i64.trunc_sat_f64_u for a conversion that never traps.

Signature: `(param f64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 3.9 truncates to 3
    (i64.trunc_f64_u (f64.const 3.9))))
```)md"},
    {"i64.trunc_sat_f32_s", R"md(Truncate an f32 value toward zero and convert it to a signed i64, saturating instead of trapping: values below or above the signed i64 range give its minimum or maximum, and NaN gives 0.

Signature: `(param f32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -1e30 is too small: the result is -9223372036854775808
    (i64.trunc_sat_f32_s (f32.const -1e30))))
```)md"},
    {"i64.trunc_sat_f32_u", R"md(Truncate an f32 value toward zero and convert it to an unsigned i64, saturating instead of trapping: negative values give 0, values above the range give the unsigned maximum, and NaN gives 0.

Signature: `(param f32) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; NaN gives 0
    (i64.trunc_sat_f32_u (f32.const nan))))
```)md"},
    {"i64.trunc_sat_f64_s", R"md(Truncate an f64 value toward zero and convert it to a signed i64, saturating instead of trapping: values below or above the signed i64 range give its minimum or maximum, and NaN gives 0.

Signature: `(param f64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; -1e30 is too small: the result is -9223372036854775808
    (i64.trunc_sat_f64_s (f64.const -1e30))))
```)md"},
    {"i64.trunc_sat_f64_u", R"md(Truncate an f64 value toward zero and convert it to an unsigned i64, saturating instead of trapping: negative values give 0, values above the range give the unsigned maximum, and NaN gives 0.

Signature: `(param f64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; NaN gives 0
    (i64.trunc_sat_f64_u (f64.const nan))))
```)md"},
    {"i64.xor", R"md(Bitwise exclusive OR of two i64 values.

Signature: `(param i64 i64) (result i64)`

Example:

```wat
(module
  (func (result i64)
    ;; 0xFF ^ 0x0F = 0xF0
    (i64.xor (i64.const 0xFF) (i64.const 0x0F))))
```)md"},
    {"i64x2", R"md(Lane shape that reads a v128 as two 64-bit integer lanes. It prefixes the lane-wise instructions (i64x2.add, i64x2.splat, i64x2.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (i64x2.add
      (v128.const i64x2 1 -1)
      (i64x2.splat (i64.const 1)))))
```)md"},
    {"i64x2.abs", R"md(Absolute value of each of the two 64-bit lanes, read as signed; the smallest value -2^63 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.abs (local.get $v))))
```)md"},
    {"i64x2.add", R"md(Add the two 64-bit lanes of two vectors lane-wise, wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.add (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.all_true", R"md(Return i32 1 when every one of the two 64-bit lanes is non-zero, else 0.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i64x2.all_true (local.get $v))))
```)md"},
    {"i64x2.bitmask", R"md(Gather the top (sign) bit of each of the two 64-bit lanes into the low 2 bits of an i32, lane 0 giving bit 0; the other bits are zero.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i64x2.bitmask (local.get $v))))
```)md"},
    {"i64x2.eq", R"md(Compare the two 64-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.eq (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.extend_high_i32x4_s", R"md(Sign-extend the high half (lanes 2 and 3) of an i32x4 vector to 64-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.extend_high_i32x4_s (local.get $v))))
```)md"},
    {"i64x2.extend_high_i32x4_u", R"md(Zero-extend the high half (lanes 2 and 3) of an i32x4 vector to 64-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.extend_high_i32x4_u (local.get $v))))
```)md"},
    {"i64x2.extend_low_i32x4_s", R"md(Sign-extend the low half (lanes 0 and 1) of an i32x4 vector to 64-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.extend_low_i32x4_s (local.get $v))))
```)md"},
    {"i64x2.extend_low_i32x4_u", R"md(Zero-extend the low half (lanes 0 and 1) of an i32x4 vector to 64-bit lanes.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.extend_low_i32x4_u (local.get $v))))
```)md"},
    {"i64x2.extmul_high_i32x4_s", R"md(Multiply the high halves (lanes 2 and 3) of two i32x4 vectors as signed integers into full 64-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.extmul_high_i32x4_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.extmul_high_i32x4_u", R"md(Multiply the high halves (lanes 2 and 3) of two i32x4 vectors as unsigned integers into full 64-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.extmul_high_i32x4_u (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.extmul_low_i32x4_s", R"md(Multiply the low halves (lanes 0 and 1) of two i32x4 vectors as signed integers into full 64-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.extmul_low_i32x4_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.extmul_low_i32x4_u", R"md(Multiply the low halves (lanes 0 and 1) of two i32x4 vectors as unsigned integers into full 64-bit products, so no product overflows.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.extmul_low_i32x4_u (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.extract_lane", R"md(Extract one i64 lane of a vector. The immediate lane index ranges from 0 to 1.

Signature: `(param v128) (result i64)`

Example:

```wat
(module
  (func (param $v v128) (result i64)
    ;; lane 1 of $v
    (i64x2.extract_lane 1 (local.get $v))))
```)md"},
    {"i64x2.ge_s", R"md(Compare the two 64-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.ge_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.gt_s", R"md(Compare the two 64-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.gt_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.le_s", R"md(Compare the two 64-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.le_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.load32x2_s", R"md(Former name of v128.load32x2_s, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load32x2_s. It loads 64 bits from memory and sign-extends each of their two 32-bit parts to a 64-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i64x2.load32x2_s
    (v128.load32x2_s (local.get $addr))))
```)md"},
    {"i64x2.load32x2_u", R"md(Former name of v128.load32x2_u, from an early draft of the SIMD proposal; strict parsers reject it, so write v128.load32x2_u. It loads 64 bits from memory and zero-extends each of their two 32-bit parts to a 64-bit lane.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; the standard spelling of i64x2.load32x2_u
    (v128.load32x2_u (local.get $addr))))
```)md"},
    {"i64x2.lt_s", R"md(Compare the two 64-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.lt_s (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.mul", R"md(Multiply the two 64-bit lanes of two vectors lane-wise, keeping the low 64 bits of each product.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.mul (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.ne", R"md(Compare the two 64-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i64x2.ne (local.get $a) (local.get $b))))
```)md"},
    {"i64x2.neg", R"md(Negate each of the two 64-bit lanes (two's complement); the smallest value -2^63 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i64x2.neg (local.get $v))))
```)md"},
    {"i64x2.relaxed_laneselect", R"md(Relaxed bit select on 64-bit lanes: where a lane of the mask (third operand) is all ones or all zeros, the result lane comes from the first or the second operand, as with v128.bitselect. For other mask lanes the result is implementation-defined: either the bitwise select or a choice by the mask lane's top bit.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; mask in $c: all-ones lanes take $a, all-zeros lanes take $b
    (i64x2.relaxed_laneselect (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"i64x2.replace_lane", R"md(Return a copy of an i64x2 vector with one lane replaced by the i64 operand. The immediate lane index ranges from 0 to 1.

Signature: `(param v128 i64) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x i64) (result v128)
    ;; $v with lane 0 set to $x
    (i64x2.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"i64x2.shl", R"md(Shift each lane of an i64x2 vector left by the i32 operand taken modulo 64; zeros shift in.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i64x2.shl (local.get $v) (local.get $n))))
```)md"},
    {"i64x2.shr_s", R"md(Shift each lane of an i64x2 vector right by the i32 operand taken modulo 64, copying the sign bit in (arithmetic shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i64x2.shr_s (local.get $v) (local.get $n))))
```)md"},
    {"i64x2.shr_u", R"md(Shift each lane of an i64x2 vector right by the i32 operand taken modulo 64, shifting zeros in (logical shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i64x2.shr_u (local.get $v) (local.get $n))))
```)md"},
    {"i64x2.splat", R"md(Create an i64x2 vector with both lanes set to an i64.

Signature: `(param i64) (result v128)`

Example:

```wat
(module
  (func (param $x i64) (result v128)
    ;; every lane holds $x
    (i64x2.splat (local.get $x))))
```)md"},
    {"i64x2.sub", R"md(Subtract the two 64-bit lanes of two vectors lane-wise (second operand from first), wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i64x2.sub (local.get $a) (local.get $b))))
```)md"},
    {"i8", R"md(Packed 8-bit storage type, allowed only for struct fields and array elements. It is read with the _s or _u forms of struct.get and array.get, which extend it to i32, and written from the low 8 bits of an i32.

Example:

```wat
(module
  (type $bytes (array (mut i8)))
  (func $first_byte (param $b (ref $bytes)) (result i32)
    (array.get_u $bytes (local.get $b) (i32.const 0))))
```)md"},
    {"i8x16", R"md(Lane shape that reads a v128 as sixteen 8-bit integer lanes. It prefixes the lane-wise instructions (i8x16.add, i8x16.splat, i8x16.replace_lane and the others) and gives the lane type of the literals in v128.const.

Example:

```wat
(module
  (func (result v128)
    (i8x16.add
      (v128.const i8x16 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)
      (i8x16.splat (i32.const 1)))))
```)md"},
    {"i8x16.abs", R"md(Absolute value of each of the sixteen 8-bit lanes, read as signed; the smallest value -2^7 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i8x16.abs (local.get $v))))
```)md"},
    {"i8x16.add", R"md(Add the sixteen 8-bit lanes of two vectors lane-wise, wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.add (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.add_sat_s", R"md(Add the sixteen 8-bit lanes of two vectors lane-wise with signed saturation: results clamp to the range -128 to 127 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.add_sat_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.add_sat_u", R"md(Add the sixteen 8-bit lanes of two vectors lane-wise with unsigned saturation: results clamp to the range 0 to 255 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.add_sat_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.all_true", R"md(Return i32 1 when every one of the sixteen 8-bit lanes is non-zero, else 0.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i8x16.all_true (local.get $v))))
```)md"},
    {"i8x16.avgr_u", R"md(Lane-wise unsigned rounding average of the sixteen 8-bit lanes of two vectors: (a + b + 1) / 2, computed without overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.avgr_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.bitmask", R"md(Gather the top (sign) bit of each of the sixteen 8-bit lanes into the low 16 bits of an i32, lane 0 giving bit 0; the other bits are zero.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    (i8x16.bitmask (local.get $v))))
```)md"},
    {"i8x16.eq", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.eq (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.extract_lane_s", R"md(Extract one 8-bit lane of a vector as an i32, sign-extended. The immediate lane index ranges from 0 to 15.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    ;; lane 1 of $v
    (i8x16.extract_lane_s 1 (local.get $v))))
```)md"},
    {"i8x16.extract_lane_u", R"md(Extract one 8-bit lane of a vector as an i32, zero-extended. The immediate lane index ranges from 0 to 15.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func (param $v v128) (result i32)
    ;; lane 1 of $v
    (i8x16.extract_lane_u 1 (local.get $v))))
```)md"},
    {"i8x16.ge_s", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.ge_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.ge_u", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.ge_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.gt_s", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.gt_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.gt_u", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is greater than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.gt_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.le_s", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.le_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.le_u", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than or equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.le_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.lt_s", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as signed integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.lt_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.lt_u", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise as unsigned integers: each result lane is all ones when the first lane is less than the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.lt_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.max_s", R"md(Lane-wise maximum: each result lane is the larger of the two 8-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.max_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.max_u", R"md(Lane-wise maximum: each result lane is the larger of the two 8-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.max_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.min_s", R"md(Lane-wise minimum: each result lane is the smaller of the two 8-bit lanes, compared as signed integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.min_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.min_u", R"md(Lane-wise minimum: each result lane is the smaller of the two 8-bit lanes, compared as unsigned integers.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.min_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.mul", R"md(There is no lane-wise 8-bit multiplication in the final SIMD instruction set: i8x16.mul was dropped from the proposal and strict parsers reject it. Multiply through 16-bit lanes with i16x8.extmul_low_i8x16_u and i16x8.extmul_high_i8x16_u, then keep the low byte of each product with i8x16.shuffle.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  ;; multiply 8-bit lanes through 16-bit products, keeping each low byte
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.shuffle 0 2 4 6 8 10 12 14 16 18 20 22 24 26 28 30
      (i16x8.extmul_low_i8x16_u (local.get $a) (local.get $b))
      (i16x8.extmul_high_i8x16_u (local.get $a) (local.get $b)))))
```)md"},
    {"i8x16.narrow_i16x8_s", R"md(Narrow the 16-bit lanes of two i16x8 vectors, read as signed, to 8-bit lanes with signed saturation (-128 to 127); the first operand fills lanes 0 to 7, the second lanes 8 to 15.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.narrow_i16x8_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.narrow_i16x8_u", R"md(Narrow the 16-bit lanes of two i16x8 vectors, read as signed, to 8-bit lanes with unsigned saturation (0 to 255); the first operand fills lanes 0 to 7, the second lanes 8 to 15.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.narrow_i16x8_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.ne", R"md(Compare the sixteen 8-bit lanes of two vectors lane-wise: each result lane is all ones when the first lane is not equal to the second, else all zeros.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; each lane: all ones (-1) when true, 0 when false
    (i8x16.ne (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.neg", R"md(Negate each of the sixteen 8-bit lanes (two's complement); the smallest value -2^7 stays unchanged.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i8x16.neg (local.get $v))))
```)md"},
    {"i8x16.popcnt", R"md(Count the bits set to 1 in each of the 16 bytes of a vector.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (i8x16.popcnt (local.get $v))))
```)md"},
    {"i8x16.relaxed_laneselect", R"md(Relaxed bit select on 8-bit lanes: where a lane of the mask (third operand) is all ones or all zeros, the result lane comes from the first or the second operand, as with v128.bitselect. For other mask lanes the result is implementation-defined: either the bitwise select or a choice by the mask lane's top bit.

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; mask in $c: all-ones lanes take $a, all-zeros lanes take $b
    (i8x16.relaxed_laneselect (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"i8x16.relaxed_swizzle", R"md(Relaxed byte swizzle: each result byte is the byte of the first operand at the index held in the same byte of the second operand. Indices below 16 behave as with i8x16.swizzle; for larger indices the result byte is implementation-defined (0 or the byte at the index modulo 16).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.relaxed_swizzle (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.replace_lane", R"md(Return a copy of an i8x16 vector with one lane replaced by the low 8 bits of the i32 operand. The immediate lane index ranges from 0 to 15.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $x i32) (result v128)
    ;; $v with lane 0 set to $x
    (i8x16.replace_lane 0 (local.get $v) (local.get $x))))
```)md"},
    {"i8x16.shl", R"md(Shift each lane of an i8x16 vector left by the i32 operand taken modulo 8; zeros shift in.

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i8x16.shl (local.get $v) (local.get $n))))
```)md"},
    {"i8x16.shr_s", R"md(Shift each lane of an i8x16 vector right by the i32 operand taken modulo 8, copying the sign bit in (arithmetic shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i8x16.shr_s (local.get $v) (local.get $n))))
```)md"},
    {"i8x16.shr_u", R"md(Shift each lane of an i8x16 vector right by the i32 operand taken modulo 8, shifting zeros in (logical shift).

Signature: `(param v128 i32) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (param $n i32) (result v128)
    (i8x16.shr_u (local.get $v) (local.get $n))))
```)md"},
    {"i8x16.shuffle", R"md(Build a vector from bytes of two vectors: 16 immediate lane indices, each 0 to 31, choose for every result byte a byte of the first operand (0 to 15) or of the second (16 to 31).

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; interleave the low eight bytes of $a and $b
    (i8x16.shuffle 0 16 1 17 2 18 3 19 4 20 5 21 6 22 7 23
      (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.splat", R"md(Create an i8x16 vector with all sixteen lanes set to the low 8 bits of an i32.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (func (param $x i32) (result v128)
    ;; every lane holds $x
    (i8x16.splat (local.get $x))))
```)md"},
    {"i8x16.sub", R"md(Subtract the sixteen 8-bit lanes of two vectors lane-wise (second operand from first), wrapping around on overflow.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.sub (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.sub_sat_s", R"md(Subtract the sixteen 8-bit lanes of two vectors lane-wise with signed saturation: results clamp to the range -128 to 127 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.sub_sat_s (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.sub_sat_u", R"md(Subtract the sixteen 8-bit lanes of two vectors lane-wise with unsigned saturation: results clamp to the range 0 to 255 instead of wrapping.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (i8x16.sub_sat_u (local.get $a) (local.get $b))))
```)md"},
    {"i8x16.swizzle", R"md(Select bytes of the first vector by the indices in the bytes of the second: each result byte is the byte of the first operand at that index, or 0 when the index is 16 or more.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    ;; reverse the 16 bytes of $v
    (i8x16.swizzle (local.get $v)
      (v128.const i8x16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0))))
```)md"},
    {"if", R"md(Conditional: pops an i32 condition and runs the then branch when it is non-zero, else the else branch (which may be omitted when the if produces no values). The optional block type states the values both branches produce, and a branch to the if's label leaves it.

Signature: Varies

Example:

```wat
(module
  (func $max (param $a i32) (param $b i32) (result i32)
    (if (result i32) (i32.gt_s (local.get $a) (local.get $b))
      (then (local.get $a))
      (else (local.get $b)))))
```)md"},
    {"import", R"md(Imports a function, table, memory, global or tag from the host: (import "module" "name" (func $f ...)). Imports take the lowest indices of their kind and must come before every function, table, memory, global and tag definition; (import ...) may also be written inline in a definition.

Example:

```wat
(module
  (import "env" "log" (func $log (param i32)))
  (import "env" "memory" (memory 1))
  (func $run
    (call $log (i32.const 42))))
```)md"},
    {"local", R"md(Declares local variables of a function after its parameters: (local $name type) or (local type*). Locals of numeric and vector types start at zero and nullable references at null; a non-null reference local must be set before it is read.

Example:

```wat
(module
  (func $sum_squares (param $n i32) (result i32)
    (local $i i32)
    (local $acc i32)
    (block $done
      (loop $next
        (br_if $done (i32.ge_u (local.get $i) (local.get $n)))
        (local.set $i (i32.add (local.get $i) (i32.const 1)))
        (local.set $acc (i32.add (local.get $acc) (i32.mul (local.get $i) (local.get $i))))
        (br $next)))
    (local.get $acc)))
```)md"},
    {"local.get", R"md(Push the value of a local variable or parameter, by name or index; parameters are numbered first, then the declared locals.

Signature: Varies based on local type

Example:

```wat
(module
  (func $add3 (param $x i32) (param $y i32) (param $z i32) (result i32)
    ;; parameters are locals 0, 1 and 2
    (i32.add (local.get $x) (i32.add (local.get 1) (local.get $z)))))
```)md"},
    {"local.set", R"md(Pop a value and store it in a local variable or parameter, by name or index. The value must match the local's type.

Signature: Varies based on local type

Example:

```wat
(module
  (func $average (param $a i32) (param $b i32) (result i32)
    (local $sum i32)
    (local.set $sum (i32.add (local.get $a) (local.get $b)))
    (i32.div_s (local.get $sum) (i32.const 2))))
```)md"},
    {"local.tee", R"md(Store the top value in a local variable like local.set, but leave the value on the stack as well.

Signature: Varies based on local type

Example:

```wat
(module
  (func $square_twice (param $x i32) (result i32)
    (local $sq i32)
    ;; store the square and use it at once
    (i32.add
      (local.tee $sq (i32.mul (local.get $x) (local.get $x)))
      (local.get $sq))))
```)md"},
    {"loop", R"md(Structured loop: its label sits at the start, so a branch to it jumps back and runs the body again; falling off the end leaves the loop. Like block it takes an optional block type; a loop does not repeat unless something branches to it.

Signature: Varies

Example:

```wat
(module
  (func $sum_to (param $n i32) (result i32)
    (local $i i32)
    (local $sum i32)
    (loop $again
      (local.set $i (i32.add (local.get $i) (i32.const 1)))
      (local.set $sum (i32.add (local.get $sum) (local.get $i)))
      ;; jump back to the start while $i < $n
      (br_if $again (i32.lt_u (local.get $i) (local.get $n))))
    (local.get $sum)))
```)md"},
    {"memory", R"md(Defines a linear memory: (memory $name? i64? min max? shared?), sizes in 64 KiB pages. i64 makes a 64-bit memory with i64 addresses, and shared allows access from several threads (a maximum is then required). An inline (data ...) initialises it.

Example:

```wat
(module
  (memory $heap (export "memory") 1 16)
  (memory $scratch (data "init"))
  (memory $big i64 1))
```)md"},
    {"memory.atomic.notify", R"md(Wake threads waiting on an address. The operands are the address and the maximum number of waiters to wake; returns how many were woken (always 0 for memory that is not shared). Traps when the address is misaligned or out of bounds.

Signature: `(param i32 i32) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func $wake_one (param $addr i32) (result i32)
    ;; wake at most one waiter; returns the number woken
    (memory.atomic.notify (local.get $addr) (i32.const 1))))
```)md"},
    {"memory.atomic.wait32", R"md(Wait until notified: when the i32 at the address equals the expected operand, suspend the thread until memory.atomic.notify wakes it or the timeout (i64 nanoseconds, negative for none) expires. Returns 0 when woken, 1 when the value was not the expected one, 2 on timeout. Traps when the memory is not shared, or the address is misaligned or out of bounds.

Signature: `(param i32 i32 i64) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func $wait_while_zero (param $addr i32) (result i32)
    ;; sleep while the value at $addr is 0, with no timeout
    (memory.atomic.wait32 (local.get $addr) (i32.const 0) (i64.const -1))))
```)md"},
    {"memory.atomic.wait64", R"md(Wait until notified: when the i64 at the address equals the expected operand, suspend the thread until memory.atomic.notify wakes it or the timeout (i64 nanoseconds, negative for none) expires. Returns 0 when woken, 1 when the value was not the expected one, 2 on timeout. Traps when the memory is not shared, or the address is misaligned or out of bounds.

Signature: `(param i32 i64 i64) (result i32)`

Example:

```wat
(module
  (memory 1 1 shared)
  (func (param $addr i32) (param $expected i64) (result i32)
    ;; wait at most one millisecond
    (memory.atomic.wait64 (local.get $addr) (local.get $expected) (i64.const 1_000_000))))
```)md"},
    {"memory.copy", R"md(Copy a region of memory to another place. The operands are the destination address, the source address and the length in bytes; overlapping regions are copied as if through a temporary buffer. Traps when either region lies out of bounds. Two optional memory indices name the destination and source memories.

Signature: `(param i32 i32 i32)`

Example:

```wat
(module
  (memory 1)
  (func $move (param $dest i32) (param $src i32) (param $len i32)
    (memory.copy (local.get $dest) (local.get $src) (local.get $len))))
```)md"},
    {"memory.fill", R"md(Set a region of memory to one byte value. The operands are the destination address, the value (its low 8 bits are used) and the length in bytes; traps when the region lies out of bounds, even partly. An optional memory index names the memory.

Signature: `(param i32 i32 i32)`

Example:

```wat
(module
  (memory 1)
  (func $clear (param $dest i32) (param $len i32)
    ;; zero $len bytes starting at $dest
    (memory.fill (local.get $dest) (i32.const 0) (local.get $len))))
```)md"},
    {"memory.grow", R"md(Grow a memory by the given number of 64 KiB pages, which start zeroed. Returns the previous size in pages, or -1 when the memory cannot grow (its maximum would be exceeded or the host refuses); an optional memory index names the memory.

Signature: `(param i32) (result i32)`

Example:

```wat
(module
  (memory 1 10)
  (func $grow_one (result i32)
    ;; old size in pages, or -1 on failure
    (memory.grow (i32.const 1))))
```)md"},
    {"memory.init", R"md(Copy bytes from a passive data segment into memory. The immediate names the data segment (optionally preceded by a memory index); the operands are the destination address, the offset within the segment and the length. Traps when either range is out of bounds; a dropped segment counts as empty.

Signature: `(param i32 i32 i32)`

Example:

```wat
(module
  (memory 1)
  (data $greeting "Hello, world")
  (func $load_greeting (param $dest i32)
    ;; copy the 12 bytes of the segment to $dest
    (memory.init $greeting (local.get $dest) (i32.const 0) (i32.const 12))))
```)md"},
    {"memory.size", R"md(Return the current size of a memory in pages of 64 KiB. An optional memory index names the memory (the first by default); a 64-bit memory gives its size as an i64.

Signature: `(result i32)`

Example:

```wat
(module
  (memory 2)
  (func (result i32)
    ;; 2 pages, that is 131072 bytes
    (memory.size)))
```)md"},
    {"module", R"md(The outermost form of a WebAssembly text file: (module $name? field*). Its fields define types, imports, functions, tables, memories, globals, tags, exports, a start function and element and data segments; a file may also consist of the fields alone.

Example:

```wat
(module $calculator
  (func $add (export "add") (param i32 i32) (result i32)
    (i32.add (local.get 0) (local.get 1))))
```)md"},
    {"mut", R"md(Marks a global, a struct field or an array element as mutable: (mut type). Only mutable globals accept global.set, and only mutable fields and elements accept struct.set, array.set and the other writes.

Example:

```wat
(module
  (global $counter (mut i32) (i32.const 0))
  (type $cell (struct (field $value (mut i64))))
  (type $buffer (array (mut i8))))
```)md"},
    {"noexn", R"md(Bottom heap type of the exception hierarchy: it has no values, so (ref null noexn) holds only null and is a subtype of exnref.

Example:

```wat
(module
  (func $no_exception (result exnref)
    (ref.null noexn)))
```)md"},
    {"noextern", R"md(Bottom heap type of the external hierarchy: it has no values, so (ref null noextern) holds only null and is a subtype of externref.

Example:

```wat
(module
  (global $empty (mut externref) (ref.null noextern)))
```)md"},
    {"nofunc", R"md(Bottom heap type of the function hierarchy: it has no values, so (ref null nofunc) holds only null and is a subtype of every nullable function reference type.

Example:

```wat
(module
  (type $callback (func (param i32)))
  (global $handler (mut (ref null $callback)) (ref.null nofunc)))
```)md"},
    {"none", R"md(Bottom heap type of the internal hierarchy (any, eq, i31, struct, array and defined struct and array types): it has no values, so (ref null none) holds only null.

Example:

```wat
(module
  (type $point (struct (field i32)))
  (func $nothing (result (ref null $point))
    ;; a null of type (ref null none) fits every nullable internal reference type
    (ref.null none)))
```)md"},
    {"nop", R"md(No operation. Does nothing.

Example:

```wat
(nop)  ;; Useful for debugging or as placeholder
```)md"},
    {"null", R"md(Marks a reference type as nullable: (ref null ht) admits the null reference in addition to references to ht. The short forms funcref, externref, anyref and the others are all nullable.

Example:

```wat
(module
  (type $node (struct (field $next (ref null $node))))
  (func $last (param $n (ref $node)) (result i32)
    ;; 1 when there is no next node
    (ref.is_null (struct.get $node $next (local.get $n)))))
```)md"},
    {"nullexnref", R"md(Reference type whose only value is null, a subtype of exnref. Shorthand for (ref null noexn).

Example:

```wat
(module
  (func $no_exception (result nullexnref)
    (ref.null noexn)))
```)md"},
    {"nullexternref", R"md(Reference type whose only value is null, a subtype of externref. Shorthand for (ref null noextern).

Example:

```wat
(module
  (func $no_object (result nullexternref)
    (ref.null noextern)))
```)md"},
    {"nullfuncref", R"md(Reference type whose only value is null, a subtype of every nullable function reference type. Shorthand for (ref null nofunc).

Example:

```wat
(module
  (func $no_callback (result nullfuncref)
    (ref.null nofunc)))
```)md"},
    {"nullref", R"md(Reference type whose only value is null, a subtype of every nullable internal reference type (anyref, eqref, structref, arrayref, i31ref and defined struct and array types). Shorthand for (ref null none).

Example:

```wat
(module
  (func $none (result nullref)
    (ref.null none)))
```)md"},
    {"offset", R"md(Offset of an access or a segment. In a memory instruction, offset=N is a constant added to the address operand (offset=0 by default). In an active data or element segment, (offset expr) gives the constant expression of the start position; the bare expression is a shorthand.

Example:

```wat
(module
  (memory 1)
  (data (offset (i32.const 16)) "abc")
  (func $second_field (param $ptr i32) (result i32)
    (i32.load offset=4 (local.get $ptr))))
```)md"},
    {"param", R"md(Declares function parameters: (param $name type) for one named parameter or (param type*) for several unnamed ones. Parameters are the first locals of a function, numbered from 0; param also appears in function types, block types and tags.

Example:

```wat
(module
  (func $scale (param $value f64) (param $factor f64) (result f64)
    (f64.mul (local.get $value) (local.get $factor))))
```)md"},
    {"rec", R"md(Groups type definitions into a recursion group, (rec (type ...)*), so that they can refer to each other; the group counts as one unit for type equivalence, and its types are numbered in order like other types.

Example:

```wat
(module
  (rec
    (type $tree (struct (field $children (ref null $forest))))
    (type $forest (array (ref null $tree)))))
```)md"},
    {"ref", R"md(Reference type constructor: (ref ht) is a non-null reference to the heap type ht, and (ref null ht) also admits null. The heap type is an abstract one (func, extern, any, eq, i31, struct, array, exn or a bottom type) or a defined type given by name or index.

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $x_of (param $p (ref $point)) (result i32)
    ;; non-null: no null check needed
    (struct.get $point 0 (local.get $p)))
  (func $maybe (param $p (ref null $point)) (result i32)
    (ref.is_null (local.get $p))))
```)md"},
    {"ref.as_non_null", R"md(Convert a nullable reference to its non-null type, trapping when it is null. The signature shows an anyref operand.

Signature: `(param anyref) (result (ref any))`

Example:

```wat
(module
  (func $require (param $r anyref) (result (ref any))
    (ref.as_non_null (local.get $r))))
```)md"},
    {"ref.cast", R"md(Cast a reference to the given reference type, trapping when it is not an instance; with a nullable target such as (ref null $point) a null passes. The signature shows a cast from anyref to (ref $point).

Signature: `(param anyref) (result (ref $point))`

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $as_point (param $r anyref) (result (ref $point))
    (ref.cast (ref $point) (local.get $r))))
```)md"},
    {"ref.cast_null", R"md(Nullable cast in the spelling of an early draft of the GC proposal (ref.cast_null $t); strict WebAssembly 3.0 parsers reject it. Write ref.cast (ref null $t), which lets null through and traps when a non-null reference is not an instance. The signature shows a cast from anyref to (ref null $point).

Signature: `(param anyref) (result (ref null $point))`

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $as_point_or_null (param $r anyref) (result (ref null $point))
    ;; the standard spelling of ref.cast_null $point
    (ref.cast (ref null $point) (local.get $r))))
```)md"},
    {"ref.eq", R"md(Compare two references of eqref type (i31, struct and array references, or null) for identity: returns i32 1 when both are null or both refer to the same object (i31 references compare by value), else 0.

Signature: `(param eqref eqref) (result i32)`

Example:

```wat
(module
  (func $same (param $a eqref) (param $b eqref) (result i32)
    (ref.eq (local.get $a) (local.get $b))))
```)md"},
    {"ref.func", R"md(Push a non-null reference to a function, typed with the function's own type. The function must be declared for reference outside function bodies, for example by an element segment or (elem declare func ...). The signature shows a function of type $t.

Signature: `(result (ref $t))`

Example:

```wat
(module
  (type $t (func (result i32)))
  (func $answer (type $t) (i32.const 42))
  (elem declare func $answer)
  (func (result (ref $t))
    (ref.func $answer)))
```)md"},
    {"ref.i31", R"md(Make an unboxed i31 reference from the low 31 bits of an i32; the top bit is dropped. The result is a non-null (ref i31).

Signature: `(param i32) (result (ref i31))`

Example:

```wat
(module
  (func $box (param $x i32) (result (ref i31))
    (ref.i31 (local.get $x))))
```)md"},
    {"ref.is_null", R"md(Test whether a reference of any type is null: returns i32 1 for null, else 0. The signature shows an anyref operand.

Signature: `(param anyref) (result i32)`

Example:

```wat
(module
  (func $is_missing (param $r anyref) (result i32)
    (ref.is_null (local.get $r))))
```)md"},
    {"ref.null", R"md(Push a null reference of the given heap type, such as func, extern, any or a type index; (ref.null func) has type funcref.

Signature: `(result funcref)`

Example:

```wat
(module
  (table $slots 4 funcref)
  (func $clear (param $i i32)
    (table.set $slots (local.get $i) (ref.null func))))
```)md"},
    {"ref.test", R"md(Test whether a reference is an instance of the given reference type: returns i32 1 when a cast would succeed, else 0; a null passes only when the type is nullable. The signature shows an anyref operand.

Signature: `(param anyref) (result i32)`

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $is_point (param $r anyref) (result i32)
    (ref.test (ref $point) (local.get $r))))
```)md"},
    {"result", R"md(Declares result types: of a function, a function type, or a block, loop, if or try_table (its block type), as in (result i32) or (result i32 i64). The values left on the stack at the end must match them.

Example:

```wat
(module
  (func $div_mod (param $a i32) (param $b i32) (result i32 i32)
    (i32.div_u (local.get $a) (local.get $b))
    (i32.rem_u (local.get $a) (local.get $b))))
```)md"},
    {"rethrow", R"md(Legacy exception handling: rethrow the exception caught by an enclosing catch or catch_all of a try, named by label or relative depth. The code after it is unreachable; WebAssembly 3.0 code uses catch_ref or catch_all_ref with throw_ref instead.

Signature: `()`

Example:

```wat
(module
  (import "env" "log" (func $log))
  (tag $e)
  (func $work (throw $e))
  (func
    (try $t
      (do (call $work))
      (catch_all
        (call $log)
        ;; pass the exception on
        (rethrow $t)))))
```)md"},
    {"return", R"md(Return from the current function at once. The function's result values are taken from the top of the stack; the code after return is unreachable.

Example:

```wat
(module
  (func $safe_div (param $a i32) (param $b i32) (result i32)
    (if (i32.eqz (local.get $b))
      (then (return (i32.const 0))))
    (i32.div_s (local.get $a) (local.get $b))))
```)md"},
    {"return_call", R"md(Tail call: call a function and return its results directly from the current function, whose frame is released first, so that deep recursion does not grow the call stack. The callee's results must match the current function's results.

Example:

```wat
(module
  (func $gcd (param $a i32) (param $b i32) (result i32)
    (if (result i32) (i32.eqz (local.get $b))
      (then (local.get $a))
      (else
        ;; the recursive call replaces the current frame
        (return_call $gcd (local.get $b) (i32.rem_u (local.get $a) (local.get $b)))))))
```)md"},
    {"return_call_indirect", R"md(Tail call through a table: like call_indirect, but the callee's results are returned directly from the current function, whose frame is released first. The signature shows the operands for a type with one i32 parameter: the argument, then the table slot.

Signature: `(param i32 i32)`

Example:

```wat
(module
  (type $unary (func (param i32) (result i32)))
  (table 1 funcref)
  (elem (i32.const 0) func $inc)
  (func $inc (type $unary) (i32.add (local.get 0) (i32.const 1)))
  (func (param $x i32) (result i32)
    (return_call_indirect (type $unary) (local.get $x) (i32.const 0))))
```)md"},
    {"return_call_ref", R"md(Tail call through a typed function reference: like call_ref, but the callee's results are returned directly from the current function, whose frame is released first. Traps when the reference is null. The signature shows a type $unary with one i32 parameter.

Signature: `(param i32 (ref null $unary))`

Example:

```wat
(module
  (type $unary (func (param i32) (result i32)))
  (func $apply (param $f (ref null $unary)) (param $x i32) (result i32)
    (return_call_ref $unary (local.get $x) (local.get $f))))
```)md"},
    {"select", R"md(Choose one of two values: returns the first operand when the i32 condition (third operand) is non-zero, else the second. Both values have the same type; numeric and vector values need no annotation, while references require a type annotation such as (select (result externref) ...). The signature shows i32 values.

Signature: `(param i32 i32 i32) (result i32)`

Example:

```wat
(module
  (func $min (param $a i32) (param $b i32) (result i32)
    (select (local.get $a) (local.get $b)
      (i32.lt_s (local.get $a) (local.get $b)))))
```)md"},
    {"shared", R"md(Marks a memory as shared between threads: (memory min max shared). A shared memory must declare its maximum size; atomic instructions and memory.atomic.wait32/64 are meant for it.

Example:

```wat
(module
  (memory $m 1 64 shared)
  (func $increment (param $addr i32) (result i32)
    (i32.atomic.rmw.add (local.get $addr) (i32.const 1))))
```)md"},
    {"start", R"md(Names a function to run automatically when the module is instantiated, after tables and memories are initialised: (start $f). The function must take no parameters and return no results.

Example:

```wat
(module
  (global $ready (mut i32) (i32.const 0))
  (func $init
    (global.set $ready (i32.const 1)))
  (start $init))
```)md"},
    {"struct", R"md(Composite type of records: (struct (field ...)*) lists typed fields, each optionally named and mutable, inside a type definition. As a heap type, struct is the supertype of every struct type.

Example:

```wat
(module
  (type $point (struct (field $x (mut f64)) (field $y (mut f64))))
  (type $named (struct (field $id i32) (field $name (ref null $point))))
  (func $is_struct (param $r anyref) (result i32)
    (ref.test (ref struct) (local.get $r))))
```)md"},
    {"struct.get", R"md(Read a field of a struct. The immediates name the struct type and the field (by name or index); traps when the reference is null. Packed i8 and i16 fields need struct.get_s or struct.get_u instead. The signature shows an i32 field of $point.

Signature: `(param (ref null $point)) (result i32)`

Example:

```wat
(module
  (type $point (struct (field $x (mut i32)) (field $y (mut i32))))
  (func $get_y (param $p (ref null $point)) (result i32)
    (struct.get $point $y (local.get $p))))
```)md"},
    {"struct.get_s", R"md(Read a packed i8 or i16 field of a struct as an i32, sign-extending it. The immediates name the struct type and the field; traps when the reference is null. The signature shows a struct $pixel of i8 fields.

Signature: `(param (ref null $pixel)) (result i32)`

Example:

```wat
(module
  (type $pixel (struct (field $r (mut i8)) (field $g (mut i8)) (field $b (mut i8))))
  (func $red (param $p (ref null $pixel)) (result i32)
    ;; a stored 0xFF reads as -1
    (struct.get_s $pixel $r (local.get $p))))
```)md"},
    {"struct.get_u", R"md(Read a packed i8 or i16 field of a struct as an i32, zero-extending it. The immediates name the struct type and the field; traps when the reference is null. The signature shows a struct $pixel of i8 fields.

Signature: `(param (ref null $pixel)) (result i32)`

Example:

```wat
(module
  (type $pixel (struct (field $r (mut i8)) (field $g (mut i8)) (field $b (mut i8))))
  (func $red (param $p (ref null $pixel)) (result i32)
    ;; a stored 0xFF reads as 255
    (struct.get_u $pixel $r (local.get $p))))
```)md"},
    {"struct.new", R"md(Allocate a struct of the given type, initialising its fields from the operands in field order (the first field deepest). The signature shows a struct $point of two i32 fields.

Signature: `(param i32 i32) (result (ref $point))`

Example:

```wat
(module
  (type $point (struct (field $x (mut i32)) (field $y (mut i32))))
  (func $make_point (result (ref $point))
    (struct.new $point (i32.const 3) (i32.const 4))))
```)md"},
    {"struct.new_default", R"md(Allocate a struct of the given type with every field set to its default value: zero for numbers and vectors, null for nullable references. Every field type must have a default.

Signature: `(result (ref $point))`

Example:

```wat
(module
  (type $point (struct (field $x (mut i32)) (field $y (mut i32))))
  (func $origin (result (ref $point))
    ;; x = 0, y = 0
    (struct.new_default $point)))
```)md"},
    {"struct.set", R"md(Write a field of a struct. The immediates name the struct type and the field, which must be mutable; the operands are the struct reference and the new value (packed fields keep its low bits). Traps when the reference is null.

Signature: `(param (ref null $point) i32)`

Example:

```wat
(module
  (type $point (struct (field $x (mut i32)) (field $y (mut i32))))
  (func $move_right (param $p (ref null $point))
    (struct.set $point $x (local.get $p)
      (i32.add (struct.get $point $x (local.get $p)) (i32.const 1)))))
```)md"},
    {"structref", R"md(Nullable reference to a struct of any struct type. Shorthand for (ref null struct).

Example:

```wat
(module
  (type $point (struct (field i32) (field i32)))
  (func $as_point (param $s structref) (result (ref $point))
    (ref.cast (ref $point) (local.get $s))))
```)md"},
    {"sub", R"md(Declares a type as a subtype: (sub $parent? composite) or (sub final $parent? composite). A subtype extends its declared supertype, for instance a struct adding fields at the end, and may be used wherever the supertype is expected.

Example:

```wat
(module
  (type $shape (sub (struct (field $id i32))))
  (type $circle (sub final $shape (struct (field $id i32) (field $radius f64)))))
```)md"},
    {"table", R"md(Defines a table of references: (table $name? i64? min max? reftype) with sizes in elements, optionally followed by an initial value. Tables hold function references for call_indirect, or any other reference type; an inline (elem ...) fills one.

Example:

```wat
(module
  (type $point (struct (field i32)))
  (func $f)
  (table $dispatch 4 16 funcref)
  (table $objects 8 (ref null $point))
  (table $fixed funcref (elem $f $f)))
```)md"},
    {"table.copy", R"md(Copy a range of slots between tables, or within one table. Two optional immediates name the destination and source tables; the operands are the destination slot, the source slot and the count. Overlapping ranges are handled correctly, and the copy traps when either range is out of bounds.

Signature: `(param i32 i32 i32)`

Example:

```wat
(module
  (table $a 8 funcref)
  (table $b 8 funcref)
  (func $backup
    ;; copy all 8 slots of $a into $b
    (table.copy $b $a (i32.const 0) (i32.const 0) (i32.const 8))))
```)md"},
    {"table.fill", R"md(Set a range of table slots to one reference. The operands are the first slot, the value and the count; traps when the range lies out of bounds. An optional table name or index comes first (table 0 by default). The signature shows a funcref table.

Signature: `(param i32 funcref i32)`

Example:

```wat
(module
  (table $t 16 funcref)
  (func $clear_all
    (table.fill $t (i32.const 0) (ref.null func) (table.size $t))))
```)md"},
    {"table.get", R"md(Read the reference stored in a table slot; the operand is the slot index and the access traps when it is out of bounds. An optional table name or index comes first (table 0 by default). The signature shows a funcref table.

Signature: `(param i32) (result funcref)`

Example:

```wat
(module
  (table $handlers 8 funcref)
  (func $handler (param $i i32) (result funcref)
    (table.get $handlers (local.get $i))))
```)md"},
    {"table.grow", R"md(Grow a table by a number of slots, filling them with the given reference. The operands are the initial value and the count; returns the previous size, or -1 when the table cannot grow. An optional table name or index comes first (table 0 by default). The signature shows a funcref table.

Signature: `(param funcref i32) (result i32)`

Example:

```wat
(module
  (table $t 1 10 funcref)
  (func $add_slots (param $n i32) (result i32)
    ;; old size, or -1 on failure
    (table.grow $t (ref.null func) (local.get $n))))
```)md"},
    {"table.init", R"md(Copy references from a passive element segment into a table. The immediates name the table (optional) and the segment; the operands are the destination slot, the offset within the segment and the count. Traps when either range is out of bounds; a dropped segment counts as empty.

Signature: `(param i32 i32 i32)`

Example:

```wat
(module
  (table $t 4 funcref)
  (func $f1) (func $f2)
  (elem $callbacks func $f1 $f2)
  (func $install
    ;; put $f1 and $f2 into slots 2 and 3
    (table.init $t $callbacks (i32.const 2) (i32.const 0) (i32.const 2))))
```)md"},
    {"table.set", R"md(Store a reference into a table slot; the operands are the slot index and the reference, and the access traps when the index is out of bounds. An optional table name or index comes first (table 0 by default). The signature shows a funcref table.

Signature: `(param i32 funcref)`

Example:

```wat
(module
  (table $handlers 8 funcref)
  (func $on_event (nop))
  (elem declare func $on_event)
  (func $install (param $i i32)
    (table.set $handlers (local.get $i) (ref.func $on_event))))
```)md"},
    {"table.size", R"md(Return the current number of slots of a table. An optional table name or index comes first (table 0 by default). A 64-bit table gives its size as an i64.

Signature: `(result i32)`

Example:

```wat
(module
  (table $t 4 funcref)
  (func (result i32)
    ;; 4
    (table.size $t)))
```)md"},
    {"tag", R"md(Declares an exception tag, which identifies a kind of exception and the types of its payload: (tag $name (param ...)). Tags can be imported and exported, and are named by throw and the catch clauses.

Example:

```wat
(module
  (tag $not_found)
  (tag $parse_error (param i32 i32))
  (export "parse_error" (tag $parse_error))
  (func (throw $parse_error (i32.const 3) (i32.const 14))))
```)md"},
    {"then", R"md(Opens the branch of a folded if that runs when the condition is non-zero: (if (condition) (then ...) (else ...)). The flat form has no then keyword.

Example:

```wat
(module
  (global $evens (mut i32) (i32.const 0))
  (func $count_if_even (param $n i32)
    (if (i32.eqz (i32.rem_u (local.get $n) (i32.const 2)))
      (then
        (global.set $evens (i32.add (global.get $evens) (i32.const 1)))))))
```)md"},
    {"throw", R"md(Throw an exception with the given tag. The operands are the tag's parameter values, which become the exception's payload; the code after throw is unreachable. The signature shows a tag with one i32 parameter.

Signature: `(param i32)`

Example:

```wat
(module
  (tag $overflow (param i32))
  (func $check (param $x i32)
    (if (i32.gt_u (local.get $x) (i32.const 100))
      (then (throw $overflow (local.get $x))))))
```)md"},
    {"throw_ref", R"md(Throw the exception held by an exnref again, as caught by catch_ref or catch_all_ref, keeping its tag and payload. Traps when the reference is null; the code after throw_ref is unreachable.

Signature: `(param exnref)`

Example:

```wat
(module
  (import "env" "cleanup" (func $cleanup))
  (tag $e)
  (func $work (throw $e))
  (func $with_cleanup
    (local $exn exnref)
    (local.set $exn
      (block $h (result exnref)
        (try_table (catch_all_ref $h)
          (call $work))
        (return)))
    (call $cleanup)
    ;; let the exception continue
    (throw_ref (local.get $exn))))
```)md"},
    {"try", R"md(Legacy exception handling block: try ... catch $tag ... catch_all ... end, or try ... delegate. WebAssembly 3.0 replaces it with try_table, catch clauses and throw_ref; many tools still accept the legacy form.

Example:

```wat
(module
  (tag $not_found)
  (func $lookup (param $key i32) (result i32)
    (if (i32.eqz (local.get $key))
      (then (throw $not_found)))
    (local.get $key))
  (func $lookup_or (param $key i32) (result i32)
    ;; legacy form; prefer try_table
    (try (result i32)
      (do
        (call $lookup (local.get $key)))
      (catch $not_found
        (i32.const -1))
      (catch_all
        (i32.const -2)))))
```)md"},
    {"try_table", R"md(Block with exception handlers: runs its body, and when an exception escapes it, the first catch clause that matches branches to its label, with the exception's payload (catch, catch_ref) and/or an exnref (catch_ref, catch_all_ref). Without a matching clause the exception propagates. Takes an optional block type like block.

Signature: Varies

Example:

```wat
(module
  (tag $error (param i32))
  (func $work (param $x i32) (result i32)
    (if (i32.eqz (local.get $x))
      (then (throw $error (i32.const 42))))
    (local.get $x))
  (func $safe (param $x i32) (result i32)
    (block $on_error (result i32)
      (block $on_other
        (try_table (result i32) (catch $error $on_error) (catch_all $on_other)
          (call $work (local.get $x)))
        (return))
      ;; any other exception
      (return (i32.const -1)))))
```)md"},
    {"type", R"md(Defines a type, or refers to one. A definition (type $name composite) introduces a type index that functions, instructions and other types refer to; a type use (type $name) in a function, import, tag, block or call_indirect names the function type that applies.

The composite type is one of:

- (func (param ...) (result ...)): a function signature
- (struct (field ...)*): a record of typed fields
- (array ...): a sequence of elements of one type

A definition may be wrapped in (sub ...) to declare a supertype, and grouped with others in (rec ...) for mutual recursion.

Example:

```wat
(module
  (type $binop (func (param i32 i32) (result i32)))
  (type $pair (struct (field i32) (field i32)))
  (type $bytes (array (mut i8)))
  (func $add (type $binop)
    (i32.add (local.get 0) (local.get 1))))
```)md"},
    {"unreachable", R"md(Trap at once. Marks code that must never run; since execution cannot continue, any instructions may follow it without type errors.

Example:

```wat
(module
  (func $checked_div (param $a i32) (param $b i32) (result i32)
    (if (i32.eqz (local.get $b))
      (then (unreachable)))
    (i32.div_u (local.get $a) (local.get $b))))
```)md"},
    {"v128", R"md(128-bit vector value type of the SIMD instructions. Its bits are read according to the instruction's lane shape: 16 lanes of i8, 8 of i16, 4 of i32 or f32, or 2 of i64 or f64.

Example:

```wat
(module
  (func $add4 (param $a v128) (param $b v128) (result v128)
    ;; the same 128 bits read as four f32 lanes
    (f32x4.add (local.get $a) (local.get $b))))
```)md"},
    {"v128.and", R"md(Bitwise AND of two 128-bit vectors.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (v128.and (local.get $a) (local.get $b))))
```)md"},
    {"v128.andnot", R"md(Bitwise AND of the first vector with the complement of the second (a & ~b): clears in the first operand every bit that is set in the second.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    ;; the bits of $a that are not set in $b
    (v128.andnot (local.get $a) (local.get $b))))
```)md"},
    {"v128.any_true", R"md(Return i32 1 when any bit of the 128-bit vector is set, else 0.

Signature: `(param v128) (result i32)`

Example:

```wat
(module
  (func $is_nonzero (param $v v128) (result i32)
    (v128.any_true (local.get $v))))
```)md"},
    {"v128.bitselect", R"md(Bitwise select: each result bit comes from the first operand where the corresponding bit of the mask (third operand) is 1, and from the second operand where it is 0, that is (a & c) | (b & ~c).

Signature: `(param v128 v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (param $c v128) (result v128)
    ;; bits of $a where $c is 1, bits of $b where $c is 0
    (v128.bitselect (local.get $a) (local.get $b) (local.get $c))))
```)md"},
    {"v128.const", R"md(Push a constant 128-bit vector. A lane shape (i8x16, i16x8, i32x4, i64x2, f32x4 or f64x2) follows the keyword, then one literal per lane, lane 0 first; the lanes are stored little-endian.

Signature: `(result v128)`

Example:

```wat
(module
  (global $ones v128 (v128.const i32x4 1 1 1 1))
  (func (result v128)
    (v128.const f32x4 0.5 1.5 -2.0 inf)))
```)md"},
    {"v128.load", R"md(Load 128 bits (16 bytes) from linear memory as a v128. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap. align= is a hint; a memory index may name another memory.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    (v128.load offset=16 (local.get $addr))))
```)md"},
    {"v128.load16_lane", R"md(Load 2 bytes from linear memory into one 16-bit lane of a vector operand, keeping the other lanes. The memory immediates come first, then the lane index (0 to 7); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128) (result v128)
    ;; $v with lane 1 replaced by the value at $addr
    (v128.load16_lane 1 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.load16_splat", R"md(Load 2 bytes (16 bits) from linear memory and replicate the value into all eight lanes of a v128. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; every 16-bit lane holds the value at $addr
    (v128.load16_splat (local.get $addr))))
```)md"},
    {"v128.load16x4_s", R"md(Load 64 bits from linear memory as four 16-bit values and sign-extend each to a 32-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 4 lanes of 32 bits
    (v128.load16x4_s (local.get $addr))))
```)md"},
    {"v128.load16x4_u", R"md(Load 64 bits from linear memory as four 16-bit values and zero-extend each to a 32-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 4 lanes of 32 bits
    (v128.load16x4_u (local.get $addr))))
```)md"},
    {"v128.load32_lane", R"md(Load 4 bytes from linear memory into one 32-bit lane of a vector operand, keeping the other lanes. The memory immediates come first, then the lane index (0 to 3); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128) (result v128)
    ;; $v with lane 1 replaced by the value at $addr
    (v128.load32_lane 1 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.load32_splat", R"md(Load 4 bytes (32 bits) from linear memory and replicate the value into all four lanes of a v128. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; every 32-bit lane holds the value at $addr
    (v128.load32_splat (local.get $addr))))
```)md"},
    {"v128.load32_zero", R"md(Load 4 bytes (32 bits) from linear memory into lane 0 of a v128 and set the other bits to zero. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    (v128.load32_zero (local.get $addr))))
```)md"},
    {"v128.load32x2_s", R"md(Load 64 bits from linear memory as two 32-bit values and sign-extend each to a 64-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 2 lanes of 64 bits
    (v128.load32x2_s (local.get $addr))))
```)md"},
    {"v128.load32x2_u", R"md(Load 64 bits from linear memory as two 32-bit values and zero-extend each to a 64-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 2 lanes of 64 bits
    (v128.load32x2_u (local.get $addr))))
```)md"},
    {"v128.load64_lane", R"md(Load 8 bytes from linear memory into one 64-bit lane of a vector operand, keeping the other lanes. The memory immediates come first, then the lane index (0 to 1); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128) (result v128)
    ;; $v with lane 1 replaced by the value at $addr
    (v128.load64_lane 1 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.load64_splat", R"md(Load 8 bytes (64 bits) from linear memory and replicate the value into both lanes of a v128. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; every 64-bit lane holds the value at $addr
    (v128.load64_splat (local.get $addr))))
```)md"},
    {"v128.load64_zero", R"md(Load 8 bytes (64 bits) from linear memory into lane 0 of a v128 and set the other bits to zero. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    (v128.load64_zero (local.get $addr))))
```)md"},
    {"v128.load8_lane", R"md(Load 1 byte from linear memory into one 8-bit lane of a vector operand, keeping the other lanes. The memory immediates come first, then the lane index (0 to 15); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128) (result v128)
    ;; $v with lane 1 replaced by the value at $addr
    (v128.load8_lane 1 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.load8_splat", R"md(Load 1 byte (8 bits) from linear memory and replicate the value into all sixteen lanes of a v128. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; every 8-bit lane holds the value at $addr
    (v128.load8_splat (local.get $addr))))
```)md"},
    {"v128.load8x8_s", R"md(Load 64 bits from linear memory as eight 8-bit values and sign-extend each to a 16-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 8 lanes of 16 bits
    (v128.load8x8_s (local.get $addr))))
```)md"},
    {"v128.load8x8_u", R"md(Load 64 bits from linear memory as eight 8-bit values and zero-extend each to a 16-bit lane. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32) (result v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (result v128)
    ;; 8 lanes of 16 bits
    (v128.load8x8_u (local.get $addr))))
```)md"},
    {"v128.not", R"md(Bitwise NOT of a 128-bit vector: every bit is inverted.

Signature: `(param v128) (result v128)`

Example:

```wat
(module
  (func (param $v v128) (result v128)
    (v128.not (local.get $v))))
```)md"},
    {"v128.or", R"md(Bitwise inclusive OR of two 128-bit vectors.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (v128.or (local.get $a) (local.get $b))))
```)md"},
    {"v128.store", R"md(Store a v128 (16 bytes) into linear memory. The operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128)
    (v128.store (local.get $addr) (local.get $v))))
```)md"},
    {"v128.store16_lane", R"md(Store one 16-bit lane of a vector (2 bytes) into linear memory. The memory immediates come first, then the lane index (0 to 7); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128)
    ;; write lane 0 of $v to $addr
    (v128.store16_lane 0 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.store32_lane", R"md(Store one 32-bit lane of a vector (4 bytes) into linear memory. The memory immediates come first, then the lane index (0 to 3); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128)
    ;; write lane 0 of $v to $addr
    (v128.store32_lane 0 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.store64_lane", R"md(Store one 64-bit lane of a vector (8 bytes) into linear memory. The memory immediates come first, then the lane index (0 to 1); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128)
    ;; write lane 0 of $v to $addr
    (v128.store64_lane 0 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.store8_lane", R"md(Store one 8-bit lane of a vector (1 byte) into linear memory. The memory immediates come first, then the lane index (0 to 15); the operands are the address and the vector. The effective address is the address operand plus the offset= immediate; out-of-bounds accesses trap.

Signature: `(param i32 v128)`

Example:

```wat
(module
  (memory 1)
  (func (param $addr i32) (param $v v128)
    ;; write lane 0 of $v to $addr
    (v128.store8_lane 0 (local.get $addr) (local.get $v))))
```)md"},
    {"v128.xor", R"md(Bitwise exclusive OR of two 128-bit vectors.

Signature: `(param v128 v128) (result v128)`

Example:

```wat
(module
  (func (param $a v128) (param $b v128) (result v128)
    (v128.xor (local.get $a) (local.get $b))))
```)md"},
}};

// Annotation reference rows, kept apart from the keyword rows so that an annotation name cannot
// collide with a keyword of the same spelling. The keys hold the bare names ("custom", "name"),
// while the examples write them with a leading "@". The same byte ordering applies:
// "metadata.code.branch_hint" sorts before "name" because 'm' < 'n'. The array size 7 must match
// the number of rows written.
constexpr std::array<DocEntry, 7> ANNOTATION_DOCS = {{
    {"custom", R"md(Custom section annotation for embedding arbitrary data.

Allows embedding custom data sections in the WebAssembly binary. The section name is the first string, followed by content bytes.

Example:

```wat
(module
  (@custom "my_section" "arbitrary data here")
  (@custom "version" "1.0.0"))
```)md"},
    {"dylink", R"md(Dynamic linking metadata.

Contains information needed for dynamic linking of WebAssembly modules, including memory and table requirements.

Example:

```wat
(module
  (@dylink
    (mem-info (memory 1 2 4))
    (needed "libfoo.so")))
```)md"},
    {"interface", R"md(Component model interface annotation.

Used in WebAssembly Component Model for defining interfaces and their functions. Part of the WASI (WebAssembly System Interface) ecosystem.

Example:

```wat
(@interface func (export "greet")
  (param "name" string)
  (result string))
```)md"},
    {"metadata.code.branch_hint", R"md(Branch hint metadata for optimization.

Provides hints to the WebAssembly engine about likely branch directions, allowing for better code generation and optimization.

Example:

```wat
(func $likely_true (param $cond i32) (result i32)
  (@metadata.code.branch_hint "\00")  ;; likely false
  (if (result i32) (local.get $cond)
    (then (i32.const 1))
    (else (i32.const 0))))
```)md"},
    {"name", R"md(Custom name section annotation used for debugging and tooling.

Provides human-readable names for functions, locals, globals, and other WebAssembly constructs. Used by debuggers and source mapping tools.

Example:

```wat
(module (@name "my_module")
  (func $add (@name "addition")
    (param $x i32) (param $y i32) (result i32)
    (i32.add (local.get $x) (local.get $y))))
```)md"},
    {"producers", R"md(Records information about tools that produced or processed this module.

Contains producer metadata including:

- `language`: the source language
- `processed-by`: the tools that processed the module
- `sdk`: the SDK used for compilation

Example:

```wat
(module
  (@producers
    (language "Rust" "1.79.0")
    (processed-by "rustc" "1.79.0")
    (sdk "wasi-sdk" "22.0")))
```)md"},
    {"use", R"md(Component model import annotation.

References types or resources from other interfaces in the Component Model.

Example:

```wat
(@use (interface "wasi:filesystem/types")
  (type $descriptor))
```)md"},
}};

namespace {

// Compile-time check that each row's key is strictly greater than the one before it. It is written
// as a constexpr function over a span so that both tables can be checked inside static_assert. It
// uses the same key comparison that lookup_doc's search depends on, so the check and the search
// agree on what "ascending" means.
constexpr bool strictly_ascending(std::span<const DocEntry> table) {
  // Comparing only neighbours is enough, because strict ordering is transitive. A table of zero or
  // one rows skips the loop entirely.
  for (std::size_t i = 1; i < table.size(); ++i) {
    // The test is written as "not less", so equal neighbours also fail. A duplicated key, for
    // example two "i32.add" rows, is rejected just like a row that is out of place. This matters
    // because lookup_doc assumes each key appears at most once.
    if (!(table[i - 1].key < table[i].key)) return false;
  }
  // Reached only when every adjacent pair increases. This includes the empty and single-row cases,
  // which are trivially sorted.
  return true;
}

// Breaks the build when a keyword row is inserted in the wrong place or duplicated. An unsorted
// table would otherwise compile, and lookup_doc would then silently miss keys that are present,
// because the binary search discards the half of the table where the misplaced row sits.
static_assert(strictly_ascending(KEYWORD_DOCS), "KEYWORD_DOCS must be sorted by key bytes");
// Applies the same build-time ordering guarantee to the annotation table, which lookup_doc
// searches with the same algorithm.
static_assert(strictly_ascending(ANNOTATION_DOCS), "ANNOTATION_DOCS must be sorted by key bytes");

}  // namespace

// Finds the markdown for an exact key by binary search and returns none when the key is absent. It
// locates the last row whose key is not greater than the searched key, then tests that row for
// equality. For 640 rows the loop runs 10 times (size 640, 320, 160, 80, 40, 20, 10, 5, 3, 2, 1),
// with one more comparison at the end. The returned view points into the row's own text, so it
// stays valid as long as the table does. The result is correct only for a table sorted with unique
// keys, as the static_asserts guarantee for both tables here.
std::optional<std::string_view> lookup_doc(std::span<const DocEntry> table, std::string_view key) {
  // The searched range is [base, base + size). The last row with key <= the searched key, if one
  // exists, always stays inside this range.
  std::size_t size = table.size();
  // An empty table has no row to compare. Without this early return, the final equality test would
  // index row 0 of a zero-length span.
  if (size == 0) return std::nullopt;
  // The range starts as the whole table. base only ever moves right, onto a row already known to
  // be no greater than the searched key.
  std::size_t base = 0;
  // Each pass shrinks size to its rounded-up half and never lets it reach 0. The loop therefore
  // ends with exactly one candidate row at base.
  while (size > 1) {
    // Because size is at least 2 here, half is at least 1 and strictly below size. This keeps mid
    // inside the current range and guarantees progress on every pass.
    const std::size_t half = size / 2;
    // mid is the first row of the upper part of the range. Its key decides whether the answer lies
    // at or after mid.
    const std::size_t mid = base + half;
    // Only the greater-than test is used. A key at mid that is less than or equal to the searched
    // key moves base to mid, so an exact match becomes the candidate rather than being skipped.
    // Example with keys a, b, c, d and search "bb": mid 2 holds "c" > "bb", so base stays 0 and
    // size becomes 2. Next, mid 1 holds "b", which is not greater, so base becomes 1 and size
    // becomes 1.
    if (!(table[mid].key > key)) base = mid;
    // The new size is size minus half, that is, size divided by two and rounded up. This holds
    // whichever way the comparison went. When base moved to mid, it exactly covers the rows from
    // mid to the old end. When base stayed, it covers at least the rows below mid. In both cases
    // the answer stays inside the range.
    size -= half;
  }
  // The candidate is only the nearest key not above the search, so equality must still be checked.
  // A partial word such as "f32x" lands on "f32.trunc", the last key below it, and yields none
  // rather than the "f32x4" row. In the a, b, c, d example, a search for "bb" ends on "b" and also
  // yields none. A search that sorts before the first key leaves base at 0 and fails here too.
  if (table[base].key == key) return table[base].markdown;
  // The key is not in the table: either it sorts between two rows, or it falls outside the range
  // of all rows.
  return std::nullopt;
}

}  // namespace quarnel
