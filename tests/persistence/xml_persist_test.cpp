/*
 * Tests the object persistence layer, which writes an object's published properties as XML and
 * reads them back. Each test class declares its properties in a static TClassInfo, as fields or
 * getter/setter pairs, optionally with a declared default. Writing yields a root with
 * PropFormat="node" holding one element named after the class, whose children are the properties
 * not at their default; reading resets each missing property to its default. Sub-objects, owned
 * collections (items as <o>), string lists (a Count attribute plus l<index> children) and null
 * object pointers follow their own rules. The tests pin exact texts, accepted input forms, error
 * messages and how the node-level functions treat PropFormat.
 */
#include "persistence/xml_persist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "persistence/collection.h"
#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "util/date_time.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// ---- Test classes ----

enum TMode : uint8_t { mdOff, mdNormal, mdFast };
// Names are listed by ordinal, so mdOff is 0; kParts names the bits of a set, with bit 0 as ptA.
const TEnumType kModes{{u"mdOff", u"mdNormal", u"mdFast"}};
const TEnumType kParts{{u"ptA", u"ptB", u"ptC"}};

// A colour default above INT32_MAX, as system colours have.
constexpr uint32_t kWindowColour = 0xFF000005;

// One property of every scalar kind; the constructor values equal the
// declared defaults, so a fresh object writes nothing.
class TScalars : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  int32_t Number = 0;
  uint32_t Colour = kWindowColour;
  char16_t Letter = u'a';
  bool Flag = true;
  TMode Mode = mdNormal;
  // 0b011 is the set [ptA,ptB], which is also the declared default below.
  uint32_t Parts = 0b011;
  double Ratio = 0;
  TDateTime When = 0;
  int64_t Big = 0;
  std::u16string Name;

  // Tie bundles every field in declaration order, so one == compares whole objects.
  auto Tie() const { return std::tie(Number, Colour, Letter, Flag, Mode, Parts, Ratio, When, Big, Name); }
};

const TClassInfo& TScalars::StaticClassInfo() {
  using T = TScalars;
  // The list order is the order elements are written and read. Colour's default is given as an
  // int32, so 0xFF000005 is a negative number, matching how unsigned values are written as signed.
  // Float, DateTime, Int64 and Str carry no default, and a missing element reads as zero or an
  // empty string.
  static const TClassInfo info(u"TScalars", nullptr, {
      Int(u"Number", &T::Number, 0),
      Int(u"Colour", &T::Colour, static_cast<int32_t>(kWindowColour)),
      Char(u"Letter", &T::Letter, u'a'),
      Bool(u"Flag", &T::Flag, true),
      Enum(u"Mode", &T::Mode, kModes, mdNormal),
      Set(u"Parts", &T::Parts, kParts, 0b011),
      Float(u"Ratio", &T::Ratio),
      DateTime(u"When", &T::When),
      Int64(u"Big", &T::Big),
      Str(u"Name", &T::Name),
  });
  return info;
}

// Constructor values that differ from the declared defaults.
class TGap : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  // The constructor values 5 and false deliberately differ from the declared defaults 1 and true.
  int32_t Level = 5;
  bool Shown = false;
};

const TClassInfo& TGap::StaticClassInfo() {
  static const TClassInfo info(u"TGap", nullptr, {
      Int(u"Level", &TGap::Level, 1),
      Bool(u"Shown", &TGap::Shown, true),
  });
  return info;
}

// Ordinals without declared default.
class TNoDefaults : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  // Both properties are declared without a default; for these ordinal kinds that means always
  // written and read as a marker value when missing.
  int32_t Id = 0;
  bool On = false;
};

const TClassInfo& TNoDefaults::StaticClassInfo() {
  static const TClassInfo info(u"TNoDefaults", nullptr, {
      Int(u"Id", &TNoDefaults::Id),
      Bool(u"On", &TNoDefaults::On),
  });
  return info;
}

class TInner : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  int32_t Size = 0;
  std::u16string Label;
};

const TClassInfo& TInner::StaticClassInfo() {
  static const TClassInfo info(u"TInner", nullptr, {
      Int(u"Size", &TInner::Size, 0),
      Str(u"Label", &TInner::Label),
  });
  return info;
}

class TItem : public TCollectionItem {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string Title;
  // Collection items are written as <o> elements, whatever the item class is called.
  int32_t Rank = 0;
};

const TClassInfo& TItem::StaticClassInfo() {
  static const TClassInfo info(u"TItem", nullptr, {
      Str(u"Title", &TItem::Title),
      Int(u"Rank", &TItem::Rank, 0),
  });
  return info;
}

// A collection with a published property of its own.
class TItems : public TOwnedCollection<TItem> {
  QX_PERSISTENT_CLASS()

 public:
  // Written as a child of the collection's element ahead of the items, but not when the collection
  // itself is the object written.
  std::u16string Caption;
};

const TClassInfo& TItems::StaticClassInfo() {
  static const TClassInfo info(u"TItems", nullptr, {Str(u"Caption", &TItems::Caption)});
  return info;
}

class TBareItem : public TCollectionItem {
  // With no properties its items produce no output, so a collection of these is left out entirely.
  QX_PERSISTENT_CLASS()
};

const TClassInfo& TBareItem::StaticClassInfo() {
  static const TClassInfo info(u"TBareItem", nullptr, {});
  return info;
}

class TBareItems : public TOwnedCollection<TBareItem> {
  QX_PERSISTENT_CLASS()
};

const TClassInfo& TBareItems::StaticClassInfo() {
  static const TClassInfo info(u"TBareItems", nullptr, {});
  return info;
}

// Object-valued properties and getter/setter pairs.
class TOwner : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  std::u16string Title;
  TInner Inner;
  TItems Items;
  TStringList Lines;
  TBareItems Bare;
  std::unique_ptr<TInner> Extra;  // null unless a test provides one

  // LevelSets counts setter calls so a test can see that reading goes through the setter, even for
  // a missing element.
  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t value) {
    FLevel = value;
    ++LevelSets;
  }
  std::u16string GetNote() const { return FNote; }
  // The "set:" prefix marks each pass through the setter: writing reads "set:n" through the
  // getter, and reading it back prefixes it again.
  void SetNote(const std::u16string& value) { FNote = u"set:" + value; }

  int LevelSets = 0;

 private:
  int32_t FLevel = 0;
  std::u16string FNote;
};

