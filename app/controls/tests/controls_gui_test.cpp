/*
 * Renders the controls offscreen into images and checks their pixels: TJusLab justification,
 * auto-size and disabled embossing, TMiopan tiling and bevels, TAntiPan bands, and TAutoMemo font
 * measuring, fitting and gaps. Every test first makes sure the shared test application exists.
 * Fonts are fixed at DejaVu Sans, 14 pixels, so that widths and heights repeat from run to run.
 * Render paints a widget onto a white RGB32 image, and ink is any pixel whose gray value is below
 * 140.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "app/controls/TAntiPan.h"
#include "app/controls/TAutoMemo.h"
#include "app/controls/TJusLab.h"
#include "app/controls/TMiopan.h"
#include "app/controls/tests/support/ControlsTestApp.h"

namespace orvane {
namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureControlsApplication(); }

  static QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    return font;
  }

  // The image is filled white first, so pixels the widget leaves unpainted read as background and
  // not as ink.
  static QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
  }
};

bool IsInk(QColor c) { return qGray(c.rgb()) < 140; }

// The rightmost column with ink in rows [top, bottom), -1 when none.
int RightmostInk(const QImage& image, int top, int bottom) {
  // Columns are scanned from right to left, so the first hit is the rightmost one; rows below the
  // image are skipped.
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = top; y < bottom && y < image.height(); ++y)
      if (IsInk(image.pixelColor(x, y))) return x;
  return -1;
}

TJusLab* MakeLabel(QWidget* parent, int width, const std::string& caption) {
  auto* label = new TJusLab(parent);
  label->setFont(QFont(QStringLiteral("DejaVu Sans")));
  QFont font = label->font();
  font.setPixelSize(14);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  // Auto-fill paints the white Window colour, so the text is the only ink in the image.
  label->setAutoFillBackground(true);
  // The height of 300 stays as long as auto-size is off, which the auto-size test checks.
  label->resize(width, 300);
  label->SetCaption(caption);
  return label;
}

const std::string kCaption =
    "Il programma legge ad alta voce il testo dei documenti, evidenziando la parola che "
    "sta leggendo in quel momento e scorrendo la pagina quando serve. Fine.";

TEST_F(ControlsTest, JusLabJustifiedLinesReachTheRightEdge) {
  QWidget host;
  TJusLab* label = MakeLabel(&host, 260, kCaption);
  const auto lines = label->Lines();
  ASSERT_GE(lines.size(), 3u);
  const QImage image = Render(*label);
  const int h = label->LineHeight();
  const QFontMetrics metrics(label->font());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int right = RightmostInk(image, static_cast<int>(i) * h, static_cast<int>(i + 1) * h);
    ASSERT_GE(right, 0) << "line " << i << " drew nothing";
    if (lines[i].gaps > 0) {
      // A justified line must put ink within 4 pixels of the 260-pixel right edge.
      EXPECT_GE(right, 260 - 4) << "justified line " << i << " \"" << lines[i].text << "\"";
    } else {
      // The last line keeps its natural width.
      const int natural = metrics.horizontalAdvance(QString::fromLatin1(lines[i].text.c_str()));
      // The last line must be well short of 260, or this check could not tell it apart from a
      // justified line.
      ASSERT_LT(natural, 200);
      EXPECT_LE(right, natural + 1) << "line " << i;
    }
  }
}

TEST_F(ControlsTest, JusLabNarrowerThanACharacterFinishes) {
  QWidget host;
  TJusLab* label = MakeLabel(&host, 1, "abc def");
  // The layout must still finish, with 7 lines, at a width in which no character fits.
  EXPECT_EQ(label->Lines().size(), 7u);
  label->SetAutoSize(true);
  EXPECT_EQ(label->height(), 7 * label->LineHeight());
  Render(*label);
}

TEST_F(ControlsTest, JusLabAutoSizeFollowsCaptionAndWidth) {
  QWidget host;
  host.resize(400, 400);
  TJusLab* label = MakeLabel(&host, 260, "breve");
  host.show();
  EXPECT_EQ(label->height(), 300);  // auto-size is off when created
  label->SetAutoSize(true);
  const int h = label->LineHeight();
  EXPECT_EQ(h, QFontMetrics(label->font()).height());
  // One word makes one line, so the height shrinks from 300 to a single line height.
  EXPECT_EQ(label->height(), h);
  label->SetCaption(kCaption);
  const int lines = static_cast<int>(label->Lines().size());
  EXPECT_EQ(label->height(), lines * h);
  // Narrowing to 120 pixels breaks the caption into more lines, and the resize re-adjusts the
  // height to match them.
  label->resize(120, label->height());
  EXPECT_GT(static_cast<int>(label->Lines().size()), lines);
  EXPECT_EQ(label->height(), static_cast<int>(label->Lines().size()) * h);
  // Each CR LF starts a paragraph, giving three lines here.
  label->SetCaption("uno\r\ndue\r\ntre");
  EXPECT_EQ(label->height(), 3 * h);
}

TEST_F(ControlsTest, JusLabDisabledIsDrawnEmbossed) {
  QWidget host;
  TJusLab* label = MakeLabel(&host, 260, "Testo disattivato");
  QPalette palette = label->palette();
  // A pure red Light and a pure blue Dark make the two disabled copies easy to count apart from
  // black enabled text.
  palette.setColor(QPalette::Light, QColor(255, 0, 0));
  palette.setColor(QPalette::Dark, QColor(0, 0, 255));
  label->setPalette(palette);
  auto count = [](const QImage& image, auto test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  auto reddish = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  auto bluish = [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };

  const QImage enabled = Render(*label);
  // Enabled text is drawn only in WindowText, which is black, so neither colour may appear.
  EXPECT_EQ(count(enabled, reddish), 0);
  EXPECT_EQ(count(enabled, bluish), 0);

  label->setEnabled(false);
  const QImage disabled = Render(*label);
  EXPECT_GT(count(disabled, reddish), 5);
  EXPECT_GT(count(disabled, bluish), 5);
  // The highlight copy sits one pixel down and right of the shadow copy drawn over it.
  auto topLeft = [&](auto test) {
    QPoint corner(disabled.width(), disabled.height());
    for (int y = 0; y < disabled.height(); ++y)
      for (int x = 0; x < disabled.width(); ++x)
        if (test(disabled.pixelColor(x, y))) corner = QPoint(std::min(corner.x(), x), std::min(corner.y(), y));
    return corner;
  };
  EXPECT_EQ(topLeft(reddish), topLeft(bluish) + QPoint(1, 1));
}

TEST_F(ControlsTest, MiopanTilesItsPicture) {
  QImage picture(4, 3, QImage::Format_RGB32);
  // Every pixel of the picture has its own colour, so any offset in the tiling would show.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixelColor(x, y, QColor(50 * x, 70 * y, 200));
  TMiopan panel;
  panel.resize(30, 20);
  panel.SetSFONDO(picture);
  panel.SetBevelOuter(BevelCut::None);
  const QImage flat = Render(panel);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(flat.pixelColor(x, y), picture.pixelColor(x % 4, y % 3)) << x << "," << y;

  panel.SetBevelOuter(BevelCut::Raised);
  const QImage raised = Render(panel);
  // A raised outer bevel gives a white top edge and a gray 128 bottom edge, and leaves the inside
  // untouched. (10, 10) maps to (10 mod 4, 10 mod 3) = (2, 1).
  EXPECT_EQ(raised.pixelColor(10, 0), QColor(Qt::white));
  EXPECT_EQ(raised.pixelColor(10, 19), QColor(128, 128, 128));
  EXPECT_EQ(raised.pixelColor(10, 10), picture.pixelColor(2, 1));
}

TEST_F(ControlsTest, AntiPanBandsOnItsBackground) {
  TAntiPan panel;
  panel.resize(40, 24);
  QPalette palette = panel.palette();
  // An unusual Window colour shows where the panel's background is left bare.
  palette.setColor(QPalette::Window, QColor(1, 2, 3));
  panel.setPalette(palette);
  panel.SetBevelOuter(BevelCut::None);
  EXPECT_EQ(panel.NumColori(), 0);
  EXPECT_EQ(panel.PrimaSpaziatura(), 5);
  EXPECT_EQ(panel.SecondaSpaziatura(), 1);
  panel.SetNumColori(2);
  panel.SetSecondoColore(QColor(200, 0, 0));
  panel.SetTerzoColore(QColor(0, 200, 0));
  const QImage image = Render(panel);
  // With the default spacings of 5 and 1 and two bands, (2, 2) shows the background, (5, 5) and
  // (34, 18) show the second colour, and the middle at (20, 12) shows the third.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(1, 2, 3));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 0, 0));
  EXPECT_EQ(image.pixelColor(20, 12), QColor(0, 200, 0));
  EXPECT_EQ(image.pixelColor(40 - 6, 24 - 6), QColor(200, 0, 0));
}

class AutoMemoTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    memo = std::make_unique<TAutoMemo>();
    // Without a frame the contents rectangle is the whole widget, so the gap arithmetic maps
    // straight onto the viewport's geometry.
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(TestFont());
    // NoWrap makes each block one displayed line, unless a test turns wrapping on.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->resize(200, 50);
    memo->show();
  }
  std::unique_ptr<TAutoMemo> memo;
};

TEST_F(AutoMemoTest, MeasuresItsFont) {
  memo->MeasureFont();
  const QFontMetrics metrics(TestFont());
  EXPECT_GE(memo->LineHeight(), metrics.height());
  memo->setPlainText(QStringLiteral("Hg"));
  // MeasureFont's probe layout must give the same height as the block the editor lays out for the
  // same "Hg".
  EXPECT_EQ(memo->document()->documentLayout()->blockBoundingRect(memo->document()->firstBlock()).height(),
            memo->LineHeight());
  EXPECT_EQ(memo->CharWidth(), metrics.horizontalAdvance(QLatin1Char('O')));
  EXPECT_GT(memo->LineHeight(), 0);
}

TEST_F(AutoMemoTest, ThreeLinesAskedToFitTenTakeTenLines) {
  memo->setPlainText(QStringLiteral("uno\ndue\ntre"));
  memo->SetAdattaLarghezza(false);
  memo->FitToText(0, 10);
  const int lh = memo->LineHeight();
  // The ten asked lines beat the three held, plus a third of a line. The width stays 200 because
  // AdattaLarghezza is off.
  EXPECT_EQ(memo->height(), 10 * lh + lh / 3);
  EXPECT_EQ(memo->width(), 200);

  memo->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n"));
  memo->FitToText(0, 10);
  EXPECT_EQ(memo->height(), 12 * lh + lh / 3);  // the empty last line does not count
}

TEST_F(AutoMemoTest, FittedMemoShowsAllItsLines) {
  memo->SetGapTop(6);
  memo->SetGapBottom(4);
  QString text;
  for (int i = 0; i < 12; ++i) text += QStringLiteral("riga %1\n").arg(i);
  memo->setPlainText(text);
  memo->FitToText(0, 10);
  QApplication::processEvents();
  memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(11)));
  // Once the height fits twelve lines, moving the cursor to the last block must not scroll.
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0) << "the text had to scroll";
  const QRect last = memo->cursorRect();
  // The last line's caret must lie inside the viewport, above the bottom gap.
  EXPECT_LE(last.bottom(), memo->viewport()->height());
}

TEST_F(AutoMemoTest, WidthFollowsLongestLineOrColumns) {
  memo->SetAdattaAltezza(false);
  const QString longLine(90, QLatin1Char('m'));
  memo->setPlainText(QStringLiteral("corta\n") + longLine);
  memo->FitToText(10, 0);
  const QFontMetrics metrics(TestFont());
  // The 90-character line is wider than 10 columns, so its width plus one CharWidth wins.
  EXPECT_EQ(memo->width(), metrics.horizontalAdvance(longLine) + memo->CharWidth());
  EXPECT_EQ(memo->height(), 50);

  memo->setPlainText(QStringLiteral("corta"));
  memo->FitToText(65, 0);
  // Next to one short line, 65 columns win.
  EXPECT_EQ(memo->width(), 65 * memo->CharWidth());
}

TEST_F(AutoMemoTest, WrappedLinesCountAsLines) {
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->SetAdattaLarghezza(false);
  QString paragraph;
  for (int i = 0; i < 30; ++i) paragraph += QStringLiteral("parola ");
  memo->setPlainText(paragraph);
  const int shown = static_cast<int>(memo->DisplayedLines().size());
  // Thirty words wrapped at 200 pixels make more than three displayed lines, and FitToText sizes
  // the memo to those lines, not to the single block.
  EXPECT_GT(shown, 3);
  memo->FitToText(0, 1);
  EXPECT_EQ(memo->height(), shown * memo->LineHeight() + memo->LineHeight() / 3);
}

TEST_F(AutoMemoTest, GapsKeepTheTextAwayFromTheEdges) {
  memo->SetGapLeft(7);
  memo->SetGapTop(5);
  memo->SetGapRight(3);
  memo->SetGapBottom(4);
  const QRect area = memo->viewport()->geometry();
  EXPECT_EQ(area.left(), 7);
  EXPECT_EQ(area.top(), 5);
  // At width 200 the rectangle's right is 200 − 1 − 3 = 196, so the margin is 4 and the viewport
  // ends 3 + 1 pixels in. At height 50 its bottom is 50 + 1 − 4 = 47, so the margin is 3, which is
  // 4 − 1.
  EXPECT_EQ(memo->width() - 1 - area.right(), 3 + 1);
  EXPECT_EQ(memo->height() - 1 - area.bottom(), 4 - 1);

  memo->SetGapLeft(-2);  // ignored
  EXPECT_EQ(memo->GapLeft(), 7);
  EXPECT_EQ(memo->viewport()->geometry().left(), 7);

  memo->resize(300, 80);  // margins are kept through resizing
  EXPECT_EQ(memo->viewport()->geometry().left(), 7);
  // At width 300 the right margin is still 3 + 1, because resizeEvent applies the margins again.
  EXPECT_EQ(memo->width() - 1 - memo->viewport()->geometry().right(), 4);

  memo->setPlainText(QStringLiteral("a"));
  memo->SetAdattaLarghezza(false);
  memo->FitToText(0, 2);
  // The top gap of 5 and the bottom gap of 4 are added to the fitted height.
  EXPECT_EQ(memo->height(), 2 * memo->LineHeight() + memo->LineHeight() / 3 + 5 + 4);
}

}  // namespace
}  // namespace orvane
