// The settings of a statement sent by e-mail (--destination Correo): the
// mail server and its account, the sender, the pace, where the addresses
// and the PDF passwords come from, and whether the messages are only
// written (--dry-run). Each setting is a long option; one not given is read
// from the environment as TAVRO_ and the option's name in capitals
// (--smtp-url: TAVRO_SMTP_URL). The SMTP password is only ever read from a
// file that no one else may read.
#pragma once

#include "app/command_line.h"
#include "mail/mail_settings.h"

#include <string>
#include <vector>

namespace tavro::app {

using mail::MailSettings;
using mail::PdfPasswordRule;

// The mail options that take a value, and the mail flags.
const std::vector<std::string>& mailOptions();
const std::vector<std::string>& mailFlags();

// The destination word of e-mail, exactly so.
bool isMail(const std::string& destination);

// A setting: the option when given, else TAVRO_NAME from the environment,
// else dflt.
std::string setting(const CommandLine& o, const std::string& name, const std::string& dflt = {});
bool settingGiven(const CommandLine& o, const std::string& name);

// Reads and checks the mail settings (the password file included), all but
// resendUnknown, which is tavro batch's to read; false
// with error saying what to give. Paths are made absolute, for workers that
// work in another folder.
bool readMailSettings(const CommandLine& o, MailSettings& settings, std::string& error);

// The words that hand settings on to a batch worker: options, never the
// password itself (its file), with ratePerMinute as given.
std::vector<std::string> mailWords(const MailSettings& settings);

// Reads a secret from the first line of path; refused when the file can be
// read or written by anyone but its owner, or is not a regular file.
bool readSecretFile(const std::string& path, std::string& secret, std::string& error);

} // namespace tavro::app
