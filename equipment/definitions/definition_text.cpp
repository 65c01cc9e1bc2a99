/*
 * Reads a definition, written either as XML or as brace text, into one kind of node tree. The
 * first non-blank character picks the reader. Brace text goes straight to LNodeParser, while XML
 * is first gathered by ReadXml into a temporary element tree that AddMembers then converts. An XML
 * text that is refused therefore leaves the caller's tree untouched.
 */
#include "equipment/definitions/definition_text.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text/brace_text.h"
#include "foundation/text/char_src.h"
#include "foundation/text/xml_reader.h"

namespace {

// Elements are held in memory because the form of a node depends on whether its element has
// children or attributes, which is known only once it has been read.
struct XmlElement {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, LStr>> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The document element, or null when the text holds none or nests too deep.
std::unique_ptr<XmlElement> ReadXml(std::string_view text) {
  LCharSrc source(text);
  LXmlReader reader(source);
  std::unique_ptr<XmlElement> root;
  std::vector<XmlElement*> open;
  for (int event = reader.Next(); event != LXmlReader::kEnd; event = reader.Next()) {
    switch (event) {
      case LXmlReader::kStartElement: {
        // This limit on open elements also bounds the recursion of AddMembers.
        if (open.size() >= LNodeParser::kMaxDepth) return nullptr;
        auto element = std::make_unique<XmlElement>();
        element->name = std::string(reader.ElementName());
        XmlElement* raw = element.get();
        if (open.empty()) {
          if (root) return root;  // a second document element ends the document
          root = std::move(element);
        } else {
          open.back()->children.push_back(std::move(element));
        }
        // The raw pointer stays valid as siblings are added: a growing vector moves the owning
        // pointers, not the elements.
        open.push_back(raw);
        break;
      }
      case LXmlReader::kAttribute:
        if (!open.empty()) {
          std::string name(reader.AttrName());
          open.back()->attributes.emplace_back(std::move(name), reader.GetAttrValue());
        }
        break;
      case LXmlReader::kText:
        // Text around child elements is joined into one string.
        if (!open.empty()) open.back()->text.append(reader.Text());
        break;
      case LXmlReader::kEndElement:
        if (!open.empty()) open.pop_back();
        break;
      default:
        break;
    }
  }
  return root;
}

void AddMembers(const XmlElement& element, LNodeTree& tree) {
  for (const auto& [name, value] : element.attributes) LNode::AddPair(tree, LStr(name), value);
  for (const auto& child : element.children) {
    if (child->children.empty() && child->attributes.empty()) {
      const LStr value(Trimmed(child->text));
      LNode* member = LNode::FindChild(tree, child->name);
      // Repeated plain elements gather in one member: <a>1</a><a>2</a> gives a with the values 1
      // and 2. A member that has blocks is not extended; a new pair is added.
      if (member != nullptr && member->Blocks().empty()) {
        member->AddValue(value);
      } else {
        LNode::AddPair(tree, LStr(child->name), value);
      }
      continue;
    }
    LNode& member = LNode::AddChild(tree);
    member.SetName(LStr(child->name));
    if (child->children.empty()) {
      // An element with attributes only: one block of them.
      AddMembers(*child, member.AppendItem());
      continue;
    }
    // Each child becomes one block, and its own tag name is not kept: <m><x id="1"/><x
    // id="2"/></m> gives m two blocks, each with an id.
    for (const auto& block : child->children) AddMembers(*block, member.AppendItem());
  }
}

}  // namespace

bool ParseDefinitionText(std::string_view text, LNodeTree& tree) {
  const std::string_view start = Trimmed(text);
  if (!start.empty() && start.front() == '<') {
    const std::unique_ptr<XmlElement> root = ReadXml(text);
    if (!root) return false;
    // The document element's name is dropped; its attributes and children become the top-level
    // members.
    AddMembers(*root, tree);
    return true;
  }
  LCharSrc source(text);
  LNodeParser parser;
  return parser.Parse(source, tree) == LNodeParser::kDone;
}
