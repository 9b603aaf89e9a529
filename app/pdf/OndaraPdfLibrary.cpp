/*
 * Wraps one pdf::TOndara0726 object behind the InProcessPdfLibrary interface and forwards each
 * call to it, adapting results on the way: the crop box is read one field at a time, and texts and
 * pictures come back as strings instead of through out-parameters.
 */
#include "app/pdf/OndaraPdfLibrary.h"

#include "app/pdf/WordPositions.h"
#include "pdflib/api/Ondara.h"
#include "pdflib/base/ByteStream.h"

namespace orvane {
namespace {

constexpr int kCropBox = 2;
enum Dimension { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };

class OndaraPdfLibrary final : public InProcessPdfLibrary {
 public:
  void SetLoadPassword(const std::string& password) override { ondara_.SetLoadPassword(password); }
  int LoadDocumentFile(const std::string& file) override {
    const int answer = ondara_.LoadDocumentFile(file);
    // A plain failure whose error code is kUnsupportedEncryption becomes 3, the interface's answer
    // for encryption the library cannot read; every other answer passes unchanged.
    return answer == 0 && ondara_.ErrorCode == pdf::TOndara::kUnsupportedEncryption ? 3 : answer;
  }
  void SetOriginCorner(int corner) override { ondara_.SetOriginCorner(corner); }
  void SetUnitSystem(int units) override { ondara_.SetUnitSystem(units); }
  void SetJpegQualityLevel(int quality) override { ondara_.SetJpegQualityLevel(quality); }
  int CountPages() override { return ondara_.CountPages(); }
  bool SetCurrentPage(int page) override {
    // The range check runs first, so the wrapped object is never asked to select page 0 or a page
    // past CountPages; only its answer 1 counts as selected.
    return page >= 1 && page <= ondara_.CountPages() && ondara_.SetCurrentPage(page) == 1;
  }
  PageBoxGeometry PageBoxValue() override {
    PageBoxGeometry box;
    box.Left = ondara_.PageBoxValue(kCropBox, kLeft);
    box.Top = ondara_.PageBoxValue(kCropBox, kTop);
    box.Width = ondara_.PageBoxValue(kCropBox, kWidth);
    box.Height = ondara_.PageBoxValue(kCropBox, kHeight);
    box.Rotation = ondara_.PageRotationValue();
    return box;
  }
  double PageWidthInUnits() override { return ondara_.PageWidthInUnits(); }
  double PageHeightInUnits() override { return ondara_.PageHeightInUnits(); }
  std::string ExtractPageText(int option) override {
    std::string text;
    ondara_.ExtractPageText(option, text);
    return text;
  }
  std::string RenderPageTo(int resolution, int page, int option) override {
    // The page is drawn into a memory stream and its bytes are returned; when nothing is drawn
    // they stay empty.
    pdf::MemoryStream picture;
    ondara_.RenderPageTo(resolution, page, option, picture);
    return picture.Data();
  }

 private:
  pdf::TOndara0726 ondara_;
};

}  // namespace

// Each call makes a new, separate object, one for each document that asks.
std::unique_ptr<InProcessPdfLibrary> MakeInProcessPdfLibrary() { return std::make_unique<OndaraPdfLibrary>(); }

}  // namespace orvane
