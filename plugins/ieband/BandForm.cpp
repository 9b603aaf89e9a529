#include "plugins/ieband/BandForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "common/TextRoutines.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/RegistryStore.h"
#include "platform/bestfit/Cp1252BestFit.h"
#include "platform/text/Cp1252.h"
#include "platform/text/LineEnds.h"
#include "plugins/common/HandOver.h"

namespace orvane::plugins {
namespace {

using platform::ComPtr;
using platform::Failed;
using platform::Hive;
using platform::RegistryStore;

// More than this many frames are not looked at; the count answered stays below it.
constexpr std::uint32_t kFramesFetched = 100;
constexpr int kMaxFrameCount = 99;

// The main program's settings, as it keeps them.
constexpr const char* kSettingsRoot = "Software\\Brenwick";
constexpr const char* kSettingsKey = "Software\\Brenwick\\Orvane";

void Check(platform::HRESULT status, const char* what) {
  if (Failed(status)) throw std::runtime_error(what);
}

// The document a browser shows; empty when it shows none.
ComPtr<IUnknown> DocumentOf(IWebBrowser2& browser) {
  ComPtr<IUnknown> document;
  Check(browser.GetDocument(document.Put()), "no document");
  return document;
}

// Body.OuterText of a document as the program's text. Throws when the document has no
// body or the body cannot be read.
std::string BodyOuterText(const ComPtr<IUnknown>& document) {
  auto page = document.As<IHTMLDocument2>();
  if (!page) throw std::runtime_error("not a page");
  ComPtr<IHTMLElement> body;
  Check(page->GetBody(body.Put()), "no body");
  if (!body) throw std::runtime_error("no body");
  std::string utf8;
  Check(body->GetOuterText(&utf8), "no text");
  return WithCrLf(Utf8ToCp1252BestFit(utf8));
}

// The embedded objects (frames) of a document; throws when it holds none.
ComPtr<IEnumUnknown> FramesOf(const ComPtr<IUnknown>& document) {
  auto container = document.As<IOleContainer>();
  if (!container) throw std::runtime_error("no container");
  ComPtr<IEnumUnknown> frames;
  Check(container->EnumObjects(OLECONTF_EMBEDDINGS, frames.Put()), "no frames");
  if (!frames) throw std::runtime_error("no frames");
  return frames;
}

// A text that holds nothing to read: only blanks, tabs and line ends.
bool NothingToRead(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A Boolean setting as the main program stores it: a DWORD, or a string holding a
// decimal number; non-zero is true. Anything else gives fallback.
bool ReadFlag(RegistryStore& store, const char* name, bool fallback) {
  const auto value = store.ReadValue(Hive::CurrentUser, kSettingsKey, name);
  if (!value) return fallback;
  if (value->type == platform::ValueType::Dword) return value->dword != 0;
  const std::string& text = value->text;
  const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  int number = 0;
  const auto [end, error] = std::from_chars(first, last, number);
  if (first == last || error != std::errc() || end != last) return fallback;
  return number != 0;
}

// The button's glyph: a small loudspeaker.
QPixmap SpeakerGlyph() {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 70, 140));
  const QPointF cone[] = {{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}};
  painter.drawPolygon(cone, 6);
  painter.setPen(QPen(QColor(0, 70, 140), 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
  painter.drawArc(QRectF(7, 1.5, 9, 13), -60 * 16, 120 * 16);
  return glyph;
}

}  // namespace

TBandForm::TBandForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BandForm"));
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  auto* coolBar = new QHBoxLayout(this);  // CoolBar1 with the band holding Panel1
  coolBar->setContentsMargins(0, 0, 0, 0);
  coolBar->setSpacing(0);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setAutoRaise(true);  // flat
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton1->setText(QStringLiteral("Leggi con Orvane"));
  SpeedButton1->setIcon(QIcon(SpeakerGlyph()));
  SpeedButton1->setFixedSize(kButtonWidth, kClientHeight);
  coolBar->addWidget(SpeedButton1);
  coolBar->addStretch();
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TBandForm::ReadSettings() {
  RegistryStore store;
  // A settings folder that others could write to is not read: the last values stay.
  if (store.Folder().empty() || !RegistryStore::FolderIsPrivate(store.Folder())) {
    QCoreApplication::processEvents();
    return;
  }
  store.CreateKey(Hive::CurrentUser, kSettingsRoot);
  FormatText = ReadFlag(store, "FormattazioneAutomatica", true);
  OptimiseForWeb = ReadFlag(store, "OttimizzaPerWebInFormattaTesto", true);
}

int TBandForm::CountFrames() {
  try {
    if (!Browser) return 0;
    const ComPtr<IUnknown> document = DocumentOf(*Browser.Get());
    if (!document) return 0;
    const ComPtr<IEnumUnknown> frames = FramesOf(document);
    IUnknown* fetched[kFramesFetched] = {};
    std::uint32_t count = 0;
    Check(frames->Next(kFramesFetched, fetched, &count), "frames not fetched");
    count = std::min(count, kFramesFetched);
    for (std::uint32_t i = 0; i < count; ++i)
      if (fetched[i]) fetched[i]->Release();
    return std::min(static_cast<int>(count), kMaxFrameCount);
  } catch (...) {
    return 0;
  }
}

std::string TBandForm::GetFrameText(int i) {
  if (!Browser) throw std::runtime_error("no browser");
  const ComPtr<IEnumUnknown> frames = FramesOf(DocumentOf(*Browser.Get()));
  Check(frames->Skip(static_cast<std::uint32_t>(i)), "frame missing");
  ComPtr<IUnknown> object;
  std::uint32_t count = 0;
  Check(frames->Next(1, object.Put(), &count), "frame missing");
  const auto frame = object.As<IWebBrowser2>();
  if (!frame) throw std::runtime_error("frame is not a browser");
  try {
    const ComPtr<IUnknown> document = DocumentOf(*frame.Get());
    return document ? BodyOuterText(document) : std::string();
  } catch (...) {
    return {};
  }
}

std::string TBandForm::PageText() {
  std::string text;
  const int frames = CountFrames();
  if (frames >= 2) {
    try {
      for (int i = 0; i < frames; ++i) text += "\r\n" + GetFrameText(i);
    } catch (...) {
      text.clear();
    }
    // Frames that are all empty give only their separators: the page's own text then.
    if (NothingToRead(text)) text.clear();
  }
  if (text.empty() && Browser) {
    try {
      const ComPtr<IUnknown> document = DocumentOf(*Browser.Get());
      if (document) text = BodyOuterText(document);
    } catch (...) {
      text.clear();
    }
  }
  if (NothingToRead(text)) text.clear();
  return text;
}

void TBandForm::SpeedButton1Click() {
  ReadSettings();
  try {
    std::string text = PageText();
    if (text.empty()) throw HandOverError(GetMessageText(52));
    if (FormatText) FormatTextForReading(text, OptimiseForWeb);
    // A file that could not be made or written is caught by the hand-over as missing.
    const std::string file = NewHandOverFileName(kBandStem);
    if (!file.empty()) WriteHandOverFile(file, text + "\r\n");
    RegistryStore store;
    FinishHandOver(store, file, kBandSwitch, 52);
  } catch (const std::exception& failure) {
    // The box belongs to no window, as the band's strip is part of the browser's.
    platform::CurrentDialogs().ShowMessage(nullptr, platform::MessageKind::Warning, failure.what(),
                                           GetMessageText(133), platform::MessageButtons::Ok);
  }
}

}  // namespace orvane::plugins
