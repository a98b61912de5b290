/*
 * Builds the Help tutorial as a one-page PDF in memory. The blocks are laid out from the top with
 * a moving baseline `y`, and each line becomes its own text operator in a single content stream,
 * after Escape and Wrap prepare it. A fixed vector drawing with captions follows. Six numbered
 * objects are then written, with their byte offsets recorded for the cross-reference table, and
 * the trailer points at the catalog and at the table's start.
 */
#include "Tutorial.h"

#include <cstdio>
#include <string>

#include "text/Numbers.h"

namespace ryn::datagen {

namespace {

// PDF literal strings are delimited by parentheses and use backslash as their escape, so each of
// these three characters gets a backslash before it: "a(b)" becomes "a\(b\)".
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Breaks a paragraph into lines of at most `width` characters; Helvetica at
// 10 points fits about 95 average characters in the text column.
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  // Appends the pending word, first emitting the line if a space plus the word would pass `width`.
  // With width 10, line "hello" and word "world", 5+1+5=11 > 10, so "hello" is emitted. A word
  // longer than `width` still gets an unbroken line of its own.
  auto flush = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    // Only spaces split words, and repeated spaces collapse because flush ignores an empty word.
    if (c == ' ') flush();
    else word += c;
  }
  flush();
  // Empty or all-space text yields no lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A heading is set in bold 13 pt; otherwise the text is wrapped to 10 pt lines.
struct Block {
  bool heading;
  std::string text;
};

}  // namespace

std::vector<std::uint8_t> TutorialPdf() {
  const Block blocks[] = {
      {true, "1. Sketch the walls"},
      {false,
       "The editor starts in Sketch mode with a new plan. Draw the walls on the canvas: every click adds a point "
       "and a wall to it. Closed outlines become rooms on their own. Preferences sets the canvas size, the units "
       "(cm, m, in or ft) and the wall height."},
      {true, "2. Decorate"},
      {false,
       "Decoration mode shows the rooms from above. Select a room and give its floor and walls a texture from the "
       "Textures library; tint them with the colour swatches. Doors and windows go into the walls from the toolbar: "
       "move one along a wall until it turns green and click to place it. The Furnitures library holds beds, tables, "
       "chairs, sofas, kitchen units, bathroom fittings, plants and lamps: pick one, place it, then turn or mirror it. "
       "Lamps light the plan; the lights panel sets their radius, intensity and colour. Stairs are drawn along their "
       "walking line."},
      {true, "3. Look at it in 3D"},
      {false,
       "3D View builds the house from the plan. Drag to turn the camera, change the field of view, the sun and the "
       "indoor light with the sliders. When you stop moving the camera the editor renders a finer picture with "
       "shadows."},
      {true, "4. Save and export"},
      {false,
       "Save writes the plan as an .rsm document; Open reads one (the Samples folder holds examples). Export, in "
       "Decoration and 3D View, renders the plan or the view into a BMP or JPEG picture at the size you choose."},
  };
  std::string content;
  // Baseline in points from the bottom of the 842-point page. Each text call uses the current
  // value, and the caller lowers it afterwards: the title sits at 780, the subtitle at 758 and the
  // first heading at 730.
  double y = 780;
  // Each string gets its own BT/ET pair, so Td always positions from the page origin and x, y are
  // absolute.
  auto text = [&](const char* font, double size, double x, const std::string& s) {
    // PDF numbers take a decimal point whatever the locale.
    const auto n = [](double v) { return ryn::text::FixedNumber(v, 1); };
    content += std::string("BT /") + font + " " + n(size) + " Tf " + n(x) + " " + n(y) + " Td (" + Escape(s) + ") Tj ET\n";
  };
  text("F2", 20, 56, "Kelvora Roomsmith: your first floor plan");
  y -= 22;
  text("F1", 10, 56, "A plan in four steps. The buttons named here are at the top of the main window.");
  y -= 28;
  for (const Block& b : blocks) {
    if (b.heading) {
      text("F2", 13, 56, b.text);
      y -= 17;
    } else {
      // 88 characters keeps each line under the column's estimated 95. Lines step 13 points, with
      // 12 more after each paragraph.
      for (const std::string& line : Wrap(b.text, 88)) {
        text("F1", 10, 56, line);
        y -= 13;
      }
      y -= 12;
    }
  }
  // A small plan: two rooms, a door and a window, and a bed.
  content += "0.2 0.2 0.2 RG 4 w\n";
  // Outer wall: a 300 x 180 point rectangle, closed with h and stroked.
  content += "56 90 m 356 90 l 356 270 l 56 270 l h S\n";
  // Inner wall at x=216, broken between 150 and 200 to leave the doorway.
  content += "216 90 m 216 150 l S 216 200 m 216 270 l S\n";
  // Door leaf drawn in orange across that gap.
  content += "0.9 0.55 0 RG 2 w 216 150 m 266 175 l S\n";
  // Window: a thick blue stroke on the top wall.
  content += "0.4 0.6 0.9 RG 6 w 100 270 m 170 270 l S\n";
  // Bed: a brown filled rectangle with two light pillows; rg sets fill colour, while RG sets
  // stroke colour.
  content += "0.55 0.4 0.25 rg 250 190 80 70 re f 0.95 0.95 0.95 rg 258 240 28 14 re f 298 240 28 14 re f\n";
  // Captions use absolute baselines right of the drawing, which ends at x=356.
  y = 240;
  text("F1", 9, 380, "Sketch: walls and rooms");
  y = 200;
  text("F1", 9, 380, "Decoration: a door, a window, a bed");
  y = 160;
  text("F1", 9, 380, "3D View: the same plan in 3D");

  // Object numbers are index+1, so the references "2 0 R", "3 0 R" and so on depend on this order.
  // The Length must equal the stream's byte count.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
  };
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before "N 0 obj" is written, because each xref entry must point at that
    // keyword.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the free-list head with generation 65535, so the table holds one entry more than
  // there are objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char buf[32];
    // Every xref entry must be exactly 20 bytes: a ten-digit offset, a five-digit generation, "n"
    // and a space-newline end.
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
    pdf += buf;
  }
  // startxref gives the byte offset of the "xref" keyword saved above.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return std::vector<std::uint8_t>(pdf.begin(), pdf.end());
}

}  // namespace ryn::datagen
