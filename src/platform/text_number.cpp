#include "platform/text_number.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/failure.h"

namespace vs {
namespace {

// A decimal number keeps this many significant digits; the rest only move
// the decimal point.
constexpr std::size_t kSignificantDigits = 18;
// Far beyond any double exponent, small enough that adding the digit shift
// cannot overflow.
constexpr long long kExponentCap = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int octalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// In front of the number blanks, tabs and line feeds are passed over; a
// decimal number also passes over carriage returns, in front and inside.
// So "\r7" reads 7, while "\r&H10" is no base integer and reads 0.
bool isLeadingGap(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isGap(char c) { return isLeadingGap(c) || c == '\r'; }

class Reader {
 public:
  explicit Reader(const Text& text) : text_(text) {}

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool atEnd() const { return pos_ >= text_.size(); }
  void advance() { ++pos_; }
  void skipGaps() {
    while (!atEnd() && isGap(peek())) advance();
  }
  void skipLeadingGaps() {
    while (!atEnd() && isLeadingGap(peek())) advance();
  }
  // Consumes the next character when it is c.
  bool take(char c) {
    if (atEnd() || peek() != c) return false;
    advance();
    return true;
  }

 private:
  const Text& text_;
  std::size_t pos_ = 0;
};

struct ReadNumber {
  double value = 0;
  bool hasPoint = false;
  bool hasExponent = false;
};

// The integer after "&": hexadecimal after H, octal after O or directly.
// Up to FFFF the digits are a 16-bit two's-complement number, above that a
// 32-bit one. Digits beyond 32 bits push the high bits out: only the low 32
// bits are kept and read as a 32-bit two's-complement number.
ReadNumber readBaseInteger(Reader& in) {
  int base = 8;
  if (!in.atEnd() && (in.peek() == 'H' || in.peek() == 'h')) {
    base = 16;
    in.advance();
  } else if (!in.atEnd() && (in.peek() == 'O' || in.peek() == 'o')) {
    in.advance();
  }
  std::uint32_t low = 0;
  bool beyond16Bits = false;
  while (!in.atEnd()) {
    const int d = base == 16 ? hexDigit(in.peek()) : octalDigit(in.peek());
    if (d < 0) break;
    in.advance();
    const bool carriesOut = (low >> (base == 16 ? 28 : 29)) != 0;
    low = low * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (carriesOut || low > 0xFFFFu) beyond16Bits = true;
  }
  ReadNumber n;
  if (beyond16Bits)
    n.value = static_cast<double>(static_cast<std::int32_t>(low));
  else
    n.value = static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(low)));
  return n;
}

// Digits of a decimal number, with the power of ten they are to be scaled by.
struct DecimalDigits {
  std::string significant;  // without leading zeros, at most 18 digits
  long long shift = 0;      // decimal places the digits move

  void addInteger(char d) {
    if (significant.empty() && d == '0') return;
    if (significant.size() < kSignificantDigits)
      significant.push_back(d);
    else
      ++shift;  // dropped, but it still makes the number ten times larger
  }
  void addFraction(char d) {
    if (significant.size() >= kSignificantDigits) return;
    --shift;
    if (!(significant.empty() && d == '0')) significant.push_back(d);
  }
};

// An optional "+" or "-" after any gaps; true for "-".
bool takeSign(Reader& in) {
  in.skipGaps();
  if (in.take('-')) return true;
  in.take('+');
  return false;
}

// Reads the exponent digits after E or D; a missing exponent counts as 0.
long long readExponent(Reader& in) {
  const bool negative = takeSign(in);
  long long exponent = 0;
  for (;;) {
    in.skipGaps();
    if (in.atEnd() || !isDigit(in.peek())) break;
    exponent = std::min(exponent * 10 + (in.peek() - '0'), kExponentCap);
    in.advance();
  }
  return negative ? -exponent : exponent;
}

ReadNumber readDecimal(Reader& in) {
  ReadNumber n;
  const bool negative = takeSign(in);

  DecimalDigits digits;
  long long exponent = 0;
  bool sawDigit = false;
  for (;;) {
    in.skipGaps();
    if (in.atEnd()) break;
    const char c = in.peek();
    if (isDigit(c)) {
      if (n.hasPoint)
        digits.addFraction(c);
      else
        digits.addInteger(c);
      sawDigit = true;
      in.advance();
    } else if (c == '.' && !n.hasPoint) {
      n.hasPoint = true;
      in.advance();
    } else if (sawDigit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      // Only after a digit: "E%" or "D&D" is a text that begins with a
      // letter, not an exponent.
      n.hasExponent = true;
      in.advance();
      exponent = readExponent(in);
      break;
    } else {
      break;  // includes a second point
    }
  }

  if (digits.significant.empty()) return n;  // no digit, or only zeros: 0

  // A clean "digitsEexp" string lets the library round exactly as any
  // double parse would, so 0.1 and 1E3 come out as expected.
  const std::string clean = digits.significant + "e" + std::to_string(exponent + digits.shift);
  const double magnitude = std::strtod(clean.c_str(), nullptr);
  if (std::isinf(magnitude)) raiseError(err::Overflow);
  n.value = negative ? -magnitude : magnitude;
  return n;
}

// The type mark right after the number: "#" and "!" pass, "%" demands a
// 16-bit integer, "&" an integer; anything else is left unread.
void checkTypeMark(Reader& in, const ReadNumber& n) {
  if (in.atEnd()) return;
  const bool integerForm = !n.hasPoint && !n.hasExponent;
  switch (in.peek()) {
    case '%':
      if (!integerForm || n.value < -32768.0 || n.value > 32767.0) raiseError(err::TypeMismatch);
      break;
    case '&':
      if (!integerForm) raiseError(err::TypeMismatch);
      break;
    default:
      break;
  }
}

}  // namespace

double numericValue(const Text& text) {
  Reader in(text);
  in.skipLeadingGaps();
  ReadNumber n;
  if (in.take('&'))
    n = readBaseInteger(in);
  else
    n = readDecimal(in);
  checkTypeMark(in, n);
  return n.value;
}

std::int16_t toCounter(double x) {
  if (!std::isfinite(x) || x < -32769.0 || x > 32768.0) raiseError(err::Overflow);
  // Explicit half-to-even, independent of the floating-point rounding mode.
  double nearest = std::floor(x);
  const double fraction = x - nearest;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(nearest, 2.0) != 0.0)) nearest += 1.0;
  if (nearest < -32768.0 || nearest > 32767.0) raiseError(err::Overflow);
  return static_cast<std::int16_t>(nearest);
}

Text signedDecimal(std::int16_t n) {
  const Text digits = std::to_string(static_cast<int>(n));
  return n >= 0 ? " " + digits : digits;
}

Text trimLeadingBlanks(const Text& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == Text::npos ? Text() : text.substr(first);
}

void spliceText(Text& target, int position, int count, const Text& source) {
  if (position < 1 || count < 0 || static_cast<std::size_t>(position) > target.size())
    raiseError(err::IllegalFunctionCall);
  const std::size_t start = static_cast<std::size_t>(position - 1);
  const std::size_t n =
      std::min({static_cast<std::size_t>(count), target.size() - start, source.size()});
  target.replace(start, n, source, 0, n);
}

}  // namespace vs
