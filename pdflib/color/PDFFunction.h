#pragma once
// PDF function objects: sampled (type 0), exponential (type 2), stitching (type 3) and
// PostScript calculator (type 4) functions, as used by tint transforms.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::pdf {

class TPDFObject;
class TPDFDictionary;

using TPDFDoubleArray = std::vector<double>;

// Raised by evaluation for a division by zero, an interpolation over a zero-width interval
// (domains, bounds, or sample widths that give one) and a calculator stack that overflows.
class EPDFArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPDFFunction {
 public:
  // object is a dictionary, or a stream whose dictionary is used and whose data is decoded.
  explicit TPDFFunction(TPDFObject* object);
  virtual ~TPDFFunction() = default;
  TPDFFunction(const TPDFFunction&) = delete;
  TPDFFunction& operator=(const TPDFFunction&) = delete;

  // Sizes and fills outputs from inputs. Types that clamp their inputs write the clamped values
  // back into inputs. Throws EPDFArithmeticError (see above).
  virtual void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) = 0;

  TPDFDictionary* Dictionary = nullptr;  // not owned
  std::string Data;                       // the decoded stream data; empty for dictionaries
  TPDFDoubleArray Domain, Range;
  std::int32_t M = 0;  // inputs: domain length div 2
  std::int32_t N = 0;  // outputs: range length div 2

 protected:
  // The entry as doubles (references resolved, non-numbers 0); empty when missing or no array.
  TPDFDoubleArray ReadArray(const char* key) const;
  double ReadNumber(const char* key, double def) const;
};

// The function the object describes, by /FunctionType 0, 2, 3 or 4; nullptr for anything else.
// The caller owns the result.
std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object);

// b1 + (x - a1)(b1 - b0)/(a1 - a0); throws EPDFArithmeticError when a1 equals a0.
double InterpolateLinear(double x, double a0, double a1, double b0, double b1);

class TPDFType0Function : public TPDFFunction {
 public:
  explicit TPDFType0Function(TPDFObject* object);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  TPDFDoubleArray Size, Encode, Decode;
  std::int32_t BitsPerSample = 0;
  std::int32_t Order = 1;
};

class TPDFType2Function : public TPDFFunction {
 public:
  explicit TPDFType2Function(TPDFObject* object);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  TPDFDoubleArray C0, C1;
  double Exponent = 1;
};

class TPDFType3Function : public TPDFFunction {
 public:
  // depth counts the stitching functions above this one; sub-functions deeper than a fixed
  // bound are left empty, so functions that refer back to themselves end.
  TPDFType3Function(TPDFObject* object, int depth);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  TPDFDoubleArray Bounds, Encode;  // Bounds ends with the domain's upper end
  std::vector<std::unique_ptr<TPDFFunction>> Functions;  // an entry may be empty
};

class TPDFType4Function : public TPDFFunction {
 public:
  explicit TPDFType4Function(TPDFObject* object);
  void Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) override;
  // Deepest operand stack an evaluation may build; well-formed programs stay far below.
  static constexpr std::size_t kMaxStack = 1000;
  TPDFDoubleArray Stack;

 private:
  // The program is read once into operations; a procedure is a list of its own.
  struct Op {
    std::uint8_t code;
    double value;          // the number pushed
    std::uint32_t procedure;  // for procedures: index into procedures_
  };
  void Compile(const std::string& text);
  void Run();
  std::vector<std::vector<Op>> procedures_;  // procedures_[0] is the program itself
};

}  // namespace orvane::pdf
