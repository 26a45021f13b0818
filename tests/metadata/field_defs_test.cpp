// Field names, flags, types and the definitions of one item kind, read from
// and written to XML sections.
#include "metadata/field_defs.h"

#include <gtest/gtest.h>

#include <functional>

#include "metadata/metadata_objects.h"
#include "util/exception.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// The section's elements as text, for exact comparisons.
std::string SectionText(const std::function<void(TXmlNode)>& fill) {
  // The root is "S", so every expected text begins with <S>.
  auto document = CreateXmlDocument(u"S");
  fill(DocumentRoot(*document));
  return WideToUtf8(XmlToText(*document, false));
}

// A document holding `xml`, whose root is the section to read.
struct TSectionXml {
  // A parse failure is only reported, so the test runs on and fails at its later checks.
  explicit TSectionXml(std::u16string_view xml) { EXPECT_TRUE(XmlFromText(Document, xml)); }
  TXmlNode Root() { return DocumentRoot(Document); }
  TXmlDocument Document;
};

// The table gives these rules: a name with one leading underscore is detail only; two leading
// underscores, a single character or the empty name make a user field that is also detail; other
// names, "a_" included, are master fields.
TEST(FieldNames, MasterUserAndDetailFields) {
  const struct {
    const char16_t* name;
    bool master, user, detail;
  } cases[] = {
      {u"title", true, false, false}, {u"_notes", false, false, true}, {u"__mine", false, true, true},
      {u"x", false, true, true},      {u"", false, true, true},        {u"_", false, true, true},
      {u"a_", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    EXPECT_EQ(FieldIsMasterField(c.name), c.master);
    EXPECT_EQ(FieldIsUserField(c.name), c.user);
    EXPECT_EQ(FieldIsDetailField(c.name), c.detail);
  }
  // "_Mine" and the single letter "B" count as user template names, but "Book" does not.
  EXPECT_TRUE(IsUserTemplateName(u"_Mine"));
  EXPECT_TRUE(IsUserTemplateName(u"B"));
  EXPECT_FALSE(IsUserTemplateName(u"Book"));
}

// title is a master search field and _notes and __mine are detail search fields; content, authors
// and _tags are neither.
TEST(FieldNames, SearchFieldsAreSingleValuedAndNotTheContent) {
  TMetaFieldDefs defs(TQXFrameType::ftNote);
  const struct {
    const char16_t* name;
    TFieldType type;
    bool master, detail;
  } cases[] = {
      {u"title", TFieldType::ftString, true, false},   {u"content", TFieldType::ftString, false, false},
      {u"authors", TFieldType::ftName, false, false},  {u"_notes", TFieldType::ftString, false, true},
      {u"_tags", TFieldType::ftMultiple, false, false}, {u"__mine", TFieldType::ftDate, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    TMetaFieldDef& def = defs.Add(c.name);
    def.SetFieldType(c.type);
    EXPECT_EQ(def.IsMasterFieldForSearch(), c.master);
    EXPECT_EQ(def.IsDetailFieldForSearch(), c.detail);
    EXPECT_EQ(def.IsMPField(), IsMultiPartType(c.type));
    EXPECT_FALSE(def.IsNull());
  }
  EXPECT_TRUE(EmptyFieldDef().IsNull());
}

TEST(FieldFlags, LettersOfTheFlagsThatAreOffAndBitsAboveKept) {
  TFieldFlags flags(0xF8 | 0x01);  // visible only, bits 3-7 set
  // Text lists the letters of the asked-for flags that are off: both are off here, so it gives
  // "EW".
  EXPECT_EQ(flags.Text({ffEditable, ffViewable}), u"EW");
  EXPECT_EQ(flags.Text({ffVisible}), u"");
  // A letter present means that flag is off, so "WE" leaves 0xF9 as it was.
  flags.ReadText(u"WE", {ffEditable, ffViewable});
  EXPECT_EQ(flags.Bits(), 0xF9);
  // Neither letter is in "xx", so both flags come on: 0xF9 becomes 0xFF, which shows that editable
  // and viewable are bits 1 and 2.
  flags.ReadText(u"xx", {ffEditable, ffViewable});
  EXPECT_EQ(flags.Bits(), 0xFF);
  // Clearing bit 7 gives 0x7F; bit 8 lies past the eight bits, so setting it changes nothing.
  flags.Set(7, false);
  flags.Set(8, true);  // no such bit
  EXPECT_EQ(flags.Bits(), 0x7F);
  EXPECT_FALSE(flags.Has(8));
}

TEST(FieldTypes, NamesReadIgnoringCase) {
  // Names are matched ignoring case but otherwise in full, so an extra "s" or an empty name gives
  // no type.
  EXPECT_EQ(FieldTypeOfName(u"FTINTEGER"), TFieldType::ftInteger);
  EXPECT_EQ(FieldTypeOfName(u"ftboolean"), TFieldType::ftBoolean);
  EXPECT_EQ(FieldTypeOfName(u"ftIntegers"), std::nullopt);
  EXPECT_EQ(FieldTypeOfName(u""), std::nullopt);
  EXPECT_EQ(FieldTypeName(TFieldType::ftDateTime), u"ftDateTime");
  EXPECT_TRUE(IsMultiPartType(TFieldType::ftCate));
  EXPECT_FALSE(IsMultiPartType(TFieldType::ftFlags));
}

TEST(FieldDefs, SystemSectionReadsFlagsAndTypesWithDefaults) {
  // The tag name is not checked, since "Other" is read too. A missing or unknown type gives
  // ftString, and a missing Flags leaves both flags on.
  TSectionXml xml(
      u"<FieldsRef><Field Name=\"title\" Flags=\"EW\" FieldType=\"FTINTEGER\"/>"
      u"<Field Name=\"year\" Flags=\"WE\"/><Other Name=\"kind\" FieldType=\"ftNothing\"/>"
      u"<Field Name=\"__mine\" FieldType=\"ftDate\"/><Field Name=\"abstract\" Flags=\"W\" FieldType=\"ftFlags\"/>"
      u"</FieldsRef>");
  TMetaFieldDefs defs(TQXFrameType::ftRef);
  defs.Add(u"stale");
  // Loading replaces what was there, so "stale" is gone afterwards.
  defs.LoadSys(xml.Root());
  ASSERT_EQ(defs.Count(), 4);  // the user field is not taken from the system file
  const struct {
    const char16_t* name;
    TFieldType type;
    bool editable, viewable;
  } expected[] = {
      {u"title", TFieldType::ftInteger, false, false},
      {u"year", TFieldType::ftString, false, false},
      {u"kind", TFieldType::ftString, true, true},
      {u"abstract", TFieldType::ftFlags, true, false},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TMetaFieldDef& def = defs.FieldByIndex(i);
    EXPECT_EQ(def.Name(), expected[i].name);
    // Looking a field up by name finds the same object as by index.
    EXPECT_EQ(&defs.Fields(expected[i].name), &def);
    EXPECT_EQ(def.FieldType(), expected[i].type);
    EXPECT_EQ(def.Editable(), expected[i].editable);
    EXPECT_EQ(def.Viewable(), expected[i].viewable);
    EXPECT_TRUE(def.Flags().Has(ffVisible));
  }
  EXPECT_EQ(&defs.Fields(u"stale"), &EmptyFieldDef());
  EXPECT_EQ(defs.IndexOfField(u"Title"), -1);  // names are exact

  // Flags is written only when a flag is off, always in E then W order, and every type is written
  // with its canonical spelling.
  EXPECT_EQ(SectionText([&](TXmlNode node) { defs.SaveSys(node); }),
            "<S><Field Name=\"title\" Flags=\"EW\" FieldType=\"ftInteger\"/>"
            "<Field Name=\"year\" Flags=\"EW\" FieldType=\"ftString\"/>"
            "<Field Name=\"kind\" FieldType=\"ftString\"/>"
            "<Field Name=\"abstract\" Flags=\"W\" FieldType=\"ftFlags\"/></S>\n");
}

TEST(FieldDefs, UserSectionAddsOnlyNewUserFields) {
  // The system section loads first, and the user section may only add to it.
  TSectionXml sys(u"<F><Field Name=\"title\" Flags=\"E\" FieldType=\"ftString\"/></F>");
  TSectionXml user(
      u"<F><Field Name=\"title\" FieldType=\"ftInteger\"/><Field Name=\"__mine\" FieldType=\"ftdate\"/>"
      u"<Field Name=\"__mine\" FieldType=\"ftBoolean\"/><Field Name=\"__odd\" FieldType=\"bad\"/></F>");
  TMetaFieldDefs defs(TQXFrameType::ftNote);
  defs.LoadSys(sys.Root());
  // Names already defined are skipped, so the system title and the first __mine are kept. "ftdate"
  // is read ignoring case, and "bad" falls back to ftString.
  defs.LoadUser(user.Root());
  ASSERT_EQ(defs.Count(), 3);
  EXPECT_EQ(defs.Fields(u"title").FieldType(), TFieldType::ftString);
  EXPECT_FALSE(defs.Fields(u"title").Editable());
  EXPECT_EQ(defs.Fields(u"__mine").FieldType(), TFieldType::ftDate);
  EXPECT_EQ(defs.Fields(u"__odd").FieldType(), TFieldType::ftString);

  // Only the user fields are saved, without any Flags.
  EXPECT_EQ(SectionText([&](TXmlNode node) { defs.SaveUser(node); }),
            "<S><Field Name=\"__mine\" FieldType=\"ftDate\"/><Field Name=\"__odd\" FieldType=\"ftString\"/></S>\n");
}

TEST(FieldDefs, DeletingTheNewestOfTwoNamesakesFindsTheOther) {
  TMetaFieldDefs defs(TQXFrameType::ftRef);
  TMetaFieldDef& first = defs.Add(u"year");
  defs.Add(u"title");
  // After this the order is year (second), year (first), title, and a lookup by name finds the one
  // at the lower index.
  TMetaFieldDef& second = defs.Insert(u"year", 0);
  EXPECT_EQ(&defs.Fields(u"year"), &second);
  // With the newer one deleted, the older year moves to index 0 and becomes the one found.
  defs.Delete(0);
  EXPECT_EQ(&defs.Fields(u"year"), &first);
  EXPECT_EQ(defs.IndexOfField(u"year"), 0);
  defs.Delete(0);
  EXPECT_EQ(&defs.Fields(u"year"), &EmptyFieldDef());
  // An index out of range throws rather than being ignored.
  EXPECT_THROW(defs.Delete(5), Exception);
  EXPECT_THROW(defs.FieldByIndex(-1), Exception);
}

TEST(FieldDefs, AssignCopiesNamesTypesAndFlags) {
  TMetaFieldDefs source(TQXFrameType::ftRef), copy(TQXFrameType::ftRef);
  TMetaFieldDef& def = source.Add(u"pages");
  def.SetFieldType(TFieldType::ftInteger);
  def.SetViewable(false);
  copy.Add(u"old");
  // Assign replaces the whole list, so "old" is dropped; an editable flag left unchanged stays on
  // in the copy.
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Fields(u"pages").FieldType(), TFieldType::ftInteger);
  EXPECT_FALSE(copy.Fields(u"pages").Viewable());
  EXPECT_TRUE(copy.Fields(u"pages").Editable());
  EXPECT_EQ(&copy.Fields(u"old"), &EmptyFieldDef());
}

TEST(FlagsAdapters, RelationsTextsFromBits30To24) {
  TMetaFieldDefs defs(TQXFrameType::ftRef);
  TMetaFieldDef& rel = defs.Add(u"rel_flags");
  // Until its type is ftFlags, the field hands out the shared empty adapter.
  EXPECT_EQ(&rel.FlagsAdapter(), &EmptyFlagsAdapter());  // not a flags field yet
  rel.SetFieldType(TFieldType::ftFlags);
  TMetaFlagsAdapter& adapter = rel.FlagsAdapter();
  EXPECT_EQ(&rel.FlagsAdapter(), &adapter);
  EXPECT_EQ(adapter.FieldDef(), &rel);
  const struct {
    int value;
    const char16_t* text;
  } cases[] = {
      {1 << 30, u"[Files]"},
      {(1 << 28) | (1 << 26), u"[Notes, References]"},
      {(1 << 24) | (1 << 30), u"[Files, Directories]"},
      {static_cast<int>(0xAAFFFFFFu), u""},  // every bit but the four
      {0, u""},
      {-1, u"[Files, Notes, References, Directories]"},
  };
  for (const auto& c : cases) EXPECT_EQ(adapter.GetText(c.value), c.text) << c.value;
  EXPECT_EQ(adapter.FlagsMax(), 16);
  // This list is fixed: it takes no texts and cannot be cleared.
  EXPECT_FALSE(adapter.Add(u"More"));
  EXPECT_FALSE(adapter.Clear());
  EXPECT_EQ(adapter.Count(), 4);
}

TEST(FlagsAdapters, UserTextsWidenTheAcceptedValues) {
  TMetaFieldDefs defs(TQXFrameType::ftNote);
  TMetaFieldDef& def = defs.Add(u"colors");
  def.SetFieldType(TFieldType::ftFlags);
  TMetaFlagsAdapter& adapter = def.FlagsAdapter();
  // Text i stands for bit i, so 5 (bits 0 and 2) gives "[Red, Blue]".
  for (const char16_t* text : {u"Red", u"Green", u"Blue"}) EXPECT_TRUE(adapter.Add(text));
  EXPECT_EQ(adapter.GetText(7), u"[Red, Green, Blue]");
  EXPECT_EQ(adapter.GetText(5), u"[Red, Blue]");
  // A value with a bit that has no text, like 8 or -1, gives empty text.
  EXPECT_EQ(adapter.GetText(8), u"");
  EXPECT_EQ(adapter.GetText(-1), u"");
  // Far more texts than bits: no value beyond an int, no shift beyond it.
  for (int i = 0; i < 40; ++i) adapter.Add(u"t");
  // With 43 texts, bits up to 30 all have texts, so the largest int comes back whole; bit 30 is
  // one of the added "t" texts.
  EXPECT_EQ(adapter.GetFlags(0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(adapter.GetText(1 << 30), u"[t]");
  // Clearing drops every text, so even bit 0 gives empty text.
  EXPECT_TRUE(adapter.Clear());
  EXPECT_EQ(adapter.GetText(1), u"");
  EXPECT_EQ(adapter.FlagsMax(), 1);
}

TEST(FieldTitles, EmptyTextNeedsNoLookup) {
  // Empty text comes back empty, and "Title" comes back unchanged.
  EXPECT_EQ(TranslateFieldDefText(u""), u"");
  EXPECT_EQ(TranslateFieldDefText(u"Title"), u"Title");
}

}  // namespace
}  // namespace corvela
