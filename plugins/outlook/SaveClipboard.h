#pragma once
// Keeps the clipboard's contents while the add-in borrows the clipboard to hand a
// button picture to the mail program, and puts them back afterwards. Every format the
// clipboard holds is kept (each MIME type with its bytes, and the image and colour that
// Qt keeps as values), so nothing the user copied is lost.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace orvane::plugins {

class TSaveClipboard {
 public:
  // Keeps what the clipboard holds now (after Clear).
  void Save();
  // Puts the kept contents back, replacing what the clipboard holds; when nothing was
  // kept the clipboard is left as it is.
  void Restore();
  // Drops everything kept.
  void Clear();
  bool Empty() const { return formats_.empty() && image_.isNull() && !color_.isValid(); }

 private:
  std::vector<std::pair<QString, QByteArray>> formats_;
  QImage image_;
  QVariant color_;
};

}  // namespace orvane::plugins