const TClassInfo& TOwner::StaticClassInfo() {
  using T = TOwner;
  // Extra is a unique_ptr and is skipped when null; Level and Note are read and written only
  // through their accessors.
  static const TClassInfo info(u"TOwner", nullptr, {
      Str(u"Title", &T::Title),
      Object(u"Inner", &T::Inner),
      Object(u"Items", &T::Items),
      Object(u"Lines", &T::Lines),
      Object(u"Bare", &T::Bare),
      Object(u"Extra", &T::Extra),
      Int(u"Level", Accessors(&T::GetLevel, &T::SetLevel), 0),
      Str(u"Note", Accessors(&T::GetNote, &T::SetNote)),
  });
  return info;
}

// A derived class: inherited properties come first.
class TDerived : public TInner {
  QX_PERSISTENT_CLASS()

 public:
  bool Extra = false;
};

const TClassInfo& TDerived::StaticClassInfo() {
  // The parent's class info comes first, so Size and Label are written before Extra.
  static const TClassInfo info(u"TDerived", &TInner::StaticClassInfo(), {Bool(u"Extra", &TDerived::Extra, false)});
  return info;
}

// ---- Helpers ----

std::string U8(std::u16string_view text) { return WideToNative(text); }
std::u16string W(std::string_view text) { return NativeToWide(text); }

// Every object written through this helper sits under a root named "Root".
std::string WriteXml(TPersistent& object) { return U8(WriteObjectXml(object, u"Root")); }

// Reads `object` from the text of a "Root" document holding `classXml`.
bool ReadXml(TPersistent& object, const std::string& classXml) {
  // The root name is checked against "Root", and PropFormat="node" is set explicitly as the writer
  // does.
  return ReadObjectXml(object, W("<Root PropFormat=\"node\">" + classXml + "</Root>"), u"Root");
}

std::string ScalarsXml(const std::string& properties) {
  // When nothing differs from its default the class element is omitted too, leaving the root
  // self-closing.
  if (properties.empty()) return "<Root PropFormat=\"node\"/>\n";
  return "<Root PropFormat=\"node\"><TScalars>" + properties + "</TScalars></Root>\n";
}

// Values no declared default has, so that any reset shows.
void Dirty(TScalars& s) {
  // These values match neither a declared default nor a constructor value, so any property a read
  // fails to reset shows up in a comparison.
  s.Number = 9;
  s.Colour = 7;
  s.Letter = u'z';
  s.Flag = false;
  s.Mode = mdOff;
  s.Parts = 0b100;
  s.Ratio = 2.5;
  s.When = 1;
  s.Big = 99;
  s.Name = u"dirty";
}

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  // The time parts default to zero, so At(2021, 3, 4) is a whole day with no fraction and is
  // written date-only.
  return EncodeDateTime({year, month, day, hour, minute, second, ms});
}

// The message and whether the error was the property-conversion kind.
struct TCaught {
  std::u16string Message;
  bool Persistent = false;
  bool Convert = false;
};

// Runs the action and expects an Exception; the two flags come from dynamic_cast on the thrown
// object. If nothing is thrown, the test is marked failed and an empty result is returned.
template <class F>
TCaught Catch(F&& action) {
  try {
    action();
  } catch (const Exception& error) {
    return {error.Message(), dynamic_cast<const ENativeXMLPersistent*>(&error) != nullptr,
            dynamic_cast<const EPropertyConvertError*>(&error) != nullptr};
  }
  ADD_FAILURE() << "no exception";
  return {};
}

// ---- Scalar kinds ----

TEST(XmlPersistScalars, AllDefaultObjectWritesTheRootAlone) {
  // Every field equals its declared default, so not even the TScalars element is written.
  TScalars s;
  EXPECT_EQ(WriteXml(s), "<Root PropFormat=\"node\"/>\n");
}

// Each field is changed at once: 0xFFFFFFFF is written as -1, the quote character as &quot;, 0b101
// as [ptA,ptC], and the time with milliseconds as 089.
TEST(XmlPersistScalars, FullerObjectExactTextAndRoundTrip) {
  TScalars s;
  s.Number = -12;
  s.Colour = 0xFFFFFFFF;
  s.Letter = u'"';
  s.Flag = false;
  s.Mode = mdFast;
  s.Parts = 0b101;
  s.Ratio = 123.456;
  s.When = At(2021, 3, 4, 5, 6, 7, 89);
  s.Big = 1234567890123;
  s.Name = u"x & y";
  const std::string text = WriteXml(s);
  EXPECT_EQ(text,
            "<Root PropFormat=\"node\"><TScalars><Number>-12</Number><Colour>-1</Colour><Letter>&quot;</Letter>"
            "<Flag>0</Flag><Mode>mdFast</Mode><Parts>[ptA,ptC]</Parts><Ratio>123.456</Ratio>"
            "<When>2021-03-04T05:06:07.089</When><Big>1234567890123</Big><Name>x &amp; y</Name></TScalars>"
            "</Root>\n");
  TScalars back;
  ASSERT_TRUE(ReadObjectXml(back, W(text), u"Root"));
  // Reading back must rebuild every field, including the unsigned colour from its negative text.
  EXPECT_TRUE(back.Tie() == s.Tie());
}

struct TWriteCase {
  const char* Label;
  std::function<void(TScalars&)> Change;
  // An empty Xml also means the case is not read back, because nothing was written.
  std::string Xml;  // the class element's content; empty when nothing is written
};

