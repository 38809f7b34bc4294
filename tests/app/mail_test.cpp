// Statements sent by e-mail (--destination Correo) to a real SMTP server on
// the loopback address (tests/support/smtp_server.py): the message as the
// employee receives it, the PDF that opens with the password alone and reads
// as the Disco statement, TLS that is required and verified, 4xx tried again
// and 5xx told, a batch that sends every loan exactly once across a server
// that goes away and --resume, the unknown fate, the dry run, the recipients
// table, and no password where anyone could read it.
#include "support/fixtures.h"
#include "support/run.h"
#include "support/smtp_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace tavro::test {
namespace {

namespace fs = std::filesystem;

std::string str(const QJsonObject& o, const char* key)
{
    return o.value(QString::fromLatin1(key)).toString().toStdString();
}

// The statement's text as pdftotext reads it, with the time of the run masked.
std::string pdfText(const std::string& pdf)
{
    return std::regex_replace(runShell("pdftotext -raw " + shellQuote(pdf) + " - 2>&1").out,
        std::regex(R"(\b\d{2}\.\d{2}\.\d{2}\b)"), "TIME");
}

// The loans of the demo company that print (the others end early), as
// employee, loan and the employee's demo address.
struct DemoLoan {
    std::string employee, loan, address;
};
const std::vector<DemoLoan>& printedDemoLoans()
{
    static const std::vector<DemoLoan> loans = {
        { "1020304050", "1001", "ana.garcia@example.com" },
        { "1020304050", "1002", "ana.garcia@example.com" },
        { "79456123", "2001", "carlos.rodriguez@example.com" },
        { "79456123", "2002", "carlos.rodriguez@example.com" },
        { "52789456", "3001", "luisa.martinez@example.com" },
        { "80123987", "4001", "jorge.hernandez@example.com" },
        { "1032456789", "5001", "sofia.torres@example.com" },
        { "1098765432", "6001", "maria.valencia@example.com" },
    };
    return loans;
}

// Recipient and attachment of each message, counted.
std::map<std::pair<std::string, std::string>, int> received(
    const std::vector<QJsonObject>& messages)
{
    std::map<std::pair<std::string, std::string>, int> count;
    for (const QJsonObject& m : messages) {
        const QJsonArray rcpt = m.value(QStringLiteral("rcpt_tos")).toArray();
        const QJsonArray att = m.value(QStringLiteral("attachments")).toArray();
        const std::string to = rcpt.isEmpty() ? "" : rcpt[0].toString().toStdString();
        const std::string name = att.isEmpty() ? "" : str(att[0].toObject(), "filename");
        ++count[{ to, name }];
    }
    return count;
}

class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = dir.file("demo.db");
        const RunResult init = run({ "init", "--db", db, "--demo" });
        ASSERT_EQ(init.exit, 0) << init.out;
    }

    RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> e = { "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES",
            "QT_QPA_PLATFORM=offscreen", "LANG=C" };
        e.insert(e.end(), env.begin(), env.end());
        return runTavro(args, e);
    }

    // tavro statement of one loan by e-mail through server.
    RunResult mailStatement(const SmtpServer& server, const std::string& employee,
        const std::string& loan, const std::vector<std::string>& more = {},
        const std::vector<std::string>& env = {})
    {
        std::vector<std::string> args = { "statement", "--db", db, "--employee", employee, "--loan",
            loan, "--destination", "Correo" };
        const std::vector<std::string> mail = server.mailArgs();
        args.insert(args.end(), mail.begin(), mail.end());
        args.insert(args.end(), more.begin(), more.end());
        return run(args, env);
    }

    RunResult mailBatch(
        const SmtpServer& server, const std::string& out, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args
            = { "batch", "--db", db, "--out", out, "--destination", "Correo" };
        const std::vector<std::string> mail = server.mailArgs();
        args.insert(args.end(), mail.begin(), mail.end());
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    // The rows of the audit record that sql selects, as sqlite3 lists them.
    std::string audit(const std::string& sql)
    {
        return runShell("sqlite3 " + shellQuote(db) + " " + shellQuote(sql) + " 2>&1").out;
    }

    TempDir dir;
    std::string db;
};

