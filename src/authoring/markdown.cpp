// SPDX-License-Identifier: MIT
// Copyright (c) 2026 the PAGIRANT authors
#include "authoring/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "authoring/filling.h"
#include "authoring/line_compiler.h"
#include "authoring/markdown_sources.h"
#include "authoring/notation.h"
#include "authoring/structure.h"
#include "authoring/typography.h"
#include "document/format.h"
#include "platform/cp437.h"

namespace texopal {
namespace {

namespace fs = std::filesystem;
using Node = cmark_node;

// Name of the contents page. Run reserves it before the chapters are named, and Name releases it
// to a chapter that bears it.
constexpr std::string_view kHome = "Sommaire";
// Unless a chapter has this name, Preamble makes it an alias of the contents.
constexpr std::string_view kHelp = "Aide/Help";
constexpr std::size_t kNameBytes = DocFormat::kNameSize;
constexpr std::uint32_t kPageColumns = 132;
// Tabs in code blocks go to the next multiple of this column.
constexpr std::uint32_t kTabStop = 4;
constexpr std::uint32_t kDefaultSplit = 2;
// Two columns wide but four bytes long in UTF-8, so its width has to be measured with Characters,
// never with size().
constexpr std::string_view kQuoteBar = "│ ";
constexpr std::string_view kCutMark = "»";
constexpr std::string_view kRule = "─";
// A chapter's underline, and a deeper heading's.
constexpr std::string_view kChapterUnderline = "═";
constexpr std::string_view kUnderline = "─";

// What Markdown gives a look of its own to: the book's settings name them.
enum class Colour : std::uint8_t { kEmphasis, kStrong, kCode, kCodeBlock, kHeading };
// Must equal the number of values in Colour: a Style is indexed by them, in their order, and
// kDefaultStyle lists its words in that order too.
inline constexpr std::size_t kColours = 5;
using Style = std::array<std::string, kColours>;

// The book's own settings, beside the notation's: key and what it sets.
struct MarkdownKey {
  std::string_view key;
  std::optional<Colour> colour;  // else the split level
};
// Both spellings lead to the same entry of the style, so the one written last in the settings
// wins.
constexpr MarkdownKey kMarkdownKeys[] = {
    {"emphasis-colour", Colour::kEmphasis},
    {"emphasis-color", Colour::kEmphasis},
    {"strong-colour", Colour::kStrong},
    {"strong-color", Colour::kStrong},
    {"code-colour", Colour::kCode},
    {"code-color", Colour::kCode},
    {"code-block-colour", Colour::kCodeBlock},
    {"code-block-color", Colour::kCodeBlock},
    {"heading-colour", Colour::kHeading},
    {"heading-color", Colour::kHeading},
    {"split-level", std::nullopt},
};
// Readable on the default text colour, yellow on blue.
const Style kDefaultStyle = {"light-magenta", "white", "light-green", "light-grey on black",
                             "white"};
// Kept out of both key tables, as FileSettings treats it before them: it names the book or the
// file, not a look.
constexpr std::string_view kTitleKey = "title";
// The look a Markdown book has unless its settings say otherwise.
constexpr std::string_view kPreambleDefaults[] = {
    "@fill yes",
    "@sequence source",
    "@show-title 1 2 black on light-grey",
    "@show-counter 1 64 black on light-grey",
};
// Settings whose value a Markdown book cannot take.
constexpr std::string_view kFixedKeys[] = {"kind", "sequence"};

std::uint32_t Characters(std::string_view text) {
  return static_cast<std::uint32_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Changes ASCII letters alone and keeps the length, so an offset found in the lowered text is
// valid in the original. AttributeOf and HtmlAnchors depend on that.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string Repeated(std::string_view piece, std::uint32_t times) {
  std::string out;
  for (std::uint32_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Tables and strikethrough come from extensions and have no constant of their own in the core node
// types, so they are told apart by this name.
std::string_view TypeOf(Node* node) {
  const char* type = cmark_node_get_type_string(node);
  return type ? type : "";
}

// The text belongs to the node: the view is valid only as long as the tree it comes from.
std::string_view Literal(Node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? text : "";
}

std::string_view UrlOf(Node* node) {
  const char* url = cmark_node_get_url(node);
  return url ? url : "";
}

// The characters of a text in CP437, as a name or a title stores them: the
// typographic ones in their nearest forms, blanks run together, what has no
// form as "?".
std::string Cp437Text(std::string_view utf8) {
  std::string out;
  // Adds a blank only after something else, which drops leading blanks and makes one of several;
  // the loop at the end removes the last.
  auto blank = [&] {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (std::size_t at = 0; at < utf8.size();) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(utf8, at);
    at += step.length;
    // An ill-formed sequence becomes U+FFFD, which CP437 does not have, and so ends as "?" below.
    const char32_t c = step.fault == platform::Utf8Fault::kNone ? step.code : U'\uFFFD';
    if (c == ' ' || c == '\t' || c == '\n') {
      blank();
      continue;
    }
    if (c >= 0xA0) {
      if (const auto form = TypographicFormOf(c)) {
        if (form->kind == FormKind::kNoBreakBlank) {
          blank();
        } else {
          out += form->text;
        }
        continue;
      }
    }
    const auto code = platform::Cp437FromUnicode(c);
    // Control codes, the tag mark, the end mark and the run code would mean something to the
    // reader if they stood in a name, so they are replaced as well.
    const bool special = !code || *code < 0x20 || *code == DocFormat::kTagMark ||
                         *code == DocFormat::kRunCode || *code == DocFormat::kEndMark;
    out += special ? '?' : static_cast<char>(*code);
  }
  while (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

// Up to `bytes`, without a blank at the end.
std::string Cut(std::string text, std::size_t bytes) {
  // One byte is one character in CP437, so no character is split. The cut can leave a blank at the
  // end: "The end" cut to 4 is "The ", then "The".
  if (text.size() > bytes) text.resize(bytes);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// A heading's anchor as GitHub makes it: lower case, blanks as hyphens,
// punctuation and symbols dropped (letters and digits of every script,
// hyphens and underscores kept).
std::string Slug(std::string_view utf8) {
  // "What's New?" becomes "whats-new", and "A & B" becomes "a--b", since each blank gives its own
  // hyphen. Numbers for repeated headings are added by PlanFile.
  std::string slug;
  for (std::size_t at = 0; at < utf8.size();) {
    const platform::Utf8Step step = platform::DecodeUtf8Step(utf8, at);
    const std::string_view bytes = utf8.substr(at, step.length);
    at += step.length;
    if (step.fault != platform::Utf8Fault::kNone) continue;
    char32_t c = step.code;
    if (c < 0x80) {
      const char a = static_cast<char>(c);
      if (a == ' ') {
        slug += '-';
      } else if ((a >= '0' && a <= '9') || (a >= 'a' && a <= 'z') || a == '-' || a == '_') {
        slug += a;
      } else if (a >= 'A' && a <= 'Z') {
        slug += static_cast<char>(a - 'A' + 'a');
      }
      continue;
    }
    // Signs, punctuation, arrows, pictographs and the like: a dash (U+2014) or an emoji in a
    // heading leaves nothing in its anchor.
    const bool symbol = c <= 0xBF || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                        (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE00 && c <= 0xFE0F) ||
                        (c >= 0x1F000 && c <= 0x1FAFF);
    if (symbol) continue;
    // Capitals of the Latin, Greek and Cyrillic letters, lowered.
    if ((c >= 0xC0 && c <= 0xDE) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
      // Small letters lie 20h after their capitals in these ranges: É (C9h) becomes é (E9h).
      c += 0x20;
    } else if (c >= 0x400 && c <= 0x40F) {
      // The Cyrillic letters from U+0400 to U+040F have their small forms 50h further on: Ё
      // (U+0401) becomes ё (U+0451).
      c += 0x50;
    } else if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x138) {
      c += 1;
    } else {
      // Letters without a rule above, small ones included, are kept byte for byte.
      slug += bytes;
      continue;
    }
    std::string lowered;
    // The lowered letter is encoded by hand: E9h gives C3 A9.
    if (c < 0x800) {
      lowered += static_cast<char>(0xC0 | (c >> 6));
    } else {
      lowered += static_cast<char>(0xE0 | (c >> 12));
      lowered += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    lowered += static_cast<char>(0x80 | (c & 0x3F));
    slug += lowered;
  }
  return slug;
}

// %XX in a link's address, as a browser reads it.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hexadecimal digits after it stays as it is, so "100%" is unchanged, while
    // "%20" becomes a blank.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "https:", "mailto:": an address of the outside world.
bool HasScheme(std::string_view url) {
  // Only letters, digits, "+", "." and "-" may stand before the colon, so "notes.md#a:b" is a
  // path: its "#" comes first.
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(url[0])) return false;
  return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
    return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
  });
}

// An attribute of an HTML tag: <img alt="..." src=...>.
std::string AttributeOf(std::string_view tag, std::string_view name) {
  const std::string lower = Lower(tag);
  for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    // The name must follow a blank, or "src" would be found inside "data-src".
    const bool starts =
        at > 0 && (lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == '\n');
    std::size_t i = at + name.size();
    while (i < lower.size() && lower[i] == ' ')
      ++i;
    // The word may also stand in another attribute's value; without a "=" after it the search goes
    // on from the next place.
    if (!starts || i >= lower.size() || lower[i] != '=') continue;
    ++i;
    while (i < lower.size() && lower[i] == ' ')
      ++i;
    if (i >= tag.size()) return {};
    const char quote = tag[i];
    if (quote == '"' || quote == '\'') {
      const std::size_t end = tag.find(quote, i + 1);
      // Taken from the tag itself and not from the lowered copy, as paths and texts keep their
      // capitals. Without a closing quote the value runs to the end of the tag.
      return std::string(tag.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
    }
    std::size_t end = i;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '/')
      ++end;
    return std::string(tag.substr(i, end - i));
  }
  return {};
}

// The few character references HTML blocks use most; cmark reads Markdown's.
std::string HtmlDecoded(std::string_view text) {
  static const std::map<std::string, std::string, std::less<>> kNamed = {
      {"amp", "&"},       {"lt", "<"},   {"gt", ">"},    {"quot", "\""}, {"apos", "'"},
      {"nbsp", "\u00A0"}, {"copy", "©"}, {"mdash", "—"}, {"ndash", "–"}, {"hellip", "…"},
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // A ";" more than ten bytes away does not end a reference: the "&" is then an ordinary
    // character.
    if (end == std::string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (const auto found = kNamed.find(name); found != kNamed.end()) {
      out += found->second;
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hexadecimal = name[1] == 'x' || name[1] == 'X';
      // The leading "0" turns "x41" into "0x41", so "&#x41;" and "&#65;" both give "A".
      const auto number = ParseNumber(hexadecimal ? "0" + std::string(name.substr(1))
                                                  : std::string(name.substr(1)));
      if (!number || *number == 0 || *number > 0x10FFFF) {
        // Zero, a value beyond the last code point or something that is no number is left as
        // written.
        out += text.substr(i, end - i + 1);
      } else {
        platform::AppendUtf8(out, *number);
      }
    } else {
      out += text.substr(i, end - i + 1);
      continue;
    }
    // On the ";", which the loop's own step then passes.
    i = end;
  }
  return out;
}

// What an HTML block shows as text: its paragraphs, each a list of pieces of
// text (a line break at <br>, an image at <img>). Comments, scripts and
// styles show nothing.
struct HtmlParagraph {
  std::string text;                                         // with '\n' at each <br>
  std::vector<std::pair<std::size_t, std::string>> images;  // offset in text, the tag
};
std::vector<HtmlParagraph> HtmlText(std::string_view html) {
  // Starts with one empty paragraph, so that back() is valid from the first character; those that
  // stay empty are removed at the end.
  std::vector<HtmlParagraph> out(1);
  auto paragraph = [&] {
    // A new paragraph is opened only when the last one holds something, so "</p><p>" does not
    // leave an empty one between.
    if (!out.back().text.empty() || !out.back().images.empty()) out.emplace_back();
  };
  for (std::size_t i = 0; i < html.size();) {
    if (html.substr(i).starts_with("<!--")) {
      const std::size_t end = html.find("-->", i + 4);
      // A comment that is never closed hides all that follows.
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;
      const std::string_view tag = html.substr(i, end - i + 1);
      const std::string lower = Lower(tag);
      i = end + 1;
      for (const std::string_view hidden : {"script", "style"}) {
        if (lower.starts_with("<" + std::string(hidden))) {
          // Goes to the closing tag without reading what lies between, so that a "<" in a script
          // is not taken for a tag. The closing tag itself is read in the next turn.
          const std::size_t close = Lower(html.substr(i)).find("</" + std::string(hidden));
          i = close == std::string::npos ? html.size() : i + close;
        }
      }
      if (lower.starts_with("<br")) {
        out.back().text += '\n';
      } else if (lower.starts_with("<img")) {
        out.back().images.emplace_back(out.back().text.size(), std::string(tag));
      } else if (lower.starts_with("<p") || lower.starts_with("</p") || lower.starts_with("<div") ||
                 lower.starts_with("</div") || lower.starts_with("<h") ||
                 lower.starts_with("</h") || lower.starts_with("<li") || lower.starts_with("<tr")) {
        // The tests above look at prefixes: "<h" takes in headings and "<hr", "<p" also "<pre".
        // Each of these tags parts paragraphs.
        paragraph();
      } else if (!out.back().text.empty() && out.back().text.back() != ' ') {
        // Another opening tag parts words, a closing one does not: "one<td>two" reads "one two",
        // "one</b>two" reads "onetwo".
        out.back().text += lower.starts_with("</") ? "" : " ";
      }
      continue;
    }
    const char c = html[i++];
    // An empty line parts paragraphs, as in Markdown.
    if (c == '\n' && i < html.size() && html[i] == '\n') {
      paragraph();
    } else if (c == '\n' || c == '\t' || c == ' ') {
      // Blanks and line ends run together into one blank, and none is put at the start of a
      // paragraph or after a <br>.
      if (!out.back().text.empty() && out.back().text.back() != ' ' &&
          out.back().text.back() != '\n')
        out.back().text += ' ';
    } else {
      out.back().text += c;
    }
  }
  // Decoded only after the tags are taken out, so that "&lt;b&gt;" shows as "<b>" instead of being
  // dropped as a tag.
  for (HtmlParagraph& p : out)
    p.text = HtmlDecoded(p.text);
  std::erase_if(out,
                [](const HtmlParagraph& p) { return Trimmed(p.text).empty() && p.images.empty(); });
  return out;
}

// The names <a name="..."> and <a id="..."> give in HTML.
std::vector<std::string> HtmlAnchors(std::string_view html) {
  std::vector<std::string> names;
  const std::string lower = Lower(html);
  for (std::size_t a = lower.find("<a "); a != std::string::npos; a = lower.find("<a ", a + 1)) {
    // Without a ">" the length wraps to a huge count, which substr limits to the end of the text.
    const std::string_view tag = html.substr(a, html.find('>', a) - a);
    for (const std::string_view attribute : {"name", "id"})
      if (std::string name = AttributeOf(tag, attribute); !name.empty())
        names.push_back(std::move(name));
  }
  return names;
}

// A block that shows nothing: an HTML block of comments and blanks alone.
bool Shows(Node* block) {
  // Callers ask this before placing separators or opening a chapter; otherwise a comment in the
  // Markdown would leave an empty line or an empty page.
  if (TypeOf(block) != "html_block") return true;
  return !HtmlText(Literal(block)).empty();
}

// UTF-8 as the decoder takes it without a fault, tested in one quick pass:
// the most of any file is.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // How many bytes follow the lead. C0, C1 and F5 to FF can start no valid sequence and give 0,
    // which is refused like a stray continuation byte.
    const std::size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                             : lead >= 0xE0 && lead <= 0xEF ? 2
                             : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                            : 0;
    if (more == 0 || text.size() - i <= more) return false;
    // Keeps the payload of the lead: the mask is 1F for two bytes, 0F for three and 07 for four.
    char32_t c = lead & (0x3Fu >> more);
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3Fu);
    }
    // Overlong forms, values beyond 10FFFF and surrogates. Two-byte overlong forms need no test
    // here, since their leads are refused above.
    if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

// A file's text as the Markdown parser reads it, UTF-8: each sequence that
// is not is said at its place and written "?". The offsets its lines start at.
std::vector<std::size_t> Mended(MarkdownFile& md, Diagnostics& diagnostics) {
  std::vector<std::size_t> starts;
  // Nothing has to be repaired, so only the line starts are gathered, without looking at
  // characters again.
  if (IsUtf8(md.text)) {
    starts.push_back(0);
    for (std::size_t nl = md.text.find('\n'); nl != std::string::npos;
         nl = md.text.find('\n', nl + 1))
      starts.push_back(nl + 1);
    return starts;
  }
  std::string mended;  // made only once a line needs it
  bool mending = false;
  std::size_t at = 0;
  for (std::uint32_t number = 1;; ++number) {
    // Measured in the repaired text once there is one: a faulty sequence of two bytes becomes a
    // single "?", which moves all later lines.
    starts.push_back(mending ? mended.size() : at);
    const std::size_t end = md.text.find('\n', at);
    const std::string_view line = std::string_view(md.text).substr(at, end - at);
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0x80) == 0;
    });
    // Lines of pure ASCII are not decoded again.
    const std::optional<std::string> fixed =
        ascii ? std::nullopt : WellFormed(line, Location{md.file, number, 1, 1}, diagnostics);
    if (fixed && !mending) {
      // The lines before this one were sound and are taken over unchanged.
      mended = md.text.substr(0, at);
      mending = true;
    }
    if (mending) mended += fixed ? *fixed : std::string(line);
    // Tested after the line is added, so that the last line, which has no line end, is kept
    // without one. A text that ends with a line end gets one more, empty line, as on the quick
    // path.
    if (end == std::string::npos) break;
    if (mending) mended += '\n';
    at = end + 1;
  }
  if (mending) md.text = std::move(mended);
  return starts;
}

