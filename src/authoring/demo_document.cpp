/*
 * Builds a small French document in memory, as a list of linked chapters in CP437. DemoDocument
 * calls the chapter builders in order; each takes its entry from Page, converts its strings with
 * FrenchCp437 and passes them to Text, which writes the tags before the lines. The builders then
 * add what is special to a chapter, such as neighbours or an alias, and close it with End.
 * Chapters refer to one another by name alone, so a renamed chapter needs the same change in the
 * links, tags and aliases that mention it.
 */
#include "authoring/demo_document.h"

#include <initializer_list>
#include <utility>

namespace authoring {
namespace {

// The French letters and signs of the demo, as CP437 codes.
constexpr std::pair<std::string_view, char> kFrench[] = {
    {"é", '\x82'}, {"è", '\x8A'}, {"ê", '\x88'}, {"ë", '\x89'}, {"à", '\x85'}, {"â", '\x83'},
    {"ç", '\x87'}, {"î", '\x8C'}, {"ï", '\x8B'}, {"ô", '\x93'}, {"ù", '\x97'}, {"û", '\x96'},
    {"ü", '\x81'}, {"É", '\x90'}, {"«", '\xAE'}, {"»", '\xAF'}, {"’", '\''},   {"─", '\xC4'},
};

constexpr char kOpen = '\xAE';   // «
constexpr char kClose = '\xAF';  // »
constexpr std::uint8_t kHeading = 0x1F;
// Serves both as the text colour in Page and as the colour H returns to. If the two differed, text
// after a heading would change colour.
constexpr std::uint8_t kBody = 0x1E;
constexpr std::string_view kAuthor = "L'atelier PAGIRANT";
constexpr std::string_view kDate = "23/12/2026";

// The entry shared by the pages: a frame over rows 2 to 24 and columns 1 to 80, which leaves row 1
// to the title at column 2 and the counter at column 64.
ChapterEntry Page(std::string_view name) {
  ChapterEntry e;
  // Stored without conversion, while L converts its targets. The two agree because the names used
  // here are plain ASCII.
  e.name = name;
  e.frameStyle = 1;
  e.frameTop = 2;
  e.frameLeft = 1;
  e.frameBottom = 24;
  e.frameRight = 80;
  e.textAttr = kBody;
  // Where char is signed, '\xAE' is negative and would widen to 0xFFAE in the 16-bit field; going
  // through unsigned char gives 0x00AE.
  e.linkOpen = static_cast<unsigned char>(kOpen);
  e.linkClose = static_cast<unsigned char>(kClose);
  e.counterRow = 1;
  e.counterCol = 64;
  e.counterAttr = 0x70;
  e.titleRow = 1;
  e.titleCol = 2;
  e.titleAttr = 0x70;
  return e;
}

// Without a target, the text shown is itself the chapter's name, as in L("Sommaire"). L("aide",
// "Aide/Help") shows one text and leads to another chapter.
std::string L(std::string_view text, std::string_view target = {}) {
  return Link(FrenchCp437(text), kOpen, kClose, FrenchCp437(target));
}

// Converts the title but takes the lines as they are, so callers pass them already in CP437. The
// chapter is returned without End, so that the caller can still add tags or lines.
Chapter Text(ChapterEntry entry, std::string_view title, std::initializer_list<std::string> lines) {
  Chapter c(std::move(entry));
  c.Tag("TIT", FrenchCp437(title)).Tag("AUT", kAuthor).Tag("DAT", kDate);
  for (const std::string& line : lines)
    c.Text(line);
  return c;
}

// Goes back to the body colour at the end, so that the heading's colour does not carry on into
// what follows it.
std::string H(std::string_view text) {
  return Colour(kHeading) + FrenchCp437(text) + Colour(kBody);
}

// Convert a string only once: é becomes the single byte 0x82, which a second pass would no longer
// find in kFrench.
std::string T(std::string_view text) {
  return FrenchCp437(text);
}

Chapter Introduction() {
  return Text(Page("Introduction"), "Bienvenue",
              {"", H("  Bienvenue dans PAGIRANT"), "",
               T("  Ce document de démonstration montre le lecteur de documents hypertexte."),
               T("  Chaque page est un chapitre ; les mots entre guillemets sont des liens."), "",
               T("  Tab et Maj-Tab choisissent un lien, Entrée le suit, Échap revient."), "",
               T("  Pour commencer, ouvrez le ") + L("Sommaire") + T(", ou lisez l'") +
                   L("aide", "Aide/Help") + T(".")})
      .End();
}

Chapter Contents() {
  Chapter c =
      Text(Page("Sommaire"), "Sommaire",
           {"", H("  Sommaire"), "", T("    ") + L("Premiers pas"), T("    ") + L("Navigation"),
            T("    ") + L("Les liens"), T("    ") + L("Une note", "Note"), T("    ") + L("Tarifs"),
            T("    ") + L("Aide", "Aide/Help"), "", T("  ") + Run(40, '\xC4'),
            T("  Ctrl-PgDn ouvre l'index de tous les chapitres.")});
  // No chapter is called "Tarifs"; the alias sends this page's link of that name to "Prix".
  c.Tag("AL1", "Tarifs==Prix");
  return c.End();
}

// One line of the key table: the key, then what it does from column 28.
std::string KeyLine(std::string_view keys, std::string_view what) {
  std::string line = "  " + T(keys);
  // Padded after the conversion, when each character is one byte. In UTF-8 the É of "Échap" takes
  // two, and the second column would shift by one. Here "Haut, Bas, PgUp, PgDn" makes 23
  // characters with its indent and gets 5 spaces. More than 26 characters of keys would be cut.
  line.resize(28, ' ');
  return line + T(what);
}

Chapter Help() {
  return Text(Page("Aide/Help"), "Aide",
              {"", H("  Les touches du lecteur"), "",
               KeyLine("Haut, Bas, PgUp, PgDn", "font défiler la page"),
               KeyLine("Gauche, Droite", "décalent les lignes larges"),
               KeyLine("Home, Fin", "vont au début et à la fin"),
               KeyLine("Tab, Maj-Tab", "choisissent un lien"),
               KeyLine("Entrée ou un clic", "suit le lien choisi"),
               KeyLine("Échap ou clic droit", "revient à la page précédente"),
               KeyLine("Maj-Haut, Maj-Bas", "chapitre précédent, suivant"),
               KeyLine("Ctrl-Home", "revient au sommaire"),
               KeyLine("Ctrl-PgUp", "montre l'historique"),
               KeyLine("Ctrl-PgDn", "montre l'index des chapitres"),
               KeyLine("Alt-I", "informations sur le chapitre"),
               KeyLine("Alt-P", "imprime le chapitre"),
               KeyLine("Alt-F1", "noir et blanc"),
               KeyLine("Alt-X", "quitte le lecteur"), "",
               T("  Retour au ") + L("Sommaire")})
      .End();
}

// The name serves as the title too. An empty previous or next leaves its tag out, which is how a
// chain starts and ends. The way back to "Sommaire" is added here, so callers leave it out of
// their lines.
Chapter Chained(std::string_view name, std::string_view previous, std::string_view next,
                std::initializer_list<std::string> lines) {
  Chapter c = Text(Page(name), name, lines);
  if (!previous.empty()) c.Tag("PDT", previous);
  if (!next.empty()) c.Tag("SVT", next);
  return c.Text("").Text(T("  Retour au ") + L("Sommaire")).End();
}

// Starts from Page and overrides what makes a note: its kind, its colours, a shadow and a smaller
// frame, rows 8 to 16 and columns 16 to 64, that leaves the page visible around it. The changes
// come before the entry is moved into Text.
Chapter Note() {
  ChapterEntry e = Page("Note");
  e.kind = DocFormat::kNoteChapter;
  e.frameStyle = 2;
  e.frameShadow = 1;
  e.frameTop = 8;
  e.frameLeft = 16;
  e.frameBottom = 16;
  e.frameRight = 64;
  e.textAttr = 0x70;
  e.frameAttrTopLeft = 0x7F;
  e.frameAttrBottomRight = 0x78;
  e.counterRow = 0;
  e.titleRow = 0;
  return Text(std::move(e), "Une note",
              {"", T(" Une note s'ouvre par-dessus la page."),
               T(" Échap la referme, et la page revient"), T(" telle qu'elle était.")})
      .End();
}

}  // namespace

// ASCII is the same in CP437 and is copied as it is. Other characters are looked up in kFrench: é,
// the bytes C3 A9, gives 0x82 and moves i on by two.
std::string FrenchCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += utf8[i++];
      continue;
    }
    char code = '?';
    std::size_t length = 1;
    // The loop needs no break after a match: no glyph in the table is the start of another, so at
    // most one fits.
    for (const auto& [glyph, cp437] : kFrench) {
      if (utf8.substr(i, glyph.size()) == glyph) {
        code = cp437;
        length = glyph.size();
      }
    }
    while (length == 1 && i + length < utf8.size() && (utf8[i + length] & 0xC0) == 0x80)
      ++length;
    out += code;
    i += length;
  }
  return out;
}

