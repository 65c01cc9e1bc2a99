// Equipment definitions and control descriptions come from shared files:
// parsing any bytes must end with a result code, never overrun, and keep the
// tree's invariants (the display value is one of the values as written).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/text/brace_text.h"

namespace {

void Check(const LNodeTree& tree) {
  for (const auto& node : tree.Nodes()) {
    const auto values = node->Values();
    if (values.empty()) {
      if (!node->Value().IsEmpty() || !node->FirstValue().IsEmpty()) __builtin_trap();
    } else {
      if (!(node->FirstValue() == values.front())) __builtin_trap();
      bool found = false;
      for (const LStr& value : values) found = found || value == node->Value();
      if (!found) __builtin_trap();
    }
    for (const auto& block : node->Blocks()) Check(*block);
    LNode::GetChildValue(tree, node->Name().View());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LCharSrc source(data, size);
  LNodeTree tree;
  LNodeParser parser;
  const int result = parser.Parse(source, tree);
  if (result < LNodeParser::kDone || result > LNodeParser::kSyntax) __builtin_trap();
  if (result != LNodeParser::kDone && (parser.Line() == 0 || parser.Column() == 0))
    __builtin_trap();
  parser.Warning();
  Check(tree);
  return 0;
}