#define NEED_SERVER(server) ASSERT_TRUE((server).available()) << (server).reason()

TEST_F(MailTest, StatementArrivesProtectedAndReadsAsTheDiscoStatement)
{
    SmtpServer server;
    NEED_SERVER(server);
    const std::string company = "Cooperativa Ñandú S.A.";
    // A temporary folder of this test's own: other statements of the suite,
    // mailed at the same time, keep theirs in the common one.
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    const RunResult sent = mailStatement(server, "1020304050", "1001", { "--company", company },
        { "LANG=es_CO.UTF-8", "TMPDIR=" + tmp });
    ASSERT_EQ(sent.exit, 0) << sent.out;
    EXPECT_NE(sent.out.find("ana.garcia@example.com"), std::string::npos) << sent.out;

    const std::vector<QJsonObject> messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    const QJsonObject& m = messages[0];
    EXPECT_TRUE(m.value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(m.value(QStringLiteral("authenticated")).toBool());
    EXPECT_EQ(str(m, "mail_from"), "nomina@example.com");
    EXPECT_EQ(str(m, "to"), "ANA MARIA GARCIA LOPEZ <ana.garcia@example.com>");
    EXPECT_EQ(str(m, "from"), "Nómina Andina <nomina@example.com>");
    // In the user's language, the accents decoded from RFC 2047 words.
    EXPECT_EQ(str(m, "subject"), "Estado de cuenta de su libranza 1001 - " + company);
    const std::string rawSubject = str(m, "raw_subject");
    EXPECT_NE(rawSubject.find("=?"), std::string::npos) << rawSubject;
    for (unsigned char c : rawSubject)
        EXPECT_LT(c, 0x80) << "a raw 8-bit byte in the Subject header: " << rawSubject;
    EXPECT_FALSE(str(m, "date").empty());
    EXPECT_TRUE(std::regex_match(str(m, "message_id"), std::regex("<[^<>@ ]+@example\\.com>")))
        << str(m, "message_id");
    // How to open it, and not the password (the employee's code).
    const std::string body = str(m, "body");
    EXPECT_NE(body.find("número de identificación"), std::string::npos) << body;
    EXPECT_NE(body.find(company), std::string::npos) << body;
    EXPECT_EQ(body.find("1020304050"), std::string::npos) << body;

    const QJsonArray attachments = m.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject a = attachments[0].toObject();
    EXPECT_EQ(str(a, "filename"), "Libranza-1001.pdf");
    EXPECT_EQ(str(a, "content_type"), "application/pdf");
    const std::string pdf = server.file(str(a, "saved"));

    const RunResult refused = runShell("qpdf --decrypt " + shellQuote(pdf) + " "
        + shellQuote(dir.file("nopassword.pdf")) + " 2>&1");
    EXPECT_NE(refused.exit, 0);
    EXPECT_NE(refused.out.find("invalid password"), std::string::npos) << refused.out;
    const RunResult wrong = runShell("qpdf --password=1020304051 --decrypt " + shellQuote(pdf) + " "
        + shellQuote(dir.file("wrong.pdf")) + " 2>&1");
    EXPECT_NE(wrong.exit, 0) << wrong.out;
    const RunResult encryption
        = runShell("qpdf --password=1020304050 --show-encryption " + shellQuote(pdf) + " 2>&1");
    EXPECT_NE(encryption.out.find("R = 6"), std::string::npos) << encryption.out;
    EXPECT_NE(encryption.out.find("AESv3"), std::string::npos) << encryption.out;
    EXPECT_EQ(readFile(pdf).substr(0, 8), "%PDF-2.0");
    const std::string opened = dir.file("opened.pdf");
    const RunResult decrypted = runShell("qpdf --password=1020304050 --decrypt " + shellQuote(pdf)
        + " " + shellQuote(opened) + " 2>&1");
    ASSERT_EQ(decrypted.exit, 0) << decrypted.out;

    const std::string disco = dir.file("disco.pdf");
    const RunResult printed = run({ "statement", "--db", db, "--employee", "1020304050", "--loan",
        "1001", "--destination", "Disco", "--file", disco, "--company", company });
    ASSERT_EQ(printed.exit, 0) << printed.out;
    const std::string text = pdfText(opened);
    EXPECT_NE(text.find("GARCIA LOPEZ"), std::string::npos) << text;
    EXPECT_EQ(text, pdfText(disco));
    // The audit record names the recipient and the protected PDF that went.
    const std::string sha = runShell("sha256sum " + shellQuote(pdf) + " | cut -c1-64").out;
    EXPECT_EQ(audit("SELECT DESTINO, SALIDA, SHA256, ESTADO FROM AUDITORIA WHERE EMPLEADO = "
                    "'1020304050' AND DESTINO = 'Correo'"),
        "Correo|ana.garcia@example.com|" + sha.substr(0, 64) + "|0\n");
    // The plain PDF of the message did not stay behind.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// Without a verified encrypted connection nothing is sent: smtp:// requires
// STARTTLS, the certificate must be signed by a trusted authority.
TEST_F(MailTest, MailGoesOnlyOverAVerifiedEncryptedConnection)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* scheme;
        bool caFile;
        const char* said; // empty: sent
    } cases[] = {
        { "starttls_with_its_authority", "starttls", "smtp", true, "" },
        { "tls_from_the_start", "smtps", "smtps", true, "" },
        { "server_without_starttls", "plain", "smtp", true, "does not offer STARTTLS" },
        { "certificate_of_an_unknown_authority", "starttls", "smtp", false, "--smtp-ca-file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpOptions options;
        options.mode = c.mode;
        options.auth = std::string(c.mode) != "plain";
        SmtpServer server(options);
        NEED_SERVER(server);
        std::vector<std::string> args = { "statement", "--db", db, "--employee", "79456123",
            "--loan", "2001", "--destination", "Correo", "--smtp-url", server.url(c.scheme),
            "--mail-from", "nomina@example.com" };
        if (options.auth)
            args.insert(args.end(),
                { "--smtp-user", SmtpServer::user(), "--smtp-password-file",
                    server.passwordFile() });
        if (c.caFile)
            args.insert(args.end(), { "--smtp-ca-file", server.caFile() });
        const RunResult r = run(args);
        if (*c.said == '\0') {
            EXPECT_EQ(r.exit, 0) << r.out;
            EXPECT_EQ(server.messages().size(), 1u);
        } else {
            EXPECT_EQ(r.exit, 1) << r.out;
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("79456123"), std::string::npos) << r.out;
            EXPECT_TRUE(server.messages().empty());
        }
    }
}

