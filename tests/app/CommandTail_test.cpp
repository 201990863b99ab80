/*
 * Checks that BuildCommandTail quotes parameters holding blanks or tabs, and that SplitCommandTail
 * turns each tail back into the same list.
 */
#include "app/settings/CommandTail.h"

#include <gtest/gtest.h>

namespace kelvix {
namespace {

TEST(CommandTail, ParametersWithBlanksAreQuotedAndComeBackWithoutQuotes)
{
    struct TCase {
        std::vector<std::string> Parameters;
        std::string Tail;
    };
    const std::vector<TCase> cases{
        {{}, ""},
        {{"a.ktd"}, "a.ktd"},
        {{"/data/My Measurement.ksd"}, "\"/data/My Measurement.ksd\""},
        {{"one.ktd", "two words.kpt", "three"}, "one.ktd \"two words.kpt\" three"},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(BuildCommandTail(c.Parameters), c.Tail);
        EXPECT_EQ(SplitCommandTail(c.Tail), c.Parameters) << c.Tail;
    }
    // Runs of blanks add no parameters, and a quote that ends inside a word joins it, so "b c"d
    // gives b cd.
    EXPECT_EQ(SplitCommandTail("  a   \"b c\"d  "), (std::vector<std::string>{"a", "b cd"}));
    // The text "(empty)" stands for no parameters.
    EXPECT_TRUE(SplitCommandTail("(empty)").empty());
}

}  // namespace
}  // namespace kelvix
