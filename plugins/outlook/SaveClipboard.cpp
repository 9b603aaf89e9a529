#include "plugins/outlook/SaveClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orvane::plugins {

void TSaveClipboard::Clear() {
  formats_.clear();
  image_ = QImage();
  color_ = QVariant();
}

void TSaveClipboard::Save() {
  Clear();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return;
  if (data->hasImage()) image_ = qvariant_cast<QImage>(data->imageData());
  if (data->hasColor()) color_ = data->colorData();
  for (const QString& format : data->formats()) {
    // The image and the colour are kept as values above; their MIME forms are made
    // from them again.
    if (format == QLatin1String("application/x-qt-image") || format == QLatin1String("application/x-color")) continue;
    formats_.emplace_back(format, data->data(format));
  }
}

void TSaveClipboard::Restore() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard || Empty()) return;
  auto* data = new QMimeData;
  for (const auto& [format, bytes] : formats_) data->setData(format, bytes);
  if (!image_.isNull()) data->setImageData(image_);
  if (color_.isValid()) data->setColorData(color_);
  clipboard->setMimeData(data);  // the clipboard owns it
}

}  // namespace orvane::plugins
