#include "engine/dmx/port_addr.h"

#include "foundation/text/char_src.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "foundation/text/text_stream.h"

namespace {

// Signed decimal, as the text form allows; what is no number reads as 0. The
// 32-bit value keeps the text's bits, so Format writes back what was read.
uint32_t PortNumber(std::string_view text) {
  return static_cast<uint32_t>(ScanLong(text, 10).value);
}

// Reads a field up to `delimiter` (consumed) or a line end; true when it
// holds any non-blank character.
bool Field(LCharSrc& src, char delimiter, LStr& out) {
  LInlineTextStream text;
  const bool any = ReadField(src, text, delimiter, true);
  out = text.ToStr();
  return any;
}

}  // namespace

void CDmxPortAddr::Parse(std::string_view text) {
  *this = CDmxPortAddr();
  LCharSrc src(text);
  LStr head;
  LStr tail;
  Field(src, '/', head);
  // A line end ends the head without a "/": the tail then reads nothing.
  Field(src, '/', tail);

  LCharSrc head_src(head.View());
  Field(head_src, '.', serial);
  ReadWordStr(head_src, product);
  if (product.IsEmpty()) product = LStr(kDefaultDmxProduct);

  if (tail.IsEmpty()) return;
  LCharSrc tail_src(tail.View());
  LStr first_text;
  if (Field(tail_src, '.', first_text)) {
    first = last = PortNumber(first_text.View());
    numbered = true;
  }
  LStr word;
  if (!ReadWordStr(tail_src, word)) return;
  if (word == std::string_view("i")) {
    kind = CDmxPortKind::kInput;
  } else if (word == std::string_view("o")) {
    kind = CDmxPortKind::kOutput;
  } else {
    last = PortNumber(word.View());
    if (last != first) numbered = true;
  }
}

LStr CDmxPortAddr::Format() const {
  LInlineTextStream out;
  out.WriteText(serial.View());
  if (!product.IsEmpty()) {
    out.AppendChar('.');
    out.WriteText(product.View());
  }
  if (numbered || first != 0 || kind != CDmxPortKind::kRange) {
    out.AppendChar('/');
    if (numbered || first != 0) out.WriteText(FormatULong(first));
  }
  if (kind == CDmxPortKind::kOutput) {
    out.WriteText(".o");
  } else if (kind == CDmxPortKind::kInput) {
    out.WriteText(".i");
  } else if (last != first) {
    out.AppendChar('.');
    out.WriteText(FormatULong(last));
  }
  return out.ToStr();
}

bool CDmxPortAddr::Equals(const CDmxPortAddr& other) const noexcept {
  return product == other.product && serial == other.serial && first == other.first &&
         kind == other.kind;
}

LStr CDmxPortAddr::Label(std::string_view input_word, std::string_view output_word) const {
  // Counted from 1 in 64 bits, so the largest port number shows as itself + 1.
  LInlineTextStream out;
  out.WriteText(serial.View());
  if (numbered) {
    out.AppendChar('-');
    out.WriteText(FormatULong(uint64_t{first} + 1));
  }
  if (kind == CDmxPortKind::kOutput) {
    out.AppendChar(' ');
    out.WriteText(output_word);
  } else if (kind == CDmxPortKind::kInput) {
    out.AppendChar(' ');
    out.WriteText(input_word);
  } else if (last != first) {
    out.AppendChar('.');
    out.WriteText(FormatULong(uint64_t{last} + 1));
  }
  return out.ToStr();
}
