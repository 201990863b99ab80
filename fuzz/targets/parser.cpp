// Expressions for the expression parser.
#include "FuzzSupport.h"
#include "calc/parser/KParser.h"

// Parses the input as one expression with the variable X set to 1.5, and evaluates it only when
// parsing succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kelvix;
    fuzz::InstallQuietServices(data, size);
    fuzz::Expect([&] {
        TKParser parser;
        parser.SetVariable("X", 1.5);
        if (parser.ParseExpression(std::string(fuzz::Text(data, size)))) {
            double value = 0;
            (void)parser.TryGetValue(value);
        }
    });
    return 0;
}
