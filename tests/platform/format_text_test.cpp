/*
 * Checks that platform::formatText returns the whole printf-style result as a std::string by
 * comparing each call with the literal text printf gives. The cases cover a bare format, an empty
 * string argument, mixed int and string arguments, width and precision, a very large double, zero
 * padding, and a 5000-character argument that must come back whole.
 */
#include "platform/format_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatText, FormatsToExactlyTheTextPrintfWould) {
    const std::string longName(5000, 'n');
    struct Case {
        std::string got;
        std::string want;
    };
    const Case cases[] = {
        {platform::formatText("plain"), "plain"},
        {platform::formatText("%s", ""), ""},
        {platform::formatText("Error on line %d, col%d: %s", 3, -7, "x"), "Error on line 3, col-7: x"},
        {platform::formatText("%3.3f ", 1.5), "1.500 "},
        {platform::formatText("%.6f", 1e30), "1000000000000000019884624838656.000000"},
        {platform::formatText("frame_%06d.png", 42), "frame_000042.png"},
        // Beyond every fixed buffer the old code had: nothing is cut.
        {platform::formatText("Mesh file %s is not an LWO2 object.\n", longName.c_str()),
         "Mesh file " + longName + " is not an LWO2 object.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