// Parsed Markdown, freed with it.
struct Tree {
  std::unique_ptr<Node, void (*)(Node*)> root{nullptr, cmark_node_free};
};

Tree Parse(std::string_view text) {
  // The extensions can be found by name only after they are registered.
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(
      cmark_parser_new(CMARK_OPT_SOURCEPOS), cmark_parser_free);
  // They have to be attached before any text is fed. A name that is not found is passed over, and
  // its syntax then stays plain text.
  for (const char* name : {"table", "strikethrough", "autolink"})
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), extension);
  cmark_parser_feed(parser.get(), text.data(), text.size());
  Tree tree;
  // The tree is taken out of the parser, which is freed on return, and belongs to Tree from here
  // on.
  tree.root.reset(cmark_parser_finish(parser.get()));
  return tree;
}

// The blocks of a file, in order.
std::vector<Node*> TopBlocks(const Tree& tree) {
  std::vector<Node*> blocks;
  for (Node* block = cmark_node_first_child(tree.root.get()); block; block = cmark_node_next(block))
    blocks.push_back(block);
  return blocks;
}

// Every node under root, root included, in document order.
template <typename Visit>
void Walk(Node* root, Visit visit) {
  std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> iter(cmark_iter_new(root), cmark_iter_free);
  // Containers are met twice, on entering and on leaving; only the first counts, so each node is
  // visited once.
  for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;)
    if (event == CMARK_EVENT_ENTER) visit(cmark_iter_get_node(iter.get()));
}

// The text of inline nodes, without their marks: a link's, a heading's.
std::string PlainText(Node* parent, bool images) {
  // Collects text through all levels: "**Hello** `x`" gives "Hello x". Inline HTML has no children
  // and adds nothing.
  std::string out;
  for (Node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
    const cmark_node_type type = cmark_node_get_type(n);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) {
      out += Literal(n);
    } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
      out += ' ';
    } else if (type == CMARK_NODE_IMAGE) {
      if (images) {
        // An image's description is itself inline content; images within it are left out.
        const std::string alt = PlainText(n, false);
        out += alt.empty() ? "[image]" : "[image: " + alt + "]";
      }
    } else {
      out += PlainText(n, images);
    }
  }
  return out;
}

// A chapter of the book: where it starts, its blocks (counted among its
// file's: one file's tree is held at a time, as a tree takes some twenty
// times its text).
struct Plan {
  std::size_t file = 0;
  // Index of the heading among the file's top blocks. It is not repeated in blocks, which holds
  // only what comes after it.
  std::optional<std::size_t> heading;  // that starts it, or none: the file's own chapter
  std::string headingText;             // UTF-8
  std::vector<std::size_t> blocks;
  // Holds the heading's level while PlanFile runs and is made relative only at its end.
  std::uint32_t depth = 0;  // under the file's top heading level, for the contents
  std::string name;         // UTF-8 of the CP437 name
  std::string title;        // UTF-8
  Location at;
};

// A note page saying where a picture is.
struct PictureNote {
  std::string base;  // CP437: the name it is given once the chapters have theirs
  // A slot's mark at first; Run puts the real name here once all chapters have theirs.
  std::string name;
  std::string alt;
  std::string where;  // the file, from the book's directory, or the address
  bool missing = false;
};

struct FileBook {
  // Of the text after Mended, which is what the parser's positions refer to. Emptied once the
  // file's chapters are written.
  std::vector<std::size_t> lineStarts;         // byte offsets in the text
  std::map<std::string, std::size_t> anchors;  // to plans
  // A file's plans are contiguous and end where the next file's begin.
  std::size_t firstPlan = 0;
  std::string title;                                    // the front matter's
  std::vector<std::pair<std::string, Location>> lines;  // notation of its chapters' settings
  Style style;
  PageLook look;
  std::uint32_t split = kDefaultSplit;
};

// A link's target, or a picture note's name, not known when its line is
// written: the chapters of the files after the one being written are planned
// later. The line holds the slot's mark and number, replaced once all are.
constexpr char kSlotOpen = '\x01';  // the filter writes no control character
constexpr char kSlotClose = '\x02';

// The slot whose mark opens at `at`, and where its mark ends.
std::pair<std::size_t, std::size_t> SlotAt(std::string_view text, std::size_t at) {
  // With the mark of slot 12 opening at offset 5, the digits are at 6 and 7 and the close at 8:
  // the result is 12 and 9. The mark must be complete, as Slot writes it.
  const std::size_t close = text.find(kSlotClose, at);
  std::size_t slot = 0;
  std::from_chars(text.data() + at + 1, text.data() + close, slot);
  return {slot, close + 1};
}

// Some lines of the notation: the book's head, a file's chapters, the notes.
struct Part {
  Notation lines;
  // Lets Append copy the lines between these in one piece instead of searching the whole text for
  // marks.
  std::vector<std::pair<std::size_t, std::size_t>> slotted;  // a line with slots, its offset
};

// The notation being written, with the Markdown place of each line.
class NotationWriter {
 public:
  // Has to be called before any line is written, and again after parts_ has grown, which may move
  // its elements; Write does so for each file.
  void To(Part& part) { part_ = &part; }

