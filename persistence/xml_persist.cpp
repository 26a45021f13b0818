// Writer and reader of published properties.
//
//   Property format of a document
//   Writer: values to text, objects to elements
//   Reader: text to values, elements to objects
//   Document-level operations
#include "persistence/xml_persist.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/collection.h"
#include "persistence/property_text.h"
#include "persistence/storage.h"
#include "util/format.h"
#include "util/strings.h"
#include "util/translate.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// kPropFormat is the root attribute that selects how properties are stored; kItem names the
// element of each collection item in both forms.
constexpr std::u16string_view kPropFormat = u"PropFormat";
constexpr std::u16string_view kItem = u"o";

// Only WriteValue, Lookup and ReadLines look at the format; object properties and collection items
// are child elements in both forms.
enum class TPropFormat { pfNode, pfAttr };

// The format the document's root names; "auto" cannot be read.
TPropFormat ReadFormat(TXmlNode node) {
  // The format comes from the document root, not from `node`, so every element of one document
  // reads in the same form; any value other than attr or auto, or none at all, means node form.
  const std::u16string format = AttributeValue(DocumentRoot(node), kPropFormat);
  if (SameText(format, u"attr")) return TPropFormat::pfAttr;
  if (SameText(format, u"auto")) throw ENativeXMLPersistent(Translate(u"Auto PropFormat not allowed here."));
  return TPropFormat::pfNode;
}

std::u16string FormatName(TPropFormat format) { return format == TPropFormat::pfAttr ? u"attr" : u"node"; }

// Elements and text both count as children, so an element is empty only when nothing at all was
// written into it; callers use this to drop object and item elements that wrote nothing.
bool IsEmptyElement(TXmlNode element) { return !element.first_child() && !element.first_attribute(); }

// ---- Writer ----

class TWriter {
 public:
  explicit TWriter(TPropFormat format) : FFormat(format) {}

  // Properties are written in the order ClassInfo lists them, and each one decides alone whether
  // to write anything, so the element may end up empty.
  void WriteProperties(TXmlNode element, TPersistent& object) const {
    for (const TPropInfo* info : object.ClassInfo().Properties()) WriteProperty(element, object, *info);
  }

  // A string list writes Count plus its non-empty lines only: lines "a", "", "c" give Count=3,
  // l0=a and l2=c, and the reader restores the gap from the indices. A collection writes its own
  // properties before its items.
  void WriteContent(TXmlNode element, TPersistent& object) const {
    if (auto* list = dynamic_cast<TStringList*>(&object)) {
      AddAttribute(element, u"Count", list->Count());
      for (int i = 0; i < list->Count(); ++i)
        if (!(*list)[i].empty()) WriteValue(element, Format(u"l%d", {i}), (*list)[i]);
    } else if (auto* collection = dynamic_cast<TCollection*>(&object)) {
      WriteProperties(element, object);
      WriteItems(element, *collection);
    } else {
      WriteProperties(element, object);
    }
  }

  // An item element stays even when empty while the item class has properties.
  void WriteItems(TXmlNode element, TCollection& collection) const {
    // Items are read back one per "o" element, so dropping an empty one would lose an item; an
    // item class without properties makes every item element empty, so all are dropped and the
    // collection reads back with no items.
    const bool keepEmpty = !collection.ItemClassInfo().Properties().empty();
    for (int i = 0; i < collection.Count(); ++i) {
      TXmlNode item = AddChildElement(element, kItem);
      WriteProperties(item, collection.ItemAt(i));
      // Emptiness is known only after the properties are written, hence add first and remove
      // afterwards.
      if (!keepEmpty && IsEmptyElement(item)) element.remove_child(item);
    }
  }

 private:
  static std::u16string Int(int64_t value) { return Format(u"%d", {value}); }

  // In attr form every value is an attribute of `element` itself; in node form it is a new child
  // element holding the text.
  void WriteValue(TXmlNode element, std::u16string_view name, std::u16string_view text) const {
    if (FFormat == TPropFormat::pfAttr) {
      AddAttribute(element, name, text);
    } else {
      SetElementText(AddChildElement(element, name), text);
    }
  }

