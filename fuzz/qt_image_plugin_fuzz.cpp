// The Qt image plug-in's handler as QImageReader drives it inside any Qt program: content
// detection, the options asked before reading, and the read, on a buffer of fuzz input. A
// picture read has the size announced; a refused one leaves a null image.
#include <QBuffer>
#include <QImage>
#include <QSize>

#include "plugins/qt/vnt_image_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pictures beyond a few megapixels only cost the fuzzer time.
  if (size >= 57 && std::size_t{data[53]} * 256 + data[54] > 2048) return 0;
  if (size >= 57 && std::size_t{data[55]} * 256 + data[56] > 2048) return 0;
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  vantoqt::VntImageHandler handler;
  handler.setDevice(&buffer);
  const bool detected = handler.canRead();
  if (detected != (size >= 3 && bytes.startsWith("Q_3"))) __builtin_trap();
  const QSize announced = handler.option(QImageIOHandler::Size).toSize();
  handler.option(QImageIOHandler::ImageFormat);
  handler.option(QImageIOHandler::Description);
  if (buffer.pos() != 0) __builtin_trap();  // the options only peek
  QImage image;
  if (handler.read(&image)) {
    if (image.isNull() || image.size() != announced) __builtin_trap();
  } else if (!image.isNull()) {
    __builtin_trap();
  }
  return 0;
}