// The order of the calls is the order of the chapters in the list, with the introduction first.
std::vector<Chapter> DemoDocument() {
  std::vector<Chapter> chapters;
  chapters.push_back(Introduction());
  chapters.push_back(Contents());
  chapters.push_back(Help());
  // "Premiers pas", "Navigation" and "Les liens" form a chain. Each step is written twice, as next
  // in one chapter and as previous in the following one, so a chapter put in between means
  // changing both neighbours.
  chapters.push_back(Chained(
      "Premiers pas", "", "Navigation",
      {"", H("  Premiers pas"), "", T("  Le lecteur montre un chapitre à la fois dans sa fenêtre."),
       T("  Maj-Bas passe au chapitre suivant : ") + L("Navigation") + T(".")}));
  chapters.push_back(Chained("Navigation", "Premiers pas", "Les liens",
                             {"", H("  Navigation"), "",
                              T("  Les flèches font défiler le texte ligne par ligne ; la ligne"),
                              T("  du haut montre le numéro de la ligne et le total."),
                              T("  Un clic droit revient en arrière, comme Échap.")}));
  chapters.push_back(Chained(
      "Les liens", "Navigation", "",
      {"", H("  Les liens"), "", T("  Un lien porte le nom d'un chapitre, ou cache un autre nom :"),
       T("  ") + L("cette note", "Note") + T(" s'ouvre par-dessus la page."),
       T("  Le sommaire renvoie « Tarifs » vers le chapitre Prix.")}));
  chapters.push_back(Note());
  // Both neighbours are empty, which keeps this chapter out of the chain; the alias in "Sommaire"
  // leads to it.
  chapters.push_back(Chained(
      "Prix", "", "",
      {"", H("  Tarifs"), "", T("  Ce lecteur est gratuit ; ce chapitre est atteint par un"),
       T("  alias du sommaire.")}));
  return chapters;
}

}  // namespace authoring
