// What a batch makes of a loan's codes: the name of its statement's files
// inside --out, and the shard that takes it. Safe from any thread.
#pragma once

#include <string>

namespace tavro::batch {

// The name of a loan's statement files, without extension: "EMPLOYEE-LOAN"
// when both codes are made only of ASCII letters, digits and '_'. Otherwise
// every other character becomes '_' and "~" with 12 hexadecimal digits of
// the SHA-256 of the exact codes follows, so that codes that read alike
// ("A/B" and "A B", or "A-B"+"C" and "A"+"B-C") keep apart. The name never
// holds a path separator or "..", never starts with '.', and is never empty.
std::string statementName(const std::string& employee, const std::string& loan);

// A prefix given with --file in a batch: letters, digits, '_' and '-' only.
bool safePrefix(const std::string& prefix);

// The shard (1..shards) that takes the loan: the first eight bytes of the
// SHA-256 of "EMPLOYEE\nLOAN" as a big-endian number, modulo shards, plus 1.
// The same on every machine, whatever the order of the loans.
int shardOf(const std::string& employee, const std::string& loan, int shards);

} // namespace tavro::batch