  void WriteProperty(TXmlNode element, TPersistent& object, const TPropInfo& info) const {
    // The std::get calls below pick the variant alternative that matches Kind; a mismatch throws
    // std::bad_variant_access.
    const TPropValue value = info.Get(object);
    switch (info.Kind) {
      case TPropKind::pkObject:
        // A null object property writes nothing, and the reader skips it too, because it never
        // creates objects.
        if (TPersistent* held = std::get<TPersistent*>(value)) {
          TXmlNode child = AddChildElement(element, info.Name);
          WriteContent(child, *held);
          // When the object wrote nothing its element is dropped; on reading, a missing element
          // clears a collection and leaves other objects as they are.
          if (IsEmptyElement(child)) element.remove_child(child);
        }
        return;
      case TPropKind::pkString:
        // Strings, floats, date-times and int64 values are written only when non-empty or
        // non-zero; ReadProperty turns a missing value back into empty text or 0, so these
        // round-trip.
        if (const auto& text = std::get<std::u16string>(value); !text.empty()) WriteValue(element, info.Name, text);
        return;
      case TPropKind::pkFloat:
        if (const double number = std::get<double>(value); number != 0)
          WriteValue(element, info.Name, FloatToText(number));
        return;
      case TPropKind::pkDateTime:
        if (const double when = std::get<double>(value); when != 0)
          WriteValue(element, info.Name, DateTimeToText(when));
        return;
      case TPropKind::pkInt64:
        if (const int64_t number = std::get<int64_t>(value); number != 0) WriteValue(element, info.Name, Int(number));
        return;
      default:
        // Every other kind is an ordinal carried as int64.
        WriteOrdinal(element, info, std::get<int64_t>(value));
    }
  }

  void WriteOrdinal(TXmlNode element, const TPropInfo& info, int64_t ordinal) const {
    // The low 32 bits are read as a signed number, so 0xFFFFFFFF becomes -1 and can match a
    // negative Default.
    const auto asInt32 = static_cast<int32_t>(static_cast<uint32_t>(ordinal));
    // A value equal to its declared default is left out; MissingOrdinal gives the default back
    // when reading.
    if (info.Default != kNoDefault && asInt32 == info.Default) return;
    switch (info.Kind) {
      case TPropKind::pkInteger:
        WriteValue(element, info.Name, Int(asInt32));
        return;
      case TPropKind::pkChar:
        // A char is written as one UTF-16 unit taken from the low 16 bits of the ordinal.
        WriteValue(element, info.Name, std::u16string(1, static_cast<char16_t>(ordinal)));
        return;
      case TPropKind::pkBoolean:
        // The texts "1" and "0" are the only ones ParseOrdinal accepts for a boolean.
        WriteValue(element, info.Name, ordinal ? u"1" : u"0");
        return;
      case TPropKind::pkEnum:
        // An ordinal outside the name table writes nothing, so reading gives MissingOrdinal.
        if (ordinal >= 0 && ordinal < static_cast<int64_t>(info.Enum->Names.size()))
          WriteValue(element, info.Name, info.Enum->Names[ordinal]);
        return;
      case TPropKind::pkSet: {
        // Set bits become a bracketed name list in bit order: ordinal 5 with names A, B, C gives
        // "[A,C]", and an empty set gives "[]". Only bits below 32 that have a name are written.
        std::u16string text = u"[";
        for (size_t bit = 0; bit < info.Enum->Names.size() && bit < 32; ++bit) {
          if (!(ordinal & (int64_t{1} << bit))) continue;
          if (text.size() > 1) text += u',';
          text += info.Enum->Names[bit];
        }
        WriteValue(element, info.Name, text + u"]");
        return;
      }
      default:
        return;
    }
  }

  TPropFormat FFormat;
};

// Adds the root's format attribute once per write, as the format reader of
// older documents expects, and gives the format to write in.
TPropFormat PrepareWrite(TXmlNode node) {
  TXmlNode root = DocumentRoot(node);
  // The format is chosen as in ReadFormat, but without the auto check: "auto" or anything other
  // than attr writes node form.
  const TPropFormat format =
      SameText(AttributeValue(root, kPropFormat), u"attr") ? TPropFormat::pfAttr : TPropFormat::pfNode;
  // With no root element nothing is added and the node form is written.
  if (root) AddAttribute(root, kPropFormat, FormatName(format));
  return format;
}

