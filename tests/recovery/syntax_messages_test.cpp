// The syntax errors a document publishes name what is wrong where its words
// tell it (an unknown instruction, a missing name or index, a missing
// number), and quote at most the first line of the words otherwise, cut when
// it is long.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recovery/analysis.h"

namespace quarnel::recovery_test {
namespace {

struct Message {
  const char* body;  // the body of "(func $f (param $x i32) ...)" in a module with a type $t and a function $g
  std::vector<std::string> messages;
};

TEST(SyntaxMessages, NameWhatIsWrong) {
  const std::vector<Message> table = {
      {"(drop (i32.con 1))", {"unknown instruction 'i32.con'"}},
      {"(drop\n    i32.con 1)", {"unknown instruction 'i32.con'", "Syntax error near: 1"}},
      {"(dorp (i32.const 1))", {"unknown instruction 'dorp'"}},
      {"(call )", {"expected a function name or index"}},
      {"(call $)", {"expected a function name or index"}},
      {"call\n    nop", {"expected a function name or index"}},
      {"(drop (ref.func))", {"expected a function name or index"}},
      {"(drop (local.get))", {"expected a local name or index"}},
      {"(local.set (i32.const 1))", {"expected a local name or index"}},
      {"(drop (global.get ))", {"expected a global name or index"}},
      {"(block $b (br ))", {"expected a label name or index"}},
      {"(block $b (br_if (i32.const 1)))", {"expected a label name or index"}},
      {"(drop (struct.new))", {"expected a type name or index"}},
      {"(drop (struct.get $t (ref.null $t)))", {"expected a field name or index"}},
      {"(data.drop)", {"expected a data segment name or index"}},
      {"(elem.drop)", {"expected an element segment name or index"}},
      {"(drop (table.get $))", {"expected a table name or index"}},
      {"(drop (memory.size $))", {"expected a memory name or index"}},
      {"(memory.init $m $)", {"expected a data segment name or index"}},
      {"(local i)", {"expected a value type"}},
      {"(drop (i32.const))", {"expected a number"}},
      {"(drop (i64.const x))", {"expected a number"}},
      // Nothing more to tell: the words are quoted.
      {"(drop (i32.add (i32.const 1) (i32.const 2) 3))", {"Syntax error near: 3"}},
      // Unclosed: the ")" to type.
      {"(drop (call $g", {"Missing )"}},
  };
  for (const Message& row : table) {
    const std::string text = std::string("(module\n  (type $t (struct (field i32)))\n  (func $g)\n") +
                             "  (func $f (param $x i32)\n    " + row.body + ")\n  (func $h))\n";
    const Analysis a = analyse(text);
    std::vector<std::string> messages;
    for (const lsp::Diagnostic& d : a.syntax) messages.push_back(d.message);
    EXPECT_EQ(messages, row.messages) << row.body;
  }
}

TEST(SyntaxMessages, QuoteAtMostALineCutWhenLong) {
  // A field keyword that is not one: its words are quoted.
  Analysis a = analyse("(module\n  (fnuc $f\n    (nop)))\n");
  ASSERT_EQ(a.syntax.size(), 1u);
  EXPECT_EQ(a.syntax[0].message, "Syntax error near: (fnuc $f");

  // A long word outside every field.
  a = analyse("(module\n  (func $f)\n  " + std::string(300, 'x') + ")\n");
  ASSERT_EQ(a.syntax.size(), 1u);
  EXPECT_EQ(a.syntax[0].message, "Syntax error near: " + std::string(100, 'x') + "...");

  // One line of ten thousand "(" after the module's.
  a = analyse("(module " + std::string(10000, '('));
  ASSERT_FALSE(a.syntax.empty());
  for (const lsp::Diagnostic& d : a.syntax) EXPECT_LE(d.message.size(), 128u) << d.message.substr(0, 200);
}

}  // namespace
}  // namespace quarnel::recovery_test
