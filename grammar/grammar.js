/**
 * Tree-sitter grammar of the WebAssembly text format.
 *
 * Node kinds are part of the server's interface: every other component
 * recognises constructs by kind text and child order, so renaming a rule,
 * hiding it or changing the order of its children is a breaking change.
 *
 * No `word` token is declared: keywords and mnemonics are matched by the
 * lexer's longest match, without a word-boundary check.
 */

// Mnemonic word lists; the token kind tells which immediates follow.
const OP_NULLARY = [
  'drop', 'f32.abs', 'f32.add', 'f32.ceil', 'f32.convert_i32_s', 'f32.convert_i32_u',
  'f32.convert_i64_s', 'f32.convert_i64_u', 'f32.copysign', 'f32.demote_f64',
  'f32.div', 'f32.eq', 'f32.floor', 'f32.ge', 'f32.gt', 'f32.le', 'f32.lt', 'f32.max',
  'f32.min', 'f32.mul', 'f32.ne', 'f32.nearest', 'f32.neg', 'f32.reinterpret_i32',
  'f32.sqrt', 'f32.sub', 'f32.trunc', 'f32x4.add', 'f32x4.convert_i32x4_s',
  'f32x4.convert_i32x4_u', 'f32x4.div', 'f32x4.eq', 'f32x4.ge', 'f32x4.gt', 'f32x4.le',
  'f32x4.lt', 'f32x4.max', 'f32x4.min', 'f32x4.mul', 'f32x4.ne', 'f32x4.pmax',
  'f32x4.pmin', 'f32x4.sqrt', 'f32x4.sub', 'f64.abs', 'f64.add', 'f64.ceil',
  'f64.convert_i32_s', 'f64.convert_i32_u', 'f64.convert_i64_s', 'f64.convert_i64_u',
  'f64.copysign', 'f64.div', 'f64.eq', 'f64.floor', 'f64.ge', 'f64.gt', 'f64.le',
  'f64.lt', 'f64.max', 'f64.min', 'f64.mul', 'f64.ne', 'f64.nearest', 'f64.neg',
  'f64.promote_f32', 'f64.reinterpret_i64', 'f64.sqrt', 'f64.sub', 'f64.trunc',
  'f64x2.add', 'f64x2.div', 'f64x2.eq', 'f64x2.ge', 'f64x2.gt', 'f64x2.le', 'f64x2.lt',
  'f64x2.max', 'f64x2.min', 'f64x2.mul', 'f64x2.ne', 'f64x2.pmax', 'f64x2.pmin',
  'f64x2.sqrt', 'f64x2.sub', 'i16x8.add', 'i16x8.add_sat_s', 'i16x8.add_sat_u',
  'i16x8.avgr_s', 'i16x8.avgr_u', 'i16x8.eq', 'i16x8.extadd_pairwise_i8x16_s',
  'i16x8.extadd_pairwise_i8x16_u', 'i16x8.extend_high_i8x16_s',
  'i16x8.extend_high_i8x16_u', 'i16x8.extend_low_i8x16_s', 'i16x8.extend_low_i8x16_u',
  'i16x8.extmul_high_i8x16_s', 'i16x8.extmul_high_i8x16_u', 'i16x8.extmul_low_i8x16_s',
  'i16x8.extmul_low_i8x16_u', 'i16x8.ge_s', 'i16x8.ge_u', 'i16x8.gt_s', 'i16x8.gt_u',
  'i16x8.le_s', 'i16x8.le_u', 'i16x8.lt_s', 'i16x8.lt_u', 'i16x8.max_s', 'i16x8.max_u',
  'i16x8.min_s', 'i16x8.min_u', 'i16x8.mul', 'i16x8.narrow_i32x4_s',
  'i16x8.narrow_i32x4_u', 'i16x8.ne', 'i16x8.q15mulr_sat_s', 'i16x8.shl',
  'i16x8.shr_s', 'i16x8.shr_u', 'i16x8.sub', 'i16x8.sub_sat_s', 'i16x8.sub_sat_u',
  'i16x8.widen_high_i8x16_s', 'i16x8.widen_high_i8x16_u', 'i16x8.widen_low_i8x16_s',
  'i16x8.widen_low_i8x16_u', 'i32.add', 'i32.and', 'i32.clz', 'i32.ctz', 'i32.div_s',
  'i32.div_u', 'i32.eq', 'i32.eqz', 'i32.extend16_s', 'i32.extend8_s', 'i32.ge_s',
  'i32.ge_u', 'i32.gt_s', 'i32.gt_u', 'i32.le_s', 'i32.le_u', 'i32.lt_s', 'i32.lt_u',
  'i32.mul', 'i32.ne', 'i32.or', 'i32.popcnt', 'i32.reinterpret_f32', 'i32.rem_s',
  'i32.rem_u', 'i32.rotl', 'i32.rotr', 'i32.shl', 'i32.shr_s', 'i32.shr_u', 'i32.sub',
  'i32.trunc_f32_s', 'i32.trunc_f32_u', 'i32.trunc_f64_s', 'i32.trunc_f64_u',
  'i32.trunc_sat_f32_s', 'i32.trunc_sat_f32_u', 'i32.trunc_sat_f64_s',
  'i32.trunc_sat_f64_u', 'i32.wrap_i64', 'i32.xor', 'i32x4.add', 'i32x4.add_sat_s',
  'i32x4.add_sat_u', 'i32x4.avgr_s', 'i32x4.avgr_u', 'i32x4.dot_i16x8_s', 'i32x4.eq',
  'i32x4.extadd_pairwise_i16x8_s', 'i32x4.extadd_pairwise_i16x8_u',
  'i32x4.extend_high_i16x8_s', 'i32x4.extend_high_i16x8_u', 'i32x4.extend_low_i16x8_s',
  'i32x4.extend_low_i16x8_u', 'i32x4.extmul_high_i16x8_s', 'i32x4.extmul_high_i16x8_u',
  'i32x4.extmul_low_i16x8_s', 'i32x4.extmul_low_i16x8_u', 'i32x4.ge_s', 'i32x4.ge_u',
  'i32x4.gt_s', 'i32x4.gt_u', 'i32x4.le_s', 'i32x4.le_u', 'i32x4.lt_s', 'i32x4.lt_u',
  'i32x4.max_s', 'i32x4.max_u', 'i32x4.min_s', 'i32x4.min_u', 'i32x4.mul', 'i32x4.ne',
  'i32x4.shl', 'i32x4.shr_s', 'i32x4.shr_u', 'i32x4.sub', 'i32x4.sub_sat_s',
  'i32x4.sub_sat_u', 'i32x4.trunc_sat_f32x4_s', 'i32x4.trunc_sat_f32x4_u',
  'i32x4.trunc_sat_f64x2_s_zero', 'i32x4.trunc_sat_f64x2_u_zero',
  'i32x4.widen_high_i16x8_s', 'i32x4.widen_high_i16x8_u', 'i32x4.widen_low_i16x8_s',
  'i32x4.widen_low_i16x8_u', 'i64.add', 'i64.and', 'i64.clz', 'i64.ctz', 'i64.div_s',
  'i64.div_u', 'i64.eq', 'i64.eqz', 'i64.extend16_s', 'i64.extend32_s',
  'i64.extend8_s', 'i64.extend_i32_s', 'i64.extend_i32_u', 'i64.ge_s', 'i64.ge_u',
  'i64.gt_s', 'i64.gt_u', 'i64.le_s', 'i64.le_u', 'i64.lt_s', 'i64.lt_u', 'i64.mul',
  'i64.ne', 'i64.or', 'i64.popcnt', 'i64.reinterpret_f64', 'i64.rem_s', 'i64.rem_u',
  'i64.rotl', 'i64.rotr', 'i64.shl', 'i64.shr_s', 'i64.shr_u', 'i64.sub',
  'i64.trunc_f32_s', 'i64.trunc_f32_u', 'i64.trunc_f64_s', 'i64.trunc_f64_u',
  'i64.trunc_sat_f32_s', 'i64.trunc_sat_f32_u', 'i64.trunc_sat_f64_s',
  'i64.trunc_sat_f64_u', 'i64.xor', 'i64x2.add', 'i64x2.eq',
  'i64x2.extend_high_i32x4_s', 'i64x2.extend_high_i32x4_u', 'i64x2.extend_low_i32x4_s',
  'i64x2.extend_low_i32x4_u', 'i64x2.extmul_high_i32x4_s', 'i64x2.extmul_high_i32x4_u',
  'i64x2.extmul_low_i32x4_s', 'i64x2.extmul_low_i32x4_u', 'i64x2.ge_s', 'i64x2.gt_s',
  'i64x2.le_s', 'i64x2.lt_s', 'i64x2.mul', 'i64x2.ne', 'i64x2.shl', 'i64x2.shr_s',
  'i64x2.shr_u', 'i64x2.sub', 'i8x16.add', 'i8x16.add_sat_s', 'i8x16.add_sat_u',
  'i8x16.avgr_s', 'i8x16.avgr_u', 'i8x16.eq', 'i8x16.ge_s', 'i8x16.ge_u', 'i8x16.gt_s',
  'i8x16.gt_u', 'i8x16.le_s', 'i8x16.le_u', 'i8x16.lt_s', 'i8x16.lt_u', 'i8x16.max_s',
  'i8x16.max_u', 'i8x16.min_s', 'i8x16.min_u', 'i8x16.mul', 'i8x16.narrow_i16x8_s',
  'i8x16.narrow_i16x8_u', 'i8x16.ne', 'i8x16.popcnt', 'i8x16.shl', 'i8x16.shr_s',
  'i8x16.shr_u', 'i8x16.sub', 'i8x16.sub_sat_s', 'i8x16.sub_sat_u', 'i8x16.swizzle',
  'nop', 'ref.as_non_null', 'ref.is_null', 'return', 'unreachable', 'v128.and', 'v128.andnot',
  'v128.any_true', 'v128.bitselect', 'v128.not', 'v128.or', 'v128.xor',
];