// ---- Reader ----

class TReader {
 public:
  explicit TReader(TPropFormat format) : FFormat(format) {}

  // Each declared property is set, also one missing from the element, so reading replaces every
  // value with the stored value or the one a missing value gets.
  void ReadProperties(TXmlNode element, TPersistent& object) const {
    for (const TPropInfo* info : object.ClassInfo().Properties()) ReadProperty(element, object, *info);
  }

  // The collection is cleared before its items are added; ReadLines clears the string list itself.
  void ReadContent(TXmlNode element, TPersistent& object) const {
    if (auto* list = dynamic_cast<TStringList*>(&object)) {
      ReadLines(element, *list);
    } else if (auto* collection = dynamic_cast<TCollection*>(&object)) {
      collection->Clear();
      ReadProperties(element, object);
      ReadItems(element, *collection);
    } else {
      ReadProperties(element, object);
    }
  }

  // One item is appended per "o" child, in document order, and other children are ignored. There
  // is no clearing here, so every caller clears first.
  void ReadItems(TXmlNode element, TCollection& collection) const {
    for (TXmlNode child : element.children())
      if (IsElement(child, kItem)) ReadProperties(child, collection.AddItem());
  }

 private:
  // Line i is the value named "l<i>", for i below `Count`; the writer leaves
  // empty lines out. The list ends at its last line present, and the empty
  // lines that come back are at most kSpareEmptyLines plus one per line
  // present (longer runs, which no list of the product holds, shrink):
  // however large `Count` or an index claims to be, the list grows with the
  // document only.
  void ReadLines(TXmlNode element, TStringList& list) const {
    list.Clear();
    // A missing or non-numeric Count gives 0 and a negative one is raised to 0; with Count 0 no
    // line is taken.
    const int count = std::max(0, TextToInt32(AttributeValue(element, u"Count")).value_or(0));
    // Each pair holds an index and a pointer into the document's UTF-8 text, converted only when
    // the line is added.
    std::vector<std::pair<int, const char*>> present;
    auto take = [&](const char* name, const char* value) {
      // Names not of the form "l<i>", and indices at or above Count, are ignored.
      if (const auto index = LineIndex(name); index && *index < count) present.emplace_back(*index, value);
    };
    if (FFormat == TPropFormat::pfAttr) {
      // In attr form Count is itself an attribute, but LineIndex rejects its name; in node form
      // the text of each child element is taken.
      for (const pugi::xml_attribute attribute : element.attributes()) take(attribute.name(), attribute.value());
    } else {
      for (TXmlNode child : element.children())
        if (child.type() == pugi::node_element) take(child.name(), child.child_value());
    }
    // The first value of an index counts, as a lookup by name would find it.
    std::stable_sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Trace with Count=1000 and only l0 and l999 present: the budget is 2+16=18, l0 is added, then
    // 18 empty lines and l999, giving 20 lines instead of 1000.
    size_t emptyLines = present.size() + kSpareEmptyLines;
    int next = 0;
    for (const auto& [index, value] : present) {
      // After the stable sort a repeated index follows its first occurrence, which has already
      // moved next past it, so the repeat is skipped.
      if (index < next) continue;
      for (; next < index && emptyLines > 0; ++next, --emptyLines) list.Add(u"");
      list.Add(Utf8ToWide(value));
      next = index + 1;
    }
  }

  static constexpr size_t kSpareEmptyLines = 16;

