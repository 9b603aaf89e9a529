#include "app/documents/ApriFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/documents/FormattaTxt.h"
#include "app/services/MainFrame.h"
#include "app/services/QuitRequest.h"
#include "app/settings/Settings.h"
#include "app/controls/TJusLab.h"
#include "app/documents/converters/Converters.h"
#include "app/controls/WidgetText.h"
#include "platform/text/Cp1252.h"
#include "common/FileRoutines.h"
#include "common/MessageTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/text/Cp1252.h"

namespace orvane {
namespace {

constexpr int kFrameWidth = 54;
constexpr int kFrameHeight = 46;
constexpr int kFrames = 12;
constexpr int kOpenStartDelayMs = 50;
constexpr int kTickMs = 85;
constexpr int kLastFrameMs = 600;

// One picture of the strip: an open book whose right page is lifted and turned over to
// the left; progress 0 is the page lying on the right, 1 the page laid down on the left.
void DrawFrame(QPainter& p, int left, double progress) {
  const double spine = left + kFrameWidth / 2.0;
  const double top = 9, bottom = 39, pageWidth = 21;
  const QColor cover(0x7a, 0x3b, 0x1e), paper(0xfb, 0xf8, 0xee), shade(0xd9, 0xd2, 0xbd), ink(0x9a, 0x93, 0x84);

  // The cover under the pages.
  p.setPen(Qt::NoPen);
  p.setBrush(cover);
  p.drawRoundedRect(QRectF(spine - pageWidth - 3, top - 2, 2 * pageWidth + 6, bottom - top + 6), 2, 2);

  // The two pages lying flat, with lines of text.
  p.setPen(QPen(ink.darker(130), 0.8));
  p.setBrush(paper);
  p.drawRect(QRectF(spine - pageWidth, top, pageWidth, bottom - top));
  p.drawRect(QRectF(spine, top, pageWidth, bottom - top));
  p.setPen(QPen(ink, 1));
  for (double y = top + 5; y < bottom - 3; y += 4) {
    p.drawLine(QPointF(spine - pageWidth + 3, y), QPointF(spine - 3, y));
    p.drawLine(QPointF(spine + 3, y), QPointF(spine + pageWidth - 3, y));
  }

  // The turning page: its free edge swings round the spine and rises as it goes.
  const double angle = progress * M_PI;
  const double edge = spine + pageWidth * std::cos(angle);
  const double lift = 6 * std::sin(angle);
  QPainterPath page;
  page.moveTo(spine, top);
  page.quadTo((spine + edge) / 2, top - lift * 1.3, edge, top - lift);
  page.lineTo(edge, bottom - lift);
  page.quadTo((spine + edge) / 2, bottom - lift * 1.3, spine, bottom);
  page.closeSubpath();
  p.setPen(QPen(ink.darker(150), 0.8));
  p.setBrush(std::abs(std::cos(angle)) < 0.35 ? shade : paper);
  p.drawPath(page);

  p.setPen(QPen(cover.darker(130), 1.2));
  p.drawLine(QPointF(spine, top - 1), QPointF(spine, bottom + 2));
}

// The file holds more than blanks and line ends: the office suite writes a line end for a
// document without text.
bool HoldsReadableText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char block[4096];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    if (std::any_of(block, block + in.gcount(), [](char c) { return static_cast<unsigned char>(c) > ' '; }))
      return true;
  }
  return false;
}

}  // namespace

AnimationStep NextAnimationStep(int tag) {
  AnimationStep step;
  step.tag = tag >= kFrames ? 0 : tag + 1;
  step.x = (kFrames - 1) * kFrameWidth - kFrameWidth * std::max(step.tag - 1, 0);
  step.intervalMs = step.tag == kFrames ? kLastFrameMs : kTickMs;
  return step;
}

QPixmap DrawAnimationStrip() {
  QPixmap strip(kFrames * kFrameWidth, kFrameHeight);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  // Played from the right end to the left: the rightmost picture comes first.
  for (int frame = 0; frame < kFrames; ++frame)
    DrawFrame(p, frame * kFrameWidth, double(kFrames - 1 - frame) / (kFrames - 1));
  return strip;
}