// Each case changes one field away from its default, so only that element is written. 0.75 of a
// day is 18:00, and -1.25 is one day before the epoch with a quarter day, six hours, counted
// forward from midnight.
TEST(XmlPersistScalars, EachKindWritesItsTextAndReadsItBack) {
  const std::vector<TWriteCase> cases = {
      {"integer", [](TScalars& s) { s.Number = 42; }, "<Number>42</Number>"},
      {"lowest integer", [](TScalars& s) { s.Number = INT32_MIN; }, "<Number>-2147483648</Number>"},
      {"unsigned all bits", [](TScalars& s) { s.Colour = 0xFFFFFFFF; }, "<Colour>-1</Colour>"},
      {"unsigned 2^31", [](TScalars& s) { s.Colour = 0x80000000; }, "<Colour>-2147483648</Colour>"},
      {"colour black", [](TScalars& s) { s.Colour = 0; }, "<Colour>0</Colour>"},
      {"character", [](TScalars& s) { s.Letter = u'<'; }, "<Letter>&lt;</Letter>"},
      {"non-ASCII character", [](TScalars& s) { s.Letter = u'\u00E9'; }, "<Letter>\u00E9</Letter>"},
      {"boolean", [](TScalars& s) { s.Flag = false; }, "<Flag>0</Flag>"},
      {"enumeration", [](TScalars& s) { s.Mode = mdOff; }, "<Mode>mdOff</Mode>"},
      {"enumeration out of range", [](TScalars& s) { s.Mode = static_cast<TMode>(3); }, ""},
      {"set", [](TScalars& s) { s.Parts = 0b110; }, "<Parts>[ptB,ptC]</Parts>"},
      {"empty set", [](TScalars& s) { s.Parts = 0; }, "<Parts>[]</Parts>"},
      {"float", [](TScalars& s) { s.Ratio = 0.1; }, "<Ratio>0.1</Ratio>"},
      {"negative small float", [](TScalars& s) { s.Ratio = -1.5e-7; }, "<Ratio>-1.5E-7</Ratio>"},
      {"large float", [](TScalars& s) { s.Ratio = 1e20; }, "<Ratio>1E20</Ratio>"},
      {"date and time", [](TScalars& s) { s.When = At(2021, 3, 4, 5, 6, 7, 89); },
       "<When>2021-03-04T05:06:07.089</When>"},
      {"date only", [](TScalars& s) { s.When = At(2021, 3, 4); }, "<When>2021-03-04</When>"},
      {"time only", [](TScalars& s) { s.When = 0.75; }, "<When>18:00:00.000</When>"},
      {"date before 1899-12-30", [](TScalars& s) { s.When = -1.25; }, "<When>1899-12-29T06:00:00.000</When>"},
      {"int64 lowest", [](TScalars& s) { s.Big = INT64_MIN; }, "<Big>-9223372036854775808</Big>"},
      {"int64 highest", [](TScalars& s) { s.Big = INT64_MAX; }, "<Big>9223372036854775807</Big>"},
      {"string", [](TScalars& s) { s.Name = u"plain"; }, "<Name>plain</Name>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TScalars s;
    c.Change(s);
    const std::string text = WriteXml(s);
    EXPECT_EQ(text, ScalarsXml(c.Xml));
    // The out-of-range mode is written as nothing, so there is no text to read back.
    if (c.Xml.empty()) continue;
    TScalars back;
    // Starting from dirty values proves the read also resets every field that is absent from the
    // text.
    Dirty(back);
    ASSERT_TRUE(ReadObjectXml(back, W(text), u"Root"));
    EXPECT_TRUE(back.Tie() == s.Tie());
  }
}

struct TReadCase {
  const char* Label;
  std::string Xml;
  std::function<void(const TScalars&)> Check;
};

// Integers accept $ and 0x hex prefixes; an empty element reads as the declared default or zero;
// duplicates keep the first; enum names match in any case; sets accept brackets, blanks and any
// order; unknown elements are ignored.
TEST(XmlPersistScalars, ReadsTheOtherAcceptedTextForms) {
  const std::vector<TReadCase> cases = {
      {"hexadecimal with $", "<Number>$1F</Number>", [](const TScalars& s) { EXPECT_EQ(s.Number, 31); }},
      {"hexadecimal with 0x", "<Number>0x1f</Number>", [](const TScalars& s) { EXPECT_EQ(s.Number, 31); }},
      {"hexadecimal colour", "<Colour>$FFFFFFFF</Colour>",
       [](const TScalars& s) { EXPECT_EQ(s.Colour, 0xFFFFFFFFu); }},
      {"empty integer element", "<Number></Number>", [](const TScalars& s) { EXPECT_EQ(s.Number, 0); }},
      {"first of duplicate elements", "<Number>1</Number><Number>2</Number>",
       [](const TScalars& s) { EXPECT_EQ(s.Number, 1); }},
      {"character is the first one", "<Letter>xyz</Letter>", [](const TScalars& s) { EXPECT_EQ(s.Letter, u'x'); }},
      {"empty character element", "<Letter/>", [](const TScalars& s) { EXPECT_EQ(s.Letter, u'a'); }},
      {"empty boolean element", "<Flag/>", [](const TScalars& s) { EXPECT_TRUE(s.Flag); }},
      {"enumeration in other case", "<Mode>MDFAST</Mode>", [](const TScalars& s) { EXPECT_EQ(s.Mode, mdFast); }},
      {"bare set", "<Parts>ptC, ptA</Parts>", [](const TScalars& s) { EXPECT_EQ(s.Parts, 0b101u); }},
      {"bracketed set with blanks", "<Parts>[ ptB ]</Parts>", [](const TScalars& s) { EXPECT_EQ(s.Parts, 0b010u); }},
      {"float with exponent", "<Ratio>1.5E-7</Ratio>", [](const TScalars& s) { EXPECT_EQ(s.Ratio, 1.5e-7); }},
      {"float that is no number", "<Ratio>abc</Ratio>", [](const TScalars& s) { EXPECT_EQ(s.Ratio, 0); }},
      {"float with a comma", "<Ratio>1,5</Ratio>", [](const TScalars& s) { EXPECT_EQ(s.Ratio, 0); }},
      {"time without milliseconds", "<When>06:00:00</When>", [](const TScalars& s) { EXPECT_EQ(s.When, 0.25); }},
      {"empty date/time", "<When/>", [](const TScalars& s) { EXPECT_EQ(s.When, 0); }},
      {"empty int64", "<Big/>", [](const TScalars& s) { EXPECT_EQ(s.Big, 0); }},
      {"empty string", "<Name/>", [](const TScalars& s) { EXPECT_EQ(s.Name, u""); }},
      {"unknown elements", "<Bogus>1</Bogus><Number>3</Number>", [](const TScalars& s) { EXPECT_EQ(s.Number, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TScalars s;
    Dirty(s);
    ASSERT_TRUE(ReadXml(s, "<TScalars>" + c.Xml + "</TScalars>"));
    c.Check(s);
  }
}

// The constructor values of TScalars equal its declared defaults, so a default-constructed object
// is the expected result.
TEST(XmlPersistScalars, MissingElementsReadTheDeclaredDefaults) {
  TScalars s;
  Dirty(s);
  ASSERT_TRUE(ReadXml(s, "<TScalars/>"));
  EXPECT_TRUE(s.Tie() == TScalars().Tie());
}

// When the element named after the class is absent nothing is read at all, so the dirty values
// stay rather than being reset to defaults.
TEST(XmlPersistScalars, MissingClassElementReadsNothing) {
  TScalars s;
  Dirty(s);
  TScalars dirty;
  Dirty(dirty);
  ASSERT_TRUE(ReadXml(s, "<Other><Number>1</Number></Other>"));
  EXPECT_TRUE(s.Tie() == dirty.Tie());
}

// Writing compares each value with the declared default, not with the constructor value: a fresh
// TGap writes both properties, and reading an empty element stores 1 and true.
TEST(XmlPersistScalars, DeclaredDefaultNotConstructorValueDecidesWritingAndReading) {
  TGap gap;
  EXPECT_EQ(WriteXml(gap), "<Root PropFormat=\"node\"><TGap><Level>5</Level><Shown>0</Shown></TGap></Root>\n");
  gap.Level = 1;
  gap.Shown = true;
  EXPECT_EQ(WriteXml(gap), "<Root PropFormat=\"node\"/>\n");
  TGap fresh;
  ASSERT_TRUE(ReadXml(fresh, "<TGap/>"));
  EXPECT_EQ(fresh.Level, 1);
  EXPECT_TRUE(fresh.Shown);
}

// Without a declared default even 0 and false are written; kNoDefault is written as -2147483648,
// and a missing element reads back as that same number and as false.
TEST(XmlPersistScalars, OrdinalsWithoutDefaultAreAlwaysWrittenAndReadAsTheMarker) {
  TNoDefaults object;
  EXPECT_EQ(WriteXml(object), "<Root PropFormat=\"node\"><TNoDefaults><Id>0</Id><On>0</On></TNoDefaults></Root>\n");
  object.Id = kNoDefault;
  EXPECT_EQ(WriteXml(object),
            "<Root PropFormat=\"node\"><TNoDefaults><Id>-2147483648</Id><On>0</On></TNoDefaults></Root>\n");

  object.Id = 5;
  object.On = true;
  ASSERT_TRUE(ReadXml(object, "<TNoDefaults/>"));
  EXPECT_EQ(object.Id, -2147483647 - 1);
  EXPECT_FALSE(object.On);
}

struct TErrorCase {
  const char* Xml;
  bool Convert;  // EPropertyConvertError rather than ENativeXMLPersistent
  std::u16string Message;
};

// Decimal integers must fit int32, so 2147483648, and 4294967295 even for the unsigned colour,
// fail, while hex covers all 32 bits; the message shows the decoded text, as in a&b. Booleans
// accept only exact digits, so "true", "01" and " 1" fail. Dates must be real and hours below 24.
// Unknown enum or set names, and numeric ordinals, raise EPropertyConvertError.
TEST(XmlPersistScalars, UnconvertibleTextsFailWithTheirMessages) {
  const std::vector<TErrorCase> cases = {
      {"<Number>12a</Number>", false, u"Invalid integer value (12a)."},
      {"<Number>2147483648</Number>", false, u"Invalid integer value (2147483648)."},
      {"<Number>1.0</Number>", false, u"Invalid integer value (1.0)."},
      {"<Colour>4294967295</Colour>", false, u"Invalid integer value (4294967295)."},
      {"<Number>a&amp;b</Number>", false, u"Invalid integer value (a&b)."},
      {"<Flag>true</Flag>", false, u"Invalid boolean value (true)."},
      {"<Flag>01</Flag>", false, u"Invalid boolean value (01)."},
      {"<Flag> 1</Flag>", false, u"Invalid boolean value ( 1)."},
      {"<Big>1.5</Big>", false, u"Invalid int64 value (1.5)."},
      {"<Big>9223372036854775808</Big>", false, u"Invalid int64 value (9223372036854775808)."},
      {"<When>2021-02-29</When>", false, u"Error in datetime property When"},
      {"<When>noon</When>", false, u"Error in datetime property When"},
      {"<When>24:00:00.000</When>", false, u"Error in datetime property When"},
      {"<When>2021-03-04T</When>", false, u"Error in datetime property When"},
      {"<Mode>mdWarp</Mode>", true, u"Invalid property element: mdWarp"},
      {"<Mode>1</Mode>", true, u"Invalid property element: 1"},
      {"<Parts>[ptA,ptZ]</Parts>", true, u"Invalid property element: ptZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    TScalars s;
    // The std::string start lets + join the const char* pieces.
    const TCaught caught = Catch([&] { ReadXml(s, std::string("<TScalars>") + c.Xml + "</TScalars>"); });
    EXPECT_EQ(U8(caught.Message), U8(c.Message));
    EXPECT_EQ(caught.Convert, c.Convert);
    EXPECT_EQ(caught.Persistent, !c.Convert);
  }
}

// Properties are read in declaration order and an error stops the read: Number, before Flag, keeps
// its new 5, while Name, after it, keeps "before" and is never reset.
TEST(XmlPersistScalars, PropertiesBeforeTheBadOneKeepTheirNewValues) {
  TScalars s;
  s.Name = u"before";
  Catch([&] { ReadXml(s, "<TScalars><Number>5</Number><Flag>yes</Flag><Name>after</Name></TScalars>"); });
  EXPECT_EQ(s.Number, 5);
  EXPECT_EQ(s.Name, u"before");
}

// Size comes from TInner's class info and is written ahead of TDerived's own Extra.
TEST(XmlPersistScalars, InheritedPropertiesComeFirst) {
  TDerived object;
  object.Extra = true;
  object.Size = 3;
  EXPECT_EQ(WriteXml(object), "<Root PropFormat=\"node\"><TDerived><Size>3</Size><Extra>1</Extra></TDerived></Root>\n");
}

// ---- Text content ----

TEST(XmlPersistText, StringsRoundTripUnchanged) {
  // The leading, trailing and lone blanks, the tab and the carriage returns here all survive a
  // round trip unchanged.
  const std::vector<std::u16string> texts = {
      u"a & b",
      u"<tag attr='1'>",
      u"say \"hi\"",
      u"&amp; stays literal",
      u"line one\r\nline two",
      u"bare\rcarriage",
      u"  padded  ",
      u" ",
      u"\t",
      u"caf\u00E9 \u4E2D\u6587 \u20AC",
      u"\U0001F600 and \U00010348",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(test::Units(text));
    TScalars s;
    s.Name = text;
    TScalars back;
    // The text stays in UTF-16 here, with no narrow conversion between writing and reading.
    ASSERT_TRUE(ReadObjectXml(back, WriteObjectXml(s, u"Root"), u"Root"));
    EXPECT_EQ(test::Units(back.Name), test::Units(text));
  }
}

TEST(XmlPersistText, FiveCharactersAreWrittenAsEntities) {
  TScalars s;
  s.Name = u"&<>'\"";
  EXPECT_EQ(WriteXml(s), ScalarsXml("<Name>&amp;&lt;&gt;&apos;&quot;</Name>"));
}

TEST(XmlPersistText, CarriageReturnLineFeedIsReadAsWritten) {
  TScalars s;
  // The root here has no PropFormat attribute, and ReadObjectXml still reads the node form.
  ASSERT_TRUE(ReadObjectXml(s, u"<Root><TScalars><Name>a\r\nb\r\n</Name></TScalars></Root>", u"Root"));
  EXPECT_EQ(test::Units(s.Name), test::Units(u"a\r\nb\r\n"));
}

TEST(XmlPersistText, NumericReferencesAreUnescaped) {
  TScalars s;
  ASSERT_TRUE(ReadXml(s, "<TScalars><Name>&#65;&#x42;&#x1F600;</Name></TScalars>"));
  EXPECT_EQ(test::Units(s.Name), test::Units(u"AB\U0001F600"));
}

// In the file each of the two UTF-16 units of the supplementary character gets its own three-byte
// sequence, and reading the file rebuilds the same two units.
TEST(XmlPersistText, SupplementaryCharacterIsStoredAsTwoThreeByteSequences) {
  test::TTempDir dir;
  TScalars s;
  s.Name = u"\U0001F600";
  ASSERT_TRUE(WriteObjectXmlFile(s, dir.File("plain.xml"), u"Root", false));
  EXPECT_EQ(test::ReadBytes(dir.Path() / "plain.xml"),
            "<Root PropFormat=\"node\"><TScalars><Name>\xED\xA0\xBD\xED\xB8\x80</Name></TScalars></Root>\n");
  TScalars back;
  ASSERT_TRUE(ReadObjectXmlFile(back, dir.File("plain.xml"), u"Root", false));
  EXPECT_EQ(test::Units(back.Name), test::Units(s.Name));
}

// ---- Object properties ----

void Fill(TOwner& owner) {
  // Fill covers every object kind: an item left at its defaults, an empty line between two others,
  // an item without properties, and a non-null Extra.
  owner.Title = u"T";
  owner.Inner.Size = 2;
  owner.Inner.Label = u"in";
  owner.Items.Caption = u"cap";
  TItem& first = owner.Items.Add();
  first.Title = u"one";
  first.Rank = 1;
  owner.Items.Add();  // all defaults
  owner.Lines.Add(u"a");
  owner.Lines.Add(u"");
  owner.Lines.Add(u"c");
  owner.Bare.Add();
  owner.Extra = std::make_unique<TInner>();
  owner.Extra->Size = 9;
  owner.SetLevel(4);
  owner.SetNote(u"n");
}

// Inner and Items at their defaults, a null Extra and an empty Note write nothing, but the string
// list is always written with its Count.
TEST(XmlPersistObjects, AllDefaultOwnerWritesOnlyTheEmptyStringList) {
  TOwner owner;
  EXPECT_EQ(WriteXml(owner), "<Root PropFormat=\"node\"><TOwner><Lines Count=\"0\"/></TOwner></Root>\n");
}

// Each item becomes an <o>, a default one as <o/>; only non-empty lines are written, keeping their
// indexes, and Count="3" restores the gap.
TEST(XmlPersistObjects, FullerOwnerExactTextAndRoundTrip) {
  TOwner owner;
  Fill(owner);
  const std::string text = WriteXml(owner);
  // Items without properties are dropped, so the bare collection is absent.
  EXPECT_EQ(text,
            "<Root PropFormat=\"node\"><TOwner><Title>T</Title><Inner><Size>2</Size><Label>in</Label></Inner>"
            "<Items><Caption>cap</Caption><o><Title>one</Title><Rank>1</Rank></o><o/></Items>"
            "<Lines Count=\"3\"><l0>a</l0><l2>c</l2></Lines><Extra><Size>9</Size></Extra><Level>4</Level>"
            "<Note>set:n</Note></TOwner></Root>\n");

  TOwner back;
  // Reading fills an existing Extra only, and the pre-filled Bare shows that an absent collection
  // element still empties its collection.
  back.Extra = std::make_unique<TInner>();
  back.Bare.Add();
  ASSERT_TRUE(ReadObjectXml(back, W(text), u"Root"));
  EXPECT_EQ(back.Title, u"T");
  EXPECT_EQ(back.Inner.Size, 2);
  EXPECT_EQ(back.Inner.Label, u"in");
  EXPECT_EQ(back.Items.Caption, u"cap");
  ASSERT_EQ(back.Items.Count(), 2);
  EXPECT_EQ(back.Items.ItemAt(0).Title, u"one");
  EXPECT_EQ(back.Items.ItemAt(0).Rank, 1);
  EXPECT_EQ(back.Items.ItemAt(1).Title, u"");
  EXPECT_EQ(back.Lines.Lines(), (std::vector<std::u16string>{u"a", u"", u"c"}));
  EXPECT_EQ(back.Bare.Count(), 0);
  EXPECT_EQ(back.Extra->Size, 9);
  EXPECT_EQ(back.GetLevel(), 4);
  EXPECT_EQ(back.GetNote(), u"set:set:n");  // the setter ran on the read text
}

// With no Inner element the sub-object is not read, so its values are not reset.
TEST(XmlPersistObjects, AbsentSubObjectIsLeftUntouched) {
  TOwner owner;
  owner.Inner.Size = 7;
  owner.Inner.Label = u"kept";
  ASSERT_TRUE(ReadXml(owner, "<TOwner><Title>x</Title></TOwner>"));
  EXPECT_EQ(owner.Inner.Size, 7);
  EXPECT_EQ(owner.Inner.Label, u"kept");
}

// Once the Inner element is present all its properties are read, so the missing Size falls back to
// its default 0.
TEST(XmlPersistObjects, PresentSubObjectReadsItsDefaults) {
  TOwner owner;
  owner.Inner.Size = 7;
  owner.Inner.Label = u"gone";
  ASSERT_TRUE(ReadXml(owner, "<TOwner><Inner><Label>new</Label></Inner></TOwner>"));
  EXPECT_EQ(owner.Inner.Size, 0);
  EXPECT_EQ(owner.Inner.Label, u"new");
}

// The collection is cleared before reading, even when its element is missing. Only lowercase <o>
// children become items: <x/> and <O/> are skipped, giving 2 in the third case.
TEST(XmlPersistObjects, CollectionIsEmptiedWhetherItsElementIsPresentOrNot) {
  const struct {
    const char* Label;
    std::string Xml;
    int Count;
  } cases[] = {
      {"element missing", "<TOwner/>", 0},
      {"element without items", "<TOwner><Items><Caption>c</Caption></Items></TOwner>", 0},
      {"other children ignored", "<TOwner><Items><x/><o><Rank>3</Rank></o><O/><o/></Items></TOwner>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TOwner owner;
    owner.Items.Add().Title = u"old";
    owner.Items.Add();
    owner.Items.Add();
    ASSERT_TRUE(ReadXml(owner, c.Xml));
    EXPECT_EQ(owner.Items.Count(), c.Count);
    // No item carries the old "old" title over, so each item read starts from its defaults.
    for (int i = 0; i < owner.Items.Count(); ++i) EXPECT_EQ(owner.Items.ItemAt(i).Title, u"");
  }
}

TEST(XmlPersistObjects, ItemsAreReadInDocumentOrder) {
  TOwner owner;
  ASSERT_TRUE(ReadXml(owner, "<TOwner><Items><o><Rank>2</Rank></o><o><Rank>1</Rank></o><o><Rank>3</Rank></o>"
                             "</Items></TOwner>"));
  ASSERT_EQ(owner.Items.Count(), 3);
  EXPECT_EQ(owner.Items.ItemAt(0).Rank, 2);
  EXPECT_EQ(owner.Items.ItemAt(1).Rank, 1);
  EXPECT_EQ(owner.Items.ItemAt(2).Rank, 3);
}

// Count sets the list length and l<n> fills index n; gaps become empty lines, and a Count that is
// missing, non-numeric or negative gives an empty list. Only names the writer itself produces are
// used, so l01, l-1, l and L1 count for nothing.
TEST(XmlPersistObjects, StringListReadsCountAndLines) {
  const struct {
    const char* Label;
    std::string Xml;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"gaps are empty lines", "<Lines Count=\"3\"><l0>a</l0><l2>c</l2></Lines>", {u"a", u"", u"c"}},
      {"a run of empty lines", "<Lines Count=\"5\"><l4>e</l4></Lines>", {u"", u"", u"", u"", u"e"}},
      {"lines beyond Count ignored", "<Lines Count=\"1\"><l0>a</l0><l1>b</l1></Lines>", {u"a"}},
      {"missing Count", "<Lines><l0>a</l0></Lines>", {}},
      {"non-numeric Count", "<Lines Count=\"two\"><l0>a</l0></Lines>", {}},
      {"negative Count", "<Lines Count=\"-2\"><l0>a</l0></Lines>", {}},
      {"empty list", "<Lines Count=\"0\"/>", {}},
      {"escaped line", "<Lines Count=\"1\"><l0>x&lt;y</l0></Lines>", {u"x<y"}},
      {"first of a doubled line", "<Lines Count=\"1\"><l0>a</l0><l0>b</l0></Lines>", {u"a"}},
      {"names the writer never gives", "<Lines Count=\"9\"><l01>a</l01><l-1>b</l-1><l>c</l><L1>d</L1></Lines>", {}},
      // However much Count or an index claims, the list grows with what is there.
      {"huge Count ends at the last line", "<Lines Count=\"2147483647\"><l0>a</l0><l2>c</l2></Lines>",
       {u"a", u"", u"c"}},
      {"huge index", "<Lines Count=\"2147483647\"><l0>a</l0><l2147483646>z</l2147483646></Lines>",
       [] {
         // Two lines are present, so at most 2 + 16 = 18 empty lines separate "a" from "z", giving
         // 20 lines rather than two billion.
         std::vector<std::u16string> lines{u"a"};
         lines.resize(1 + 2 + 16);  // one spare empty line per line present, and 16
         lines.push_back(u"z");
         return lines;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TOwner owner;
    // The old line has to be replaced, not kept in front of what is read.
    owner.Lines.Add(u"old");
    ASSERT_TRUE(ReadXml(owner, "<TOwner>" + c.Xml + "</TOwner>"));
    EXPECT_EQ(owner.Lines.Lines(), c.Lines);
  }
}

// Unlike a collection, a string list whose element is absent keeps its lines.
TEST(XmlPersistObjects, AbsentStringListIsLeftUntouched) {
  TOwner owner;
  owner.Lines.Add(u"old");
  ASSERT_TRUE(ReadXml(owner, "<TOwner/>"));
  EXPECT_EQ(owner.Lines.Lines(), std::vector<std::u16string>{u"old"});
}

TEST(XmlPersistObjects, NullObjectPropertyIsSkipped) {
  TOwner owner;
  // No object is created for a null Extra, so its element is skipped.
  ASSERT_TRUE(ReadXml(owner, "<TOwner><Extra><Size>3</Size></Extra></TOwner>"));
  EXPECT_EQ(owner.Extra, nullptr);
  owner.Title = u"t";
  // The read ran SetNote with the empty default, so Note now holds "set:" and differs from empty,
  // which is why it is written.
  EXPECT_EQ(WriteXml(owner),
            "<Root PropFormat=\"node\"><TOwner><Title>t</Title><Lines Count=\"0\"/><Note>set:</Note></TOwner></Root>\n");
}

// Even when its element is missing, a property is reset through its setter: Level is set once to
// its default 0, and Note becomes "set:".
TEST(XmlPersistObjects, AccessorsAreUsedForWritingAndReading) {
  TOwner owner;
  owner.SetLevel(6);
  owner.LevelSets = 0;
  ASSERT_TRUE(ReadXml(owner, "<TOwner/>"));
  EXPECT_EQ(owner.LevelSets, 1);
  EXPECT_EQ(owner.GetLevel(), 0);  // the declared default, through the setter
  EXPECT_EQ(owner.GetNote(), u"set:");
}

// With an empty root name the root takes the class name, TItems; the items sit directly under it
// and Caption is not written.
TEST(XmlPersistObjects, CollectionWrittenAloneHasItsItemsUnderTheRoot) {
  TItems items;
  items.Caption = u"not written";
  items.Add().Rank = 1;
  items.Add();
  const std::string text = U8(WriteObjectXml(items, u""));
  EXPECT_EQ(text, "<TItems PropFormat=\"node\"><o><Rank>1</Rank></o><o/></TItems>\n");

  TItems back;
  back.Add();
  back.Add();
  // The three existing items are discarded, and only the two read remain.
  back.Add();
  ASSERT_TRUE(ReadObjectXml(back, W(text), u"TItems"));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.ItemAt(0).Rank, 1);

  TItems empty;
  EXPECT_EQ(U8(WriteObjectXml(empty, u"List")), "<List PropFormat=\"node\"/>\n");
}

// An item written alone goes into an <o> under the root. On reading, the first child element is
// taken whatever its name, and the later <o/> is ignored; an empty root name skips the name check.
TEST(XmlPersistObjects, ItemWrittenAloneIsAnOElement) {
  TItem item;
  item.Title = u"x";
  const std::string text = U8(WriteObjectXml(item, u"Root"));
  EXPECT_EQ(text, "<Root PropFormat=\"node\"><o><Title>x</Title></o></Root>\n");

  TItem back;
  ASSERT_TRUE(ReadObjectXml(back, u"<Root><whatever><Title>y</Title><Rank>2</Rank></whatever><o/></Root>", u""));
  EXPECT_EQ(back.Title, u"y");
  EXPECT_EQ(back.Rank, 2);
}

// ---- Documents, formats and roots ----

TEST(XmlPersistDocument, ReadObjectXmlChecksOnlyAGivenRootName) {
  const std::u16string text = u"<Other><TScalars><Number>4</Number></TScalars></Other>";
  TScalars s;
  EXPECT_FALSE(ReadObjectXml(s, text, u"Root"));
  EXPECT_EQ(s.Number, 0);
  EXPECT_FALSE(ReadObjectXml(s, text, u"other"));
  EXPECT_EQ(s.Number, 0);
  EXPECT_TRUE(ReadObjectXml(s, text, u""));
  EXPECT_EQ(s.Number, 4);
}

// Text that has no element, such as a lone declaration, returns false and leaves the object as it
// was.
TEST(XmlPersistDocument, TextWithoutElementReadsNothing) {
  for (const char16_t* text : {u"", u"just text", u"<?xml version=\"1.0\"?>"}) {
    SCOPED_TRACE(U8(text));
    TScalars s;
    s.Number = 3;
    EXPECT_FALSE(ReadObjectXml(s, text, u""));
    EXPECT_EQ(s.Number, 3);
  }
}

// Whatever PropFormat the root declares, ReadObjectXml takes the child element, so 2 wins over the
// attribute's 1 and "auto" is not rejected here.
TEST(XmlPersistDocument, ReadObjectXmlUsesTheNodeFormWhateverTheRootSays) {
  for (const char* format : {"attr", "auto", "bogus"}) {
    SCOPED_TRACE(format);
    TScalars s;
    const std::string text =
        std::string("<Root PropFormat=\"") + format + "\"><TScalars Number=\"1\"><Number>2</Number></TScalars></Root>";
    ASSERT_TRUE(ReadObjectXml(s, W(text), u"Root"));
    EXPECT_EQ(s.Number, 2);
  }
}

// Parses `text` and reads `object` through ReadObjectFromNode, which
// honours the root's PropFormat.
void ReadFromNode(TPersistent& object, const std::string& text) {
  TXmlDocument document;
  XmlFromText(document, W(text));
  ReadObjectFromNode(DocumentRoot(document), object, true);
}

// The attr format matches in any case and reads every value from attributes: the Title attribute
// is decoded while the <Title> child is ignored, and sub-objects, string-list lines and items
// follow the same form.
TEST(XmlPersistDocument, AttrFormatReadsAttributes) {
  for (const char* format : {"attr", "ATTR"}) {
    SCOPED_TRACE(format);
    TOwner owner;
    ReadFromNode(owner, std::string("<Root PropFormat=\"") + format +
                            "\"><TOwner Title=\"a&amp;b\" Level=\"3\"><Title>node form</Title>"
                            "<Inner Size=\"8\"/><Lines Count=\"2\" l1=\"z\"/><Items><o Rank=\"5\"/></Items>"
                            "</TOwner></Root>");
    EXPECT_EQ(owner.Title, u"a&b");
    EXPECT_EQ(owner.GetLevel(), 3);
    EXPECT_EQ(owner.Inner.Size, 8);
    EXPECT_EQ(owner.Lines.Lines(), (std::vector<std::u16string>{u"", u"z"}));
    ASSERT_EQ(owner.Items.Count(), 1);
    EXPECT_EQ(owner.Items.ItemAt(0).Rank, 5);
  }
}

// A missing, empty or unknown PropFormat, and "Node", all mean the node form, so the child's 2 is
// read.
TEST(XmlPersistDocument, MissingOrUnknownFormatMeansNode) {
  for (const char* root : {"<Root>", "<Root PropFormat=\"\">", "<Root PropFormat=\"xml\">", "<Root PropFormat=\"Node\">"}) {
    SCOPED_TRACE(root);
    TScalars s;
    ReadFromNode(s, std::string(root) + "<TScalars Number=\"1\"><Number>2</Number></TScalars></Root>");
    EXPECT_EQ(s.Number, 2);
  }
}

// Through ReadObjectFromNode, auto in any case raises ENativeXMLPersistent.
TEST(XmlPersistDocument, AutoFormatCannotBeRead) {
  for (const char* format : {"auto", "Auto"}) {
    SCOPED_TRACE(format);
    TScalars s;
    const TCaught caught = Catch(
        [&] { ReadFromNode(s, std::string("<Root PropFormat=\"") + format + "\"><TScalars/></Root>"); });
    EXPECT_EQ(U8(caught.Message), "Auto PropFormat not allowed here.");
    EXPECT_TRUE(caught.Persistent);
  }
}

TEST(XmlPersistDocument, FirstPropFormatAttributeCounts) {
  TScalars s;
  // Only the first PropFormat counts, so attr applies and the later auto raises nothing.
  ReadFromNode(s, "<Root PropFormat=\"attr\" PropFormat=\"auto\"><TScalars Number=\"6\"/></Root>");
  EXPECT_EQ(s.Number, 6);
}

// Each WriteObjectToNode call adds another PropFormat to the root, giving two here; the objects
// sit side by side, named after their classes, and each read finds its own element.
TEST(XmlPersistDocument, EachWriteIntoADocumentAddsAPropFormat) {
  auto document = CreateXmlDocument(u"Root");
  TXmlNode root = DocumentRoot(*document);
  TScalars s;
  s.Number = 1;
  TGap gap;
  WriteObjectToNode(root, s, true);
  WriteObjectToNode(root, gap, true);
  const std::string text = U8(XmlToText(*document, false));
  EXPECT_EQ(text,
            "<Root PropFormat=\"node\" PropFormat=\"node\"><TScalars><Number>1</Number></TScalars>"
            "<TGap><Level>5</Level><Shown>0</Shown></TGap></Root>\n");

  TScalars sBack;
  TGap gapBack;
  gapBack.Level = 0;
  gapBack.Shown = true;
  ReadFromNode(sBack, text);
  ReadFromNode(gapBack, text);
  EXPECT_EQ(sBack.Number, 1);
  EXPECT_EQ(gapBack.Level, 5);
  EXPECT_FALSE(gapBack.Shown);
}

// With false the properties go straight into the given node, and reading with false takes them
// from there. Reading with true looks for a TInner child, and a null node reads nothing.
TEST(XmlPersistDocument, WithoutRootElementPropertiesGoIntoTheNodeItself) {
  auto document = CreateXmlDocument(u"Root");
  TXmlNode root = DocumentRoot(*document);
  TXmlNode holder = AddChildElement(root, u"Holder");
  TInner inner;
  inner.Size = 4;
  WriteObjectToNode(holder, inner, false);
  EXPECT_EQ(U8(XmlToText(*document, false)), "<Root PropFormat=\"node\"><Holder><Size>4</Size></Holder></Root>\n");

  TInner back;
  ReadObjectFromNode(holder, back, false);
  EXPECT_EQ(back.Size, 4);
  back.Size = 1;
  ReadObjectFromNode(holder, back, true);  // no TInner child: nothing read
  EXPECT_EQ(back.Size, 1);
  ReadObjectFromNode(TXmlNode(), back, false);
  EXPECT_EQ(back.Size, 1);
}

// A collection written into a node appends its <o> items directly below it, and reading clears the
// two existing items first.
TEST(XmlPersistDocument, CollectionIntoANodeAppendsItems) {
  auto document = CreateXmlDocument(u"Root");
  TXmlNode root = DocumentRoot(*document);
  TItems items;
  items.Add().Title = u"a";
  WriteObjectToNode(root, items, true);
  EXPECT_EQ(U8(XmlToText(*document, false)), "<Root PropFormat=\"node\"><o><Title>a</Title></o></Root>\n");

  TItems back;
  back.Add();
  back.Add();
  ReadObjectFromNode(root, back, true);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.ItemAt(0).Title, u"a");
}

// The encoded file decodes to the same text as a plain write. A wrong root name returns false and
// reads nothing; a missing file, or a path below a regular file, makes reading or writing return
// false.
TEST(XmlPersistFile, EncodedRoundTripAndFailures) {
  test::TTempDir dir;
  TScalars s;
  s.Number = 8;
  const std::u16string file = dir.File("scalars.dat");
  ASSERT_TRUE(WriteObjectXmlFile(s, file, u"Root", true));
  const auto plain = DecodeData(test::ReadBytes(dir.Path() / "scalars.dat"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, ScalarsXml("<Number>8</Number>"));

  TScalars back;
  EXPECT_FALSE(ReadObjectXmlFile(back, file, u"Other", true));
  EXPECT_EQ(back.Number, 0);
  EXPECT_TRUE(ReadObjectXmlFile(back, file, u"Root", true));
  EXPECT_EQ(back.Number, 8);

  EXPECT_FALSE(ReadObjectXmlFile(back, dir.File("missing.dat"), u"Root", true));
  test::WriteBytes(dir.Path() / "not-a-folder", "x");
  EXPECT_FALSE(WriteObjectXmlFile(s, dir.File("not-a-folder/scalars.dat"), u"Root", true));
}

}  // namespace
}  // namespace corvela
