// Every picture under its name, and the review sheet.
#include "skins/SkinImages.h"
#include "skins/paint.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace skins::image {
namespace {

// One named four-state strip in the stitcher's look. Width and height are one part's size, so the
// picture itself is four times as wide.
struct ButtonEntry {
  const char* name;
  Glyph glyph;
  int width;
  int height;
};

// The buttons of the stitcher's windows: wizard bars and tools (44), the help
// button at the top right (32), the message box's close button (19), the
// optics choices (96 x 80), their families (80 x 64) and the mirror optics (72).
constexpr ButtonEntry kButtons[] = {
    {"button/next", Glyph::Next, 44, 44},
    {"button/back", Glyph::Back, 44, 44},
    {"button/cancel", Glyph::Cancel, 44, 44},
    {"button/ok", Glyph::Ok, 44, 44},
    {"button/yes", Glyph::Ok, 44, 44},
    {"button/no", Glyph::No, 44, 44},
    {"button/help", Glyph::Help, 32, 32},
    {"button/close", Glyph::Close, 19, 19},
    {"button/save", Glyph::Save, 44, 44},
    {"button/zoom-in", Glyph::ZoomIn, 44, 44},
    {"button/zoom-out", Glyph::ZoomOut, 44, 44},
    {"button/fit", Glyph::Fit, 44, 44},
    {"button/real-size", Glyph::RealSize, 44, 44},
    {"button/preview", Glyph::Preview, 44, 44},
    {"button/edit", Glyph::Edit, 44, 44},
    {"button/caps", Glyph::Caps, 44, 44},
    {"button/add-image", Glyph::AddImage, 44, 44},
    {"button/remove-image", Glyph::RemoveImage, 44, 44},
    {"button/change-image", Glyph::ChangeImage, 44, 44},
    {"button/open-file", Glyph::OpenFile, 44, 44},
    {"button/sort", Glyph::Sort, 44, 44},
    {"button/change-sort", Glyph::ChangeSort, 44, 44},
    {"button/flip-horizontal", Glyph::FlipHorizontal, 44, 44},
    {"button/flip-vertical", Glyph::FlipVertical, 44, 44},
    {"button/rotate", Glyph::Rotate, 44, 44},
    {"button/adjust-colors", Glyph::AdjustColors, 44, 44},
    {"button/settings", Glyph::Settings, 44, 44},
    {"button/reset", Glyph::Reset, 44, 44},
    {"button/detect", Glyph::Detect, 44, 44},
    {"button/align", Glyph::Align, 44, 44},
    {"button/show-merge", Glyph::ShowMerge, 44, 44},
    {"button/lock", Glyph::Lock, 44, 44},
    {"button/unlock", Glyph::Unlock, 44, 44},
    {"button/advanced", Glyph::Advanced, 44, 44},
    {"button/automatic", Glyph::Automatic, 64, 64},
    {"button/manual", Glyph::Manual, 64, 64},
    {"button/full-panorama", Glyph::FullPanorama, 64, 64},
    {"button/partial-panorama", Glyph::PartialPanorama, 64, 64},
    {"optics/one-row", Glyph::OneRow, 96, 80},
    {"optics/circular-fisheye", Glyph::CircularFisheye, 96, 80},
    {"optics/cropped-fisheye", Glyph::CroppedFisheye, 96, 80},
    {"optics/full-frame-fisheye", Glyph::FullFrameFisheye, 96, 80},
    {"optics/donut", Glyph::Donut, 96, 80},
    {"optics/cubic", Glyph::Cubic, 96, 80},
    {"family/one-shot", Glyph::OneShot, 80, 64},
    {"family/two-shots", Glyph::TwoShots, 80, 64},
    {"family/three-shots", Glyph::ThreeShots, 80, 64},
    {"family/nikon-converter", Glyph::NikonConverter, 80, 64},
    {"family/raynox-converter", Glyph::RaynoxConverter, 80, 64},
    {"mirror/egg", Glyph::MirrorEgg, 72, 72},
    {"mirror/pal", Glyph::MirrorPal, 72, 72},
    {"mirror/panomaxx", Glyph::MirrorPanoMaxx, 72, 72},
    {"mirror/kaidan", Glyph::MirrorKaidan, 72, 72},
    {"mirror/0-360", Glyph::Mirror0360, 72, 72},
    {"mirror/oneshot360", Glyph::MirrorOneShot, 72, 72},
};

// A single glyph on a 40 x 40 panel square (see settingPicture). It is not a strip of states.
struct PictureEntry {
  const char* name;
  Glyph glyph;
};

// Small pictures beside the rows of the advanced settings.
constexpr PictureEntry kSettingPictures[] = {
    {"picture/force-lens", Glyph::ForceLens},
    {"picture/find-roll", Glyph::FindRoll},
    {"picture/find-pitch", Glyph::FindPitch},
    {"picture/fine-tuning", Glyph::FineTuning},
    {"picture/color-correction", Glyph::ColorCorrection},
};

struct IllustrationEntry {
  const char* name;
  Illustration which;
};

// The sizes of these pictures come from illustration() itself; the table holds only the names.
constexpr IllustrationEntry kIllustrations[] = {
    {"illustration/splash", Illustration::Splash},
    {"illustration/optics-selection", Illustration::OpticsSelection},
    {"illustration/welcome", Illustration::Welcome},
    {"illustration/resize", Illustration::Resize},
    {"illustration/mode-selection", Illustration::ModeSelection},
    {"illustration/name-bar", Illustration::NameBar},
};

// Any style other than Stitcher is named "editor". These words become part of picture names such
// as "frame/editor/3".
const char* styleName(FrameStyle s) { return s == FrameStyle::Stitcher ? "stitcher" : "editor"; }

QImage settingPicture(Glyph glyph) {
  QImage img = detail::opaque(40, 40, colour::kPanel);
  QPainter p(&img);
  // The glyph fills a 36-pixel square with a 2-pixel margin, with fixed ink and accent colours and
  // no states.
  image::drawGlyph(p, glyph, QRectF(2, 2, 36, 36), QColor(236, 240, 244), colour::kAccent);
  return img;
}

// A window of the given size put together from a frame's pieces, the way the
// frame lays them out.
QImage sampleWindow(FrameStyle style, int W, int H) {
  QImage img = detail::opaque(W, H, style == FrameStyle::Stitcher ? colour::kPanel : QColor(244, 246, 249));
  QPainter p(&img);
  // The frame's thicknesses are read from pieces 0, 3, 6 and 9, so the sample follows the pieces'
  // real sizes and not the kHeaderHeight-style constants.
  QImage piece[12];
  for (int k = 0; k < 12; ++k) piece[k] = image::framePiece(style, k);
  const int top = piece[0].height();
  const int right = piece[3].width();
  const int bottom = piece[6].height();
  const int left = piece[9].width();
  // Header: ends at their size, the centre stretched between them.
  p.drawImage(0, 0, piece[0]);
  p.drawImage(W - piece[2].width(), 0, piece[2]);
  // drawImage into a QRect scales the piece, so the centre piece stretches to fill the space
  // between the two end pieces.
  p.drawImage(QRect(piece[0].width(), 0, W - piece[0].width() - piece[2].width(), top), piece[1]);
  // Bottom.
  p.drawImage(0, H - bottom, piece[8]);
  p.drawImage(W - piece[6].width(), H - bottom, piece[6]);
  p.drawImage(QRect(piece[8].width(), H - bottom, W - piece[8].width() - piece[6].width(), bottom), piece[7]);
  // Sides, between header and bottom.
  const int sideH = H - top - bottom;
  p.drawImage(W - right, top, piece[3]);
  p.drawImage(W - right, top + sideH - piece[5].height(), piece[5]);
  p.drawImage(QRect(W - right, top + piece[3].height(), right, sideH - piece[3].height() - piece[5].height()), piece[4]);
  p.drawImage(0, top, piece[11]);
  p.drawImage(0, top + sideH - piece[9].height(), piece[9]);
  p.drawImage(QRect(0, top + piece[11].height(), left, sideH - piece[11].height() - piece[9].height()), piece[10]);
  // Header buttons, right to left: close, maximize, minimize; normal state.
  const HeaderButton order[] = {HeaderButton::Close, HeaderButton::Maximize, HeaderButton::Minimize};
  for (int k = 0; k < 3; ++k) {
    const QImage strip = image::headerButtonStrip(style, order[k]);
    const int w = strip.width() / 4;
    // Button k's left edge is W - 12 - (k + 1) * (w + 3): close is first from the right, then
    // maximize, then minimize, each 3 pixels apart. The strip is centred in the header's height,
    // and copy() keeps only its first quarter, the normal state.
    p.drawImage(QPoint(W - 12 - (k + 1) * (w + 3), (top - strip.height()) / 2), strip.copy(0, 0, w, strip.height()));
  }
  QFont caption(QStringLiteral("Arial"));
  caption.setPixelSize(16);
  caption.setBold(style == FrameStyle::Stitcher);
  p.setFont(caption);
  p.setPen(style == FrameStyle::Stitcher ? QColor(255, 255, 255) : QColor(60, 72, 86));
  // The text box stops 100 pixels short of the right edge, which leaves room for the header
  // buttons.
  p.drawText(QRect(4, 0, W - 100, top), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  Kelvora Stitcher"));
  return img;
}

// Every picture's name with the call that draws it, in the catalogue's order,
// so that one picture is drawn without drawing all the others.
struct Entry {
  std::string name;
  std::function<QImage()> draw;
};

// Order: for each style, its 12 frame pieces and then its three header buttons; then kButtons, the
// decoration tools, the setting pictures, the illustrations and the cursor. The vector is rebuilt
// on every call, and building it draws nothing.
std::vector<Entry> catalogue() {
  std::vector<Entry> out;
  for (FrameStyle style : {FrameStyle::Stitcher, FrameStyle::Editor}) {
    const std::string s = styleName(style);
    for (int k = 0; k < 12; ++k) {
      // style and k are captured by value because draw runs after the loop has ended.
      out.push_back({"frame/" + s + "/" + std::to_string(k), [style, k] { return image::framePiece(style, k); }});
    }
    out.push_back({"header/" + s + "/close", [style] { return image::headerButtonStrip(style, HeaderButton::Close); }});
    out.push_back({"header/" + s + "/minimize", [style] { return image::headerButtonStrip(style, HeaderButton::Minimize); }});
    out.push_back({"header/" + s + "/maximize", [style] { return image::headerButtonStrip(style, HeaderButton::Maximize); }});
  }
  for (const ButtonEntry& b : kButtons) {
    // No background is passed, so each strip gets the default panel colour.
    out.push_back({b.name, [b] { return image::buttonStrip(b.glyph, QSize(b.width, b.height)); }});
  }
  // The floor plan editor's decoration tools (36 pixels square) and the
  // room panel's buttons, at the sizes the windows use.
  const struct {
    const char* name;
    Glyph glyph;
    int size;
  } decorationTools[] = {
      {"decoration/add-window", Glyph::AddWindow, 36},
      {"decoration/add-door", Glyph::AddDoor, 36},
      {"decoration/add-furniture", Glyph::AddFurniture, 36},
      {"decoration/rotate", Glyph::Rotate, 36},
      {"decoration/mirror-horizontally", Glyph::FlipHorizontal, 36},
      {"decoration/mirror-vertically", Glyph::FlipVertical, 36},
      {"decoration/add-stair", Glyph::AddStair, 36},
      {"decoration/snap-to-furniture", Glyph::SnapToFurniture, 36},
      {"decoration/snap-to-walls", Glyph::SnapToWalls, 36},
      {"decoration/illumination-mode", Glyph::IlluminationMode, 36},
      {"decoration/show-illumination", Glyph::ShowIllumination, 36},
      {"decoration/texture-offset", Glyph::OffsetPad, 50},
      {"decoration/texture-offset-up", Glyph::OffsetUp, 16},
      {"decoration/texture-offset-down", Glyph::OffsetDown, 16},
      {"decoration/texture-offset-left", Glyph::OffsetLeft, 16},
      {"decoration/texture-offset-right", Glyph::OffsetRight, 16},
      {"decoration/lock-x", Glyph::LockX, 26},
      {"decoration/lock-y", Glyph::LockY, 26},
      {"decoration/texture-zoom-in", Glyph::ZoomIn, 26},
      {"decoration/texture-zoom-out", Glyph::ZoomOut, 26},
  };
  // These use the editor's flat light faces and its default background.
  for (const auto& d : decorationTools)
    out.push_back({d.name, [d] { return image::editorToolStrip(d.glyph, QSize(d.size, d.size)); }});
  for (const PictureEntry& e : kSettingPictures) out.push_back({e.name, [e] { return settingPicture(e.glyph); }});
  for (const IllustrationEntry& e : kIllustrations) out.push_back({e.name, [e] { return image::illustration(e.which); }});
  // The hot spot is not asked for here, so it is not part of the catalogued picture.
  out.push_back({"cursor/rotation", [] { return rotationCursor(); }});
  return out;
}

// rfind starting at position 0 can only match at the start, so this tests for a prefix.
bool startsWith(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

// The review sheet shows button strips in rows of three, and below them the
// pictures that are not buttons flowing in rows as wide as the sheet.
bool isButton(const std::string& name) {
  return startsWith(name, "button/") || startsWith(name, "optics/") || startsWith(name, "family/") ||
         startsWith(name, "mirror/") || startsWith(name, "decoration/");
}
bool flowsBelow(const std::string& name) {
  return startsWith(name, "illustration/") || startsWith(name, "picture/") || startsWith(name, "cursor/");
}

}  // namespace

std::vector<Picture> allPictures() {
  std::vector<Picture> out;
  // This draws every picture in turn, so text pictures need the fonts of a QGuiApplication.
  for (const Entry& e : catalogue()) out.push_back({e.name, e.draw()});
  return out;
}

QImage picture(const std::string& name) {
  // Drawn on each call: the windows' bitmaps keep what they asked for
  // (skins/bitmaps.cpp), so a picture is drawn once per process there.
  for (const Entry& e : catalogue()) {
    // The first entry with this name wins; an unknown name falls through to the null image.
    if (e.name == name) return e.draw();
  }
  return {};
}

QImage reviewSheet() {
  const int W = 1240;
  // The tallest button strip is 80 pixels, which leaves room for the 14-pixel name line within a
  // row.
  const int rowH = 104;
  const std::vector<Picture> pictures = allPictures();
  std::vector<const Picture*> buttons;
  std::vector<const Picture*> below;
  for (const Picture& pic : pictures) {
    if (isButton(pic.name)) {
      buttons.push_back(&pic);
    } else if (flowsBelow(pic.name)) {
      below.push_back(&pic);
    }
  }
  // Where the pictures below the buttons go; the last row gives the sheet's height.
  std::vector<QPoint> placed;
  int x = 20;
  // The number of rows rounds up. The 75 button and decoration entries make (75 + 2) / 3 = 25
  // rows, so the flow starts at 270 + 25 * 104 = 2870, ten pixels below the grid's last row.
  int y = 270 + static_cast<int>((buttons.size() + 2) / 3) * rowH;
  int tallest = 0;
  for (const Picture* pic : below) {
    // When a picture would cross the right margin, the flow moves to a new row 40 pixels below the
    // tallest picture of the current row.
    if (x + pic->image.width() > W - 20) {
      x = 20;
      y += tallest + 40;
      tallest = 0;
    }
    tallest = std::max(tallest, pic->image.height());
    placed.push_back({x, y});
    // The step is at least 120 pixels, so narrow pictures still leave room for their names, plus
    // 20 pixels of gap.
    x += std::max(pic->image.width(), 120) + 20;
  }
  // The 40 pixels below the last row hold its names.
  const int H = y + tallest + 40;
  QImage sheet = detail::opaque(W, H, QColor(38, 48, 58));
  QPainter p(&sheet);
  QFont small(QStringLiteral("Arial"));
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(colour::kLabel);

  p.drawImage(20, 20, sampleWindow(FrameStyle::Stitcher, 420, 220));
  p.drawImage(460, 20, sampleWindow(FrameStyle::Editor, 420, 220));
  // The text buttons appear only here; they are not in the catalogue.
  p.drawImage(900, 20, image::textButtonStrip(QStringLiteral("Ok"), QSize(72, 30)));
  p.drawImage(900, 60, image::textButtonStrip(QStringLiteral("Cancel"), QSize(72, 30)));
  p.drawText(900, 110, QStringLiteral("caption buttons"));

  for (size_t k = 0; k < buttons.size(); ++k) {
    const Picture& pic = *buttons[k];
    // Columns start at 20, 430 and 840. The widest strip, 4 x 96 = 384 pixels, fits within one
    // 410-pixel column.
    const int bx = 20 + static_cast<int>(k % 3) * 410;
    const int by = 260 + static_cast<int>(k / 3) * rowH;
    p.drawImage(bx, by, pic.image);
    p.drawText(bx, by + pic.image.height() + 14, QString::fromStdString(pic.name));
  }
  for (size_t k = 0; k < below.size(); ++k) {
    const Picture& pic = *below[k];
    const QPoint at = placed[k];
    // The cursor shows over a light and a dark patch.
    if (startsWith(pic.name, "cursor/")) {
      p.fillRect(at.x(), at.y(), 32, 32, QColor(230, 230, 230));
      p.drawImage(at, pic.image);
      // The second copy is 36 pixels to the right, straight on the dark sheet with no patch behind
      // it.
      p.drawImage(at.x() + 36, at.y(), pic.image);
    } else {
      p.drawImage(at, pic.image);
    }
    // Each name goes 14 pixels below its picture, matching the labels in the button grid.
    p.drawText(at.x(), at.y() + pic.image.height() + 14, QString::fromStdString(pic.name));
  }
  return sheet;
}

}  // namespace skins::image