// Atomic memory accesses: their tokens have the kind `op_nullary` as well, but
// they take a memory argument like the plain loads and stores.
const OP_ATOMIC_MEMARG = [
  'i32.atomic.load', 'i32.atomic.load16_u', 'i32.atomic.load8_u', 'i32.atomic.rmw.add',
  'i32.atomic.rmw.and', 'i32.atomic.rmw.cmpxchg', 'i32.atomic.rmw.or',
  'i32.atomic.rmw.sub', 'i32.atomic.rmw.xchg', 'i32.atomic.rmw.xor',
  'i32.atomic.rmw16.add_u', 'i32.atomic.rmw16.and_u', 'i32.atomic.rmw16.cmpxchg_u',
  'i32.atomic.rmw16.or_u', 'i32.atomic.rmw16.sub_u', 'i32.atomic.rmw16.xchg_u',
  'i32.atomic.rmw16.xor_u', 'i32.atomic.rmw8.add_u', 'i32.atomic.rmw8.and_u',
  'i32.atomic.rmw8.cmpxchg_u', 'i32.atomic.rmw8.or_u', 'i32.atomic.rmw8.sub_u',
  'i32.atomic.rmw8.xchg_u', 'i32.atomic.rmw8.xor_u', 'i32.atomic.store',
  'i32.atomic.store16', 'i32.atomic.store8', 'i64.atomic.load', 'i64.atomic.load16_u',
  'i64.atomic.load32_u', 'i64.atomic.load8_u', 'i64.atomic.rmw.add',
  'i64.atomic.rmw.and', 'i64.atomic.rmw.cmpxchg', 'i64.atomic.rmw.or',
  'i64.atomic.rmw.sub', 'i64.atomic.rmw.xchg', 'i64.atomic.rmw.xor',
  'i64.atomic.rmw16.add_u', 'i64.atomic.rmw16.and_u', 'i64.atomic.rmw16.cmpxchg_u',
  'i64.atomic.rmw16.or_u', 'i64.atomic.rmw16.sub_u', 'i64.atomic.rmw16.xchg_u',
  'i64.atomic.rmw16.xor_u', 'i64.atomic.rmw32.add_u', 'i64.atomic.rmw32.and_u',
  'i64.atomic.rmw32.cmpxchg_u', 'i64.atomic.rmw32.or_u', 'i64.atomic.rmw32.sub_u',
  'i64.atomic.rmw32.xchg_u', 'i64.atomic.rmw32.xor_u', 'i64.atomic.rmw8.add_u',
  'i64.atomic.rmw8.and_u', 'i64.atomic.rmw8.cmpxchg_u', 'i64.atomic.rmw8.or_u',
  'i64.atomic.rmw8.sub_u', 'i64.atomic.rmw8.xchg_u', 'i64.atomic.rmw8.xor_u',
  'i64.atomic.store', 'i64.atomic.store16', 'i64.atomic.store32', 'i64.atomic.store8',
  'memory.atomic.notify', 'memory.atomic.wait32', 'memory.atomic.wait64',
];

