#include "net/html_text.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <pcre2.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

#include "util/unicode.h"

namespace corvela {
namespace {

struct TCodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using TCode = std::unique_ptr<pcre2_code, TCodeFree>;
using TMatch = std::unique_ptr<pcre2_match_data, TMatchFree>;

// A pattern whose first group holds the digits of a code unit.
struct TReference {
  TCode Code;
  int Base;
};

TReference Compile(std::u16string_view pattern, int base) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  TCode code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset, nullptr));
  if (!code) std::abort();  // the patterns are fixed; this cannot happen
  return {std::move(code), base};
}

const std::array<TReference, 3>& References() {
  static const std::array<TReference, 3> references = {
      Compile(u"&#x([0-9a-fA-F]{4});", 16),
      Compile(u"&#([0-9]{1,5});", 10),
      Compile(u"\\\\u([0-9a-fA-F]{4})", 16),
  };
  return references;
}

std::u16string ReplaceAll(const std::u16string& text, const TReference& reference) {
  TMatch match(pcre2_match_data_create_from_pattern(reference.Code.get(), nullptr));
  std::u16string out;
  out.reserve(text.size());
  size_t offset = 0;
  while (offset < text.size() && pcre2_match(reference.Code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                             text.size(), offset, 0, match.get(), nullptr) > 1) {
    const PCRE2_SIZE* at = pcre2_get_ovector_pointer(match.get());
    out.append(text, offset, at[0] - offset);
    const std::string digits(text.begin() + static_cast<ptrdiff_t>(at[2]), text.begin() + static_cast<ptrdiff_t>(at[3]));
    out += static_cast<char16_t>(std::strtoul(digits.c_str(), nullptr, reference.Base) & 0xFFFF);
    offset = at[1];
  }
  out.append(text, offset);
  return out;
}

struct TDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TContextFree {
  void operator()(htmlParserCtxt* context) const { htmlFreeParserCtxt(context); }
};

bool Named(const xmlNode* node, std::string_view name) {
  return node->name && std::string_view(reinterpret_cast<const char*>(node->name)) == name;
}

bool IsAnyOf(const xmlNode* node, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (Named(node, name)) return true;
  return false;
}

// Collects the text with collapsed blanks and line breaks at block bounds.
class TPlainTextWriter {
 public:
  void Walk(const xmlNode* node, bool preformatted) {
    for (; node; node = node->next) {
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        Text(NativeToWide(reinterpret_cast<const char*>(node->content ? node->content : BAD_CAST "")), preformatted);
      } else if (node->type == XML_ELEMENT_NODE) {
        Element(node, preformatted);
      }
    }
  }

  std::u16string Take() {
    while (!FOut.empty() && (FOut.back() == u'\n' || FOut.back() == u'\r')) FOut.pop_back();
    return std::move(FOut);
  }

 private:
  void Element(const xmlNode* node, bool preformatted) {
    if (IsAnyOf(node, {"script", "style", "head", "noscript", "template"})) return;
    if (Named(node, "br")) return LineBreak(true);
    if (IsAnyOf(node, {"td", "th"}) && FCellOpen) {
      FOut += u'\t';
      FPendingBlank = false;
    }
    const bool block = IsAnyOf(node, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "table",
                                      "tr", "hr", "blockquote", "pre", "dl", "dt", "dd", "address", "section",
                                      "article", "header", "footer", "nav", "main", "aside", "form", "figure",
                                      "title", "body", "html"});
    if (block) LineBreak(false);
    if (Named(node, "tr")) FCellOpen = false;
    Walk(node->children, preformatted || Named(node, "pre"));
    if (IsAnyOf(node, {"td", "th"})) FCellOpen = true;
    if (block) LineBreak(false);
  }

  void Text(std::u16string_view text, bool preformatted) {
    for (char16_t c : text) {
      if (preformatted && c == u'\n') {
        LineBreak(true);
      } else if (!preformatted && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')) {
        FPendingBlank = !AtLineStart();
      } else {
        if (FPendingBlank) FOut += u' ';
        FPendingBlank = false;
        FOut += c == u'\u00A0' ? u' ' : c;
      }
    }
  }

  // A forced break always ends a line; a block break only ends a non-empty one.
  void LineBreak(bool forced) {
    FPendingBlank = false;
    if (forced || !AtLineStart()) FOut += u"\r\n";
  }

  bool AtLineStart() const { return FOut.empty() || FOut.back() == u'\n'; }

  std::u16string FOut;
  bool FPendingBlank = false;
  bool FCellOpen = false;
};

}  // namespace

std::u16string THtmlTextDecoder::Execute(std::u16string_view text) {
  FText = text;
  for (const TReference& reference : References()) FText = ReplaceAll(FText, reference);
  return FText;
}

struct THtmlPlainText::TParser {
  std::unique_ptr<htmlParserCtxt, TContextFree> Context{htmlNewParserCtxt()};
};

THtmlPlainText::THtmlPlainText() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  FParser = std::make_unique<TParser>();
}

THtmlPlainText::~THtmlPlainText() = default;

std::u16string THtmlPlainText::Render(std::u16string_view html) {
  if (!FParser->Context) return u"";
  const std::string bytes = WideToNative(html);
  std::unique_ptr<xmlDoc, TDocFree> doc(htmlCtxtReadMemory(
      FParser->Context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return u"";
  TPlainTextWriter writer;
  writer.Walk(xmlDocGetRootElement(doc.get()), false);
  return writer.Take();
}

}  // namespace corvela
