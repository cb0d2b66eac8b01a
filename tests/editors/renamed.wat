(module
  ;; Adds two numbers.
  (func $plus (param $a i32) (param $b i32) (result i32)
    (i32.add (local.get $a) (local.get $b)))
  (func $main (result i32)
    (;é😀;) (call $plus (i32.const 1) (i32.const 2)))
)