  // A line of text (a command's line, with directive).
  void Line(NotationLine line, Location origin, bool wide = false, bool directive = false) {
    if (!directive && line.text.starts_with("::")) {  // text, not a chapter's start
      // The notation would start a chapter here. The "@" put in front takes one column, so the
      // anchors move by one.
      line.text.insert(0, "@");
      for (Anchor& a : line.anchors)
        ++a.column;
    }
    Notation& out = part_->lines;
    // Noted before the line is added: the sizes are then just this line's index and its offset in
    // the text.
    if (line.text.find(kSlotOpen) != std::string::npos)
      part_->slotted.emplace_back(out.origins.size(), out.text.size());
    out.text += line.text;
    out.text += '\n';
    // Anchors, origins and the wide marks each get one entry per line of text. Origin and Append
    // rely on their staying in step.
    out.anchors.push_back(std::move(line.anchors));
    out.origins.push_back(origin);
    out.wide.push_back(wide);
  }
  void Raw(std::string_view text, Location origin) {
    NotationLine line;
    line.Raw(text);
    Line(std::move(line), origin, false, true);
  }
  // A setting's line: its value from the setting's place.
  void Setting(std::string_view key, std::string_view value, Location at) {
    NotationLine line;
    line.Raw("@" + std::string(key) + " ");
    Location valueAt = at;
    // Length 1 lets Origin follow the value character by character, which is right only if the
    // place covers exactly as many characters; with 0 every column leads to the start of the
    // value.
    valueAt.length = Characters(value) == at.length ? 1 : 0;
    line.anchors.push_back({line.columns + 1, valueAt});
    std::string escaped;
    // A lone "@" in a value would be read as a command.
    for (const char c : value)
      escaped += c == '@' ? std::string("@@") : std::string(1, c);
    line.Raw(escaped);
    Line(std::move(line), at, false, true);
  }

 private:
  Part* part_ = nullptr;
};

class Translator;

// Inline content in pieces: text, colours, links.
class Inlines {
 public:
  // base: the colour the text is in, the page's own unless said.
  Inlines(Translator& book, std::size_t file, const Style& style, const PageLook& look,
          std::string base = {})
      : book_(book),
        file_(file),
        style_(style),
        look_(look),
        base_(base.empty() ? look.textColour : std::move(base)) {}

  // Empties what an earlier call left, so one object can serve for many nodes, as the cells of a
  // table do.
  std::vector<Piece> Of(Node* parent) {
    out_.clear();
    colours_.clear();
    Children(parent);
    return std::move(out_);
  }
  // Text written at a block's place, as pieces.
  void Text(std::string_view text, Location at, bool exact, std::vector<Piece>& out);
  void Image(std::string_view alt, std::string_view source, Location at);
  // For pieces that Image added outside a call of Of, as Html and its images do.
  std::vector<Piece> Take() { return std::move(out_); }

 private:
  void Children(Node* parent) {
    for (Node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n))
      Inline(n);
  }
  void Inline(Node* node);
  void Coloured(Colour colour, Node* node, std::string_view literal = {});
  void Link(Node* node);
  void HtmlInline(Node* node);
  void Text(Node* node);

  // Held by reference, as are the style and the look: an Inlines must not outlive the translator
  // or the file's settings.
  Translator& book_;
  std::size_t file_;
  const Style& style_;
  const PageLook& look_;
  std::vector<Piece> out_;
  // The colour to go back to when the outermost coloured text ends: the page's own, or a heading's
  // or header cell's.
  std::string base_;
  std::vector<std::string> colours_;  // the colours in effect, outermost first
};

// The chapters of a file, laid out as blocks.
struct Context {
  // For an item of a list, first ends in the mark and rest in as many blanks, so that later lines
  // stand under the text and not under the mark.
  std::string first, rest;   // the notation before the first line, before the others
  std::uint32_t indent = 0;  // the columns they take
  // A quote sets this to false: its bar must stand before every line, so its paragraphs are broken
  // here and not by the notation.
  bool plain = true;         // blanks and list marks alone: the notation fills it
  bool tight = false;        // no empty line between blocks
  // Chooses the bullet, so that nested lists get different ones.
  std::uint32_t depth = 0;   // lists around
};

class Translator {
 public:
  Translator(const MarkdownOptions& options, SourceFiles& files, Diagnostics& diagnostics)
      : options_(options),
        files_(files),
        diagnostics_(diagnostics),
        filter_(diagnostics, options.strictCharset) {}

  Notation Run(const std::string& path, const FileReader& read);

  // For the inlines.
  Location Place(std::size_t file, Node* node) const;
  Location PlaceAt(std::size_t file, std::uint32_t line, std::uint32_t byteColumn) const;
  // The last place found: its line's bytes and characters before it.
  struct Cursor {
    std::size_t file = SIZE_MAX;
    std::uint32_t line = 0;
    std::size_t bytes = 0;
    std::uint32_t characters = 0;
  };
  // A cache that only saves counting again; it can change in const methods without changing what
  // they return.
  mutable Cursor cursor_;
  bool Exact(std::size_t file, Node* node, std::string_view literal) const;
  CharacterFilter& filter() { return filter_; }
  struct Resolved {
    std::optional<std::string> chapter;  // the chapter it leads to (or its slot)
    std::string shown;                   // else the address shown after the text
    std::string problem;                 // or what is wrong with it
    std::optional<std::size_t> slot;     // a chapter of a file not yet planned
  };
  Resolved Resolve(std::size_t file, std::string_view url);
  // A link written at `at` to the chapter of a slot: said there if it has none.
  void LinkedAt(std::size_t slot, Location at) { slots_[slot].places.push_back(at); }
  // The note page of a picture, made once per picture: its name's slot.
  std::string PictureNoteFor(std::string_view alt, std::string_view source, std::size_t file);
  bool pictures() const { return options_.pictures; }
  void Error(Location at, std::string message) { diagnostics_.Error(at, std::move(message)); }

 private:
  // The book's settings and each file's.
  void Settings();
  void FileSettings(std::size_t file, const std::vector<MarkdownSetting>& settings, bool book);
  PageLook LookOf(const std::string& fileLines) const;
  Resolved Lookup(std::size_t file, std::string_view url);
  // The file a link's path leads to (the link's own for none); or nothing,
  // with what the link is instead in r.
  std::optional<std::size_t> Located(std::size_t file, std::string_view url, Resolved& r) const;
  std::string Slot(std::size_t file, std::string_view url, std::optional<std::size_t> note);
  void PlanFile(std::size_t file, const Tree& tree);
  bool ShowsLaterNames(std::size_t file, const Tree& tree) const;
  void Name(std::size_t file);
  void Write(std::size_t file, const Tree& tree);
  void Fill(std::size_t slot);
  void Reserve();
  void Append(Part& part);
  std::string UniqueName(std::string base);
  void Preamble();
  void Home();
  void Chapter(const Plan& plan, const std::vector<Node*>& blocks);
  void Notes();

  // Blocks.
  void Blocks(Node* first, const Context& context, std::size_t file);
  void Block(Node* node, const Context& context, std::size_t file);
  void Paragraph(std::vector<Piece> pieces, const Context& context, Location at);
  void Heading(Node* node, const Context& context, std::size_t file);
  void HeadingLines(std::vector<Piece> pieces, bool top, const Context& context, Location at);
  void Code(Node* node, const Context& context, std::size_t file);
  void List(Node* node, const Context& context, std::size_t file);
  void Table(Node* node, const Context& context, std::size_t file);
  void Html(Node* node, const Context& context, std::size_t file);
  void Separator(const Context& context, Location at);
  void Filled(NotationLine line, Location at);
  void Laid(NotationLine line, Location at, bool wide = false);
  void EndNoFill(Location at);
  NotationLine Prefixed(std::string_view prefix, const NotationLine& line) const;
  std::uint32_t WidthIn(const Context& context) const;

  const MarkdownOptions& options_;
  SourceFiles& files_;
  Diagnostics& diagnostics_;
  CharacterFilter filter_;
  Notation notation_;
  NotationWriter writer_;
  // The head holds the preamble and the contents and is written after the chapters, as it needs
  // their names; it is still appended first.
  Part head_, tail_;
  // The files' chapters: of those in a row written as they are planned, and
  // of each written after them; the part of each file.
  std::vector<Part> parts_;
  std::vector<std::size_t> partOf_;
  std::size_t planned_ = 0;  // the files planned and named so far
  // What a slot stands for: a link's chapter, or a picture note's name.
  struct SlotUse {
    std::size_t file = 0;
    std::string url;
    std::optional<std::size_t> note;
    std::vector<Location> places;  // of the links written with it
  };
  std::vector<SlotUse> slots_;
  std::vector<std::string> slotNames_;  // as written in a link, once filled
  // By file as well as address, since the same relative path leads elsewhere from another folder.
  std::map<std::pair<std::size_t, std::string>, Resolved> resolved_;
  MarkdownSources sources_;
  std::vector<FileBook> books_;
  std::vector<Plan> plans_;
  // Compared as stored, that is in CP437 and after the cut: two long headings that differ only at
  // the end clash here.
  std::set<std::string> taken_;  // CP437 names
  // The files by their names, and by a folder's (in lower case, "." for the
  // book's own) those a link to the folder opens: its README.md or index.md.
  std::map<std::string, std::size_t> fileNamed_, folderNamed_;
  bool makeHome_ = true;  // no chapter is called Sommaire
  bool hasHelp_ = false;
  std::string bookTitle_;
  std::string firstBase_;  // the first chapter's name before it is made unique
  std::vector<std::pair<std::string, Location>> preamble_;  // the settings' lines
  Style bookStyle_ = kDefaultStyle;
  std::optional<std::uint32_t> bookSplit_;
  std::vector<PictureNote> notes_;
  std::map<std::string, std::size_t> noteOf_;  // by picture
  // Set by Home and by Chapter; the block methods take width, style and colours from it, so they
  // cannot run before.
  const FileBook* current_ = nullptr;          // the file being written
  // Whether an @nofill is open in the lines being written. Laid opens it, EndNoFill closes it.
  bool noFill_ = false;
};

// --- inlines -------------------------------------------------------------------

void Inlines::Text(std::string_view text, Location at, bool exact, std::vector<Piece>& out) {
  Piece piece;
  piece.text = book_.filter().Filter(text, at, exact, false, look_);
  piece.at = at;
  piece.exact = exact;
  // Text of which the filter leaves nothing makes no piece.
  if (!piece.text.empty()) out.push_back(std::move(piece));
}

void Inlines::Text(Node* node) {
  const std::string_view literal = Literal(node);
  Text(literal, book_.Place(file_, node), book_.Exact(file_, node, literal), out_);
}

void Inlines::Coloured(Colour colour, Node* node, std::string_view literal) {
  const std::string& words = style_[static_cast<std::size_t>(colour)];
  // The stack makes nested colours come back rightly: after the strong text in "*a **b** c*" the
  // emphasis colour returns, not the page's.
  colours_.push_back(words);
  out_.push_back({PieceKind::kColour, words, {}, book_.Place(file_, node), false});
  if (literal.empty()) {
    Children(node);
  } else {
    // Inline code comes as one literal without children. It is not marked exact, as the node's
    // place need not be that of its first character.
    Text(literal, book_.Place(file_, node), false, out_);
  }
  colours_.pop_back();
  const std::string& back = colours_.empty() ? base_ : colours_.back();
  out_.push_back({PieceKind::kColour, back, {}, book_.Place(file_, node), false});
}