// Each problem fails its own statement, named, with the server's words; a
// 4xx answer is tried again and then goes through; the others are sent.
TEST_F(MailTest, EachFailureFailsItsStatementAlone)
{
    SmtpOptions options;
    options.tempfail = { "carlos.rodriguez@example.com=1" };
    options.permfail = { "jorge.hernandez@example.com" };
    SmtpServer server(options);
    NEED_SERVER(server);
    // Luisa has no line, Sofia an invalid address, Maria an empty one.
    const std::string csv = dir.file("recipients.csv");
    std::ofstream(csv) << "EMPLEADO,CORREO\n"
                       << "1020304050,ana.garcia@example.com\n"
                       << "79456123,\"carlos.rodriguez@example.com\"\n"
                       << "80123987,jorge.hernandez@example.com\n"
                       << "1032456789,sofia.torres@@example.com\n"
                       << "1098765432,\n";
    const std::string out = dir.file("out");
    const RunResult r = mailBatch(server, out, { "--recipients", csv, "--mail-backoff", "1" });
    EXPECT_EQ(r.exit, 1) << r.out;

    std::map<std::string, QJsonObject> lines;
    std::ifstream in(out + "/manifest.jsonl");
    for (std::string line; std::getline(in, line);) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        lines[str(o, "loan")] = o;
    }
    auto said = [&lines](const std::string& loan) {
        std::string text;
        for (const QJsonValue& v : lines[loan].value(QStringLiteral("messages")).toArray())
            text += v.toString().toStdString() + "\n";
        return text;
    };
    auto status = [&lines](const std::string& loan) {
        return lines[loan].value(QStringLiteral("status")).toInt(-1);
    };
    for (const char* loan : { "1001", "1002", "2001", "2002" })
        EXPECT_EQ(status(loan), 0) << loan << ": " << said(loan);
    EXPECT_EQ(status("4001"), 1);
    EXPECT_NE(said("4001").find("550 5.1.1"), std::string::npos) << said("4001");
    EXPECT_NE(said("4001").find("User unknown"), std::string::npos) << said("4001");
    EXPECT_NE(said("4001").find("80123987"), std::string::npos) << said("4001");
    EXPECT_EQ(status("3001"), 1);
    EXPECT_NE(said("3001").find("52789456"), std::string::npos) << said("3001");
    EXPECT_NE(said("3001").find("has no address"), std::string::npos) << said("3001");
    EXPECT_EQ(status("5001"), 1);
    EXPECT_NE(said("5001").find("not a valid e-mail address"), std::string::npos) << said("5001");
    EXPECT_EQ(status("6001"), 1);
    EXPECT_NE(said("6001").find("no e-mail address"), std::string::npos) << said("6001");

    const auto count = received(server.messages());
    EXPECT_EQ(count.size(), 4u);
    EXPECT_EQ((count.at({ "carlos.rodriguez@example.com", "Libranza-2001.pdf" })), 1);
    EXPECT_EQ((count.at({ "carlos.rodriguez@example.com", "Libranza-2002.pdf" })), 1);
}

