/*
 * Tests how Separation, DeviceN and Lab colour spaces turn components into a packed RGB colour
 * value. A Separation or DeviceN space is loaded from array text, runs its tint transform (a
 * calculator stream or an exponential function) and converts the outputs through its alternate
 * space with a TPDFSimpleColorManager. A missing or unusable transform gives black, and for
 * Separation it also gives the fallback "0.5 setgray". Other tests cover every 16-bit tint, the
 * sharing of DeviceN tints that agree to three decimals, and how a Lab dictionary is read.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/color/ColorSpaces.h"
#include "pdflib/objects/PDFStructure.h"

using namespace orvane::pdf;

namespace {

TPDFColorValue RgbValue(int r, int g, int b) { return static_cast<TPDFColorValue>(r | g << 8 | b << 16); }

TPDFArray* Array(TPDFStructure& pool, const std::string& text) { return PDFCast<TPDFArray>(pool.StrToObject(text)); }

// A one-input calculator tint transform with the given program and output count.
std::string Calc(TPDFStructure& pool, const std::string& program, int outputs) {
  // Each output gets a 0 1 range. The stream is marked as object 9 0, and the caller receives the
  // reference text, not the stream.
  std::string dict = "<< /FunctionType 4 /Domain [0 1] /Range [";
  for (int i = 0; i < outputs; ++i) dict += " 0 1";
  dict += "] >>";
  auto* stream = pool.NewStreamFromDict(program, PDFCast<TPDFDictionary>(pool.StrToObject(dict)));
  stream->SetIndirect(9, 0);
  return "9 0 R";
}

}  // namespace

TEST(ColorSpaces, SeparationAlternates) {
  const struct {
    const char* alternate;
    const char* program;
    int outputs;
    double tint;
    TPDFColorValue want;
    bool converted = true;
  } cases[] = {
      {"/DeviceCMYK", "{ 0 exch 0 exch 0 exch }", 4, 1, RgbValue(35, 31, 32)},  // the polynomial's black
      {"/DeviceGray", "{ pop 0.5 }", 1, 1, RgbValue(128, 128, 128)},
      {"/DeviceRGB", "{ dup 0 exch }", 3, 0.2, RgbValue(51, 0, 51)},
      // Outputs outside 0..1 stay in their own byte.
      {"/DeviceRGB", "{ pop 2 -1 1.5 }", 3, 1, RgbValue(255, 0, 255)},
      {"/DeviceGray", "{ pop 3 }", 1, 1, RgbValue(255, 255, 255)},
      {"/DeviceGray", "{ pop -1 sqrt }", 1, 1, RgbValue(0, 0, 0)},  // NaN
      {"[/ICCBased 8 0 R]", "{ pop 0 0 1 }", 3, 1, RgbValue(0, 0, 255)},
      {"/Lab", "{ pop 100 0 0 }", 3, 1, RgbValue(255, 255, 255)},
      {"/DeviceRGB", "{ pop 1 }", 1, 1, 0, false},  // wrong output count: black
      {"/Indexed", "{ pop 1 1 1 }", 3, 1, 0, false},
  };
  // The DeviceCMYK case expects (35, 31, 32), the polynomial black (0.1373, 0.1216, 0.1255) times
  // 255 and rounded.
  for (const auto& c : cases) {
    TPDFStructure pool;
    auto* profile = pool.NewStreamFromDict("", PDFCast<TPDFDictionary>(pool.StrToObject("<< /N 3 >>")));
    const std::string fn = Calc(pool, c.program, c.outputs);
    // Reference 8 resolves to the /N 3 profile stream, reference 9 to the pooled object marked
    // indirect as 9 0, and any other number to null.
    pool.OnResolveRef = [&](TPDFIndRef* ref, std::int32_t number, std::int32_t, TPDFObject*& result) {
      (void)ref;
      result = nullptr;
      if (number == 8) result = profile;
      for (int i = 0; i < pool.GetObjectCount(); ++i)
        if (number == 9 && pool.GetObject(i)->Indirect && pool.GetObject(i)->ObjNumber == 9) result = pool.GetObject(i);
    };
    TPDFSimpleColorManager manager;
    TPDFSeparationColorSpace space(&manager);
    space.LoadFromArray(Array(pool, std::string("[/Separation /Spot ") + c.alternate + " " + fn + "]"), "CS0");
    EXPECT_EQ(space.ColorantName, "Spot");
    space.ConvertTint(c.tint);
    EXPECT_EQ(space.Color, c.want) << c.alternate << ' ' << c.program;
    // A PostScriptColor other than "0.5 setgray" shows that the tint went through the alternate.
    // The wrong output count and the Indexed alternate must both keep the fallback.
    EXPECT_EQ(space.PostScriptColor != "0.5 setgray", c.converted) << c.alternate << ' ' << c.program;
  }
}

TEST(ColorSpaces, SeparationWithoutTransformIsBlackAndRaisesNothing) {
  TPDFStructure pool;
  TPDFSimpleColorManager manager;
  for (const char* text : {"[/Separation /Spot /DeviceCMYK]", "[/Separation]", "[/Separation /S /DeviceRGB 12]",
                           "[/Separation /S /DeviceRGB << /FunctionType 7 >>]"}) {
    TPDFSeparationColorSpace space(&manager);
    space.LoadFromArray(Array(pool, text), "CS0");
    // None of these arrays has a usable transform: it is absent, it is the number 12, or it is an
    // unknown function type. Each must give black and the fallback string.
    space.ConvertTint(0.5);
    EXPECT_EQ(space.Color, 0u) << text;
    EXPECT_EQ(space.PostScriptColor, "0.5 setgray") << text;
  }
}

TEST(ColorSpaces, SeparationCacheIsBoundedAndKeyedByTint) {
  TPDFStructure pool;
  TPDFSimpleColorManager manager;
  TPDFSeparationColorSpace space(&manager);
  space.LoadFromArray(Array(pool, "[/Separation /S /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>]"), "");
  for (int i = 0; i <= 65535; ++i) {
    space.ConvertTint(i / 65535.0);
    // Grey repeats one byte in each channel, and 65793 is 1 + 256 + 65536. After all the tints,
    // tint 0 must still give black.
    ASSERT_EQ(space.Color, ColorComponentByte(i / 65535.0) * 65793u) << i;
  }
  space.ConvertTint(0);
  EXPECT_EQ(space.Color, 0u);
}

TEST(ColorSpaces, DeviceNConversions) {
  TPDFStructure pool;
  TPDFSimpleColorManager manager;
  const struct {
    const char* text;
    std::vector<double> tints;
    TPDFColorValue want;
  } cases[] = {
      // The same transform as a Separation's polynomial black gives pure black here.
      {"[/DeviceN [/A] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] >>]", {1}, 0},
      {"[/DeviceN [/A] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.5 0 0 0.5] >>]", {1},
       RgbValue(64, 128, 128)},
      {"[/DeviceN [/A] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>]", {0.5}, RgbValue(128, 128, 128)},
      {"[/DeviceN [/A] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [4 -4 0.2] >>]", {1},
       RgbValue(255, 0, 51)},
      // A transform with another input count than the colorants: black.
      {"[/DeviceN [/A /B] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>]", {0.5, 0.5}, 0},
  };
  // The second case gives CMYK (0.5, 0, 0, 0.5), which is converted as a plain product: red 0.25 ×
  // 255 rounds to 64, and green and blue 127.5 round to 128.
  for (const auto& c : cases) {
    TPDFDeviceNColorSpace space(&manager);
    space.LoadFromArray(Array(pool, c.text), "");
    space.ConvertTints(c.tints);
    EXPECT_EQ(space.Color, c.want) << c.text;
  }
  TPDFDeviceNColorSpace space(&manager);
  // The number 7 among the colorants still counts toward ColorantCount, 4, but is left out of
  // ColorantList.
  space.LoadFromArray(Array(pool, "[/DeviceN [/A /B 7 /C] /DeviceGray null]"), "");
  EXPECT_EQ(space.ColorantCount, 4);
  EXPECT_EQ(space.ColorantList, "[A,B,C]");
}

TEST(ColorSpaces, DeviceNTintsAgreeingToThreeDecimalsShareAColour) {
  TPDFStructure pool;
  TPDFSimpleColorManager manager;
  TPDFDeviceNColorSpace space(&manager);
  space.LoadFromArray(Array(pool, "[/DeviceN [/A] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>]"), "");
  space.ConvertTints({0.1231});
  const TPDFColorValue first = space.Color;
  // 0.1231 and 0.1234 agree to three decimals, so they must share the first colour.
  space.ConvertTints({0.1234});
  EXPECT_EQ(space.Color, first);
  space.ConvertTints({0.9});
  EXPECT_NE(space.Color, first);
}

TEST(ColorSpaces, LabSpaceAndLabToColor) {
  TPDFStructure pool;
  TPDFLabColorSpace lab;
  ASSERT_TRUE(lab.LoadFromArray(Array(pool, "[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-50 50 -20 20] >>]")));
  EXPECT_EQ(lab.WhitePoint[2], 0.8249);
  // With /Range [-50 50 -20 20], a component of 255 out of 255 maps to a*'s top, 50, and 0 maps to
  // b*'s bottom, -20.
  EXPECT_DOUBLE_EQ(lab.DecodeA(255, 255), 50);
  EXPECT_DOUBLE_EQ(lab.DecodeB(0, 255), -20);
  TPDFLabColorSpace plain;
  // A two-number WhitePoint is ignored and a three-number Range leaves -100..100, yet the load
  // succeeds; an array without a dictionary fails.
  ASSERT_TRUE(plain.LoadFromArray(Array(pool, "[/Lab << /WhitePoint [1 1] /Range [1 2 3] >>]")));
  EXPECT_EQ(plain.WhitePoint[0], 0);  // not three numbers: unchanged
  EXPECT_EQ(plain.Range[0], -100);
  EXPECT_EQ(plain.Range[3], 100);
  EXPECT_FALSE(plain.LoadFromArray(Array(pool, "[/Lab]")));

  TPDFSimpleColorManager manager;
  SetWhitePoint(manager, 0.9642, 1, 0.8249);
  EXPECT_EQ(LabToColor(lab, 100, 0, 0, manager), RgbValue(255, 255, 255));
  // After the call the white point is the default again, not the 0.9642 set earlier, while AMax
  // keeps the space's 50.
  EXPECT_EQ(manager.Xw, 0.9505);  // the default white point is kept afterwards
  EXPECT_EQ(manager.AMax, 50);
  // a* 127 is cut to the space's 50.
  EXPECT_EQ(LabToColor(lab, 50, 127, 0, manager), LabToColor(lab, 50, 50, 0, manager));
  EXPECT_EQ(LabToColor(lab, 0, 0, 0, manager), 0u);
}