  // i of a name "l<i>" with i in the decimal form the writer gives it.
  static std::optional<int> LineIndex(std::string_view name) {
    // The name must be 'l' followed by a digit, so signs and empty indices are refused.
    if (!name.starts_with('l') || name.size() < 2 || name[1] < '0' || name[1] > '9') return std::nullopt;
    // Leading zeros are refused ("l01"), so each index has exactly one name, the one the writer
    // produces.
    if (name[1] == '0' && name.size() > 2) return std::nullopt;
    int index = 0;
    // from_chars must consume the whole rest: "l12" gives 12, "l12x" gives nothing, and a number
    // too large for int fails with an error.
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), index);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return index;
  }

  // The property's text, or nothing when its element (attribute) is missing.
  std::optional<std::u16string> Lookup(TXmlNode element, std::u16string_view name) const {
    if (FFormat == TPropFormat::pfAttr) {
      // AttributeIndex tells a missing attribute from an empty one; in node form an element with
      // no text reads as empty text, not as missing.
      if (!AttributeIndex(element, name)) return std::nullopt;
      return AttributeValue(element, name);
    }
    TXmlNode child = FindChild(element, name);
    if (!child) return std::nullopt;
    return ElementText(child);
  }

  void ReadProperty(TXmlNode element, TPersistent& object, const TPropInfo& info) const {
    // Object properties are child elements in both forms, so they skip Lookup.
    if (info.Kind == TPropKind::pkObject) {
      TPersistent* held = std::get<TPersistent*>(info.Get(object));
      // The reader only fills objects the instance already holds.
      if (!held) return;
      TXmlNode child = FindChild(element, info.Name);
      if (child) {
        ReadContent(child, *held);
      } else if (auto* collection = dynamic_cast<TCollection*>(held)) {
        collection->Clear();
      }
      return;
    }
    const std::optional<std::u16string> text = Lookup(element, info.Name);
    switch (info.Kind) {
      case TPropKind::pkString:
        info.Set(object, text.value_or(u""));
        return;
      case TPropKind::pkFloat:
        // A missing or unparsable float silently becomes 0, whereas bad date-time and int64 texts
        // throw below.
        info.Set(object, text ? TextToFloat(*text).value_or(0.0) : 0.0);
        return;
      case TPropKind::pkDateTime: {
        // Missing and empty text both mean 0, the value the writer leaves out.
        if (!text || text->empty()) return info.Set(object, 0.0);
        const auto when = TextToDateTime(*text);
        if (!when) throw ENativeXMLPersistent(Format(Translate(u"Error in datetime property %s"), {info.Name}));
        info.Set(object, *when);
        return;
      }
      case TPropKind::pkInt64: {
        if (!text || text->empty()) return info.Set(object, int64_t{0});
        const auto number = TextToInt64(*text);
        if (!number) throw ENativeXMLPersistent(Format(Translate(u"Invalid int64 value (%s)."), {*text}));
        info.Set(object, *number);
        return;
      }
      default:
        // Empty text counts as missing, which also guarantees ParseOrdinal a non-empty text.
        info.Set(object, !text || text->empty() ? MissingOrdinal(info) : ParseOrdinal(info, *text));
    }
  }

  // The declared default, or the marker of none. An enumeration keeps the
  // marker in its one byte, where it is 0: the first identifier, so that
  // the value stays one the writer can write.
  static int64_t MissingOrdinal(const TPropInfo& info) {
    if (info.Kind == TPropKind::pkEnum && info.Default == kNoDefault) return 0;
    return info.Default;
  }

  static int64_t ParseOrdinal(const TPropInfo& info, const std::u16string& text) {
    switch (info.Kind) {
      case TPropKind::pkInteger: {
        const auto number = TextToInt32(text);
        if (!number) throw ENativeXMLPersistent(Format(Translate(u"Invalid integer value (%s)."), {text}));
        return *number;
      }
      case TPropKind::pkChar:
        // Only the first UTF-16 unit is taken and the rest is ignored.
        return text[0];
      case TPropKind::pkBoolean:
        // Only exactly "1" or "0" are accepted; "true" or " 1" throws.
        if (text == u"1" || text == u"0") return text == u"1";
        throw ENativeXMLPersistent(Format(Translate(u"Invalid boolean value (%s)."), {text}));
      case TPropKind::pkEnum:
        return Identifier(info, text);
      case TPropKind::pkSet: {
        std::u16string_view members = text;
        // Brackets are optional: "[A, C]" and "A,C" read the same.
        if (members.starts_with(u'[') && members.ends_with(u']')) members = members.substr(1, members.size() - 2);
        int64_t bits = 0;
        while (!members.empty()) {
          const size_t comma = members.find(u',');
          std::u16string_view member = members.substr(0, comma);
          while (!member.empty() && member.front() == u' ') member.remove_prefix(1);
          while (!member.empty() && member.back() == u' ') member.remove_suffix(1);
          // Spaces around each name are trimmed and empty members skipped: "[A,,C]" gives bits 0
          // and 2, which is 5.
          if (!member.empty()) bits |= int64_t{1} << Identifier(info, member);
          members = comma == std::u16string_view::npos ? u"" : members.substr(comma + 1);
        }
        return bits;
      }
      default:
        return 0;
    }
  }

  // The name's position in the table is the ordinal; the first match counts, and an unknown name
  // throws EPropertyConvertError rather than ENativeXMLPersistent.
  static int64_t Identifier(const TPropInfo& info, std::u16string_view text) {
    const auto& names = info.Enum->Names;
    for (size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i], text)) return static_cast<int64_t>(i);
    throw EPropertyConvertError(Format(Translate(u"Invalid property element: %s"), {text}));
  }

  TPropFormat FFormat;
};

}  // namespace

