/*
 * Wraps a pugixml document with UTF-16 helpers for persistence; text crosses into pugi as UTF-8
 * through Utf8 and Wide. Serialising is done by hand in AppendNode rather than by pugi's own save.
 * It writes elements, text, CDATA and declarations with no indentation, one line per top-level
 * node, and drops every other node type. File loads and saves go through the storage text read and
 * write, so files may be enciphered.
 */
#include "persistence/xml_document.h"

#include "persistence/storage.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// Entities and numeric references are decoded; nothing else is changed.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single |
                                   pugi::parse_declaration;

std::string Utf8(std::u16string_view text) { return WideToUtf8(text); }
std::u16string Wide(const char* text) { return Utf8ToWide(text); }

void AppendEscaped(std::string& out, const char* text) {
  for (; *text; ++text) {
    switch (*text) {
      // All five characters are escaped in both text and attribute values. Other bytes, including
      // UTF-8 sequences, are copied unchanged.
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += *text;
    }
  }
}

void AppendAttributes(std::string& out, TXmlNode node) {
  for (const pugi::xml_attribute attribute : node.attributes()) {
    out += ' ';
    out += attribute.name();
    out += "=\"";
    AppendEscaped(out, attribute.value());
    out += '"';
  }
}

void AppendNode(std::string& out, TXmlNode node) {
  switch (node.type()) {
    case pugi::node_element:
      out += '<';
      out += node.name();
      AppendAttributes(out, node);
      // An element with no children is written self-closing, as in <a x="1"/>.
      if (!node.first_child()) {
        out += "/>";
        return;
      }
      out += '>';
      // Children are written recursively with no whitespace between them, so element text comes
      // out exactly as stored.
      for (TXmlNode child : node.children()) AppendNode(out, child);
      out += "</";
      out += node.name();
      out += '>';
      return;
    case pugi::node_pcdata:
      AppendEscaped(out, node.value());
      return;
    case pugi::node_cdata:
      out += "<![CDATA[";
      out += node.value();
      out += "]]>";
      return;
    case pugi::node_declaration:
      // A declaration node is written with its attributes, as in <?xml version="1.0"?>.
      out += "<?";
      out += node.name();
      AppendAttributes(out, node);
      out += "?>";
      return;
    default:
      return;  // comments and the like are not parsed and never written
  }
}

}  // namespace

std::unique_ptr<TXmlDocument> CreateXmlDocument(std::u16string_view rootName) {
  auto document = std::make_unique<TXmlDocument>();
  document->append_child(Utf8(rootName).c_str());
  return document;
}

std::u16string XmlToText(TXmlDocument& document, bool keepDeclaration) {
  if (!keepDeclaration) {
    for (TXmlNode node = document.first_child(); node;) {
      // The next sibling is fetched before removal so the walk can continue past a removed node.
      TXmlNode next = node.next_sibling();
      if (node.type() == pugi::node_declaration) document.remove_child(node);
      node = next;
    }
  }
  std::string out;
  for (TXmlNode node : document.children()) {
    AppendNode(out, node);
    // Each top-level node goes on its own line.
    out += '\n';
  }
  return Utf8ToWide(out);
}

bool XmlFromText(TXmlDocument& document, std::u16string_view text) {
  const std::string bytes = Utf8(text);
  return document.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
}

bool LoadXmlFile(TXmlDocument& document, const std::u16string& fileName, bool decode) {
  std::u16string text;
  if (!ReadTextFile(fileName, text, decode)) return false;
  // True means the file was read; the parse result is not reported.
  XmlFromText(document, text);
  return true;
}

bool SaveXmlFile(TXmlDocument& document, const std::u16string& fileName, bool encode) {
  // Files are saved without the XML declaration.
  return WriteTextFile(fileName, XmlToText(document, false), encode);
}

TXmlNode DocumentRoot(TXmlNode node) {
  // The first element child of the document, skipping declarations; an empty node when there is
  // none.
  return node.root().find_child([](TXmlNode child) { return child.type() == pugi::node_element; });
}

void AddAttribute(TXmlNode element, std::u16string_view name, std::u16string_view value) {
  element.append_attribute(Utf8(name).c_str()).set_value(Utf8(value).c_str());
}

void AddAttribute(TXmlNode element, std::u16string_view name, int value) {
  element.append_attribute(Utf8(name).c_str()).set_value(value);
}

std::u16string AttributeValue(TXmlNode element, std::u16string_view name) {
  return Wide(element.attribute(Utf8(name).c_str()).value());
}

std::u16string AttributeValueAt(TXmlNode element, int index) {
  int i = 0;
  for (const pugi::xml_attribute attribute : element.attributes())
    if (i++ == index) return Wide(attribute.value());
  return u"";
}

std::optional<int> AttributeIndex(TXmlNode element, std::u16string_view name) {
  const std::string wanted = Utf8(name);
  int i = 0;
  for (const pugi::xml_attribute attribute : element.attributes()) {
    // The first attribute with that name wins.
    if (wanted == attribute.name()) return i;
    ++i;
  }
  return std::nullopt;
}

bool IsElement(TXmlNode node, std::u16string_view name) {
  return node.type() == pugi::node_element && Utf8(name) == node.name();
}

TXmlNode FindChild(TXmlNode element, std::u16string_view name) { return element.child(Utf8(name).c_str()); }

void RenameElement(TXmlNode element, std::u16string_view name) { element.set_name(Utf8(name).c_str()); }

// child_value is the value of the first text or CDATA child, so further text nodes are not
// included.
std::u16string ElementText(TXmlNode element) { return Wide(element.child_value()); }

TXmlNode AddChildElement(TXmlNode parent, std::u16string_view name) {
  return parent.append_child(Utf8(name).c_str());
}

void SetElementText(TXmlNode element, std::u16string_view text) {
  // Appends a new text node rather than replacing earlier ones, so a second call leaves two text
  // nodes.
  element.append_child(pugi::node_pcdata).set_value(Utf8(text).c_str());
}

}  // namespace corvela
