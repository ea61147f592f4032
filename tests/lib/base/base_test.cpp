// The base types every layer stands on: numbers read from and written to text as the game's
// text boxes hold them, fixed arrays that refuse an index outside their bounds, narrowing that
// refuses a value that does not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/base/fixed_array.h"
#include "lib/base/runtime_error.h"
#include "lib/base/text.h"

namespace zanthor {
namespace {

// A number is digits with at most one leading sign and one point, with blanks allowed around it.
// Forms that strtod would take, such as 1e3, 0x10, inf and nan, are refused, and so is a valid
// start with anything left over, such as 3a.
TEST(ParseNumber, ReadsWhatATextBoxMayHoldAndNothingElse) {
  struct Case {
    std::string_view text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"0", true, 0},          {"12", true, 12},       {" 7\t", true, 7},
      {"-3", true, -3},        {"+4", true, 4},        {"2.5", true, 2.5},
      {".5", true, 0.5},       {"5.", true, 5},        {"007", true, 7},
      {"", false, 0},          {" ", false, 0},        {".", false, 0},
      {"-", false, 0},         {"1.2.3", false, 0},    {"1e3", false, 0},
      {"0x10", false, 0},      {"1 2", false, 0},      {"1,5", false, 0},
      {"--1", false, 0},       {"inf", false, 0},      {"nan", false, 0},
      {"3a", false, 0},
  };
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_EQ(ParseNumber(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
  // A number longer than a text box holds is no number.
  double value = 0;
  // The limit is inclusive: exactly kCapacity digits still parse, one more does not.
  EXPECT_TRUE(ParseNumber(std::string(Text::kCapacity, '1'), value));
  EXPECT_FALSE(ParseNumber(std::string(Text::kCapacity + 1, '1'), value));
}

// A tie goes to the even side, so 1.5 and 2.5 both give 2, while 2.51 is no tie and gives 3. The
// -0 in the table is an integer zero, and zeros of either sign compare equal, so the sign of a
// zero result is not checked.
TEST(RoundHalfEven, TakesHalvesToTheEvenNeighbour) {
  const double cases[][2] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {3.5, 4},  {-0.5, -0},
                             {-1.5, -2}, {-2.5, -2}, {2.49, 2}, {2.51, 3}, {7, 7}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
}

TEST(NumberText, WritesPlainDecimals) {
  EXPECT_EQ(NumberText(0).view(), "0");
  EXPECT_EQ(NumberText(40000).view(), "40000");
  EXPECT_EQ(NumberText(-7).view(), "-7");
  // The magnitude 2147483648 does not fit in an int32_t, so writing the digits of the negated
  // value would overflow here.
  EXPECT_EQ(NumberText(INT32_MIN).view(), "-2147483648");
}

TEST(FixedArray, KeepsItsDeclaredBounds) {
  // Both bounds belong to the array, so this one has 101 elements and index 100 is valid.
  FixedArray<int16_t, 0, 100> a;
  a[0] = 1;
  a[100] = 2;
  EXPECT_EQ(a[0] + a[100], 3);
  FixedArray<int16_t, 1, 3> b;
  // With bounds 1 to 3, index 0 is as wrong as -1, and 4 is the first one past the end.
  for (int index : {-1, 0, 4, 101}) {
    try {
      b[index] = 5;
      ADD_FAILURE() << "index " << index << " was taken";
    } catch (const RuntimeFault& fault) {
      EXPECT_EQ(fault.kind(), RuntimeErrorKind::SubscriptOutOfRange) << index;
    }
  }
}

TEST(Narrow, RefusesAValueThatDoesNotFit) {
  EXPECT_EQ(Narrow<int16_t>(int32_t{32767}), 32767);
  EXPECT_EQ(Narrow<int16_t>(int32_t{-32768}), -32768);
  EXPECT_EQ(Narrow<uint8_t>(int32_t{255}), 255);
  EXPECT_THROW(Narrow<int16_t>(int32_t{32768}), RuntimeFault);
  EXPECT_THROW(Narrow<int16_t>(int32_t{-32769}), RuntimeFault);
  EXPECT_THROW(Narrow<uint8_t>(int32_t{-1}), RuntimeFault);
  try {
    // The low 16 bits of this value are all zero, so a plain cast would quietly give 0; the check
    // has to look at the full 64-bit value.
    Narrow<int16_t>(int64_t{1} << 40);
  } catch (const RuntimeFault& fault) {
    EXPECT_EQ(fault.kind(), RuntimeErrorKind::Overflow);
    EXPECT_STREQ(fault.what(), "Overflow");
  }
}

}  // namespace
}  // namespace zanthor
