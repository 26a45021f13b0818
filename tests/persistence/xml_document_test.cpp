/*
 * Tests the XML document layer: building documents with the element and attribute helpers, writing
 * them as compact text, parsing text back, looking up nodes, and saving or loading files either
 * plain or run through the data cipher. Most checks build or parse a document, write it with
 * XmlToText and compare exact narrow text. Parsing is lenient: malformed input keeps what was
 * parsed before the error, and parsing into a document replaces its content.
 */
#include "persistence/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/data_cipher.h"
#include "tests/test_support.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// U8 and W convert between the UTF-16 strings of the XML API and narrow native strings, so
// expected texts can be written as ordinary literals.
std::string U8(std::u16string_view text) { return WideToNative(text); }
std::u16string W(std::string_view text) { return NativeToWide(text); }

// The text of a document parsed from `text`.
std::string Reparse(const std::string& text) {
  TXmlDocument document;
  XmlFromText(document, W(text));
  // Passing false drops any declaration, so the result is exactly what survives one parse and
  // write.
  return U8(XmlToText(document, false));
}

// Every written text ends in one line feed, and an element without content is written
// self-closing.
TEST(XmlWriter, NewDocumentIsTheSelfClosingRootAndOneLineFeed) {
  auto document = CreateXmlDocument(u"QXSys");
  EXPECT_EQ(U8(XmlToText(*document, false)), "<QXSys/>\n");
}

TEST(XmlWriter, CompactTextWithEntitiesInTextAndAttributes) {
  auto document = CreateXmlDocument(u"Root");
  TXmlNode root = DocumentRoot(*document);
  AddAttribute(root, u"PropFormat", u"node");
  AddAttribute(root, u"Quote", u"&<>'\"");
  AddAttribute(root, u"Count", -5);
  TXmlNode a = AddChildElement(root, u"A");
  SetElementText(a, u"&<>'\"");
  AddChildElement(root, u"Empty");
  TXmlNode nested = AddChildElement(AddChildElement(root, u"B"), u"C");
  SetElementText(nested, u"caf\u00E9 \U0001F600");
  // All five special characters become entities in attributes and in text alike, while non-ASCII
  // and supplementary characters stay literal; attributes keep the order they were added in, and
  // the integer overload writes plain decimal.
  EXPECT_EQ(U8(XmlToText(*document, false)),
            "<Root PropFormat=\"node\" Quote=\"&amp;&lt;&gt;&apos;&quot;\" Count=\"-5\">"
            "<A>&amp;&lt;&gt;&apos;&quot;</A><Empty/><B><C>caf\u00E9 \U0001F600</C></B></Root>\n");
}

