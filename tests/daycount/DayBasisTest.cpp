// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "DayBasis.h"

namespace parvion {
namespace {

struct ReadingRow {
  const char* Name;
  const char* Text;
  std::optional<DayBasis> Basis;
};
void PrintTo(const ReadingRow& row, std::ostream* out) { *out << row.Name; }

class ReadDayBasisTest : public testing::TestWithParam<ReadingRow> {};

// A basis is named by its whole number, read as the window reads one, as the tool's --basis and
// basis column give it.
TEST_P(ReadDayBasisTest, ReadsTheNumberOfABasis) {
  EXPECT_EQ(ReadDayBasis(GetParam().Text), GetParam().Basis);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadDayBasisTest,
    testing::Values(ReadingRow{"us_30_360", "0", DayBasis::UsThirty360},
                    ReadingRow{"actual_actual", "1", DayBasis::ActualActual},
                    ReadingRow{"european_30_360", "4", DayBasis::EuropeanThirty360},
                    ReadingRow{"leading_zero", "03", DayBasis::Actual365},
                    ReadingRow{"past_the_last", "5", {}}, ReadingRow{"negative", "-1", {}},
                    ReadingRow{"not_whole", "1.5", {}}, ReadingRow{"empty", "", {}},
                    ReadingRow{"leading_blank_as_the_window_reads", " 1", DayBasis::ActualActual},
                    ReadingRow{"a_name", "act/act", {}}),
    [](const auto& row) { return std::string(row.param.Name); });

// The list a message and the help show, from the table, the default marked where asked.
TEST(DayBasisList, NamesEveryBasisByNumber) {
  EXPECT_EQ(DayBasisList(), "0 US 30/360, 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360");
  EXPECT_EQ(DayBasisList(true),
            "0 US 30/360, 1 actual/actual (the default), 2 actual/360, 3 actual/365, 4 European 30/360");
}

}  // namespace
}  // namespace parvion