void Inlines::Inline(Node* node) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
      Text(node);
      return;
    case CMARK_NODE_SOFTBREAK:
      // A line end inside a paragraph is only a blank: the lines of the source do not decide the
      // lines of the page.
      out_.push_back({PieceKind::kText, " ", {}, book_.Place(file_, node), false});
      return;
    case CMARK_NODE_LINEBREAK:
      out_.push_back({PieceKind::kBreak, {}, {}, book_.Place(file_, node), false});
      return;
    case CMARK_NODE_CODE:
      Coloured(Colour::kCode, node, Literal(node));
      return;
    case CMARK_NODE_EMPH:
      Coloured(Colour::kEmphasis, node);
      return;
    case CMARK_NODE_STRONG:
      Coloured(Colour::kStrong, node);
      return;
    case CMARK_NODE_LINK:
      Link(node);
      return;
    case CMARK_NODE_IMAGE:
      Image(PlainText(node, false), UrlOf(node), book_.Place(file_, node));
      return;
    case CMARK_NODE_HTML_INLINE:
      HtmlInline(node);
      return;
    default:
      break;
  }
  // Asked by name, as the type belongs to an extension and cannot be a case of the switch.
  if (TypeOf(node) == "strikethrough") {
    // The page cannot strike text through: it keeps the marks.
    Text("~~", book_.Place(file_, node), false, out_);
    Children(node);
    Text("~~", book_.Place(file_, node), false, out_);
    return;
  }
  Children(node);
}

// With pictures on, the description becomes a link to a note page that says where the picture is;
// otherwise it is only text.
void Inlines::Image(std::string_view alt, std::string_view source, Location at) {
  const std::string shown = alt.empty() ? "[image]" : "[image: " + std::string(alt) + "]";
  if (!book_.pictures()) {
    Text(shown, at, false, out_);
    return;
  }
  Piece link{PieceKind::kLink, {}, book_.PictureNoteFor(alt, source, file_), at, false};
  link.text = book_.filter().Filter(shown, at, false, true, look_);
  out_.push_back(std::move(link));
}

// Three ends are possible: a link to a chapter, the text followed by an address shown in angle
// brackets, or the text alone with an error.
void Inlines::Link(Node* node) {
  const std::string_view url = UrlOf(node);
  const Location at = book_.Place(file_, node);
  const Translator::Resolved resolved = book_.Resolve(file_, url);
  if (resolved.chapter) {
    // Whether the chapter exists is known only when the slot is filled, so the place is kept for
    // the message.
    if (resolved.slot) book_.LinkedAt(*resolved.slot, at);
    Piece link{PieceKind::kLink, {}, *resolved.chapter, at, false};
    // A link is one piece of plain text: colours within it are dropped, and images appear as their
    // description.
    std::string text(Trimmed(PlainText(node, true)));
    // Without text the link shows the chapter's name. It must then be known already, which is why
    // ShowsLaterNames has such files written last.
    link.text =
        book_.filter().Filter(text.empty() ? *resolved.chapter : text, at, false, true, look_);
    out_.push_back(std::move(link));
    return;
  }
  if (!resolved.problem.empty()) book_.Error(at, resolved.problem);
  Children(node);
  if (resolved.shown.empty()) return;
  // The address after the text, unless the text is the address.
  const std::string text(Trimmed(PlainText(node, true)));
  // An automatic link's text is its own address, perhaps without the scheme; writing it twice
  // would say nothing new.
  for (const std::string_view scheme : {"", "mailto:", "http://", "https://"})
    if (std::string(scheme) + text == resolved.shown) return;
  Text(" <" + resolved.shown + ">", at, false, out_);
}

// Line breaks and images are the tags that matter here; others are dropped, while the text between
// them comes as nodes of its own.
void Inlines::HtmlInline(Node* node) {
  const std::string_view tag = Literal(node);
  const std::string lower = Lower(tag);
  if (lower.starts_with("<br")) {
    out_.push_back({PieceKind::kBreak, {}, {}, book_.Place(file_, node), false});
  } else if (lower.starts_with("<img")) {
    Image(AttributeOf(tag, "alt"), AttributeOf(tag, "src"), book_.Place(file_, node));
  }
}

// --- places ----------------------------------------------------------------------

Location Translator::PlaceAt(std::size_t file, std::uint32_t line, std::uint32_t byteColumn) const {
  const FileBook& book = books_[file];
  const MarkdownFile& md = sources_.files[file];
  Location at{md.file, line, 1, 1};
  // A line the file does not have gives the first column of that line number instead of reading
  // outside lineStarts.
  if (line == 0 || line > book.lineStarts.size()) return at;
  const std::size_t start = book.lineStarts[line - 1];
  // The parser's column counts bytes from 1. The offset is kept within what remains of the text.
  const std::size_t bytes = std::min<std::size_t>(byteColumn > 0 ? byteColumn - 1 : 0,
                                                  md.text.size() - std::min(start, md.text.size()));
  // The nodes of a line come left to right: counted on from the last place.
  Cursor& cursor = cursor_;
  // Starts over for another line or for a place further left than the last one.
  if (cursor.file != file || cursor.line != line || cursor.bytes > bytes)
    cursor = Cursor{file, line, 0, 0};
  // Only the bytes since the last place are counted, so a long line with many nodes is not
  // measured from its start each time. After an "é" at the start of a line, byte column 3 becomes
  // character column 2.
  cursor.characters +=
      Characters(std::string_view(md.text).substr(start + cursor.bytes, bytes - cursor.bytes));
  cursor.bytes = bytes;
  at.column = 1 + cursor.characters;
  return at;
}

Location Translator::Place(std::size_t file, Node* node) const {
  // Unknown or negative positions become 0, which PlaceAt turns into a column of 1.
  return PlaceAt(file, static_cast<std::uint32_t>(std::max(cmark_node_get_start_line(node), 0)),
                 static_cast<std::uint32_t>(std::max(cmark_node_get_start_column(node), 0)));
}

// True when the node's text stands byte for byte at its place in the source. An escape or a
// reference breaks this: "&amp;" is read as "&", and columns within the text could no longer be
// followed.
bool Translator::Exact(std::size_t file, Node* node, std::string_view literal) const {
  const int line = cmark_node_get_start_line(node);
  if (line <= 0 || line != cmark_node_get_end_line(node)) return false;
  const FileBook& book = books_[file];
  if (static_cast<std::size_t>(line) > book.lineStarts.size()) return false;
  const std::string_view text = sources_.files[file].text;
  const std::size_t at =
      book.lineStarts[static_cast<std::size_t>(line - 1)] +
      static_cast<std::size_t>(std::max(cmark_node_get_start_column(node) - 1, 0));
  return at <= text.size() && text.substr(at, literal.size()) == literal;
}

// --- links ------------------------------------------------------------------------

Translator::Resolved Translator::Resolve(std::size_t file, std::string_view url) {
  // The same links come back often: each is resolved once in its file.
  auto key = std::pair(file, std::string(url));
  if (const auto known = resolved_.find(key); known != resolved_.end()) return known->second;
  Resolved r = Lookup(file, url);
  // Slots are remembered too: links with the same address in a file share one, and each adds its
  // place to it.
  resolved_.emplace(std::move(key), r);
  return r;
}

std::optional<std::size_t> Translator::Located(std::size_t file, std::string_view url,
                                               Resolved& r) const {
  if (url.empty()) return std::nullopt;
  // Outside addresses are shown and not followed.
  if (HasScheme(url)) {
    r.shown = std::string(url);
    return std::nullopt;
  }
  // Without "#" or "?" both searches give npos and the whole address is the path.
  const std::string path = PercentDecoded(url.substr(0, std::min(url.find('#'), url.find('?'))));
  // A fragment alone, such as "#usage", stays in the file the link is in.
  if (path.empty()) return file;
  // A leading "/" means the book's directory, anything else the folder of the file with the link.
  const fs::path from =
      path.starts_with('/') ? fs::path() : fs::path(sources_.files[file].name).parent_path();
  // From docs/a.md, "../b.md" becomes "b.md", the form in which fileNamed_ holds its keys.
  std::string name = (from / fs::path(path).relative_path()).lexically_normal().generic_string();
  // "guide/" and "guide" are the same folder.
  while (name.size() > 1 && name.back() == '/')
    name.pop_back();
  // Files are matched with their capitals, folders without regard to them.
  if (const auto named = fileNamed_.find(name); named != fileNamed_.end()) return named->second;
  if (const auto folder = folderNamed_.find(Lower(name)); folder != folderNamed_.end())
    return folder->second;
  std::error_code error;
  const fs::path onDisk = fs::path(sources_.root.empty() ? "." : sources_.root) / name;
  // A file that exists but is no part of the book, such as a script, is shown by its address; one
  // that is nowhere is a mistake in the link. The error_code keeps exists from throwing.
  if (fs::exists(onDisk, error)) {
    r.shown = std::string(url);
  } else {
    r.problem = "this link leads to \"" + std::string(url) + "\", and there is no " + name +
                (IsMarkdownFile(name) ? " in the book" : "");
  }
  return std::nullopt;
}

Translator::Resolved Translator::Lookup(std::size_t file, std::string_view url) {
  Resolved r;
  const std::optional<std::size_t> located = Located(file, url, r);
  if (!located) return r;
  const std::size_t target = *located;
  // A later file's chapters are not planned yet: the link names its slot.
  if (target >= planned_) {
    // The number the slot is about to get, read before Slot adds it to the list.
    r.slot = slots_.size();
    r.chapter = Slot(file, url, std::nullopt);
    return r;
  }
  const std::size_t hash = url.find('#');
  const std::string fragment =
      hash == std::string_view::npos ? std::string() : PercentDecoded(url.substr(hash + 1));
  const bool inFile = PercentDecoded(url.substr(0, std::min(hash, url.find('?')))).empty();
  const FileBook& book = books_[target];
  // A link to a file as a whole opens its first chapter; PlanFile gives every file at least one.
  if (fragment.empty()) {
    r.chapter = plans_[book.firstPlan].name;
    return r;
  }
  // As written first, since names from HTML anchors keep their capitals; then lowered, as
  // headings' anchors are.
  for (const std::string& key : {fragment, Lower(fragment)}) {
    if (const auto found = book.anchors.find(key); found != book.anchors.end()) {
      r.chapter = plans_[found->second].name;
      return r;
    }
  }
  std::string where = inFile ? "this file" : sources_.files[target].name;
  r.problem = "this link leads to \"" + std::string(url) + "\", and no heading of " + where +
              " has the anchor #" + fragment;
  std::string best;
  // One more than the edits allowed, so an anchor further away is never proposed. Of equally near
  // ones the first in alphabetical order stays.
  std::size_t closest = kEditsForSuggestion + 1;
  for (const auto& [anchor, plan] : book.anchors) {
    const std::size_t d = EditDistance(anchor, Lower(fragment));
    if (d < closest) {
      closest = d;
      best = anchor;
    }
  }
  if (!best.empty()) r.problem += "; did you mean #" + best + "?";
  return r;
}

std::string Translator::PictureNoteFor(std::string_view alt, std::string_view source,
                                       std::size_t file) {
  std::string where(source);
  bool missing = false;
  // A local path is resolved like a link's and looked up on disk; an outside address is taken as
  // it is, unchecked.
  if (!HasScheme(source) && !source.empty()) {
    const std::string decoded = PercentDecoded(source.substr(0, source.find('?')));
    const fs::path from =
        decoded.starts_with('/') ? fs::path() : fs::path(sources_.files[file].name).parent_path();
    where = (from / fs::path(decoded).relative_path()).lexically_normal().generic_string();
    std::error_code error;
    missing = !fs::exists(fs::path(sources_.root.empty() ? "." : sources_.root) / where, error);
  }
  // The description is part of the key: the same picture described in two ways gets two notes.
  const std::string key = where + '\n' + std::string(alt);
  if (const auto found = noteOf_.find(key); found != noteOf_.end())
    return notes_[found->second].name;
  PictureNote note;
  note.base = alt.empty() ? "Image" : Cp437Text("Image " + std::string(alt));
  note.alt = std::string(alt);
  note.where = where;
  // Only told on the note's page; the book is built all the same.
  note.missing = missing;
  // Named after the chapters, which are not all named yet.
  note.name = Slot(file, {}, notes_.size());
  // The index the note gets in the next line.
  noteOf_[key] = notes_.size();
  notes_.push_back(std::move(note));
  return notes_.back().name;
}

