// A small Qt program, as image viewers use QImageReader; built for Qt 6 and for Qt 5.
//   qt_image_client FILE OUT.ppm
// Prints "formats ..." (QImageReader::supportedImageFormats), "mime ..." (its MIME types),
// "format NAME" (found by content or name), "size W H" and "imageformat N" before reading,
// "text KEY=VALUE" for QImageReader::text and "imagetext KEY=VALUE" for the image's texts;
// on failure "error MESSAGE" and exit code 1. The picture goes to OUT.ppm as RGB.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <algorithm>
#include <iostream>

namespace {

std::string Text(const QString& text) {
  return text.toUtf8().toStdString();
}

std::string Joined(const QList<QByteArray>& list) {
  std::string out;
  for (const QByteArray& item : list)
    out += " " + item.toStdString();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: qt_image_client FILE OUT.ppm\n";
    return 2;
  }
  std::cout << "formats" << Joined(QImageReader::supportedImageFormats()) << "\n";
  std::cout << "mime" << Joined(QImageReader::supportedMimeTypes()) << "\n";
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  std::cout << "format " << reader.format().toStdString() << "\n";
  std::cout << "size " << reader.size().width() << " " << reader.size().height() << "\n";
  std::cout << "imageformat " << static_cast<int>(reader.imageFormat()) << "\n";
  QStringList keys = reader.textKeys();
  keys.sort();
  for (const QString& key : keys)
    std::cout << "text " << Text(key) << "=" << Text(reader.text(key)) << "\n";
  const QImage image = reader.read();
  if (image.isNull()) {
    std::cout << "error " << Text(reader.errorString()) << "\n";
    return 1;
  }
  QStringList imageKeys = image.textKeys();
  imageKeys.sort();
  for (const QString& key : imageKeys)
    std::cout << "imagetext " << Text(key) << "=" << Text(image.text(key)) << "\n";
  std::cout << "read " << image.width() << " " << image.height() << " "
            << static_cast<int>(image.format()) << "\n";
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly)) return 1;
  out.write(QByteArray("P6\n") + QByteArray::number(rgb.width()) + " " +
            QByteArray::number(rgb.height()) + "\n255\n");
  for (int y = 0; y < rgb.height(); ++y)
    out.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
  return 0;
}