void WriteObjectToNode(TXmlNode node, TPersistent& instance, bool writeRoot) {
  const TWriter writer(PrepareWrite(node));
  // Collection items go straight into `node`, with no element for the class.
  if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    writer.WriteItems(node, *collection);
  } else if (writeRoot) {
    TXmlNode element = AddChildElement(node, instance.ClassName());
    writer.WriteProperties(element, instance);
    if (IsEmptyElement(element)) node.remove_child(element);
  } else {
    writer.WriteProperties(node, instance);
  }
}

void ReadObjectFromNode(TXmlNode node, TPersistent& instance, bool readRoot) {
  // The null check must come before ReadFormat, which looks for the document root.
  if (!node) return;
  // ReadFormat throws when the root names the auto format.
  const TReader reader(ReadFormat(node));
  if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    collection->Clear();
    reader.ReadItems(node, *collection);
  } else if (readRoot) {
    if (TXmlNode element = FindChild(node, instance.ClassName())) reader.ReadProperties(element, instance);
  } else {
    reader.ReadProperties(node, instance);
  }
}

std::u16string WriteObjectXml(TPersistent& instance, std::u16string_view rootName) {
  auto document = CreateXmlDocument(rootName.empty() ? std::u16string_view(instance.ClassName()) : rootName);
  TXmlNode root = DocumentRoot(*document);
  // A collection item is written as a single "o" element under the root, which ReadObjectXml reads
  // back from the root's first child element.
  if (dynamic_cast<TCollectionItem*>(&instance)) {
    const TWriter writer(PrepareWrite(root));
    TXmlNode item = AddChildElement(root, kItem);
    writer.WriteProperties(item, instance);
  } else {
    WriteObjectToNode(root, instance, true);
  }
  // Any declaration is dropped from the returned text.
  return XmlToText(*document, false);
}

bool ReadObjectXml(TPersistent& instance, std::u16string_view text, std::u16string_view rootName) {
  TXmlDocument document;
  // The result is ignored: a document that breaks off after its root was parsed is still read as
  // far as it goes.
  XmlFromText(document, text);
  TXmlNode root = DocumentRoot(document);
  if (!root || (!rootName.empty() && !IsElement(root, rootName))) return false;
  // Node form is always used here, whatever PropFormat the root names.
  const TReader reader(TPropFormat::pfNode);
  if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
    collection->Clear();
    reader.ReadItems(root, *collection);
  } else if (dynamic_cast<TCollectionItem*>(&instance)) {
    // The item is read from the first child element, whatever its name.
    if (TXmlNode item = root.find_child([](TXmlNode n) { return n.type() == pugi::node_element; }))
      reader.ReadProperties(item, instance);
  } else if (TXmlNode element = FindChild(root, instance.ClassName())) {
    reader.ReadProperties(element, instance);
  }
  return true;
}

bool WriteObjectXmlFile(TPersistent& instance, const std::u16string& fileName, std::u16string_view rootName,
                        bool encode) {
  return WriteTextFile(fileName, WriteObjectXml(instance, rootName), encode);
}

bool ReadObjectXmlFile(TPersistent& instance, const std::u16string& fileName, std::u16string_view rootName,
                       bool decode) {
  std::u16string text;
  // When the file cannot be read the result is false and the instance is left untouched.
  if (!ReadTextFile(fileName, text, decode)) return false;
  return ReadObjectXml(instance, text, rootName);
}

}  // namespace corvela
