#pragma once

// `corvelle --holidays YYYY`: the national holidays of a calendar year as text, for scripts and
// tests. Needs no display and reads no data.

#include <QString>

#include <optional>

namespace corvelle::shell {

// When the command line asks for a year's holidays, prints them (one a line, "YYYY-MM-DD name",
// in date order) and gives the exit status; a year outside 2000–2099 or anything that is not a
// year gets a message on stderr and a non-zero status. No such option: nothing (the program
// goes on as usual).
std::optional<int> runHolidaysOption(int argc, char* argv[]);

// The listing of one year, or empty when the text is no year the program knows holidays for.
std::optional<QString> holidayListing(const QString& yearText);

} // namespace corvelle::shell