std::string Translator::Slot(std::size_t file, std::string_view url,
                             std::optional<std::size_t> note) {
  slots_.push_back({file, std::string(url), note, {}});
  // The mark goes into the line in place of the name: the third slot is 01h, "2", 02h. Being
  // ASCII, it has as many characters as bytes, which Append uses.
  return kSlotOpen + std::to_string(slots_.size() - 1) + kSlotClose;
}

// A slot's name, as its links write it; what is wrong with a link said at
// each of its places (the link then leads to its file's first chapter).
void Translator::Fill(std::size_t slot) {
  // By now all files are planned, so Lookup makes no new slots and this reference into the list
  // stays valid.
  const SlotUse& use = slots_[slot];
  if (use.note) {
    slotNames_[slot] = Escaped(notes_[*use.note].name, true);
    return;
  }
  Resolved r = Lookup(use.file, use.url);
  if (!r.problem.empty())
    for (const Location& at : use.places)
      Error(at, r.problem);
  if (!r.chapter) {
    Resolved located;
    // A link with a wrong fragment but a known file falls back to that file's first chapter; where
    // no file is found it is the link's own file.
    r.chapter =
        plans_[books_[Located(use.file, use.url, located).value_or(use.file)].firstPlan].name;
  }
  slotNames_[slot] = Escaped(*r.chapter, true);
}

// Room for all the parts at once: the notation is as large as the book.
void Translator::Reserve() {
  std::size_t bytes = 0, lines = 0;
  auto count = [&](const Part& part) {
    bytes += part.lines.text.size();
    lines += part.lines.origins.size();
    const std::string_view text = part.lines.text;
    for (const auto& [line, offset] : part.slotted) {
      const std::size_t end = text.find('\n', offset);
      for (std::size_t at = text.find(kSlotOpen, offset); at < end;
           at = text.find(kSlotOpen, at + 1)) {
        const auto [slot, after] = SlotAt(text, at);
        // Unsigned arithmetic: where the name is shorter than its mark the difference wraps, and
        // the sum still comes out right.
        bytes += slotNames_[slot].size() - (after - at);
      }
    }
  };
  count(head_);
  for (const Part& part : parts_)
    count(part);
  count(tail_);
  notation_.text.reserve(bytes);
  notation_.anchors.reserve(lines);
  notation_.origins.reserve(lines);
  notation_.wide.reserve(lines);
}

// The part's lines after the notation's, their slots filled.
void Translator::Append(Part& part) {
  Notation& out = notation_;
  const Notation& in = part.lines;
  // Line numbers in slotted count from the start of the part, so they are moved by the lines
  // already there.
  const std::size_t firstLine = out.anchors.size();
  out.anchors.insert(out.anchors.end(), std::make_move_iterator(part.lines.anchors.begin()),
                     std::make_move_iterator(part.lines.anchors.end()));
  out.origins.insert(out.origins.end(), in.origins.begin(), in.origins.end());
  out.wide.insert(out.wide.end(), in.wide.begin(), in.wide.end());
  std::size_t done = 0;
  for (const auto& [line, offset] : part.slotted) {
    // All between the last slotted line and this one goes over unchanged.
    out.text.append(in.text, done, offset - done);
    done = in.text.find('\n', offset);
    const std::string_view text = std::string_view(in.text).substr(offset, done - offset);
    std::vector<Anchor>& anchors = out.anchors[firstLine + line];
    // The column in the finished line, from 1, as anchors count it.
    std::uint32_t column = 1;
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] != kSlotOpen) {
        const std::size_t next = std::min(text.find(kSlotOpen, at), text.size());
        const std::string_view plain = text.substr(at, next - at);
        out.text += plain;
        column += Characters(plain);
        at = next;
        continue;
      }
      const auto [slot, after] = SlotAt(text, at);
      const std::string& name = slotNames_[slot];
      out.text += name;
      // What follows on the line moves by the difference.
      const std::uint32_t written = static_cast<std::uint32_t>(after - at);
      const std::uint32_t named = Characters(name);
      // Only anchors behind the mark move. Slot 12 takes 4 characters; named "Introduction", 12
      // characters, it sends the anchors after it 8 columns to the right.
      for (Anchor& a : anchors)
        if (a.column > column) a.column = a.column - written + named;
      column += named;
      at = after;
    }
  }
  out.text.append(in.text, done);
  // Frees the part at once, so the book is not held twice in full.
  part = Part{};
}

// --- the book ---------------------------------------------------------------------

Notation Translator::Run(const std::string& path, const FileReader& read) {
  // Sources are read and mended, settings taken, then each file is planned, named and mostly
  // written in one go. Only then can picture notes be named, slots filled, and the head and the
  // notes written; at the end the parts are joined in the order of the pages.
  sources_ = ReadMarkdownSources(path, read, files_, diagnostics_);
  notation_.path = path + " (as notation)";
  for (const MarkdownFile& md : sources_.files)
    notation_.read.push_back(md.path);
  for (const std::string& dir : sources_.directories)
    notation_.read.push_back(dir);
  // Later steps take the first file for granted.
  if (sources_.files.empty()) return std::move(notation_);
  books_.resize(sources_.files.size());
  for (std::size_t i = 0; i < sources_.files.size(); ++i) {
    MarkdownFile& md = sources_.files[i];
    fileNamed_.emplace(md.name, i);
    const fs::path name(Lower(md.name));
    for (const std::string_view first : {"readme.md", "index.md"}) {
      if (name.filename() != first) continue;
      const std::string folder = name.parent_path().generic_string();
      // emplace keeps the first: where a folder has both files, the one that comes earlier in the
      // book opens it.
      folderNamed_.emplace(folder.empty() ? "." : folder, i);
    }
    // The Markdown parser reads UTF-8: what is not is said, and written "?".
    books_[i].lineStarts = Mended(md, diagnostics_);
  }
  // Before any planning, as the split level decides where chapters start.
  Settings();
  // Each file is parsed once: its chapters planned and named, then written,
  // a link to a later file's chapter by a slot filled at the end. A file
  // whose links show later chapters' names (a link without text) is
  // written once they are known, parsed again.
  taken_.insert(std::string(kHome));
  std::vector<std::size_t> postponed;
  partOf_.resize(sources_.files.size());
  bool shared = false;  // the last part takes the next file's chapters
  for (std::size_t i = 0; i < sources_.files.size(); ++i) {
    const Tree tree = Parse(sources_.files[i].text);
    PlanFile(i, tree);
    Name(i);
    // Raised only after naming: Lookup gives names for files below this number, and the file's
    // links to itself need them.
    planned_ = i + 1;
    const bool later = ShowsLaterNames(i, tree);
    // A postponed file gets a part of its own, so that what is written late still lands in its
    // place. The others share one as long as they follow each other.
    if (later || !shared) parts_.emplace_back();
    partOf_[i] = parts_.size() - 1;
    shared = !later;
    if (later) {
      postponed.push_back(i);
    } else {
      Write(i, tree);
    }
  }
  // All files are named now. Parsed again, since keeping the trees would cost far more memory than
  // the second pass.
  for (const std::size_t i : postponed)
    Write(i, Parse(sources_.files[i].text));
  // After the chapters, so that a picture never takes a name a chapter would have had.
  for (PictureNote& note : notes_)
    note.name = platform::Utf8FromCp437(UniqueName(note.base));
  slotNames_.resize(slots_.size());
  for (std::size_t slot = 0; slot < slots_.size(); ++slot)
    Fill(slot);
  // Without a title in the settings the book takes the name of its first chapter, before any
  // number was added to it.
  bookTitle_ = bookTitle_.empty()
                   ? platform::Utf8FromCp437(Cut(firstBase_, DocFormat::kTitleKept))
                   : platform::Utf8FromCp437(Cut(Cp437Text(bookTitle_), DocFormat::kTitleKept));
  // Written this late because the alias for help and the making of the contents depend on every
  // chapter's name.
  writer_.To(head_);
  Preamble();
  if (makeHome_) Home();
  writer_.To(tail_);
  Notes();
  // Needs the filled slots, as it counts the names in place of their marks.
  Reserve();
  Append(head_);
  for (Part& part : parts_)
    Append(part);
  Append(tail_);
  filter_.Report();
  return std::move(notation_);
}

void Translator::Write(std::size_t file, const Tree& tree) {
  writer_.To(parts_[partOf_[file]]);
  const std::vector<Node*> blocks = TopBlocks(tree);
  // While a file is written right after its planning there is no next one yet, and its chapters
  // end with the list.
  const std::size_t end = file + 1 < planned_ ? books_[file + 1].firstPlan : plans_.size();
  for (std::size_t p = books_[file].firstPlan; p < end; ++p)
    Chapter(plans_[p], blocks);
  // Written: the file's text is read no more.
  sources_.files[file].text = std::string();
  // No place in this file can be asked for after this; whatever is written later uses places that
  // were found before.
  books_[file].lineStarts = {};
}

// A link without text shows its chapter's name; one to a later file's.
bool Translator::ShowsLaterNames(std::size_t file, const Tree& tree) const {
  bool later = false;
  Walk(tree.root.get(), [&](Node* n) {
    if (later || cmark_node_get_type(n) != CMARK_NODE_LINK) return;
    if (!Trimmed(PlainText(n, true)).empty()) return;
    Resolved r;
    // Located rather than Resolve: it only finds the file, and neither makes a slot nor stores an
    // answer.
    const std::optional<std::size_t> target = Located(file, UrlOf(n), r);
    later = target && *target > file;
  });
  return later;
}

// The settings of texopal.toml and of the first file's front matter are the
// book's; another file's front matter is its own chapters'.
void Translator::Settings() {
  // The front matter comes after the settings of texopal.toml, so its values replace theirs for
  // colours, split level and title.
  std::vector<MarkdownSetting> book = sources_.book;
  for (const MarkdownSetting& s : sources_.files.front().frontMatter)
    book.push_back(s);
  FileSettings(0, book, true);
  for (std::size_t i = 0; i < sources_.files.size(); ++i) {
    FileBook& fb = books_[i];
    fb.style = bookStyle_;
    // The command line goes before the settings, and these before the default.
    fb.split = options_.splitLevel > 0 ? options_.splitLevel : bookSplit_.value_or(kDefaultSplit);
    if (i > 0) FileSettings(i, sources_.files[i].frontMatter, false);
    // The first file's title is the book's and also heads the file's own opening chapter.
    if (i == 0)
      for (const MarkdownSetting& s : sources_.files.front().frontMatter)
        if (s.key == kTitleKey) fb.title = s.value;
    std::string lines;
    for (const auto& [line, at] : fb.lines)
      lines += line + '\n';
    // Taken after the file's lines are complete, since a frame or a fill width among them changes
    // the room for text.
    fb.look = LookOf(lines);
  }
}