// A batch of the demo loans: every employee gets one message per loan; the
// server goes away after three; the rest fail saying so; --resume through
// the server's replacement sends exactly those; a fresh run over the
// journal is refused; one more --resume sends nothing.
TEST_F(MailTest, BatchSendsEachLoanOnceAcrossAServerStopAndResume)
{
    const std::string out = dir.file("out");
    SmtpOptions stopping;
    stopping.stopAfter = 3;
    SmtpServer first(stopping);
    NEED_SERVER(first);
    const RunResult broken = mailBatch(first, out);
    EXPECT_EQ(broken.exit, 1) << broken.out;
    EXPECT_NE(broken.out.find("cannot be reached or went away"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find("--resume"), std::string::npos) << broken.out;
    EXPECT_EQ(first.messages().size(), 3u);
    // The three went over one connection.
    EXPECT_EQ(first.connections(), 1);

    SmtpServer second;
    NEED_SERVER(second);
    const RunResult fresh = mailBatch(second, out);
    EXPECT_EQ(fresh.exit, 1);
    EXPECT_NE(fresh.out.find("--resume"), std::string::npos) << fresh.out;
    EXPECT_TRUE(second.messages().empty());

    const RunResult resumed = mailBatch(second, out, { "--resume", "--jobs", "3" });
    EXPECT_EQ(resumed.exit, 2) << resumed.out; // the three loans whose references are missing
    std::vector<QJsonObject> all = first.messages();
    for (const QJsonObject& m : second.messages())
        all.push_back(m);
    const auto count = received(all);
    ASSERT_EQ(count.size(), printedDemoLoans().size());
    for (const DemoLoan& l : printedDemoLoans())
        EXPECT_EQ((count.count({ l.address, "Libranza-" + l.loan + ".pdf" })), 1u) << l.loan;
    for (const auto& [key, n] : count)
        EXPECT_EQ(n, 1) << key.first << " " << key.second;

    const RunResult again = mailBatch(second, out, { "--resume" });
    EXPECT_EQ(again.exit, 2) << again.out;
    EXPECT_EQ(second.messages().size(), printedDemoLoans().size() - 3);
    // One audit row of status 0 per loan sent, naming its recipient.
    EXPECT_EQ(audit("SELECT COUNT(*), COUNT(DISTINCT N_PRESTAMO) FROM AUDITORIA WHERE DESTINO = "
                    "'Correo' AND ESTADO = 0 AND SALIDA LIKE '%@example.com'"),
        "8|8\n");
}

// A message that went to the server while the batch stopped is of unknown
// fate: --resume reports it and sends it only with --resend-unknown.
TEST_F(MailTest, UnknownFateIsReportedAndSentAgainOnlyWhenAsked)
{
    SmtpServer server;
    NEED_SERVER(server);
    const std::string out = dir.file("out");
    fs::create_directories(out);
    std::ofstream(out + "/mail-journal.jsonl")
        << R"({"employee":"80123987","loan":"4001","state":"sending",)"
        << R"("to":"jorge.hernandez@example.com","message_id":"X1@example.com","time":""})"
        << "\n";
    const RunResult held = mailBatch(server, out, { "--employee", "80123987", "--resume" });
    EXPECT_EQ(held.exit, 1) << held.out;
    EXPECT_NE(held.out.find("unknown"), std::string::npos) << held.out;
    EXPECT_NE(held.out.find("--resend-unknown"), std::string::npos) << held.out;
    EXPECT_TRUE(server.messages().empty());

    const RunResult resent
        = mailBatch(server, out, { "--employee", "80123987", "--resume", "--resend-unknown" });
    EXPECT_EQ(resent.exit, 0) << resent.out;
    EXPECT_EQ(server.messages().size(), 1u);
    const RunResult after = mailBatch(server, out, { "--employee", "80123987", "--resume" });
    EXPECT_EQ(after.exit, 0) << after.out;
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST_F(MailTest, DryRunWritesTheMessagesAndSendsNothing)
{
    SmtpServer server;
    NEED_SERVER(server);
    const std::string out = dir.file("out");
    const RunResult r = mailBatch(server, out, { "--dry-run", "--jobs", "2" });
    EXPECT_EQ(r.exit, 2) << r.out; // the loans whose references are missing
    EXPECT_TRUE(server.messages().empty());
    EXPECT_FALSE(fs::exists(out + "/mail-journal.jsonl"));
    for (const DemoLoan& l : printedDemoLoans()) {
        SCOPED_TRACE(l.loan);
        const std::string eml = readFile(out + "/" + l.employee + "-" + l.loan + ".eml");
        EXPECT_NE(eml.find("To: "), std::string::npos);
        EXPECT_NE(eml.find(l.address), std::string::npos);
        EXPECT_NE(eml.find("filename=Libranza-" + l.loan + ".pdf"), std::string::npos);
        EXPECT_NE(eml.find("\r\nMessage-Id: <"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(out + "/52789456-9001.eml"));
}

// The PDF's password from the recipients' CLAVE column: it opens the file,
// the employee's code does not, and neither it nor the server's password is
// on a command line while the message is sent, in a message, the manifest,
// the journal or what the batch printed.
TEST_F(MailTest, NoPasswordWhereOthersCanReadIt)
{
    SmtpServer server;
    NEED_SERVER(server);
    const std::string csv = dir.file("recipients.csv");
    std::map<std::string, std::string> passwords;
    {
        std::ofstream f(csv);
        f << "CLAVE,EMPLEADO,CORREO\n";
        for (const DemoLoan& l : printedDemoLoans()) {
            passwords[l.employee] = "Kl4ve-" + l.employee + "-x9";
            f << passwords[l.employee] << "," << l.employee << "," << l.address << "\n";
        }
    }
    ::chmod(csv.c_str(), 0644);
    const std::string out = dir.file("out");
    const RunResult open = mailBatch(server, out,
        { "--recipients", csv, "--pdf-password-rule", "recipients", "--employee", "80123987" });
    EXPECT_EQ(open.exit, 1);
    EXPECT_NE(open.out.find("chmod 600"), std::string::npos) << open.out;
    ::chmod(csv.c_str(), 0600);
    const RunResult r = mailBatch(
        server, out, { "--recipients", csv, "--pdf-password-rule", "recipients", "--jobs", "2" });
    EXPECT_EQ(r.exit, 2) << r.out;

    std::vector<std::string> secrets = { SmtpServer::password() };
    for (const auto& [employee, password] : passwords)
        secrets.push_back(password);
    std::vector<std::pair<std::string, std::string>> places
        = { { "output", r.out }, { "manifest", readFile(out + "/manifest.jsonl") },
              { "journal", readFile(out + "/mail-journal.jsonl") },
              { "audit record", audit("SELECT * FROM AUDITORIA") } };
    const std::vector<QJsonObject> messages = server.messages();
    ASSERT_EQ(messages.size(), printedDemoLoans().size());
    for (size_t i = 0; i < messages.size(); ++i) {
        char stem[24];
        std::snprintf(stem, sizeof stem, "%04zu", i + 1);
        places.push_back({ std::string("message ") + stem, readFile(server.file(stem) + ".eml") });
        std::string ps;
        for (const QJsonValue& v : messages[i].value(QStringLiteral("processes")).toArray())
            ps += v.toString().toStdString() + "\n";
        EXPECT_NE(ps.find("batch-worker"), std::string::npos); // the snapshot saw the sender
        places.push_back({ std::string("processes at message ") + stem, ps });
    }
    for (const auto& [place, text] : places)
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in the " << place;

    const QJsonObject first = messages[0];
    const std::string to
        = first.value(QStringLiteral("rcpt_tos")).toArray()[0].toString().toStdString();
    std::string employee;
    for (const DemoLoan& l : printedDemoLoans())
        if (l.address == to)
            employee = l.employee;
    const std::string pdf = server.file(
        str(first.value(QStringLiteral("attachments")).toArray()[0].toObject(), "saved"));
    EXPECT_NE(runShell("qpdf --password=" + employee + " --decrypt " + shellQuote(pdf) + " "
                  + shellQuote(dir.file("code.pdf")) + " 2>&1")
                  .exit,
        0);
    EXPECT_EQ(runShell("qpdf --password=" + shellQuote(passwords[employee]) + " --decrypt "
                  + shellQuote(pdf) + " " + shellQuote(dir.file("clave.pdf")) + " 2>&1")
                  .exit,
        0);
    EXPECT_NE(
        str(first, "body").find("password that the payroll office gave you"), std::string::npos);
}

TEST_F(MailTest, RecipientsImportReplacesWholeAndListShowsNoPassword)
{
    const std::string good = dir.file("good.csv");
    std::ofstream(good) << "EMPLEADO,CORREO,CLAVE\n"
                        << "1020304050,\"ana.maria@example.com\",S3creta-Ana\n"
                        << "99999999,nuevo@example.com,\n";
    ::chmod(good.c_str(), 0600);
    const RunResult imported = run({ "recipients", "--db", db, "import", good });
    ASSERT_EQ(imported.exit, 0) << imported.out;
    const RunResult listed = run({ "recipients", "--db", db, "list" });
    ASSERT_EQ(listed.exit, 0) << listed.out;
    EXPECT_TRUE(
        std::regex_search(listed.out, std::regex("1020304050 +ana\\.maria@example\\.com +yes")))
        << listed.out;
    EXPECT_TRUE(std::regex_search(listed.out, std::regex("99999999 +nuevo@example\\.com +no")))
        << listed.out;
    EXPECT_TRUE(
        std::regex_search(listed.out, std::regex("80123987 +jorge\\.hernandez@example\\.com")))
        << listed.out;
    EXPECT_EQ(listed.out.find("S3creta-Ana"), std::string::npos) << listed.out;

    struct Case {
        const char* name;
        const char* text;
        const char* said;
    } cases[] = {
        { "invalid_address", "EMPLEADO,CORREO\n80123987,otro@example.com\n1,no-es-correo\n",
            "line 3" },
        { "employee_twice", "EMPLEADO,CORREO\n80123987,a@example.com\n80123987,b@example.com\n",
            "second time" },
        { "no_header", "80123987,a@example.com\n", "EMPLEADO and CORREO" },
        { "open_quote", "EMPLEADO,CORREO\n80123987,\"a@example.com\n", "quotes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = dir.file(std::string(c.name) + ".csv");
        std::ofstream(bad) << c.text;
        const RunResult r = run({ "recipients", "--db", db, "import", bad });
        EXPECT_EQ(r.exit, 1) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        // Nothing of the file was written.
        EXPECT_NE(run({ "recipients", "--db", db, "list" }).out.find("jorge.hernandez@example.com"),
            std::string::npos);
    }
}

} // namespace
} // namespace tavro::test
