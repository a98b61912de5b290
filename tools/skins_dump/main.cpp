// Writes every picture of the skins as a PNG file, plus a review sheet, so
// that the look can be checked without running a program.
//   skins_dump <folder>
// Names become paths below the folder: "button/next" -> <folder>/button/next.png.
#include "skins/SkinImages.h"

#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skins_dump <folder>\n");
    return 2;
  }
  // Fonts need an application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QDir root(QString::fromLocal8Bit(argv[1]));
  int written = 0;
  auto save = [&](const QString& name, const QImage& image) {
    const QString path = root.filePath(name + QStringLiteral(".png"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !image.save(path, "PNG")) {
      std::fprintf(stderr, "skins_dump: cannot write %s\n", qPrintable(path));
      return false;
    }
    ++written;
    return true;
  };
  for (const skins::image::Picture& p : skins::image::allPictures()) {
    if (!save(QString::fromStdString(p.name), p.image)) return 1;
  }
  if (!save(QStringLiteral("review-sheet"), skins::image::reviewSheet())) return 1;
  std::printf("skins_dump: %d pictures in %s\n", written, qPrintable(root.absolutePath()));
  return 0;
}
