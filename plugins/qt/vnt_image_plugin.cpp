// Reading VANTO 3 pictures into QImages through the suite's own decoder. The plug-in runs
// inside other programs: nothing throws past its entry points, prints or outlives a read.
#include "plugins/qt/vnt_image_plugin.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <array>
#include <exception>
#include <span>

#include "lib/imagefile/picture.h"

namespace vantoqt {
namespace {

QImage::Format FormatOf(const vanto::ImageHeader& header) {
  return header.planeMode == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
}

// The header texts under the PNG keywords that Qt's own PNG reader uses for them.
std::array<std::pair<QString, QString>, 3> QtTexts(const vanto::ImageHeader& header) {
  const vanto::PictureTexts texts = vanto::TextsOf(header);
  return {{
      {QStringLiteral("Title"), QString::fromStdString(texts.title)},
      {QStringLiteral("Author"), QString::fromStdString(texts.author)},
      {QStringLiteral("Creation Time"), QString::fromStdString(texts.CreationTime())},
  }};
}

bool AllocateImage(const vanto::Picture& picture, QImage* image) {
  const QSize size(picture.width, picture.height);
  const QImage::Format format = picture.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  // Keeps to QImageReader's allocation limit.
  return QImageIOHandler::allocateImage(size, format, image);
#else
  *image = QImage(size, format);
  return !image->isNull();
#endif
}

bool ReadPicture(QIODevice* device, QImage* image) {
  vanto::PictureDecoder decoder;
  if (!device->isSequential()) {
    // A damaged header must not cost hundreds of megabytes for a file of a few bytes.
    decoder.SetFileBytes(
        static_cast<std::uint64_t>(std::max<qint64>(device->size() - device->pos(), 0)));
  }
  std::array<char, 64 * 1024> buffer;
  while (!decoder.Complete()) {
    const qint64 count = device->read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (count <= 0) break;
    if (!decoder.Feed(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                      static_cast<std::size_t>(count))) {
      break;
    }
  }
  if (!decoder.Finish()) return false;
  const vanto::Picture& picture = decoder.picture();
  QImage decoded;
  if (!AllocateImage(picture, &decoded)) return false;
  for (int y = 0; y < picture.height; ++y)
    vanto::ExpandRow(picture, y, decoded.scanLine(y), true);
  for (const auto& [key, text] : QtTexts(picture.header)) {
    if (!text.isEmpty()) decoded.setText(key, text);
  }
  *image = decoded;
  return true;
}

}  // namespace

bool VntImageHandler::CanRead(QIODevice* device) {
  if (device == nullptr) return false;
  const QByteArray start = device->peek(static_cast<qint64>(vanto::kSignature.size()));
  return start.size() == static_cast<decltype(start.size())>(vanto::kSignature.size()) &&
         std::equal(vanto::kSignature.begin(), vanto::kSignature.end(), start.begin());
}

bool VntImageHandler::canRead() const {
  if (!CanRead(device())) return false;
  setFormat("vnt");
  return true;
}

bool VntImageHandler::read(QImage* image) {
  try {
    return ReadPicture(device(), image);
  } catch (...) {
    // Memory for the picture's texts or a copy: refused like a damaged file.
    return false;
  }
}

const std::optional<vanto::ImageHeader>& VntImageHandler::PeekedHeader() const {
  if (peeked_) return header_;
  peeked_ = true;
  if (device() == nullptr) return header_;
  const QByteArray bytes = device()->peek(static_cast<qint64>(vanto::kHeaderBytes));
  if (bytes.size() != static_cast<decltype(bytes.size())>(vanto::kHeaderBytes)) return header_;
  vanto::ImageHeader header;
  if (vanto::ReadImageHeader(
          std::span<const std::uint8_t, vanto::kHeaderBytes>(
              reinterpret_cast<const std::uint8_t*>(bytes.constData()), vanto::kHeaderBytes),
          header) == vanto::HeaderStatus::Ok) {
    header_ = header;
  }
  return header_;
}

bool VntImageHandler::supportsOption(ImageOption option) const {
  return option == Size || option == ImageFormat || option == Description;
}

QVariant VntImageHandler::option(ImageOption option) const {
  try {
    const std::optional<vanto::ImageHeader>& header = PeekedHeader();
    if (!header || !supportsOption(option)) return {};
    if (option == Size) return QSize(header->width, header->height);
    if (option == ImageFormat) return static_cast<int>(FormatOf(*header));
    // Key and text pairs as QImageReader::text() takes them apart: "key: text", each pair
    // separated by an empty line. It takes a key with a space for part of a description,
    // so date and time go under keys of their own here rather than "Creation Time".
    const vanto::PictureTexts texts = vanto::TextsOf(*header);
    QStringList pairs;
    for (const auto& [key, text] : {std::pair{"Title", &texts.title},
                                    {"Author", &texts.author},
                                    {"Date", &texts.date},
                                    {"Time", &texts.time}}) {
      if (!text->empty())
        pairs << QString::fromLatin1(key) + QStringLiteral(": ") + QString::fromStdString(*text);
    }
    return pairs.join(QStringLiteral("\n\n"));
  } catch (...) {
    return {};
  }
}

QImageIOPlugin::Capabilities VntImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const {
  if (format == "vnt") return CanRead;
  if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
  return device->isReadable() && VntImageHandler::CanRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* VntImagePlugin::create(QIODevice* device, const QByteArray& format) const {
  auto* handler = new VntImageHandler;
  handler->setDevice(device);
  handler->setFormat(format);
  return handler;
}

}  // namespace vantoqt
