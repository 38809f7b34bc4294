/*
 * Derives a file name and a shard number from a loan's two codes and nothing else about the loan,
 * so that the same codes give the same answer in a later run. statementName flattens each code to
 * plain characters and adds part of the digest when that changed something; shardOf reduces the
 * same digest, so a change to digest moves both.
 */
#include "batch/batch_names.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace tavro::batch {

namespace {

bool plain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every UTF-8 character that is not plain becomes one '_'; true when the code
// was plain and not empty.
bool flatten(const std::string& code, std::string& out)
{
    bool same = !code.empty();
    for (size_t i = 0; i < code.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(code[i]);
        if (plain(static_cast<char>(c))) {
            out += static_cast<char>(c);
            continue;
        }
        same = false;
        // In UTF-8 "é" is the bytes C3 A9: C3 gives the '_', and A9, a continuation byte, is
        // skipped below.
        out += '_';
        // The continuation bytes of a character belong to the same '_'.
        while (c >= 0xC0 && i + 1 < code.size()
            && (static_cast<unsigned char>(code[i + 1]) & 0xC0) == 0x80)
            ++i;
    }
    if (code.empty())
        out += '_';
    return same;
}

QByteArray digest(const std::string& employee, const std::string& loan)
{
    QByteArray key(employee.data(), static_cast<qsizetype>(employee.size()));
    // The line end keeps "A" with "BC" apart from "AB" with "C".
    key += '\n';
    key.append(loan.data(), static_cast<qsizetype>(loan.size()));
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

} // namespace

std::string statementName(const std::string& employee, const std::string& loan)
{
    std::string name;
    const bool plainEmployee = flatten(employee, name);
    name += '-';
    const bool plainLoan = flatten(loan, name);
    if (!plainEmployee || !plainLoan)
        name += "~" + digest(employee, loan).toHex().left(12).toStdString();
    return name;
}

bool safePrefix(const std::string& prefix)
{
    for (char c : prefix)
        if (!plain(c) && c != '-')
            return false;
    return true;
}

int shardOf(const std::string& employee, const std::string& loan, int shards)
{
    const QByteArray d = digest(employee, loan);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(d[i]);
    // shards must be at least 1. With v = 10 and 4 shards, 10 % 4 is 2 and the loan goes to shard
    // 3.
    return static_cast<int>(v % static_cast<uint64_t>(shards)) + 1;
}

} // namespace tavro::batch
