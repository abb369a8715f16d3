/*
 * Checks the functions that put arbitrary bytes into a page as HTML text, as a JSON string, or as
 * JSON inside a script. One table of texts serves two tests: the first escapes each text directly,
 * the second passes it through validUtf8 first and expects the same output. The tests after it
 * cover JSON that is already complete and the repair of bad bytes alone.
 */
#include "replay/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmo::replay {
namespace {

// The json field includes the surrounding quotes, because jsonString returns a whole literal.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string html;
    std::string json;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, HtmlTextAndJsonString) {
    EXPECT_EQ(htmlText(GetParam().text), GetParam().html);
    EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

// validUtf8 replaces what the escapes replace, and nothing else.
TEST_P(EscapeTest, ValidUtf8AsTheEscapesSeeIt) {
    const std::string valid = validUtf8(GetParam().text);
    // A repaired text must pass through unchanged, so repairing it twice does no harm.
    EXPECT_EQ(validUtf8(valid), valid);
    EXPECT_EQ(htmlText(valid), GetParam().html);
    EXPECT_EQ(jsonString(valid), GetParam().json);
}

// The text with a zero byte needs its length, 7, or it would end at the zero. Some literals are
// split before a 'b', because a hex escape would otherwise take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(
        EscapeCase{"plain", "hra 1.txt", "hra 1.txt", "\"hra 1.txt\""},
        EscapeCase{"empty", "", "", "\"\""},
        EscapeCase{"script_end", "</script><script>x()</script>",
                   "&lt;/script&gt;&lt;script&gt;x()&lt;/script&gt;",
                   "\"\\u003c/script\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\""},
        EscapeCase{"comment", "<!-- a & b -->", "&lt;!-- a &amp; b --&gt;",
                   "\"\\u003c!-- a \\u0026 b --\\u003e\""},
        EscapeCase{"quotes", "\"q\" 'a' \\", "&quot;q&quot; &#39;a&#39; \\",
                   "\"\\\"q\\\" \\u0027a\\u0027 \\\\\""},
        EscapeCase{"controls", std::string("a\nb\r\t\0c", 7), std::string("a\nb\r\t\0c", 7),
                   "\"a\\u000ab\\u000d\\u0009\\u0000c\""},
        EscapeCase{"utf8_kept", "Kr\xc3\xa1l \xe2\x9c\x93 \xf0\x9f\x98\x80",
                   "Kr\xc3\xa1l \xe2\x9c\x93 \xf0\x9f\x98\x80",
                   "\"Kr\xc3\xa1l \xe2\x9c\x93 \xf0\x9f\x98\x80\""},
        EscapeCase{"line_separators",
                   "a\xe2\x80\xa8"
                   "b\xe2\x80\xa9",
                   "a\xe2\x80\xa8"
                   "b\xe2\x80\xa9",
                   "\"a\\u2028b\\u2029\""},
        // Not UTF-8: a lone byte, an overlong '/', a surrogate, a cut sequence,
        // a code point above U+10FFFF: each bad byte becomes U+FFFD.
        EscapeCase{"bad_bytes", "\xff\xc0\xaf\xed\xa0\x80\xe2\x82",
                   "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                   "\xef\xbf\xbd\xef\xbf\xbd",
                   "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                   "\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"above_unicode", "\xf4\x90\x80\x80<",
                   "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd&lt;",
                   "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\\u003c\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptSafeJsonTest, EscapesWhatCouldEndTheScript) {
    EXPECT_EQ(
        scriptSafeJson(R"({"a":"</script><!-- & 'x'","b":[1,-2.5,null,"\"\\"]})"),
        R"({"a":"\u003c/script\u003e\u003c!-- \u0026 \u0027x\u0027","b":[1,-2.5,null,"\"\\"]})");
    EXPECT_EQ(scriptSafeJson("[\"a\xe2\x80\xa8"
                             "b\xe2\x80\xa9 Kr\xc3\xa1l\"]"),
              "[\"a\\u2028b\\u2029 Kr\xc3\xa1l\"]");
    EXPECT_EQ(scriptSafeJson(""), "");
}

TEST(ValidUtf8Test, EachBadByteBecomesTheReplacementCharacter) {
    // The cut sequence at the end gives two replacement characters, one for each of its bytes.
    EXPECT_EQ(validUtf8("a\xff b\xe2\x82"), "a\xef\xbf\xbd b\xef\xbf\xbd\xef\xbf\xbd");
    // Markup characters pass through, as escaping them is left to the other functions.
    EXPECT_EQ(validUtf8("Kr\xc3\xa1l <&>"), "Kr\xc3\xa1l <&>");
}

}  // namespace
}  // namespace glimmo::replay
