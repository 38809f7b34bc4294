// The fields of the CSV that tavro loans and tavro audit write (fields
// separated by commas, lines ending in CRLF).
#pragma once

#include <string>

namespace tavro::app {

// text as one CSV field: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line end. guarded: a text that a spreadsheet would
// take for a formula (it begins with '=', '+', '-', '@', a tab or a carriage
// return) gets a leading "'", which the spreadsheet shows as text; the codes,
// descriptions, file and user names come from the database and from the
// users, and anyone with a payroll form may have written into them.
std::string csvField(std::string text, bool guarded = true);

} // namespace tavro::app
