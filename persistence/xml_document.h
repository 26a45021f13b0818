// The XML document model (pugixml) and the exact text form of the product's
// XML: compact, no declaration, self-closing empty elements, the five
// predefined entities in text and attribute values, one line feed after the
// root element. Reading keeps text as it is (no end-of-line or attribute
// whitespace normalisation) and keeps what was parsed before an error.
//
// The document holds UTF-8; the helpers below take and give wide text.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvela {

using TXmlDocument = pugi::xml_document;
using TXmlNode = pugi::xml_node;

std::unique_ptr<TXmlDocument> CreateXmlDocument(std::u16string_view rootName);

// The document's text; drops any XML declaration first unless asked to keep it.
std::u16string XmlToText(TXmlDocument& document, bool keepDeclaration);
// Replaces the document's content by the parsed text. False when the text is
// no complete document (also when it is empty); what was parsed up to the
// error stays.
bool XmlFromText(TXmlDocument& document, std::u16string_view text);

bool LoadXmlFile(TXmlDocument& document, const std::u16string& fileName, bool decode);
bool SaveXmlFile(TXmlDocument& document, const std::u16string& fileName, bool encode);

// The document's root element (null when there is none).
TXmlNode DocumentRoot(TXmlNode node);

// ---- Element helpers ----
void AddAttribute(TXmlNode element, std::u16string_view name, std::u16string_view value);
void AddAttribute(TXmlNode element, std::u16string_view name, int value);
// The first attribute of that name; empty text when there is none.
std::u16string AttributeValue(TXmlNode element, std::u16string_view name);
std::u16string AttributeValueAt(TXmlNode element, int index);
std::optional<int> AttributeIndex(TXmlNode element, std::u16string_view name);
bool IsElement(TXmlNode node, std::u16string_view name);
TXmlNode FindChild(TXmlNode element, std::u16string_view name);
void RenameElement(TXmlNode element, std::u16string_view name);
// Text of the element's first text child; empty when it has none.
std::u16string ElementText(TXmlNode element);
TXmlNode AddChildElement(TXmlNode parent, std::u16string_view name);
void SetElementText(TXmlNode element, std::u16string_view text);

}  // namespace corvela