const OP_INDEX = [
  'br', 'br_if', 'br_on_non_null', 'br_on_null', 'call', 'global.get', 'global.set',
  'local.get', 'local.set', 'local.tee', 'return_call',
];

const OP_INDEX_OPT = [
  'memory.grow', 'memory.size',
];

const OP_INDEX_OPT_OFFSET_OPT_ALIGN_OPT = [
  'f32.load', 'f32.store', 'f64.load', 'f64.store', 'i32.load', 'i32.load16_s',
  'i32.load16_u', 'i32.load8_s', 'i32.load8_u', 'i32.store', 'i32.store16',
  'i32.store8', 'i64.load', 'i64.load16_s', 'i64.load16_u', 'i64.load32_s',
  'i64.load32_u', 'i64.load8_s', 'i64.load8_u', 'i64.store', 'i64.store16',
  'i64.store32', 'i64.store8',
];

const OP_SIMD_OFFSET_OPT_ALIGN_OPT = [
  'f32x4.abs', 'f32x4.ceil', 'f32x4.demote_f64x2_zero', 'f32x4.floor', 'f32x4.nearest',
  'f32x4.neg', 'f32x4.splat', 'f32x4.trunc', 'f64x2.abs', 'f64x2.ceil',
  'f64x2.convert_low_i32x4_s', 'f64x2.convert_low_i32x4_u', 'f64x2.floor',
  'f64x2.nearest', 'f64x2.neg', 'f64x2.promote_low_f32x4', 'f64x2.splat',
  'f64x2.trunc', 'i16x8.abs', 'i16x8.all_true', 'i16x8.any_true', 'i16x8.bitmask',
  'i16x8.load8x8_s', 'i16x8.load8x8_u', 'i16x8.neg', 'i16x8.splat', 'i32x4.abs',
  'i32x4.all_true', 'i32x4.any_true', 'i32x4.bitmask', 'i32x4.load16x4_s',
  'i32x4.load16x4_u', 'i32x4.neg', 'i32x4.splat', 'i64x2.abs', 'i64x2.all_true',
  'i64x2.bitmask', 'i64x2.load32x2_s', 'i64x2.load32x2_u', 'i64x2.neg', 'i64x2.splat',
  'i8x16.abs', 'i8x16.all_true', 'i8x16.any_true', 'i8x16.bitmask', 'i8x16.neg',
  'i8x16.splat', 'v128.load', 'v128.load16_splat', 'v128.load16x4_s',
  'v128.load16x4_u', 'v128.load32_splat', 'v128.load32_zero', 'v128.load32x2_s',
  'v128.load32x2_u', 'v128.load64_splat', 'v128.load64_zero', 'v128.load8_splat',
  'v128.load8x8_s', 'v128.load8x8_u', 'v128.store', 'v16x8.load_splat',
  'v32x4.load_splat', 'v64x2.load_splat', 'v8x16.load_splat',
];

const OP_SIMD_LANE_MEMARG = [
  'v128.load16_lane', 'v128.load32_lane', 'v128.load64_lane', 'v128.load8_lane',
  'v128.store16_lane', 'v128.store32_lane', 'v128.store64_lane', 'v128.store8_lane',
];

const SHAPES = ['i8x16', 'i16x8', 'i32x4', 'i64x2', 'f32x4', 'f64x2'];

// Lane count of each `v128.const` shape and whether its lanes are floats.
const CONST_SHAPES = [
  ['i8x16', 16, false], ['i16x8', 8, false], ['i32x4', 4, false],
  ['i64x2', 2, false], ['f32x4', 4, true], ['f64x2', 2, true],
];

// A digit run with single underscores between digits.
const NUM = /[0-9](_?[0-9])*/;
const HEXNUM = /[0-9a-fA-F](_?[0-9a-fA-F])*/;