void Translator::FileSettings(std::size_t file, const std::vector<MarkdownSetting>& settings,
                              bool book) {
  FileBook& fb = books_[file];
  const bool fromToml = book && !sources_.book.empty();
  for (std::size_t k = 0; k < settings.size(); ++k) {
    const MarkdownSetting& s = settings[k];
    // The book's list begins with the settings of texopal.toml, so the index tells where one comes
    // from.
    const bool toml = fromToml && k < sources_.book.size();
    if (s.key == kTitleKey) {
      (book ? bookTitle_ : fb.title) = s.value;
      continue;
    }
    const auto own = std::find_if(std::begin(kMarkdownKeys), std::end(kMarkdownKeys),
                                  [&](const MarkdownKey& m) { return m.key == s.key; });
    if (own != std::end(kMarkdownKeys)) {
      if (own->colour) {
        // Only tested here. The words themselves are kept, because the style is written into the
        // notation as @{...}.
        if (!ParseAttribute(s.value, 0) || Trimmed(s.value).empty()) {
          diagnostics_.Error(s.at, "\"" + s.value +
                                       "\" is not a colour: write one by name (white, light green "
                                       "on black...) or an attribute byte (1Eh)");
          // The colour that was in effect before stays.
          continue;
        }
        (book ? bookStyle_ : fb.style)[static_cast<std::size_t>(*own->colour)] = s.value;
      } else {
        const auto level = ParseNumber(s.value);
        if (!level || *level < 1 || *level > kMostSplitLevel) {
          diagnostics_.Error(s.at,
                             "split-level is the deepest heading that starts a chapter, 1 "
                             "to 6");
          continue;
        }
        // The book's level is only stored; Settings weighs it against the command line. A file's
        // own level counts if the command line gave none.
        if (book) {
          bookSplit_ = *level;
        } else if (options_.splitLevel == 0) {
          fb.split = *level;
        }
      }
      continue;
    }
    if (std::find(std::begin(kFixedKeys), std::end(kFixedKeys), s.key) != std::end(kFixedKeys)) {
      diagnostics_.Error(s.at,
                         "a Markdown book's pages are text pages in the order of its "
                         "files: \"" +
                             s.key + "\" is not one of its settings");
      continue;
    }
    // A width such as 76 is neither yes nor no: ParseYesNo then gives nothing, which does not
    // equal false, and the setting goes through.
    if (s.key == "fill" && ParseYesNo(s.value) == false) {
      diagnostics_.Error(s.at,
                         "a Markdown book's paragraphs are always filled: give fill a width "
                         "(fill = 76) for a margin");
      continue;
    }
    if (!IsPreambleCommand(s.key)) {
      // Front matter also speaks to other tools (layout, tags...).
      if (toml)
        diagnostics_.Error(s.at, "unknown setting \"" + s.key +
                                     "\" (the settings of the "
                                     "notation's preamble, and " +
                                     "split-level and the colours of emphasis, strong, code, "
                                     "code-block and heading)");
      // In front matter an unknown key is passed over in silence; in texopal.toml it is an error,
      // as that file speaks to this program alone.
      continue;
    }
    std::string escaped;
    for (const char c : s.value)
      escaped += c == '@' ? std::string("@@") : std::string(1, c);
    (book ? preamble_ : fb.lines).emplace_back("@" + s.key + " " + escaped, s.at);
  }
}

// Leaves the meaning of the settings to the notation's own parser: a document of one chapter with
// these lines is parsed, and width, link marks and colours are read from it. Its problems go to a
// scratch list and are not reported from here.
PageLook Translator::LookOf(const std::string& fileLines) const {
  std::string text;
  for (const std::string_view line : kPreambleDefaults)
    text += std::string(line) + '\n';
  for (const auto& [line, at] : preamble_)
    text += line + '\n';
  // The file's lines stand after the chapter's start and so act as chapter settings, over those of
  // the preamble.
  text += ":: X\n" + fileLines + "x\n";
  SourceFiles files;
  Diagnostics scratch;
  const FileReader reader = [&text](const std::string&, std::string&) {
    return std::optional<std::string>(text);
  };
  const DocumentSource document = ParseDocument("look", reader, {}, false, files, scratch);
  PageLook look;
  if (document.chapters.empty()) return look;
  const ChapterSource& chapter = document.chapters.front();
  const authoring::ChapterEntry& e = chapter.entry;
  // The columns between the frame's sides: a frame from 0 to 79 leaves 78. Never less than 1, as
  // lines are wrapped to it.
  const int window =
      std::max(static_cast<int>(e.frameRight) - static_cast<int>(e.frameLeft) - 1, 1);
  int width = window;
  // A fill width can narrow the text but not widen it beyond the frame: 76 in a window of 78 gives
  // 76, and 100 gives 78.
  if (chapter.settings.fillWidth > 0)
    width = std::min(width, static_cast<int>(chapter.settings.fillWidth));
  look.width = static_cast<std::uint32_t>(width);
  look.open = static_cast<std::uint8_t>(e.linkOpen & 0xFF);
  look.close = static_cast<std::uint8_t>(e.linkClose & 0xFF);
  look.textAttr = static_cast<std::uint8_t>(e.textAttr & 0xFF);
  look.textColour = AttributeName(look.textAttr);
  return look;
}

// The chapters: at each heading of the split level or above, and the text of
// a file before its first such heading (or of a file without any).
void Translator::PlanFile(std::size_t i, const Tree& tree) {
  {
    FileBook& fb = books_[i];
    const MarkdownFile& md = sources_.files[i];
    const std::size_t first = plans_.size();
    fb.firstPlan = first;
    std::optional<std::size_t> current;
    // Deeper than any heading, so the first one replaces it.
    std::uint32_t top = kMostSplitLevel + 1;
    std::map<std::string, std::uint32_t> slugs;
    const std::string lower = Lower(md.text);
    // A quick test on the whole text that spares most files the walk through all their nodes.
    const bool htmlAnchors = lower.find("<a") != std::string::npos;
    auto fileChapter = [&] {
      Plan plan;
      plan.file = i;
      plan.at = Location{md.file, 1, 1, 1};
      plans_.push_back(std::move(plan));
      return plans_.size() - 1;
    };
    auto anchor = [&](const std::string& name, std::size_t plan) {
      // The first use of an anchor is kept; a later one with the same name is ignored.
      fb.anchors.emplace(name, plan);
    };
    const std::vector<Node*> blocks = TopBlocks(tree);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      Node* block = blocks[b];
      const bool starts =
          cmark_node_get_type(block) == CMARK_NODE_HEADING &&
          static_cast<std::uint32_t>(cmark_node_get_heading_level(block)) <= fb.split;
      if (starts) {
        Plan plan;
        plan.file = i;
        plan.heading = b;
        plan.headingText = PlainText(block, false);
        plan.at = Place(i, block);
        const auto level = static_cast<std::uint32_t>(cmark_node_get_heading_level(block));
        top = std::min(top, level);
        // The plain level for now; the last loop makes it relative to the file's highest heading.
        plan.depth = level;
        plans_.push_back(std::move(plan));
        current = plans_.size() - 1;
      } else if (!current && Shows(block)) {
        // The text before the first chapter heading gets a chapter of its own, but only if it
        // shows something.
        current = fileChapter();
      }
      // A block that shows nothing before the first chapter belongs to none.
      if (!current) continue;
      if (!starts) plans_[*current].blocks.push_back(b);
      // Headings lie in blocks and their containers; HTML anchors, in a file
      // that writes "<a" at all, anywhere.
      const std::function<void(Node*)> visit = [&](Node* n) {
        const cmark_node_type type = cmark_node_get_type(n);
        if (type == CMARK_NODE_HEADING) {
          // Headings below the split level get anchors too, leading to the chapter they lie in. A
          // repeated text is numbered: two headings "Notes" give "notes" and "notes-1".
          const std::string slug = Slug(PlainText(n, false));
          const std::uint32_t seen = slugs[slug]++;
          anchor(seen == 0 ? slug : slug + "-" + std::to_string(seen), *current);
        }
        // Headings can lie within quotes and lists, so these are gone through child by child.
        if (type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || type == CMARK_NODE_ITEM) {
          for (Node* child = cmark_node_first_child(n); child; child = cmark_node_next(child))
            visit(child);
        } else if (htmlAnchors) {
          Walk(n, [&](Node* inner) {
            const cmark_node_type kind = cmark_node_get_type(inner);
            if (kind == CMARK_NODE_HTML_INLINE || kind == CMARK_NODE_HTML_BLOCK)
              for (const std::string& name : HtmlAnchors(Literal(inner)))
                anchor(name, *current);
          });
        }
      };
      // Also for the heading that starts the chapter, so that its anchor leads to the new chapter
      // and not to the one before.
      visit(block);
    }
    // An empty file still becomes a page, since links to it and Write count on a first plan.
    if (plans_.size() == first) fileChapter();
    // If the file's highest heading is of level 2, levels 2 and 3 get the depths 0 and 1 in the
    // contents.
    for (std::size_t p = first; p < plans_.size(); ++p)
      plans_[p].depth = plans_[p].heading ? plans_[p].depth - std::min(top, plans_[p].depth) : 0;
  }
}

std::string Translator::UniqueName(std::string base) {
  // Cut before the first comparison, so names that are equal only as stored are found to clash. A
  // heading with nothing left becomes "Page".
  base = Cut(std::move(base), kNameBytes);
  if (base.empty()) base = "Page";
  auto free = [&](const std::string& name) {
    // Names with a meaning of their own to the notation are refused like taken ones.
    return !taken_.contains(name) && !IsBackgroundName(name);
  };
  std::string name = base;
  for (std::uint32_t n = 2; !free(name); ++n) {
    const std::string suffix = " " + std::to_string(n);
    // The base gives up room for the number: with 20 bytes, a second "Getting started guid"
    // becomes "Getting started gu 2".
    name = Cut(base, kNameBytes - suffix.size()) + suffix;
  }
  taken_.insert(name);
  return name;
}

// Names fitted to the directory's 20 bytes, each once; titles in full, as far
// as the reader keeps them. A chapter's name is the first free of its
// heading's: given in order, as each file is planned.
void Translator::Name(std::size_t file) {
  const FileBook& fb = books_[file];
  for (std::size_t p = fb.firstPlan; p < plans_.size(); ++p) {
    Plan& plan = plans_[p];
    std::string title;
    // The heading, else the front matter's title, else the file's name without its ending.
    if (plan.heading) {
      title = plan.headingText;
    } else if (!fb.title.empty()) {
      title = fb.title;
    } else {
      title = fs::path(sources_.files[plan.file].name).stem().string();
    }
    const std::string base = Cp437Text(title);
    // Kept for the book's title, which Run makes from it if the settings give none.
    if (p == 0) firstBase_ = base;
    // A chapter called Sommaire is the contents: none is made, and the
    // name, kept for it till now (none before had it), is this one's.
    if (Cut(base, kNameBytes) == kHome && makeHome_) {
      // Happens once at most: a second chapter of that name finds it taken and gets a number.
      makeHome_ = false;
      taken_.erase(std::string(kHome));
    }
    if (Cut(base, kNameBytes) == kHelp) hasHelp_ = true;
    plan.name = platform::Utf8FromCp437(UniqueName(base));
    // The title may be longer than the name, as it is not bound to the directory's size. If
    // nothing is left of it, the name stands in, number included.
    const std::string kept = Cut(base, DocFormat::kTitleKept);
    plan.title = platform::Utf8FromCp437(kept.empty() ? plan.name : kept);
  }
}

void Translator::Preamble() {
  const Location whole{sources_.files.front().file, 0, 0, 1};
  writer_.Raw("@c Written by texopal from the Markdown of " + sources_.files.front().name +
                  (sources_.files.size() > 1 ? " and the files beside it" : "") +
                  "; it builds into the same book.",
              whole);
  for (const std::string_view line : kPreambleDefaults)
    writer_.Raw(line, whole);
  // F1 opens the contents where the book has no help of its own.
  if (!hasHelp_) writer_.Raw("@alias " + std::string(kHelp) + " -> " + std::string(kHome), whole);
  // After the defaults, in the order LookOf uses, so that the width worked out there is the one
  // the book gets.
  for (const auto& [line, at] : preamble_) {
    // Splits "@key value" at its first blank: for "@fill 76" the blank is at 5, the key is "fill"
    // and the value "76".
    const std::size_t blank = line.find(' ');
    writer_.Setting(line.substr(1, blank - 1), line.substr(blank + 1), at);
  }
  writer_.Raw("", whole);
}

