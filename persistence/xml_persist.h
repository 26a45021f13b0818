// Persisted objects to XML and back, driven by their published properties
// (persistent.h).
//
// Node form (the one written): each property is a child element named after
// it; an object property's element holds the object's properties; a
// collection holds one "o" element per item; a text list carries a `Count`
// attribute and an "l<i>" element per non-empty line. Values equal to their
// declared default (ordinals) or empty (other kinds) are left out. The "attr"
// form, read only, keeps the same pairs as attributes.
#pragma once

#include <string>
#include <string_view>

#include "persistence/persistent.h"
#include "persistence/xml_document.h"
#include "util/exception.h"

namespace corvela {

// A property text the reader cannot convert, or an unusable property format.
class ENativeXMLPersistent : public Exception {
 public:
  using Exception::Exception;
};

// An identifier that is no member of the property's enumeration.
class EPropertyConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Writes `instance` into `node`: a collection as "o" items appended to
// `node`; any other object's properties into a new child named after its
// class (`writeRoot`, left out when empty) or into `node` itself. Each call
// adds a `PropFormat` attribute to the document's root.
void WriteObjectToNode(TXmlNode node, TPersistent& instance, bool writeRoot);

// Reads `instance` from `node` (nothing for a null node) in the format that
// the document root's `PropFormat` names: a collection is emptied and filled
// from the "o" children; any other object from the child named after its
// class (`readRoot`; nothing when missing) or from `node` itself.
void ReadObjectFromNode(TXmlNode node, TPersistent& instance, bool readRoot);

// The object as the text of a new document whose root is `rootName` (the
// class name when empty).
std::u16string WriteObjectXml(TPersistent& instance, std::u16string_view rootName);

// Reads the object from `text` in the node form. False, reading nothing,
// when the text holds no element or its root is not `rootName` (when given).
bool ReadObjectXml(TPersistent& instance, std::u16string_view text, std::u16string_view rootName);

bool WriteObjectXmlFile(TPersistent& instance, const std::u16string& fileName, std::u16string_view rootName,
                        bool encode);
bool ReadObjectXmlFile(TPersistent& instance, const std::u16string& fileName, std::u16string_view rootName,
                       bool decode);

}  // namespace corvela