// Printable ASCII except space, '"', '(', ')', ',', ';', '[', ']', '{', '}'.
const ID_CHAR = /[!#-'*+\--:<-Z\\^-z|~]/;

// The block-type prefix shared by structured instructions: an optional type
// use, then anonymous parameter groups, then result groups.
const block_type = ($) => [
  optional($.type_use),
  repeat($.func_type_params_many),
  repeat($.func_type_results),
];

// The address type of a memory or table: `i64` makes it 64-bit; an explicit
// `i32`, the default, is the number type's own token.
const memory_address_type = ($) => choice($.memory64_type, $.num_type_i32);
const table_address_type = ($) => choice($.table64_type, $.num_type_i32);

// Call-indirect head shared by the flat, list-final and folded forms.
const call_indirect_head = ($) => [
  choice('call_indirect', 'return_call_indirect'),
  optional($.index),
  ...block_type($),
];

// `alias` of a SIMD mnemonic piece to the common `instr_name` kind.
const piece = ($, text) => alias(text, $.instr_name);
const immediate_piece = ($, text) => alias(token.immediate(text), $.instr_name);

module.exports = grammar({
  name: 'wat',

  extras: ($) => [
    /[\t-\r \u00A0\u200B\u2060\uFEFF]/,
    $.comment_line,
    $.comment_block,
    $.annotation,
  ],

  externals: ($) => [
    $.comment_block,
    $.comment_block_annot,
    $.annotation,
  ],

  // A "(" after `select` or `let` may open one of their own groups or the
  // next folded instruction; the parser tries both. So does a flat
  // call-indirect in a list: whether it takes the next instruction can depend
  // on tokens far ahead (a chain of calls that ends the list).
  // The instruction families and the heap-type operand are written as rules
  // of their own for reading's sake only: inlined, they make no node of
  // their own (a hidden node per instruction otherwise).
  inline: ($) => [
    $._instruction_mvp,
    $._instruction_simd,
    $._instruction_bulk,
    $._instruction_ref,
    $._instruction_atomic,
    $._instruction_gc,
    $._instruction_exception,
    $._heap_type_or_ref,
  ],

  conflicts: ($) => [
    [$.op_select],
    [$.op_let],
    [$.instr_call, $.instr_list_call],
  ],

  rules: {
    // A document is one or more modules, bare module fields, or a test
    // script: modules and script commands in any order.
    ROOT: ($) => optional(choice(
      repeat1(choice(
        $.module, $.script_module, $.script_register, $.script_action, $.script_assertion,
      )),
      repeat1($.module_field),
    )),

    // "definition" (of a script) defines the module without instantiating it.
    module: ($) => seq(
      '(', 'module', optional('definition'), optional(field('identifier', $.identifier)),
      repeat($.module_field), ')',
    ),

    // ---------------------------------------------------------------- scripts

    // A module of a script that is not written as fields: its binary
    // encoding or its text in strings, or an instance of a module definition
    // (the instance's name, then the definition's).
    script_module: ($) => seq(
      '(', 'module',
      choice(
        seq(
          optional('definition'), optional(field('identifier', $.identifier)),
          choice(seq('binary', repeat($.string)), seq('quote', repeat($.quote_string))),
        ),
        seq('instance', optional(seq(field('identifier', $.identifier), optional($.identifier)))),
      ),
      ')',
    ),

    // A piece of a quoted module's text: one token, so that what the text
    // holds ("(;", "(@") is never read as a comment or an annotation. It
    // ends on its line.
    quote_string: ($) => token(seq('"', repeat(choice(/[^"\\\n\r]/, /\\[^\n\r]/)), '"')),

    script_register: ($) => seq('(', 'register', $.name, optional($.identifier), ')'),

    // The export of the named module, or of the last module before it.
    script_action: ($) => seq(
      '(',
      choice(
        seq('invoke', optional($.identifier), $.name, repeat($.script_value)),
        seq('get', optional($.identifier), $.name),
      ),
      ')',
    ),

    script_assertion: ($) => seq(
      '(',
      choice(
        seq('assert_return', $.script_action, repeat($.script_value)),
        seq('assert_trap', choice($.script_action, $.module, $.script_module), $.string),
        seq('assert_exhaustion', $.script_action, $.string),
        seq('assert_exception', $.script_action),
        seq(
          choice(
            'assert_invalid', 'assert_malformed', 'assert_unlinkable', 'assert_uninstantiable',
            'assert_invalid_custom', 'assert_malformed_custom',
          ),
          choice($.module, $.script_module), $.string,
        ),
      ),
      ')',
    ),

    // An argument of an action, or a result an assertion expects: a
    // constant, a pattern ("nan:canonical", "nan:arithmetic", a reference
    // of a kind, v128 lanes of either), or a choice of results.
    script_value: ($) => seq(
      '(',
      choice(
        $.op_const,
        $.op_simd_const,
        seq('ref.null', optional(choice($.index, $.ref_kind, $.ref_type))),
        seq(choice('ref.extern', 'ref.host'), optional($.nat)),
        seq('ref.func', optional($.index)),
        'ref.struct', 'ref.array', 'ref.i31', 'ref.eq', 'ref.any', 'ref.exn',
        seq('either', repeat1($.script_value)),
      ),
      ')',
    ),

    module_field: ($) => choice(
      $.module_field_type,
      $.module_field_rec,
      $.module_field_import,
      $.module_field_func,
      $.module_field_table,
      $.module_field_memory,
      $.module_field_global,
      $.module_field_export,
      $.module_field_start,
      $.module_field_elem,
      $.module_field_data,
      $.module_field_tag,
    ),

    // ---------------------------------------------------------------- fields

    module_field_type: ($) => seq(
      '(', 'type', optional(field('identifier', $.identifier)), $.type_field, ')',
    ),

    module_field_rec: ($) => seq(
      '(', 'rec',
      repeat(seq(
        '(', 'type', optional(field('identifier', $.identifier)), $.type_field, ')',
      )),
      ')',
    ),

    module_field_import: ($) => seq(
      '(', 'import', $.name, $.name, $.import_desc, ')',
    ),

    module_field_func: ($) => seq(
      '(', 'func', optional(field('identifier', $.identifier)),
      repeat($.export),
      optional($.import),
      optional($.type_use),
      repeat($.func_type_params),
      repeat($.func_type_results),
      repeat($.func_locals),
      optional($.instr_list),
      ')',
    ),

    module_field_table: ($) => seq(
      '(', 'table', optional(field('identifier', $.identifier)),
      repeat($.export),
      choice($.table_fields_elem, $.table_fields_type),
      ')',
    ),

    module_field_memory: ($) => seq(
      '(', 'memory', optional(field('identifier', $.identifier)),
      repeat($.export),
      choice($.memory_fields_data, $.memory_fields_type),
      ')',
    ),

    module_field_global: ($) => seq(
      '(', 'global', optional(field('identifier', $.identifier)),
      repeat($.export),
      optional($.import),
      $.global_type,
      repeat($.instr),
      ')',
    ),

    module_field_export: ($) => seq('(', 'export', $.name, $.export_desc, ')'),

    module_field_start: ($) => seq('(', 'start', $.index, ')'),

    module_field_elem: ($) => seq(
      '(', 'elem',
      choice(
        // passive or declarative
        seq(optional($.index), optional('declare'), $.elem_list),
        // active
        seq(
          optional($.index), optional($.table_use), $.offset,
          choice($.elem_list, repeat($.index)),
        ),
      ),
      ')',
    ),

    module_field_data: ($) => seq(
      '(', 'data', optional($.index),
      optional(seq(optional($.memory_use), $.offset)),
      repeat($.string),
      ')',
    ),

    module_field_tag: ($) => seq(
      '(', 'tag', optional(field('identifier', $.identifier)),
      repeat($.export),
      optional($.import),
      optional($.type_use),
      repeat($.func_type_params),
      repeat($.func_type_results),
      ')',
    ),

    // ------------------------------------------ field bodies, imports, exports

    // The initial value is a constant expression: flat instructions, folded
    // ones or both, directly under the node (no `instr_list`), as a global's.
    table_fields_type: ($) => seq(optional($.import), $.table_type, repeat($.instr)),

    table_fields_elem: ($) => seq(
      optional(table_address_type($)), $.ref_type,
      '(', 'elem', choice(repeat1($.elem_expr), repeat($.index)), ')',
    ),

    memory_fields_type: ($) => seq(optional($.import), $.memory_type),

    memory_fields_data: ($) => seq(
      optional(memory_address_type($)), '(', 'data', repeat($.string), ')',
    ),

    import: ($) => seq('(', 'import', $.name, $.name, ')'),

    export: ($) => seq('(', 'export', $.name, ')'),

    import_desc: ($) => choice(
      $.import_desc_func_type,
      $.import_desc_type_use,
      $.import_desc_global_type,
      $.import_desc_memory_type,
      $.import_desc_table_type,
      $.import_desc_tag_type,
    ),

    import_desc_func_type: ($) => seq(
      '(', 'func', optional($.identifier), repeat($.func_type), ')',
    ),

    import_desc_type_use: ($) => seq(
      '(', 'func', optional($.identifier), $.type_use,
      repeat($.func_type_params),
      repeat($.func_type_results),
      ')',
    ),

    import_desc_global_type: ($) => seq(
      '(', 'global', optional($.identifier), $.global_type, ')',
    ),

    import_desc_memory_type: ($) => seq(
      '(', 'memory', optional($.identifier), $.memory_type, ')',
    ),

    import_desc_table_type: ($) => seq(
      '(', 'table', optional($.identifier), $.table_type, ')',
    ),

    import_desc_tag_type: ($) => seq(
      '(', 'tag', optional($.identifier),
      optional($.type_use),
      repeat($.func_type_params),
      repeat($.func_type_results),
      ')',
    ),

    export_desc: ($) => choice(
      $.export_desc_func,
      $.export_desc_global,
      $.export_desc_memory,
      $.export_desc_table,
      $.export_desc_tag,
    ),

    export_desc_func: ($) => seq('(', 'func', $.index, ')'),
    export_desc_global: ($) => seq('(', 'global', $.index, ')'),
    export_desc_memory: ($) => seq('(', 'memory', $.index, ')'),
    export_desc_table: ($) => seq('(', 'table', $.index, ')'),
    export_desc_tag: ($) => seq('(', 'tag', $.index, ')'),

    // -------------------------------------------------------------- segments

    elem_list: ($) => choice(
      seq($.elem_kind, repeat($.index)),
      seq($.ref_type, repeat($.elem_expr)),
    ),

    elem_kind: ($) => 'func',

    elem_expr: ($) => choice($.elem_expr_expr, $.elem_expr_item),

    elem_expr_expr: ($) => $.expr,

    elem_expr_item: ($) => seq('(', 'item', repeat($.instr), ')'),

    offset: ($) => choice($.offset_const_expr, $.offset_expr),

    offset_const_expr: ($) => seq('(', 'offset', repeat($.instr), ')'),

    offset_expr: ($) => $.expr,

    table_use: ($) => seq('(', 'table', $.index, ')'),

    memory_use: ($) => seq('(', 'memory', $.index, ')'),

    // ------------------------------------------------------ type definitions

    type_field: ($) => choice(
      seq('(', 'func', repeat($.func_type), ')'),
      $.sub_type,
      $.struct_type,
      $.array_type,
    ),

    sub_type: ($) => seq(
      '(', 'sub', optional('final'), optional($.index), $.def_type, ')',
    ),

    def_type: ($) => choice(
      seq('(', 'func', repeat($.func_type), ')'),
      $.struct_type,
      $.array_type,
    ),

    struct_type: ($) => seq('(', 'struct', repeat($.field_type), ')'),

    field_type: ($) => seq(
      '(', 'field', optional(field('identifier', $.identifier)),
      repeat($.storage_type), ')',
    ),

    array_type: ($) => seq('(', 'array', $.storage_type, ')'),

    storage_type: ($) => choice($.packed_type, $.mut_storage_type, $.value_type),

    mut_storage_type: ($) => seq(
      '(', 'mut', choice($.packed_type, $.value_type), ')',
    ),

    packed_type: ($) => choice('i8', 'i16'),

    // --------------------------------------- signatures, locals and type uses

    type_use: ($) => seq('(', 'type', $.index, ')'),

    func_type: ($) => choice($.func_type_params, $.func_type_results),

    func_type_params: ($) => choice($.func_type_params_many, $.func_type_params_one),

    func_type_params_many: ($) => seq('(', 'param', repeat($.value_type), ')'),

    func_type_params_one: ($) => seq('(', 'param', $.identifier, $.value_type, ')'),

    func_type_results: ($) => seq('(', 'result', repeat($.value_type), ')'),

    func_locals: ($) => choice($.func_locals_many, $.func_locals_one),

    func_locals_many: ($) => seq('(', 'local', repeat($.value_type), ')'),

    func_locals_one: ($) => seq('(', 'local', $.identifier, $.value_type, ')'),

    // ------------------------------ value, reference, table, memory, global

    value_type: ($) => choice($.value_type_num_type, $.value_type_ref_type),

    value_type_num_type: ($) => choice(
      $.num_type_i32,
      $.num_type_i64,
      $.num_type_f32,
      $.num_type_f64,
      $.num_type_v128,
    ),

    num_type_i32: ($) => 'i32',
    num_type_i64: ($) => 'i64',
    num_type_f32: ($) => 'f32',
    num_type_f64: ($) => 'f64',
    num_type_v128: ($) => 'v128',

    value_type_ref_type: ($) => $.ref_type,

    ref_type: ($) => choice(
      $.ref_type_funcref,
      $.ref_type_externref,
      $.ref_type_ref,
      'anyref',
      'i31ref',
      'structref',
      'arrayref',
      'eqref',
      'nullref',
      'nullfuncref',
      'nullexternref',
      'exnref',
      'nullexnref',
    ),

    ref_type_funcref: ($) => 'funcref',

    ref_type_externref: ($) => 'externref',

    ref_type_ref: ($) => seq(
      '(', 'ref', optional('null'), choice($.index, $.ref_kind), ')',
    ),

    ref_kind: ($) => choice(
      'func', 'extern', 'struct', 'array', 'i31', 'any', 'eq', 'null',
      'none', 'noextern', 'nofunc', 'exn', 'noexn',
    ),

    global_type: ($) => choice($.global_type_imm, $.global_type_mut),

    global_type_imm: ($) => $.value_type,

    global_type_mut: ($) => seq('(', 'mut', $.value_type, ')'),

    limits: ($) => seq($.nat, optional($.nat), optional($.share)),

    share: ($) => token(choice('shared', 'unshared')),

    memory_type: ($) => seq(optional(memory_address_type($)), $.limits),

    memory64_type: ($) => 'i64',

    table_type: ($) => seq(optional(table_address_type($)), $.limits, $.ref_type),

    table64_type: ($) => 'i64',

    // ------------------------------------------------------ instruction lists

    instr_list: ($) => repeat1(choice($.instr, $.instr_list_call)),

    instr: ($) => choice($.instr_plain, $.instr_block, $.instr_call, $.expr),

    instr_block: ($) => choice(
      $.block_block,
      $.block_loop,
      $.block_if,
      $.block_try_table,
      $.block_try,
    ),

    // A flat call-indirect takes the instruction that follows it ...
    instr_call: ($) => prec.dynamic(1, seq(...call_indirect_head($), $.instr)),

    // ... unless it has none to take: nothing follows it in its list, or only
    // such calls, the last of which ends the list. The parser tries both
    // readings; the one in which more calls take an instruction wins.
    instr_list_call: ($) => seq(...call_indirect_head($)),

    // -------------------------------------------- flat structured instructions

    block_block: ($) => seq(
      'block', optional($.identifier), ...block_type($),
      optional($.instr_list), 'end', optional($.identifier),
    ),

    block_loop: ($) => seq(
      'loop', optional($.identifier), ...block_type($),
      optional($.instr_list), 'end', optional($.identifier),
    ),

    block_if: ($) => seq(
      'if', optional($.identifier), ...block_type($),
      optional($.instr_list),
      optional(seq('else', optional($.identifier), optional($.instr_list))),
      'end', optional($.identifier),
    ),

    block_try_table: ($) => seq(
      'try_table', optional($.identifier), ...block_type($),
      repeat($.catch_clause),
      optional($.instr_list), 'end', optional($.identifier),
    ),

    block_try: ($) => seq(
      'try', optional($.identifier), ...block_type($),
      optional($.instr_list),
      repeat(choice(
        seq('catch', $.index, optional($.instr_list)),
        seq('catch_all', optional($.instr_list)),
      )),
      optional(seq('delegate', $.index)),
      'end', optional($.identifier),
    ),

    catch_clause: ($) => choice(
      seq('(', choice('catch', 'catch_ref'), $.index, $.index, ')'),
      seq('(', choice('catch_all', 'catch_all_ref'), $.index, ')'),
    ),

    // ------------------------------------------------------ folded expressions

    expr: ($) => seq('(', $.expr1, ')'),

    expr1: ($) => choice(
      $.expr1_plain,
      $.expr1_call,
      $.expr1_block,
      $.expr1_loop,
      $.expr1_if,
      $.expr1_try_table,
      $.expr1_try,
    ),

    expr1_plain: ($) => seq($.instr_plain, repeat($.expr)),

    expr1_call: ($) => seq(...call_indirect_head($), repeat($.expr)),

    expr1_block: ($) => seq(
      'block', optional($.identifier), ...block_type($), optional($.instr_list),
    ),

    expr1_loop: ($) => seq(
      'loop', optional($.identifier), ...block_type($), optional($.instr_list),
    ),

    expr1_if: ($) => seq('if', optional($.identifier), $.if_block),

    if_block: ($) => seq(
      ...block_type($),
      repeat($.expr),
      '(', 'then', optional($.instr_list), ')',
      optional(seq('(', 'else', optional($.instr_list), ')')),
    ),

    expr1_try_table: ($) => seq(
      'try_table', optional($.identifier), ...block_type($),
      repeat($.catch_clause),
      optional($.instr_list),
    ),

    expr1_try: ($) => seq(
      'try', optional($.identifier), ...block_type($),
      $.try_do_clause,
      optional(choice(
        seq(repeat1($.try_catch_clause), optional($.try_catch_all_clause)),
        $.try_catch_all_clause,
        $.try_delegate_clause,
      )),
    ),

    try_do_clause: ($) => seq('(', 'do', optional($.instr_list), ')'),

    try_catch_clause: ($) => seq('(', 'catch', $.index, optional($.instr_list), ')'),

    try_catch_all_clause: ($) => seq('(', 'catch_all', optional($.instr_list), ')'),

    try_delegate_clause: ($) => seq('(', 'delegate', $.index, ')'),

    // ------------------------------------------------------ plain instructions

    instr_plain: ($) => choice(
      $._instruction_mvp,
      $._instruction_simd,
      $._instruction_bulk,
      $._instruction_ref,
      $._instruction_atomic,
      $._instruction_gc,
      $._instruction_exception,
      $._instruction_relaxed_simd,
    ),

    _instruction_mvp: ($) => choice(
      $.op_nullary,
      seq($.op_index, $.index),
      seq($.op_index_opt, optional($.index)),
      seq(
        $.op_index_opt_offset_opt_align_opt,
        optional($.index), optional($.offset_value), optional($.align_value),
      ),
      seq('br_table', repeat1($.index)),
      $.op_const,
      $.op_select,
    ),

    _instruction_simd: ($) => choice(
      seq(
        $.op_simd_offset_opt_align_opt,
        optional($.index), optional($.offset_value), optional($.align_value),
      ),
      seq(
        $.op_simd_lane_memarg,
        optional($.index), optional($.offset_value), optional($.align_value),
        $.int,
      ),
      $.op_simd_const,
      $.op_simd_lane,
    ),

    _instruction_bulk: ($) => choice(
      seq('memory.init', optional($.index), $.index),
      seq('memory.copy', optional($.index), optional($.index)),
      seq('memory.fill', optional($.index)),
      seq('data.drop', $.index),
      seq('elem.drop', $.index),
      $.op_table_copy,
      $.op_table_init,
    ),

    _instruction_ref: ($) => choice(
      seq(
        choice('table.get', 'table.set', 'table.size', 'table.grow', 'table.fill'),
        optional($.index),
      ),
      seq('ref.null', choice($.index, $.ref_kind, $.ref_type)),
      seq('ref.func', $.index),
      seq('ref.extern', $.nat),
      $.op_func_bind,
      $.op_let,
    ),

    // Atomic loads, stores, read-modify-write, wait and notify keep the kind
    // `op_nullary` of their words and take an optional memory index, offset
    // and alignment in the order of the plain loads and stores; the fence
    // takes nothing.
    _instruction_atomic: ($) => choice(
      'atomic.fence',
      seq(
        alias(token(choice(...OP_ATOMIC_MEMARG)), $.op_nullary),
        optional($.index), optional($.offset_value), optional($.align_value),
      ),
    ),

    _instruction_gc: ($) => choice(
      seq(
        choice(
          'struct.new', 'struct.new_default', 'array.new', 'array.new_default',
          'array.get', 'array.get_s', 'array.get_u', 'array.set', 'array.fill',
          'call_ref', 'return_call_ref',
        ),
        $.index,
      ),
      seq(
        choice(
          'struct.get', 'struct.get_s', 'struct.get_u', 'struct.set',
          'array.new_data', 'array.new_elem', 'array.copy', 'array.init_data',
          'array.init_elem',
        ),
        $.index, $.index,
      ),
      seq('array.new_fixed', $.index, $.nat),
      seq(choice('ref.test', 'ref.cast', 'ref.cast_null'), $._heap_type_or_ref),
      seq(
        choice('br_on_cast', 'br_on_cast_fail'),
        $.index, $._heap_type_or_ref, $._heap_type_or_ref,
      ),
      'array.len',
      'ref.eq',
      'ref.i31',
      'i31.get_s',
      'i31.get_u',
      'any.convert_extern',
      'extern.convert_any',
    ),

    _instruction_exception: ($) => choice(
      seq('throw', $.index),
      seq('rethrow', $.index),
      'throw_ref',
    ),

    _heap_type_or_ref: ($) => choice(
      $.index,
      $.ref_kind,
      $.ref_type_ref,
      'anyref', 'funcref', 'externref', 'i31ref', 'structref', 'arrayref',
      'eqref', 'nullref', 'nullfuncref', 'nullexternref', 'exnref', 'nullexnref',
    ),

    _instruction_relaxed_simd: ($) => token(seq(
      choice(...SHAPES), '.relaxed_', /[0-9A-Za-z_]+/,
    )),

    op_const: ($) => choice(seq($.pat01, $.int), seq($.pat00, $.float)),

    op_select: ($) => seq('select', repeat($.func_type_results)),

    op_table_copy: ($) => seq('table.copy', optional(seq($.index, $.index))),

    op_table_init: ($) => seq('table.init', optional($.index), $.index),

    // Always tries the type group after a "(", so a folded operand directly
    // after `func.bind` needs the group first.
    op_func_bind: ($) => prec.right(seq(
      'func.bind', optional(seq('(', 'type', $.index, ')')),
    )),

    op_let: ($) => seq(
      'let', optional($.index),
      repeat($.func_type_params),
      repeat($.func_type_results),
      repeat($.func_locals),
    ),

    // ------------------------------------ SIMD constant, lane and shuffle forms

    op_simd_const: ($) => seq(
      piece($, 'v128.const'),
      choice(...CONST_SHAPES.map(([shape, lanes, is_float]) => seq(
        alias(shape, $.lane_type),
        ...Array(lanes).fill(is_float ? $.float : $.int),
      ))),
    ),

    op_simd_lane: ($) => choice(
      seq(
        piece($, 'i8x16'), immediate_piece($, '.shuffle'),
        ...Array(16).fill($.int),
      ),
      seq(
        choice(piece($, 'i8x16'), piece($, 'i16x8')),
        immediate_piece($, '.'), immediate_piece($, 'extract_lane'),
        immediate_piece($, '_'), alias(token(choice('s', 'u')), $.instr_name),
        $.int,
      ),
      seq(
        choice(...['i32x4', 'i64x2', 'f32x4', 'f64x2'].map((s) => piece($, s))),
        immediate_piece($, '.'), immediate_piece($, 'extract_lane'),
        $.int,
      ),
      seq(
        choice(...SHAPES.map((s) => piece($, s))),
        immediate_piece($, '.'), immediate_piece($, 'replace_lane'),
        $.int,
      ),
    ),

    // ------------------------------------------------------------- mnemonics

    op_nullary: ($) => token(choice(...OP_NULLARY)),
    op_index: ($) => token(choice(...OP_INDEX)),
    op_index_opt: ($) => token(choice(...OP_INDEX_OPT)),
    op_index_opt_offset_opt_align_opt: ($) => token(choice(...OP_INDEX_OPT_OFFSET_OPT_ALIGN_OPT)),
    op_simd_offset_opt_align_opt: ($) => token(choice(...OP_SIMD_OFFSET_OPT_ALIGN_OPT)),
    op_simd_lane_memarg: ($) => token(choice(...OP_SIMD_LANE_MEMARG)),

    pat00: ($) => token(choice('f32.const', 'f64.const')),
    pat01: ($) => token(choice('i32.const', 'i64.const')),

    // -------------------------------------------------------------- literals

    index: ($) => choice($.identifier, $.nat),

    nat: ($) => choice($.dec_nat, $.hex_nat),

    int: ($) => seq(optional($.sign), $.nat),

    float: ($) => seq(
      optional($.sign),
      choice($.dec_float, $.hex_float, 'inf', $.nan),
    ),

    sign: ($) => token(choice('+', '-')),

    dec_nat: ($) => token(NUM),

    hex_nat: ($) => token(seq('0x', HEXNUM)),

    dec_float: ($) => token(seq(
      NUM,
      optional(seq('.', optional(NUM))),
      optional(seq(/[eE]/, optional(/[+-]/), NUM)),
    )),

    hex_float: ($) => token(seq(
      '0x', HEXNUM,
      optional(seq('.', optional(HEXNUM))),
      optional(seq(/[pP]/, optional(/[+-]/), NUM)),
    )),

    nan: ($) => token(choice(
      'nan', seq('nan:0x', HEXNUM), 'nan:arithmetic', 'nan:canonical',
    )),

    // "=" and the number after "offset" or "align" are written without
    // white space.
    offset_value: ($) => seq('offset', token.immediate('='), $.align_offset_value),

    align_value: ($) => seq('align', token.immediate('='), $.align_offset_value),

    align_offset_value: ($) => token.immediate(choice(NUM, seq('0x', HEXNUM))),

    identifier: ($) => token(seq('$', choice(
      repeat1(ID_CHAR),
      seq('"', repeat(choice(/[^"\\]/, /\\[^\n\r]/)), '"'),
    ))),

    name: ($) => $.string,

    // Inside a string only a line end ("\n", "\r\n" or a lone "\r") is skipped
    // between tokens: every other white-space character is content, and after
    // a skipped line end only the closing quote or a comment may follow.
    // Content binds more strongly than a line comment or an escape that starts
    // at the same place, so ";;" is content and a backslash before a line end
    // continues the string.
    string: ($) => seq(
      '"',
      repeat(choice(
        token.immediate(prec(1, choice(/[^"\\\n\r]+/, /\\(\r\n?|\n)/))),
        $.escape_sequence,
      )),
      '"',
    ),

    escape_sequence: ($) => token.immediate(repeat1(seq('\\', choice(
      /[0-9a-fA-F][0-9a-fA-F]/,
      /u\{[0-9a-fA-F]+\}/,
      /[^u0-9a-fA-F]/,
    )))),

    // Ends at a line end: "\n", "\r\n" or a lone "\r". A token, not a rule
    // around one: after an extra that is a rule the parser lexes nothing and
    // may reuse no node of the previous tree, so each field after a line
    // comment would be parsed again on every edit.
    comment_line: ($) => token(seq(';;', /[^\n\r]*/)),
  },
});