// The home page: the book's title and a list of its chapters.
void Translator::Home() {
  const Location whole{sources_.files.front().file, 0, 0, 1};
  // HeadingLines reads the style and the width from here, and no chapter is being written.
  current_ = &books_.front();
  writer_.Raw(":: " + std::string(kHome), whole);
  writer_.Setting("title", bookTitle_, whole);
  writer_.Raw("", whole);
  std::vector<Piece> title;
  Inlines(*this, 0, current_->style, current_->look).Text(bookTitle_, whole, false, title);
  HeadingLines(std::move(title), true, Context{}, whole);
  // The title was laid out as it stands; the list after it is filled like other text.
  EndNoFill(whole);
  writer_.Raw("", whole);
  for (const Plan& plan : plans_) {
    NotationLine entry;
    // Two blanks for each depth, then the first bullet, so the contents show how the headings
    // nest.
    entry.Raw(std::string(2 * plan.depth, ' ') + platform::Utf8FromCp437(kBullets.substr(0, 1)) +
              " ");
    // Shows the full title but leads to the short, unique name.
    entry.Append(Written({{PieceKind::kLink, plan.title, plan.name, plan.at, false}}));
    writer_.Line(std::move(entry), plan.at);
  }
  writer_.Raw("", whole);
}

void Translator::Chapter(const Plan& plan, const std::vector<Node*>& blocks) {
  const FileBook& fb = books_[plan.file];
  current_ = &fb;
  writer_.Raw(":: " + Escaped(plan.name, false), plan.at);
  writer_.Setting("title", plan.title, plan.at);
  for (const auto& [line, at] : fb.lines) {
    const std::size_t blank = line.find(' ');
    writer_.Setting(line.substr(1, blank - 1), line.substr(blank + 1), at);
  }
  writer_.Raw("", plan.at);
  // Top-level blocks have no prefix and are filled by the notation.
  Context top;
  bool first = true;
  if (plan.heading) {
    Heading(blocks[*plan.heading], top, plan.file);
    first = false;
  } else if (!fb.title.empty()) {
    std::vector<Piece> title;
    Inlines(*this, plan.file, fb.style, fb.look).Text(fb.title, plan.at, false, title);
    HeadingLines(std::move(title), true, top, plan.at);
    first = false;
  }
  for (const std::size_t b : plan.blocks) {
    Node* block = blocks[b];
    if (!Shows(block)) continue;
    // Only between blocks that are shown, never before the first or after the last.
    if (!first) Separator(top, Place(plan.file, block));
    first = false;
    Block(block, top, plan.file);
  }
  // An @nofill must not run on into the next chapter, whose first lines are settings.
  EndNoFill(plan.at);
  writer_.Raw("", plan.at);
}

void Translator::Notes() {
  const Location whole{sources_.files.front().file, 0, 0, 1};
  for (const PictureNote& note : notes_) {
    writer_.Raw(":: " + Escaped(note.name, false), whole);
    for (const std::string_view line : {"@kind note", "@frame-box 7 10 17 70", "@frame-shadow yes",
                                        "@show-title none", "@show-counter none"})
      writer_.Raw(line, whole);
    writer_.Raw("", whole);
    PageLook look = books_.front().look;
    std::vector<Piece> text;
    Inlines inlines(*this, 0, books_.front().style, look);
    // The description first, then the place; without a description only the place is told.
    if (!note.alt.empty()) {
      inlines.Text(note.alt, whole, false, text);
      writer_.Line(Written(text), whole);
      writer_.Raw("", whole);
      text.clear();
    }
    inlines.Text(note.where.empty()
                     ? "The picture has no address."
                     : "The picture is " + note.where + (note.missing ? " (no such file)." : "."),
                 whole, false, text);
    writer_.Line(Written(text), whole);
    writer_.Raw("", whole);
  }
}

// --- blocks --------------------------------------------------------------------

void Translator::EndNoFill(Location at) {
  // May be called at any time: it writes nothing if no @nofill is open.
  if (!noFill_) return;
  writer_.Raw("@end nofill", at);
  noFill_ = false;
}

void Translator::Filled(NotationLine line, Location at) {
  // Filled and Laid switch the state as needed, so blocks laid out one after another share a
  // single @nofill.
  EndNoFill(at);
  writer_.Line(std::move(line), at);
}

void Translator::Laid(NotationLine line, Location at, bool wide) {
  if (!noFill_) writer_.Raw("@nofill", at);
  noFill_ = true;
  writer_.Line(std::move(line), at, wide);
}

NotationLine Translator::Prefixed(std::string_view prefix, const NotationLine& line) const {
  if (prefix.empty()) return line;
  NotationLine out;
  out.Raw(prefix);
  out.Append(line);
  return out;
}

std::uint32_t Translator::WidthIn(const Context& context) const {
  // The test avoids an unsigned wrap in deep nesting; at least one column remains, so that
  // wrapping can go on.
  return current_->look.width > context.indent ? current_->look.width - context.indent : 1;
}

void Translator::Separator(const Context& context, Location at) {
  if (context.tight) return;
  if (context.plain) {
    // An empty line parts paragraphs in the notation and needs no prefix, as nothing is drawn on
    // it.
    writer_.Raw("", at);
    return;
  }
  NotationLine bar;
  // Within a quote the line between blocks carries the bar alone: "│ " without its blank.
  bar.Raw(Trimmed(context.rest));
  Laid(bar, at);
}

void Translator::Blocks(Node* first, const Context& context, std::size_t file) {
  Context own = context;
  bool started = false;
  for (Node* block = first; block; block = cmark_node_next(block)) {
    if (!Shows(block)) continue;
    if (started) Separator(own, Place(file, block));
    Block(block, own, file);
    // The list mark in first belongs to the first block shown; those after it are only indented.
    own.first = own.rest;
    started = true;
  }
}

void Translator::Block(Node* node, const Context& context, std::size_t file) {
  const Location at = Place(file, node);
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
      Paragraph(Inlines(*this, file, current_->style, current_->look).Of(node), context, at);
      return;
    case CMARK_NODE_HEADING:
      Heading(node, context, file);
      return;
    case CMARK_NODE_CODE_BLOCK:
      Code(node, context, file);
      return;
    case CMARK_NODE_THEMATIC_BREAK: {
      NotationLine rule;
      rule.Raw(Repeated(kRule, WidthIn(context)));
      Laid(Prefixed(context.first, rule), at);
      return;
    }
    case CMARK_NODE_BLOCK_QUOTE: {
      Context inner = context;
      // The bar is added on both sides, after what surrounds the quote: in a list item it follows
      // the mark on the first line and the blanks on the others.
      inner.first += kQuoteBar;
      inner.rest += kQuoteBar;
      inner.indent += Characters(kQuoteBar);
      inner.plain = false;
      // Blocks in the quote are parted by a bar line again, even if the list around it is tight.
      inner.tight = false;
      Blocks(cmark_node_first_child(node), inner, file);
      return;
    }
    case CMARK_NODE_LIST:
      List(node, context, file);
      return;
    case CMARK_NODE_HTML_BLOCK:
      Html(node, context, file);
      return;
    default:
      break;
  }
  if (TypeOf(node) == "table") {
    Table(node, context, file);
    return;
  }
  // A container of another kind is passed through: its children are written as if they stood here.
  Blocks(cmark_node_first_child(node), context, file);
}

void Translator::Paragraph(std::vector<Piece> pieces, const Context& context, Location at) {
  const bool breaks = std::any_of(pieces.begin(), pieces.end(),
                                  [](const Piece& p) { return p.kind == PieceKind::kBreak; });
  if (context.plain && !breaks) {
    // One long line: the notation breaks it to the window and keeps it under the prefix.
    Filled(Prefixed(context.first, Written(pieces)), at);
    return;
  }
  // A hard break must stay where it is, and the notation would fill across it, so the lines are
  // made here.
  const std::vector<std::vector<Piece>> lines = BrokenLines(pieces);
  // Laid out here: the lines of a quote, or cut where the Markdown breaks them.
  PageLook look = current_->look;
  look.width = WidthIn(context);
  bool first = true;
  for (const std::vector<Piece>& broken : lines) {
    const NotationLine written = Written(broken);
    // Wrapped only if too wide; a line that fits is written as it is.
    const std::vector<NotationLine> wrapped =
        Width(broken) <= look.width ? std::vector<NotationLine>{written} : Wrapped(written, look);
    for (const NotationLine& line : wrapped) {
      Laid(Prefixed(first ? context.first : context.rest, line), at);
      first = false;
    }
  }
}

void Translator::Heading(Node* node, const Context& context, std::size_t file) {
  const std::string& colour = current_->style[static_cast<std::size_t>(Colour::kHeading)];
  // The heading's colour is the base, so that after an emphasised word the text returns to it and
  // not to the page's colour.
  std::vector<Piece> pieces =
      Inlines(*this, file, current_->style, current_->look, colour).Of(node);
  HeadingLines(std::move(pieces), cmark_node_get_heading_level(node) == 1, context,
               Place(file, node));
}

// A heading: coloured, cut to the window, and underlined.
void Translator::HeadingLines(std::vector<Piece> pieces, bool top, const Context& context,
                              Location at) {
  const std::string& colour = current_->style[static_cast<std::size_t>(Colour::kHeading)];
  // A heading is one text to be wrapped as needed, so a hard break within it becomes a blank.
  for (Piece& p : pieces)
    if (p.kind == PieceKind::kBreak) p = {PieceKind::kText, " ", {}, p.at, false};
  NotationLine text;
  text.colours.emplace_back(1, colour);
  text.Raw("@{" + colour + "}");
  text.Append(Written(pieces));
  PageLook look = current_->look;
  look.width = WidthIn(context);
  const std::vector<NotationLine> lines =
      Width(pieces) <= look.width ? std::vector<NotationLine>{text} : Wrapped(text, look);
  for (std::size_t i = 0; i < lines.size(); ++i)
    Laid(Prefixed(i == 0 ? context.first : context.rest, lines[i]), at);
  NotationLine under;
  // As wide as the heading, at most the window: 12 characters get 12 signs, a heading that was
  // wrapped gets the full width.
  under.Raw("@{" + colour + "}" +
            Repeated(top ? kChapterUnderline : kUnderline, std::min(Width(pieces), look.width)));
  // Takes the later lines' prefix, since the first was used for the heading itself.
  Laid(Prefixed(context.rest, under), at);
}