TApriFile::TApriFile(std::string sourceFileName, std::string textFileName, QWidget* parent)
    : BusyDialog(parent), SourceFileName(std::move(sourceFileName)), TextFileName(std::move(textFileName)) {
  setObjectName(QStringLiteral("ApriFile"));
  setWindowTitle(WidgetMessage(33));
  setModal(true);

  Label1 = new QLabel(WidgetMessage(34), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new TJusLab(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Label2->SetCaption(Utf8ToCp1252(SourceFileName));
  Label2->setMinimumWidth(300);

  strip_ = DrawAnimationStrip();
  PaintBox1 = new QLabel(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setFixedSize(kFrameWidth, kFrameHeight);

  auto* texts = new QVBoxLayout;
  texts->addWidget(Label1);
  texts->addWidget(Label2, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(PaintBox1, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  BitBtn1 = AddCancelButton(layout);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(false);
  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &TApriFile::Timer1Timer);
  AvviaAperturaTimer = new QTimer(this);
  AvviaAperturaTimer->setSingleShot(true);
  AvviaAperturaTimer->setInterval(kOpenStartDelayMs);
  connect(AvviaAperturaTimer, &QTimer::timeout, this, &TApriFile::AvviaAperturaTimerTimer);

  ShowFrame(NextAnimationStep(-1).x);
  Timer1->start();
}

TApriFile::~TApriFile() = default;

void TApriFile::ShowFrame(int x) { PaintBox1->setPixmap(strip_.copy(x, 0, kFrameWidth, kFrameHeight)); }

void TApriFile::Timer1Timer() {
  const AnimationStep step = NextAnimationStep(Timer1Tag);
  Timer1Tag = step.tag;
  ShowFrame(step.x);
  Timer1->setInterval(step.intervalMs);
}

void TApriFile::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  AvviaAperturaTimer->start();
}

void TApriFile::AvviaAperturaTimerTimer() {
  using platform::DialogAnswer;
  using platform::MessageButtons;
  using platform::MessageKind;
  auto& dialogs = platform::CurrentDialogs();

  // A quit asked for before the conversion started calls it off all the same: nothing is
  // started (no office suite) that the quit would then have to wait for.
  ConversionCancelled = QuitRequested();
  tag_ = 1;
  std::string error;
  // An empty file holds no text whatever its kind: the office suite is not started for it
  // (it takes many seconds to say so), and the missing text is reported below.
  if (!ConversionCancelled && platform::FileSize64(SourceFileName) != 0)
    FileToText(SourceFileName, TextFileName, error, UsaWebBrowser, Converters);
  if (error.empty() || ConversionCancelled) {
    tag_ = 13;
  } else {
    Timer1->stop();
    const DialogAnswer answer = dialogs.ShowMessage(this, MessageKind::Warning, error + "\r" + GetMessageText(31),
                                                    GetMessageText(13), MessageButtons::YesNo);
    if (answer == DialogAnswer::Yes) {
      Timer1->start();
      std::string fallbackError;
      ExtractReadableText(SourceFileName, TextFileName, fallbackError, Converters);
      if (fallbackError.empty() || ConversionCancelled) {
        tag_ = 13;
      } else {
        Timer1->stop();
        dialogs.ShowMessage(this, MessageKind::Error, fallbackError, GetMessageText(13), MessageButtons::Ok);
        Timer1->start();
        tag_ = 17;
      }
    } else {
      tag_ = 17;
    }
  }
  if (ConversionCancelled) tag_ = 17;
  if (tag_ == 13 && !HoldsReadableText(TextFileName)) {
    dialogs.ShowMessage(this, MessageKind::Warning, GetMessageText(32), GetMessageText(13), MessageButtons::Ok);
    tag_ = 17;
  }
  done(tag_ == 13 ? QDialog::Accepted : QDialog::Rejected);
}

void TApriFile::BitBtn1Click() { ConversionCancelled = true; }

void TApriFile::FormClose() {
  if (closed_) return;
  closed_ = true;
  Timer1->stop();
  AvviaAperturaTimer->stop();
  if (tag_ != 13 && platform::FileExists(TextFileName)) platform::DeleteFile(TextFileName);
}

std::optional<std::string> ConvertDocument(QWidget* owner, const std::string& file) {
  const std::string textFile = NewTempTextFileName();
  if (textFile.empty()) {
    // No name for the text could be had in the temporary folder (another program holds
    // it): said, rather than a conversion into a name someone else may take.
    platform::CurrentDialogs().ShowMessage(owner, platform::MessageKind::Error, GetMessageText(132),
                                           GetMessageText(133), platform::MessageButtons::Ok);
    return std::nullopt;
  }
  TApriFile dialog(file, textFile, owner);
  dialog.exec();
  if (dialog.Tag() != 13) return std::nullopt;
  return dialog.TextFileName;
}

void AddDocumentServices(LifetimeServices& services) {
  if (!services.convertDocument)
    services.convertDocument = [](MainFrame& pri, const std::string& file) { return ConvertDocument(&pri, file); };
  if (!services.formatDocument)
    services.formatDocument = [](MainFrame& pri, const std::string& textFile) { FormatDocument(&pri, "", textFile); };
}

}  // namespace orvane
