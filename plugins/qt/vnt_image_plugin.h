// The Qt image-format plug-in for VANTO 3 pictures, built for Qt 6 and Qt 5 from this one
// source: QImageReader finds it by the key "vnt" or by the signature "Q_3".
#pragma once

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <optional>

#include "lib/imagefile/image_file.h"

namespace vantoqt {

class VntImageHandler final : public QImageIOHandler {
 public:
  bool canRead() const override;
  bool read(QImage* image) override;
  QVariant option(ImageOption option) const override;
  bool supportsOption(ImageOption option) const override;

  // True when the device's next bytes are the signature; nothing is consumed.
  static bool CanRead(QIODevice* device);

 private:
  // The header from the device's next 128 bytes without consuming them, for the options
  // asked before read(); empty when they are not a picture's header.
  const std::optional<vanto::ImageHeader>& PeekedHeader() const;

  mutable std::optional<vanto::ImageHeader> header_;
  mutable bool peeked_ = false;
};

class VntImagePlugin final : public QImageIOPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "vnt.json")

 public:
  Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
  QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};

}  // namespace vantoqt