void Translator::Code(Node* node, const Context& context, std::size_t file) {
  const std::string& colour = current_->style[static_cast<std::size_t>(Colour::kCodeBlock)];
  int length = 0, offset = 0;
  char fence = 0;
  const bool fenced = cmark_node_get_fenced(node, &length, &offset, &fence) != 0;
  std::string_view text = Literal(node);
  // The literal ends with a line end; left in, it would add an empty line to the block.
  if (text.ends_with('\n')) text.remove_suffix(1);
  const Location start = Place(file, node);
  // The page shows 132 columns: a longer line goes on on the next.
  const std::uint32_t room = kPageColumns > context.indent ? kPageColumns - context.indent : 1;
  Inlines inlines(*this, file, current_->style, current_->look);
  // The code begins on the line after an opening fence, but on the block's own line when it is
  // only indented.
  std::uint32_t number =
      static_cast<std::uint32_t>(cmark_node_get_start_line(node)) + (fenced ? 1 : 0);
  bool first = true;
  for (;; ++number) {
    const std::size_t end = text.find('\n');
    const std::string_view written = text.substr(0, end);
    std::string expanded;
    std::uint32_t column = 0;
    for (const char c : written) {
      if (c == '\t') {
        // At column 5 a tab gives 3 blanks and leads to 8; at a tab stop it gives the full 4.
        const std::uint32_t blanks = kTabStop - column % kTabStop;
        expanded.append(blanks, ' ');
        column += blanks;
      } else {
        expanded += c;
        // Adds 1 for the first byte of a character and 0 for the others, so tabs after accented
        // letters still line up.
        column += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }
    }
    Location at = start;
    at.line = number;
    std::vector<Piece> pieces;
    inlines.Text(expanded, at, false, pieces);
    // Runs at least once, so that an empty line of code is written too. Take removes what it
    // returns, and a line wider than the room goes on in further lines.
    do {
      NotationLine line;
      line.colours.emplace_back(1, colour);
      line.Raw("@{" + colour + "}");
      line.Append(Written(Take(pieces, room)));
      // Marked wide: code is cut at the page's 132 columns, not at the window.
      Laid(Prefixed(first ? context.first : context.rest, line), at, true);
      first = false;
    } while (!pieces.empty());
    // The last line has no line end and is written before the loop stops.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void Translator::List(Node* node, const Context& context, std::size_t file) {
  const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
  const int start = cmark_node_get_list_start(node);
  const bool tight = cmark_node_get_list_tight(node) != 0;
  // Ordered lists go on from the number the Markdown starts with; the loop raises it for each
  // item, bare ones included.
  int number = ordered ? start : 0;
  bool firstItem = true;
  for (Node* item = cmark_node_first_child(node); item; item = cmark_node_next(item), ++number) {
    if (!firstItem && !tight) Separator(context, Place(file, item));
    // Bullets change with the depth and come round again after the last.
    const std::string mark =
        (ordered ? std::to_string(number) + "."
                 : platform::Utf8FromCp437(kBullets.substr(context.depth % kBullets.size(), 1))) +
        " ";
    Context inner = context;
    // The first item follows the surrounding prefix for a first line, so a list that opens a list
    // item stands beside its mark.
    inner.first = (firstItem ? context.first : context.rest) + mark;
    // As many blanks as the mark has characters: four for "10. ", so the text lines up under
    // itself.
    inner.rest = context.rest + std::string(Characters(mark), ' ');
    inner.indent = context.indent + Characters(mark);
    inner.tight = tight;
    inner.depth = context.depth + 1;
    firstItem = false;
    Node* child = cmark_node_first_child(item);
    // Comments at the start of an item are passed over, so that the mark stands beside the first
    // thing shown.
    while (child && !Shows(child))
      child = cmark_node_next(child);
    if (!child) {
      NotationLine bare;
      // An item without content still shows its mark, without the blank after it.
      bare.Raw(std::string(Trimmed(inner.first)));
      Laid(bare, Place(file, item));
      continue;
    }
    Blocks(child, inner, file);
  }
}

void Translator::Html(Node* node, const Context& context, std::size_t file) {
  const Location at = Place(file, node);
  Inlines inlines(*this, file, current_->style, current_->look);
  Context own = context;
  bool first = true;
  for (const HtmlParagraph& p : HtmlText(Literal(node))) {
    std::vector<Piece> pieces;
    std::size_t done = 0;
    // Adds the text from where the last call stopped up to the given offset, with a break piece
    // for each line end in it.
    auto text = [&](std::size_t to) {
      const std::string_view part = std::string_view(p.text).substr(done, to - done);
      std::size_t from = 0;
      for (std::size_t nl = part.find('\n');; nl = part.find('\n', from)) {
        // On the last part nl is npos; the difference is then larger than what is left, and substr
        // stops at the end.
        inlines.Text(part.substr(from, nl - from), at, false, pieces);
        if (nl == std::string_view::npos) break;
        pieces.push_back({PieceKind::kBreak, {}, {}, at, false});
        from = nl + 1;
      }
      done = to;
    };
    for (const auto& [offset, tag] : p.images) {
      text(offset);
      inlines.Image(AttributeOf(tag, "alt"), AttributeOf(tag, "src"), at);
      for (Piece& piece : inlines.Take())
        pieces.push_back(std::move(piece));
    }
    text(p.text.size());
    // Blanks at the ends of a paragraph's lines show nothing.
    while (!pieces.empty() && pieces.back().kind != PieceKind::kLink &&
           Trimmed(pieces.back().text).empty())
      pieces.pop_back();
    // The end was trimmed above, but a break or blank at the front would still make an empty first
    // line.
    while (!pieces.empty() && pieces.front().kind == PieceKind::kText &&
           Trimmed(pieces.front().text).empty())
      pieces.erase(pieces.begin());
    if (pieces.empty()) continue;
    if (!first) Separator(own, at);
    Paragraph(std::move(pieces), own, at);
    // As in Blocks: a list mark stands before the first paragraph only.
    own.first = own.rest;
    first = false;
  }
}

void Translator::Table(Node* node, const Context& context, std::size_t file) {
  const Location at = Place(file, node);
  const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
  const std::size_t columns = cmark_gfm_extensions_get_table_columns(node);
  if (columns == 0) return;
  struct Row {
    std::vector<std::vector<Piece>> cells;
    bool header = false;
    Location at;
  };
  std::vector<Row> rows;
  // At least one column each, so that an empty column keeps its place.
  std::vector<std::uint32_t> widths(columns, 1);
  const std::string& strong = current_->style[static_cast<std::size_t>(Colour::kStrong)];
  Inlines inlines(*this, file, current_->style, current_->look);
  // Header cells return to the strong colour after a coloured word; other cells return to the
  // page's.
  Inlines headers(*this, file, current_->style, current_->look, strong);
  for (Node* r = cmark_node_first_child(node); r; r = cmark_node_next(r)) {
    Row row;
    row.header = cmark_gfm_extensions_get_table_row_is_header(r) != 0;
    row.at = Place(file, r);
    // Cells beyond the table's columns are ignored, and the resize below gives empty ones to a
    // short row, so every row has one cell per column.
    for (Node* c = cmark_node_first_child(r); c && row.cells.size() < columns;
         c = cmark_node_next(c)) {
      std::vector<Piece> cell = (row.header ? headers : inlines).Of(c);
      for (Piece& p : cell)
        if (p.kind == PieceKind::kBreak) p = {PieceKind::kText, " ", {}, p.at, false};
      widths[row.cells.size()] = std::max(widths[row.cells.size()], Width(cell));
      row.cells.push_back(std::move(cell));
    }
    row.cells.resize(columns);
    rows.push_back(std::move(row));
  }
  // Sized to their content; narrowed, the widest first, to the window.
  const std::uint32_t room = WidthIn(context);
  auto total = [&] {
    std::uint32_t sum = 1;
    // Each column adds its width, a blank on either side and the line before it; the 1 is the last
    // edge. Widths of 5 and 8 make 20.
    for (const std::uint32_t w : widths)
      sum += w + 3;
    return sum;
  };
  // Takes one column at a time from the widest, so narrow columns keep their text: 30 and 10 make
  // 47, and for a room of 40 they become 23 and 10. Stops when all are down to 1.
  while (total() > room) {
    auto widest = std::max_element(widths.begin(), widths.end());
    if (*widest <= 1) break;
    --*widest;
  }
  // Too many columns still: those past the window's edge are cut, and its
  // edge shows the mark.
  while (total() > room && widths.size() > 1)
    widths.pop_back();
  // From here on the rows still hold all their cells; only the first of them, up to this number,
  // are drawn.
  const std::size_t shown = widths.size();
  const std::string_view edge = shown < columns ? kCutMark : "│";
  // A horizontal line: each piece is two wider than its column, for the blanks beside the text. If
  // columns were cut, the right corner is the mark.
  auto rule = [&](std::string_view left, std::string_view middle, std::string_view right) {
    NotationLine line;
    std::string text(left);
    for (std::size_t c = 0; c < shown; ++c)
      text += Repeated(kRule, widths[c] + 2) + std::string(c + 1 < shown     ? middle
                                                           : shown < columns ? kCutMark
                                                                             : right);
    line.Raw(text);
    return line;
  };
  bool first = true;
  auto put = [&](NotationLine line, Location where) {
    Laid(Prefixed(first ? context.first : context.rest, line), where);
    first = false;
  };
  put(rule("┌", "┬", "┐"), at);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    NotationLine line;
    line.Raw("│");
    for (std::size_t c = 0; c < shown; ++c) {
      std::vector<Piece>& cell = row.cells[c];
      // Takes what fits and leaves the rest in the cell, which then tells whether anything was
      // cut.
      std::vector<Piece> visible = Take(cell, widths[c]);
      if (!cell.empty() && Width(cell) > 0) {
        // Cut: the last column shows the mark.
        visible = Take(visible, widths[c] - 1);
        // One column less of text makes room for the mark, so the cell keeps its width.
        visible.push_back({PieceKind::kText, std::string(kCutMark), {}, row.at, false});
      }
      // The smaller of the two keeps the unsigned difference from wrapping.
      const std::uint32_t pad = widths[c] - std::min(Width(visible), widths[c]);
      const std::uint8_t align = alignments ? alignments[c] : 0;
      // The extension gives the letters l, c and r, or 0 for none. Centred with 5 to spare, 2
      // blanks go before and 3 after.
      const std::uint32_t before = align == 'r' ? pad : align == 'c' ? pad / 2 : 0;
      line.Raw(" " + std::string(before, ' '));
      if (row.header) {
        line.colours.emplace_back(line.columns + 1, strong);
        line.Raw("@{" + strong + "}");
      }
      line.Append(Written(visible));
      if (row.header) {
        // Back to the page's colour before the line, so that only the header's text stands out.
        line.colours.emplace_back(line.columns + 1, current_->look.textColour);
        line.Raw("@{" + current_->look.textColour + "}");
      }
      line.Raw(std::string(pad - before, ' ') + " " + std::string(c + 1 < shown ? "│" : edge));
    }
    put(std::move(line), row.at);
    // The line under the header, in the same place as the header row.
    if (row.header) put(rule("├", "┼", "┤"), row.at);
  }
  put(rule("└", "┴", "┘"), at);
}

}  // namespace

Location Notation::Origin(const Location& generated) const {
  if (generated.line == 0 || generated.line > origins.size()) {
    // A line outside the notation leads to the file as a whole: line and column 0.
    Location whole = origins.empty() ? Location{} : origins.front();
    whole.line = 0;
    whole.column = 0;
    return whole;
  }
  const std::size_t line = generated.line - 1;
  const Anchor* found = nullptr;
  // Keeps the last anchor at or before the column, so anchors have to lie in rising order of their
  // columns.
  for (const Anchor& a : anchors[line])
    if (a.column <= generated.column) found = &a;
  if (!found) return origins[line];
  Location at = found->at;
  if (found->at.length > 0) {
    // Character by character: if column 5 of the notation comes from column 10 of the Markdown,
    // column 8 comes from 13. With length 0 the anchor's own place is all that can be told.
    at.column += generated.column - found->column;
    at.length = generated.length;
  } else {
    at.length = 1;
  }
  return at;
}

Notation TranslateMarkdown(const std::string& path, const FileReader& read,
                           const MarkdownOptions& options, SourceFiles& files,
                           Diagnostics& diagnostics) {
  // Holds the state of one book, so each call makes its own; options, files and diagnostics are
  // kept by reference and must last until Run returns.
  Translator translator(options, files, diagnostics);
  return translator.Run(path, read);
}

}  // namespace texopal
