// CP932 as the CSV readers take it, the same on Linux (glibc's iconv) and on Windows (code page
// 932): the characters Shift_JIS proper has not (the NEC and IBM extensions, the user-defined
// area, the fullwidth tilde and its neighbours Windows maps its own way), and the bytes refused.

#include "core/plan/cp932.h"

#include <gtest/gtest.h>

using namespace corvelle::plan;

namespace {

struct Cp932Case {
    const char* name;
    QByteArray bytes;
    std::optional<QString> text; // nullopt: refused
};

std::vector<Cp932Case> cp932Cases()
{
    return {
        {"ascii_backslash_and_tilde", "a\\~", QStringLiteral("a\\~")},
        {"hiragana_and_kanji", "\x82\xA0\x88\x9F", QStringLiteral("\u3042\u4E9C")},
        {"halfwidth_katakana", "\xB1\xDF", QStringLiteral("\uFF71\uFF9F")},
        {"fullwidth_tilde", "\x81\x60", QStringLiteral("\uFF5E")},
        {"fullwidth_backslash_minus_cent_pound_not", "\x81\x5F\x81\x7C\x81\x91\x81\x92\x81\xCA",
         QStringLiteral("\uFF3C\uFF0D\uFFE0\uFFE1\uFFE2")},
        {"nec_circled_and_roman_numbers", "\x87\x40\x87\x54\x87\x82", QStringLiteral("\u2460\u2160\u2116")},
        {"nec_selected_ibm_extension", "\xED\x40", QStringLiteral("\u7E8A")},
        {"ibm_extension", "\xFA\x40\xFA\x55\xFC\x4B", QStringLiteral("\u2170\uFFE4\u9ED1")},
        {"user_defined_area", "\xF0\x40\xF9\xFC", QStringLiteral("\uE000\uE757")},
        {"lead_byte_0x80", "a\x80", std::nullopt},
        {"lead_byte_0xA0", "\xA0", std::nullopt},
        {"lead_byte_0xFD", "\xFD", std::nullopt},
        {"lead_byte_0xFF", "\xFF", std::nullopt},
        {"lead_byte_at_the_end", "\x82", std::nullopt},
        {"trail_byte_a_space", "\x81\x20", std::nullopt},
        {"trail_byte_a_line_feed", "\x81\n", std::nullopt},
        {"unassigned_pair", "\x85\x40", std::nullopt},
        {"past_the_ibm_extension", "\xFC\x4C", std::nullopt},
    };
}

class Cp932 : public testing::TestWithParam<Cp932Case> {};

TEST_P(Cp932, DecodesOrRefuses)
{
    qsizetype stop = -1;
    const std::optional<QString> text = fromCp932(GetParam().bytes, stop);
    ASSERT_EQ(text.has_value(), GetParam().text.has_value()) << "stopped at " << stop;
    if (text)
        EXPECT_EQ(*text, *GetParam().text);
    else
        EXPECT_LE(stop, GetParam().bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Bytes, Cp932, testing::ValuesIn(cp932Cases()),
                         [](const testing::TestParamInfo<Cp932Case>& p) { return std::string(p.param.name); });

} // namespace