// Comments and indentation-only text disappear, but a lone blank inside an element is kept;
// numeric references come back as named entities, so &#38; is written as &amp;.
TEST(XmlWriter, ParsedDocumentsAreWrittenCompactWithoutDeclaration) {
  const struct {
    const char* Label;
    std::string Text;
    std::string Written;
  } cases[] = {
      {"declaration dropped", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<a/>\n"},
      {"indentation dropped", "<a>\n  <b x='1'>t</b>\n  <c></c>\n</a>\n", "<a><b x=\"1\">t</b><c/></a>\n"},
      {"comments dropped", "<a><!-- note --><b/></a>", "<a><b/></a>\n"},
      {"entities re-escaped", "<a t=\"&apos;&#38;\">&quot;&#60;&gt;</a>", "<a t=\"&apos;&amp;\">&quot;&lt;&gt;</a>\n"},
      {"CDATA kept", "<a><![CDATA[x<y]]></a>", "<a><![CDATA[x<y]]></a>\n"},
      {"lone blank text kept", "<a> </a>", "<a> </a>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(Reparse(c.Text), c.Written);
  }
}

TEST(XmlWriter, DeclarationIsKeptOnRequest) {
  TXmlDocument document;
  XmlFromText(document, u"<?xml version=\"1.0\"?><a/>");
  EXPECT_EQ(U8(XmlToText(document, true)), "<?xml version=\"1.0\"?>\n<a/>\n");
  EXPECT_EQ(U8(XmlToText(document, false)), "<a/>\n");
  // Writing with the declaration strips it from the document itself, so the order of these three
  // calls matters: after any write with false, a later write with true finds no declaration.
  EXPECT_EQ(U8(XmlToText(document, true)), "<a/>\n");  // the first call removed it
}

TEST(XmlReader, TextIsKeptAsWritten) {
  TXmlDocument document;
  // Neither line ends nor attribute values are normalised: CR LF, a lone CR, a tab and runs of
  // blanks all survive as written.
  XmlFromText(document, u"<a t=\"x\r\n\ty  z\"><b>l1\r\nl2\rl3\n</b><c>  padded  </c></a>");
  TXmlNode a = DocumentRoot(document);
  EXPECT_EQ(test::Units(AttributeValue(a, u"t")), test::Units(u"x\r\n\ty  z"));
  EXPECT_EQ(test::Units(ElementText(FindChild(a, u"b"))), test::Units(u"l1\r\nl2\rl3\n"));
  EXPECT_EQ(ElementText(FindChild(a, u"c")), u"  padded  ");
}

TEST(XmlReader, EntitiesAndNumericReferencesAreDecoded) {
  TXmlDocument document;
  // Decimal and hexadecimal references are both decoded, and one above U+FFFF becomes a surrogate
  // pair in the UTF-16 result.
  XmlFromText(document, u"<a v=\"&#x41;&lt;\">&amp;&lt;&gt;&apos;&quot;&#65;&#x42;&#233;&#x1F600;</a>");
  TXmlNode a = DocumentRoot(document);
  EXPECT_EQ(test::Units(ElementText(a)), test::Units(u"&<>'\"AB\u00E9\U0001F600"));
  EXPECT_EQ(AttributeValue(a, u"v"), u"A<");
}

TEST(XmlReader, MalformedTextKeepsWhatWasParsedBeforeTheError) {
  const struct {
    const char* Label;
    std::string Text;
    std::string Kept;
  } cases[] = {
      {"mismatched end tag", "<r><a>1</a><b>2</c><d/></r>", "<r><a>1</a><b>2</b></r>\n"},
      {"cut short", "<r><a>1</a><b>", "<r><a>1</a><b/></r>\n"},
      {"nothing parsable", "not xml", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(Reparse(c.Text), c.Kept);
  }
}

TEST(XmlReader, ParsingReplacesTheContent) {
  auto document = CreateXmlDocument(u"Old");
  XmlFromText(*document, u"<New/>");
  EXPECT_EQ(U8(XmlToText(*document, false)), "<New/>\n");
  XmlFromText(*document, u"");
  // After parsing empty text no root exists, so the old <New/> is gone rather than kept.
  EXPECT_FALSE(DocumentRoot(*document));
}

TEST(XmlElements, AttributeLookups) {
  TXmlDocument document;
  // Duplicate attributes each keep their own slot: the second "a" sits at index 2, which pushes
  // "e" to index 3.
  XmlFromText(document, u"<r a=\"1\" b=\"two\" a=\"3\" e=\"\u00E9\"/>");
  TXmlNode r = DocumentRoot(document);
  EXPECT_EQ(AttributeValue(r, u"a"), u"1");  // the first of duplicates
  EXPECT_EQ(AttributeValue(r, u"e"), u"\u00E9");
  EXPECT_EQ(AttributeValue(r, u"missing"), u"");
  EXPECT_EQ(AttributeValue(r, u"A"), u"");  // names are case-sensitive
  EXPECT_EQ(AttributeValueAt(r, 1), u"two");
  EXPECT_EQ(AttributeValueAt(r, 2), u"3");
  // Indexes past the end or below zero give an empty value rather than failing, and a null node
  // gives nullopt or an empty value.
  EXPECT_EQ(AttributeValueAt(r, 4), u"");
  EXPECT_EQ(AttributeValueAt(r, -1), u"");
  EXPECT_EQ(AttributeIndex(r, u"b"), 1);
  EXPECT_EQ(AttributeIndex(r, u"a"), 0);
  EXPECT_EQ(AttributeIndex(r, u"e"), 3);
  EXPECT_EQ(AttributeIndex(r, u"x"), std::nullopt);
  EXPECT_EQ(AttributeIndex(TXmlNode(), u"a"), std::nullopt);
  EXPECT_EQ(AttributeValue(TXmlNode(), u"a"), u"");
}

TEST(XmlElements, ChildrenNamesAndText) {
  TXmlDocument document;
  XmlFromText(document, u"<r>text<a>1</a><b/><a>2</a><\u00E9l>x</\u00E9l></r>");
  TXmlNode r = DocumentRoot(document);
  EXPECT_TRUE(IsElement(r, u"r"));
  EXPECT_FALSE(IsElement(r, u"R"));
  // An empty name never matches, neither on the text node nor on a null node.
  EXPECT_FALSE(IsElement(r.first_child(), u""));  // the text node
  EXPECT_FALSE(IsElement(TXmlNode(), u""));
  EXPECT_EQ(ElementText(FindChild(r, u"a")), u"1");  // first match
  EXPECT_EQ(ElementText(FindChild(r, u"\u00E9l")), u"x");
  EXPECT_FALSE(FindChild(r, u"A"));
  EXPECT_EQ(ElementText(FindChild(r, u"b")), u"");
  // ElementText gives only the element's own text, here the leading "text", not the text of its
  // children.
  EXPECT_EQ(ElementText(r), u"text");
  // DocumentRoot reached from any node in the tree returns the same root.
  EXPECT_EQ(DocumentRoot(FindChild(r, u"b")), r);

  RenameElement(FindChild(r, u"b"), u"c");
  TXmlNode added = AddChildElement(r, u"d");
  SetElementText(added, u"x&y");
  // Renaming keeps the element in place, and AddChildElement appends after the existing children.
  EXPECT_EQ(U8(XmlToText(document, false)), "<r>text<a>1</a><c/><a>2</a><\u00E9l>x</\u00E9l><d>x&amp;y</d></r>\n");
}

TEST(XmlFiles, SaveAndLoadEncodedOrPlain) {
  test::TTempDir dir;
  auto document = CreateXmlDocument(u"Root");
  SetElementText(AddChildElement(DocumentRoot(*document), u"A"), u"\u00E9");
  // The same document is saved and loaded once plain and once encoded; the encoded file must
  // decode to exactly the plain bytes, UTF-8 included.
  for (const bool encode : {false, true}) {
    SCOPED_TRACE(encode);
    const std::u16string file = dir.File(encode ? "doc.dat" : "doc.xml");
    ASSERT_TRUE(SaveXmlFile(*document, file, encode));
    const std::string stored = test::ReadBytes(dir.Path() / (encode ? "doc.dat" : "doc.xml"));
    const std::string expected = "<Root><A>\xC3\xA9</A></Root>\n";
    if (encode) {
      EXPECT_EQ(DecodeData(stored), expected);
    } else {
      EXPECT_EQ(stored, expected);
    }
    TXmlDocument loaded;
    ASSERT_TRUE(LoadXmlFile(loaded, file, encode));
    EXPECT_EQ(U8(XmlToText(loaded, false)), U8(XmlToText(*document, false)));
  }
  TXmlDocument missing;
  // A missing file and a folder that does not exist make loading and saving return false.
  EXPECT_FALSE(LoadXmlFile(missing, dir.File("missing.xml"), false));
  EXPECT_FALSE(SaveXmlFile(*document, dir.File("no/such/folder.xml"), false));
}

}  // namespace
}  // namespace corvela
