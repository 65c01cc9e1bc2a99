// Reading a fixture or effect definition file into a node tree. Two forms
// are accepted: the brace-structured text (foundation/text/brace_text.h)
// and XML, told apart by the first character that is not blank ("<" for
// XML).
// The XML form maps onto the same tree: the document element's attributes
// and child elements are the root's members. An element without child
// elements is a member whose value is its text (trimmed of blanks at both
// ends); a second such element of the same name adds a value to the member
// (the localisation rule: the last value the legacy encoding can show is
// displayed). An element with child elements is a member with one block per
// child element, whose members are that child's attributes and child
// elements (the child's own name, such as "control" or "item", only groups).
// Nesting deeper than LNodeParser::kMaxDepth fails, as in the brace form.
// A text that does not parse leaves a partial tree and answers false.
// Any thread; one tree per call.
#pragma once

#include <string_view>

class LNodeTree;

// True when the text parsed (a brace text that stopped early counts as
// parsed, as the brace reader has it).
bool ParseDefinitionText(std::string_view text, LNodeTree& tree);
